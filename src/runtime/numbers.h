#pragma once
// The number readings the windows and the connection apply to GBK texts.
#include <cstdint>
#include <string>
#include <string_view>

namespace cdk {

// Full-width ASCII forms (GBK A3A1..A3FE, such as "１" or "－") become their
// half-width characters and the ideographic space (A1A1) a blank; every other
// byte and character is kept.
std::string halfwidth_text(std::string_view gbk);

// The leading decimal integer after blanks and an optional sign; 0 when there
// is none. Beyond the 32-bit range the value saturates (so it stays above any
// positive limit, and at or below 0 when negative).
int32_t leading_int32_saturating(std::string_view text);

// As above, but beyond the 32-bit range the digits wrap around modulo 2^32.
int32_t leading_int32_wrapping(std::string_view text);

// The leading number as the C library's text-to-double conversion reads it
// (blanks, sign, fraction, exponent, in the "C" locale); 0 when there is none.
double leading_double(std::string_view text);

// A count typed in a field: full-width forms as half-width, then the
// saturating leading integer.
int32_t count_from_text(std::string_view gbk);

// The port typed in the connection panel: full-width forms as half-width, the
// leading double, truncated toward zero (NaN gives 0, out of range saturates).
int32_t port_from_text(std::string_view gbk);

}  // namespace cdk
