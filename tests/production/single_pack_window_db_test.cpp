#include "production/single_pack_window.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
#include <regex>
#include <string>
#include <vector>

#include "production/batch_window.h"
#include "production/cdk_generators.h"
#include "runtime/gbk_text.h"
#include "runtime/local_clock.h"
#include "support/core/openssl_faults.h"
#include "support/gui/main_window_fixture.h"

namespace cdk {
namespace {

using test::DbRow;
using test::MainWindowDbTest;
using Texts = std::vector<std::string>;

// Used with regex_match, which must cover the whole string: 27 or 29 digits fail, and so do
// lower-case ones.
const std::regex kHashCode("[0-9A-F]{28}");

class SinglePackWindowDbTest : public MainWindowDbTest {
 protected:
  void SetUp() override {
    MainWindowDbTest::SetUp();
    // A fatal assertion in the base returns just from the base's own SetUp, so without this check
    // the connect would run on a half-built fixture.
    if (HasFatalFailure()) return;
    connect_main();
    press("删除已领取CDK1");
    ASSERT_NE(batch_window(), nullptr);
    // Taken last, so that boxes raised while connecting and opening the window stay out of the
    // count.
    connect_boxes_ = boxes->box_count();
  }
  // The window must be gone before the base takes down what it stands on. The QPointer turns null
  // when the object is destroyed; if no window was opened it is null already and the wait ends at
  // once.
  void TearDown() override {
    QPointer<FormWindow> w = batch_window();
    if (w) w->close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.isNull(); }, 5000));
    MainWindowDbTest::TearDown();
  }

  // Valid just while the batch window is open; SetUp has asserted that it is.
  FormWindow& win() { return *batch_window(); }
  // A text set this way does not count as an operator's edit, so setting 编辑框3 leaves the other
  // lists alone. Use type_into where the refill matters.
  void set(const char* name, const std::string& utf8) {
    set_unit_text(win().unit<QLineEdit>(name), gbk_from_utf8(utf8));
  }
  std::string text(const char* name) { return utf8_from_gbk(unit_text(win().unit<QWidget>(name))); }
  void click(const char* button) { QTest::mouseClick(win().unit<QPushButton>(button), Qt::LeftButton); }
  // The box the last press showed (each action shows one); every text since the connect.
  std::string last_box() { return boxes->box_count() > connect_boxes_ ? boxes->texts().back() : std::string(); }
  size_t boxes_shown() { return boxes->box_count() - connect_boxes_; }

  // Gives an empty string when nothing has the focus, which matches no unit.
  std::string focused_name() {
    QWidget* f = QApplication::focusWidget();
    return f ? f->objectName().toStdString() : std::string();
  }
  // Moves the focus with Tab until the unit has it, as the operator reaches the form.
  void tab_to(const char* unit) {
    // The window has 18 tab stops, so 40 presses go round more than twice before the search gives
    // up.
    for (int i = 0; i < 40 && focused_name() != unit; ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(focused_name(), unit);
  }
  // Reaches the field by Tab, selects what it holds and types over it.
  void type_into(const char* unit, const char* typed) {
    tab_to(unit);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    // Typing an empty string would send no key and leave the selected text in place, so clearing
    // needs Delete.
    if (*typed) {
      QTest::keyClicks(QApplication::focusWidget(), QString::fromUtf8(typed));
    } else {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
    }
  }
  void press_by_keyboard(const char* button) {
    tab_to(button);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
  }

  // The BatchId's form without its drawn digit, for every second from `from` to now.
  static std::vector<std::string> date_parts_since(const LocalDateTime& from) {
    // Two candidates come out, the id at `from` and the id at the call, so a press that crosses
    // into the next second still finds its match.
    std::vector<std::string> out;
    for (const LocalDateTime& t : {from, current_local_date_time()}) {
      std::string id = make_date_batch_id(t);
      id.pop_back();
      out.push_back(id);
    }
    return out;
  }
  static bool has(const std::vector<std::string>& texts, const std::string& t) {
    return std::find(texts.begin(), texts.end(), t) != texts.end();
  }

  size_t connect_boxes_ = 0;
};

