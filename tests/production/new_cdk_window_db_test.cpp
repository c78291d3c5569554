/*
 * Drives the code-making window as an operator would, with Qt clicks and keys, and checks the
 * result in the database through a separate admin connection. A press of the window's button
 * starts a worker, which reads the fields, inserts the rows and reports in a message box that the
 * fixture records. The tests therefore wait on two shared things, the recorded boxes and the flag
 * new_cdk_running, before they look at rows or widgets. A test has to open the window before it
 * uses the field helpers. Texts are written here in UTF-8 and converted, because the widgets'
 * helper functions and the table use GBK.
 */
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "production/cdk_generators.h"
#include "production/new_cdk_window.h"
#include "runtime/gbk_text.h"
#include "support/core/openssl_faults.h"
#include "support/gui/main_window_fixture.h"

namespace cdk {
namespace {

using test::MainWindowDbTest;
using test::ShownBox;

// Upper limit in milliseconds for a wait on the worker. The waits end as soon as their condition
// holds, so the size costs time only when something hangs.
constexpr int kWorkerWaitMs = 120000;
// The edits that get one "0" per typed item code. 编辑框4 follows the codes too but gets "1" per
// code, so the tests check it separately.
const char* const kFollowing[] = {"编辑框5", "编辑框6", "编辑框9", "编辑框7", "编辑框10"};

class NewCdkWindowTest : public MainWindowDbTest {
 protected:
  void TearDown() override {
    // A failed check must not leave a worker waiting in its box.
    boxes->release_worker_boxes();
    (void)QTest::qWaitFor([] { return !new_cdk_running; }, kWorkerWaitMs);
    // Comes after the wait, so that a worker which ended in time is no longer running while the
    // base fixture is taken down.
    MainWindowDbTest::TearDown();
  }

  // Connects, then opens the window with the main window's "新增CDK".
  void open() {
    connect_main();
    press("按钮3");
    ASSERT_NE(new_cdk_window(), nullptr);
  }
  // Dereferences the global window pointer, so it and the helpers built on it need an open window:
  // call them after open() and not after close_window().
  FormWindow& win() { return *new_cdk_window(); }
  QLineEdit* edit(const char* name) { return win().unit<QLineEdit>(name); }
  // The main window has a "按钮3" of its own, the one open() presses. This one is looked up inside
  // the code-making window.
  QPushButton* produce_button() { return win().unit<QPushButton>("按钮3"); }
  void set(const char* name, const std::string& utf8) { set_unit_text(edit(name), gbk_from_utf8(utf8)); }
  std::string text(const char* name) { return utf8_from_gbk(unit_text(edit(name))); }

  // Presses "生成序列号" and waits until the worker has answered its box and finished.
  ShownBox generate() {
    // Taken before the click, so that a box from an earlier production in the same test can't be
    // mistaken for this one's answer.
    const size_t before = boxes->box_count();
    QTest::mouseClick(produce_button(), Qt::LeftButton);
    // Both conditions are needed. The flag alone could be seen false before the worker has got
    // going, and the box alone appears while the worker is still running.
    const bool done = QTest::qWaitFor([&] { return boxes->box_count() > before && !new_cdk_running; }, kWorkerWaitMs);
    EXPECT_TRUE(done) << "the worker did not finish";
    EXPECT_EQ(boxes->box_count(), before + 1);
    EXPECT_TRUE(produce_button()->isEnabled());
    // After a timeout there may be no box at all, so back() is avoided and an empty box is
    // returned, whose text then fails the caller's comparison.
    return done ? boxes->boxes().back() : ShownBox{};
  }

  void close_window() {
    win().close();
    // The window pointer may be cleared only after close() has returned, so events are processed
    // until it is null. Without this a following press could still meet the old window.
    ASSERT_TRUE(QTest::qWaitFor([] { return new_cdk_window() == nullptr; }, 5000));
  }

