/*
 * Makes the gift codes and the batch ids they are filed under, from two separate random sources.
 * Random codes and hash salts take bytes from OpenSSL's RAND_bytes, the codes through a per-thread
 * pool; the last digit of a batch id comes from a per-thread PCG32 state that the seeding
 * functions set. Only seed_offset is shared between threads, and it changes by
 * compare-and-exchange. A failing generator or digest raises GeneratorFailure, so no weak or empty
 * code is returned.
 */
#include "production/cdk_generators.h"

#include <openssl/rand.h>

#include <atomic>
#include <charconv>
#include <cmath>

#include "runtime/md5.h"

namespace cdk {
namespace {

// PCG32 (XSH-RR): 64-bit state, 32-bit values, cheap and statistically sound;
// a 32-bit seed picks the starting state.
constexpr uint64_t kPcgMultiplier = 6364136223846793005ULL;
// Must stay odd, or the state would no longer run through all 2^64 values.
constexpr uint64_t kPcgIncrement = 1442695040888963407ULL;

constexpr uint64_t pcg_step(uint64_t state) { return state * kPcgMultiplier + kPcgIncrement; }

constexpr uint64_t pcg_seeded(uint32_t seed) { return pcg_step(pcg_step(0) + seed); }

// The output is mixed from the state before the step; its top five bits choose how far the result
// is rotated right.
inline uint32_t pcg_next(uint64_t& state) {
  const uint64_t old = state;
  state = pcg_step(old);
  const auto xorshifted = static_cast<uint32_t>(((old >> 18) ^ old) >> 27);
  const auto rot = static_cast<uint32_t>(old >> 59);
  // The mask matters when rot is 0: a shift by 32 would be undefined, a shift by 0 leaves the
  // value as it is.
  return (xorshifted >> rot) | (xorshifted << ((32 - rot) & 31));
}

// Constant-initialised, so reaching it costs no per-access guard.
thread_local uint64_t thread_state = pcg_seeded(1);

std::atomic<uint32_t> seed_offset{0};

// Bytes from the system's cryptographic generator, drawn in blocks: one call
// per few hundred codes keeps a pack of 7000 fast. Constant-initialised.
constexpr size_t kRandomPoolBytes = 4096;
thread_local unsigned char random_pool[kRandomPoolBytes];
// Starts at the full mark, so a thread's first draw fills the pool before any byte is handed out.
thread_local size_t random_pool_used = kRandomPoolBytes;

// The largest multiple of the alphabet's size that fits in a byte: bytes from
// it up are thrown away, so every symbol is equally likely.
constexpr unsigned kSymbolBytesLimit = 256 / CodeAlphabet.size() * CodeAlphabet.size();

unsigned char next_random_byte() {
  if (random_pool_used == kRandomPoolBytes) {
    if (RAND_bytes(random_pool, static_cast<int>(kRandomPoolBytes)) != 1) {
      throw GeneratorFailure("the system's random generator failed");
    }
    // Reset only after a successful fill: after a failure the next call tries again and does not
    // reuse old bytes.
    random_pool_used = 0;
  }
  return random_pool[random_pool_used++];
}

void append_int(std::string& out, int64_t value) {
  // Room enough for any value: the longest int64_t text has 20 characters with its sign.
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}

}  // namespace

int random_int(int lo, int hi) {
  const uint32_t v = pcg_next(thread_state);
  // Computed in 64 bits because the full int range has 2^32 values, one more than 32 bits can
  // hold. For 0 to 9 the span is 10, so v = 27 gives 7.
  const uint64_t span = static_cast<uint64_t>(int64_t{hi} - int64_t{lo}) + 1;
  return static_cast<int>(int64_t{lo} + static_cast<int64_t>(v % span));
}

uint32_t seed_thread_random_at(uint32_t tick) {
  uint32_t offset = seed_offset.load(std::memory_order_relaxed);
  uint32_t seed = 0;
  do {
    // A failed exchange reloads offset, so the seed is worked out anew. With tick 1000 and offset
    // 0 the seed is 1000 and the offset grows by 232 + 100 = 332; the next seeding in that
    // millisecond gets 1332.
    seed = tick + offset;
  } while (!seed_offset.compare_exchange_weak(offset, offset + (seed % 256u) + 100u,
                                              std::memory_order_relaxed));
  seed_thread_random_with(seed);
  return seed;
}

void seed_thread_random() { seed_thread_random_at(tick_count_ms()); }

void seed_thread_random_with(uint32_t seed) { thread_state = pcg_seeded(seed); }

uint32_t seed_offset_value() { return seed_offset.load(std::memory_order_relaxed); }

std::string make_random_cdk_code() {
  std::string code(kCdkCodeLength, 'A');
  for (char& c : code) {
    // With 35 symbols the limit is 7 * 35 = 245, so bytes 245 to 255 are redrawn. Byte 244 is
    // still used and gives index 34, the last symbol.
    unsigned b = next_random_byte();
    while (b >= kSymbolBytesLimit) b = next_random_byte();
    c = CodeAlphabet[b % CodeAlphabet.size()];
  }
  return code;
}

std::string make_hash_cdk_code(std::string_view batch_id, int index) { return make_hash_cdk_code(batch_id, index, {}); }

std::string make_hash_cdk_code(std::string_view batch_id, int index, std::string_view extra_bytes) {
  std::string source;
  // 11 is the length of the longest int text, "-2147483648".
  source.reserve(batch_id.size() + 11 + extra_bytes.size());
  source.append(batch_id);
  append_int(source, index);
  source.append(extra_bytes);
  std::string hex = md5_hex_upper(source);
  if (hex.empty()) throw GeneratorFailure("MD5 digest failed");
  if (hex.size() > kCdkCodeLength) hex.resize(kCdkCodeLength);
  return hex;
}

std::string draw_hash_salt() {
  unsigned char bytes[kHashSaltLength];
  if (RAND_bytes(bytes, static_cast<int>(sizeof bytes)) != 1) throw GeneratorFailure("RAND_bytes failed");
  // The length is passed because the random bytes may include zeros.
  return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

// 3 July, 09:05:02 with a drawn 4 gives "739524".
std::string make_date_batch_id(const LocalDateTime& date) {
  std::string id;
  id.reserve(12);
  append_int(id, date.month);
  append_int(id, date.day);
  append_int(id, date.hour);
  append_int(id, date.minute);
  append_int(id, date.second);
  id += static_cast<char>('0' + random_int(0, 9));
  return id;
}

std::string make_date_batch_id() { return make_date_batch_id(current_local_date_time()); }

std::string make_unix_timestamp_text(const LocalDateTime& date, bool cut_to_ten, bool pad_seconds) {
  // The small addend keeps a product that floating point leaves just under a whole second from
  // being cut to the second before.
  double whole = std::trunc(days_from_local_1970_0800(date) * 86400.0 + 5.787037037037037e-6);
  if (!(std::fabs(whole) < 9.0e18)) whole = 0;  // no calendar date gets near; keeps the cast defined
  // The chain of casts keeps the low 32 bits: 2147483648 becomes -2147483648.
  const auto seconds =
      static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(whole))));

  std::string text;
  append_int(text, seconds);
  // The zeros go in front of the sign too: "-5" becomes "00000000-5".
  if (pad_seconds && text.size() < 10) text.insert(0, 10 - text.size(), '0');
  const int ms = variant_time_milliseconds(variant_time_from_local(date));
  text += static_cast<char>('0' + ms / 100);
  text += static_cast<char>('0' + ms / 10 % 10);
  text += static_cast<char>('0' + ms % 10);
  // The cut comes after the milliseconds are appended, so a shorter count is filled up from their
  // digits: 123456789 gives "1234567890".
  if (cut_to_ten && text.size() > 10) text.resize(10);
  return text;
}

std::string make_unix_timestamp_text(bool cut_to_ten, bool pad_seconds) {
  LocalDateTime now = current_local_date_time();
  now.millisecond = 0;
  return make_unix_timestamp_text(now, cut_to_ten, pad_seconds);
}

std::string make_timestamp_batch_id(const LocalDateTime& date) {
  std::string id = make_unix_timestamp_text(date, true, false);
  id += static_cast<char>('0' + random_int(0, 9));
  return id;
}

std::string make_timestamp_batch_id() {
  LocalDateTime now = current_local_date_time();
  now.millisecond = 0;
  return make_timestamp_batch_id(now);
}

}  // namespace cdk