// Follows two item rows from the keyboard to the table. Each list column must hold the two rows'
// texts joined with a comma, in the order the rows were added.
TEST_F(SinglePackWindowDbTest, RowsOfTheItemListReachedAndFilledByKeyboard) {
  win().activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&win()));
  win().unit<QWidget>("编辑框11")->setFocus();

  // The codes come first because typing them refills the other six lists; anything typed earlier
  // would be overwritten.
  type_into("编辑框3", "3037");
  EXPECT_EQ(text("编辑框4"), "1");
  type_into("编辑框9", "4");
  type_into("编辑框10", "6");
  type_into("编辑框7", "5");
  type_into("编辑框6", "3");
  type_into("编辑框5", "2");
  press_by_keyboard("按钮1");
  // Typed key by key, the text passes through "36,". A trailing empty code raises no box, which is
  // why the count is still zero further down.
  type_into("编辑框3", "36,37");
  EXPECT_EQ(text("编辑框5"), "0,0");
  // The type may be empty. Joined to the first row's "4" it gives "4,", so the separator stays
  // even when there is nothing after it.
  type_into("编辑框9", "");
  type_into("编辑框10", "1,");
  type_into("编辑框7", "11,12");
  type_into("编辑框6", "9,10");
  type_into("编辑框5", "7,8");
  type_into("编辑框4", "2,3");
  press_by_keyboard("按钮1");
  ASSERT_EQ(win().unit<ReportList>("超级列表框1")->row_count(), 2);
  type_into("编辑框8", "3");
  type_into("编辑框2", "123");
  tab_to("组合框1");
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
  ASSERT_EQ(combo_selected_index(win().unit<QComboBox>("组合框1")), 1);
  set("编辑框1", "礼包'運\\");
  ASSERT_EQ(boxes_shown(), 0u);

  // Read before the press; together with the time after it this brackets the moment the id was
  // made.
  const LocalDateTime before = current_local_date_time();
  press_by_keyboard("按钮3");
  EXPECT_EQ(last_box(), "成功生成3条CdKey");
  EXPECT_EQ(boxes_shown(), 1u);

  const std::vector<DbRow> rows = admin().rows();
  ASSERT_EQ(rows.size(), 3u);
  const std::string batch_id = rows[0].at("CIMEI").value_or("");
  EXPECT_TRUE(std::regex_match(batch_id, std::regex("[0-9]{6,11}"))) << batch_id;
  // The last digit is drawn at random, so only what stands before it can be predicted.
  EXPECT_TRUE(has(date_parts_since(before), batch_id.substr(0, batch_id.size() - 1))) << batch_id;
  std::set<std::string> codes;
  for (const DbRow& r : rows) {
    EXPECT_EQ(r.at("CIMEI"), batch_id);
    EXPECT_EQ(r.at("CRenum"), "1");
    // The quote and the backslash, also as the trail byte of 運, must reach the table unchanged, so
    // this fails if the statement is escaped without regard to GBK.
    EXPECT_EQ(r.at("CTitle"), gbk_from_utf8("礼包'運\\"));
    const std::string code = r.at("CCdk").value_or("");
    EXPECT_TRUE(std::regex_match(code, kHashCode)) << code;
    codes.insert(code);
    // "3037" from the first row and "36,37" from the second.
    EXPECT_EQ(r.at("CCode"), "3037,36,37");
    EXPECT_EQ(r.at("CNumber"), "1,2,3");
    EXPECT_EQ(r.at("CStreng"), "2,7,8");
    EXPECT_EQ(r.at("CForging"), "3,9,10");
    EXPECT_EQ(r.at("CRedtype"), "4,");
    EXPECT_EQ(r.at("CRednum"), "5,11,12");
    EXPECT_EQ(r.at("CLock"), "6,1,");
    EXPECT_EQ(r.at("CGold"), "123");
    EXPECT_EQ(r.at("CDdian"), "0");
    EXPECT_EQ(r.at("CDbi"), "0");
    EXPECT_EQ(r.at("CReward"), "0");
  }
  // A set drops duplicates, so three entries mean three different codes.
  EXPECT_EQ(codes.size(), 3u);
  // Nothing is cleared, and the main window is not refreshed on closing.
  EXPECT_EQ(win().unit<ReportList>("超级列表框1")->row_count(), 2);
  EXPECT_EQ(text("编辑框4"), "2,3");
  EXPECT_FALSE(template_finished.load());
}

