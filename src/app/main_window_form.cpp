/*
 * Describes the main window as data: its size, menus, group boxes, fields, buttons, lists and
 * combos. Small helpers fill in what similar units share, build() assembles the description, and
 * main_window_form() hands out one copy built on first use. Other modules look units and menus up
 * by the names given here, so renaming one means changing its lookups too.
 */
#include "app/main_window_form.h"

namespace cdk {
namespace {

// Fields are children of 分组框1, so their positions count from that box: x 12 in a box at x 496
// lands at 508 in the window.
UnitSpec edit(const char* name, Geometry g, const char* content) {
  UnitSpec u = make_unit(name, UnitKind::EditBox, g, content, "分组框1");
  u.align = TextAlign::Centre;
  return u;
}

// Buttons start disabled unless the caller says otherwise, which keeps database actions out of
// reach until connect_to_database enables them.
UnitSpec button(const char* name, const char* parent, Geometry g, const char* caption, bool enabled = false) {
  UnitSpec u = make_unit(name, UnitKind::Button, g, caption, parent);
  u.enabled = enabled;
  return u;
}

UnitSpec code_list(const char* name, int page) {
  UnitSpec u = make_unit(name, UnitKind::ReportList, {5, 9, 454, 386}, {}, "选择夹1");
  u.tab_page = page;
  // Column order matters, since the delete handlers read cells by column index. The widths add up
  // to 433 of the list's 454 pixels.
  u.columns = {{"编号", 50}, {"标题", 120}, {"序列号", 130}, {"金币", 70}, {"状态", 63}};
  u.multiple_selection = true;
  u.font_family = "微软雅黑";
  u.font_pixel_height = 12;
  return u;
}

WindowSpec build() {
  WindowSpec w;
  w.name = "MainWindow";
  w.title = "Vantrel专用CDK制作工具 ByQelmo(Tolvane)";
  w.outer_width = 720;
  w.outer_height = 502;
  w.menus = {
      {"正常右键", {{"查看详情"}, {"删除该条"}, {"删除同类"}, {"复制序列"}}},
      {"兑换右键", {{"查看详情"}, {"查看兑换人"}, {"删除同类"}, {"删除该条"}, {"复制序列"}}},
      {"导出CDK", {{"导出未兑换"}, {"导出已兑换"}}},
  };

  w.units.push_back(make_unit("分组框1", UnitKind::GroupBox, {496, 8, 200, 152}, "①连接服务器"));
  w.units.push_back(edit("编辑框1", {12, 20, 124, 24}, "127.0.0.1"));
  w.units.push_back(edit("编辑框4", {144, 20, 44, 24}, "3306"));
  w.units.push_back(edit("编辑框2", {12, 52, 176, 24}, "game"));
  UnitSpec password = edit("编辑框3", {12, 84, 176, 24}, "数据库密码");
  // Has the password field show masked characters; its text is still read like that of the other
  // fields.
  password.masked = true;
  w.units.push_back(password);
  w.units.push_back(button("按钮1", "分组框1", {13, 115, 176, 24}, "连接服务器", true));

  w.units.push_back(make_unit("分组框3", UnitKind::GroupBox, {496, 168, 200, 192}, "CDK管理"));
  w.units.push_back(button("按钮2", "分组框3", {16, 24, 80, 24}, "刷新CDK"));
  w.units.push_back(button("删除已领取CDK", "分组框3", {16, 120, 80, 24}, "删除已领取"));
  w.units.push_back(button("删除已领取CDK1", "分组框3", {16, 155, 80, 24}, "批量生产CDK"));
  // An empty parent means window coordinates. 按钮2 sits at 16,24 inside a box at 496,168, which is
  // 512,192 in the window, so this button at 600,192 continues the same row.
  w.units.push_back(button("按钮3", "", {600, 192, 80, 24}, "新增CDK"));
  w.units.push_back(button("按钮4", "", {512, 224, 80, 24}, "导出本页CDK"));
  w.units.push_back(button("按钮5", "", {600, 224, 80, 24}, "查看详情"));
  w.units.push_back(button("按钮6", "", {512, 256, 80, 24}, "删除选中"));
  w.units.push_back(button("按钮7", "", {600, 256, 80, 24}, "删除全部"));
  w.units.push_back(button("按钮24", "", {600, 288, 80, 24}, "按批删除CDK"));
  w.units.push_back(button("删除已领取CDK2", "", {600, 322, 80, 24}, "导出全部CDK"));
  w.units.push_back(button("按钮8", "", {496, 368, 96, 32}, "查询CDK"));
  w.units.push_back(button("按钮9", "", {600, 368, 96, 32}, "查询UID"));

  w.units.push_back(make_unit("分组框2", UnitKind::GroupBox, {8, 8, 480, 448}));
  UnitSpec tab = make_unit("选择夹1", UnitKind::Tab, {16, 22, 464, 424});
  // The order of the pages fixes the numbers passed to code_list below: 0 is 未兑换 and 1 is 已兑换.
  tab.pages = {"未兑换", "已兑换"};
  w.units.push_back(tab);
  w.units.push_back(code_list("超级列表框1", 0));
  w.units.push_back(code_list("超级列表框2", 1));
  w.units.push_back(make_unit("页码", UnitKind::ComboBox, {378, 432, 100, 20}));
  w.units.push_back(make_unit("组合框1", UnitKind::ComboBox, {496, 432, 192, 20}));

  UnitSpec dialog = make_unit("通用对话框1", UnitKind::FileDialog, {552, 160, 48, 32});
  dialog.visible = false;
  w.units.push_back(dialog);
  return w;
}

}  // namespace

const WindowSpec& main_window_form() {
  static const WindowSpec form = build();
  return form;
}

// These are the buttons that build() creates disabled. connect_to_database uses each looked-up
// unit without a check, so every name here must exist in the form.
const std::vector<std::string>& management_button_names() {
  static const std::vector<std::string> names = {"按钮2", "按钮3", "按钮4", "按钮5", "按钮6", "按钮7",
                                                 "按钮8", "按钮9", "按钮24", "删除已领取CDK", "删除已领取CDK1",
                                                 "删除已领取CDK2"};
  return names;
}

}  // namespace cdk
