/*
 * Checks the single pack form without connecting to a database: its layout, its tab order, how a
 * change of the codes refills the other lists, and the rules of the item list. The fixture
 * installs scripted dialogs that record box texts and opens the batch window directly. Edits made
 * as the operator makes them, by keys or by retype_codes, set off the form's reaction, while set()
 * changes a text silently. Tests use the silent way to prepare a state and the other to exercise
 * it, then compare fields, list rows and the boxes shown since a remembered count.
 */
#include "production/single_pack_window.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "production/batch_window.h"
#include "runtime/gbk_text.h"
#include "runtime/ui/form.h"
#include "runtime/ui/qt_text.h"
#include "runtime/ui/units.h"
#include "support/gui/scripted_dialogs.h"

namespace cdk {
namespace {

using Texts = std::vector<std::string>;

// In the order of the item list's columns after the codes, hence 9 before 7. A refill writes ones
// into the first field and zeros into the other five.
const char* const kLists[] = {"编辑框4", "编辑框5", "编辑框6", "编辑框9", "编辑框7", "编辑框10"};
const std::string kEmptyCode = "眼瞎？输入了一个空代码看不见？";
const std::string kTooMany = "错误 不可输入10个以上的道具，亲测会卡死角色(不信你自己试试，曹 好像跟骗你似的)";

// The text expected in 标签13 after a change that leaves n codes.
std::string note(int n) { return "已经输入了：" + std::to_string(n) + "个代码，建议不能超过10个，亲测角色卡死"; }

class SinglePackWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    // Installed before the window opens, so that no real modal box can stop the test.
    boxes_ = &test::ScriptedDialogs::install();
    open_batch_window();
    ASSERT_NE(batch_window(), nullptr);
  }
  void TearDown() override { close_window(); }

  // Kept apart from TearDown because one test closes and reopens the window itself. The wait ends
  // when the old object is destroyed, so a window opened afterwards is a new one.
  void close_window() {
    QPointer<FormWindow> w = batch_window();
    if (w) w->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.isNull(); }, 5000));
  }

  FormWindow& win() { return *batch_window(); }
  QLineEdit* edit(const char* name) { return win().unit<QLineEdit>(name); }
  std::string text(const char* name) { return utf8_from_gbk(unit_text(win().unit<QWidget>(name))); }
  // Sets the text without the reaction to an edit; the lists and 标签13 stay as they were.
  void set(const char* name, const std::string& utf8) { set_unit_text(edit(name), gbk_from_utf8(utf8)); }
  ReportList& items() { return *win().unit<ReportList>("超级列表框1"); }
  void click(const char* button) { QTest::mouseClick(win().unit<QPushButton>(button), Qt::LeftButton); }

  // One edit by the operator that replaces the whole codes field, as a paste over a selection does.
  void retype_codes(const std::string& utf8) {
    QLineEdit* e = edit("编辑框3");
    // With everything selected, insert() or del() replaces the whole text in one change. Clearing
    // first and typing afterwards would set off the reaction more than once and spoil the box
    // counts.
    e->selectAll();
    if (utf8.empty())
      e->del();
    else
      e->insert(qt_utf8(utf8));
  }
  Texts lists() {
    Texts out;
    for (const char* name : kLists) out.push_back(text(name));
    return out;
  }
  // Texts of the boxes shown since `from`.
  Texts boxes_since(size_t from) {
    // `from` must be a box count read earlier; the boxes are only appended, so the texts from that
    // index on are the new ones.
    Texts all = boxes_->texts();
    return Texts(all.begin() + static_cast<long>(from), all.end());
  }
  // Column 0 holds the codes, columns 1 to 6 the fields in the order of kLists.
  Texts row(int r) {
    Texts out;
    for (int c = 0; c < 7; ++c) out.push_back(utf8_from_gbk(items().cell(r, c)));
    return out;
  }
  QWidget* focused() { return QApplication::focusWidget(); }
  std::string focused_name() { return focused() ? focused()->objectName().toStdString() : std::string(); }

  test::ScriptedDialogs* boxes_ = nullptr;
};

