/*
 * Checks the generators behind the codes and batch ids. Two sources of randomness are kept apart:
 * random codes come from the system's generator, while `random_int` draws from a per-thread
 * generator that the seeding functions set, and which supplies the last digit of a batch id. Tests
 * that need known draws therefore seed first and call straight afterwards on the same thread, and
 * those that need untouched state run on a new thread. The seed offset is shared by all threads,
 * so it is measured by differences. Hash codes, timestamps and date conversions are compared with
 * fixed values.
 */
#include "production/cdk_generators.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/core/openssl_faults.h"

namespace cdk {
namespace {

// Draws of the seeded generator after the seed.
std::vector<int> draws_after_seed(uint32_t seed, int count) {
  seed_thread_random_with(seed);
  std::vector<int> draws;
  // A million possible values per draw make it unlikely that two different sequences agree by
  // chance.
  for (int i = 0; i < count; ++i) draws.push_back(random_int(0, 999999));
  return draws;
}

// Runs the body on a thread of its own, so it starts from a fresh generator.
template <typename F>
auto on_fresh_thread(F body) {
  // Made before the thread starts, so the body's result type needs a default constructor.
  decltype(body()) result;
  // The join comes before the return, so the captured references stay valid and the result is
  // complete when read. An exception leaving the body would end the process, so bodies have to
  // catch their own.
  std::thread([&] { result = body(); }).join();
  return result;
}

// A seed whose first draw of random_int(0, 9) is the digit; the thread is left
// seeded with it.
uint32_t seed_for_digit(int digit) {
  // Ends only when a seed fits, so the digit has to be from 0 to 9.
  for (uint32_t seed = 1;; ++seed) {
    seed_thread_random_with(seed);
    if (random_int(0, 9) == digit) {
      // The trial draw used up the digit, so the same seed is set again to make it the next draw.
      seed_thread_random_with(seed);
      return seed;
    }
  }
}

LocalDateTime at(int y, int mo, int d, int h, int mi, int s, int ms = 0) {
  return LocalDateTime{y, mo, d, h, mi, s, ms};
}

TEST(RandomCdkCode, IsTwentyEightSymbolsOfTheAlphabetAndUsesAllOfThem) {
  std::set<char> seen;
  // 3 seeds with 5000 codes of 28 symbols are 420,000 symbols, about 12,000 for each of the 35, so
  // a symbol never seen is not bad luck.
  for (uint32_t seed : {1u, 77u, 0xFFFFFFFFu}) {
    seed_thread_random_with(seed);
    for (int i = 0; i < 5000; ++i) {
      const std::string code = make_random_cdk_code();
      ASSERT_EQ(code.size(), 28u);
      for (char c : code) {
        ASSERT_NE(CodeAlphabet.find(c), std::string_view::npos) << code;
        seen.insert(c);
      }
    }
  }
  EXPECT_EQ(seen.size(), 35u);
  EXPECT_EQ(seen.count('0'), 0u);
}

TEST(RandomCdkCode, SameSeedOnTwoFreshThreadsGivesDifferentCodes) {
  // Both calls seed alike on new threads. If the codes came from the seeded generator, the two
  // lists would be equal.
  const auto codes_after = [](uint32_t seed) {
    return on_fresh_thread([seed] {
      seed_thread_random_with(seed);
      std::vector<std::string> codes;
      for (int i = 0; i < 20; ++i) codes.push_back(make_random_cdk_code());
      return codes;
    });
  };
  const auto first = codes_after(123456);
  const auto second = codes_after(123456);
  const std::set<std::string> all_first(first.begin(), first.end());
  for (const std::string& code : second) EXPECT_EQ(all_first.count(code), 0u) << code;
  // A thread that never seeds makes codes of its own too.
  EXPECT_NE(on_fresh_thread([] { return make_random_cdk_code(); }),
            on_fresh_thread([] { return make_random_cdk_code(); }));
}

TEST(RandomCdkCode, SymbolsAreUniformOverTheAlphabet) {
  // 25,000 codes: 700,000 symbols, 20,000 expected of each. A byte taken
  // modulo 35 would give the first 11 symbols 8/7 of the others' share.
  constexpr int kCodes = 25000;
  std::vector<int64_t> counts(CodeAlphabet.size(), 0);
  for (int i = 0; i < kCodes; ++i) {
    for (char c : make_random_cdk_code()) {
      const size_t symbol = CodeAlphabet.find(c);
      ASSERT_NE(symbol, std::string_view::npos) << c;
      ++counts[symbol];
    }
  }
  // 25,000 * 28 / 35 = 20,000.
  const double expected = double{kCodes} * kCdkCodeLength / CodeAlphabet.size();
  double chi_square = 0;
  for (int64_t n : counts) {
    const double off = static_cast<double>(n) - expected;
    chi_square += off * off / expected;
  }
  // The value an honest generator exceeds with a probability of 1e-6 at 34 degrees of freedom.
  EXPECT_LT(chi_square, 88.38);
}

TEST(RandomCdkCode, LeavesTheSeededGeneratorWhereItWas) {
  // The reference sequence without any codes. If making a code took even one draw from the seeded
  // generator, the second sequence would shift against it.
  const std::vector<int> alone = draws_after_seed(2024, 56);
  seed_thread_random_with(2024);
  std::vector<int> between_codes;
  for (int i = 0; i < 56; ++i) {
    make_random_cdk_code();
    between_codes.push_back(random_int(0, 999999));
  }
  EXPECT_EQ(between_codes, alone);
}

TEST(RandomCdkCode, AFailingSystemGeneratorFailsTheCode) {
  // A fresh thread has no random bytes in store, so its first code asks the system.
  const bool threw = on_fresh_thread([] {
    // Set up inside the new thread and gone when the body returns, so the code made at the end of
    // the test finds the generator working again.
    test::RandomGeneratorFails failing;
    try {
      make_random_cdk_code();
    } catch (const GeneratorFailure&) {
      // Caught here because the exception must not leave the thread's body.
      return true;
    }
    return false;
  });
  EXPECT_TRUE(threw);
  EXPECT_EQ(on_fresh_thread([] { return make_random_cdk_code(); }).size(), kCdkCodeLength);
}

TEST(RandomInt, TakesTheValueModuloTheSpanAboveLo) {
  // The same value v drawn after the same seed, read through different ranges.
  for (uint32_t seed = 1; seed < 200; ++seed) {
    // The rule is lo + v % (hi - lo + 1). With v = 123, the range 0 to 9 gives 3, 100 to 109 gives
    // 103, and -5 to 64 has a span of 70 and gives -5 + 53 = 48. Seeding again before each call
    // keeps v the same.
    seed_thread_random_with(seed);
    const int digit = random_int(0, 9);
    seed_thread_random_with(seed);
    EXPECT_EQ(random_int(100, 109), 100 + digit);
    seed_thread_random_with(seed);
    const int shifted = random_int(-5, 64);
    seed_thread_random_with(seed);
    EXPECT_EQ(shifted + 5, random_int(0, 69));
    seed_thread_random_with(seed);
    const int wide = random_int(0, 69);
    seed_thread_random_with(seed);
    // Holds because 35 divides 70: v % 70 % 35 equals v % 35.
    EXPECT_EQ(random_int(0, 34), wide % 35);
  }
  seed_thread_random_with(9);
  std::set<int> values;
  // 2000 draws over seven values, enough to meet both ends of the range, which are inclusive.
  for (int i = 0; i < 2000; ++i) values.insert(random_int(-3, 3));
  EXPECT_EQ(values, (std::set<int>{-3, -2, -1, 0, 1, 2, 3}));
}

TEST(SeedThreadRandom, SameSeedInAFreshStateGivesTheSameDraws) {
  const auto first = on_fresh_thread([] { return draws_after_seed(123456, 20); });
  const auto second = on_fresh_thread([] { return draws_after_seed(123456, 20); });
  EXPECT_EQ(first, second);
  // Seeding replaces the whole state, whatever was drawn before.
  seed_thread_random_with(5);
  // An arbitrary number of draws, to move the state away from where a seed leaves it.
  for (int i = 0; i < 37; ++i) random_int(0, 9);
  EXPECT_EQ(draws_after_seed(123456, 20), first);
  EXPECT_NE(on_fresh_thread([] { return draws_after_seed(123457, 20); }), first);
  // A thread that never seeds still has a defined state.
  EXPECT_EQ(on_fresh_thread([] { return random_int(0, 999999); }),
            on_fresh_thread([] { return draws_after_seed(1, 1).front(); }));
}

TEST(SeedThreadRandom, SeedsOfOneMillisecondDifferAndRaiseTheOffset) {
  // The last tick lies just below 2^32, so adding the offset may wrap. The expectations use the
  // same unsigned arithmetic and hold either way.
  for (uint32_t tick : {0u, 1000u, 0xFFFFFFF0u}) {
    const uint32_t offset0 = seed_offset_value();
    const uint32_t s1 = seed_thread_random_at(tick);
    const uint32_t offset1 = seed_offset_value();
    const uint32_t s2 = seed_thread_random_at(tick);
    const uint32_t offset2 = seed_offset_value();
    // With an offset of 0 and a tick of 1000 the seed is 1000 and the offset rises by 1000 % 256 +
    // 100 = 332. The second seed at that tick is then 1332 and raises the offset by 52 + 100 to
    // 484.
    EXPECT_EQ(s1, tick + offset0);
    EXPECT_EQ(offset1, offset0 + s1 % 256 + 100);
    EXPECT_EQ(s2, tick + offset1);
    EXPECT_EQ(offset2, offset1 + s2 % 256 + 100);
    EXPECT_NE(s1, s2);
    // The thread is left in the state of the seed it reports.
    const int draw = random_int(0, 999999);
    EXPECT_EQ(draws_after_seed(s2, 1).front(), draw);
  }
  const uint32_t before = seed_offset_value();
  seed_thread_random();
  const uint32_t raised = seed_offset_value() - before;
  // The remainder is 0 to 255, so one seeding raises the offset by 100 to 355. The tick is not
  // known here, so only this range can be checked.
  EXPECT_GE(raised, 100u);
  EXPECT_LE(raised, 355u);
}

TEST(SeedThreadRandom, ConcurrentSeedingsRaiseTheOffsetOnceEach) {
  constexpr int kThreads = 8;
  constexpr int kSeedings = 2000;
  const uint32_t start = seed_offset_value();
  // Sized before the threads start. Each thread appends only to its own list, so the lists need no
  // lock.
  std::vector<std::vector<uint32_t>> seeds(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&seeds, t] {
      // The same tick everywhere, so only the shared offset can make the seeds differ.
      for (int i = 0; i < kSeedings; ++i) seeds[t].push_back(seed_thread_random_at(42));
    });
  }
  for (auto& thread : threads) thread.join();
  uint32_t raised = 0;
  std::set<uint32_t> distinct;
  for (const auto& list : seeds) {
    for (uint32_t s : list) {
      raised += s % 256 + 100;
      distinct.insert(s);
    }
  }
  // 16,000 seedings raise the offset by at most 5,680,000, too little to wrap round to an earlier
  // seed. Two threads that read the same offset would give a duplicate here.
  EXPECT_EQ(distinct.size(), size_t{kThreads} * kSeedings);
  // A lost update would leave the offset below the sum of the raises worked out from the seeds.
  EXPECT_EQ(seed_offset_value() - start, raised);
}

