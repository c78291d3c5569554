#include "browser/list_menus_window.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>

#include <string>

#include "browser/code_deletions_window.h"
#include "browser/code_details_window.h"
#include "browser/code_list_columns.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/form.h"
#include "runtime/ui/handler_barrier.h"
#include "runtime/ui/main_window_handle.h"
#include "runtime/ui/units.h"

namespace cdk {
namespace {

// Returns as soon as the menu is open, three pixels right of and below the pointer. A name that
// yields no menu does nothing.
void popup(const char* menu, QPoint pointer) {
  FormWindow* w = main_window();
  if (!w) return;
  // Not exec(): the menu must not run an event loop of its own inside the handler.
  if (QMenu* m = w->menu(menu)) m->popup(pointer + QPoint(3, 3));
}

void copy_code(const char* list_name) {
  FormWindow* w = main_window();
  if (!w) return;
  const ReportList& list = *w->unit<ReportList>(list_name);
  const int row = list.first_selected_row();
  // Without a selected row the clipboard is given empty text, and no cell is read.
  dialogs().set_clipboard_text(row < 0 ? std::string() : list.cell(row, code_list_column::code));
  show_message_utf8("ok");
}

// utf8_failure: the action's failure text, or null when it has none.
template <typename Handler>
void on_item(FormWindow& main, const char* menu, const char* item, Handler handler,
             const char* utf8_failure = nullptr) {
  bind_handler(main.menu_item(menu, item), &QAction::triggered, &main, [handler] { handler(); }, utf8_failure);
}

template <typename Handler>
void on_click(FormWindow& main, const char* button, Handler handler, const char* utf8_failure = nullptr) {
  bind_handler(main.unit<QPushButton>(button), &QPushButton::clicked, &main, [handler] { handler(); }, utf8_failure);
}

}  // namespace

void popup_unredeemed_menu(QPoint pointer) { popup("正常右键", pointer); }
void popup_redeemed_menu(QPoint pointer) { popup("兑换右键", pointer); }

// Each menu copies from its own list by name, whereas show_code_details goes by the tab that is
// selected.
void copy_unredeemed_code() { copy_code("超级列表框1"); }
void copy_redeemed_code() { copy_code("超级列表框2"); }

void bind_list_action_handlers(FormWindow& main) {
  bind_handler(main.unit<ReportList>("超级列表框1"), &ReportList::right_clicked, &main,
               [](QPoint p) { popup_unredeemed_menu(p); });
  bind_handler(main.unit<ReportList>("超级列表框2"), &ReportList::right_clicked, &main,
               [](QPoint p) { popup_redeemed_menu(p); });

  constexpr const char* details_failed = "读取失败";
  constexpr const char* delete_failed = "删除失败";
  on_item(main, "正常右键", "查看详情", on_unredeemed_menu_view_details, details_failed);
  on_item(main, "正常右键", "删除该条", on_unredeemed_menu_delete_row, delete_failed);
  on_item(main, "正常右键", "删除同类", delete_unredeemed_same_title, delete_failed);
  on_item(main, "正常右键", "复制序列", copy_unredeemed_code);
  on_item(main, "兑换右键", "查看详情", on_redeemed_menu_view_details, details_failed);
  on_item(main, "兑换右键", "删除同类", delete_redeemed_same_title, delete_failed);
  on_item(main, "兑换右键", "删除该条", on_redeemed_menu_delete_row, delete_failed);
  on_item(main, "兑换右键", "复制序列", copy_redeemed_code);

  on_click(main, "按钮5", show_code_details, details_failed);
  on_click(main, "按钮8", search_by_code);
  on_click(main, "按钮9", search_by_uid);
  on_click(main, "按钮6", delete_selected_codes, delete_failed);
  on_click(main, "按钮7", delete_all_codes, delete_failed);
  on_click(main, "删除已领取CDK", delete_claimed_codes, delete_failed);
}

}  // namespace cdk
