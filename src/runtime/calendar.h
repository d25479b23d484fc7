// Proleptic Gregorian calendar arithmetic for moments: local wall-clock seconds since
// 0001-01-01 00:00:00, with no time-zone conversion anywhere.
#pragma once
#include <cstdint>

namespace kovra {

// A broken-down local date and time.
struct DateTimeParts {
  int year = 1;
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int millisecond = 0;
};

// Seconds between 0001-01-01 00:00:00 and 1970-01-01 00:00:00.
constexpr int64_t kUnixToMomentSeconds = 62135596800;

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);
// True when the parts name a real date and time (year 1..9999, hour 0..23 ...).
bool IsValidDateTime(const DateTimeParts& parts);

// Days since 1970-01-01 of a civil date, and back.
int64_t DaysFromCivil(int year, int month, int day);
void CivilFromDays(int64_t days, int& year, int& month, int& day);

// Seconds since 0001-01-01 00:00:00 (milliseconds dropped), and back.
int64_t PartsToSeconds(const DateTimeParts& parts);
DateTimeParts SecondsToParts(int64_t seconds);

// Day of the week, 1 = Monday .. 7 = Sunday.
int DayOfWeek(int64_t secondsSince0001);

// The current local wall-clock time, with milliseconds.
DateTimeParts LocalNow();
// Milliseconds since 0001-01-01 of a local time (for measuring intervals).
int64_t PartsToMilliseconds(const DateTimeParts& parts);

// The platform date-time number: days since 1899-12-30 with the time of day as the fraction.
using TDateTime = double;
TDateTime PartsToDateTime(const DateTimeParts& parts);
DateTimeParts DateTimeToParts(TDateTime value);

}  // namespace kovra
