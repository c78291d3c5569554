#pragma once
// Codes (CdkCode) and batch tags (BatchId) of the production actions. Random
// codes come from the system's cryptographic generator; the batch tag's digit
// comes from the per-thread seeded generator below.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "runtime/local_clock.h"

namespace cdk {

// The 35 code symbols, numbered 1 to 35 in this order; there is no "0".
inline constexpr std::string_view CodeAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ123456789";

inline constexpr std::size_t kCdkCodeLength = 28;

// The system's cryptographic generator or the digest failed: the action that
// asked for the code fails; no weaker source stands in.
class GeneratorFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One draw from the calling thread's generator: lo + (v mod (hi - lo + 1))
// with v a 32-bit value. lo must not be above hi.
int random_int(int lo, int hi);

// Seeds the calling thread's generator from the millisecond tick count and
// the process-wide offset, and raises the offset, so two seedings in the same
// millisecond never share a seed.
void seed_thread_random();

// seed_thread_random with the tick given; returns the seed it used.
uint32_t seed_thread_random_at(uint32_t tick);

// Puts the calling thread's generator in the state of the given seed; the
// offset is left alone. A thread that never seeds starts as if seeded with 1.
void seed_thread_random_with(uint32_t seed);

// The process-wide seed offset: 0 at start, raised by every seeding.
uint32_t seed_offset_value();

// 28 symbols of CodeAlphabet, each drawn uniformly from the system's
// cryptographic generator (a code is a bearer secret, so no seeded generator
// may stand behind it); the thread's seeded generator is neither used nor
// moved. Throws GeneratorFailure when the system's generator fails.
std::string make_random_cdk_code();

// The first 28 digits of the upper-case hexadecimal MD5 of the batch id
// followed by the index in decimal (index 1 for the first code of an action).
// Throws GeneratorFailure when the digest cannot be computed.
std::string make_hash_cdk_code(std::string_view batch_id, int index);
// The same with extra bytes after the index in the digest's source, so codes
// cannot be worked out from the batch id and the index alone.
std::string make_hash_cdk_code(std::string_view batch_id, int index, std::string_view extra_bytes);

// How many secret bytes an action adds to the source of its hash codes.
inline constexpr std::size_t kHashSaltLength = 16;

// kHashSaltLength bytes from the system's cryptographic generator, drawn once
// per action. Throws GeneratorFailure when the generator fails.
std::string draw_hash_salt();

// Month, day, hour, minute and second without leading zeros, then one drawn
// digit: 6 to 11 characters.
std::string make_date_batch_id(const LocalDateTime& date);
std::string make_date_batch_id();  // on the current local date-time

// The seconds from the local date-time 1970-01-01 08:00:00 to date, with "-"
// when negative and, with pad_seconds, "0"s before it up to 10 characters;
// then the date's milliseconds as the variant-date split gives them (always
// "000"); the first 10 characters of all that with cut_to_ten.
// The count is held in 32 bits: from 2038-01-19 11:14:08 on it wraps around
// modulo 2^32 into the negative range, as a 32-bit register would, so
// successive seconds still give different counts.
std::string make_unix_timestamp_text(const LocalDateTime& date, bool cut_to_ten = false,
                                     bool pad_seconds = false);
// On the current local date-time, at whole-second resolution.
std::string make_unix_timestamp_text(bool cut_to_ten = false, bool pad_seconds = false);

// The ten-character time stamp (cut to ten, no padding) and one drawn digit.
std::string make_timestamp_batch_id(const LocalDateTime& date);
std::string make_timestamp_batch_id();  // on the current local date-time

}  // namespace cdk
