#include "production/batch_window.h"

#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>

#include <thread>

#include "browser/code_lists_window.h"
#include "connection/db_connection.h"
#include "production/batch_form.h"
#include "production/single_pack_window.h"
#include "production/template_files_window.h"
#include "production/template_production.h"
#include "runtime/exception_barrier.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/form.h"
#include "runtime/ui/handler_barrier.h"
#include "runtime/ui/units.h"
#include "runtime/ui/window_thread.h"

namespace cdk {

std::atomic<bool> template_running{false};
std::atomic<bool> template_finished{false};

namespace {

// The QPointer turns null by itself when the window is destroyed, so batch_window() then returns
// nullptr and not a dangling pointer.
QPointer<FormWindow>& the_batch_window() {
  static QPointer<FormWindow> w;
  return w;
}

// The units a run writes to. The pointers are made and read on the window
// thread only; a unit that is gone is skipped.
class WindowRunSink final : public TemplateRunSink {
 public:
  void attach(FormWindow& w) {
    board_ = w.unit<DrawingBoard>("画板1");
    bar_ = w.unit<QProgressBar>("进度条1");
    status_ = w.unit<QLabel>("标签14");
  }
  void detach() {
    board_.clear();
    bar_.clear();
    status_.clear();
  }

  void board_line(const std::string& gbk) override {
    run_on_window_thread([&] {
      if (board_) board_->write_line(gbk);
    });
  }
  void progress_maximum(int maximum) override {
    run_on_window_thread([&] {
      if (bar_) progress_set_maximum(bar_, maximum);
    });
  }
  void progress_position(int position) override {
    run_on_window_thread([&] {
      if (bar_) progress_set_position(bar_, position);
    });
  }
  void status_line(const std::string& gbk) override {
    run_on_window_thread([&] {
      if (status_) set_unit_text(status_, gbk);
    });
  }
  // From the worker itself: the box blocks only this thread.
  void refuse_over_limit(const std::string& gbk) override { show_message(gbk, MessageButtons::Ok, MessageIcon::Error); }

 private:
  QPointer<DrawingBoard> board_;
  QPointer<QProgressBar> bar_;
  QPointer<QLabel> status_;
};

}  // namespace

FormWindow* batch_window() { return the_batch_window().data(); }

void bind_batch_window_handlers(FormWindow& main) {
  bind_handler(main.unit<QPushButton>("删除已领取CDK1"), &QPushButton::clicked, &main,
               [] { open_batch_window(); });
}

void open_batch_window() {
  load_form_once(the_batch_window(), batch_window_form(), [](FormWindow& w) {
    w.query_close = [] { return on_batch_window_query_close(); };
    bind_handler(&w, &QObject::destroyed, qApp, [] { on_batch_window_destroyed(); }, "读取失败");
    bind_handler(w.unit<QPushButton>("生成CDK按钮"), &QPushButton::clicked, &w,
                 [] { start_template_production(); }, "制作失败！");
    bind_template_file_handlers(w);
    bind_single_pack_handlers(w);
    on_batch_window_created();
  });
}

void on_batch_window_created() {}

bool on_batch_window_query_close() { return !template_running.load(); }

void on_batch_window_destroyed() {
  if (template_finished.load()) refresh_cdk_lists();
}

void start_template_production() {
  FormWindow* w = batch_window();
  if (!w || template_running.exchange(true)) return;
  try {
    set_unit_text(w->unit<QLabel>("标签14"), template_start_text());
    w->unit<DrawingBoard>("画板1")->write_line(template_start_text());
    // The bar shows this run from its start, not the last run's position.
    progress_set_position(w->unit<QProgressBar>("进度条1"), 0);
    std::thread(template_thread_entry).detach();
  } catch (...) {
    // No worker will end this run, so end it here or the window could never close again.
    template_running = false;
    throw;
  }
}

void template_thread_entry() {
  WindowRunSink sink;
  TemplateRunEnd end = TemplateRunEnd::Normal;
  const bool finished = ran_without_throwing([&] {
    std::string text;
    run_on_window_thread([&] {
      if (FormWindow* w = batch_window()) {
        sink.attach(*w);
        text = unit_text(w->unit<TextEditor>("编辑框11"));
      }
    });
    end = produce_from_template(program_connection(), text, sink);
  });
  // A run that threw ends as a failed pack does, without the completion text.
  if (!finished) ran_without_throwing([&] { sink.board_line(template_pack_failed_line()); });
  run_on_window_thread([&] { sink.detach(); });
  if (finished && end == TemplateRunEnd::Normal) template_finished = true;
  template_running = false;
}

}  // namespace cdk
