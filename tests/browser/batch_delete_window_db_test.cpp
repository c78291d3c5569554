#include <QAction>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

#include "browser/batch_delete_window.h"
#include "browser/list_state.h"
#include "runtime/gbk_text.h"
#include "support/gui/main_window_fixture.h"

namespace cdk {
namespace {

using test::MainWindowDbTest;
using Rows = std::vector<std::vector<std::string>>;

// The menu items are looked up by these texts, so they must match the form exactly.
const char* const kAll = "删除选中批次的所有序列号";
const char* const kUnredeemed = "删除选中批次的未兑换序列号";
const char* const kRedeemed = "删除选中批次已兑换的序列号";

class BatchDeleteWindowTest : public MainWindowDbTest {
 protected:
  void SetUp() override {
    MainWindowDbTest::SetUp();
    // The flag is global and nothing here resets it on closing. A value left by an earlier test
    // would break the tests that expect no refresh.
    batch_delete_done = false;
  }
  void TearDown() override {
    // A trigger lives in the server and outlasts the connection, so it would refuse deletes in
    // later tests. Most tests create none, hence "if exists".
    admin().exec("drop trigger if exists `taiwan_dozizu`.`refuse_delete`");
    MainWindowDbTest::TearDown();
  }

  FormWindow& open() {
    connect_main();
    press("按钮24");
    FormWindow* w = batch_delete_window();
    EXPECT_NE(w, nullptr);
    return *w;
  }
  // Needs an open window, and asks for it anew each time because a test may close one and open
  // another.
  ReportList& list() { return *batch_delete_window()->unit<ReportList>("超级列表框1"); }
  // The list as UTF-8 rows of its four cells.
  Rows shown() {
    Rows rows;
    for (int r = 0; r < list().row_count(); ++r) {
      std::vector<std::string> cells;
      for (int c = 0; c < 4; ++c) cells.push_back(utf8_from_gbk(list().cell(r, c)));
      rows.push_back(cells);
    }
    return rows;
  }
  // Selects the row whose title has these GBK bytes.
  void select_title(const std::string& gbk) {
    for (int r = 0; r < list().row_count(); ++r)
      if (list().cell(r, 0) == gbk) return list().select_row(r);
    // FAIL leaves only this helper; the calling test goes on with nothing newly selected.
    FAIL() << "no row " << utf8_from_gbk(gbk);
  }
  // trigger() runs the handler before it returns, so question, delete and refill are over by the
  // next line. An answer other than the default must be queued beforehand.
  void choose(const char* item) { batch_delete_window()->menu_item("操作", item)->trigger(); }
  // Closes the window and waits until it is gone (its destruction may refresh the main window).
  void close_window() {
    // A QPointer becomes null when its object is destroyed, which is how the wait below notices
    // the end.
    QPointer<FormWindow> w = batch_delete_window();
    ASSERT_TRUE(w);
    w->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.isNull(); }, 5000));
  }
};

TEST_F(BatchDeleteWindowTest, FormAndCounts) {
  admin().insert_codes(3, "A", "0");
  admin().insert_codes(2, "A", "888");
  admin().insert_codes(1, "B", "0");
  FormWindow& w = open();
  EXPECT_EQ(w.windowTitle(), QString::fromUtf8("按批次删除序列号"));
  EXPECT_TRUE(w.isModal());
  ASSERT_NE(w.menu("操作"), nullptr);
  EXPECT_EQ(w.menu("操作")->actions().size(), 3);
  for (const char* item : {kAll, kUnredeemed, kRedeemed}) EXPECT_NE(w.menu_item("操作", item), nullptr) << item;
  auto* model = list().report();
  std::vector<std::string> headers;
  for (int c = 0; c < model->columnCount(); ++c) headers.push_back(model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString().toStdString());
  EXPECT_EQ(headers, (std::vector<std::string>{"标题", "未兑换", "已兑换", "共计"}));
  EXPECT_EQ(shown(), (Rows{{"A", "3", "2", "5"}, {"B", "1", "0", "1"}}));
}

