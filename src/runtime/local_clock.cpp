/*
 * Reads the local clock and a millisecond tick counter, and converts dates to and from counts of
 * days. days_from_civil and civil_from_days are inverses and carry the calendar arithmetic; the
 * variant-time functions shift their day numbers by kVariantEpoch. A variant time is clamped to
 * its range and rounded to whole seconds on the way back, so milliseconds do not survive the round
 * trip.
 */
#include "runtime/local_clock.h"

#include <chrono>
#include <cmath>
#include <ctime>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace cdk {
namespace {

// Days since 1970-01-01 of a proleptic Gregorian date (month 1-12).
int64_t days_from_civil(int64_t y, int m, int d) {
  // Years are counted from March, which puts the leap day last: January and February belong to the
  // year before. 1970-01-01 becomes year 1969, day 306, and comes out as 0.
  y -= m <= 2;
  // Division cuts toward zero, so negative years are shifted by 399 to round down to their
  // 400-year era.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// The inverse of days_from_civil: era, year of era, day of year and month from March are peeled
// off in turn.
void civil_from_days(int64_t z, LocalDateTime& out) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // January and February get back the year that counting from March took away.
  out.year = static_cast<int>(yoe + era * 400 + (m <= 2));
  out.month = m;
  out.day = d;
}

const int64_t kVariantEpoch = days_from_civil(1899, 12, 30);
// The variant-date range of the automation library: 0100-01-01 to 9999-12-31.
constexpr double kVariantMin = -657434.0;
// The fraction is 86399/86400, or 23:59:59, so rounding at the upper limit cannot carry into the
// year 10000.
constexpr double kVariantMax = 2958465.999988426;

int64_t seconds_of_day(const LocalDateTime& t) {
  return int64_t{t.hour} * 3600 + int64_t{t.minute} * 60 + t.second;
}

}  // namespace

bool operator==(const LocalDateTime& a, const LocalDateTime& b) {
  return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour &&
         a.minute == b.minute && a.second == b.second && a.millisecond == b.millisecond;
}

LocalDateTime current_local_date_time() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  const auto since_epoch = now.time_since_epoch();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch) -
                  std::chrono::duration_cast<std::chrono::seconds>(since_epoch);
  std::tm tm{};
#if defined(_WIN32)
  localtime_s(&tm, &seconds);
#else
  localtime_r(&seconds, &tm);
#endif
  LocalDateTime t;
  t.year = tm.tm_year + 1900;
  t.month = tm.tm_mon + 1;
  t.day = tm.tm_mday;
  t.hour = tm.tm_hour;
  t.minute = tm.tm_min;
  t.second = tm.tm_sec > 59 ? 59 : tm.tm_sec;  // a leap second shows as :59
  const auto msc = ms.count();
  // Both casts above cut toward zero, so before 1970 the remainder can be negative; adding 1000
  // keeps it within 0 to 999.
  t.millisecond = static_cast<int>(msc < 0 ? msc + 1000 : msc);
  return t;
}

// The count is cut to 32 bits and starts again from 0 after about 49.7 days. An unsigned
// difference of two ticks stays right across one such wrap.
uint32_t tick_count_ms() {
#if defined(_WIN32)
  return static_cast<uint32_t>(GetTickCount64());
#elif defined(CLOCK_BOOTTIME)
  timespec ts{};
  clock_gettime(CLOCK_BOOTTIME, &ts);
  return static_cast<uint32_t>(static_cast<uint64_t>(ts.tv_sec) * 1000u +
                               static_cast<uint64_t>(ts.tv_nsec) / 1000000u);
#else
  const auto since = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
#endif
}

double variant_time_from_local(const LocalDateTime& date) {
  const int64_t whole = days_from_civil(date.year, date.month, date.day) - kVariantEpoch;
  const double fraction =
      (static_cast<double>(seconds_of_day(date)) + date.millisecond / 1000.0) / 86400.0;
  // Before the epoch the day is negative but the time of day still counts away from zero:
  // 1899-12-29 06:00 is -1 and 0.25, giving -1.25.
  return whole >= 0 ? static_cast<double>(whole) + fraction : static_cast<double>(whole) - fraction;
}

LocalDateTime local_from_variant_time(double days) {
  if (!(days >= kVariantMin)) days = kVariantMin;  // NaN too
  if (days > kVariantMax) days = kVariantMax;
  int64_t whole = static_cast<int64_t>(std::trunc(days));
  int64_t seconds =
      static_cast<int64_t>(std::floor(std::fabs(days - static_cast<double>(whole)) * 86400.0 + 0.5));
  // Rounding can fill the whole day: 1.999999 gives 86400 seconds, which becomes midnight of day
  // 2.
  if (seconds >= 86400) {
    seconds -= 86400;
    ++whole;  // the time runs forward on both sides of the epoch
  }
  LocalDateTime t;
  civil_from_days(kVariantEpoch + whole, t);
  t.hour = static_cast<int>(seconds / 3600);
  t.minute = static_cast<int>(seconds / 60 % 60);
  t.second = static_cast<int>(seconds % 60);
  t.millisecond = 0;
  return t;
}

int variant_time_milliseconds(double days) { return local_from_variant_time(days).millisecond; }

// Days since 1970-01-01 08:00 on the given clock reading, with a fixed eight hours whatever the
// machine's time zone: 1970-01-02 08:00 gives 1.
double days_from_local_1970_0800(const LocalDateTime& date) {
  const int64_t seconds = days_from_civil(date.year, date.month, date.day) * 86400 +
                          seconds_of_day(date) - 8 * 3600;
  return (static_cast<double>(seconds) + date.millisecond / 1000.0) / 86400.0;
}

}  // namespace cdk
