/*
 * Checks the text side of templates, which needs no database. A template is split into lines, each
 * line is sorted into a kind and cut into fields, and the last field is then read as the pack
 * size; separate functions build the texts shown to the user. Apart from the completion time, the
 * inputs are raw or GBK bytes, and results that contain Chinese text are mostly turned back into
 * UTF-8 for comparison.
 */
#include "production/template_production.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/gbk_text.h"

namespace cdk {
namespace {

std::string g(const std::string& utf8) { return gbk_from_utf8(utf8); }

// A CR LF closes a line and does not open the next, so "a\r\nb\r\n" has two lines and "\r\n" alone
// has one empty line. A lone CR or LF stays part of the text.
TEST(ProductionTemplate, LinesEndOnlyAtCrLf) {
  struct Case {
    std::string text;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"", {}},
      {"a", {"a"}},
      {"a\r\nb", {"a", "b"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\r\n\r\nb", {"a", "", "b"}},
      {"\r\n", {""}},
      {"a\nb\n", {"a\nb\n"}},
      {"a\rb", {"a\rb"}},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_production_template(c.text).lines, c.lines) << c.text;
}

TEST(TemplateLine, FieldsAndKinds) {
  using K = TemplateLineKind;
  struct Case {
    std::string line;
    K kind;
    size_t entries;
  };
  // The line with 0x81 has eight fields when counted by bytes, but the lead byte takes the
  // following "/" with it and leaves seven. 0x80 and 0xFF are not lead bytes, so a "/" after them
  // still separates.
  const std::vector<Case> cases = {
      {"", K::Empty, 0},
      {"n/3037/1/10/50/100/0", K::BadFormat, 0},                // seven fields
      {"n/3037/1/10/50/100/0/10/", K::Pack, 1},                 // eight plus a trailing "/"
      {"n/3037/1/10/50/100/0/10//", K::BadFormat, 0},           // a ninth, empty field
      {"n/3037/1/10/50/100/0/10/x", K::BadFormat, 0},
      {"n/3037/1/10/50/100/0/", K::BadFormat, 0},               // field 8 missing
      {"n/3037,3037/1,2/10/50/100/0/10", K::Pack, 2},
      {"n/3037,/1/10/50/100/0/10", K::Pack, 1},                 // a trailing comma adds no entry
      {"n/1,2/1/0/0/0/0/1", K::CodesCountsMismatch, 2},
      {"n/1,,2/1,2,3/0/0/0/0/1", K::Pack, 3},                   // an empty entry between commas counts
      {"n///0/0/0/0/1", K::Pack, 0},                            // no items at all
      {"//////////", K::BadFormat, 0},
      {"///////", K::BadFormat, 0},                             // seven "/" and an empty last field
      {"a\nb/1/1/0/0/0/0/1", K::Pack, 1},                       // LF belongs to the name
      {"a\x81/b/1/1/0/0/0/1", K::BadFormat, 0},                 // a lead byte takes the "/" after it
      {std::string("\0/\xFF/\xFF/\x80/\x01/\x7F/\xFF/\0", 16), K::Pack, 1},  // bytes that are no GBK
  };
  for (const auto& c : cases) {
    TemplateLine t = parse_template_line(c.line);
    EXPECT_EQ(t.kind, c.kind) << c.line;
    // The entry count is compared only for lines whose code list was examined; the zeros given for
    // the other kinds are placeholders.
    if (c.kind == K::Pack || c.kind == K::CodesCountsMismatch) {
      EXPECT_EQ(t.code_entries, c.entries) << c.line;
    }
  }

  // Spaces around a field are kept, in the name as well as in the counts. The count field also
  // keeps its "个"; only template_pack_size turns it into 10.
  TemplateLine t = parse_template_line(g(" 礼包 /3037,/ 1/10/50/100/1/10个"));
  ASSERT_EQ(t.kind, K::Pack);
  EXPECT_EQ(t.name, g(" 礼包 "));
  EXPECT_EQ(t.codes, "3037,");
  EXPECT_EQ(t.counts, " 1");
  EXPECT_EQ(t.dbi, "10");
  EXPECT_EQ(t.ddian, "50");
  EXPECT_EQ(t.gold, "100");
  EXPECT_EQ(t.cdk_type, "1");
  EXPECT_EQ(t.count_text, g("10个"));
  EXPECT_EQ(template_pack_size(t.count_text), 10);
}

// One zero per entry with commas only between them, so no entries give an empty text.
TEST(TemplateLine, ZeroLists) {
  EXPECT_EQ(zero_list(0), "");
  EXPECT_EQ(zero_list(1), "0");
  EXPECT_EQ(zero_list(2), "0,0");
  EXPECT_EQ(zero_list(5), "0,0,0,0,0");
}

TEST(TemplateLine, PackSizeOfField8) {
  struct Case {
    std::string text;
    int32_t n;
  };
  // Numbers beyond 32 bits stop at the nearest limit. Wrapping would turn 4294967306 into an
  // ordinary pack of 10 and let it pass the check for too many codes.
  const std::vector<Case> cases = {
      {"10", 10},
      {"  7000", 7000},
      {"7001", 7001},
      {g("１０"), 10},                   // full-width digits
      {g("－５"), -5},
      {g("　３"), 3},                    // ideographic space
      {"+12x", 12},
      {"", 0},
      {"abc", 0},
      {"99999999999999999999", 2147483647},
      {"-99999999999999999999", -2147483647 - 1},
      {"4294967306", 2147483647},       // would wrap to 10 in 32 bits
  };
  for (const auto& c : cases) EXPECT_EQ(template_pack_size(c.text), c.n) << c.text;
}

TEST(TemplateTexts, CompletionDateTime) {
  struct Case {
    LocalDateTime t;
    std::string text;
  };
  // The date is always written, without leading zeros. Zero parts at the end of the time are left
  // out, but zeros before a later part stay: 0:07:00 gives "0时7分", 0:00:05 gives "0时0分5秒", and
  // midnight gives no time at all. Milliseconds are ignored.
  const std::vector<Case> cases = {
      {{2026, 12, 9, 8, 5, 3, 0}, "2026年12月9日8时5分3秒"},
      {{2026, 12, 9, 14, 30, 0, 0}, "2026年12月9日14时30分"},
      {{2026, 12, 9, 0, 0, 0, 0}, "2026年12月9日"},
      {{2026, 1, 2, 7, 0, 0, 999}, "2026年1月2日7时"},
      {{2026, 1, 2, 0, 0, 5, 0}, "2026年1月2日0时0分5秒"},
      {{2026, 1, 2, 0, 7, 0, 0}, "2026年1月2日0时7分"},
  };
  for (const auto& c : cases) EXPECT_EQ(utf8_from_gbk(completion_date_time_text(c.t)), c.text) << c.text;
  EXPECT_EQ(utf8_from_gbk(template_completion_text({2026, 12, 9, 14, 30, 0, 0})),
            "已经完成批量CDK生产任务2026年12月9日14时30分");
}

TEST(TemplateTexts, BoardLinesKeepTheFieldsAsWritten) {
  // The count is the field's own text, so full-width digits stay full-width and are not replaced
  // by the number read from them.
  EXPECT_EQ(utf8_from_gbk(template_success_line(g("无色大礼包(单物品)"), g("１０"))),
            "正在生产[无色大礼包(单物品)] CdK生产，已成功１０个");
  EXPECT_EQ(utf8_from_gbk(template_mismatch_line(g("礼包A"))), "礼包[礼包A]的代码与数量格式不正确！");
  EXPECT_EQ(utf8_from_gbk(template_start_text()), "正在生产CDK，请不要做其他操作...（以免出现错误）");
}

}  // namespace
}  // namespace cdk
