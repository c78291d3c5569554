/*
 * Cuts the window's database session in the middle of a page load or an export, or before a
 * delete, and checks that the lists, the combos and an earlier export file stay as they were.
 * Where KillWhileRowsAreSent is used, it has to be made before the action, as it waits for a
 * statement with the given beginning. The test then confirms that the kill came while rows were
 * being sent, since otherwise the load could simply have succeeded.
 */
#include <QAction>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>

#include <unistd.h>

#include "browser/code_export_window.h"
#include "browser/list_state.h"
#include "browser/loading_window.h"
#include "runtime/file_io.h"
#include "support/core/session_killer.h"
#include "support/gui/main_window_fixture.h"

namespace cdk {
namespace {

using Texts = std::vector<std::string>;
namespace fs = std::filesystem;

// Codes sized so the server still sends the rows while the test kills the session.
constexpr int64_t kLargeResult = 300000;

class ListLoadFailuresTest : public test::MainWindowDbTest {
 protected:
  void TearDown() override {
    // An export that waits on a message box cannot end by itself, so the boxes are let go before
    // the wait. The wait in turn runs ahead of the base class's clean-up, for up to two minutes.
    boxes->release_worker_boxes();
    (void)QTest::qWaitFor([] { return exports_running() == 0; }, 120000);
    MainWindowDbTest::TearDown();
  }
  Texts texts_since(size_t mark) {
    auto all = boxes->texts();
    // The bound keeps the start iterator valid if mark is larger than the number of texts; the
    // result is then empty.
    return Texts(all.begin() + static_cast<std::ptrdiff_t>(std::min(mark, all.size())), all.end());
  }
  void lose_connection() {
    admin().kill_connection(std::stoull(admin().query_value("select id from information_schema.processlist where user='" +
                                                            settings().user + "' order by id desc limit 1")));
  }
  void select_only(ReportList& list, int row) {
    list.clearSelection();
    list.select_row(row, true);
  }
};

TEST_F(ListLoadFailuresTest, PageCutOffWhileItsRowsArriveKeepsTheListAndSaysSoOnce) {
  admin().insert_codes(kLargeResult, "T");
  connect_main();
  choose_item("页码", 1);
  ASSERT_EQ(unredeemed().row_count(), 1000);
  const Texts cids = column_of(unredeemed(), 0);
  const Texts pages = items_of("页码");
  // One page that holds every code: a result large enough to be cut while it is read.
  list_state().page_size = 2 * kLargeResult;
  // The condition on the reward and the order clause single out the page's own statement, so the
  // kill does not fall on a count.
  test::KillWhileRowsAreSent killer(settings(), "select * from `taiwan_dozizu`.`new_cdk` where `CReward`='0' order by");
  const size_t mark = boxes->box_count();
  choose_item("页码", 0);
  ASSERT_TRUE(killer.killed_while_sending()) << killer.what_happened();
  EXPECT_EQ(texts_since(mark), Texts{"读取失败"});
  EXPECT_EQ(column_of(unredeemed(), 0), cids);
  EXPECT_EQ(items_of("页码"), pages);
  EXPECT_EQ(shown_item("页码"), "第2页") << "PageCombo shows the page the list shows";
  EXPECT_FALSE(loading_window_open());
}

TEST_F(ListLoadFailuresTest, ExportOfAllCodesCutOffWhileItsRowsArriveFailsAndKeepsTheEarlierFile) {
  admin().insert_codes(kLargeResult, "T");
  connect_main();
  const fs::path dir = fs::temp_directory_path() / ("cdk-cut-export-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string file = (dir / "all.txt").string();
  ASSERT_TRUE(write_whole_file(file, "earlier export\r\n"));
  test::KillWhileRowsAreSent killer(settings(), "select * from `taiwan_dozizu`.`new_cdk` order by");
  const size_t mark = boxes->box_count();
  boxes->queue_answer(MessageAnswer::Yes);
  boxes->queue_file(file);
  press("删除已领取CDK2");
  // The export goes on after press() returns, so qWaitFor keeps the event loop running until the
  // session is cut, and below until the export has ended.
  ASSERT_TRUE(QTest::qWaitFor([&] { return killer.ended(); }, 180000));
  ASSERT_TRUE(killer.killed_while_sending()) << killer.what_happened();
  ASSERT_TRUE(QTest::qWaitFor([] { return exports_running() == 0; }, 120000));
  const Texts shown = texts_since(mark);
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.back(), "导出CDK失败");
  // A failed export may neither replace nor remove the earlier file; the fallback text makes a
  // missing file plain in the failure message.
  EXPECT_EQ(read_whole_file(file).value_or("<missing>"), "earlier export\r\n");
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(dir)) left.push_back(e.path().filename().string());
  EXPECT_EQ(left, Texts{"all.txt"}) << "no temporary file is left";
  EXPECT_TRUE(QTest::qWaitFor([] { return !loading_window_open(); }, 5000));
  fs::remove_all(dir);
}

TEST_F(ListLoadFailuresTest, SameTitleDeletesOnALostSessionKeepEverythingShown) {
  admin().insert_codes(60, "T", "0");
  admin().insert_codes(3, "T", "7");
  admin().insert_codes(2, "R", "7");
  connect_main();
  // A visit to the redeemed tab fills that list too, so the kill finds 60 and 5 rows loaded.
  choose_tab(1);
  choose_tab(0);
  ASSERT_EQ(unredeemed().row_count(), 60);
  ASSERT_EQ(redeemed().row_count(), 5);
  const Texts unredeemed_cids = column_of(unredeemed(), 0);
  const Texts redeemed_cids = column_of(redeemed(), 0);
  const Texts titles = items_of("组合框1");
  const Texts pages = items_of("页码");
  lose_connection();

  select_only(unredeemed(), 0);
  size_t mark = boxes->box_count();
  main().menu_item("正常右键", "删除同类")->trigger();
  // The failed delete is still followed by a reload, which reports its own failure.
  EXPECT_EQ(texts_since(mark), (Texts{"删除失败", "读取失败"}));
  // Newest first, the 5 rows are R, R, T, T, T, so row 4 is a T.
  select_only(redeemed(), 4);
  mark = boxes->box_count();
  main().menu_item("兑换右键", "删除同类")->trigger();
  EXPECT_EQ(texts_since(mark), (Texts{"删除失败", "读取失败"}));

  EXPECT_EQ(column_of(unredeemed(), 0), unredeemed_cids);
  EXPECT_EQ(column_of(redeemed(), 0), redeemed_cids);
  EXPECT_EQ(items_of("组合框1"), titles);
  EXPECT_EQ(items_of("页码"), pages);
  // 60 + 3 + 2: neither delete removed a code.
  EXPECT_EQ(admin().row_count(), 65);
  EXPECT_FALSE(loading_window_open());
}

}  // namespace
}  // namespace cdk
