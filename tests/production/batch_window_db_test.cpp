/*
 * Drives the batch window with simulated clicks and keys against a real database and checks what a
 * run leaves behind. The tests connect the main window, open the batch window from it and press
 * the produce button; a worker then takes the editor's text one line, or pack, at a time.
 * `template_running` is up while the worker is busy, so results are compared after it falls, or
 * while a held message box or a table lock keeps the run still. `template_finished` marks a run
 * that ended normally, and closing the window refreshes the main window's list only once it is
 * set.
 */
#include "production/batch_window.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "runtime/gbk_text.h"
#include "runtime/ui/qt_text.h"
#include "support/core/openssl_faults.h"
#include "support/gui/main_window_fixture.h"

namespace cdk {
namespace {

using test::MainWindowDbTest;
using Lines = std::vector<std::string>;

// A run puts this text in the status label and on the board as its first line. A run stopped by
// the count limit leaves it in the label.
const std::string kStart = "正在生产CDK，请不要做其他操作...（以免出现错误）";
// Two packs of 10 codes each, the count being the last field. CR LF stands between the lines and
// not after the last, so a full run gives 20 rows and a bar maximum of 2.
const std::string kSample =
    "无色大礼包(单物品)/3037/1/10/50/100/0/10\r\n"
    "无色大礼包(多物品)/3037,3037/1,2/10/50/100/0/10";
const std::string kSampleDone1 = "正在生产[无色大礼包(单物品)] CdK生产，已成功10个";
const std::string kSampleDone2 = "正在生产[无色大礼包(多物品)] CdK生产，已成功10个";
// The status label goes on after this text, so the tests compare only its start, with
// `rfind(kDone, 0) == 0`.
const std::string kDone = "已经完成批量CDK生产任务";
// An upper bound for the largest run here, 70,000 rows. The waits return as soon as the flag
// falls, so a high value costs time only on failure.
constexpr int kRunTimeoutMs = 120000;

// Finds the window's parts by their unit names and turns what they show from GBK into UTF-8, so
// that expectations can be written as plain literals.
class BatchWindowTest : public MainWindowDbTest {
 protected:
  // The order matters: a worker held at a message box cannot end, so the boxes are released before
  // the wait, and the base class takes the windows down last.
  void TearDown() override {
    // A run left going would write into a window torn down under it.
    if (boxes) boxes->release_worker_boxes();
    // EXPECT and not ASSERT, because an ASSERT would return here on a timeout and skip the base
    // class's teardown.
    EXPECT_TRUE(QTest::qWaitFor([] { return !template_running.load(); }, kRunTimeoutMs));
    MainWindowDbTest::TearDown();
  }

