/*
 * Builds the specs of the single-pack controls, preset with a sample pack, as one list that is
 * made on the first request and shared afterwards. Small helpers make the labels, edit boxes and
 * buttons, while the item list and the combo box get their columns and entries by hand. The unit
 * names are the keys by which the window code finds its controls, so a name changed here must
 * change there too.
 */
#include "production/single_pack_form.h"

namespace cdk {
namespace {

UnitSpec label(const char* name, Geometry g, const char* caption = "") {
  return make_unit(name, UnitKind::Label, g, caption);
}

UnitSpec field(const char* name, Geometry g, const char* content, bool integer_input = false) {
  UnitSpec u = make_unit(name, UnitKind::EditBox, g, content);
  u.integer_input = integer_input;
  return u;
}

UnitSpec button(const char* name, Geometry g, const char* caption) {
  return make_unit(name, UnitKind::Button, g, caption);
}

std::vector<UnitSpec> build() {
  std::vector<UnitSpec> units;
  // Starts empty; each edit of the codes field writes the count note here.
  units.push_back(label("标签13", {779, 149, 216, 16}));
  units.push_back(button("按钮4", {896, 378, 80, 32}, "单量生成"));
  units.push_back(label("标签12", {707, 353, 422, 16},
                        "红字类型说明：0不强化 1体力 2精神 3力量 4智力   封装说明：0不封 1封装"));
  // The sample pack has three codes, so each of the seven lists starts with three entries. Types
  // are in 编辑框9 and values in 编辑框7, against the numbering.
  units.push_back(field("编辑框9", {773, 265, 360, 20}, "0,0,0"));
  units.push_back(field("编辑框10", {773, 326, 360, 20}, "0,0,0"));
  units.push_back(button("按钮3", {774, 627, 156, 32}, "生成序列号"));
  units.push_back(button("按钮2", {774, 573, 216, 32}, "删除物品"));
  units.push_back(field("编辑框8", {810, 388, 66, 20}, "10", true));
  units.push_back(label("标签11", {730, 388, 80, 24}, "生成数量："));
  units.push_back(button("按钮1", {774, 525, 216, 32}, "加入物品"));
  units.push_back(label("标签10", {694, 328, 80, 24}, "封装："));
  units.push_back(label("标签9", {694, 296, 80, 24}, "红字数值："));
  units.push_back(field("编辑框7", {774, 296, 360, 20}, "0,0,0"));
  units.push_back(label("标签8", {694, 264, 80, 24}, "红字类型："));
  units.push_back(field("编辑框6", {774, 232, 360, 20}, "0,0,0"));
  units.push_back(label("标签7", {694, 232, 80, 24}, "锻造："));
  units.push_back(field("编辑框5", {774, 200, 360, 20}, "0,0,0"));
  units.push_back(label("标签6", {694, 200, 80, 24}, "强化："));
  units.push_back(field("编辑框4", {774, 168, 360, 20}, "10,15,30"));
  units.push_back(label("标签5", {694, 168, 80, 24}, "数量："));
  units.push_back(field("编辑框3", {774, 126, 360, 20}, "3037,1232,36"));
  units.push_back(label("标签4", {694, 126, 80, 24}, "代码："));
  UnitSpec items = make_unit("超级列表框1", UnitKind::ReportList, {776, 456, 448, 208});
  // The window code writes and reads these cells by position, 0 to 6, in this order.
  items.columns = {{"代码", 79}, {"数量", 79}, {"强化", 39}, {"锻造", 39},
                   {"红字类型", 79}, {"红字数值", 79}, {"封装", 39}};
  units.push_back(items);
  units.push_back(field("编辑框2", {768, 92, 360, 20}, "200000000", true));
  units.push_back(label("标签3", {688, 92, 80, 24}, "赠送金币："));
  units.push_back(field("编辑框1", {768, 70, 360, 20}, "超级无色经验大礼包"));
  units.push_back(label("标签2", {688, 70, 80, 24}, "礼包名称："));
  UnitSpec type = make_unit("组合框1", UnitKind::ComboBox, {768, 48, 360, 20});
  // The number beside each caption is the value that ends up in CRenum.
  type.items = {{"普通CdKey", 0}, {"新手CdKey", 1}};
  type.selected_item = 0;
  units.push_back(type);
  units.push_back(label("标签1", {688, 48, 80, 24}, "CdKey类型："));
  return units;
}

}  // namespace

const std::vector<UnitSpec>& single_pack_units() {
  // Built once, so the returned reference stays valid until the program ends.
  static const std::vector<UnitSpec> units = build();
  return units;
}

}  // namespace cdk