  // Reads the server's global counter of INSERT statements, not of rows: 7000 rows in one
  // statement add 1. Inserts from any session count, so nothing else may insert between the two
  // readings that a test compares.
  int64_t statements_inserted() {
    return std::stoll(admin().query_value(
        "select variable_value from information_schema.global_status where variable_name='COM_INSERT'"));
  }
  // Takes the highest id among this user's sessions, which is the one connected last. A changed id
  // between two calls shows that the tool has reconnected.
  std::string tool_connection_id() {
    return admin().query_value("select id from information_schema.processlist where user='" + settings().user +
                               "' order by id desc limit 1");
  }
};

// Nothing is typed before the press, so the row shows the window's initial contents going through
// to the table, plus the generated code and batch id.
TEST_F(NewCdkWindowTest, InitialContentsMakeOneCodeWithThePacksValues) {
  open();
  EXPECT_EQ(win().windowTitle().toStdString(), "新增序列号");
  EXPECT_EQ(win().parentWidget(), nullptr);
  const ShownBox box = generate();
  EXPECT_EQ(box.text, "成功生成1条CdKey");
  EXPECT_EQ(box.icon, MessageIcon::None);
  EXPECT_EQ(box.buttons, MessageButtons::Ok);
  EXPECT_TRUE(box.from_worker);

  auto rows = admin().rows();
  ASSERT_EQ(rows.size(), 1u);
  test::DbRow& r = rows[0];
  const std::vector<std::pair<const char*, std::string>> expected = {
      {"CRenum", "0"},     {"CTitle", "超级无色经验大礼包"}, {"CCode", "12"},   {"CNumber", "1"},
      {"CStreng", "0"},    {"CForging", "0"},           {"CRedtype", "0"}, {"CRednum", "0"},
      {"CLock", "0"},      {"CGold", "200000000"},      {"CDdian", "0"},   {"CDbi", "0"},
      {"CReward", "0"},
  };
  // A null column turns into the text "NULL", so it fails the comparison with a readable message.
  for (const auto& [column, value] : expected) EXPECT_EQ(utf8_from_gbk(r[column].value_or("NULL")), value) << column;
  const std::string code = r["CCdk"].value_or("");
  EXPECT_EQ(code.size(), kCdkCodeLength);
  EXPECT_EQ(code.find_first_not_of(CodeAlphabet), std::string::npos) << code;
  const std::string batch = r["CIMEI"].value_or("");
  // The batch id varies from run to run, so its form is checked instead of its value: 6 to 11
  // characters, digits throughout.
  EXPECT_GE(batch.size(), 6u);
  EXPECT_LE(batch.size(), 11u);
  EXPECT_EQ(batch.find_first_not_of("0123456789"), std::string::npos) << batch;
}

// Covers both sides of the limit: 7000 is accepted and 7001 refused.
TEST_F(NewCdkWindowTest, SevenThousandGoInOneStatementUnderOneBatchIdAndMoreAreRefused) {
  open();
  set("编辑框8", "7000");
  int64_t statements = statements_inserted();
  EXPECT_EQ(generate().text, "成功生成7000条CdKey");
  EXPECT_EQ(statements_inserted(), statements + 1);
  EXPECT_EQ(admin().row_count(), 7000);
  // One distinct batch id with 7000 distinct codes shows that the id is made once per production
  // and the code once per row.
  EXPECT_EQ(admin().query_value("select count(distinct `CIMEI`) from `taiwan_dozizu`.`new_cdk`"), "1");
  EXPECT_EQ(admin().query_value("select count(distinct `CCdk`) from `taiwan_dozizu`.`new_cdk`"), "7000");

  set("编辑框8", "7001");
  statements = statements_inserted();
  const ShownBox refused = generate();
  EXPECT_EQ(refused.text, "一次性不能超过7000");
  EXPECT_EQ(refused.icon, MessageIcon::Error);
  // The unchanged counter shows that the refusal comes before an INSERT is sent, which the row
  // count alone could not tell from a failed statement.
  EXPECT_EQ(statements_inserted(), statements);
  EXPECT_EQ(admin().row_count(), 7000);
}

TEST_F(NewCdkWindowTest, CountsAsTyped) {
  open();
  struct Case {
    const char* typed;
    const char* box;
    int64_t rows;
    MessageIcon icon;
  };
  // The count is read leniently, but the success text repeats what was typed: " 3x" makes 3 rows
  // and reports " 3x", and a full-width "２" makes 2. A value too large for 32 bits must land on
  // its own side of the limits: 99999999999 is over 7000, and -99999999999 is a failed production.
  const Case cases[] = {
      {"0", "制作失败！", 0, MessageIcon::None},
      {"-3", "制作失败！", 0, MessageIcon::None},
      {"abc", "制作失败！", 0, MessageIcon::None},
      {"", "制作失败！", 0, MessageIcon::None},
      {"-99999999999", "制作失败！", 0, MessageIcon::None},
      {"99999999999", "一次性不能超过7000", 0, MessageIcon::Error},
      {"２", "成功生成２条CdKey", 2, MessageIcon::None},
      {" 3x", "成功生成 3x条CdKey", 3, MessageIcon::None},
  };
  for (const Case& c : cases) {
    // Empties the table so that c.rows is the count of this case alone.
    admin().truncate();
    set("编辑框8", c.typed);
    const ShownBox box = generate();
    EXPECT_EQ(box.text, c.box) << c.typed;
    EXPECT_EQ(box.icon, c.icon) << c.typed;
    EXPECT_EQ(admin().row_count(), c.rows) << c.typed;
  }
}

TEST_F(NewCdkWindowTest, OneTrailingCommaOfEachItemListGoes) {
  open();
  set("编辑框3", "1001,1002,,");
  set("编辑框4", "1,1,");
  set("编辑框5", "0,0");
  set("编辑框1", "礼包,");
  generate();
  set("编辑框3", "1001,1002,");
  generate();
  // "1001,1002,," loses one comma and is stored as "1001,1002,", while the second production's
  // "1001,1002," becomes "1001,1002".
  EXPECT_EQ(admin().column("CCode"), (std::vector<std::optional<std::string>>{"1001,1002,", "1001,1002"}));
  EXPECT_EQ(admin().column("CNumber"), (std::vector<std::optional<std::string>>{"1,1", "1,1"}));
  EXPECT_EQ(admin().column("CStreng"), (std::vector<std::optional<std::string>>{"0,0", "0,0"}));
  // The title is free text and not an item list, so its trailing comma stays.
  EXPECT_EQ(admin().column("CTitle"), (std::vector<std::optional<std::string>>(2, gbk_from_utf8("礼包,"))));
}

// The lists follow real typing only, so the codes go in through key events. The odd starting
// values "9,9,9,9" and "7" show that the old contents are replaced, not extended.
TEST_F(NewCdkWindowTest, TypedItemCodesSetTheOtherListsToOneEntryPerCode) {
  open();
  set("编辑框4", "9,9,9,9");
  set("编辑框5", "7");
  QLineEdit* codes = edit("编辑框3");
  struct Case {
    const char* typed;  // replaces the whole content; empty: erased
    const char* counts;
    const char* others;
  };
  // One trailing comma is dropped before counting: "1001,1002," is two codes, and ",," becomes ","
  // with an empty code on either side, so also two. Erased contents still leave one entry.
  for (Case c : {Case{"1001,1002,1003", "1,1,1", "0,0,0"}, Case{"1001,1002,", "1,1", "0,0"},
                 Case{"1001", "1", "0"}, Case{",,", "1,1", "0,0"}, Case{"", "1", "0"}}) {
    codes->selectAll();
    // Typing an empty string would send no key and leave the selection in place, so the empty case
    // presses Backspace to erase it.
    if (*c.typed)
      QTest::keyClicks(codes, QString::fromUtf8(c.typed));
    else
      QTest::keyClick(codes, Qt::Key_Backspace);
    ASSERT_EQ(text("编辑框3"), c.typed);
    EXPECT_EQ(text("编辑框4"), c.counts) << c.typed;
    for (const char* list : kFollowing) EXPECT_EQ(text(list), c.others) << list << " after " << c.typed;
  }
  // A text the program puts in is no edit of the operator's.
  set("编辑框3", "1,2,3");
  // The last typed case left "1" here. Three codes set by the program would have made it "1,1,1"
  // if they counted as typing.
  EXPECT_EQ(text("编辑框4"), "1");
}

TEST_F(NewCdkWindowTest, IntegerInputFieldsIgnoreOtherTypedCharacters) {
  open();
  // These four keep digits and minus signs wherever they stand, so "a1-b2," leaves "1-2", which is
  // not itself an integer. The filter works on single characters.
  for (const char* name : {"编辑框2", "编辑框11", "编辑框12", "编辑框8"}) {
    edit(name)->clear();
    QTest::keyClicks(edit(name), QStringLiteral("a1-b2,"));
    EXPECT_EQ(text(name), "1-2") << name;
  }
  // The title and the item lists must accept the same keys unfiltered, since lists need their
  // commas.
  for (const char* name : {"编辑框1", "编辑框3", "编辑框4"}) {
    edit(name)->clear();
    QTest::keyClicks(edit(name), QStringLiteral("a1-b2,"));
    EXPECT_EQ(text(name), "a1-b2,") << name;
  }
}

TEST_F(NewCdkWindowTest, TypeAndTitlesAreStoredExactly) {
  open();
  auto* type = win().unit<QComboBox>("组合框1");
  // The first production uses index 1 and the later ones index 0, so the stored type is seen to
  // follow the selection in both directions.
  type->setCurrentIndex(1);
  generate();
  type->setCurrentIndex(0);
  // Each title holds something that could break an SQL literal if escaped wrongly: a quote, a
  // doubled quote, a backslash before a quote, and a GBK character whose second byte looks like a
  // backslash. 新手 is the ordinary case.
  const std::vector<std::string> titles = {"a'b", "it''s", "\\'", "運", "新手"};  // 運 ends in a backslash byte
  for (const std::string& t : titles) {
    set("编辑框1", t);
    generate();
  }
  auto types = admin().column("CRenum");
  ASSERT_EQ(types.size(), titles.size() + 1);
  EXPECT_EQ(types[0], "1");
  for (size_t i = 1; i < types.size(); ++i) EXPECT_EQ(types[i], "0");
  auto stored = admin().column("CTitle");
  // Row 0 belongs to the production made before the loop, hence the shift by one.
  for (size_t i = 0; i < titles.size(); ++i) EXPECT_EQ(stored[i + 1], gbk_from_utf8(titles[i]));
}

TEST_F(NewCdkWindowTest, OpeningAgainBringsTheOpenWindowForward) {
  open();
  FormWindow* first = new_cdk_window();
  set("编辑框1", "kept");
  // Minimized first, so that the second press has to restore the window and not merely find it.
  first->showMinimized();
  press("按钮3");
  EXPECT_EQ(new_cdk_window(), first);
  EXPECT_FALSE(first->isMinimized());
  EXPECT_TRUE(first->isVisible());
  EXPECT_EQ(text("编辑框1"), "kept");
  // Counts the real top-level widgets, since a second window could exist while new_cdk_window()
  // still returned the first.
  int windows = 0;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == QStringLiteral("NewCdkWindow")) ++windows;
  EXPECT_EQ(windows, 1);
}

TEST_F(NewCdkWindowTest, CloseIsRefusedWhileTheWorkerRuns) {
  open();
  // Must come before the click. Otherwise the box could be answered at once and the worker be gone
  // before the checks.
  boxes->hold_worker_boxes();
  const size_t before = boxes->box_count();
  QTest::mouseClick(produce_button(), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return boxes->box_count() > before; }, kWorkerWaitMs));
  // The worker waits in its box: the button stays disabled and the window open.
  EXPECT_TRUE(new_cdk_running);
  EXPECT_FALSE(produce_button()->isEnabled());
  // close() returns false when the window ignores the close event.
  EXPECT_FALSE(win().close());
  // Escape is another way a dialog may close. The short wait handles pending events, so that a
  // close which was merely queued would show in the checks below.
  QTest::keyClick(&win(), Qt::Key_Escape);
  QTest::qWait(0);
  ASSERT_NE(new_cdk_window(), nullptr);
  EXPECT_TRUE(win().isVisible());

  boxes->release_worker_boxes();
  ASSERT_TRUE(QTest::qWaitFor([] { return !new_cdk_running; }, kWorkerWaitMs));
  EXPECT_TRUE(produce_button()->isEnabled());
  EXPECT_TRUE(win().close());
  EXPECT_TRUE(QTest::qWaitFor([] { return new_cdk_window() == nullptr; }, 5000));
}

