/*
 * Reads numbers from text in two stages: full-width GBK forms are folded to ASCII, then a leading
 * number is parsed and whatever follows it is ignored. The two integer readers share one digit
 * scanner and differ in what they do past 32 bits. The port goes through a double instead, so it
 * also takes fractions and exponents. Text without a number gives 0, not an error.
 */
#include "runtime/numbers.h"

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale.h>

#include "runtime/gbk_text.h"

namespace cdk {

std::string halfwidth_text(std::string_view gbk) {
  std::string out;
  out.reserve(gbk.size());
  for (size_t i = 0; i < gbk.size();) {
    auto b = static_cast<unsigned char>(gbk[i]);
    if (is_gbk_lead_byte(b) && i + 1 < gbk.size()) {
      auto t = static_cast<unsigned char>(gbk[i + 1]);
      if (b == 0xA3 && t >= 0xA1 && t <= 0xFE) {
        // The trail byte lies 0x80 above the ASCII code: A3 B1 gives 0xB1 - 0x80 = 0x31, the digit
        // 1.
        out += static_cast<char>(t - 0x80);
      } else if (b == 0xA1 && t == 0xA1) {
        out += ' ';
      } else {
        out.append(gbk.substr(i, 2));
      }
      i += 2;
    } else {
      out += gbk[i];
      ++i;
    }
  }
  return out;
}

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

struct LeadingDigits {
  bool negative = false;
  std::string_view digits;
};

LeadingDigits leading_digits(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && is_blank(text[i])) ++i;
  LeadingDigits r;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    r.negative = text[i] == '-';
    ++i;
  }
  size_t start = i;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
  r.digits = text.substr(start, i - start);
  return r;
}

}  // namespace

int32_t leading_int32_saturating(std::string_view text) {
  LeadingDigits d = leading_digits(text);
  int64_t value = 0;
  constexpr int64_t limit = int64_t{1} << 32;  // beyond either end of the range
  for (char c : d.digits) {
    value = value * 10 + (c - '0');
    // Stopping just past 2^32 keeps the int64 from overflowing however many digits follow; the
    // clamps below then settle the result.
    if (value > limit) break;
  }
  if (d.negative) value = -value;
  if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

int32_t leading_int32_wrapping(std::string_view text) {
  LeadingDigits d = leading_digits(text);
  uint32_t value = 0;
  for (char c : d.digits) value = value * 10u + static_cast<uint32_t>(c - '0');
  // Unsigned negation is defined for every value: "-1" gives 0xFFFFFFFF, which becomes -1.
  if (d.negative) value = 0u - value;
  return static_cast<int32_t>(value);
}

double leading_double(std::string_view text) {
  static locale_t c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  std::string copy(text);  // strtod needs a terminator
  char* end = nullptr;
  double v = strtod_l(copy.c_str(), &end, c_locale);
  if (end == copy.c_str()) return 0.0;
  return v;
}

int32_t count_from_text(std::string_view gbk) { return leading_int32_saturating(halfwidth_text(gbk)); }

int32_t port_from_text(std::string_view gbk) {
  double v = std::trunc(leading_double(halfwidth_text(gbk)));
  if (std::isnan(v)) return 0;
  // The range checks come before the cast because converting an out-of-range double to an integer
  // is undefined. "80.9" arrives here as 80, "1e3" as 1000.
  if (v >= static_cast<double>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
  if (v <= static_cast<double>(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

}  // namespace cdk
