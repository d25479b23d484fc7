// The date functions of the built-in library (BegOfMonth, AddMonth, Year, CurrentDate, ...),
// the date patterns of Format, the presentations of periods and durations and the lenient
// reader of dates typed by users. They work on moment values: whole local seconds since
// 0001-01-01 00:00:00; the value 0 (Undefined) reads as that first second too.
#pragma once
#include <cstdint>

#include "runtime/astr.h"
#include "runtime/values.h"

namespace kovra {

// Formatting. Format knows exactly "DF=yyyyMMdd", "DF=yyyyMMddHHmmss", "DF=dd.MM.yyyy" and
// "DF=dd.MM.yyyy HH:mm:ss"; any other pattern gives "".
AStr Format(Type64 moment, AStrView pattern);
AStr FormatYMD(Type64 moment);             // "yyyy-mm-dd"; 0 gives ""
AStr FormatYMDHMS(Type64 moment);          // "yyyy-mm-dd hh:mm:ss"; 0 gives ""
AStr FormatYMDHMSFileName(Type64 moment);  // "yyyy-mm-dd-hh-mm-ss"; 0 gives ""
// Format(begin) + " - " + Format(end).
AStr PeriodPresentation(Type64 begin, Type64 end, AStrView pattern);
// The shortest text of a period: "2024", "2024-02", "2024-02-05", days or moments joined by " - ".
AStr PeriodPresentationCompact(Type64 begin, Type64 end);
// "1 h. 2 m. 5 s.", "1 m. 1 s.", "59 s.".
AStr DurationPresentation(int64_t seconds);

// Making moments. An invalid date raises ConversionError "Error in Date(Y,M,D)", an invalid
// date or time "Error in Date(Y,M,D,H,Min,S)". Year, month and day all 1 give the empty moment.
Type64 DateYMD(int year, int month, int day);
Type64 DateYMDHMS(int year, int month, int day, int hour, int minute, int second);
// 0 gives the empty moment; moments, objects, strings and negative numbers come back
// unchanged; a positive integer is a year.
Type64 DateFromYear(Type64 value);
Type64 DateFromString(AStrView text);  // StrToMoment
// Reads "dd.mm.yy", "dd.mm.yyyy[ hh:mm:ss]" or the digits of "yyyymmddhhmmss" with "-", ":"
// and blanks anywhere and missing parts padded; raises the moment error of StrToMoment.
Type64 TextToMoment(AStrView text);
// TextToMoment, or the empty moment when the text reads as no moment (for texts typed by users).
Type64 TextToMomentOrEmpty(AStrView text);
Type64 CurrentDate();
// n calendar months later (or earlier), the day limited to the new month's length.
Type64 AddMonth(Type64 moment, int n);

// Calendar fields.
int Year(Type64 moment);
int Month(Type64 moment);
int Day(Type64 moment);
int Hour(Type64 moment);
int Minute(Type64 moment);
int Second(Type64 moment);

// Periods: beginnings at their first second, ends at their last whole second.
Type64 BegOfYear(Type64 moment);
Type64 EndOfYear(Type64 moment);
Type64 BegOfQuarter(Type64 moment);
Type64 EndOfQuarter(Type64 moment);
Type64 BegOfMonth(Type64 moment);
Type64 EndOfMonth(Type64 moment);
Type64 BegOfDay(Type64 moment);
Type64 EndOfDay(Type64 moment);
Type64 BegOfHour(Type64 moment);
Type64 EndOfHour(Type64 moment);
Type64 BegOfMinute(Type64 moment);
Type64 EndOfMinute(Type64 moment);

}  // namespace kovra