// Pins down the whole form: place, parent, caption and focus of each unit, then the type box, the
// integer fields and the list's columns.
TEST_F(SinglePackWindowTest, TheFormLiesRightOfTheClientAreaWithItsContents) {
  const QWidget* client = win().unit<QWidget>("编辑框11")->parentWidget();
  struct Unit {
    const char* name;
    QRect geometry;
    std::string caption;  // UTF-8; the initial content of a field
  };
  // Without the labels and from 按钮4 on, this is also the tab order that the next test expects, so
  // the two tables must change together.
  const std::vector<Unit> units = {
      {"标签13", {779, 149, 216, 16}, ""},
      {"按钮4", {896, 378, 80, 32}, "单量生成"},
      {"标签12", {707, 353, 422, 16}, "红字类型说明：0不强化 1体力 2精神 3力量 4智力   封装说明：0不封 1封装"},
      {"编辑框9", {773, 265, 360, 20}, "0,0,0"},
      {"编辑框10", {773, 326, 360, 20}, "0,0,0"},
      {"按钮3", {774, 627, 156, 32}, "生成序列号"},
      {"按钮2", {774, 573, 216, 32}, "删除物品"},
      {"编辑框8", {810, 388, 66, 20}, "10"},
      {"标签11", {730, 388, 80, 24}, "生成数量："},
      {"按钮1", {774, 525, 216, 32}, "加入物品"},
      {"标签10", {694, 328, 80, 24}, "封装："},
      {"标签9", {694, 296, 80, 24}, "红字数值："},
      {"编辑框7", {774, 296, 360, 20}, "0,0,0"},
      {"标签8", {694, 264, 80, 24}, "红字类型："},
      {"编辑框6", {774, 232, 360, 20}, "0,0,0"},
      {"标签7", {694, 232, 80, 24}, "锻造："},
      {"编辑框5", {774, 200, 360, 20}, "0,0,0"},
      {"标签6", {694, 200, 80, 24}, "强化："},
      {"编辑框4", {774, 168, 360, 20}, "10,15,30"},
      {"标签5", {694, 168, 80, 24}, "数量："},
      {"编辑框3", {774, 126, 360, 20}, "3037,1232,36"},
      {"标签4", {694, 126, 80, 24}, "代码："},
      {"超级列表框1", {776, 456, 448, 208}, ""},
      {"编辑框2", {768, 92, 360, 20}, "200000000"},
      {"标签3", {688, 92, 80, 24}, "赠送金币："},
      {"编辑框1", {768, 70, 360, 20}, "超级无色经验大礼包"},
      {"标签2", {688, 70, 80, 24}, "礼包名称："},
      {"组合框1", {768, 48, 360, 20}, "普通CdKey"},
      {"标签1", {688, 48, 80, 24}, "CdKey类型："},
  };
  // Thirteen labels, ten fields, four buttons, the list and the type box.
  ASSERT_EQ(units.size(), 29u);
  for (const Unit& u : units) {
    SCOPED_TRACE(u.name);
    QWidget* w = win().unit<QWidget>(u.name);
    EXPECT_EQ(w->geometry(), u.geometry);
    EXPECT_EQ(w->parentWidget(), client);
    // Beyond the right edge, yet isVisible() holds: Qt reports whether a widget is shown, not
    // whether it can be seen inside its parent. That is what leaves the form open to the Tab key.
    EXPECT_GT(w->geometry().left(), client->width());
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->isEnabled());
    EXPECT_EQ(qobject_cast<QLabel*>(w) == nullptr, (w->focusPolicy() & Qt::TabFocus) != 0) << "tab stop unless a label";
    // The type box shows its selected item and is read through its own function; the list has no
    // caption to compare.
    if (auto* c = qobject_cast<QComboBox*>(w)) {
      EXPECT_EQ(utf8_from_gbk(combo_shown_text(c)), u.caption);
    } else if (!qobject_cast<ReportList*>(w)) {
      EXPECT_EQ(text(u.name), u.caption);
    }
  }
  auto* type = win().unit<QComboBox>("组合框1");
  EXPECT_FALSE(type->isEditable());
  ASSERT_EQ(type->count(), 2);
  EXPECT_EQ(utf8_from_gbk(combo_item_text(type, 1)), "新手CdKey");
  // The value is checked apart from the text, since it is the number and not the caption that ends
  // up in the table.
  EXPECT_EQ(combo_item_value(type, 0), 0);
  EXPECT_EQ(combo_item_value(type, 1), 1);
  // Count and gold take integers only; the codes field must not, or its commas could not be typed.
  for (const char* name : {"编辑框8", "编辑框2"}) EXPECT_TRUE(win().unit<EditBox>(name)->integer_input()) << name;
  EXPECT_FALSE(win().unit<EditBox>("编辑框3")->integer_input());

  const Texts titles = {"代码", "数量", "强化", "锻造", "红字类型", "红字数值", "封装"};
  const std::vector<int> widths = {79, 79, 39, 39, 79, 79, 39};
  ASSERT_EQ(items().report()->columnCount(), 7);
  for (int c = 0; c < 7; ++c) {
    EXPECT_EQ(items().report()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString(), qt_utf8(titles[c]));
    EXPECT_EQ(items().columnWidth(c), widths[c]);
  }
  EXPECT_EQ(items().row_count(), 0);
  EXPECT_EQ(items().selectionMode(), QAbstractItemView::SingleSelection);
  EXPECT_EQ(items().selectionBehavior(), QAbstractItemView::SelectRows);
  EXPECT_TRUE(items().showGrid());
}

