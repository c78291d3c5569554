/*
 * Checks how long a chosen title stays in force as a filter: through refreshes and changes of tab,
 * and through deletes for as long as the title still has a code, redeemed or not. When its last
 * code goes, the filter empties and the combo returns to 全部类型. The tests act through the combos,
 * the menus and BatchDeleteWindow, and then compare the stored filter, the item shown and the rows
 * listed, which have to agree.
 */
#include <QAction>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

#include "browser/batch_delete_window.h"
#include "browser/list_state.h"
#include "support/core/server_state.h"
#include "support/gui/main_window_fixture.h"

namespace cdk {
namespace {

using Texts = std::vector<std::string>;

class TitleFilterTest : public test::MainWindowDbTest {
 protected:
  void choose_title(const std::string& utf8) {
    auto items = items_of("组合框1");
    auto it = std::find(items.begin(), items.end(), utf8);
    ASSERT_NE(it, items.end()) << utf8;
    choose_item("组合框1", static_cast<int>(it - items.begin()));
  }
  void delete_same_title(ReportList& list, const char* menu, const std::string& title) {
    list.clearSelection();
    for (int r = 0; r < list.row_count(); ++r) {
      if (list.cell(r, 1) != title) continue;
      // The command works on the title of the selected row, so one row is enough. The return
      // follows at once because the list may have been reloaded, and the row numbers no longer
      // hold.
      list.select_row(r, true);
      main().menu_item(menu, "删除同类")->trigger();
      return;
    }
    FAIL() << "no row of " << title;
  }
  static Texts sorted(Texts t) {
    std::sort(t.begin(), t.end());
    return t;
  }
  int tab() { return main().unit<QTabWidget>("选择夹1")->currentIndex(); }
  // Deletes the batch's codes of one kind in BatchDeleteWindow and closes it.
  void batch_delete(const std::string& title, const char* item) {
    press("按钮24");
    // QPointer turns null when the window object is destroyed, which the wait at the end uses to
    // see that the closed window is gone.
    QPointer<FormWindow> w = batch_delete_window();
    ASSERT_TRUE(w);
    auto* list = w->unit<ReportList>("超级列表框1");
    for (int r = 0; r < list->row_count(); ++r)
      if (list->cell(r, 0) == title) list->select_row(r);
    ASSERT_GE(list->first_selected_row(), 0) << title;
    w->menu_item("操作", item)->trigger();
    EXPECT_EQ(boxes->texts().back(), "删除成功");
    w->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.isNull(); }, 5000));
  }
};

TEST_F(TitleFilterTest, TheComboShowsTheTitleInForceAfterEveryRefill) {
  admin().insert_codes(3, "A", "0");
  admin().insert_codes(2, "A", "8");
  admin().insert_codes(2, "B", "0");
  connect_main();
  EXPECT_EQ(shown_item("组合框1"), "全部类型");
  choose_title("A");
  EXPECT_EQ(shown_item("组合框1"), "A");
  EXPECT_EQ(sorted(column_of(unredeemed(), 1)), (Texts{"A", "A", "A"}));
  // Stored directly in the table, so C can appear in the combo only if the refresh fills it again.
  admin().insert_codes(1, "C", "0");
  {
    test::StatementLog log(admin(), settings().user);
    press("按钮2");
    EXPECT_EQ(log.statements_starting("select `CTitle`").size(), 1u) << "one grouped statement, not one per title";
    EXPECT_EQ(log.statements().size(), 3u) << "titles, count and page";
  }
  // The UTF-8 bytes of 全部类型 compare higher than ASCII letters, so that item sorts last.
  EXPECT_EQ(sorted(items_of("组合框1")), (Texts{"A", "B", "C", "全部类型"})) << "refilled";
  EXPECT_EQ(shown_item("组合框1"), "A");
  EXPECT_EQ(column_of(unredeemed(), 1).size(), 3u);
  choose_tab(1);
  EXPECT_EQ(column_of(redeemed(), 1), (Texts{"A", "A"}));
  choose_tab(0);
  EXPECT_EQ(shown_item("组合框1"), "A");
  choose_title("全部类型");
  EXPECT_EQ(shown_item("组合框1"), "全部类型");
  // 3 of A, 2 of B and 1 of C; the 2 redeemed codes of A are not in this list.
  EXPECT_EQ(unredeemed().row_count(), 6);
}

TEST_F(TitleFilterTest, AFilterWhoseCodesRemainUnderTheCollationStays) {
  admin().insert_codes(2, "a", "0");
  admin().insert_codes(1, "A ", "0");  // one title with 'a' under the column's collation
  admin().insert_codes(1, "B", "0");
  connect_main();
  ASSERT_EQ(items_of("组合框1").size(), 3u) << "'a' and 'A ' are one group";
  choose_title("a");
  ASSERT_EQ(unredeemed().row_count(), 3);
  // The binary comparison goes byte by byte, so just the two codes titled 'a' go and 'A ' stays.
  // The filter "a" still matches it under the collation, although no item reads "a" any more.
  admin().exec("delete from `taiwan_dozizu`.`new_cdk` where binary `CTitle`='a'");
  press("按钮2");
  EXPECT_EQ(list_state().title_filter, "a");
  EXPECT_EQ(shown_item("组合框1"), "A ") << "the item of the filter's group";
  EXPECT_EQ(column_of(unredeemed(), 1), (Texts{"A "}));
}