// The main window's lists are a snapshot: rows inserted directly by the admin stay unseen until a
// close refreshes them, which makes a refresh visible as a changed row count.
TEST_F(NewCdkWindowTest, ClosingRefreshesTheListsOnceAProductionSucceeded) {
  connect_main();
  auto titles = [this] { return items_of("组合框1"); };
  ASSERT_EQ(unredeemed().row_count(), 0);

  press("按钮3");
  set("编辑框8", "0");
  EXPECT_EQ(generate().text, "制作失败！");
  // Gives a refresh something to show. If the close after the failed production refreshed, the
  // list would hold 3 rows and not 0.
  admin().insert_codes(3, "X");
  close_window();
  EXPECT_EQ(unredeemed().row_count(), 0) << "no success yet: no refresh";
  EXPECT_EQ(titles(), (std::vector<std::string>{"全部类型"}));

  press("按钮3");
  EXPECT_EQ(generate().text, "成功生成1条CdKey");
  EXPECT_EQ(unredeemed().row_count(), 0) << "the refresh waits for the close";
  close_window();
  // The 3 rows titled X from before plus the one just produced.
  EXPECT_EQ(unredeemed().row_count(), 4);
  EXPECT_EQ(titles(), (std::vector<std::string>{"全部类型", "X", "超级无色经验大礼包"}));

  // The success is remembered: a later opening that makes nothing still refreshes.
  admin().insert_codes(2, "Y");
  press("按钮3");
  set("编辑框8", "-1");
  generate();
  close_window();
  // The 4 earlier rows plus the 2 titled Y, although this opening made none.
  EXPECT_EQ(unredeemed().row_count(), 6);
}

