// Civil-date arithmetic (days from civil and back, after H. Hinnant's algorithms) and local time.
#include "runtime/calendar.h"

#include <cmath>
#include <ctime>

namespace kovra {

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Refuses a month outside 1..12 before it can index the table.
  if (month < 1 || month > 12) return 0;
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// The month range is tested before DaysInMonth, and second 60 is refused.
bool IsValidDateTime(const DateTimeParts& p) {
  return p.year >= 1 && p.year <= 9999 && p.month >= 1 && p.month <= 12 && p.day >= 1 &&
         p.day <= DaysInMonth(p.year, p.month) && p.hour >= 0 && p.hour <= 23 && p.minute >= 0 &&
         p.minute <= 59 && p.second >= 0 && p.second <= 59 && p.millisecond >= 0 &&
         p.millisecond <= 999;
}

// Years are counted from March, so January and February belong to the year before and the leap day
// comes last. 1970-01-01 has y 1969, era 4, yoe 369, doy 306 and doe 135080: 584388 + 135080 -
// 719468 = 0.
int64_t DaysFromCivil(int year, int month, int day) {
  int64_t y = year - (month <= 2 ? 1 : 0);
  // Subtracting 399 first makes the division round down for negative years, which keeps yoe in
  // 0..399.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  // (153 * m + 2) / 5 counts the days before month m from March: 0, 31, 61 for March, April, May.
  const int64_t doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int& year, int& month, int& day) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  // Takes the leap days out before dividing by 365; the era's last day, 146096, gives 145999 / 365
  // = 399, not 400.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t y = yoe + era * 400;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  // mp 10 and 11 are January and February, which lie in the next civil year.
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(y + (month <= 2 ? 1 : 0));
}

int64_t PartsToSeconds(const DateTimeParts& p) {
  const int64_t days = DaysFromCivil(p.year, p.month, p.day);
  return days * 86400 + p.hour * 3600 + p.minute * 60 + p.second + kUnixToMomentSeconds;
}

DateTimeParts SecondsToParts(int64_t seconds) {
  int64_t unix = seconds - kUnixToMomentSeconds;
  // Rounds down before 1970 too, so rest stays in 0..86399: -1 gives day -1 and rest 86399,
  // 23:59:59.
  int64_t days = unix >= 0 ? unix / 86400 : -((-unix + 86399) / 86400);
  int64_t rest = unix - days * 86400;
  DateTimeParts p;
  CivilFromDays(days, p.year, p.month, p.day);
  p.hour = static_cast<int>(rest / 3600);
  p.minute = static_cast<int>(rest / 60 % 60);
  p.second = static_cast<int>(rest % 60);
  return p;
}

int DayOfWeek(int64_t secondsSince0001) {
  // 0001-01-01 was a Monday in the proleptic Gregorian calendar.
  int64_t days = secondsSince0001 / 86400;
  // The range 1..7 holds for seconds from 0 up; the remainder of a negative day count would be
  // negative.
  return static_cast<int>(days % 7) + 1;
}

DateTimeParts LocalNow() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  tm local{};
  localtime_r(&ts.tv_sec, &local);
  DateTimeParts p;
  p.year = local.tm_year + 1900;
  p.month = local.tm_mon + 1;
  p.day = local.tm_mday;
  p.hour = local.tm_hour;
  p.minute = local.tm_min;
  // A leap second is shown as 59, which IsValidDateTime accepts.
  p.second = local.tm_sec > 59 ? 59 : local.tm_sec;
  p.millisecond = static_cast<int>(ts.tv_nsec / 1000000);
  return p;
}

int64_t PartsToMilliseconds(const DateTimeParts& p) {
  return PartsToSeconds(p) * 1000 + p.millisecond;
}

namespace {
constexpr int64_t kDaysTo18991230 = -25569;  // days from 1970-01-01 back to 1899-12-30
}

TDateTime PartsToDateTime(const DateTimeParts& p) {
  // Subtracting the negative constant adds 25569, the number of 1970-01-01.
  const double days = static_cast<double>(DaysFromCivil(p.year, p.month, p.day) - kDaysTo18991230);
  const double time = (p.hour * 3600.0 + p.minute * 60.0 + p.second + p.millisecond / 1000.0) / 86400.0;
  // The platform's type keeps the time of day as a positive fraction even before 1899-12-30.
  return days >= 0 ? days + time : days - time;
}

DateTimeParts DateTimeToParts(TDateTime value) {
  // Truncation toward zero and the absolute fraction undo PartsToDateTime: -1.25 is day -1 at
  // 06:00, 1899-12-29.
  double whole = std::trunc(value);
  double frac = std::fabs(value - whole);
  int64_t ms = std::llround(frac * 86400000.0);
  // A fraction that rounds up to a full day stays at 23:59:59.999, as hour 24 would be no valid
  // time.
  if (ms >= 86400000) ms = 86399999;
  DateTimeParts p;
  CivilFromDays(static_cast<int64_t>(whole) + kDaysTo18991230, p.year, p.month, p.day);
  p.hour = static_cast<int>(ms / 3600000);
  p.minute = static_cast<int>(ms / 60000 % 60);
  p.second = static_cast<int>(ms / 1000 % 60);
  p.millisecond = static_cast<int>(ms % 1000);
  return p;
}

}  // namespace kovra
