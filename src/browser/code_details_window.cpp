#include "browser/code_details_window.h"

#include <string>
#include <vector>

#include "browser/code_details.h"
#include "browser/code_list_columns.h"
#include "browser/code_lists_window.h"
#include "browser/code_search.h"
#include "connection/db_connection.h"
#include "runtime/gbk_text.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/form.h"
#include "runtime/ui/main_window_handle.h"
#include "runtime/ui/units.h"

namespace cdk {
namespace {

// Copies every cell as text, so the search functions need not know the list control. The outer
// vector starts with one empty row per list row, which the loops then fill in column order.
std::vector<CodeListRow> rows_of(const ReportList& list) {
  std::vector<CodeListRow> rows(static_cast<size_t>(list.row_count()));
  const int columns = list.report()->columnCount();
  for (int r = 0; r < list.row_count(); ++r)
    for (int c = 0; c < columns; ++c) rows[static_cast<size_t>(r)].push_back(list.report()->cell(r, c));
  return rows;
}

// The input box of both searches: Cancel counts as an empty entry.
std::string ask(const char* utf8_prompt) {
  const std::string prompt = gbk_from_utf8(utf8_prompt);
  return dialogs().input_box(prompt, prompt, std::string()).value_or(std::string());
}

}  // namespace

void show_code_details() {
  FormWindow* w = main_window();
  if (!w) return;
  const ReportList* list = current_code_list(*w);
  const int row = list->first_selected_row();
  const std::string cid = row < 0 ? std::string() : list->cell(row, code_list_column::cid);
  if (cid.empty()) {
    show_message_utf8("请先选中一条CdKey");
    return;
  }
  const std::optional<CodeDetails> details = read_code_details(program_connection(), cid);
  if (!details) {
    show_message_utf8("读取失败");
    return;
  }
  // The state comes from the list as it stands now, not from the table.
  std::optional<std::string> message = format_code_details(*details, list->cell(row, code_list_column::state));
  if (!message) {
    show_message_utf8("CdKey错误！");
    return;
  }
  show_message(*message);
}

void on_unredeemed_menu_view_details() { show_code_details(); }
void on_redeemed_menu_view_details() { show_code_details(); }

void search_by_code() {
  FormWindow* w = main_window();
  if (!w) return;
  const std::string code = ask("请输入CDK");
  std::optional<std::string> state = find_code_state(rows_of(*w->unit<ReportList>("超级列表框1")),
                                                     rows_of(*w->unit<ReportList>("超级列表框2")), code);
  if (state)
    show_message(*state);
  else
    show_message_utf8("未找到");
}

void search_by_uid() {
  FormWindow* w = main_window();
  if (!w) return;
  const std::string uid = ask("请输入UID");
  const std::string found = codes_redeemed_by(rows_of(*w->unit<ReportList>("超级列表框2")), uid);
  // Empty means that no row matched, since a match adds at least a colon and CR LF.
  if (found.empty())
    show_message_utf8("no");
  else
    show_message(found);
}

}  // namespace cdk