TEST_F(NewCdkWindowTest, WindowThreadKeepsRunningWhileTheWorkerInserts) {
  open();
  set("编辑框8", "7000");
  int ticks = 0;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, &timer, [&ticks] { ++ticks; });
  // An interval of 0 fires on each pass of the event loop, so ticks grows only while the window's
  // thread is free to handle events.
  timer.start(0);
  // The table lock holds the worker inside its INSERT until the test lets it go.
  admin().exec("lock tables `taiwan_dozizu`.`new_cdk` write");
  const size_t before = boxes->box_count();
  QTest::mouseClick(produce_button(), Qt::LeftButton);
  // Matches the tool's own INSERT while the server reports it waiting for a lock, which proves the
  // worker is inside the statement and not still building it.
  const std::string waiting = "select count(*) from information_schema.processlist where user='" + settings().user +
                              "' and info like 'insert into%' and state like '%lock%'";
  const bool blocked = QTest::qWaitFor([&] { return admin().query_value(waiting) == "1"; }, 30000);
  // Unlocks before the assertion can leave the test, so that the worker is not left waiting for
  // the lock during teardown.
  if (!blocked) admin().exec("unlock tables");
  ASSERT_TRUE(blocked);

  const int at_block = ticks;
  // Twenty further ticks after the block was seen. A window thread stuck in the database call
  // would add none.
  EXPECT_TRUE(QTest::qWaitFor([&] { return ticks >= at_block + 20; }, 10000));
  // Handlers run meanwhile; edits after the worker read the fields do not affect its run.
  QLineEdit* codes = edit("编辑框3");
  codes->selectAll();
  QTest::keyClicks(codes, QStringLiteral("5,6"));
  EXPECT_EQ(text("编辑框4"), "1,1");
  // No new box, the flag still set and the INSERT still waiting: the ticks and the edit above
  // really happened during the insert.
  EXPECT_EQ(boxes->box_count(), before);
  EXPECT_TRUE(new_cdk_running);
  EXPECT_EQ(admin().query_value(waiting), "1");

  admin().exec("unlock tables");
  ASSERT_TRUE(QTest::qWaitFor([&] { return boxes->box_count() > before && !new_cdk_running; }, kWorkerWaitMs));
  EXPECT_EQ(boxes->texts().back(), "成功生成7000条CdKey");
  // The rows carry the initial "12" and "1", not the "5,6" and "1,1" typed during the insert.
  EXPECT_EQ(admin().row_count("where `CCode`='12' and `CNumber`='1'"), 7000);
}