TEST_F(BatchDeleteWindowTest, DeletingByKindReportsAndRefills) {
  // Each title holds both states when one of them is deleted, so the other is seen to stay.
  admin().insert_codes(3, "A", "0");
  admin().insert_codes(2, "A", "888");
  admin().insert_codes(1, "B", "0");
  admin().insert_codes(1, "B", "5");
  admin().insert_codes(2, "C", "0");
  admin().insert_codes(2, "C", "9");
  open();
  select_title("A");
  choose(kUnredeemed);
  EXPECT_EQ(boxes->texts().back(), "删除成功");
  EXPECT_EQ(boxes->boxes()[boxes->box_count() - 2].text, "是否删除[A]未兑换的序列号？");
  EXPECT_EQ(boxes->boxes()[boxes->box_count() - 2].buttons, MessageButtons::OkCancel);
  EXPECT_EQ(shown(), (Rows{{"A", "0", "2", "2"}, {"B", "1", "1", "2"}, {"C", "2", "2", "4"}}));
  EXPECT_EQ(list().first_selected_row(), -1);
  EXPECT_TRUE(batch_delete_done);

  select_title("C");
  choose(kRedeemed);
  EXPECT_EQ(boxes->boxes()[boxes->box_count() - 2].text, "是否删除[C]已兑换的序列号？");
  EXPECT_EQ(boxes->texts().back(), "删除成功");
  EXPECT_EQ(shown(), (Rows{{"A", "0", "2", "2"}, {"B", "1", "1", "2"}, {"C", "2", "0", "2"}}));
  EXPECT_EQ(admin().row_count("where `CTitle`='C' and `CReward`='0'"), 2);

  select_title("B");
  choose(kAll);
  EXPECT_EQ(boxes->boxes()[boxes->box_count() - 2].text, "是否删除[B]的所有序列号？");
  EXPECT_EQ(shown(), (Rows{{"A", "0", "2", "2"}, {"C", "2", "0", "2"}}));
  EXPECT_EQ(admin().row_count(), 4);
}

TEST_F(BatchDeleteWindowTest, RowsCountAndDeleteByTheSameRules) {
  // "0 " and "" and NULL rewards are redeemed; the NULL and the empty title are one batch.
  for (const char* reward : {"0", "0 ", "", "7"}) {
    admin().insert_codes(1, "T", reward);
    admin().insert_codes(1, "", reward);
  }
  admin().insert_row({{"CTitle", "T"}, {"CReward", std::nullopt}});
  admin().insert_row({{"CTitle", std::nullopt}, {"CReward", "0"}});
  admin().insert_row({{"CTitle", std::nullopt}, {"CReward", std::nullopt}});
  open();
  ASSERT_EQ(shown(), (Rows{{"", "2", "4", "6"}, {"T", "1", "4", "5"}})) << "one row for the NULL and the empty title";

  select_title("");
  choose(kRedeemed);
  EXPECT_EQ(boxes->texts().back(), "删除成功");
  EXPECT_EQ(shown(), (Rows{{"", "2", "0", "2"}, {"T", "1", "4", "5"}}));
  EXPECT_EQ(admin().row_count("where coalesce(`CTitle`,'')='' and binary `CReward`='0'"), 2) << "the unredeemed stay";
  EXPECT_EQ(admin().row_count("where `CTitle` is null"), 1);

  select_title("T");
  choose(kUnredeemed);
  EXPECT_EQ(shown(), (Rows{{"", "2", "0", "2"}, {"T", "0", "4", "4"}}));
  EXPECT_EQ(admin().row_count("where `CTitle`='T' and `CReward`='0'"), 1) << "\"0 \" is redeemed and stays";

  select_title("");
  choose(kAll);
  EXPECT_EQ(shown(), (Rows{{"T", "0", "4", "4"}}));
  EXPECT_EQ(admin().row_count(), 4);
}

TEST_F(BatchDeleteWindowTest, FailedFillKeepsTheRowsAndSaysSo) {
  admin().insert_codes(2, "A", "0");
  admin().insert_codes(1, "A", "5");
  open();
  ASSERT_EQ(shown(), (Rows{{"A", "2", "1", "3"}}));
  admin().kill_connection(std::stoull(admin().query_value(
      "select id from information_schema.processlist where user='" + settings().user + "' order by id desc limit 1")));
  select_title("A");
  const size_t mark = boxes->box_count();
  choose(kRedeemed);
  auto texts = boxes->texts();
  EXPECT_EQ(std::vector<std::string>(texts.begin() + static_cast<std::ptrdiff_t>(mark), texts.end()),
            (std::vector<std::string>{"是否删除[A]已兑换的序列号？", "删除失败，请重试", "读取失败"}));
  EXPECT_EQ(shown(), (Rows{{"A", "2", "1", "3"}})) << "never an empty list as if the table were empty";
  EXPECT_EQ(admin().row_count(), 3);

  // A window opened on a lost session has nothing to keep, and says so.
  close_window();
  const size_t reopened = boxes->box_count();
  press("按钮24");
  EXPECT_TRUE(shown().empty());
  ASSERT_GT(boxes->box_count(), reopened);
  EXPECT_EQ(boxes->texts()[reopened], "读取失败");
}

