#include <QAction>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include <unistd.h>

#include "browser/code_export_window.h"
#include "browser/loading_window.h"
#include "runtime/file_io.h"
#include "runtime/gbk_text.h"
#include "support/core/file_size_limit.h"
#include "support/gui/main_window_fixture.h"

namespace cdk {
namespace {

using test::MainWindowDbTest;
namespace fs = std::filesystem;

// An upper limit of two minutes; a wait ends as soon as its condition holds.
constexpr int kExportWaitMs = 120000;

// Gives each test an empty folder for its files, and keeps that folder until no export is running.
class CodeExportWindowTest : public MainWindowDbTest {
 protected:
  void SetUp() override {
    MainWindowDbTest::SetUp();
    // The process id keeps test processes that run at the same time out of each other's folder.
    // Removing it first clears what an earlier run with the same id may have left.
    dir = fs::temp_directory_path() / ("cdk-export-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override {
    // A failed check must not leave a worker waiting in its box.
    boxes->release_worker_boxes();
    (void)QTest::qWaitFor([] { return exports_running() == 0; }, kExportWaitMs);
    // Comes after the wait, so that no worker is still writing into the folder when it goes.
    fs::remove_all(dir);
    MainWindowDbTest::TearDown();
  }

  std::string file(const std::string& name) const { return (dir / name).string(); }
  // The marker tells a file that is absent from one that is empty, which an empty text could not.
  static std::string content(const std::string& path) { return read_whole_file(path).value_or("<missing>"); }

  // The expected export of these rows: title, blank, code, CR LF each.
  std::string lines_of(const std::string& tail) {
    // NULL columns count as empty texts, so a row with neither title nor code gives a single blank
    // and CR LF. The bytes stay in GBK, as in the file.
    std::string text;
    for (const auto& row : admin().query("select `CTitle`,`CCdk` from `taiwan_dozizu`.`new_cdk` " + tail))
      text += row.at("CTitle").value_or("") + " " + row.at("CCdk").value_or("") + "\r\n";
    return text;
  }

  // "导出全部CDK" answered Yes and the name chosen; waits until that export has told its outcome.
  void export_all(const std::string& chosen) {
    // The question itself adds one box. The check at the end asks for more than that, so that at
    // least one box from the export must have followed.
    const size_t before = boxes->box_count();
    boxes->queue_answer(MessageAnswer::Yes);
    boxes->queue_file(chosen);
    press("删除已领取CDK2");
    // The wait keeps handling events of the window thread, which a worker needs to get its boxes
    // shown.
    ASSERT_TRUE(QTest::qWaitFor([] { return exports_running() == 0; }, kExportWaitMs));
    ASSERT_GT(boxes->box_count(), before + 1);
  }
  std::string last_text() { return boxes->texts().back(); }
  size_t count_of(const std::string& utf8) {
    auto t = boxes->texts();
    return static_cast<size_t>(std::count(t.begin(), t.end(), utf8));
  }
  void choose_title(const std::string& utf8) {
    auto items = items_of("组合框1");
    // Looks the title up by its text, as its place among the items depends on the rows. A title
    // that is absent ends the helper before an index past the end is used.
    auto it = std::find(items.begin(), items.end(), utf8);
    ASSERT_NE(it, items.end()) << utf8;
    choose_item("组合框1", static_cast<int>(it - items.begin()));
  }
  // The highest id is the latest connection of this user, so this has to be read after the window
  // has connected.
  std::string tool_connection_id() {
    return admin().query_value("select id from information_schema.processlist where user='" + settings().user +
                               "' order by id desc limit 1");
  }

  fs::path dir;
};

// The title contains a blank itself and is not ASCII, so the file shows that neither is altered.
// The two redeemed rows must stay out of it.
TEST_F(CodeExportWindowTest, PageExportWritesTheUnredeemedListAsShown) {
  const std::string title = gbk_from_utf8("礼包 一");
  admin().insert_codes(3, title, "0");
  admin().insert_codes(2, "R", "888");
  connect_main();
  choose_tab(1);  // the redeemed list is shown; the button still takes the unredeemed one
  ASSERT_EQ(redeemed().row_count(), 2);
  boxes->queue_file(file("CdKey.txt"));
  const size_t before = boxes->box_count();
  press("按钮4");
  auto asked = boxes->files_asked();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].kind, FileDialogUnit::Kind::Save);
  EXPECT_EQ(asked[0].filter, "文本文件（*.txt）|*.txt");
  EXPECT_EQ(asked[0].file_name, "CdKey.txt");
  const std::string expected = lines_of("where `CReward`='0' order by `CID` desc");
  // Makes sure that the expected text really has three lines; two empty texts would also be equal.
  EXPECT_EQ(std::count(expected.begin(), expected.end(), '\n'), 3);
  EXPECT_EQ(expected.substr(0, title.size() + 1), title + " ");
  EXPECT_EQ(content(file("CdKey.txt")), expected);
  EXPECT_EQ(boxes->box_count(), before) << "a written list export says nothing";
}

// The empty unredeemed list is noticed before a file name is asked for, although the list on
// screen has rows.
TEST_F(CodeExportWindowTest, PageExportOfAnEmptyListSaysSoEvenWithRedeemedRows) {
  admin().insert_codes(2, "R", "888");
  connect_main();
  choose_tab(1);
  ASSERT_EQ(redeemed().row_count(), 2);
  press("按钮4");
  EXPECT_EQ(last_text(), "没有要导出的CDK");
  EXPECT_TRUE(boxes->files_asked().empty());
}

TEST_F(CodeExportWindowTest, ListExportsKeepTheChosenNameAndReportAFailedWrite) {
  admin().insert_codes(2, "U", "0");
  admin().insert_codes(3, "R", "7");
  connect_main();
  choose_tab(1);
  const size_t before = boxes->box_count();
  // Cancelled: nothing written.
  boxes->queue_file(std::nullopt);
  // The cancelled dialog is checked while the folder is still empty, before the later steps write
  // into it.
  press("按钮4");
  EXPECT_TRUE(fs::is_empty(dir));
  // The hidden menu's items, under a name without extension.
  boxes->queue_file(file("redeemed"));
  // The name is used as chosen: no ".txt" is added here, unlike in the full export.
  main().menu_item("导出CDK", "导出已兑换")->trigger();
  EXPECT_EQ(content(file("redeemed")), lines_of("where `CReward`!='0' order by `CID` desc"));
  boxes->queue_file(file("unredeemed"));
  main().menu_item("导出CDK", "导出未兑换")->trigger();
  EXPECT_EQ(content(file("unredeemed")), lines_of("where `CReward`='0' order by `CID` desc"));
  EXPECT_EQ(boxes->box_count(), before);
  // A folder that is not there, and one that cannot hold files.
  boxes->queue_file(file("missing/CdKey.txt"));
  press("按钮4");
  EXPECT_EQ(last_text(), "导出CDK失败");
  boxes->queue_file("/proc/self/CdKey.txt");
  press("按钮4");
  EXPECT_EQ(last_text(), "导出CDK失败");
  // The two boxes are the two failed writes; the cancelled export and the written ones added none.
  EXPECT_EQ(boxes->box_count(), before + 2);
}

// Answering No stops before the file dialog, and cancelling the dialog stops before a worker
// starts. After that, three names show how the ending is completed.
TEST_F(CodeExportWindowTest, ExportAllAsksThenNamesTheFile) {
  admin().insert_codes(2, "A", "0");
  connect_main();
  boxes->queue_answer(MessageAnswer::No);
  press("删除已领取CDK2");
  EXPECT_EQ(last_text(), "即将导出列表框内CDK,耗时较长,是否继续？");
  EXPECT_EQ(boxes->boxes().back().buttons, MessageButtons::YesNo);
  EXPECT_TRUE(boxes->files_asked().empty());
  // Cancelling the dialog starts nothing.
  boxes->queue_answer(MessageAnswer::Yes);
  boxes->queue_file(std::nullopt);
  const size_t asked = boxes->box_count();
  press("删除已领取CDK2");
  EXPECT_EQ(exports_running(), 0);
  // The one new box is the question, so a cancelled dialog is not reported as a failure.
  EXPECT_EQ(boxes->box_count(), asked + 1);
  ASSERT_EQ(boxes->files_asked().size(), 1u);
  EXPECT_EQ(boxes->files_asked()[0].filter, "*.txt");
  EXPECT_EQ(boxes->files_asked()[0].file_name, "");
  EXPECT_EQ(boxes->files_asked()[0].kind, FileDialogUnit::Kind::Save);

  const std::string expected = lines_of("order by `CID` desc");
  struct Case {
    const char* chosen;
    const char* written;
  };
  for (Case c : {Case{"x", "x.txt"}, Case{"y.TXT", "y.TXT.txt"}, Case{"z.txt", "z.txt"}}) {
    export_all(file(c.chosen));
    EXPECT_EQ(last_text(), "导出CDK成功") << c.chosen;
    // The outcome is told from the worker, not from the press that started it.
    EXPECT_TRUE(boxes->boxes().back().from_worker);
    EXPECT_EQ(content(file(c.written)), expected) << c.chosen;
  }
  // The chosen names without the ending must not exist as well, neither as a second copy nor as a
  // leftover.
  EXPECT_FALSE(fs::exists(file("y.TXT")));
  EXPECT_FALSE(fs::exists(file("x")));
  // The loading window may close a little after the export has ended, so its closing is waited for
  // rather than checked at once.
  ASSERT_TRUE(QTest::qWaitFor([] { return !loading_window_open(); }, 5000));
}

// The table holds 1200 + 3 + 1 + 2 + 1 = 1207 rows. The lists are first narrowed to the title A
// and its second page, which must have no effect on the file.
TEST_F(CodeExportWindowTest, ExportAllWritesEveryRowNewestFirstWhateverTheFilterAndPage) {
  admin().insert_codes(1200, "A", "0");
  admin().insert_codes(3, "B", "888");
  admin().insert_row({{"CTitle", std::nullopt}, {"CCdk", std::nullopt}});
  admin().insert_codes(2, "A", "9");
  admin().insert_codes(1, "C", "0");
  connect_main();
  choose_title("A");
  choose_item("页码", 1);
  // The 1200 unredeemed rows of A leave 200 on the second page, so the page holds 1000. This
  // proves that filter and page were in force before the export.
  ASSERT_EQ(unredeemed().row_count(), 200);
  export_all(file("all"));
  EXPECT_EQ(last_text(), "导出CDK成功");
  const std::string text = content(file("all.txt"));
  EXPECT_EQ(text, lines_of("order by `CID` desc"));
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1207);
  EXPECT_NE(text.find("\r\n \r\n"), std::string::npos) << "the NULL row keeps its blank";
}

