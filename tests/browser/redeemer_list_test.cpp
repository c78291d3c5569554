/*
 * Checks the plain functions behind the redeemer list: taking the account from a status text,
 * making the window title and picking the rows of one account. They work on GBK strings and need
 * neither window nor database.
 */
#include "browser/redeemer_list.h"

#include <gtest/gtest.h>

#include "runtime/gbk_text.h"

namespace cdk {
namespace {

std::string g(const std::string& utf8) { return gbk_from_utf8(utf8); }

TEST(RedeemerList, UidIsTheStatusWithoutItsTrailingRedeemedMark) {
  EXPECT_EQ(redeemer_uid(g("888兑换")), "888");
  // Just one mark is removed, so a doubled mark leaves one; a text without the mark comes back
  // whole.
  EXPECT_EQ(redeemer_uid(g("兑换兑换")), g("兑换"));
  EXPECT_EQ(redeemer_uid(""), "");
  EXPECT_EQ(redeemer_uid("abc"), "abc");
  EXPECT_EQ(utf8_from_gbk(redeemer_window_title("888")), "888 的兑换列表 （单击项目复制序列号）");
  EXPECT_EQ(utf8_from_gbk(redeemer_window_title("")), " 的兑换列表 （单击项目复制序列号）");
}

// The whole status is compared: "88兑换" picks CID 7 alone, although "888兑换" and "8888兑换" end in it,
// and the blank in CID 5 keeps it out of the list for 888.
TEST(RedeemerList, RowsOfTheWholeStatusOnlyInListOrder) {
  const std::vector<CodeListRow> list = {
      {"9", g("甲"), "CODE9", "100", g("888兑换")},  {"8", "B", "CODE8", "0", g("8888兑换")},
      {"7", "C", "CODE7", "5", g("88兑换")},        {"6", "D", "CODE6", "", g("888兑换")},
      {"5", "E", "CODE5", "1", g("888 兑换")},      {"4", "F", "CODE4", "1", g("888兑换")},
  };
  EXPECT_EQ(rows_of_redeemer(list, g("888兑换")),
            (std::vector<RedeemerGridRow>{{"9", g("甲"), "CODE9", "100"}, {"6", "D", "CODE6", ""},
                                          {"4", "F", "CODE4", "1"}}));
  EXPECT_EQ(rows_of_redeemer(list, g("88兑换")), (std::vector<RedeemerGridRow>{{"7", "C", "CODE7", "5"}}));
  EXPECT_TRUE(rows_of_redeemer(list, "").empty());
  EXPECT_TRUE(rows_of_redeemer({}, g("888兑换")).empty());
}

}  // namespace
}  // namespace cdk
