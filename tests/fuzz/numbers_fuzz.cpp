// The number rules applied to typed and stored texts: full-width forms,
// saturating and wrapping leading integers, the leading double and the two
// field readings built on them. The input is the text.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "runtime/numbers.h"

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// The digits stay text so that numbers of any length can be held; a plain zero leaves them empty.
struct Leading {
  bool negative = false;
  std::string digits;  // without leading zeros
};

// Skips blanks, takes at most one sign, then stops at the first character that is no digit. "
// -007x" gives negative and "7"; "+-5" gives no digits, because the second sign already stops it.
Leading leading(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && is_blank(text[i])) ++i;
  Leading r;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) r.negative = text[i++] == '-';
  while (i < text.size() && text[i] == '0') ++i;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') r.digits += text[i++];
  return r;
}

// The saturating reading, worked out on the digits as text.
int32_t expected_saturating(std::string_view text) {
  const Leading l = leading(text);
  const std::string max = l.negative ? "2147483648" : "2147483647";
  // Without leading zeros the longer text is the larger number, and at equal length text order is
  // number order. "2147483648" saturates when positive but fits when negative, so it goes on to
  // the sum below.
  if (l.digits.size() > max.size() || (l.digits.size() == max.size() && l.digits > max))
    return l.negative ? std::numeric_limits<int32_t>::min() : std::numeric_limits<int32_t>::max();
  int64_t v = 0;
  for (char c : l.digits) v = v * 10 + (c - '0');
  return static_cast<int32_t>(l.negative ? -v : v);
}

// The wrapping reading: the value modulo 2^32.
int32_t expected_wrapping(std::string_view text) {
  const Leading l = leading(text);
  uint64_t v = 0;
  // Masking at each step gives the same remainder as masking once at the end, and v cannot
  // overflow however many digits come. "4294967297" ends as 1.
  for (char c : l.digits) v = (v * 10 + static_cast<uint64_t>(c - '0')) & 0xFFFFFFFFu;
  // The outer mask is for zero, where the subtraction gives 2^32 itself; "-1" becomes 0xFFFFFFFF,
  // which the cast turns into -1.
  if (l.negative) v = (0x100000000u - v) & 0xFFFFFFFFu;
  return static_cast<int32_t>(static_cast<uint32_t>(v));
}

bool has_high_byte(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return true;
  return false;
}

// The word must be given in lower case, since setting bit 0x20 folds only the text's letters.
bool mentions(std::string_view text, std::string_view word) {
  for (size_t i = 0; i + word.size() <= text.size(); ++i) {
    bool same = true;
    for (size_t k = 0; k < word.size() && same; ++k)
      same = (text[i + k] | 0x20) == word[k];
    if (same) return true;
  }
  return false;
}

bool has_digit(std::string_view text) {
  for (char c : text)
    if (c >= '0' && c <= '9') return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  const std::string half = cdk::halfwidth_text(text);
  FUZZ_CHECK(half.size() <= text.size());
  if (!has_high_byte(text)) FUZZ_CHECK(half == text);

  for (std::string_view t : {text, std::string_view(half)}) {
    const int32_t saturating = cdk::leading_int32_saturating(t);
    FUZZ_CHECK(saturating == expected_saturating(t));
    const int32_t wrapping = cdk::leading_int32_wrapping(t);
    FUZZ_CHECK(wrapping == expected_wrapping(t));
    // A result at either limit may have been clamped, and then the wrapped value can differ.
    if (saturating != std::numeric_limits<int32_t>::max() && saturating != std::numeric_limits<int32_t>::min())
      FUZZ_CHECK(wrapping == saturating);

    const double d = cdk::leading_double(t);
    if (!has_digit(t) && !mentions(t, "inf")) FUZZ_CHECK(d == 0.0 || std::isnan(d));
    if (std::isnan(d)) FUZZ_CHECK(mentions(t, "nan"));
    // Where the integer reading is small and no fraction or exponent can follow, both agree.
    if (saturating > -1000000 && saturating < 1000000 && t.find_first_of(".eEpPxXiInN") == std::string_view::npos)
      FUZZ_CHECK(std::trunc(d) == saturating);
  }

  FUZZ_CHECK(cdk::count_from_text(text) == cdk::leading_int32_saturating(half));
  // A port goes through the double reading, so "80.9" is 80, while a count above takes the integer
  // one.
  const double port = std::trunc(cdk::leading_double(half));
  const int32_t port_number = cdk::port_from_text(text);
  // NaN has to be sorted out first: it fails both comparisons below and would reach the cast,
  // which is defined only for values that fit.
  if (std::isnan(port)) {
    FUZZ_CHECK(port_number == 0);
  } else if (port >= std::numeric_limits<int32_t>::max()) {
    FUZZ_CHECK(port_number == std::numeric_limits<int32_t>::max());
  } else if (port <= std::numeric_limits<int32_t>::min()) {
    FUZZ_CHECK(port_number == std::numeric_limits<int32_t>::min());
  } else {
    FUZZ_CHECK(port_number == static_cast<int32_t>(port));
  }
  return 0;
}