TEST_F(CodeExportWindowTest, EmptyTableWritesAnEmptyFile) {
  connect_main();
  // A file of that name with content shows that an export without rows replaces it with an empty
  // one and still counts as a success.
  ASSERT_TRUE(write_whole_file(file("e.txt"), "earlier"));
  export_all(file("e.txt"));
  EXPECT_EQ(last_text(), "导出CDK成功");
  EXPECT_EQ(content(file("e.txt")), "");
}

// In the row "ok" the final comma adds no entry, so "1,2," agrees with its two counts. The row
// "bad" has two codes against one count and is the one reported; its line is written all the same.
TEST_F(CodeExportWindowTest, RowWithDisagreeingListsIsReportedOnceAndStillWritten) {
  admin().insert_codes(1, {{"CTitle", "ok"}, {"CCode", "1,2,"}, {"CNumber", "1,2"}, {"CStreng", "0,0"},
                           {"CForging", "0,0"}, {"CRedtype", "0,0"}, {"CRednum", "0,0"}, {"CLock", "0,0"}});
  admin().insert_codes(1, {{"CTitle", "bad"}, {"CCode", "3037,3038"}, {"CNumber", "1"}});
  admin().insert_row({{"CTitle", "empty"}, {"CCdk", "EMPTYLISTS"}});
  admin().insert_codes(1, "plain", "0");
  connect_main();
  export_all(file("rows.txt"));
  EXPECT_EQ(count_of("CdKey错误！"), 1u);
  EXPECT_EQ(last_text(), "导出CDK成功");
  EXPECT_EQ(content(file("rows.txt")), lines_of("order by `CID` desc"));
  for (const auto& b : boxes->boxes()) {
    if (b.text == "CdKey错误！") {
      EXPECT_TRUE(b.from_worker);
    }
  }
}