// Walks the full ring of tab stops in both directions, then does one operator's job by keyboard
// alone.
TEST_F(SinglePackWindowTest, TabReachesTheFormBehindTheVisibleUnits) {
  win().activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&win()));
  win().unit<QWidget>("生成CDK按钮")->setFocus();
  ASSERT_EQ(focused_name(), "生成CDK按钮");
  const Texts order = {"编辑框11", "按钮4", "编辑框9", "编辑框10", "按钮3", "按钮2", "编辑框8", "按钮1", "编辑框7",
                       "编辑框6", "编辑框5", "编辑框4", "编辑框3", "超级列表框1", "编辑框2", "编辑框1", "组合框1",
                       "生成CDK按钮"};
  Texts forward;
  // The start button is the last entry of `order`, so 18 presses must end where they began.
  for (size_t i = 0; i < order.size(); ++i) {
    QTest::keyClick(focused(), Qt::Key_Tab);
    forward.push_back(focused_name());
  }
  EXPECT_EQ(forward, order);
  EXPECT_EQ(text("编辑框11").find('\t'), std::string::npos) << "Tab left the editor without typing into it";

  Texts backward;
  for (size_t i = 0; i < order.size(); ++i) {
    // Qt delivers Shift+Tab as Key_Backtab, not as Key_Tab with a modifier.
    QTest::keyClick(focused(), Qt::Key_Backtab, Qt::ShiftModifier);
    backward.push_back(focused_name());
  }
  // Going backwards, the button before the start comes first. The start is the last entry, so it
  // is skipped here and appended as the final stop: a, b, c started from c gives b, a, c.
  Texts expected(order.rbegin() + 1, order.rend());
  expected.push_back("生成CDK按钮");
  EXPECT_EQ(backward, expected);

  // The operator types into a field reached this way and presses a button from the keyboard.
  for (int i = 0; i < 40 && focused_name() != "编辑框3"; ++i)
    QTest::keyClick(focused(), Qt::Key_Backtab, Qt::ShiftModifier);
  ASSERT_EQ(focused_name(), "编辑框3");
  QTest::keyClick(focused(), Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(focused(), QStringLiteral("3037,1232,36"));
  // The quantities were "10,15,30" when the window opened; typing the very same codes again still
  // resets them to ones.
  EXPECT_EQ(lists(), (Texts{"1,1,1", "0,0,0", "0,0,0", "0,0,0", "0,0,0", "0,0,0"}));
  EXPECT_EQ(text("标签13"), note(3));
  EXPECT_EQ(boxes_->box_count(), 0u);
  for (int i = 0; i < 40 && focused_name() != "按钮1"; ++i) QTest::keyClick(focused(), Qt::Key_Tab);
  ASSERT_EQ(focused_name(), "按钮1");
  QTest::keyClick(focused(), Qt::Key_Space);
  ASSERT_EQ(items().row_count(), 1);
  EXPECT_EQ(row(0), (Texts{"3037,1232,36", "1,1,1", "0,0,0", "0,0,0", "0,0,0", "0,0,0", "0,0,0"}));
}

TEST_F(SinglePackWindowTest, ChangingTheCodesFillsTheListsAfterThem) {
  struct Case {
    std::string codes;
    Texts lists;  // after the change
    int count;
    Texts boxes;
  };
  const std::string eleven = "1,2,3,4,5,6,7,8,9,10,11";
  // An empty code counts unless it is the last field. "3037,,36" counts 3 and warns, "3037,36,"
  // counts 2 without a box, and "," leaves one empty code after its last field is dropped, so it
  // counts 1 and warns. Each list gets as many values as there are codes.
  const std::vector<Case> cases = {
      {"3037,36,", {"1,1", "0,0", "0,0", "0,0", "0,0", "0,0"}, 2, {}},
      {"3037,,36", {"1,1,1", "0,0,0", "0,0,0", "0,0,0", "0,0,0", "0,0,0"}, 3, {kEmptyCode}},
      {",", {"1", "0", "0", "0", "0", "0"}, 1, {kEmptyCode}},
      {"", {"", "", "", "", "", ""}, 0, {}},
      {"1,2,3,4,5,6,7,8,9,10", {"1,1,1,1,1,1,1,1,1,1", "0,0,0,0,0,0,0,0,0,0", "0,0,0,0,0,0,0,0,0,0",
                                "0,0,0,0,0,0,0,0,0,0", "0,0,0,0,0,0,0,0,0,0", "0,0,0,0,0,0,0,0,0,0"}, 10, {}},
  };
  // The cases share one window, so each text has to differ from the one before it or no change
  // would take place.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.codes);
    const size_t shown = boxes_->box_count();
    retype_codes(c.codes);
    EXPECT_EQ(lists(), c.lists);
    EXPECT_EQ(text("标签13"), note(c.count));
    EXPECT_EQ(boxes_since(shown), c.boxes);
  }

  // More than ten codes: the warning on every change, the lists as they were.
  set("编辑框4", "x");
  // The "x" just set marks the quantities: a refill would replace it, so equal lists prove that
  // none happened.
  const Texts kept = lists();
  size_t shown = boxes_->box_count();
  retype_codes(eleven);
  EXPECT_EQ(lists(), kept);
  // The count in the label follows the text even when the lists are held back.
  EXPECT_EQ(text("标签13"), note(11));
  EXPECT_EQ(boxes_since(shown), Texts{kTooMany});
  shown = boxes_->box_count();
  QTest::keyClick(edit("编辑框3"), Qt::Key_End);
  // Two keys, two changes. After the first comma there are still 11 codes and one warning; after
  // the second the twelfth code is empty and no longer last, so both warnings appear. That makes
  // three boxes.
  QTest::keyClicks(edit("编辑框3"), QStringLiteral(",,"));
  EXPECT_EQ(lists(), kept);
  EXPECT_EQ(text("标签13"), note(12)) << "the empty last field does not count";
  EXPECT_EQ(boxes_since(shown), (Texts{kTooMany, kTooMany, kEmptyCode}));

  // The program's own changes raise nothing.
  shown = boxes_->box_count();
  set("编辑框3", "1,,2");
  EXPECT_EQ(lists(), kept);
  EXPECT_EQ(boxes_->box_count(), shown);
}

