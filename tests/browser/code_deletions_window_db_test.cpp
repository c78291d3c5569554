#include <QAction>
#include <QComboBox>

#include <gtest/gtest.h>

#include <algorithm>

#include "browser/code_deletions_window.h"
#include "runtime/gbk_text.h"
#include "support/gui/main_window_fixture.h"

namespace cdk {
namespace {

using Texts = std::vector<std::string>;

class CodeDeletionsTest : public test::MainWindowDbTest {
 protected:
  void SetUp() override {
    MainWindowDbTest::SetUp();
    // Skipped when the base set-up failed, since dropping the trigger needs a working admin().
    if (!HasFatalFailure()) drop_refusal();  // left over by a test that crashed
  }
  void TearDown() override {
    // Runs before the base TearDown, while admin() can still be used.
    drop_refusal();
    MainWindowDbTest::TearDown();
  }
  // Makes the server refuse every DELETE that touches a row of the title.
  void refuse_deletes_of(const std::string& title) {
    // The error fails the one DELETE statement that touches such a row; statements that touch only
    // other titles go through. This lets a series of single deletes succeed in part.
    admin().exec("create trigger `taiwan_dozizu`.`refuse_delete` before delete on `taiwan_dozizu`.`new_cdk` "
                 "for each row begin if old.`CTitle`=" +
                 admin().quote(title) + " then signal sqlstate '45000' set message_text='refused'; end if; end");
  }
  void drop_refusal() {
    // An exception leaving here would skip the base TearDown, so it is turned into a recorded
    // failure.
    try {
      admin().exec("drop trigger if exists `taiwan_dozizu`.`refuse_delete`");
    } catch (const std::exception& e) {
      ADD_FAILURE() << e.what();
    }
  }
  // Rows count from 0 in the order shown. The old selection is dropped first, then each row is
  // added to the new one.
  void select(ReportList& list, std::initializer_list<int> rows) {
    list.clearSelection();
    for (int r : rows) list.select_row(r, true);
  }
  void choose_menu_item(const char* menu, const char* item) { main().menu_item(menu, item)->trigger(); }
  // Gives empty text while no box has been shown, since back() on an empty list is undefined.
  std::string last_text() { return boxes->texts().empty() ? std::string() : boxes->texts().back(); }
  // The texts shown since the mark.
  Texts texts_since(size_t mark) {
    // One local copy, so that both iterators belong to the same vector. A mark past the end is
    // clamped and gives an empty result.
    auto all = boxes->texts();
    return Texts(all.begin() + static_cast<std::ptrdiff_t>(std::min(mark, all.size())), all.end());
  }
  std::vector<std::string> table_cids() {
    std::vector<std::string> cids;
    for (const auto& c : admin().column("CID")) cids.push_back(c.value_or(""));
    return cids;
  }
  // Counts the DELETE statements of the whole server since it started, including those that match
  // no row. Only the difference between two calls says something about a test.
  int64_t deletes_run() {
    return std::stoll(admin().query_value(
        "select variable_value from information_schema.global_status where variable_name='COM_DELETE'"));
  }
  int64_t rows_titled(const std::string& gbk_title, const char* reward_condition) {
    // "binary" compares bytes, so titles that the column's collation treats as equal are told
    // apart. The condition is inserted as SQL text and must be complete.
    return admin().row_count("where binary `CTitle`=" + admin().quote(gbk_title) + " and " + reward_condition);
  }
  void lose_connection() {
    // Takes the newest connection of the program's user, so it must be called after connect_main()
    // and before another login of that user.
    admin().kill_connection(std::stoull(admin().query_value("select id from information_schema.processlist where user='" +
                                                            settings().user + "' order by id desc limit 1")));
  }
  // Finds the first row whose 标题 cell holds exactly the GBK title.
  static int row_titled(const ReportList& list, const std::string& gbk_title) {
    for (int r = 0; r < list.row_count(); ++r)
      if (list.cell(r, 1) == gbk_title) return r;
    return -1;
  }
};

TEST_F(CodeDeletionsTest, SelectedRowsDeleteExactlyThoseAndKeepTheOthersInOrder) {
  admin().insert_codes(10, "T");
  admin().insert_codes(2, "T", "5");
  connect_main();
  // The highest CID comes first. The two redeemed codes were inserted last and hold 11 and 12, so
  // they are not in this list.
  ASSERT_EQ(column_of(unredeemed(), 0), (Texts{"10", "9", "8", "7", "6", "5", "4", "3", "2", "1"}));
  select(unredeemed(), {1, 2, 4});  // rows 2, 3 and 5
  size_t mark = boxes->box_count();
  press("按钮6");
  EXPECT_EQ(texts_since(mark), (Texts{"确定要删除选中序列号吗", "删除成功"}));
  EXPECT_EQ(boxes->boxes()[mark].buttons, MessageButtons::OkCancel);
  // Indexes 1, 2 and 4 were the codes 9, 8 and 6.
  EXPECT_EQ(column_of(unredeemed(), 0), (Texts{"10", "7", "5", "4", "3", "2", "1"}));
  EXPECT_EQ(table_cids(), (Texts{"1", "2", "3", "4", "5", "7", "10", "11", "12"}));
  EXPECT_EQ(items_of("页码"), (Texts{"第1页"}));

  // "删除该条" acts on every selected row, after one question.
  select(unredeemed(), {0, 2, 3});
  mark = boxes->box_count();
  choose_menu_item("正常右键", "删除该条");
  EXPECT_EQ(texts_since(mark), (Texts{"确定要删除选中序列号吗", "删除成功"}));
  EXPECT_EQ(column_of(unredeemed(), 0), (Texts{"7", "3", "2", "1"}));

  // On the redeemed page only the redeemed list counts, whatever is selected in the other.
  select(unredeemed(), {0, 1});
  choose_tab(1);
  // The redeemed list shows 12 and 11, so index 1 is code 11. The codes 7 and 3, still selected in
  // the other list, must survive.
  select(redeemed(), {1});
  choose_menu_item("兑换右键", "删除该条");
  EXPECT_EQ(last_text(), "删除成功");
  EXPECT_EQ(column_of(redeemed(), 0), (Texts{"12"}));
  EXPECT_EQ(table_cids(), (Texts{"1", "2", "3", "7", "12"}));

  choose_tab(0);
  unredeemed().selectAll();
  press("按钮6");
  EXPECT_EQ(unredeemed().row_count(), 0);
  EXPECT_EQ(table_cids(), (Texts{"12"}));
}

TEST_F(CodeDeletionsTest, CancelOrCloseChangesNothing) {
  admin().insert_codes(3, "T");
  admin().insert_codes(2, "T", "5");
  connect_main();
  // Loads the redeemed list; otherwise its row count of 2 could not be checked below.
  choose_tab(1);
  choose_tab(0);
  // 按钮6 asks its question only when something is selected, so the selection must stand before the
  // loop.
  unredeemed().selectAll();
  for (MessageAnswer answer : {MessageAnswer::Cancel, MessageAnswer::Closed}) {
    for (const char* button : {"按钮6", "按钮7", "删除已领取CDK"}) {
      const size_t mark = boxes->box_count();
      // One queued answer serves one box, so each press needs its own.
      boxes->queue_answer(answer);
      press(button);
      EXPECT_EQ(texts_since(mark).size(), 1u) << button << ": only the question";
      EXPECT_EQ(admin().row_count(), 5) << button;
      EXPECT_EQ(unredeemed().row_count(), 3) << button;
      EXPECT_EQ(redeemed().row_count(), 2) << button;
    }
  }
}

TEST_F(CodeDeletionsTest, WithoutSelection) {
  admin().insert_codes(3, "T");
  connect_main();
  const int64_t before = deletes_run();
  size_t mark = boxes->box_count();
  press("按钮6");
  EXPECT_EQ(texts_since(mark), (Texts{"请先选中一条CdKey"}));
  mark = boxes->box_count();
  choose_menu_item("正常右键", "删除同类");
  choose_menu_item("兑换右键", "删除同类");
  EXPECT_EQ(texts_since(mark), Texts{}) << "the same-title deletions do nothing at all";
  // The row count alone would miss a DELETE that matched nothing; the counter shows that none was
  // sent.
  EXPECT_EQ(deletes_run(), before);
  EXPECT_EQ(admin().row_count(), 3);
}

TEST_F(CodeDeletionsTest, ClaimedDeletesEveryLoadedRedeemedRowOnly) {
  admin().insert_codes(5, "A", "7");
  admin().insert_codes(3, "B", "8");
  admin().insert_codes(2, "A", "0");
  connect_main();
  // The redeemed list has not been loaded yet: nothing to delete, the report all the same.
  int64_t before = deletes_run();
  size_t mark = boxes->box_count();
  press("删除已领取CDK");
  EXPECT_EQ(texts_since(mark), (Texts{"确定要删除已领取序列号吗？", "已领取的序列号已全部清空"}));
  EXPECT_EQ(deletes_run(), before);
  EXPECT_EQ(admin().row_count(), 10);

  choose_tab(1);
  auto titles = items_of("组合框1");
  choose_item("组合框1", static_cast<int>(std::find(titles.begin(), titles.end(), "A") - titles.begin()));
  ASSERT_EQ(redeemed().row_count(), 5);
  redeemed().clearSelection();
  before = deletes_run();
  press("删除已领取CDK");
  EXPECT_EQ(last_text(), "已领取的序列号已全部清空");
  EXPECT_EQ(deletes_run() - before, 1) << "one DELETE for the list";
  EXPECT_EQ(redeemed().row_count(), 0);
  EXPECT_EQ(admin().row_count("where `CReward`='7'"), 0);
  EXPECT_EQ(admin().row_count("where `CReward`='8'"), 3) << "redeemed codes outside the list stay";
  EXPECT_EQ(admin().row_count("where `CReward`='0'"), 2);
}

// A full page of each list, 1000 rows, every tenth titled "keep": one DELETE
// each, and with the title refused what stays is what one DELETE per row left.
class FullPageDeletionsTest : public CodeDeletionsTest {
 protected:
  void delete_full_pages(bool refuse_keep) {
    for (const char* reward : {"0", "7"})
      for (int block = 0; block < 100; ++block) {
        admin().insert_codes(9, "go", reward);
        admin().insert_codes(1, "keep", reward);
      }
    admin().insert_codes(3, "go", "0");  // the newest: the unredeemed rows of page 2 are the oldest three
    if (refuse_keep) refuse_deletes_of("keep");
    connect_main();
    ASSERT_EQ(unredeemed().row_count(), 1000);
    Texts kept = listed_keep(unredeemed());
    unredeemed().selectAll();
    int64_t before = deletes_run();
    size_t mark = boxes->box_count();
    press("按钮6");
    EXPECT_EQ(texts_since(mark), (Texts{"确定要删除选中序列号吗", refuse_keep ? "删除失败" : "删除成功"}));
    EXPECT_EQ(deletes_run() - before, refuse_keep ? 1 + 1000 : 1) << "a refused statement's rows go one by one";
    EXPECT_EQ(column_of(unredeemed(), 0), refuse_keep ? kept : Texts{});
    EXPECT_EQ(admin().row_count("where `CReward`='0'"), refuse_keep ? 100 + 3 : 3) << "page 2 stays";
    EXPECT_EQ(admin().row_count("where `CReward`='7'"), 1000);

    choose_tab(1);
    ASSERT_EQ(redeemed().row_count(), 1000);
    kept = listed_keep(redeemed());
    before = deletes_run();
    mark = boxes->box_count();
    press("删除已领取CDK");
    EXPECT_EQ(texts_since(mark),
              (Texts{"确定要删除已领取序列号吗？", refuse_keep ? "删除失败" : "已领取的序列号已全部清空"}));
    EXPECT_EQ(deletes_run() - before, refuse_keep ? 1 + 1000 : 1);
    EXPECT_EQ(column_of(redeemed(), 0), refuse_keep ? kept : Texts{});
    EXPECT_EQ(admin().row_count("where `CReward`='7'"), refuse_keep ? 100 : 0);
    EXPECT_EQ(admin().row_count("where `CReward`='0'"), refuse_keep ? 100 + 3 : 3) << "unredeemed codes stay";
  }
  // The 编号 of the list's rows titled "keep", top to bottom.
  static Texts listed_keep(const ReportList& list) {
    Texts cids;
    for (int r = 0; r < list.row_count(); ++r)
      if (list.cell(r, 1) == "keep") cids.push_back(list.cell(r, 0));
    return cids;
  }
};

TEST_F(FullPageDeletionsTest, OneStatementPerList) { delete_full_pages(false); }
TEST_F(FullPageDeletionsTest, ARefusedTitleStaysAsOneDeletePerRowLeftIt) { delete_full_pages(true); }

TEST_F(CodeDeletionsTest, SameTitleDeletesThatStateOnEveryPage) {
  // More than one page of 1000, so deleting only the rows on display would leave some of this
  // title behind.
  admin().insert_codes(1005, "T", "0");
  admin().insert_codes(2, "U", "0");
  admin().insert_codes(1, "t", "0");  // one title with T under the column's collation, as in the title filter
  admin().insert_codes(3, "T", "9");
  admin().insert_codes(2, "R", "9");
  connect_main();
  ASSERT_EQ(column_of(unredeemed(), 1)[0], "t");
  ASSERT_EQ(column_of(unredeemed(), 1)[1], "U");
  // Several rows selected: the topmost one's title counts.
  select(unredeemed(), {3, 0});
  size_t mark = boxes->box_count();
  choose_menu_item("正常右键", "删除同类");
  EXPECT_EQ(texts_since(mark), (Texts{"删除成功"})) << "no question";
  EXPECT_EQ(admin().row_count("where `CTitle`='T' and `CReward`='0'"), 0);
  EXPECT_EQ(admin().row_count("where `CTitle`='T' and `CReward`='9'"), 3);
  // Two U and two R, untouched by the delete.
  EXPECT_EQ(admin().row_count("where `CTitle`<>'T'"), 4);
  // Refreshed: the unredeemed page with the codes left.
  EXPECT_EQ(column_of(unredeemed(), 1), (Texts{"U", "U"}));
  // The 1008 unredeemed codes filled two pages; the two left need one.
  EXPECT_EQ(items_of("页码"), (Texts{"第1页"}));

  choose_tab(1);
  ASSERT_EQ(column_of(redeemed(), 1), (Texts{"R", "R", "T", "T", "T"}));
  // Both rows are T. R was inserted last and therefore stands above them.
  select(redeemed(), {4, 2});
  mark = boxes->box_count();
  choose_menu_item("兑换右键", "删除同类");
  EXPECT_EQ(texts_since(mark), (Texts{"删除成功"}));
  EXPECT_EQ(admin().row_count("where `CTitle`='T'"), 0);
  EXPECT_EQ(admin().row_count(), 4);
  auto titles = items_of("组合框1");
  // Only the first entry has a fixed place here; the titles after it are sorted because their
  // order is not what is tested.
  std::sort(titles.begin() + 1, titles.end());
  EXPECT_EQ(titles, (Texts{"全部类型", "R", "U"})) << "the title filter is rebuilt";
}

TEST_F(CodeDeletionsTest, QuotesBackslashesAndTrailBytesDeleteExactlyTheirRows) {
  const std::vector<std::string> titles = {gbk_from_utf8("a'b"), "a\\", "a", "a\\'", gbk_from_utf8("運"),
                                           gbk_from_utf8("運'")};
  for (const auto& t : titles) {
    admin().insert_codes(2, t, "0");
    admin().insert_codes(1, t, "5");
  }
  connect_main();
  choose_tab(1);
  choose_tab(0);
  for (size_t i = 0; i < titles.size(); ++i) {
    const std::string& t = titles[i];
    const int row = row_titled(unredeemed(), t);
    ASSERT_GE(row, 0) << utf8_from_gbk(t);
    select(unredeemed(), {row});
    choose_menu_item("正常右键", "删除同类");
    EXPECT_EQ(rows_titled(t, "`CReward`='0'"), 0) << utf8_from_gbk(t);
    EXPECT_EQ(rows_titled(t, "`CReward`='5'"), 1) << utf8_from_gbk(t);
    // Six titles with three codes make 18 rows. Each round takes the two unredeemed ones: 16 after
    // the first, 6 after the last.
    EXPECT_EQ(admin().row_count(), static_cast<int64_t>(titles.size() * 3 - (i + 1) * 2)) << utf8_from_gbk(t);
  }
  for (size_t i = 0; i < titles.size(); ++i) {
    const std::string& t = titles[i];
    const int row = row_titled(redeemed(), t);
    ASSERT_GE(row, 0) << utf8_from_gbk(t);
    select(redeemed(), {row});
    // Tab 0 is still in front; this menu's same-title delete goes by the redeemed list all the
    // same.
    choose_menu_item("兑换右键", "删除同类");
    EXPECT_EQ(rows_titled(t, "`CReward`='5'"), 0) << utf8_from_gbk(t);
    // One redeemed code per title was left, so the count runs from 5 down to 0.
    EXPECT_EQ(admin().row_count(), static_cast<int64_t>(titles.size() - (i + 1))) << utf8_from_gbk(t);
  }

  // 编号 cells that are no CID of the table delete nothing: their text never leaves its literal.
  admin().insert_codes(3, "T");
  // The new rows were inserted behind the window's back; this button loads the list again.
  press("按钮2");
  ASSERT_EQ(unredeemed().row_count(), 3);
  for (const std::string& cid : {std::string("x' or '1'='1"), std::string("\\"), gbk_from_utf8("運' or 1=1 -- ")}) {
    // The delete takes the CID from the cell's text, so writing to the cell puts any text into the
    // statement. Unescaped, the first one would match every row, and the lone backslash would
    // swallow the closing quote.
    unredeemed().set_cell(0, 0, cid);
    select(unredeemed(), {0});
    press("按钮6");
    EXPECT_EQ(last_text(), "删除成功") << "a CID that matches no row is no error";
    EXPECT_EQ(admin().row_count(), 3) << utf8_from_gbk(cid);
  }
}

TEST_F(CodeDeletionsTest, RefusedDeletesSayFailedAndKeepTheirRows) {
  admin().insert_codes(2, "keep", "0");
  admin().insert_codes(2, "go", "0");
  admin().insert_codes(1, "keep", "5");
  admin().insert_codes(2, "go", "5");
  // Set up before connecting, after all rows are in. It acts on deletes only, so the inserts would
  // not have been refused.
  refuse_deletes_of("keep");
  connect_main();
  choose_tab(1);
  choose_tab(0);
  ASSERT_EQ(column_of(unredeemed(), 1), (Texts{"go", "go", "keep", "keep"}));

  unredeemed().selectAll();
  press("按钮6");
  // One refused row is enough for the failure message, although both "go" codes were deleted.
  EXPECT_EQ(last_text(), "删除失败");
  EXPECT_EQ(column_of(unredeemed(), 0), (Texts{"2", "1"})) << "only the refused rows stay listed";
  EXPECT_EQ(admin().row_count("where `CReward`='0'"), 2);

  select(unredeemed(), {1});
  choose_menu_item("正常右键", "删除该条");
  EXPECT_EQ(last_text(), "删除失败");
  EXPECT_EQ(column_of(unredeemed(), 0), (Texts{"2", "1"}));

  choose_menu_item("正常右键", "删除同类");
  EXPECT_EQ(last_text(), "删除失败");
  EXPECT_EQ(admin().row_count("where `CReward`='0'"), 2);

  size_t mark = boxes->box_count();
  press("删除已领取CDK");
  EXPECT_EQ(texts_since(mark), (Texts{"确定要删除已领取序列号吗？", "删除失败"}));
  // The two redeemed "go" codes are gone; the refused one stays in the list and in the table.
  EXPECT_EQ(column_of(redeemed(), 1), (Texts{"keep"}));
  EXPECT_EQ(admin().row_count("where `CReward`='5'"), 1);

  choose_tab(1);
  select(redeemed(), {0});
  choose_menu_item("兑换右键", "删除同类");
  EXPECT_EQ(last_text(), "删除失败");

  choose_tab(0);
  press("按钮7");
  EXPECT_EQ(last_text(), "删除失败");
  EXPECT_EQ(unredeemed().row_count(), 2) << "the list stays as it was";
  // The two unredeemed and the one redeemed "keep" code are all that is left, since deleting
  // everything was refused too.
  EXPECT_EQ(admin().row_count(), 3);
}

TEST_F(CodeDeletionsTest, DeleteAllEmptiesTheTableAndEverythingShown) {
  admin().insert_codes(1500, "A", "0");
  admin().insert_codes(3, "B", "4");
  connect_main();
  // Loads the redeemed list, so that its later emptiness is the work of the delete.
  choose_tab(1);
  choose_tab(0);
  ASSERT_EQ(redeemed().row_count(), 3);
  const size_t mark = boxes->box_count();
  press("按钮7");
  EXPECT_EQ(texts_since(mark), (Texts{"确定要删除全部序列号吗", "删除成功"}));
  EXPECT_EQ(boxes->boxes()[mark].buttons, MessageButtons::OkCancel);
  EXPECT_EQ(admin().row_count(), 0);
  EXPECT_EQ(unredeemed().row_count(), 0);
  EXPECT_EQ(redeemed().row_count(), 0);
  // With no codes the page box has no entry at all, not even 第1页.
  EXPECT_EQ(items_of("页码"), Texts{});
  EXPECT_EQ(items_of("组合框1"), (Texts{"全部类型"}));
  EXPECT_EQ(shown_item("组合框1"), "全部类型");
}

TEST_F(CodeDeletionsTest, LostConnectionSaysFailedAndKeepsTheRows) {
  admin().insert_codes(3, "A", "0");
  admin().insert_codes(2, "A", "4");
  connect_main();
  choose_tab(1);
  choose_tab(0);
  lose_connection();

  select(unredeemed(), {0, 2});
  press("按钮6");
  EXPECT_EQ(last_text(), "删除失败");
  EXPECT_EQ(unredeemed().row_count(), 3);
  press("删除已领取CDK");
  EXPECT_EQ(last_text(), "删除失败");
  EXPECT_EQ(redeemed().row_count(), 2);
  select(redeemed(), {0});
  size_t mark = boxes->box_count();
  choose_menu_item("兑换右键", "删除同类");
  EXPECT_EQ(texts_since(mark), (Texts{"删除失败", "读取失败"})) << "the reloads cannot read either";
  EXPECT_EQ(redeemed().row_count(), 2);
  press("按钮7");
  EXPECT_EQ(last_text(), "删除失败");
  EXPECT_EQ(unredeemed().row_count(), 3);
  mark = boxes->box_count();
  choose_menu_item("正常右键", "删除同类");
  EXPECT_EQ(texts_since(mark), (Texts{"删除失败", "读取失败"}));
  EXPECT_EQ(unredeemed().row_count(), 3);
  EXPECT_EQ(admin().row_count(), 5);
}

}  // namespace
}  // namespace cdk