TEST_F(TitleFilterTest, DeleteAllReturnsToEveryTitle) {
  admin().insert_codes(2, "A", "0");
  admin().insert_codes(2, "A", "8");
  connect_main();
  choose_title("A");
  press("按钮7");
  ASSERT_EQ(boxes->texts().back(), "删除成功");
  EXPECT_EQ(list_state().title_filter, "");
  EXPECT_EQ(shown_item("组合框1"), "全部类型");
  // With the filter still on A, these new codes would not be listed after the refresh.
  admin().insert_codes(2, "B", "0");
  press("按钮2");
  EXPECT_EQ(column_of(unredeemed(), 1), (Texts{"B", "B"}));
  EXPECT_EQ(shown_item("组合框1"), "全部类型");
}

TEST_F(TitleFilterTest, SameTitleDeletesKeepTheFilterUntilItsLastCodesGo) {
  admin().insert_codes(2, "T", "0");
  admin().insert_codes(2, "T", "8");
  admin().insert_codes(1, "U", "0");
  admin().insert_codes(3, "R", "9");
  connect_main();
  choose_title("T");
  // Removes the 2 unredeemed codes of T. Its 2 redeemed ones keep the title alive, so the filter
  // stays although this list is now empty.
  delete_same_title(unredeemed(), "正常右键", "T");
  EXPECT_EQ(admin().row_count("where `CTitle`='T' and `CReward`='8'"), 2) << "the redeemed codes stay";
  EXPECT_EQ(list_state().title_filter, "T");
  EXPECT_EQ(shown_item("组合框1"), "T");
  EXPECT_EQ(unredeemed().row_count(), 0);

  choose_tab(1);
  ASSERT_EQ(column_of(redeemed(), 1), (Texts{"T", "T"}));
  delete_same_title(redeemed(), "兑换右键", "T");
  EXPECT_EQ(admin().row_count("where `CTitle`='T'"), 0);
  // No code of T is left, redeemed or not, so the filter is dropped and the list shows the 3 codes
  // of R instead of nothing.
  EXPECT_EQ(list_state().title_filter, "");
  EXPECT_EQ(shown_item("组合框1"), "全部类型");
  EXPECT_EQ(column_of(redeemed(), 1), (Texts{"R", "R", "R"})) << "reloaded under every title";
}

TEST_F(TitleFilterTest, RedeemedSameTitleDeleteReloadsTheRedeemedList) {
  admin().insert_codes(2, "T", "0");
  admin().insert_codes(3, "T", "8");  // on the redeemed list's last page, behind 1200 newer codes
  admin().insert_codes(1200, "R", "9");
  connect_main();
  choose_tab(1);
  // 1203 redeemed codes make a second page of 203: the 200 oldest of R and, being inserted
  // earlier, the 3 of T. After the delete 1200 remain, and the reload starts at page 1 with 1000
  // rows.
  choose_item("页码", 1);
  ASSERT_EQ(redeemed().row_count(), 203);
  delete_same_title(redeemed(), "兑换右键", "T");
  EXPECT_EQ(boxes->texts().back(), "删除成功");
  EXPECT_EQ(tab(), 1);
  EXPECT_EQ(shown_item("页码"), "第1页");
  const Texts titles = column_of(redeemed(), 1);
  EXPECT_EQ(titles.size(), 1000u);
  EXPECT_EQ(std::count(titles.begin(), titles.end(), "T"), 0) << "no deleted code stays listed";
  EXPECT_EQ(admin().row_count("where `CTitle`='T' and `CReward`='0'"), 2) << "the unredeemed codes stay";
  EXPECT_EQ(column_of(unredeemed(), 1), (Texts{"T", "T"}));
}

TEST_F(TitleFilterTest, BatchDeleteOfTheLastCodesReturnsToEveryTitle) {
  admin().insert_codes(2, "T", "0");
  admin().insert_codes(1, "T", "8");
  admin().insert_codes(1, "U", "0");
  connect_main();
  choose_title("T");
  batch_delete("T", "删除选中批次的未兑换序列号");
  EXPECT_EQ(admin().row_count("where `CTitle`='T'"), 1) << "the redeemed code stays";
  EXPECT_EQ(shown_item("组合框1"), "T");
  EXPECT_EQ(unredeemed().row_count(), 0);
  // The first batch delete left one redeemed T and the filter with it; this one removes that code
  // and so ends the filter.
  batch_delete("T", "删除选中批次已兑换的序列号");
  EXPECT_EQ(list_state().title_filter, "");
  EXPECT_EQ(shown_item("组合框1"), "全部类型");
  EXPECT_EQ(column_of(unredeemed(), 1), (Texts{"U"}));
}

}  // namespace
}  // namespace cdk
