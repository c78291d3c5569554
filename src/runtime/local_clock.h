#pragma once
// The local clock and the calendar arithmetic the generators build on.
#include <cstdint>

namespace cdk {

// A date-time on the local clock, as the calendar shows it (no time zone).
struct LocalDateTime {
  int year = 1970;
  int month = 1;   // 1-12
  int day = 1;     // 1-31
  int hour = 0;    // 0-23
  int minute = 0;  // 0-59
  int second = 0;  // 0-59
  int millisecond = 0;  // 0-999
};

bool operator==(const LocalDateTime& a, const LocalDateTime& b);

// The current local date-time, to the millisecond.
LocalDateTime current_local_date_time();

// Milliseconds since the system started, modulo 2^32 (time asleep included).
uint32_t tick_count_ms();

// Days since 1899-12-30 00:00:00 in the variant-date encoding: before that
// date the whole part counts days back and the fraction still runs forward
// (-1.25 is 1899-12-29 06:00).
double variant_time_from_local(const LocalDateTime& date);

// The date-time of a variant date, split with the time of day rounded to the
// nearest whole second, so the milliseconds are always 0. That is how the
// automation library splits variant dates; we keep its behaviour because the
// time-stamp text carries those milliseconds.
LocalDateTime local_from_variant_time(double days);

// The milliseconds field of that split.
int variant_time_milliseconds(double days);

// Days (with fraction) from the local date-time 1970-01-01 08:00:00 to date,
// counted on the local calendar fields alone: no time zone is consulted, so on
// a clock running at UTC+8 this is the Unix time in days.
double days_from_local_1970_0800(const LocalDateTime& date);

}  // namespace cdk