TEST(SeedThreadRandom, OtherThreadsDoNotDisturbAThreadsSequence) {
  const auto reference = on_fresh_thread([] { return draws_after_seed(999, 2000); });
  seed_thread_random_with(999);
  std::vector<int> mine;
  // Seeds, draws and makes codes while the two sequences below are being drawn; state shared
  // between threads would show up as a difference from the reference.
  std::thread noisy([] {
    for (int i = 0; i < 20000; ++i) {
      if (i % 100 == 0) seed_thread_random();
      random_int(0, 9);
      make_random_cdk_code();
    }
  });
  const auto other = on_fresh_thread([] { return draws_after_seed(999, 2000); });
  for (int i = 0; i < 2000; ++i) mine.push_back(random_int(0, 999999));
  noisy.join();
  EXPECT_EQ(mine, reference);
  EXPECT_EQ(other, reference);
}

TEST(HashCdkCode, IsTheUpperCaseStartOfTheMd5OfIdAndIndex) {
  struct Case {
    const char* batch_id;
    int index;
    const char* expected;  // printf '<id><index>' | md5sum, first 28 digits
  } cases[] = {
      {"541235", 10, "069DD02377EEA66F4E449DBE2C06"},
      {"12312359590", 1, "211DEBB1209435FC836BBE215C81"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(make_hash_cdk_code(c.batch_id, c.index), c.expected) << c.batch_id << c.index;
  }
  // Id and index are joined with nothing between them, so both calls hash the text 54123510 and
  // give the same code.
  EXPECT_EQ(make_hash_cdk_code("54123", 510), make_hash_cdk_code("541235", 10));
}

TEST(HashCdkCode, AFailedDigestFailsTheCode) {
  {
    // The fault ends with this block; the same call after it has to give the known code again.
    test::DigestsUnavailable restricted;
    EXPECT_THROW(make_hash_cdk_code("541235", 10), GeneratorFailure);
  }
  EXPECT_EQ(make_hash_cdk_code("541235", 10), "069DD02377EEA66F4E449DBE2C06");
}

TEST(DateBatchId, JoinsDatePartsWithoutLeadingZerosAndOneDigit) {
  // Month, day, hour, minute and second are joined, then the digit: 5, 4, 1, 2, 3 and 5 give
  // 541235. Year and milliseconds are left out. Without leading zeros 11 January and 1 November
  // give the same text, which the cases record as expected.
  struct Case {
    LocalDateTime date;
    int digit;
    const char* expected;
  } cases[] = {
      {at(2024, 5, 4, 1, 2, 3), 5, "541235"},
      {at(2024, 12, 31, 23, 59, 59), 0, "12312359590"},
      {at(2024, 1, 11, 10, 20, 30), 7, "1111020307"},
      {at(2024, 11, 1, 10, 20, 30), 7, "1111020307"},
      {at(2024, 2, 29, 0, 0, 0, 999), 9, "2290009"},
  };
  for (const auto& c : cases) {
    // Must be the last use of the seeded generator before the call, which takes its digit from the
    // next draw.
    seed_for_digit(c.digit);
    EXPECT_EQ(make_date_batch_id(c.date), c.expected);
  }
}

TEST(UnixTimestampText, CountsSecondsFromLocal1970AtEight) {
  struct Case {
    LocalDateTime date;
    // Keeps the first ten characters of the seconds followed by 000. For the nine-digit 999999999
    // that is 9999999990, so one of the zeros stays.
    bool cut_to_ten;
    // Fills the seconds with zeros on the left up to ten characters before 000 is added: 915148800
    // becomes 0915148800. A minus sign counts as a character and ends up behind the zeros.
    bool pad_seconds;
    const char* expected;
  } cases[] = {
      {at(2001, 9, 9, 9, 46, 40), true, false, "1000000000"},
      {at(2001, 9, 9, 9, 46, 40), false, false, "1000000000000"},
      {at(2001, 9, 9, 9, 46, 40, 999), false, false, "1000000000000"},
      {at(2001, 9, 9, 9, 46, 39), true, false, "9999999990"},
      {at(1999, 1, 1, 8, 0, 0), true, false, "9151488000"},
      {at(1999, 1, 1, 8, 0, 0), true, true, "0915148800"},
      {at(1999, 1, 1, 8, 0, 0), false, true, "0915148800000"},
      {at(2000, 3, 1, 8, 0, 0), true, false, "9518688000"},
      {at(2026, 12, 19, 11, 22, 47), true, false, "1797650567"},
      {at(1970, 1, 1, 8, 0, 0), false, false, "0000"},
      // The small addend is truncated toward zero, so one second before is still 0.
      {at(1970, 1, 1, 7, 59, 59), false, false, "0000"},
      {at(1970, 1, 1, 7, 59, 58), false, false, "-1000"},
      {at(1970, 1, 1, 7, 59, 58), false, true, "00000000-1000"},
      {at(2038, 1, 19, 11, 14, 7), true, false, "2147483647"},
      {at(2038, 1, 19, 11, 14, 8), false, false, "-2147483648000"},
      {at(2038, 1, 19, 11, 14, 9), true, false, "-214748364"},
  };
  // The cases around 19 January 2038 fix the 32-bit range: 2147483647 is the last positive second,
  // and the next one wraps to -2147483648. Milliseconds have no effect on the text.
  for (const auto& c : cases) {
    EXPECT_EQ(make_unix_timestamp_text(c.date, c.cut_to_ten, c.pad_seconds), c.expected)
        << c.date.year << "-" << c.date.month << "-" << c.date.day << " " << c.date.hour << ":"
        << c.date.minute << ":" << c.date.second << " cut " << c.cut_to_ten << " pad "
        << c.pad_seconds;
  }
}

TEST(UnixTimestampText, WholeSecondsAlwaysCountExactly) {
  // The double arithmetic must never truncate a whole second to the one before.
  for (int64_t s = 0; s < 2'000'000; s += 7) {
    // Steps of 7 * 571 = 3997 seconds, which shares no factor with the 86,400 of a day, so the
    // times of day keep changing. The largest value is 2,141,998,858, still within 32 bits, and
    // all have ten digits, so the cut drops exactly the 000.
    const int64_t t = 1'000'000'000 + s * 571;
    // The function takes local time at UTC+8, so eight hours are added before the value is split
    // into day and time.
    const int64_t local = t + 8 * 3600;
    const int64_t days = local / 86400;
    const int64_t rest = local % 86400;
    // Civil date of `days` since 1970-01-01, as a cross-check independent of the code under test.
    std::time_t as_time = static_cast<std::time_t>(days * 86400);
    std::tm tm{};
    gmtime_r(&as_time, &tm);
    const LocalDateTime date{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, static_cast<int>(rest / 3600),
                             static_cast<int>(rest / 60 % 60), static_cast<int>(rest % 60), 0};
    ASSERT_EQ(make_unix_timestamp_text(date, true), std::to_string(t).substr(0, 10)) << t;
  }
}

TEST(TimestampBatchId, IsTheCutTimestampAndOneDigit) {
  // Makes 4 the next digit drawn, which is the last character of the id.
  seed_for_digit(4);
  EXPECT_EQ(make_timestamp_batch_id(at(2026, 12, 19, 11, 22, 47)), "17976505674");
}

TEST(LocalClock, GeneratorsOnTheCurrentClockAtUtcPlusEight) {
  // POSIX counts the offset westward, so CST-8 means eight hours ahead of UTC. tzset() makes the C
  // library take it up.
  setenv("TZ", "CST-8", 1);  // each test runs in a process of its own
  tzset();
  // Read before the stamp is made, so the stamp cannot be smaller; two seconds are allowed for a
  // slow run.
  const auto now = static_cast<long long>(std::time(nullptr));
  const long long stamp = std::stoll(make_unix_timestamp_text(true));
  EXPECT_GE(stamp, now);
  EXPECT_LE(stamp, now + 2);
  EXPECT_EQ(make_unix_timestamp_text(false).substr(10), "000");

  const std::string timestamp_id = make_timestamp_batch_id();
  EXPECT_EQ(timestamp_id.size(), 11u);
  EXPECT_LE(std::stoll(timestamp_id.substr(0, 10)) - now, 2);

  const std::string date_id = make_date_batch_id();
  // Five parts of one or two digits and the final digit: 5 + 1 = 6 at least, 10 + 1 = 11 at most.
  EXPECT_GE(date_id.size(), 6u);
  EXPECT_LE(date_id.size(), 11u);
  EXPECT_EQ(date_id.find_first_not_of("0123456789"), std::string::npos);

  const uint32_t t1 = tick_count_ms();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // The unsigned difference stays right even if the tick count wraps during the sleep.
  EXPECT_GE(tick_count_ms() - t1, 20u);
}

TEST(VariantTime, EncodesAndSplitsRoundingToWholeSeconds) {
  // Days are counted from 30 December 1899. Before that date the fraction still runs forward from
  // midnight, so -1.25 is one day earlier at 06:00 and not 18:00 two days earlier. 08:00 is a
  // third of a day.
  struct Case {
    LocalDateTime date;
    double days;
  } encodings[] = {
      {at(1899, 12, 30, 0, 0, 0), 0.0},
      {at(1900, 1, 1, 0, 0, 0), 2.0},
      {at(1899, 12, 29, 6, 0, 0), -1.25},
      {at(1970, 1, 1, 8, 0, 0), 25569.0 + 1.0 / 3.0},
  };
  for (const auto& c : encodings) {
    EXPECT_DOUBLE_EQ(variant_time_from_local(c.date), c.days);
    EXPECT_EQ(local_from_variant_time(c.days), c.date);
  }
  // Rounds to the nearest second, with the carry going through minute, hour, day and year. The
  // last case crosses from a negative value to day zero, where the meaning of the sign changes.
  struct Split {
    LocalDateTime date;
    LocalDateTime expected;
  } splits[] = {
      {at(2020, 6, 15, 12, 30, 45, 499), at(2020, 6, 15, 12, 30, 45)},
      {at(2020, 6, 15, 12, 30, 45, 501), at(2020, 6, 15, 12, 30, 46)},
      {at(2020, 12, 31, 23, 59, 59, 600), at(2021, 1, 1, 0, 0, 0)},
      {at(1899, 12, 29, 23, 59, 59, 700), at(1899, 12, 30, 0, 0, 0)},
  };
  for (const auto& c : splits) {
    const double days = variant_time_from_local(c.date);
    EXPECT_EQ(local_from_variant_time(days), c.expected) << days;
    // The value still carries a part of a second, but the split is to whole seconds, so no
    // milliseconds are left over.
    EXPECT_EQ(variant_time_milliseconds(days), 0);
  }
}

}  // namespace
}  // namespace cdk