TEST_F(BatchDeleteWindowTest, CancelDeletesNothingButRefillsAndRefreshesOnClose) {
  admin().insert_codes(2, "A", "0");
  open();
  ASSERT_EQ(unredeemed().row_count(), 2);
  admin().insert_codes(1, "C", "0");  // not yet seen by either window
  select_title("A");
  boxes->queue_answer(MessageAnswer::Cancel);
  const size_t before = boxes->box_count();
  choose(kAll);
  EXPECT_EQ(boxes->box_count(), before + 1) << "the question alone";
  EXPECT_EQ(admin().row_count(), 3);
  // C can only have come from a fresh read, which shows that the refill happens even after Cancel.
  EXPECT_EQ(shown(), (Rows{{"A", "2", "0", "2"}, {"C", "1", "0", "1"}}));
  EXPECT_EQ(list().first_selected_row(), -1);
  EXPECT_TRUE(batch_delete_done);
  close_window();
  EXPECT_EQ(unredeemed().row_count(), 3) << "closing refreshed the main window";
  EXPECT_EQ(items_of("组合框1"), (std::vector<std::string>{"全部类型", "A", "C"}));
}

TEST_F(BatchDeleteWindowTest, ClosingWithoutADeleteActionLeavesTheMainWindow) {
  admin().insert_codes(2, "A", "0");
  open();
  admin().insert_codes(1, "C", "0");
  close_window();
  // The table holds three rows by now; two here means that no refresh took place.
  EXPECT_EQ(unredeemed().row_count(), 2);
  // A delete action in an earlier opening makes every later closing refresh.
  press("按钮24");
  select_title("A");
  boxes->queue_answer(MessageAnswer::Cancel);
  choose(kRedeemed);
  close_window();
  EXPECT_EQ(unredeemed().row_count(), 3);
  admin().insert_codes(1, "D", "0");
  press("按钮24");
  close_window();
  // Nothing was chosen in this opening, yet D is listed: A twice, C and D make four.
  EXPECT_EQ(unredeemed().row_count(), 4);
}

TEST_F(BatchDeleteWindowTest, AwkwardTitlesShowUnchangedAndDeleteExactlyTheirCodes) {
  const std::vector<std::string> titles = {gbk_from_utf8("礼包]1"), "it's", gbk_from_utf8("運"), "a"};
  // The titles get one, two, three and four codes, so a delete that hits the wrong batch changes a
  // count that can be told apart.
  for (size_t i = 0; i < titles.size(); ++i) admin().insert_codes(static_cast<int64_t>(i + 1), titles[i], "0");
  open();
  // Stops before the last title: "a" is never deleted and has to keep its four codes.
  for (size_t i = 0; i + 1 < titles.size(); ++i) {
    select_title(titles[i]);
    choose(kAll);
    // Compared in GBK, because converting both sides could hide a changed byte in the title.
    EXPECT_EQ(boxes->boxes()[boxes->box_count() - 2].gbk,
              gbk_from_utf8("是否删除[") + titles[i] + gbk_from_utf8("]的所有序列号？"));
    EXPECT_EQ(boxes->texts().back(), "删除成功");
    EXPECT_EQ(admin().row_count("where `CTitle`=" + admin().quote(titles[i])), 0);
  }
  EXPECT_EQ(admin().row_count(), 4) << "only the title a is left, whole";
  EXPECT_EQ(shown(), (Rows{{"a", "4", "0", "4"}}));
}

TEST_F(BatchDeleteWindowTest, NothingSelectedAsksForABatch) {
  open();
  EXPECT_TRUE(shown().empty());
  for (const char* item : {kAll, kUnredeemed, kRedeemed}) {
    const size_t before = boxes->box_count();
    choose(item);
    // One box means the hint alone: no question is asked before a batch is selected.
    EXPECT_EQ(boxes->box_count(), before + 1);
    EXPECT_EQ(boxes->texts().back(), "请选择批次");
  }
  EXPECT_FALSE(batch_delete_done);
}

TEST_F(BatchDeleteWindowTest, RefusedDeleteSaysSoAndStillRefills) {
  admin().insert_codes(2, "A", "0");
  open();
  // The signal raises an error for the first row touched, so the DELETE fails. The trigger is
  // created after the window has filled its list.
  admin().exec("create trigger `taiwan_dozizu`.`refuse_delete` before delete on `taiwan_dozizu`.`new_cdk` "
               "for each row signal sqlstate '45000' set message_text='refused'");
  // Inserted after the list was filled; its appearance below shows that a failed delete also
  // refills.
  admin().insert_codes(1, "B", "0");
  select_title("A");
  choose(kAll);
  EXPECT_EQ(boxes->texts().back(), "删除失败，请重试");
  EXPECT_EQ(admin().row_count(), 3);
  EXPECT_EQ(shown(), (Rows{{"A", "2", "0", "2"}, {"B", "1", "0", "1"}}));
  EXPECT_TRUE(batch_delete_done);
}

}  // namespace
}  // namespace cdk
