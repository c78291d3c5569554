/*
 * Describes the delete-by-batch window: one list and the menu 操作, built once and shared. The
 * column order must match the rows that fill_batch_list appends.
 */
#include "browser/batch_delete_form.h"

namespace cdk {
namespace {

WindowSpec build() {
  WindowSpec w;
  w.name = "BatchDeleteWindow";
  w.title = "按批次删除序列号";
  w.outer_width = 333;
  w.outer_height = 250;
  w.menus = {
      {"操作", {{"删除选中批次的所有序列号"}, {"删除选中批次的未兑换序列号"}, {"删除选中批次已兑换的序列号"}}},
  };
  UnitSpec list = make_unit("超级列表框1", UnitKind::ReportList, {0, 0, 328, 200});
  list.columns = {{"标题", 150, TextAlign::Left},
                  {"未兑换", 50, TextAlign::Centre},
                  {"已兑换", 50, TextAlign::Centre},
                  {"共计", 50, TextAlign::Centre}};
  // One row at a time, because a delete action works on the first selected row alone.
  list.multiple_selection = false;
  w.units = {list};
  return w;
}

}  // namespace

const WindowSpec& batch_delete_window_form() {
  static const WindowSpec form = build();
  return form;
}

}  // namespace cdk