// 按钮4 copies the fields into the columns unchecked: letters go in where numbers are usual, and
// "3037,36," keeps its trailing comma.
TEST_F(SinglePackWindowDbTest, SingleGenerationStoresTheFieldsAsTyped) {
  set("编辑框1", "T");
  set("编辑框2", "g");
  set("编辑框3", "3037,36,");
  set("编辑框4", "1,2,");
  set("编辑框5", "s");
  set("编辑框6", "f");
  set("编辑框9", "t");
  set("编辑框7", "v");
  set("编辑框10", "l");
  set("编辑框8", "2");
  click("按钮1");  // the item list is not consulted
  set("编辑框3", "3037,36,");
  // The id starts with a ten-digit timestamp. Reading the clock on both sides of the press allows
  // for a second that turns over in between.
  const std::string before = make_unix_timestamp_text(true);
  click("按钮4");
  const std::string after = make_unix_timestamp_text(true);
  EXPECT_EQ(last_box(), "成功生成2条CdKey");

  const std::vector<DbRow> rows = admin().rows();
  ASSERT_EQ(rows.size(), 2u);
  const std::string batch_id = rows[0].at("CIMEI").value_or("");
  ASSERT_EQ(batch_id.size(), 11u);
  EXPECT_TRUE(batch_id.substr(0, 10) == before || batch_id.substr(0, 10) == after) << batch_id;
  for (const DbRow& r : rows) {
    EXPECT_EQ(r.at("CIMEI"), batch_id);
    // The type box was not touched, so its first item, with value 0, is stored.
    EXPECT_EQ(r.at("CRenum"), "0");
    EXPECT_EQ(r.at("CTitle"), "T");
    EXPECT_TRUE(std::regex_match(r.at("CCdk").value_or(""), kHashCode));
    EXPECT_EQ(r.at("CCode"), "3037,36,");
    EXPECT_EQ(r.at("CNumber"), "1,2,");
    EXPECT_EQ(r.at("CStreng"), "s");
    EXPECT_EQ(r.at("CForging"), "f");
    EXPECT_EQ(r.at("CRedtype"), "t");
    EXPECT_EQ(r.at("CRednum"), "v");
    EXPECT_EQ(r.at("CLock"), "l");
    EXPECT_EQ(r.at("CGold"), "g");
    EXPECT_EQ(r.at("CDdian"), "0");
    EXPECT_EQ(r.at("CDbi"), "0");
  }
  EXPECT_NE(rows[0].at("CCdk"), rows[1].at("CCdk"));

  // Refused: more than ten codes, an empty code. An empty codes field is not refused.
  admin().truncate();
  set("编辑框3", "1,2,3,4,5,6,7,8,9,10,11");
  click("按钮4");
  EXPECT_EQ(last_box(), "错误 麻痹都给你说了不准超过10个道具，眼瞎是不是？？？还要生成？？？生成个打大几吧...");
  set("编辑框3", "3037,,36");
  click("按钮4");
  EXPECT_EQ(last_box(), "眼瞎？？？？？？？？？输入了一个空代码看不见？？？？？？？？？还要生成？？？生成个打大几吧...");
  EXPECT_EQ(admin().row_count(), 0);
  set("编辑框3", "");
  click("按钮4");
  EXPECT_EQ(last_box(), "成功生成2条CdKey");
  // The comparison is with optionals, so it also proves that the column holds an empty text and
  // not NULL.
  EXPECT_EQ(admin().column("CCode"), (std::vector<std::optional<std::string>>{"", ""}));
}