TEST_F(CodeExportWindowTest, TextsEndAtTheirFirstZeroByte) {
  using namespace std::string_literals;
  const test::ColumnValues pairs = {{"CNumber", "1,2"},  {"CStreng", "0,0"}, {"CForging", "0,0"},
                                    {"CRedtype", "0,0"}, {"CRednum", "0,0"}, {"CLock", "0,0"}};
  auto with = [&](test::ColumnValues own) {
    own.insert(own.end(), pairs.begin(), pairs.end());
    return own;
  };
  // Two entries before the zero byte: consistent with the other lists.
  admin().insert_codes(1, with({{"CTitle", "A\0B"s}, {"CCdk", "X\0Y"s}, {"CCode", "1,2\0,3"s}}));
  // One entry before it: reported.
  admin().insert_codes(1, with({{"CTitle", "lists"}, {"CCdk", "Z"}, {"CCode", "3037\0,3038"s}}));
  connect_main();
  export_all(file("zero.txt"));
  EXPECT_EQ(count_of("CdKey错误！"), 1u);
  EXPECT_EQ(last_text(), "导出CDK成功");
  EXPECT_EQ(content(file("zero.txt")), "lists Z\r\nA X\r\n");
}

TEST_F(CodeExportWindowTest, TwoExportsAtOnceWriteBothFiles) {
  admin().insert_codes(50, "A", "0");
  admin().insert_codes(1, {{"CTitle", "bad"}, {"CCode", "1,2"}});
  admin().insert_codes(50, "B", "5");
  connect_main();
  // Must come before the first press. Each worker then stops at the row "bad", which keeps the
  // first export running while the second is started.
  boxes->hold_worker_boxes();
  for (const char* name : {"first", "second"}) {
    boxes->queue_answer(MessageAnswer::Yes);
    boxes->queue_file(file(name));
    press("删除已领取CDK2");
  }
  // Both workers wait in their box at the same time.
  ASSERT_TRUE(QTest::qWaitFor([&] { return count_of("CdKey错误！") == 2; }, kExportWaitMs));
  // Neither worker waits for the other to finish, and the loading window is open while they run.
  EXPECT_EQ(exports_running(), 2);
  EXPECT_TRUE(loading_window_open());
  boxes->release_worker_boxes();
  ASSERT_TRUE(QTest::qWaitFor([] { return exports_running() == 0; }, kExportWaitMs));
  EXPECT_EQ(count_of("导出CDK成功"), 2u);
  const std::string expected = lines_of("order by `CID` desc");
  // Both files hold the complete table, so the exports did not share or split their rows.
  EXPECT_EQ(content(file("first.txt")), expected);
  EXPECT_EQ(content(file("second.txt")), expected);
  EXPECT_TRUE(QTest::qWaitFor([] { return !loading_window_open(); }, 5000));
}