TEST_F(NewCdkWindowTest, RefusedInsertAndLostConnectionFailWithNothingInserted) {
  open();
  set("编辑框8", "3");
  struct Case {
    const char* what;
    std::function<void()> prepare;
  };
  const Case cases[] = {
      {"title longer than its column", [&] { set("编辑框1", std::string(256, 'a')); }},
      {"connection killed",
       [&] {
         set("编辑框1", "T");
         // The short title set just before removes the first case's cause of failure, so the
         // killed connection is what makes this one fail.
         admin().kill_connection(std::stoull(tool_connection_id()));
       }},
  };
  for (const Case& c : cases) {
    c.prepare();
    const ShownBox box = generate();
    EXPECT_EQ(box.text, "制作失败！") << c.what;
    EXPECT_EQ(box.icon, MessageIcon::None) << c.what;
    // The statement carries three rows, so a count of 0 shows that a failure does not leave part
    // of a pack behind.
    EXPECT_EQ(admin().row_count(), 0) << c.what;
    EXPECT_FALSE(new_cdk_generated) << c.what;
  }
}

// No two fields hold the same text, so a pair of swapped columns can't pass unnoticed, as it could
// with the initial contents where many values are "0".
TEST_F(NewCdkWindowTest, ThirteenDistinctFieldsLandInTheirOwnColumns) {
  open();
  win().unit<QComboBox>("组合框1")->setCurrentIndex(1);
  const std::vector<std::pair<const char*, const char*>> typed = {
      {"编辑框1", "标题1"}, {"编辑框2", "202"},  {"编辑框3", "3003"}, {"编辑框4", "4"},  {"编辑框5", "55"},
      {"编辑框6", "666"},  {"编辑框9", "9999"}, {"编辑框7", "77777"}, {"编辑框10", "1010"}, {"编辑框11", "1111"},
      {"编辑框12", "1212"}, {"编辑框8", "2"},
  };
  for (const auto& [unit, text] : typed) set(unit, text);
  EXPECT_EQ(generate().text, "成功生成2条CdKey");
  const auto rows = admin().rows();
  ASSERT_EQ(rows.size(), 2u);
  const std::vector<std::pair<const char*, std::string>> expected = {
      {"CRenum", "1"},     {"CTitle", "标题1"},  {"CGold", "202"},   {"CCode", "3003"},     {"CNumber", "4"},
      {"CStreng", "55"},   {"CForging", "666"}, {"CRedtype", "9999"}, {"CRednum", "77777"}, {"CLock", "1010"},
      {"CDbi", "1111"},    {"CDdian", "1212"},
  };
  for (const test::DbRow& r : rows) {
    for (const auto& [column, value] : expected)
      EXPECT_EQ(utf8_from_gbk(r.at(column).value_or("NULL")), value) << column;
  }
  // Rows of one production share the batch id and differ in the code.
  EXPECT_EQ(rows[0].at("CIMEI"), rows[1].at("CIMEI"));
  EXPECT_NE(rows[0].at("CCdk"), rows[1].at("CCdk"));
}

