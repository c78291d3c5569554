#include <QAction>

#include <gtest/gtest.h>

#include "browser/code_details_window.h"
#include "runtime/gbk_text.h"
#include "support/gui/main_window_fixture.h"

namespace cdk {
namespace {

class CodeDetailsTest : public test::MainWindowDbTest {
 protected:
  // Clears the selection first, so rows chosen by an earlier call cannot take part in the next
  // press.
  void select(ReportList& list, std::initializer_list<int> rows) {
    list.clearSelection();
    for (int r : rows) list.select_row(r, true);
  }
  void choose_menu_item(const char* menu, const char* item) { main().menu_item(menu, item)->trigger(); }
  // Gives an empty text while no box has been shown, because back() on an empty list is undefined.
  std::string last_text() { return boxes->boxes().empty() ? std::string() : boxes->boxes().back().text; }
  std::string last_gbk() { return boxes->boxes().empty() ? std::string() : boxes->boxes().back().gbk; }
  // The caller picks the list through the reward: "0" makes the row unredeemed, an account id such
  // as "888" makes it redeemed. The returned id is the number the message must show.
  int64_t insert_two_item_code(const std::string& reward) {
    return admin().insert_row({{"CTitle", gbk_from_utf8("新手礼包")},
                               {"CCdk", "ABCDEFGHIJKLMNOPQRSTUVWXYZ12"},
                               {"CCode", "1234,5678"},
                               {"CNumber", "5,1"},
                               {"CStreng", "10,0"},
                               {"CForging", "0,0"},
                               {"CRedtype", "3,0"},
                               {"CRednum", "20,0"},
                               {"CLock", "1,0"},
                               {"CGold", "100"},
                               {"CDdian", "7"},
                               {"CDbi", "8"},
                               {"CReward", reward}});
  }
  // Must agree with the values of insert_two_item_code. The record stores 7 as CDdian and 8 as
  // CDbi, so the D币 line shows 8 and the D点 line shows 7.
  static std::string two_item_message(int64_t cid, const char* state) {
    return gbk_from_utf8("　编号：" + std::to_string(cid) +
                         "\r\n　标题：新手礼包\r\n序列号：ABCDEFGHIJKLMNOPQRSTUVWXYZ12"
                         "\r\n　物品：1234【5个，强化10，力量增幅20，已封装】"
                         "\r\n　物品：5678【1个，未封装】"
                         "\r\n　金币：100\r\n　D币：8\r\n　D点：7\r\n　状态：" +
                         state);
  }
};

// The two records differ only in reward and id, so the redeemed message proves that the menu item
// read the redeemed list and its state. The comparison is on GBK bytes, which also covers the
// spaces and line ends.
TEST_F(CodeDetailsTest, TwoItemsByteForByteFromEitherListAndItsMenu) {
  const int64_t unredeemed_cid = insert_two_item_code("0");
  const int64_t redeemed_cid = insert_two_item_code("888");
  connect_main();
  select(unredeemed(), {0});
  press("按钮5");
  EXPECT_EQ(last_gbk(), two_item_message(unredeemed_cid, "未兑换"));
  EXPECT_EQ(last_gbk().substr(0, 2), "\xA1\xA1") << "an ideographic space";
  EXPECT_EQ(boxes->boxes().back().buttons, MessageButtons::Ok);
  EXPECT_EQ(boxes->boxes().back().icon, MessageIcon::None);

  choose_menu_item("正常右键", "查看详情");
  EXPECT_EQ(last_gbk(), two_item_message(unredeemed_cid, "未兑换"));

  choose_tab(1);
  select(redeemed(), {0});
  choose_menu_item("兑换右键", "查看详情");
  EXPECT_EQ(last_gbk(), two_item_message(redeemed_cid, "888兑换"));
}

// Records with unusual lists, stored in the database and read back through the window. The second
// has two codes but one strengthening entry, so the error text replaces the whole message.
TEST_F(CodeDetailsTest, EdgeRecords) {
  struct Case {
    const char* codes;
    const char* streng;
    const char* redtype;
    const char* shown;  // UTF-8: the item lines with their CR LF, or the whole message when it has no labels
  };
  const Case cases[] = {
      {"", "", "", ""},
      {"1,2", "0", "0,0", "CdKey错误！"},
      {"1,2,", "0,0", "0,0", "\r\n　物品：1【1个，未封装】\r\n　物品：2【1个，未封装】"},
      {"9,8", "00,0", "0,5", "\r\n　物品：9【1个，强化00，未封装】\r\n　物品：8【1个，未封装】"},
  };
  for (const Case& c : cases) {
    // A record without codes needs empty lists everywhere, since even a single entry would make
    // the lists unequal.
    const std::string counts = c.codes[0] ? "1,1" : "";
    const std::string zeros = c.codes[0] ? "0,0" : "";
    admin().insert_row({{"CTitle", "T"}, {"CCdk", "CODE"}, {"CCode", c.codes}, {"CNumber", counts},
                        {"CStreng", c.streng}, {"CForging", zeros}, {"CRedtype", c.redtype}, {"CRednum", "4,4"},
                        {"CLock", zeros}, {"CGold", "1"}, {"CDdian", "2"}, {"CDbi", "3"}});
  }
  // The lists of the empty case are all empty except CRednum: make it so.
  admin().exec("update `taiwan_dozizu`.`new_cdk` set `CRednum`='' where `CID`=1");
  connect_main();
  ASSERT_EQ(unredeemed().row_count(), 4);
  // The cases were inserted in order, so case i has the id i + 1. With four rows and the newest on
  // top, case 0 is in row 3 and case 3 in row 0.
  for (int i = 0; i < 4; ++i) {
    const Case& c = cases[i];
    select(unredeemed(), {3 - i});  // newest first
    press("按钮5");
    const std::string shown = c.shown;
    // The error message carries no labels and is compared on its own; the other texts are placed
    // between the code line and the gold line.
    if (shown.starts_with("CdKey")) {
      EXPECT_EQ(last_text(), shown) << c.codes;
      continue;
    }
    EXPECT_EQ(last_text(), "　编号：" + std::to_string(i + 1) + "\r\n　标题：T\r\n序列号：CODE" + shown +
                               "\r\n　金币：1\r\n　D币：3\r\n　D点：2\r\n　状态：未兑换")
        << c.codes;
  }
}

// The steps build on each other: the selection made for the three rows is still in place when the
// record is deleted and when the tab changes.
TEST_F(CodeDetailsTest, SelectionRules) {
  // Before connecting, through a menu: nothing is selected.
  choose_menu_item("正常右键", "查看详情");
  EXPECT_EQ(last_text(), "请先选中一条CdKey");
  admin().insert_codes(5, "T");
  connect_main();
  press("按钮5");
  EXPECT_EQ(last_text(), "请先选中一条CdKey");

  // Three selected rows: the topmost one (list order) is described.
  select(unredeemed(), {3, 1, 4});
  // With five codes, newest first, row 1 holds the id 4. Row 3 was selected first, so this also
  // shows that the order of selecting does not matter.
  press("按钮5");
  EXPECT_TRUE(last_text().starts_with("　编号：4\r\n")) << last_text();

  // A row deleted since the load: the labels with empty values and the list's state.
  admin().exec("delete from `taiwan_dozizu`.`new_cdk` where `CID`=4");
  // The record is read again at the press, which is why its values are now empty. The state
  // survives because it comes from the list row, which was not reloaded.
  press("按钮5");
  EXPECT_EQ(last_text(), "　编号：\r\n　标题：\r\n序列号：\r\n　金币：\r\n　D币：\r\n　D点：\r\n　状态：未兑换");

  // The current list follows the tab: nothing is selected in the redeemed one.
  choose_tab(1);
  // Rows are still selected in the unredeemed list, but the redeemed one is now current and has no
  // selection.
  press("按钮5");
  EXPECT_EQ(last_text(), "请先选中一条CdKey");
}

TEST_F(CodeDetailsTest, ANumberCellHoldingQuotesIsOneLiteral) {
  admin().insert_codes(3, "T");
  connect_main();
  const std::string empty_values =
      "　编号：\r\n　标题：\r\n序列号：\r\n　金币：\r\n　D币：\r\n　D点：\r\n　状态：未兑换";
  // Spliced bare, or escaped without regard to GBK (0xBF then a quote), each would find a row.
  for (const std::string cell : {"' or CID='2", "x' or '1'='1", "\xBF' or CID='2", "\xBF\\' or CID=2 -- "}) {
    select(unredeemed(), {0});
    unredeemed().set_cell(0, 0, cell);
    press("按钮5");
    EXPECT_EQ(last_text(), empty_values) << cell;
  }
}

TEST_F(CodeDetailsTest, LostConnectionSaysTheReadFailed) {
  admin().insert_codes(2, "T");
  connect_main();
  admin().kill_connection(std::stoull(admin().query_value(
      "select id from information_schema.processlist where user='" + settings().user + "' order by id desc limit 1")));
  select(unredeemed(), {1});
  const size_t before = boxes->box_count();
  press("按钮5");
  EXPECT_EQ(boxes->box_count(), before + 1);
  EXPECT_EQ(last_text(), "读取失败") << "a failed read is no vanished row";
}

// SAMECODE exists once unredeemed and once redeemed, which shows that the unredeemed list is
// searched first. Both lists must be loaded before the searches start.
TEST_F(CodeDetailsTest, SearchByCode) {
  admin().insert_codes(1, {{"CCdk", "SAMECODE"}, {"CReward", "0"}});
  admin().insert_codes(1, {{"CCdk", "SAMECODE"}, {"CReward", "77"}});
  admin().insert_codes(1, {{"CCdk", "ONLYREDEEMED"}, {"CReward", "78"}});
  connect_main();
  choose_tab(1);  // loads the redeemed list; the unredeemed one keeps its rows
  ASSERT_EQ(unredeemed().row_count(), 1);
  struct Case {
    std::optional<std::string> typed;
    const char* shown;
  };
  for (const Case& c : {Case{"SAMECODE", "未兑换"}, Case{"ONLYREDEEMED", "78兑换"}, Case{"samecode", "未找到"},
                        Case{"SAMECOD", "未找到"}, Case{std::nullopt, "未找到"}, Case{"", "未找到"}}) {
    // The answer has to be queued before the press, because the press asks for it. A missing value
    // stands for a cancelled input, which here finds nothing, just like an empty one.
    boxes->queue_input(c.typed);
    press("按钮8");
    EXPECT_EQ(last_text(), c.shown) << c.typed.value_or("(cancel)");
  }
  auto asked = boxes->inputs_asked();
  // Ends the test if no input was asked for, since back() below needs an entry.
  ASSERT_FALSE(asked.empty());
  EXPECT_EQ(asked.back().prompt, "请输入CDK");
  EXPECT_EQ(asked.back().title, "请输入CDK");
  EXPECT_EQ(asked.back().initial, "");
}

// The matching rows come out in list order, newest first: the account 888 has C4, C3 and C1, while
// C2 belongs to 8888. Without a match the box says "no".
TEST_F(CodeDetailsTest, SearchByUid) {
  admin().insert_codes(1, {{"CTitle", gbk_from_utf8("甲")}, {"CCdk", "C1"}, {"CReward", "888"}});
  admin().insert_codes(1, {{"CTitle", gbk_from_utf8("乙")}, {"CCdk", "C2"}, {"CReward", "8888"}});
  admin().insert_codes(1, {{"CTitle", gbk_from_utf8("丙")}, {"CCdk", "C3"}, {"CReward", "888"}});
  admin().insert_codes(1, {{"CTitle", gbk_from_utf8("丁")}, {"CCdk", "C4"}, {"CReward", "888"}});
  admin().insert_codes(1, {{"CTitle", "E"}, {"CCdk", "C5"}, {"CReward", ""}});
  connect_main();
  // Before the redeemed list has been loaded it holds nothing to find.
  boxes->queue_input("888");
  press("按钮9");
  EXPECT_EQ(last_text(), "no");
  choose_tab(1);
  struct Case {
    std::optional<std::string> typed;
    const char* shown;
  };
  // A cancelled input is searched as an empty uid, so it finds the row whose reward is empty and
  // whose state is therefore just 兑换.
  for (const Case& c : {Case{"888", "丁:C4\r\n丙:C3\r\n甲:C1\r\n"}, Case{"8888", "乙:C2\r\n"}, Case{"88", "no"},
                        Case{std::nullopt, "E:C5\r\n"}}) {
    boxes->queue_input(c.typed);
    press("按钮9");
    EXPECT_EQ(last_text(), c.shown) << c.typed.value_or("(cancel)");
  }
  EXPECT_EQ(boxes->inputs_asked().back().prompt, "请输入UID");
  EXPECT_EQ(boxes->inputs_asked().back().title, "请输入UID");
}

}  // namespace
}  // namespace cdk
