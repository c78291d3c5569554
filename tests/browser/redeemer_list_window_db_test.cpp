/*
 * Checks the window that lists all loaded codes of the account of the selected redeemed row. The
 * tests insert redeemed codes, load them by switching to the redeemed tab, select rows and trigger
 * the menu action, then read title and grid. The window's rows come from the list in the main
 * window, not from a new query, so codes added later are missing and codes deleted later stay. One
 * window serves repeated openings until it is closed.
 */
#include "browser/redeemer_list_window.h"

#include <QAction>
#include <QHeaderView>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/gbk_text.h"
#include "runtime/ui/grid.h"
#include "runtime/ui/qt_text.h"
#include "support/gui/main_window_fixture.h"

namespace cdk {
namespace {

using test::MainWindowDbTest;
using Rows = std::vector<std::vector<std::string>>;

// The account stands before this text, so with no account the title begins with its blank.
const std::string kTitleSuffix = " 的兑换列表 （单击项目复制序列号）";

class RedeemerListTest : public MainWindowDbTest {
 protected:
  void SetUp() override {
    MainWindowDbTest::SetUp();
    // A fatal failure in the base only returns from the base's SetUp(), so connecting has to be
    // skipped here.
    if (HasFatalFailure()) return;
    connect_main();
  }
  // A redeemed code with its code text made from the CID, so rows are easy to name.
  void redeemed_code(const std::string& reward, const std::string& utf8_title, const std::string& gold) {
    // Row count plus one foretells the new CID only while no row has been deleted; after a delete
    // the code text would no longer agree with code(cid). Insert all rows first.
    int64_t n = admin().row_count() + 1;
    admin().insert_row({{"CTitle", gbk_from_utf8(utf8_title)}, {"CCdk", "CODE" + std::to_string(n) + std::string(23, 'X')},
                        {"CGold", gold}, {"CReward", reward}});
  }
  // The redeemed list's row showing that CID.
  int row_of(int cid) {
    for (int r = 0; r < redeemed().row_count(); ++r)
      if (redeemed().cell(r, 0) == std::to_string(cid)) return r;
    // The -1 is passed on to the caller after the failure is noted; it is not a row.
    ADD_FAILURE() << "no row for CID " << cid;
    return -1;
  }
  // Triggers the action without opening the menu, so the selection made before is what counts.
  void show_for_selection() { main().menu_item("兑换右键", "查看兑换人")->trigger(); }
  // Dereferences without a check, as do the helpers built on it: call them only while the window
  // is open.
  FormWindow& window() { return *redeemer_list_window(); }
  Grid& grid() { return *window().unit<Grid>("高级表格1"); }
  std::string title() { return window().windowTitle().toStdString(); }
  Rows grid_rows() {
    Rows rows;
    for (int r = 0; r < grid().row_count(); ++r) {
      std::vector<std::string> cells;
      for (int c = 0; c < grid().column_count(); ++c) cells.push_back(utf8_from_gbk(grid().cell(r, c)));
      rows.push_back(cells);
    }
    return rows;
  }
  void expect_four_columns() {
    // Stops here on a wrong count, so that no header of a missing column is read.
    ASSERT_EQ(grid().column_count(), 4);
    const char* headers[] = {"编号", "标题", "序列号", "金币"};
    const int widths[] = {50, 200, 230, 100};
    for (int c = 0; c < 4; ++c) {
      EXPECT_EQ(utf8_from_gbk(grid().header(c)), headers[c]);
      EXPECT_EQ(grid().columnWidth(c), widths[c]) << c;
      EXPECT_EQ(grid().model()->headerData(c, Qt::Horizontal, Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
    }
  }
  // Must build the same text as redeemed_code(): for a one-digit CID 4 + 1 + 23 = 28 characters.
  static std::string code(int cid) { return "CODE" + std::to_string(cid) + std::string(23, 'X'); }
};

TEST_F(RedeemerListTest, ListsTheLoadedRowsOfTheSelectedAccountAndClickCopiesACode) {
  redeemed_code("888", "甲", "10");   // 1
  redeemed_code("8888", "B", "20");  // 2
  redeemed_code("888", "C", "30");   // 3
  redeemed_code("88", "D", "40");    // 4
  redeemed_code("888", "E", "");     // 5
  redeemed_code("999", "F", "60");   // 6
  choose_tab(1);
  // All six are listed whatever their account; the restriction to one account happens in the other
  // window.
  ASSERT_EQ(redeemed().row_count(), 6);
  // A row of the account loaded after the list is not in it.
  redeemed_code("888", "G", "70");
  // The topmost selected row counts, whichever was selected first.
  redeemed().select_row(row_of(2));
  redeemed().select_row(row_of(3), true);
  const size_t boxes_before = boxes->box_count();

  show_for_selection();
  ASSERT_NE(redeemer_list_window(), nullptr);
  EXPECT_EQ(title(), "888" + kTitleSuffix);
  EXPECT_TRUE(window().windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_EQ(window().parentWidget(), nullptr);
  EXPECT_EQ(grid().geometry(), QRect(0, 0, 616, 288));
  expect_four_columns();
  // The 888 codes in list order; CID 2 with 8888 and CID 4 with 88 stay out, and so does CID 7,
  // inserted after the load. The empty gold stays empty.
  EXPECT_EQ(grid_rows(), (Rows{{"5", "E", code(5), ""}, {"3", "C", code(3), "30"}, {"1", "甲", code(1), "10"}}));

  // The click is on the number column of the second row, yet the code of that row is copied.
  const QModelIndex cell = grid().model()->index(1, 0);
  QTest::mouseClick(grid().viewport(), Qt::LeftButton, {}, grid().visualRect(cell).center());
  EXPECT_EQ(boxes->clipboard(), code(3));
  EXPECT_EQ(boxes->box_count(), boxes_before) << "the copy says nothing";
}

TEST_F(RedeemerListTest, OpeningAgainRefillsTheOneWindowAndTheListIsASnapshot) {
  redeemed_code("888", "A", "1");   // 1
  redeemed_code("8888", "B", "2");  // 2
  redeemed_code("888", "C", "3");   // 3
  redeemed_code("8888", "D", "4");  // 4
  choose_tab(1);
  redeemed().select_row(row_of(1));
  show_for_selection();
  // The guarded pointer turns null when the window is destroyed, which both the reuse and the
  // closing below are checked with.
  QPointer<FormWindow> first = redeemer_list_window();
  ASSERT_EQ(grid_rows().size(), 2u);

  redeemed().select_row(row_of(2));
  show_for_selection();
  // The same object with new title and rows: the 888 rows must be gone and the columns not
  // doubled.
  EXPECT_EQ(redeemer_list_window(), first.data());
  EXPECT_EQ(title(), "8888" + kTitleSuffix);
  expect_four_columns();
  const Rows second{{"4", "D", code(4), "4"}, {"2", "B", code(2), "2"}};
  EXPECT_EQ(grid_rows(), second);

  // The listed codes deleted in the main window: the open list keeps them.
  redeemed().select_row(row_of(2));
  redeemed().select_row(row_of(4), true);
  main().menu_item("兑换右键", "删除该条")->trigger();
  EXPECT_EQ(boxes->texts().back(), "删除成功");
  EXPECT_EQ(admin().row_count("where `CReward`='8888'"), 0);
  // CIDs 3 and 1 remain in the main list, while the open window still shows 4 and 2.
  ASSERT_EQ(redeemed().row_count(), 2);
  EXPECT_EQ(grid_rows(), second);
  EXPECT_EQ(title(), "8888" + kTitleSuffix);

  // No row selected: a title that begins with the blank and no data row.
  redeemed().clearSelection();
  show_for_selection();
  EXPECT_EQ(title(), kTitleSuffix);
  expect_four_columns();
  // The earlier rows must be cleared as well, not just the title.
  EXPECT_EQ(grid().row_count(), 0);

  // Closed, it is gone; the next opening makes a new one.
  QTest::keyClick(&window(), Qt::Key_Escape);
  // Destruction may follow only once events are processed, so the test waits for it instead of
  // checking at once.
  ASSERT_TRUE(QTest::qWaitFor([&] { return first.isNull(); }, 5000));
  redeemed().select_row(row_of(3));
  show_for_selection();
  ASSERT_NE(redeemer_list_window(), nullptr);
  EXPECT_EQ(grid_rows(), (Rows{{"3", "C", code(3), "3"}, {"1", "A", code(1), "1"}}));
}

}  // namespace
}  // namespace cdk
