#include "browser/code_lists_window.h"

#include <QComboBox>
#include <QPushButton>
#include <QTabWidget>

#include <optional>
#include <string>
#include <vector>

#include "browser/code_list_queries.h"
#include "browser/list_state.h"
#include "browser/loading_window.h"
#include "browser/read_failure_notice_window.h"
#include "connection/cdk_titles.h"
#include "connection/db_connection.h"
#include "runtime/ui/form.h"
#include "runtime/ui/handler_barrier.h"
#include "runtime/ui/main_window_handle.h"
#include "runtime/gbk_text.h"
#include "runtime/ui/qt_text.h"
#include "runtime/ui/units.h"

namespace cdk {
namespace {

// Tab positions count from 0, unlike the page numbers of a list, which count from 1.
constexpr int kUnredeemedPage = 0;
constexpr int kRedeemedPage = 1;

// The item is added and later recognised through this one string, so both uses have the same
// bytes.
const std::string& all_titles_item() {
  static const std::string t = gbk_from_utf8("全部类型");
  return t;
}

// Page current_page of the state's list, PageCombo rebuilt for it. False,
// with the list and PageCombo as they were, when the table cannot be read:
// an empty list must mean an empty table.
bool load_page(FormWindow& w, CodeState state) {
  DbConnection& db = program_connection();
  ListState& ls = list_state();
  auto* pages = w.unit<QComboBox>("页码");
  auto* list = w.unit<ReportList>(state == CodeState::Unredeemed ? "超级列表框1" : "超级列表框2");

  LoadingWindowUse loading;
  const std::optional<long long> count = count_codes(db, state, ls.title_filter);
  if (!count) return false;
  const int page_count = page_count_for(*count, ls.page_size);
  std::vector<CodeListRow> rows;
  if (page_count > 0) {
    std::optional<std::vector<CodeListRow>> page =
        read_code_page(db, state, ls.title_filter, ls.current_page, ls.page_size, [&loading](int j, int k) {
          if (j == 0)
            loading.set_maximum(k);
          else
            loading.set_position(j);
        });
    if (!page) return false;
    rows = std::move(*page);
  }
  ls.page_count = page_count;
  ls.page_shown = ls.current_page >= 1 && ls.current_page <= page_count ? ls.current_page : 0;
  combo_clear(pages);
  for (int n = 1; n <= page_count; ++n) {
    combo_add_item(pages, gbk_from_utf8("第") + std::to_string(n) + gbk_from_utf8("页"), n);
    if (n == ls.current_page) combo_select(pages, n - 1);
  }
  list->clear_rows();
  list->append_rows(std::move(rows));
  return true;
}

void load_list(CodeState state) {
  FormWindow* w = main_window();
  if (!w || !program_connection().is_connected()) return;
  ReadFailureNotice notice;
  if (!load_page(*w, state)) ReadFailureNotice::read_failed();
  notice.finish();
}

// The items of every title, the one in force selected. False, with the combo
// as it was, when the titles cannot be read.
bool refill_title_filter(FormWindow& w) {
  ListState& ls = list_state();
  std::optional<GroupedTitles> items = read_grouped_titles(program_connection(), ls.title_filter);
  if (!items) return false;
  // No code of the title in force is left: the lists show every title again.
  if (items->found < 0) ls.title_filter.clear();
  auto* combo = w.unit<QComboBox>("组合框1");
  combo_clear(combo);
  combo_add_item(combo, all_titles_item(), 0);
  for (const std::string& t : items->titles) combo_add_item(combo, t, 0);
  combo_select(combo, items->found + 1);
  return true;
}

}  // namespace

void rebuild_title_filter() {
  FormWindow* w = main_window();
  if (!w || !program_connection().is_connected()) return;
  ReadFailureNotice notice;
  if (!refill_title_filter(*w)) ReadFailureNotice::read_failed();
  notice.finish();
}

void refresh_cdk_lists() {
  FormWindow* w = main_window();
  if (!w) return;
  ReadFailureNotice notice;
  list_state().current_page = 1;
  rebuild_title_filter();
  load_unredeemed_page();
  tab_select(w->unit<QTabWidget>("选择夹1"), kUnredeemedPage);
  notice.finish();
}

void load_unredeemed_page() { load_list(CodeState::Unredeemed); }
void load_redeemed_page() { load_list(CodeState::Redeemed); }

void apply_title_filter() {
  FormWindow* w = main_window();
  if (!w) return;
  ReadFailureNotice notice;
  std::string chosen = combo_shown_text(w->unit<QComboBox>("组合框1"));
  list_state().title_filter = chosen == all_titles_item() ? std::string() : chosen;
  const bool unredeemed_shown = tab_selected(w->unit<QTabWidget>("选择夹1")) == kUnredeemedPage;
  // The list that is not loaded now no longer matches the filter; the loaded
  // one changes only to rows read under it.
  w->unit<ReportList>(unredeemed_shown ? "超级列表框2" : "超级列表框1")->clear_rows();
  if (unredeemed_shown) {
    refresh_cdk_lists();
  } else {
    list_state().current_page = 1;
    load_redeemed_page();
  }
  notice.finish();
}

void switch_code_tab() {
  FormWindow* w = main_window();
  if (!w || !program_connection().is_connected()) return;
  ReadFailureNotice notice;
  auto* tab = w->unit<QTabWidget>("选择夹1");
  if (tab_selected(tab) == kUnredeemedPage) refresh_cdk_lists();
  if (tab_selected(tab) == kRedeemedPage) {
    list_state().current_page = 1;
    load_redeemed_page();
  }
  notice.finish();
}

void select_page() {
  FormWindow* w = main_window();
  if (!w || !program_connection().is_connected()) return;
  ReadFailureNotice notice;
  auto* pages = w->unit<QComboBox>("页码");
  ListState& ls = list_state();
  ls.current_page = combo_item_value(pages, combo_selected_index(pages));
  const bool unredeemed_shown = tab_selected(w->unit<QTabWidget>("选择夹1")) == kUnredeemedPage;
  if (!load_page(*w, unredeemed_shown ? CodeState::Unredeemed : CodeState::Redeemed)) {
    // The list still shows the page it showed, and so does PageCombo.
    combo_select(pages, ls.page_shown - 1);
    ReadFailureNotice::read_failed();
  }
  notice.finish();
}

ReportList* current_code_list(const FormWindow& main) {
  return main.unit<ReportList>(tab_selected(main.unit<QTabWidget>("选择夹1")) == kUnredeemedPage ? "超级列表框1"
                                                                                                 : "超级列表框2");
}

void bind_code_list_handlers(FormWindow& main) {
  bind_handler(main.unit<QPushButton>("按钮2"), &QPushButton::clicked, &main, [] { refresh_cdk_lists(); }, "读取失败");
  bind_handler(main.unit<QTabWidget>("选择夹1"), &QTabWidget::currentChanged, &main, [] { switch_code_tab(); }, "读取失败");
  bind_handler(main.unit<QComboBox>("页码"), &QComboBox::activated, &main, [] { select_page(); }, "读取失败");
  bind_handler(main.unit<QComboBox>("组合框1"), &QComboBox::activated, &main, [] { apply_title_filter(); }, "读取失败");
}

}  // namespace cdk
