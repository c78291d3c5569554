/*
 * Covers what can be checked of a production request without a server: how the typed fields become
 * the values of a pack, how the count text is read, and which outcome and message follow. Fields
 * are taken in GBK, so non-ASCII text is converted on the way in and out. The count goes through
 * the same reading in the outcome test, where only the limit can be told from a failed statement.
 */
#include "production/new_cdk_production.h"

#include <gtest/gtest.h>

#include <string>

#include "connection/db_connection.h"
#include "runtime/gbk_text.h"

namespace cdk {
namespace {

TEST(NewCdkProduction, OneTrailingCommaGoes) {
  struct Case {
    const char* in;
    const char* out;
  };
  // Only a comma in the very last place goes, and only one: two commas leave one behind, and a
  // space after the comma protects it.
  for (Case c : {Case{"1001,1002,", "1001,1002"}, Case{"1001,1002,,", "1001,1002,"}, Case{",", ""}, Case{"", ""},
                 Case{"12", "12"}, Case{",12", ",12"}, Case{"1, ", "1, "}}) {
    EXPECT_EQ(without_one_trailing_comma(c.in), c.out) << c.in;
  }
}

TEST(NewCdkProduction, PackValuesTrimOnlyTheItemLists) {
  NewCdkFields f;
  f.cdk_type = "1";
  // Commas are put on fields of both kinds, so the test shows which lose theirs and that title,
  // `gold`, `dbi` and `ddian` keep it.
  f.title = gbk_from_utf8("礼包,");
  f.gold = "5,";
  f.codes = "1,2,";
  f.counts = "3,4,,";
  f.streng = "0,";
  f.forging = "1";
  f.redtype = "2,";
  f.rednum = ",";
  f.lock = "";
  f.dbi = "7,";
  f.ddian = "8,";
  f.count_text = "9,";
  const PackValues p = new_cdk_pack_values(f, "541235");
  EXPECT_EQ(p.batch_id, "541235");
  EXPECT_EQ(p.cdk_type, "1");
  EXPECT_EQ(p.title, gbk_from_utf8("礼包,"));
  EXPECT_EQ(p.codes, "1,2");
  EXPECT_EQ(p.counts, "3,4,");
  EXPECT_EQ(p.streng, "0");
  EXPECT_EQ(p.forging, "1");
  EXPECT_EQ(p.redtype, "2");
  EXPECT_EQ(p.rednum, "");
  EXPECT_EQ(p.lock, "");
  EXPECT_EQ(p.gold, "5,");
  EXPECT_EQ(p.dbi, "7,");
  EXPECT_EQ(p.ddian, "8,");
}

TEST(NewCdkProduction, CountRule) {
  struct Case {
    std::string text;  // UTF-8
    int32_t count;
  };
  // Leading spaces and a sign are accepted, full-width characters count as their ASCII forms, and
  // reading stops at the first character that is no digit. Text without a number gives 0, and
  // values out of range stop at the 32-bit limits.
  const Case cases[] = {
      {"7000", 7000}, {"７００１", 7001}, {"  12abc", 12}, {"－５", -5}, {"abc", 0}, {"", 0}, {"+3", 3},
      {"99999999999", INT32_MAX}, {"-99999999999", INT32_MIN},
  };
  for (const Case& c : cases) {
    NewCdkFields f;
    f.count_text = gbk_from_utf8(c.text);
    EXPECT_EQ(new_cdk_code_count(f), c.count) << c.text;
  }
}

// Without a server every statement fails, so only the limit can still be told apart.
TEST(NewCdkProduction, OutcomeWithoutAConnection) {
  DbConnection unconnected;
  struct Case {
    const char* count;
    NewCdkOutcome outcome;
  };
  // TooMany without a connection means the limit is checked before any statement is needed. The
  // eleven-digit count is read as INT32_MAX and so stays above the limit instead of wrapping below
  // it.
  for (Case c : {Case{"7001", NewCdkOutcome::TooMany}, Case{"99999999999", NewCdkOutcome::TooMany},
                 Case{"7000", NewCdkOutcome::Failed}, Case{"1", NewCdkOutcome::Failed},
                 Case{"0", NewCdkOutcome::Failed}, Case{"-1", NewCdkOutcome::Failed},
                 Case{"x", NewCdkOutcome::Failed}}) {
    NewCdkFields f;
    f.count_text = c.count;
    EXPECT_EQ(produce_new_cdk_batch(unconnected, f), c.outcome) << c.count;
  }
}

TEST(NewCdkProduction, OutcomeTexts) {
  EXPECT_EQ(utf8_from_gbk(new_cdk_outcome_text(NewCdkOutcome::Produced, "1")), "成功生成1条CdKey");
  // The count as typed, not as read.
  EXPECT_EQ(utf8_from_gbk(new_cdk_outcome_text(NewCdkOutcome::Produced, gbk_from_utf8(" ２x"))), "成功生成 ２x条CdKey");
  // The count passed in appears only in the success text; this message names the fixed limit.
  EXPECT_EQ(utf8_from_gbk(new_cdk_outcome_text(NewCdkOutcome::TooMany, "7001")), "一次性不能超过7000");
  EXPECT_EQ(utf8_from_gbk(new_cdk_outcome_text(NewCdkOutcome::Failed, "0")), "制作失败！");
}

}  // namespace
}  // namespace cdk
