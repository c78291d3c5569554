#include "browser/code_deletions_window.h"

#include <QComboBox>

#include <numeric>
#include <optional>
#include <string>
#include <vector>

#include "browser/code_deletions.h"
#include "browser/code_list_columns.h"
#include "browser/code_lists_window.h"
#include "browser/list_state.h"
#include "browser/read_failure_notice_window.h"
#include "connection/db_connection.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/form.h"
#include "runtime/ui/main_window_handle.h"
#include "runtime/ui/units.h"

namespace cdk {
namespace {

bool confirmed(const char* utf8_question) {
  return show_message_utf8(utf8_question, MessageButtons::OkCancel) == MessageAnswer::Ok;
}

// Deletes the rows at these positions (ascending) by their CIDs; a row whose
// DELETE the server refused stays in the list. True when every row was deleted.
bool delete_rows_by_cid(ReportList& list, const std::vector<int>& rows) {
  std::vector<std::string> cids;
  cids.reserve(rows.size());
  for (int row : rows) cids.push_back(list.cell(row, code_list_column::cid));
  const std::vector<bool> deleted = delete_by_cids(program_connection(), cids);
  std::vector<int> gone;
  gone.reserve(rows.size());
  for (size_t i = 0; i < rows.size(); ++i)
    if (deleted[i]) gone.push_back(rows[i]);
  list.remove_rows(gone);
  return gone.size() == rows.size();
}

// The title cell of the list's selected row, or nothing without a selection.
std::optional<std::string> selected_title(const ReportList& list) {
  // A row index of -1 or below means no selection, which must be caught before the cell is read.
  const int row = list.first_selected_row();
  if (row < 0) return std::nullopt;
  return list.cell(row, code_list_column::title);
}

bool delete_same_title(CodeState state, const std::string& title) {
  DbConnection& db = program_connection();
  return db.db_execute(delete_same_title_statement(db, state, title));
}

}  // namespace

void delete_selected_codes() {
  FormWindow* w = main_window();
  if (!w) return;
  ReportList& list = *current_code_list(*w);
  if (list.first_selected_row() < 0) {
    show_message_utf8("请先选中一条CdKey");
    return;
  }
  if (!confirmed("确定要删除选中序列号吗")) return;
  const bool ok = delete_rows_by_cid(list, list.selected_rows());
  show_message_utf8(ok ? "删除成功" : "删除失败");
}

void on_unredeemed_menu_delete_row() { delete_selected_codes(); }
void on_redeemed_menu_delete_row() { delete_selected_codes(); }

void delete_all_codes() {
  FormWindow* w = main_window();
  if (!w) return;
  if (!confirmed("确定要删除全部序列号吗")) return;
  if (!program_connection().db_execute(delete_all_statement())) {
    show_message_utf8("删除失败");
    return;
  }
  // The table is empty now: nothing on screen may still show a code, and no
  // title is left to filter by.
  w->unit<ReportList>("超级列表框1")->clear_rows();
  w->unit<ReportList>("超级列表框2")->clear_rows();
  combo_clear(w->unit<QComboBox>("页码"));
  list_state().title_filter.clear();
  ReadFailureNotice notice;
  rebuild_title_filter();
  show_message_utf8("删除成功");
  notice.finish();
}

void delete_claimed_codes() {
  FormWindow* w = main_window();
  if (!w) return;
  if (!confirmed("确定要删除已领取序列号吗？")) return;
  ReportList& list = *w->unit<ReportList>("超级列表框2");
  std::vector<int> every_row(static_cast<size_t>(list.row_count()));
  std::iota(every_row.begin(), every_row.end(), 0);
  const bool ok = delete_rows_by_cid(list, every_row);
  show_message_utf8(ok ? "已领取的序列号已全部清空" : "删除失败");
}

void delete_unredeemed_same_title() {
  FormWindow* w = main_window();
  if (!w) return;
  // The title comes from the unredeemed list, matching the state passed below; without a selection
  // the command ends silently.
  std::optional<std::string> title = selected_title(*w->unit<ReportList>("超级列表框1"));
  if (!title) return;
  const bool ok = delete_same_title(CodeState::Unredeemed, *title);
  show_message_utf8(ok ? "删除成功" : "删除失败");
  refresh_cdk_lists();
}

void delete_redeemed_same_title() {
  FormWindow* w = main_window();
  if (!w) return;
  std::optional<std::string> title = selected_title(*w->unit<ReportList>("超级列表框2"));
  if (!title) return;
  ReadFailureNotice notice;
  const bool ok = delete_same_title(CodeState::Redeemed, *title);
  rebuild_title_filter();
  show_message_utf8(ok ? "删除成功" : "删除失败");
  // Loaded again, so no deleted code stays listed for a later action to act on.
  list_state().current_page = 1;
  load_redeemed_page();
  notice.finish();
}

}  // namespace cdk
