// Moments and date-times written as the program's fixed date texts, and the month of an
// English month abbreviation. Texts show the stored fields as they are, in whole seconds.
#pragma once
#include "runtime/astr.h"
#include "runtime/calendar.h"
#include "runtime/values.h"

namespace kovra {

// The fixed written forms ("mm" right after "hh" is the minutes).
inline constexpr char16_t kFormYMD[] = u"yyyy-mm-dd";                     // days
inline constexpr char16_t kFormYMDHMS[] = u"yyyy-mm-dd hh:mm:ss";         // tables, pages, logs
inline constexpr char16_t kFormYMDHMSDashed[] = u"yyyy-mm-dd-hh-mm-ss";   // inside file names
inline constexpr char16_t kFormYM[] = u"yyyy-mm";                         // whole months
inline constexpr char16_t kFormY[] = u"yyyy";                             // whole years

// A moment (its low 62 bits; 0 and the empty moment are 0001-01-01 00:00:00) by a form above.
AStr FormatMomentAs(Type64 moment, AStrView form);

// "yyyy-mm-dd hh:mm:ss"; the value 0 gives "" (the empty moment gives 0001-01-01 00:00:00).
AStr FormatYMDHMS2(Type64 moment);
// "yyyy-mm-dd-hh-mm-ss" with no test for 0.
AStr FormatYMDHMSDashed(Type64 moment);
// A date-time (milliseconds dropped) as "yyyy-mm-dd hh:mm:ss" and "yyyy-mm-dd-hh-mm-ss".
AStr FormatDateTimeYMDHMS(TDateTime value);
AStr FormatDateTimeYMDHMSDashed(TDateTime value);

// 1..12 for exactly "Jan" .. "Dec" (case-sensitive), else 0.
int MonthByAbbreviation(AStrView text);

}  // namespace kovra