TEST_F(SinglePackWindowDbTest, CountsWithoutRowsAndAnEmptyList) {
  click("按钮3");
  EXPECT_EQ(last_box(), "至少添加一条物品");
  EXPECT_EQ(boxes_shown(), 1u);
  // One row in the list gets 按钮3 past its check for an empty list, so the loop below tests the
  // count alone.
  click("按钮1");

  struct Case {
    std::string count;
    int64_t rows;
  };
  // A pasted full-width number counts as its half-width form.
  const std::vector<Case> cases = {{"0", 0}, {"-3", 0}, {"", 0}, {"x5", 0}, {"３", 3}, {"2个", 2}};
  for (const char* button : {"按钮3", "按钮4"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(button) + " " + c.count);
      admin().truncate();
      set("编辑框8", c.count);
      click(button);
      EXPECT_EQ(last_box(), "成功生成" + std::to_string(c.rows) + "条CdKey");
      EXPECT_EQ(admin().row_count(), c.rows);
    }
  }
}

TEST_F(SinglePackWindowDbTest, ALostConnectionInsertsNothingAndSaysSo) {
  // Session ids rise, so the highest one for this user is the newest, the program's own.
  std::string id = admin().query_value("select id from information_schema.processlist where user='" +
                                       settings().user + "' order by id desc limit 1");
  admin().kill_connection(std::stoull(id));
  set("编辑框8", "3");
  click("按钮1");
  for (const char* button : {"按钮3", "按钮4"}) {
    SCOPED_TRACE(button);
    // A dead session is reported as zero codes made, not as the failure text that a broken digest
    // gives.
    click(button);
    EXPECT_EQ(last_box(), "成功生成0条CdKey");
  }
  EXPECT_EQ(admin().row_count(), 0);
}

TEST_F(SinglePackWindowDbTest, AStatementTooLargeForTheServerIsNoSuccessAndTheSessionStays) {
  // Kept for the comparison at the end: a quiet reconnect would put a new, higher id first in this
  // order.
  const std::string id = admin().query_value("select id from information_schema.processlist where user='" +
                                             settings().user + "' order by id desc limit 1");
  set("编辑框8", "2");
  click("按钮1");
  set("编辑框1", std::string(17 << 20, 'T'));  // beyond the 16 MiB packet of the server
  // 17 << 20 is 17825792 bytes of title against the 16777216 of 16 MiB, so a single row is already
  // too large.
  for (const char* button : {"按钮3", "按钮4"}) {
    SCOPED_TRACE(button);
    click(button);
    EXPECT_EQ(last_box(), "成功生成0条CdKey");
  }
  EXPECT_EQ(admin().row_count(), 0);
  set("编辑框1", "T");
  click("按钮4");
  EXPECT_EQ(last_box(), "成功生成2条CdKey");
  EXPECT_EQ(admin().query_value("select id from information_schema.processlist where user='" + settings().user +
                                "' order by id desc limit 1"),
            id)
      << "the same session took the next action";
}

TEST_F(SinglePackWindowDbTest, TwoActionsUnderOneBatchIdMakeDifferentCodes) {
  set("编辑框8", "2");
  click("按钮1");
  // Eleven actions in one second must share a BatchId (ten digits); keep pressing until two do.
  for (const char* button : {"按钮3", "按钮4"}) {
    SCOPED_TRACE(button);
    // Each button starts from an empty table, so the distinct counts below belong to its own
    // presses.
    admin().truncate();
    bool shared = false;
    for (int i = 0; i < 500 && !shared; ++i) {
      click(button);
      ASSERT_EQ(last_box(), "成功生成2条CdKey");
      // By now i + 1 presses have been made, so i or fewer distinct ids mean that two share one.
      // With i = 1, two presses and one id end the loop.
      shared = std::stoi(admin().query_value("select count(distinct `CIMEI`) from `taiwan_dozizu`.`new_cdk`")) <= i;
    }
    ASSERT_TRUE(shared) << "no two actions shared a BatchId";
    // As many distinct codes as rows: no code repeats, not even between the actions under one id.
    EXPECT_EQ(admin().query_value("select count(*) from `taiwan_dozizu`.`new_cdk`"),
              admin().query_value("select count(distinct `CCdk`) from `taiwan_dozizu`.`new_cdk`"));
  }
}

