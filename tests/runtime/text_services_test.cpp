/*
 * Pins down the text helpers at byte level: splitting GBK text, reading numbers from it and
 * converting it to and from UTF-8. GBK inputs are written as escapes, so a fault in the conversion
 * cannot hide one in splitting or number reading. The number readers differ mainly in what they do
 * with large values: counts and ports stop at the limit, while leading_int32_wrapping wraps.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "runtime/gbk_text.h"
#include "runtime/numbers.h"
#include "runtime/text_split.h"

namespace cdk {
namespace {

using Pieces = std::vector<std::string>;

TEST(SplitText, Rules) {
  const std::string yun = "\xDF\x7C";  // a GBK character whose trail byte is "|"
  struct Case {
    std::string text, separator;
    Pieces expected;
  };
  // A separator closes the piece before it, so one at the end adds nothing: "a,b," has two pieces
  // and "a,b,," has three, the last one empty. Empty text has no pieces.
  const std::vector<Case> cases = {
      {"", ",", {}},
      {"a", ",", {"a"}},
      {"a,b", ",", {"a", "b"}},
      {"a,b,", ",", {"a", "b"}},
      {"a,b,,", ",", {"a", "b", ""}},
      {",", ",", {""}},
      {",,a", ",", {"", "", "a"}},
      {"a||b", "|", {"a", "", "b"}},
      {"x" + yun + "|y", "|", {"x" + yun, "y"}},
      {yun, "|", {yun}},
      {"l1\r\nl2\r\n", "\r\n", {"l1", "l2"}},
      {"l1\r\n\r\nl3", "\r\n", {"l1", "", "l3"}},
      {"l1\nl2", "\r\n", {"l1\nl2"}},
      {"a/b/c/d/e/f/g/h/", "/", {"a", "b", "c", "d", "e", "f", "g", "h"}},
      // a lone lead byte at the end is kept as it is
      {std::string("a,\x81"), ",", {"a", "\x81"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(split_text(c.text, c.separator), c.expected) << c.text;
    // The count has to agree with the real split in each case, since both follow the same rules.
    EXPECT_EQ(split_piece_count(c.text, c.separator), c.expected.size()) << c.text;
  }
}

TEST(Numbers, HalfWidth) {
  // "１２３" "－" "＋" "．" and the ideographic space
  EXPECT_EQ(halfwidth_text("\xA3\xB1\xA3\xB2\xA3\xB3"), "123");
  EXPECT_EQ(halfwidth_text("\xA3\xAD\xA3\xB7"), "-7");
  EXPECT_EQ(halfwidth_text("\xA1\xA1\xA3\xAB\xA3\xB5\xA3\xAE\xA3\xB9"), " +5.9");
  EXPECT_EQ(halfwidth_text("\xD6\xD0x"), "\xD6\xD0x");  // other characters stay
}

TEST(Numbers, Counts) {
  struct Case {
    const char* text;
    int32_t expected;
  };
  // Reading starts after leading spaces and stops at the first character that does not fit, so
  // "3.9" gives 3. The sign must touch its digits, which makes "- 5" a 0.
  const std::vector<Case> cases = {
      {"", 0},           {"abc", 0},          {"7000", 7000},       {"  42", 42},
      {"+5", 5},         {"-3", -3},          {"10\xB8\xF6", 10},   {"12abc", 12},
      {"\xA3\xB1\xA3\xB0", 10},                 {"\xA3\xAD\xA3\xB5", -5},
      {"2147483647", 2147483647},               {"2147483648", 2147483647},
      {"99999999999999999999", 2147483647},     {"-99999999999999999999", INT32_MIN},
      {"- 5", 0},        {"3.9", 3},
  };
  for (const auto& c : cases) EXPECT_EQ(count_from_text(c.text), c.expected) << c.text;
}

TEST(Numbers, WrappingIntegers) {
  EXPECT_EQ(leading_int32_wrapping(" -12x"), -12);
  // 4294967297 is 2^32 + 1, so 1 remains after wrapping; count_from_text would give 2147483647.
  EXPECT_EQ(leading_int32_wrapping("4294967297"), 1);
  EXPECT_EQ(leading_int32_wrapping("2147483648"), INT32_MIN);
  EXPECT_EQ(leading_int32_wrapping("x1"), 0);
}

TEST(Numbers, Ports) {
  struct Case {
    const char* text;
    int32_t expected;
  };
  // Ports are read as decimal numbers and then cut toward zero: "3.3e3" gives 3300 and "-1.5"
  // gives -1. Text that is no number gives 0, as does "nan".
  const std::vector<Case> cases = {
      {"3306", 3306},  {"", 0},          {"abc", 0},       {"3306.9", 3306},
      {"\xA3\xB3\xA3\xB3\xA3\xB0\xA3\xB6", 3306},          {"3.3e3", 3300},
      {" 3306 ", 3306}, {"-1.5", -1},    {"nan", 0},       {"1e99", INT32_MAX},
      {"0x10", 16},
  };
  for (const auto& c : cases) EXPECT_EQ(port_from_text(c.text), c.expected) << c.text;
  EXPECT_DOUBLE_EQ(leading_double("2.5e1xyz"), 25.0);
}

TEST(GbkText, RoundTripAndDropping) {
  const std::string utf8 = "\xE8\xB6\x85\xE7\xBA\xA7\xE2\x82\xAC";  // 超级€
  const std::string gbk = gbk_from_utf8(utf8);
  EXPECT_EQ(gbk, "\xB3\xAC\xBC\xB6\x80");
  EXPECT_EQ(utf8_from_gbk(gbk), utf8);
  bool dropped = false;
  // The literal is split before "b" because a hex escape would otherwise take the letter as one
  // more digit.
  EXPECT_EQ(gbk_from_utf8("a\xF0\x9F\x98\x80" "b", &dropped), "ab");  // an emoji GBK lacks
  EXPECT_TRUE(dropped);
  EXPECT_EQ(utf8_from_gbk("a\xFF" "b"), "a\xEF\xBF\xBD" "b");  // undecodable byte
}

}  // namespace
}  // namespace cdk
