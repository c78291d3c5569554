/*
 * Checks how one code record becomes the message shown to the user, and how codes and accounts are
 * looked up in lists that are already loaded. No window or database is involved: records and rows
 * are built by hand and handed to format_code_details, find_code_state and codes_redeemed_by.
 * Texts are written here in UTF-8 and converted to GBK for the calls, so results are compared in
 * GBK or converted back first.
 */
#include "browser/code_details.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser/code_search.h"
#include "runtime/gbk_text.h"

namespace cdk {
namespace {

// A record with the given item lists (UTF-8 texts are ASCII here) and fixed other values.
CodeDetails record(const char* codes, const char* counts, const char* streng, const char* forging,
                   const char* redtype, const char* rednum, const char* lock) {
  CodeDetails d;
  d.cid = "7";
  d.title = gbk_from_utf8("礼包");
  d.code = "ABCD";
  d.item_codes = codes;
  d.counts = counts;
  d.streng = streng;
  d.forging = forging;
  d.redtype = redtype;
  d.rednum = rednum;
  d.lock = lock;
  d.gold = "100";
  // The two point values differ, so a message that swapped their lines would not match.
  d.dbi = "3";
  d.ddian = "4";
  return d;
}

// Item lines come without a line end and get their CR LF here. With no items the gold line follows
// the code line directly, and the state line ends the message without a CR LF.
std::string message_of(const std::vector<std::string>& item_lines) {
  std::string m = "　编号：7\r\n　标题：礼包\r\n序列号：ABCD\r\n";
  for (const auto& l : item_lines) m += l + "\r\n";
  return gbk_from_utf8(m + "　金币：100\r\n　D币：3\r\n　D点：4\r\n　状态：未兑换");
}

TEST(CodeDetails, ItemLines) {
  struct Case {
    CodeDetails d;
    std::vector<std::string> lines;
  };
  // In the first case the second entries are 55, 1, 0, 0, 0, 0, 0: a strengthening, forging or
  // type of 0 adds no text, which leaves the count and the seal state.
  const Case cases[] = {
      {record("1234,55", "5,1", "10,0", "0,0", "3,0", "20,0", "1,0"),
       {"　物品：1234【5个，强化10，力量增幅20，已封装】", "　物品：55【1个，未封装】"}},
      {record("", "", "", "", "", "", ""), {}},
      // A final comma ends the last entry; it adds none.
      {record("1,2,", "1,1", "0,0", "0,0", "0,0", "0,0", "0,0"), {"　物品：1【1个，未封装】", "　物品：2【1个，未封装】"}},
      // Entries are compared as texts: 00 is not 0; type 5 adds neither a text nor its value.
      {record("9", "2", "00", "3", "5", "77", "2"), {"　物品：9【2个，强化00，锻造3，已封装】"}},
      {record("1,2,3", "1,1,1", "0,0,0", "0,0,0", "1,2,4", "5,6,7", "0,0,0"),
       {"　物品：1【1个，体力增幅5，未封装】", "　物品：2【1个，精神增幅6，未封装】",
        "　物品：3【1个，智力增幅7，未封装】"}},
      // An empty entry between two commas is an item of its own; a type " 1" is not type 1.
      {record("1,,2", "1,1,1", "0,0,0", "0,0,0", " 1,0,0", "8,0,0", "0,1,0"),
       {"　物品：1【1个，未封装】", "　物品：【1个，已封装】", "　物品：2【1个，未封装】"}},
  };
  for (const Case& c : cases) {
    auto m = format_code_details(c.d, gbk_from_utf8("未兑换"));
    // Stops the test on an empty result, because the next line dereferences it.
    ASSERT_TRUE(m.has_value()) << c.d.item_codes;
    EXPECT_EQ(*m, message_of(c.lines)) << utf8_from_gbk(*m);
  }
}

// The state is passed as raw GBK bytes and must come out unchanged after its label. A1 A1 is the
// GBK form of the ideographic space, which the serial number label does not have.
TEST(CodeDetails, LabelsStartWithOneIdeographicSpace) {
  auto m = format_code_details(record("", "", "", "", "", "", ""), "888\xB6\xD2\xBB\xBB");
  ASSERT_TRUE(m);
  EXPECT_EQ(m->substr(0, 2), "\xA1\xA1");
  EXPECT_NE(m->find("\xA1\xA1" + gbk_from_utf8("标题：礼包\r\n序列号：ABCD\r\n\xA1\xA1")), std::string::npos);
  EXPECT_TRUE(m->ends_with("\xA1\xA1" + gbk_from_utf8("状态：888兑换")));
}

// One list with a different number of entries is enough to refuse the record, whether it is
// shorter, longer or empty. In the third record the empty code list counts as zero entries against
// one count.
TEST(CodeDetails, UnequalListsGiveNothing) {
  for (const CodeDetails& d : {record("1,2", "1,1", "0", "0,0", "0,0", "0,0", "0,0"),
                               record("1,2", "1,1", "0,0", "0,0", "0,0", "0,0", "0,0,0"),
                               record("", "1", "", "", "", "", ""), record("1", "1", "0", "0", "0", "0", "")}) {
    EXPECT_FALSE(format_code_details(d, "").has_value()) << d.item_codes << "/" << d.streng << "/" << d.lock;
  }
}

// Only the title and the state are converted; the id and the code must therefore be ASCII.
CodeListRow row(const char* cid, const char* title, const char* code, const char* state) {
  return {cid, gbk_from_utf8(title), code, "0", gbk_from_utf8(state)};
}

// AAAA stands in both lists and gives the unredeemed state. BBBB stands twice in the redeemed list
// and gives the state of the first row, 12兑换. An empty code is an ordinary value that matches the
// row whose code is empty.
TEST(CodeSearch, CodeIsMatchedWholeAndExactlyUnredeemedFirst) {
  const std::vector<CodeListRow> unredeemed = {row("3", "A", "AAAA", "未兑换"), row("2", "A", "", "未兑换")};
  const std::vector<CodeListRow> redeemed = {row("9", "B", "BBBB", "12兑换"), row("8", "B", "AAAA", "13兑换"),
                                             row("7", "B", "BBBB", "14兑换")};
  struct Case {
    const char* code;
    std::optional<std::string> state;  // UTF-8
  };
  for (const Case& c : {Case{"AAAA", "未兑换"}, Case{"BBBB", "12兑换"}, Case{"aaaa", std::nullopt},
                        Case{"AAA", std::nullopt}, Case{"AAAA ", std::nullopt}, Case{"", "未兑换"}}) {
    auto found = find_code_state(unredeemed, redeemed, c.code);
    EXPECT_EQ(found.has_value(), c.state.has_value()) << c.code;
    if (found && c.state) {
      EXPECT_EQ(utf8_from_gbk(*found), *c.state) << c.code;
    }
  }
  EXPECT_FALSE(find_code_state({}, {}, "").has_value());
}

// A row belongs to an account when its state is exactly the uid followed by 兑换. So 888 does not
// take the row of 8888, and an empty uid takes the row whose state is just 兑换.
TEST(CodeSearch, AccountListsItsOwnRowsOnlyEachEndingInCrLf) {
  const std::vector<CodeListRow> redeemed = {row("9", "甲", "C1", "888兑换"), row("8", "乙", "C2", "8888兑换"),
                                             row("7", "丙", "C3", "888兑换"),  row("6", "丁", "C4", "88兑换"),
                                             row("5", "戊", "C5", "888兑换"),  row("4", "己", "C6", "兑换")};
  struct Case {
    const char* uid;
    const char* lines;  // UTF-8
  };
  for (const Case& c : {Case{"888", "甲:C1\r\n丙:C3\r\n戊:C5\r\n"}, Case{"8888", "乙:C2\r\n"}, Case{"8", ""},
                        Case{"", "己:C6\r\n"}, Case{"888兑换", ""}}) {
    EXPECT_EQ(codes_redeemed_by(redeemed, gbk_from_utf8(c.uid)), gbk_from_utf8(c.lines)) << c.uid;
  }
}

}  // namespace
}  // namespace cdk