TEST_F(NewCdkWindowTest, PacksTooLargeForTheServerFailAndTheConnectionStays) {
  open();
  std::string codes, ones, zeros;
  for (int i = 0; i < 400; ++i) {
    // Starting at 1000 keeps the codes at four digits. The list is 400 * 4 + 399 = 1999 bytes, and
    // the one-digit lists are 799 bytes each. With six of those a row carries about 6.8 KB, which
    // times 7000 gives the size named below.
    codes += (i ? "," : "") + std::to_string(1000 + i);
    ones += i ? ",1" : "1";
    zeros += i ? ",0" : "0";
  }
  struct Case {
    const char* what;
    std::string title, codes, ones, zeros;
  };
  // 10 MB times 7000 once made the statement's builder ask for tens of GB;
  // 400 items times 7000 rows is about 48 MB, three times the server's packet.
  const Case cases[] = {
      {"a title of 10 MB", std::string(10 << 20, 'x'), "12", "1", "0"},
      {"400 item codes", "T", codes, ones, zeros},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    set("编辑框1", c.title);
    set("编辑框3", c.codes);
    set("编辑框4", c.ones);
    for (const char* list : kFollowing) set(list, c.zeros);
    set("编辑框8", "7000");
    const int64_t statements = statements_inserted();
    // Read before the production, to show afterwards that the same session is still in use and was
    // not replaced by a reconnect.
    const std::string connection = tool_connection_id();
    const ShownBox box = generate();
    EXPECT_EQ(box.text, "制作失败！");
    EXPECT_EQ(box.icon, MessageIcon::None);
    EXPECT_EQ(statements_inserted(), statements) << "nothing was sent";
    EXPECT_EQ(admin().row_count(), 0);
    EXPECT_FALSE(new_cdk_generated);
    EXPECT_EQ(tool_connection_id(), connection);
  }
  // The same connection takes the next production.
  set("编辑框8", "1");
  EXPECT_EQ(generate().text, "成功生成1条CdKey");
  // The fields still hold the second case's 400 codes, so the list that was refused 7000 times
  // over goes in as a single row.
  EXPECT_EQ(admin().row_count("where `CCode`=" + admin().quote(codes)), 1);
}

TEST_F(NewCdkWindowTest, AFailingRandomGeneratorFailsTheProduction) {
  open();
  set("编辑框8", "5");
  {
    // Lives in its own block: the failure ends with the object, and the production after the block
    // has a working generator again.
    test::RandomGeneratorFails failing;
    const ShownBox box = generate();
    EXPECT_EQ(box.text, "制作失败！");
    EXPECT_EQ(box.icon, MessageIcon::None);
  }
  EXPECT_EQ(admin().row_count(), 0);
  EXPECT_FALSE(new_cdk_generated);
  // The flag must be cleared on this path as well. While it is set the window refuses to close.
  EXPECT_FALSE(new_cdk_running);
  // The window comes back as after any failure: it closes, and the next press produces.
  EXPECT_EQ(generate().text, "成功生成5条CdKey");
  EXPECT_EQ(admin().row_count(), 5);
  close_window();
}

}  // namespace
}  // namespace cdk