TEST_F(SinglePackWindowTest, TheItemListHoldsTenRowsAndDeletesTheSelectedOne) {
  // A refusal names the first empty field and adds nothing.
  const std::vector<std::pair<const char*, std::string>> required = {
      {"编辑框3", "请输入代码"}, {"编辑框4", "请输入数量"}, {"编辑框5", "请输入强化"},
      {"编辑框6", "请输入锻造"}, {"编辑框7", "请输入红字数值"}};
  // Just one field is empty in each pass, because its old text is put back at the end; the message
  // can therefore be tied to that field.
  for (const auto& [field, message] : required) {
    SCOPED_TRACE(field);
    const std::string kept = text(field);
    set(field, "");
    click("按钮1");
    EXPECT_EQ(boxes_->texts().back(), message);
    EXPECT_EQ(items().row_count(), 0);
    set(field, kept);
  }

  // Types and sealed flags may be empty; the fields keep their contents.
  set("编辑框9", "");
  set("编辑框10", "");
  const size_t shown = boxes_->box_count();
  click("按钮1");
  ASSERT_EQ(items().row_count(), 1);
  EXPECT_EQ(row(0), (Texts{"3037,1232,36", "10,15,30", "0,0,0", "0,0,0", "", "0,0,0", ""}));
  EXPECT_EQ(text("编辑框3"), "3037,1232,36");

  // Row 0 is there already, so these nine fill the list, and row i holds the code i.
  for (int i = 1; i < 10; ++i) {
    set("编辑框3", std::to_string(i));
    click("按钮1");
  }
  EXPECT_EQ(items().row_count(), 10);
  EXPECT_EQ(boxes_->box_count(), shown);
  // The eleventh row is refused with a box, and the list stays as it is.
  click("按钮1");
  EXPECT_EQ(boxes_->texts().back(), "物品已大上限");
  EXPECT_EQ(items().row_count(), 10);

  // Deleting needs a selected row, and deletes just that one.
  click("按钮2");
  EXPECT_EQ(boxes_->texts().back(), "请选择要删除的物品");
  EXPECT_EQ(items().row_count(), 10);
  // Row 4 holds code "4". Once it is gone, "3" is still in row 3 and "5" has moved up to row 4.
  items().select_row(4);
  click("按钮2");
  ASSERT_EQ(items().row_count(), 9);
  EXPECT_EQ(row(3)[0], "3");
  EXPECT_EQ(row(4)[0], "5");
  set("编辑框3", "new");
  // The deletion made room for one more, and the new row goes to the end, not into the gap.
  click("按钮1");
  EXPECT_EQ(items().row_count(), 10);
  EXPECT_EQ(row(9)[0], "new");

  // A new window starts with an empty list that takes ten rows again.
  close_window();
  open_batch_window();
  ASSERT_NE(batch_window(), nullptr);
  EXPECT_EQ(items().row_count(), 0);
  // Counted after reopening, so an unchanged number shows that none of the ten additions was
  // refused.
  const size_t reopened = boxes_->box_count();
  for (int i = 0; i < 10; ++i) click("按钮1");
  EXPECT_EQ(items().row_count(), 10);
  EXPECT_EQ(boxes_->box_count(), reopened);
}

}  // namespace
}  // namespace cdk
