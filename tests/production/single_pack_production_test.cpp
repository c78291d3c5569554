/*
 * Checks the logic of the single-pack production without a server: joining item rows, filling
 * lists from typed codes, the refusal texts, the INSERT's wording and the making of codes. Most
 * tests are tables of inputs and expected GBK texts, which are converted to UTF-8 for comparison.
 * Where a connection is needed, an unconnected object stands in, so statements fail while
 * everything before them still runs. Scoped fault objects then make the digest or the random
 * generator fail.
 */
#include "production/single_pack_production.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "connection/db_connection.h"
#include "production/cdk_generators.h"
#include "runtime/gbk_text.h"
#include "runtime/md5.h"
#include "support/core/openssl_faults.h"

namespace cdk {
namespace {

// Keeps "no refusal" apart from a refusal with text, so that both can be compared with one
// expected optional.
std::optional<std::string> utf8(const std::optional<std::string>& gbk) {
  if (!gbk) return std::nullopt;
  return utf8_from_gbk(*gbk);
}

TEST(SinglePackLists, RepeatJoinedAndJoiningRows) {
  // The value is repeated once per element, whatever the element holds, and each copy brings its
  // own comma, so three cells give "1,1,1," with one at the end.
  EXPECT_EQ(repeat_joined({"a", "", "c"}, "1"), "1,1,1,");
  EXPECT_EQ(repeat_joined({}, "1"), "");

  // Every column on its own, cells as they stand: a trailing comma and an empty cell stay.
  const std::vector<ItemRow> rows = {{"3037", "1", "2", "3", "4", "5", "6"},
                                     {"36,37", "2,3", "7,8", "9,10", "", "11,12", "1,"}};
  const ItemRow joined = join_item_rows(rows);
  EXPECT_EQ(joined.codes, "3037,36,37");
  EXPECT_EQ(joined.counts, "1,2,3");
  EXPECT_EQ(joined.streng, "2,7,8");
  EXPECT_EQ(joined.forging, "3,9,10");
  // The 4, then the separator, then an empty cell.
  EXPECT_EQ(joined.redtype, "4,");
  EXPECT_EQ(joined.rednum, "5,11,12");
  EXPECT_EQ(joined.lock, "6,1,");

  const ItemRow one = join_item_rows({{"", "a", "b", "c", "d", "e", "f"}});
  // A single row comes back without a separator, even where its cell is empty.
  EXPECT_EQ(one.codes, "");
  EXPECT_EQ(one.lock, "f");
  const ItemRow none = join_item_rows({});
  EXPECT_EQ(none.codes, "");
  EXPECT_EQ(none.counts, "");
}

// One trailing comma is dropped before counting, so "3037,36," is 2 codes and "," is 1 empty code.
// Ten codes are still filled; eleven set too_many and leave both lists empty, though the count is
// still given. Empty text is 0 codes and not one empty code.
TEST(SinglePackLists, FillForItemCodes) {
  struct Case {
    std::string codes;
    size_t count;
    bool too_many, empty_code;
    std::string ones, zeros;
  };
  const std::string eleven = "1,2,3,4,5,6,7,8,9,10,11";
  const std::vector<Case> cases = {
      {"3037,1232,36", 3, false, false, "1,1,1", "0,0,0"},
      {"3037,36,", 2, false, false, "1,1", "0,0"},
      {"3037,,36", 3, false, true, "1,1,1", "0,0,0"},
      {",", 1, false, true, "1", "0"},
      {"", 0, false, false, "", ""},
      {"1,2,3,4,5,6,7,8,9,10", 10, false, false, "1,1,1,1,1,1,1,1,1,1", "0,0,0,0,0,0,0,0,0,0"},
      {eleven, 11, true, false, "", ""},
      {"1,,3,4,5,6,7,8,9,10,11", 11, true, true, "", ""},
      // The trail byte of 運 (DF 5C) is no separator, and blanks are codes.
      {gbk_from_utf8("運, "), 2, false, false, "1,1", "0,0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.codes);
    const ItemCodesFill fill = fill_for_item_codes(c.codes);
    EXPECT_EQ(fill.code_count, c.count);
    EXPECT_EQ(fill.too_many, c.too_many);
    EXPECT_EQ(fill.has_empty_code, c.empty_code);
    EXPECT_EQ(fill.ones, c.ones);
    EXPECT_EQ(fill.zeros, c.zeros);
  }
  EXPECT_EQ(utf8_from_gbk(code_count_note(3)), "已经输入了：3个代码，建议不能超过10个，亲测角色卡死");
  // The note has the same wording below and above the limit; just the number changes.
  EXPECT_EQ(utf8_from_gbk(code_count_note(11)), "已经输入了：11个代码，建议不能超过10个，亲测角色卡死");
}

TEST(SinglePackChecks, AddingARow) {
  const ItemRow full{"3037", "1", "0", "0", "0", "0", "0"};
  struct Case {
    const char* name;
    size_t rows;
    ItemRow fields;
    std::optional<std::string> refusal;  // UTF-8
  };
  // Blanks one field of an otherwise valid row, so that a refusal can come from that field alone.
  auto without = [&](std::string ItemRow::* member) {
    ItemRow r = full;
    r.*member = "";
    return r;
  };
  // The limit on rows is checked before the fields, and the fields in a set order with the first
  // empty one named. With ten rows even an empty ItemRow{} gets the limit text, and a row lacking
  // both counts and forging is refused for its counts. Emptiness is literal, so a blank passes.
  const std::vector<Case> cases = {
      {"nine rows", 9, full, std::nullopt},
      {"ten rows", 10, full, "物品已大上限"},
      {"ten rows and empty fields", 10, ItemRow{}, "物品已大上限"},
      {"no codes", 0, without(&ItemRow::codes), "请输入代码"},
      {"no counts", 0, without(&ItemRow::counts), "请输入数量"},
      {"no enhancement", 0, without(&ItemRow::streng), "请输入强化"},
      {"no forging", 0, without(&ItemRow::forging), "请输入锻造"},
      {"no amplification values", 0, without(&ItemRow::rednum), "请输入红字数值"},
      {"everything empty: codes first", 0, ItemRow{}, "请输入代码"},
      {"counts before forging", 0, ItemRow{"1", "", "0", "", "0", "0", "0"}, "请输入数量"},
      {"types and sealed flags may be empty", 0, ItemRow{"1", "1", "0", "0", "", "0", ""}, std::nullopt},
      {"a blank is content", 0, ItemRow{" ", " ", " ", " ", "", " ", ""}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(utf8(add_item_row_refusal(c.rows, c.fields)), c.refusal);
  }
}

TEST(SinglePackChecks, SingleGeneration) {
  const std::string too_many = "错误 麻痹都给你说了不准超过10个道具，眼瞎是不是？？？还要生成？？？生成个打大几吧...";
  const std::string empty =
      "眼瞎？？？？？？？？？输入了一个空代码看不见？？？？？？？？？还要生成？？？生成个打大几吧...";
  struct Case {
    std::string codes;
    std::optional<std::string> refusal;
  };
  // Too many codes takes precedence over an empty one: the second case has both faults and gets
  // the first text. A single trailing comma is not an empty code, and empty text is accepted here.
  const std::vector<Case> cases = {
      {"1,2,3,4,5,6,7,8,9,10,11", too_many},
      {"1,,3,4,5,6,7,8,9,10,11", too_many},
      {"1,2,3,4,5,6,7,8,9,10", std::nullopt},
      {"3037,,36", empty},
      {",", empty},
      {"3037,36,", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.codes);
    EXPECT_EQ(utf8(single_generation_refusal(c.codes)), c.refusal);
  }
}

TEST(SinglePackInsert, OneStatementPerCodeNamesTwelveBareColumns) {
  // Escaping must work without a live session, as the statement is only built here and not sent.
  DbConnection unconnected;
  SinglePackValues v;
  v.cdk_type = "1";
  v.title = gbk_from_utf8("it's 運");
  v.gold = "g";
  v.items = {"c", "n", "s", "f", "t", "v", "l"};
  // Pins the column order against the value order. The quote is escaped with a backslash, while
  // the GBK bytes of 運 pass through unescaped, although the second one equals a backslash.
  EXPECT_EQ(build_single_code_insert(unconnected, v, "541235", "ABC"),
            "insert into taiwan_dozizu.new_cdk (CIMEI,CRenum,CTitle,CCdk,CCode,CNumber,CStreng,CForging,CRedtype,"
            "CRednum,CLock,CGold) values ('541235','1','it\\'s " +
                gbk_from_utf8("運") + "','ABC','c','n','s','f','t','v','l','g')");
}

TEST(SinglePackCodes, HashCodesTakeTheActionsSalt) {
  // The length is given explicitly because the first byte is zero, and a plain C string would end
  // there. The other bytes are also ones that text handling might stop at or alter.
  const std::string salt("\x00\x01\xFF'\\zzzzzzzzzzz", 16);
  ASSERT_EQ(salt.size(), kHashSaltLength);
  const std::string code = make_hash_cdk_code("541235", 10, salt);
  // The digest input is plain concatenation: "541235", then "10", then the salt bytes. Of the 32
  // hex digits the first 28 are kept.
  EXPECT_EQ(code, md5_hex_upper("54123510" + salt).substr(0, 28));
  EXPECT_EQ(make_hash_cdk_code("541235", 10, salt), code) << "the same arguments give the same code";
  EXPECT_NE(make_hash_cdk_code("541235", 10, std::string(16, 'z')), code);
  // Without extra bytes the rule is the plain one.
  EXPECT_EQ(make_hash_cdk_code("541235", 10, ""), make_hash_cdk_code("541235", 10));
  EXPECT_EQ(make_hash_cdk_code("541235", 10), md5_hex_upper("54123510").substr(0, 28));

  std::set<std::string> salts;
  for (int i = 0; i < 100; ++i) {
    const std::string s = draw_hash_salt();
    EXPECT_EQ(s.size(), kHashSaltLength);
    salts.insert(s);
  }
  // A repeated salt would make the set smaller than 100. With 16 random bytes a chance repeat is
  // out of the question in practice.
  EXPECT_EQ(salts.size(), 100u);
}

TEST(SinglePackCodes, OutcomeTexts) {
  // No successes without a failure is still reported as a success with 0. The failure text depends
  // on the failed flag, not on the count.
  EXPECT_EQ(utf8_from_gbk(single_pack_outcome_text({false, 0, "1"})), "成功生成0条CdKey");
  EXPECT_EQ(utf8_from_gbk(single_pack_outcome_text({false, 12, "1"})), "成功生成12条CdKey");
  EXPECT_EQ(utf8_from_gbk(single_pack_outcome_text({true, 0, "1"})), "制作失败！");
}

TEST(SinglePackCodes, AFailedDigestOrGeneratorFailsTheAction) {
  DbConnection unconnected;
  SinglePackValues v;
  // Without a connection every statement fails, but the codes are still made.
  SinglePackOutcome out = produce_single_pack(unconnected, v, "3", BatchIdForm::DateParts);
  // A refused statement lowers the count and does not set failed. That flag is for codes that
  // could not be made.
  EXPECT_FALSE(out.failed);
  EXPECT_EQ(out.successes, 0);
  EXPECT_FALSE(out.batch_id.empty());

  {
    // The salt can still be drawn here, so the failure comes from the digest. The batch id is
    // present in the outcome all the same.
    test::DigestsUnavailable no_md5;
    out = produce_single_pack(unconnected, v, "3", BatchIdForm::TimeStamp);
    EXPECT_TRUE(out.failed);
    EXPECT_EQ(out.successes, 0);
    EXPECT_EQ(out.batch_id.size(), 11u);
    // No code is needed for no row, so nothing fails.
    EXPECT_FALSE(produce_single_pack(unconnected, v, "0", BatchIdForm::DateParts).failed);
  }
  {
    test::RandomGeneratorFails no_random;
    EXPECT_THROW(draw_hash_salt(), GeneratorFailure);
    // The salt is drawn once per action, whatever the count.
    for (const char* count : {"3", "0"}) {
      SCOPED_TRACE(count);
      out = produce_single_pack(unconnected, v, count, BatchIdForm::DateParts);
      EXPECT_TRUE(out.failed);
      EXPECT_EQ(out.successes, 0);
    }
  }
  // With both fault objects gone the same call works again, so a failed action leaves nothing
  // behind that blocks the next.
  EXPECT_FALSE(produce_single_pack(unconnected, v, "1", BatchIdForm::DateParts).failed);
}

}  // namespace
}  // namespace cdk
