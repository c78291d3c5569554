/*
 * Describes the window for adding one kind of pack: captioned rows for the pack's values, three
 * help lines and the produce button. caption and field work out their position from a row number,
 * so a pair given the same row lines up, while help lines and the button use fixed pixel positions
 * below the rows. The digits in the unit names do not follow the order on screen, so tell a field
 * by the caption beside it.
 */
#include "production/new_cdk_form.h"

namespace cdk {
namespace {

constexpr int kLabelLeft = 8;
// A caption starts at 8 and is 80 wide, so its field begins where it ends.
constexpr int kFieldLeft = 88;
// Row r starts at 8 + 32 * r. The last one, row 12, starts at 392 and its caption ends at 416,
// just above the first help line at 423; another row would run into the help lines.
constexpr int kRowStep = 32;

UnitSpec caption(const char* name, int row, const char* text) {
  UnitSpec u = make_unit(name, UnitKind::Label, {kLabelLeft, 8 + row * kRowStep, 80, 24}, text);
  u.align = TextAlign::Right;
  return u;
}

// integer_input is set for gold, D-coins, D-points and the number of codes. The item lists leave
// it off because they may hold commas.
UnitSpec field(const char* name, int row, const char* content, bool integer_input = false) {
  UnitSpec u = make_unit(name, UnitKind::EditBox, {kFieldLeft, 8 + row * kRowStep, 360, 20}, content);
  u.integer_input = integer_input;
  return u;
}

UnitSpec help(const char* name, int top, const char* text) {
  UnitSpec u = make_unit(name, UnitKind::Label, {27, top, 422, 16}, text);
  u.red_text = true;
  return u;
}

WindowSpec build() {
  WindowSpec w;
  w.name = "NewCdkWindow";
  w.title = "新增序列号";
  w.outer_width = 467;
  w.outer_height = 556;

  w.units.push_back(caption("标签1", 0, "CdKey类型："));
  UnitSpec type = make_unit("组合框1", UnitKind::ComboBox, {kFieldLeft, 8, 360, 20});
  // Each item pairs its text with a number, 0 for ordinary and 1 for newcomer, the same numbers
  // the batch window's help label gives.
  type.items = {{"普通CdKey", 0}, {"新手CdKey", 1}};
  type.selected_item = 0;
  w.units.push_back(type);

  w.units.push_back(caption("标签2", 1, "礼包名称："));
  w.units.push_back(field("编辑框1", 1, "超级无色经验大礼包"));
  w.units.push_back(caption("标签3", 2, "赠送金币："));
  w.units.push_back(field("编辑框2", 2, "200000000", true));
  w.units.push_back(caption("标签4", 3, "代码："));
  w.units.push_back(field("编辑框3", 3, "12"));
  w.units.push_back(caption("标签5", 4, "数量："));
  w.units.push_back(field("编辑框4", 4, "1"));
  w.units.push_back(caption("标签6", 5, "强化："));
  w.units.push_back(field("编辑框5", 5, "0"));
  w.units.push_back(caption("标签7", 6, "锻造："));
  w.units.push_back(field("编辑框6", 6, "0"));
  w.units.push_back(caption("标签8", 7, "红字类型："));
  // 编辑框9 holds the red-text type and 编辑框7, in the next row, its value.
  w.units.push_back(field("编辑框9", 7, "0"));
  w.units.push_back(caption("标签9", 8, "红字数值："));
  w.units.push_back(field("编辑框7", 8, "0"));
  w.units.push_back(caption("标签10", 9, "封装："));
  w.units.push_back(field("编辑框10", 9, "0"));
  w.units.push_back(caption("标签15", 10, "赠送D币："));
  w.units.push_back(field("编辑框11", 10, "0", true));
  w.units.push_back(caption("标签16", 11, "赠送D点："));
  w.units.push_back(field("编辑框12", 11, "0", true));
  w.units.push_back(caption("标签11", 12, "生成数量："));
  w.units.push_back(field("编辑框8", 12, "1", true));

  w.units.push_back(help("标签12", 423, "红字类型说明：0不强化 1体力 2精神 3力量 4智力   封装说明：0不封 1封装"));
  w.units.push_back(help("标签13", 444, "多物品说明：格式为0,0,0,0,0,0,0,0,0,0,0,0"));
  w.units.push_back(help("标签14", 463, "注意：切记格式要对,红字强化默认是0"));

  UnitSpec produce;
  produce.name = "按钮3";
  produce.kind = UnitKind::Button;
  produce.geometry = {12, 486, 440, 32};
  produce.caption = "生成序列号";
  w.units.push_back(produce);
  return w;
}

}  // namespace

const WindowSpec& new_cdk_window_form() {
  // Built on the first call; later calls return the same object.
  static const WindowSpec form = build();
  return form;
}

}  // namespace cdk
