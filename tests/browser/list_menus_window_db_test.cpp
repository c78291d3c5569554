/*
 * Checks the context menus of the two code lists: where they pop up, which items they hold and
 * what the copy item puts on the clipboard. Menus are opened by a simulated right click, whose
 * popup may appear only later, so the tests wait for it to be visible before using it. Where only
 * an item's effect matters, its action is triggered directly with no menu open. Messages and
 * clipboard are read from the fixture's boxes.
 */
#include <QAction>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

#include "runtime/gbk_text.h"
#include "runtime/ui/qt_text.h"
#include "support/gui/main_window_fixture.h"

namespace cdk {
namespace {

class ListMenusTest : public test::MainWindowDbTest {
 protected:
  // An open popup takes the mouse input, so both menus are hidden while the main window still
  // exists, before the base tears down.
  void TearDown() override {
    for (const char* m : {"正常右键", "兑换右键"})
      if (QMenu* menu = main().menu(m)) menu->hide();
    MainWindowDbTest::TearDown();
  }
  // A right click in the list's empty part below its last row; the pointer's global position.
  QPoint right_click_below_rows(ReportList& list) {
    list.show();
    // With an empty list the row index is -1, and the point must still fall inside the viewport.
    // The two checks below confirm that it does and that no row lies there.
    const int below = list.rowViewportPosition(list.row_count() - 1) + list.rowHeight(0) + 20;
    const QPoint at(30, below);
    EXPECT_LT(below, list.viewport()->height());
    EXPECT_FALSE(list.indexAt(at).isValid());
    QTest::mouseClick(list.viewport(), Qt::RightButton, {}, at);
    return list.viewport()->mapToGlobal(at);
  }
  static std::vector<std::string> items(const QMenu* menu) {
    std::vector<std::string> texts;
    for (const QAction* a : menu->actions()) texts.push_back(a->text().toStdString());
    return texts;
  }
  // Chooses the item with the given mouse button, as the operator does.
  void click_item(QMenu* menu, const char* item, Qt::MouseButton button) {
    QAction* a = main().menu_item(menu->objectName().toStdString(), item);
    ASSERT_NE(a, nullptr);
    const QPoint centre = menu->actionGeometry(a).center();
    QTest::mouseMove(menu, centre);
    QTest::mouseClick(menu, button, {}, centre);
  }
};

TEST_F(ListMenusTest, RightClickBelowTheRowsPopsUpTheListsMenu) {
  admin().insert_codes(3, "T", "0");
  admin().insert_codes(2, "T", "55");
  connect_main();
  QMenu* unredeemed_menu = main().menu("正常右键");
  QMenu* redeemed_menu = main().menu("兑换右键");

  const QPoint pointer = right_click_below_rows(unredeemed());
  // The popup may come after the click has returned, so its visibility is waited for.
  ASSERT_TRUE(QTest::qWaitFor([&] { return unredeemed_menu->isVisible(); }));
  // The menu's corner lies 3 pixels right of and below the pointer.
  EXPECT_EQ(unredeemed_menu->pos(), pointer + QPoint(3, 3));
  EXPECT_FALSE(redeemed_menu->isVisible());
  EXPECT_EQ(items(unredeemed_menu), (std::vector<std::string>{"查看详情", "删除该条", "删除同类", "复制序列"}));
  // Hidden before the next click, which the open popup would otherwise take.
  unredeemed_menu->hide();

  choose_tab(1);
  const QPoint pointer2 = right_click_below_rows(redeemed());
  ASSERT_TRUE(QTest::qWaitFor([&] { return redeemed_menu->isVisible(); }));
  EXPECT_EQ(redeemed_menu->pos(), pointer2 + QPoint(3, 3));
  // Besides the additional item, the two delete items stand in the opposite order to the other
  // menu.
  EXPECT_EQ(items(redeemed_menu),
            (std::vector<std::string>{"查看详情", "查看兑换人", "删除同类", "删除该条", "复制序列"}));
  EXPECT_EQ(boxes->texts(), (std::vector<std::string>{"成功"})) << "opening a menu shows nothing";
}

TEST_F(ListMenusTest, EmptyListBeforeConnectingStillPopsUp) {
  right_click_below_rows(unredeemed());
  EXPECT_TRUE(QTest::qWaitFor([&] { return main().menu("正常右键")->isVisible(); }));
}

TEST_F(ListMenusTest, CopyPutsTheTopmostSelectedCodeOnTheClipboard) {
  admin().insert_codes(4, "T", "0");
  admin().insert_codes(1, "T", "9");
  connect_main();
  const auto codes = column_of(unredeemed(), 2);
  ASSERT_EQ(codes.size(), 4u);
  // Chosen with the right button, as the operator may.
  right_click_below_rows(unredeemed());
  // Rows 3, 1 and 2 are selected in that order, so the first selected and the topmost differ; the
  // copy must take row 1. Selecting after the right click keeps that click from disturbing the
  // selection.
  unredeemed().select_row(3);
  unredeemed().select_row(1, true);
  unredeemed().select_row(2, true);
  ASSERT_TRUE(QTest::qWaitFor([&] { return main().menu("正常右键")->isVisible(); }));
  click_item(main().menu("正常右键"), "复制序列", Qt::RightButton);
  ASSERT_TRUE(boxes->clipboard().has_value());
  EXPECT_EQ(*boxes->clipboard(), codes[1]);
  EXPECT_EQ(boxes->clipboard()->size(), 28u) << "no line break";
  EXPECT_EQ(boxes->texts(), (std::vector<std::string>{"成功", "ok"}));

  // The redeemed list's item copies from the redeemed list, whatever the tab shows.
  choose_tab(1);
  // The redeemed row stays selected while the other tab is in front, and the action reads it from
  // there.
  redeemed().select_row(0);
  choose_tab(0);
  main().menu_item("兑换右键", "复制序列")->trigger();
  EXPECT_EQ(*boxes->clipboard(), redeemed().cell(0, 2));

  // Nothing selected: the clipboard is emptied and "ok" said all the same.
  unredeemed().clearSelection();
  main().menu_item("正常右键", "复制序列")->trigger();
  // An engaged optional with an empty text: the clipboard was written to, not left alone.
  EXPECT_EQ(boxes->clipboard(), std::optional<std::string>(""));
  EXPECT_EQ(boxes->texts().back(), "ok");
}

}  // namespace
}  // namespace cdk
