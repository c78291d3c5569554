/*
 * Builds the description of the batch window on first use and hands the same constant object to
 * every caller. The unit names set here are the keys by which the window's code finds the editor,
 * board, bar, status label and button, so a name has to change in both places together.
 */
#include "production/batch_form.h"

#include <string>

#include "production/single_pack_form.h"

namespace cdk {
namespace {

UnitSpec heading(const char* name, Geometry g, std::string caption, bool red) {
  UnitSpec u = make_unit(name, UnitKind::Label, g, std::move(caption));
  u.align = TextAlign::Centre;
  u.red_text = red;
  u.font_family = "微软雅黑";
  u.font_pixel_height = 11;
  return u;
}

WindowSpec build() {
  WindowSpec w;
  w.name = "BatchWindow";
  w.title = "批量新增序列号";
  w.outer_width = 526;
  w.outer_height = 473;
  w.menus = {{"导出", {{"导入", false}, {"导出CDK生成格式"}}}};

  w.units.push_back(heading("标签16", {5, 406, 507, 16},
                            "CDK类型：0正常 1新手" + std::string(28, ' ') + "多个物品请用“,”隔开", true));
  w.units.push_back(make_unit("画板1", UnitKind::DrawingBoard, {3, 192, 509, 152}));
  UnitSpec dialog = make_unit("通用对话框1", UnitKind::FileDialog, {368, 24, 32, 40});
  dialog.visible = false;
  w.units.push_back(dialog);
  w.units.push_back(make_unit("进度条1", UnitKind::ProgressBar, {8, 352, 360, 32}));
  w.units.push_back(heading("标签15", {-17, 384, 529, 22},
                            "物品名称  代码  数量  D币  D点  金币  CDK类型  数量", false));
  UnitSpec drop = make_unit("拖放对象1CDK", UnitKind::DropTarget, {1080, 376, 48, 32});
  drop.visible = false;
  w.units.push_back(drop);
  UnitSpec status = make_unit("标签14", UnitKind::Label, {8, 161, 504, 24});
  status.red_text = true;
  w.units.push_back(status);
  w.units.push_back(make_unit("生成CDK按钮", UnitKind::Button, {371, 350, 141, 32}, "立即生产道具CDK"));
  // Two sample lines, with fields in the order of the heading label 标签15. The second packs two
  // items into one gift: code 3037 with count 1 and code 3037 with count 2, paired by position
  // between the commas.
  UnitSpec editor = make_unit("编辑框11", UnitKind::EditBox, {8, 11, 504, 152},
                         "无色大礼包(单物品)/3037/1/10/50/100/0/10\r\n"
                         "无色大礼包(多物品)/3037,3037/1,2/10/50/100/0/10");
  editor.multi_line = true;
  w.units.push_back(editor);
  // The two calls must return the same container, or begin and end would not form a range.
  w.units.insert(w.units.end(), single_pack_units().begin(), single_pack_units().end());
  return w;
}

}  // namespace

const WindowSpec& batch_window_form() {
  static const WindowSpec form = build();
  return form;
}

}  // namespace cdk