TEST_F(CodeExportWindowTest, UnreadableTableOrUnwritableFileWritesNothingAndSaysFailed) {
  admin().insert_codes(5, "A", "0");
  connect_main();
  // A folder that is not there, and one that cannot hold files.
  for (const std::string& path : {file("missing/all.txt"), std::string("/proc/self/all.txt")}) {
    export_all(path);
    EXPECT_EQ(last_text(), "导出CDK失败") << path;
    EXPECT_EQ(count_of("导出CDK成功"), 0u);
  }
  // The connection lost before the statement: an earlier export of that name stays as it was.
  ASSERT_TRUE(write_whole_file(file("kept.txt"), "earlier export\r\n"));
  admin().kill_connection(std::stoull(tool_connection_id()));
  export_all(file("kept.txt"));
  EXPECT_EQ(last_text(), "导出CDK失败");
  EXPECT_EQ(content(file("kept.txt")), "earlier export\r\n");
  std::vector<std::string> left;
  // Lists the folder after three failures. A half-written file would show up here, and so would a
  // folder "missing" created on the way.
  for (const auto& e : fs::directory_iterator(dir)) left.push_back(e.path().filename().string());
  EXPECT_EQ(left, (std::vector<std::string>{"kept.txt"})) << "no temporary file is left";
  EXPECT_TRUE(QTest::qWaitFor([] { return !loading_window_open(); }, 5000));
}