  // Goes through the main window's own entry, so a second call while the window exists exercises
  // bringing it forward.
  FormWindow& open() {
    press("删除已领取CDK1");
    FormWindow* w = batch_window();
    EXPECT_NE(w, nullptr);
    return *w;
  }
  // Looked up anew at each call, because closing destroys the window and a reference kept across
  // that would dangle.
  FormWindow& batch() { return *batch_window(); }
  // Takes GBK bytes. Plain ASCII templates are the same in both encodings and are passed without
  // conversion.
  void set_template_gbk(const std::string& gbk) { set_unit_text(batch().unit<TextEditor>("编辑框11"), gbk); }
  void produce() { QTest::mouseClick(batch().unit<QPushButton>("生成CDK按钮"), Qt::LeftButton); }
  // Runs the event loop while it waits, so the window stays alive during the run. A wait straight
  // after produce() relies on the click raising the flag before it returns; a flag raised later
  // would end the wait at once.
  bool wait_idle() { return QTest::qWaitFor([] { return !template_running.load(); }, kRunTimeoutMs); }
  Lines board() {
    Lines out;
    for (const auto& l : batch().unit<DrawingBoard>("画板1")->lines()) out.push_back(utf8_from_gbk(l));
    return out;
  }
  std::string status() { return utf8_from_gbk(unit_text(batch().unit<QLabel>("标签14"))); }
  QProgressBar& bar() { return *batch().unit<QProgressBar>("进度条1"); }
  // Closes the window as the close box does; true when it went away.
  bool close_batch() {
    // QPointer turns null when the object is destroyed, so a window that is merely hidden counts
    // as still there. The wait also lets a deferred delete take place.
    QPointer<FormWindow> w = batch_window();
    w->close();
    return QTest::qWaitFor([&] { return w.isNull(); }, 5000);
  }
  // The title is compared in GBK, the encoding in which the packs were handed over.
  int64_t rows_titled(const std::string& utf8) {
    return admin().row_count("where `CTitle`=" + admin().quote(gbk_from_utf8(utf8)));
  }
};

TEST_F(BatchWindowTest, FormAndTheSampleTemplate) {
  connect_main();
  FormWindow& w = open();
  EXPECT_EQ(w.windowTitle(), qt_utf8("批量新增序列号"));
  EXPECT_EQ(w.parentWidget(), nullptr);
  EXPECT_EQ(unit_text(w.unit<TextEditor>("编辑框11")), gbk_from_utf8(kSample));
  EXPECT_EQ(w.unit<QWidget>("编辑框11")->geometry(), QRect(8, 11, 504, 152));
  EXPECT_EQ(w.unit<QWidget>("画板1")->geometry(), QRect(3, 192, 509, 152));
  EXPECT_EQ(utf8_from_gbk(unit_text(w.unit<QLabel>("标签16"))),
            "CDK类型：0正常 1新手" + std::string(28, ' ') + "多个物品请用“,”隔开");
  EXPECT_EQ(utf8_from_gbk(unit_text(w.unit<QPushButton>("生成CDK按钮"))), "立即生产道具CDK");
  EXPECT_EQ(status(), "");
  EXPECT_EQ(bar().value(), 0);
  EXPECT_FALSE(w.unit<QWidget>("拖放对象1CDK")->isVisible());
  EXPECT_NE(w.findChild<FileDialogUnit*>(QStringLiteral("通用对话框1")), nullptr);
  ASSERT_NE(w.menu_item("导出", "导入"), nullptr);
  EXPECT_FALSE(w.menu_item("导出", "导入")->isVisible());
  ASSERT_NE(w.menu_item("导出", "导出CDK生成格式"), nullptr);
  EXPECT_TRUE(w.menu_item("导出", "导出CDK生成格式")->isVisible());
  EXPECT_TRUE(w.menu("导出")->menuAction()->isVisible());

  // Opening again brings the same window forward with what it holds.
  set_template_gbk(gbk_from_utf8(kSample + "\r\n"));
  // Minimized first, so that the second open() has to restore the window and not just return it.
  w.showMinimized();
  EXPECT_EQ(&open(), &w);
  EXPECT_FALSE(w.isMinimized());
  EXPECT_EQ(unit_text(w.unit<TextEditor>("编辑框11")), gbk_from_utf8(kSample + "\r\n"));

  // The template now ends in CR LF. That adds no third pack: the bar's maximum is still 2.
  produce();
  EXPECT_EQ(status(), kStart);
  ASSERT_TRUE(wait_idle());
  EXPECT_EQ(board(), (Lines{kStart, kSampleDone1, kSampleDone2}));
  EXPECT_EQ(bar().maximum(), 2);
  EXPECT_EQ(bar().value(), 2);
  EXPECT_EQ(status().rfind(kDone, 0), 0u) << status();
  EXPECT_EQ(admin().row_count(), 20);
  // Both packs of one run share a single `CIMEI` value.
  EXPECT_EQ(admin().query_value("select count(distinct `CIMEI`) from `taiwan_dozizu`.`new_cdk`"), "1");
  EXPECT_EQ(rows_titled("无色大礼包(多物品)"), 10);
  EXPECT_TRUE(template_finished.load());
}

TEST_F(BatchWindowTest, LinesTypedInTheEditorEndInCrLf) {
  connect_main();
  open();
  auto* editor = batch().unit<TextEditor>("编辑框11");
  editor->setFocus();
  editor->selectAll();
  QTest::keyClick(editor, Qt::Key_Delete);
  QTest::keyClicks(editor, QStringLiteral("A/1/1/0/0/0/0/2"));
  QTest::keyClick(editor, Qt::Key_Return);
  // The second Return leaves an empty line between the two packs.
  QTest::keyClick(editor, Qt::Key_Return);
  QTest::keyClicks(editor, QStringLiteral("B/1/1/0/0/0/0/3"));
  produce();
  ASSERT_TRUE(wait_idle());
  EXPECT_EQ(board(), (Lines{kStart, "正在生产[A] CdK生产，已成功2个", "正在生产[B] CdK生产，已成功3个"}));
  // The empty line counts towards the maximum but gives no board line and no step, so the bar
  // stops at 2 of 3.
  EXPECT_EQ(bar().maximum(), 3);
  EXPECT_EQ(bar().value(), 2);
}

TEST_F(BatchWindowTest, OverLimitBoxHoldsTheRunWhichRefusesPressesAndClosing) {
  connect_main();
  open();
  // 7000 is the largest count allowed and 7001 the first refused. The last pack is valid and shows
  // that nothing after the refused one is produced.
  set_template_gbk(gbk_from_utf8("A/1/1/0/0/0/0/5\r\nB/1/1/0/0/0/0/7000\r\nC/1/1/0/0/0/0/7001\r\nD/1/1/0/0/0/0/1"));
  // Connecting may show boxes of its own, so the run's box is counted from here.
  const size_t connect_boxes = boxes->box_count();
  // Must come before the press, or the worker's box could be answered before the test has looked
  // at the held state.
  boxes->hold_worker_boxes();
  produce();
  // Waits for the box and not for idleness: the run cannot end while its box is held.
  ASSERT_TRUE(QTest::qWaitFor([&] { return boxes->box_count() == connect_boxes + 1; }, kRunTimeoutMs));
  const Lines before_answer{kStart, "正在生产[A] CdK生产，已成功5个", "正在生产[B] CdK生产，已成功7000个"};
  EXPECT_EQ(board(), before_answer);
  EXPECT_TRUE(template_running.load());

  produce();
  QTest::keyClick(&batch(), Qt::Key_Escape);
  EXPECT_TRUE(batch().isVisible());
  EXPECT_FALSE(batch().close());
  EXPECT_TRUE(batch().isVisible());
  EXPECT_EQ(board(), before_answer) << "the second press started nothing";

  boxes->release_worker_boxes();
  ASSERT_TRUE(wait_idle());
  ASSERT_EQ(boxes->boxes().size(), connect_boxes + 1);
  const auto box = boxes->boxes().back();
  EXPECT_EQ(box.text, "一次不能大于7000");
  EXPECT_EQ(box.icon, MessageIcon::Error);
  EXPECT_EQ(box.buttons, MessageButtons::Ok);
  EXPECT_TRUE(box.from_worker);
  Lines after = before_answer;
  after.push_back("制作失败！超出规定最大数值");
  EXPECT_EQ(board(), after);
  // The limit ends the run early, so the done text never replaces the start text and the finished
  // flag stays down.
  EXPECT_EQ(status(), kStart);
  EXPECT_EQ(bar().maximum(), 4);
  // Only the packs for A and B moved the bar; the refused pack and the one behind it did not.
  EXPECT_EQ(bar().value(), 2);
  EXPECT_EQ(rows_titled("A"), 5);
  EXPECT_EQ(rows_titled("B"), 7000);
  EXPECT_EQ(admin().row_count(), 7005);
  EXPECT_FALSE(template_finished.load());
  EXPECT_TRUE(close_batch());
}

TEST_F(BatchWindowTest, ClosingRefreshesTheListsOnlyOnceARunHasEndedNormally) {
  connect_main();
  ASSERT_EQ(unredeemed().row_count(), 0);
  open();
  // One pack over the limit: the run ends without raising the finished flag, which the first close
  // needs to find down.
  set_template_gbk(gbk_from_utf8("A/1/1/0/0/0/0/7001"));
  produce();
  ASSERT_TRUE(wait_idle());
  // Rows put in directly by the test, so only a refresh can bring them into the main window's
  // list.
  admin().insert_codes(3, "T");
  ASSERT_TRUE(close_batch());
  EXPECT_EQ(unredeemed().row_count(), 0);

  // A new window shows the form's initial contents again.
  open();
  EXPECT_EQ(unit_text(batch().unit<TextEditor>("编辑框11")), gbk_from_utf8(kSample));
  EXPECT_EQ(board(), Lines{});
  EXPECT_EQ(status(), "");
  EXPECT_EQ(bar().value(), 0);
  produce();
  ASSERT_TRUE(wait_idle());
  // Producing alone does not touch the list; the refresh comes with the close.
  EXPECT_EQ(unredeemed().row_count(), 0);
  ASSERT_TRUE(close_batch());
  // The 3 rows inserted above and the sample's 20.
  EXPECT_EQ(unredeemed().row_count(), 23);

  // The flag stays: a later window that produced nothing refreshes too.
  open();
  admin().insert_codes(1, "T");
  ASSERT_TRUE(close_batch());
  EXPECT_EQ(unredeemed().row_count(), 24);
}

TEST_F(BatchWindowTest, WindowThreadKeepsServingEventsDuringALongRun) {
  connect_main();
  open();
  std::string text;
  for (int i = 0; i < 10; ++i) text += "P" + std::to_string(i) + "/3037/1/0/0/0/0/7000\r\n";
  set_template_gbk(text);
  int ticks_while_running = 0;
  int ticks_between_packs = 0;
  QTimer timer;
  // The timer fires on the window's thread, so a tick during the run shows that this thread is not
  // blocked by the worker.
  QObject::connect(&timer, &QTimer::timeout, &timer, [&] {
    if (!template_running.load()) return;
    ++ticks_while_running;
    size_t shown = batch().unit<DrawingBoard>("画板1")->lines().size();
    // The full board has 11 lines, the start text and ten packs. 3 to 10 lines mean at least two
    // packs are shown and at least one is still to come, so the board fills during the run and not
    // at its end.
    if (shown > 2 && shown < 11) ++ticks_between_packs;
  });
  timer.start(1);
  produce();
  ASSERT_TRUE(wait_idle());
  timer.stop();
  EXPECT_GT(ticks_while_running, 0);
  EXPECT_GT(ticks_between_packs, 0);
  EXPECT_EQ(board().size(), 11u);
  EXPECT_EQ(bar().value(), 10);
  EXPECT_EQ(admin().row_count(), 70000);
}

TEST_F(BatchWindowTest, BadInputGivesItsBoardLinesWithoutHarm) {
  // 100 lines of 100 KiB without a field separator give 100 format errors; the sample behind them
  // must still produce its 20 rows.
  std::string ten_mb;
  for (int i = 0; i < 100; ++i) ten_mb += std::string(100 * 1024, 'x') + "\r\n";
  ten_mb += gbk_from_utf8(kSample);
  const std::string bad = "制作失败！礼包格式错误";
  struct Case {
    std::string name;
    std::string gbk;
    Lines board;  // after the start text
    std::vector<std::string> boxes;
    int64_t rows;
  };
  // The garbage text is given its length because it holds a zero byte, at which a plain literal
  // would end. A failed or malformed pack lets the next one run, while a count over the limit ends
  // the run, so the huge number leaves no row for B. Bare LF does not split lines: both packs are
  // read as one malformed line.
  std::vector<Case> cases = {
      {"garbage bytes", std::string("\x81\xFF\x00\x7F\r\n\x80\x80\xFF\xFE\xA3", 11), {bad, bad}, {}, 0},
      {"bytes that are no GBK in a pack", "\xFF\x80/1/1/0/0/0/0/1\r\nB/1/1/0/0/0/0/1",
       {"制作失败！", "正在生产[B] CdK生产，已成功1个"}, {}, 1},
      {"huge number", "A/1/1/0/0/0/0/99999999999999999999\r\nB/1/1/0/0/0/0/1",
       {"制作失败！超出规定最大数值"}, {"一次不能大于7000"}, 0},
      {"full-width digits", gbk_from_utf8("A/1/1/0/0/0/0/１０"), {"正在生产[A] CdK生产，已成功１０个"}, {}, 10},
      {"LF line ends", gbk_from_utf8("A/1/1/0/0/0/0/1\nB/1/1/0/0/0/0/1"), {bad}, {}, 0},
      {"ten megabytes", ten_mb, Lines(100, bad), {}, 20},
  };
  cases.back().board.push_back(kSampleDone1);
  cases.back().board.push_back(kSampleDone2);

  connect_main();
  open();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    admin().truncate();
    // The window stays open over all cases and its board keeps the earlier runs' lines, so each
    // case compares only what came after this point. The boxes are treated likewise.
    size_t board_before = board().size();
    size_t boxes_before = boxes->box_count();
    set_template_gbk(c.gbk);
    produce();
    ASSERT_TRUE(wait_idle());
    Lines shown = board();
    // Stops the test before the index below could go past the end of the board.
    ASSERT_GT(shown.size(), board_before);
    EXPECT_EQ(shown[board_before], kStart);
    EXPECT_EQ(Lines(shown.begin() + static_cast<long>(board_before) + 1, shown.end()), c.board);
    auto texts = boxes->texts();
    EXPECT_EQ(std::vector<std::string>(texts.begin() + static_cast<long>(boxes_before), texts.end()), c.boxes);
    EXPECT_EQ(admin().row_count(), c.rows);
  }
}

TEST_F(BatchWindowTest, DroppedConnectionFailsEachPackAndTheRunEndsNormally) {
  connect_main();
  // The highest id is the session this user opened last. It is read after connecting, so the
  // session killed is the program's own.
  std::string id = admin().query_value("select id from information_schema.processlist where user='" +
                                       settings().user + "' order by id desc limit 1");
  admin().kill_connection(std::stoull(id));
  const size_t connect_boxes = boxes->box_count();
  open();
  produce();
  ASSERT_TRUE(wait_idle());
  EXPECT_EQ(board(), (Lines{kStart, "制作失败！", "制作失败！"}));
  EXPECT_EQ(status().rfind(kDone, 0), 0u) << status();
  EXPECT_EQ(bar().maximum(), 2);
  // Packs that fail do not make the run abnormal: it goes through the template, shows the done
  // text and raises the flag, without a message box.
  EXPECT_TRUE(template_finished.load());
  EXPECT_EQ(boxes->box_count(), connect_boxes);
  EXPECT_TRUE(close_batch());
}

TEST_F(BatchWindowTest, APackTooLargeForTheServerFailsAndTheNextPackGoesIn) {
  connect_main();
  const std::string id = admin().query_value("select id from information_schema.processlist where user='" +
                                             settings().user + "' order by id desc limit 1");
  open();
  // A field of 10 MB in 7000 rows once made the statement's builder ask for tens of GB.
  set_template_gbk("A/" + std::string(10 << 20, '1') + "/1/0/0/0/0/7000\r\nB/1/1/0/0/0/0/3");
  produce();
  ASSERT_TRUE(wait_idle());
  EXPECT_EQ(board(), (Lines{kStart, "制作失败！", "正在生产[B] CdK生产，已成功3个"}));
  EXPECT_EQ(status().rfind(kDone, 0), 0u) << status();
  EXPECT_EQ(admin().row_count(), 3);
  // An unchanged id rules out that the second pack went in over a new connection.
  EXPECT_EQ(admin().query_value("select id from information_schema.processlist where user='" + settings().user +
                                "' order by id desc limit 1"),
            id)
      << "the same session took the second pack";
}

TEST_F(BatchWindowTest, TheBarShowsTheNewRunFromItsStart) {
  connect_main();
  open();
  produce();  // the sample: the bar ends at 2 of 2
  ASSERT_TRUE(wait_idle());
  ASSERT_EQ(bar().value(), 2);

  // Three packs and then one, so the new maximum is once above and once below the one left by the
  // run before.
  for (const std::string& text : {std::string("C/1/1/0/0/0/0/1\r\nD/1/1/0/0/0/0/1\r\nE/1/1/0/0/0/0/1"),
                                  std::string("F/1/1/0/0/0/0/1")}) {
    SCOPED_TRACE(text);
    set_template_gbk(text);
    // The table lock holds the run's first pack until the bar has been looked at.
    admin().exec("lock tables `taiwan_dozizu`.`new_cdk` write");
    produce();
    // Counts this user's inserts that are waiting for a lock; 1 means the run has begun and its
    // first pack is stuck.
    const std::string waiting = "select count(*) from information_schema.processlist where user='" +
                                settings().user + "' and info like 'insert into%' and state like '%lock%'";
    const bool blocked = QTest::qWaitFor([&] { return admin().query_value(waiting) == "1"; }, 30000);
    // Read into locals while the lock still holds. The checks follow the unlock, so a failed one
    // cannot leave the table locked.
    const int maximum = bar().maximum();
    const int value = bar().value();
    admin().exec("unlock tables");
    ASSERT_TRUE(blocked);
    EXPECT_EQ(value, 0);
    // Line breaks plus one: 2 + 1 = 3 for the first text and 0 + 1 = 1 for the second.
    EXPECT_EQ(maximum, static_cast<int>(std::count(text.begin(), text.end(), '\n')) + 1);
    ASSERT_TRUE(wait_idle());
    EXPECT_EQ(bar().value(), bar().maximum());
  }
}

TEST_F(BatchWindowTest, AFailingRandomGeneratorFailsEachPackAndTheRunEnds) {
  connect_main();
  open();
  {
    // The fault lasts until the end of this block, so the wait for the run's end has to be inside
    // it.
    test::RandomGeneratorFails failing;
    produce();
    ASSERT_TRUE(wait_idle());
  }
  EXPECT_EQ(board(), (Lines{kStart, "制作失败！", "制作失败！"}));
  EXPECT_EQ(status().rfind(kDone, 0), 0u) << status();
  // Failed packs do not move the bar, though the run itself ends normally.
  EXPECT_EQ(bar().value(), 0);
  EXPECT_EQ(admin().row_count(), 0);
  EXPECT_TRUE(template_finished.load());
  // Nothing is left locked: the next run produces and the window closes.
  produce();
  ASSERT_TRUE(wait_idle());
  EXPECT_EQ(admin().row_count(), 20);
  EXPECT_TRUE(close_batch());
}

}  // namespace
}  // namespace cdk
