#pragma once
// Deleting codes from the main window. A row leaves its list only after its
// DELETE succeeded, and a refused DELETE is reported as "删除失败".
namespace cdk {

// "删除选中" and "删除该条": the selected rows of the current list, after one question.
void delete_selected_codes();
void on_unredeemed_menu_delete_row();
void on_redeemed_menu_delete_row();
// "删除全部": the whole table, after one question; both lists and the pages emptied.
void delete_all_codes();
// "删除已领取": every row loaded in RedeemedList, after one question.
void delete_claimed_codes();
// "删除同类": every code of the selected row's title in that list's state, on every page.
void delete_unredeemed_same_title();
void delete_redeemed_same_title();

}  // namespace cdk
