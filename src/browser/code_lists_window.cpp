#include "browser/code_lists_window.h"

#include <QComboBox>
#include <QPushButton>
#include <QTabWidget>

#include "browser/code_list_queries.h"
#include "browser/list_state.h"
#include "browser/loading_window.h"
#include "connection/db_connection.h"
#include "runtime/ui/form.h"
#include "runtime/ui/handler_barrier.h"
#include "runtime/ui/main_window_handle.h"
#include "runtime/gbk_text.h"
#include "runtime/ui/qt_text.h"
#include "runtime/ui/units.h"

namespace cdk {
namespace {

constexpr int kUnredeemedPage = 0;
constexpr int kRedeemedPage = 1;

const std::string& all_titles_item() {
  static const std::string t = gbk_from_utf8("全部类型");
  return t;
}

void load_page(CodeState state) {
  FormWindow* w = main_window();
  if (!w) return;
  DbConnection& db = program_connection();
  ListState& ls = list_state();
  auto* pages = w->unit<QComboBox>("页码");
  auto* list = w->unit<ReportList>(state == CodeState::Unredeemed ? "超级列表框1" : "超级列表框2");

  LoadingWindowUse loading;
  combo_clear(pages);
  list->clear_rows();
  ls.page_count = page_count_for(count_codes(db, state, ls.title_filter), ls.page_size);
  if (ls.page_count == 0) return;
  for (int n = 1; n <= ls.page_count; ++n) {
    combo_add_item(pages, gbk_from_utf8("第") + std::to_string(n) + gbk_from_utf8("页"), n);
    if (n == ls.current_page) combo_select(pages, n - 1);
  }
  std::vector<CodeListRow> rows =
      read_code_page(db, state, ls.title_filter, ls.current_page, ls.page_size, [&loading](int j, int k) {
        if (j == 0)
          loading.set_maximum(k);
        else
          loading.set_position(j);
      });
  list->append_rows(std::move(rows));
}

}  // namespace

void rebuild_title_filter() {
  FormWindow* w = main_window();
  if (!w) return;
  std::vector<std::string> titles = read_titles(program_connection());
  auto* combo = w->unit<QComboBox>("组合框1");
  combo_clear(combo);
  combo_add_item(combo, all_titles_item(), 0);
  // "全部类型" shows as chosen also while a title is in force; the lists stay restricted to it.
  combo_select(combo, 0);
  for (const std::string& t : titles) combo_add_item(combo, t, 0);
}

void refresh_cdk_lists() {
  FormWindow* w = main_window();
  if (!w) return;
  list_state().current_page = 1;
  rebuild_title_filter();
  load_unredeemed_page();
  tab_select(w->unit<QTabWidget>("选择夹1"), kUnredeemedPage);
}

void load_unredeemed_page() { load_page(CodeState::Unredeemed); }
void load_redeemed_page() { load_page(CodeState::Redeemed); }

void apply_title_filter() {
  FormWindow* w = main_window();
  if (!w) return;
  w->unit<ReportList>("超级列表框1")->clear_rows();
  w->unit<ReportList>("超级列表框2")->clear_rows();
  std::string chosen = combo_shown_text(w->unit<QComboBox>("组合框1"));
  list_state().title_filter = chosen == all_titles_item() ? std::string() : chosen;
  if (tab_selected(w->unit<QTabWidget>("选择夹1")) == kUnredeemedPage) {
    refresh_cdk_lists();
  } else {
    list_state().current_page = 1;
    load_redeemed_page();
  }
}

void switch_code_tab() {
  FormWindow* w = main_window();
  if (!w || !program_connection().is_connected()) return;
  auto* tab = w->unit<QTabWidget>("选择夹1");
  if (tab_selected(tab) == kUnredeemedPage) refresh_cdk_lists();
  if (tab_selected(tab) == kRedeemedPage) {
    list_state().current_page = 1;
    load_redeemed_page();
  }
}

void select_page() {
  FormWindow* w = main_window();
  if (!w) return;
  auto* pages = w->unit<QComboBox>("页码");
  list_state().current_page = combo_item_value(pages, combo_selected_index(pages));
  if (tab_selected(w->unit<QTabWidget>("选择夹1")) == kUnredeemedPage)
    load_unredeemed_page();
  else
    load_redeemed_page();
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
