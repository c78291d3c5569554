#pragma once
// The code lists' pop-up menus, copying a code, and the binding of every
// action on the listed codes (details, searches, copying, deletions).
#include <QPoint>

namespace cdk {

class FormWindow;

// Binds the buttons, the pop-up menus and their items, but not "查看兑换人".
void bind_list_action_handlers(FormWindow& main);

// Pop up "正常右键" / "兑换右键" with the top-left corner 3 pixels right of and
// below the pointer (global coordinates).
void popup_unredeemed_menu(QPoint pointer);
void popup_redeemed_menu(QPoint pointer);

// "复制序列": the selected row's code on the clipboard (empty without a selection), then "ok".
void copy_unredeemed_code();
void copy_redeemed_code();

}  // namespace cdk
