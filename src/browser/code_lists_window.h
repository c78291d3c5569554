#pragma once
// The main window's code lists: paging, title filter, tab and refresh.
namespace cdk {

class FormWindow;
class ReportList;

void bind_code_list_handlers(FormWindow& main);

// Page 1, the title filter's items rebuilt, the first page of unredeemed
// codes, the unredeemed tab selected. Each load below, and each handler,
// is one action: a read that fails keeps what was shown and says "读取失败"
// once, at the end of the outermost action. Before connecting nothing loads.
void refresh_cdk_lists();
// The title filter's items from the table, the item of the title in force
// selected; the filter returns to every title when none of its codes is left.
void rebuild_title_filter();
void load_unredeemed_page();
void load_redeemed_page();
void apply_title_filter();
void switch_code_tab();
void select_page();

// The list on the tab's current page: UnredeemedList on "未兑换", RedeemedList on "已兑换".
ReportList* current_code_list(const FormWindow& main);

}  // namespace cdk