TEST_F(CodeExportWindowTest, AnExportPastTheFileSizeLimitFailsAndLeavesTheEarlierFile) {
  admin().insert_codes(100, "A", "0");
  connect_main();
  ASSERT_EQ(unredeemed().row_count(), 100);
  for (const char* name : {"page.txt", "all.txt"}) ASSERT_TRUE(write_whole_file(file(name), "earlier export\r\n"));
  {
    test::FileSizeLimit limit(1024);  // a page of 100 codes is larger
    boxes->queue_file(file("page.txt"));
    press("按钮4");
    EXPECT_EQ(last_text(), "导出CDK失败");
    export_all(file("all.txt"));
    EXPECT_EQ(last_text(), "导出CDK失败");
  }
  for (const char* name : {"page.txt", "all.txt"}) EXPECT_EQ(content(file(name)), "earlier export\r\n") << name;
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(dir)) left.push_back(e.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"all.txt", "page.txt"})) << "no temporary file is left";
  EXPECT_TRUE(QTest::qWaitFor([] { return !loading_window_open(); }, 5000));
}

// Rows are written newest first: the 50000 rows of B, then "bad" as number 50001, then the 49999
// rows of A. Holding the box of that row stops the worker in the middle of the file.
TEST_F(CodeExportWindowTest, WindowThreadKeepsWorkingAndTheBarAdvancesDuringALargeExport) {
  admin().insert_codes(49999, "A", "0");
  admin().insert_codes(1, {{"CTitle", "bad"}, {"CCode", "1,2"}});  // CID 50000, the 50001st row written
  admin().insert_codes(50000, "B", "0");
  connect_main();
  LoadingWindowUse kept_open;  // keeps the window, and its bar, after the export has ended
  boxes->hold_worker_boxes();
  boxes->queue_answer(MessageAnswer::Yes);
  boxes->queue_file(file("big"));
  press("删除已领取CDK2");
  int ticks = 0;
  QTimer timer;
  // The timer belongs to the window thread, so the count grows only while that thread handles its
  // events.
  QObject::connect(&timer, &QTimer::timeout, &timer, [&ticks] { ++ticks; });
  timer.start(1);
  ASSERT_TRUE(QTest::qWaitFor([&] { return count_of("CdKey错误！") == 1; }, kExportWaitMs));
  // The worker waits halfway; the window thread still handles events and has moved the bar.
  const int ticks_then = ticks;
  // Ticks counted after the box appeared prove that the held worker does not block the window. The
  // bar must have passed a quarter of the 100000 rows but cannot be beyond row 50001, where the
  // worker waits.
  ASSERT_TRUE(QTest::qWaitFor([&] { return ticks > ticks_then && loading_window_position() > 25000; }, 5000));
  EXPECT_EQ(loading_window_maximum(), 100000);
  EXPECT_LE(loading_window_position(), 50001);
  boxes->release_worker_boxes();
  ASSERT_TRUE(QTest::qWaitFor([] { return exports_running() == 0; }, kExportWaitMs));
  EXPECT_EQ(last_text(), "导出CDK成功");
  // The last move of the bar may reach the window after the export has ended, so it is waited for.
  // Without the extra use taken above, the window could be closed by then.
  ASSERT_TRUE(QTest::qWaitFor([] { return loading_window_position() == 100000; }, 5000));
  const std::string text = content(file("big.txt"));
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 100000);
}

}  // namespace
}  // namespace cdk
