#pragma once
// The details of the selected code and the two searches over the loaded rows.
namespace cdk {

// "查看详情": the selected row of the current list, read afresh by its CID.
void show_code_details();
void on_unredeemed_menu_view_details();
void on_redeemed_menu_view_details();
// "查询CDK": the state of the first loaded row showing the typed code.
void search_by_code();
// "查询UID": the title and code of every loaded redeemed row of the typed account.
void search_by_uid();

}  // namespace cdk