TEST_F(SinglePackWindowDbTest, AFailedDigestOrGeneratorFailsTheAction) {
  set("编辑框8", "3");
  click("按钮1");
  for (int fault = 0; fault < 2; ++fault) {
    SCOPED_TRACE(fault == 0 ? "no digest" : "no random bytes");
    // The fault lasts as long as its object, to the end of this pass; that is why the final press
    // after the loop works again.
    std::optional<test::DigestsUnavailable> no_md5;
    std::optional<test::RandomGeneratorFails> no_random;
    if (fault == 0)
      no_md5.emplace();
    else
      no_random.emplace();
    for (const char* button : {"按钮3", "按钮4"}) {
      SCOPED_TRACE(button);
      const size_t shown = boxes_shown();
      click(button);
      EXPECT_EQ(boxes_shown(), shown + 1);
      EXPECT_EQ(last_box(), "制作失败！");
    }
  }
  // Three codes were asked for each time, and none may be left from an action that failed.
  EXPECT_EQ(admin().row_count(), 0);
  click("按钮4");
  EXPECT_EQ(last_box(), "成功生成3条CdKey");
}

// The two generators of the single-pack form: "生成序列号" from the item list, "单量生成" from the fields.
const char* const kGenerators[] = {"按钮3", "按钮4"};

class SinglePackLostSessionTest : public SinglePackWindowDbTest {
 protected:
  void TearDown() override {
    admin().exec("drop trigger if exists `taiwan_dozizu`.`refuse_insert`");
    SinglePackWindowDbTest::TearDown();
  }
  int64_t inserts_run() {
    return std::stoll(admin().query_value(
        "select variable_value from information_schema.global_status where variable_name='COM_INSERT'"));
  }
};

TEST_F(SinglePackLostSessionTest, ALostSessionEndsTheRunAtItsFirstStatement) {
  click("按钮1");  // one item row, for "生成序列号"
  set("编辑框8", "99999999999");  // read as 2147483647
  admin().kill_connection(std::stoull(admin().query_value(
      "select id from information_schema.processlist where user='" + settings().user + "' order by id desc limit 1")));
  for (const char* button : kGenerators) {
    SCOPED_TRACE(button);
    const size_t before = boxes->box_count();
    click(button);
    ASSERT_EQ(boxes->box_count(), before + 1);
    EXPECT_EQ(boxes->texts().back(), "成功生成0条CdKey");
  }
  EXPECT_EQ(admin().row_count(), 0);
}

TEST_F(SinglePackLostSessionTest, AStatementRefusedForItsContentDoesNotEndTheRun) {
  // Every fourth INSERT of the tool's session, from its second on, is refused.
  admin().exec("create trigger `taiwan_dozizu`.`refuse_insert` before insert on `taiwan_dozizu`.`new_cdk` "
               "for each row begin set @cdk_inserts = coalesce(@cdk_inserts, 0) + 1; "
               "if @cdk_inserts % 4 = 2 then signal sqlstate '45000' set message_text='refused'; end if; end");
  click("按钮1");
  set("编辑框8", "4");
  for (const char* button : kGenerators) {
    SCOPED_TRACE(button);
    const int64_t inserts = inserts_run();
    click(button);
    EXPECT_EQ(boxes->texts().back(), "成功生成3条CdKey");
    EXPECT_EQ(inserts_run() - inserts, 4) << "every code was tried";
  }
  EXPECT_EQ(admin().row_count(), 6);
}

}  // namespace
}  // namespace cdk
