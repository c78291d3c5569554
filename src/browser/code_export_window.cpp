#include "browser/code_export_window.h"

#include <QAction>
#include <QApplication>
#include <QPushButton>

#include <atomic>
#include <memory>
#include <thread>

#include "browser/code_export.h"
#include "browser/code_list_columns.h"
#include "browser/loading_window.h"
#include "connection/db_connection.h"
#include "runtime/file_io.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/form.h"
#include "runtime/ui/handler_barrier.h"
#include "runtime/ui/main_window_handle.h"
#include "runtime/ui/units.h"
#include "runtime/ui/window_thread.h"

namespace cdk {
namespace {

std::atomic<int> running{0};

constexpr std::string_view kExportFailed = "导出CDK失败";

void export_list(const char* list_name) {
  FormWindow* w = main_window();
  if (!w) return;
  auto* dialog = w->unit<FileDialogUnit>("通用对话框1");
  dialog->kind = FileDialogUnit::Kind::Save;
  dialog->filter = "文本文件（*.txt）|*.txt";
  dialog->file_name = "CdKey.txt";
  const std::optional<std::string> path = dialogs().file_dialog(*dialog);
  if (!path) return;
  const ReportList* list = w->unit<ReportList>(list_name);
  std::string text;
  const int n = list->row_count();
  for (int r = 0; r < n; ++r)
    append_code_export_line(text, list->cell(r, code_list_column::title), list->cell(r, code_list_column::code));
  if (!write_whole_file(*path, text)) show_message_utf8(kExportFailed);
}

// The loading window of one export. The bar moves by posted calls that do not
// wait for the window thread; each holds the window use, so it closes only
// after the last of them has run.
class LoadingWindowSink final : public ExportAllSink {
 public:
  LoadingWindowSink() : use_(std::make_shared<LoadingWindowUse>()) {}

  void rows_found(int rows) override {
    if (use_) use_->set_maximum(rows);
  }
  void row_reached(int row) override {
    if (!use_) return;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), behind_barrier([use = use_, row] { use->set_position_in_event_loop(row); }),
        Qt::QueuedConnection);
  }
  // Blocks this worker only, until the operator answers.
  void inconsistent_row() override { show_message_utf8("CdKey错误！"); }
  void rows_read() override { use_.reset(); }

 private:
  std::shared_ptr<LoadingWindowUse> use_;
};

}  // namespace

void bind_code_export_handlers(FormWindow& main) {
  bind_handler(main.unit<QPushButton>("按钮4"), &QPushButton::clicked, &main, [] { export_current_page(); }, "导出CDK失败");
  bind_handler(main.unit<QPushButton>("删除已领取CDK2"), &QPushButton::clicked, &main,
               [] { start_export_all(); }, "导出CDK失败");
  bind_handler(main.menu_item("导出CDK", "导出未兑换"), &QAction::triggered, &main,
               [] { export_unredeemed_list(); }, "导出CDK失败");
  bind_handler(main.menu_item("导出CDK", "导出已兑换"), &QAction::triggered, &main,
               [] { export_redeemed_list(); }, "导出CDK失败");
}

void export_current_page() {
  FormWindow* w = main_window();
  if (!w) return;
  // Always the unredeemed list, whichever tab page is shown.
  if (w->unit<ReportList>("超级列表框1")->row_count() == 0) {
    show_message_utf8("没有要导出的CDK");
    return;
  }
  export_unredeemed_list();
}

void export_unredeemed_list() { export_list("超级列表框1"); }
void export_redeemed_list() { export_list("超级列表框2"); }

void start_export_all() {
  FormWindow* w = main_window();
  if (!w) return;
  if (show_message_utf8("即将导出列表框内CDK,耗时较长,是否继续？", MessageButtons::YesNo) != MessageAnswer::Yes) return;
  auto* dialog = w->unit<FileDialogUnit>("通用对话框1");
  dialog->kind = FileDialogUnit::Kind::Save;
  dialog->filter = "*.txt";
  dialog->file_name.clear();
  const std::optional<std::string> chosen = dialogs().file_dialog(*dialog);
  if (!chosen || chosen->empty()) return;
  // The name travels with the thread: a later use of the dialog does not move this export.
  std::string path = export_all_file_name(*chosen);
  ++running;
  try {
    std::thread(export_all_thread_entry, std::move(path)).detach();
  } catch (...) {
    --running;
    show_message_utf8(kExportFailed);
  }
}

void export_all_thread_entry(std::string path) {
  try {
    export_all_codes(path);
  } catch (...) {
    // An exception that left the worker would end the program.
    try {
      show_message_utf8(kExportFailed);
    } catch (...) {
    }
  }
  --running;
}

void export_all_codes(const std::string& path) {
  ExportOutcome outcome = ExportOutcome::ReadFailed;
  try {
    LoadingWindowSink sink;
    outcome = export_all_codes_to(program_connection(), path, sink);
  } catch (...) {
    // The loading window use ended with the sink; the file was not written.
    outcome = ExportOutcome::ReadFailed;
  }
  show_message_utf8(outcome == ExportOutcome::Written ? "导出CDK成功" : kExportFailed);
}

int exports_running() { return running.load(); }

}  // namespace cdk
