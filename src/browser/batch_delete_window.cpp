#include "browser/batch_delete_window.h"

#include <QAction>
#include <QApplication>
#include <QPointer>
#include <QPushButton>

#include <optional>
#include <string>
#include <vector>

#include "browser/batch_delete.h"
#include "browser/batch_delete_form.h"
#include "browser/code_lists_window.h"
#include "connection/db_connection.h"
#include "runtime/gbk_text.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/form.h"
#include "runtime/ui/handler_barrier.h"
#include "runtime/ui/units.h"

namespace cdk {

bool batch_delete_done = false;

namespace {

// QPointer turns null when the window is destroyed, so the functions that fetch it here can tell
// that it is gone.
QPointer<FormWindow>& the_window() {
  static QPointer<FormWindow> w;
  return w;
}

void delete_selected_batch(BatchDeleteKind kind) {
  FormWindow* w = the_window().data();
  if (!w) return;
  auto* list = w->unit<ReportList>("超级列表框1");
  const int row = list->first_selected_row();
  if (row < 0) {
    show_message_utf8("请选择批次");
    return;
  }
  // Copied out before the question, as the reload below replaces the rows.
  const std::string title = list->cell(row, 0);
  // The answer decides just about the DELETE and its message; the flag and the reload follow for
  // either answer.
  if (show_message(batch_delete_question(kind, title), MessageButtons::OkCancel) == MessageAnswer::Ok)
    show_message_utf8(delete_batch(program_connection(), kind, title) ? "删除成功" : "删除失败，请重试");
  batch_delete_done = true;
  fill_batch_list();
}

}  // namespace

FormWindow* batch_delete_window() { return the_window().data(); }

void bind_batch_delete_handlers(FormWindow& main) {
  bind_handler(main.unit<QPushButton>("按钮24"), &QPushButton::clicked, &main,
               [] { open_batch_delete_window(); });
}

void open_batch_delete_window() {
  load_form_once(the_window(), batch_delete_window_form(), [](FormWindow& w) {
    // Modal without a nested event loop: the other windows take no input while it is open.
    w.setWindowModality(Qt::ApplicationModal);
    const char* menu = "操作";
    bind_handler(w.menu_item(menu, "删除选中批次的所有序列号"), &QAction::triggered, &w,
                 [] { delete_batch_all(); }, "删除失败，请重试");
    bind_handler(w.menu_item(menu, "删除选中批次的未兑换序列号"), &QAction::triggered, &w,
                 [] { delete_batch_unredeemed(); }, "删除失败，请重试");
    bind_handler(w.menu_item(menu, "删除选中批次已兑换的序列号"), &QAction::triggered, &w,
                 [] { delete_batch_redeemed(); }, "删除失败，请重试");
    bind_handler(&w, &QObject::destroyed, qApp, [] { refresh_after_batch_delete(); }, "读取失败");
    fill_batch_list();
  });
}

void fill_batch_list() {
  FormWindow* w = the_window().data();
  if (!w) return;
  std::optional<std::vector<BatchSummaryRow>> summaries = read_batch_summaries(program_connection());
  if (!summaries) {
    // The rows shown stay: an empty list would claim the table is empty.
    show_message_utf8("读取失败");
    return;
  }
  std::vector<std::vector<std::string>> rows;
  rows.reserve(summaries->size());
  for (BatchSummaryRow& s : *summaries)
    rows.push_back({std::move(s.title), std::to_string(s.unredeemed), std::to_string(s.redeemed),
                    std::to_string(s.total)});
  auto* list = w->unit<ReportList>("超级列表框1");
  list->clear_rows();
  list->append_rows(std::move(rows));
}

void delete_batch_all() { delete_selected_batch(BatchDeleteKind::All); }
void delete_batch_unredeemed() { delete_selected_batch(BatchDeleteKind::Unredeemed); }
void delete_batch_redeemed() { delete_selected_batch(BatchDeleteKind::Redeemed); }

void refresh_after_batch_delete() {
  if (batch_delete_done) refresh_cdk_lists();
}

}  // namespace cdk
