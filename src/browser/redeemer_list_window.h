#pragma once
// RedeemerListWindow: the codes of the loaded redeemed list that the selected
// row's account redeemed, as a snapshot in a grid; a click copies a code.
#include <string>

namespace cdk {

class FormWindow;

// Binds the redeemed list's menu item "查看兑换人".
void bind_redeemer_list_handlers(FormWindow& main);

// Opens the one window (or refills the open one) for the account of the main
// window's redeemed list's first selected row.
void show_redeemer_list();
// The open window, else nullptr.
FormWindow* redeemer_list_window();

void on_redeemer_window_created();
// The four columns, their widths, the centred header and the window's title.
void setup_redeemer_grid(const std::string& uid);
void add_redeemer_grid_row(const std::string& id, const std::string& title, const std::string& code,
                           const std::string& gold);
// The 序列号 of the grid's focus row to the clipboard; nothing without a focus cell.
void copy_code_from_grid();

}  // namespace cdk
