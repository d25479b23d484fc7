// The date functions of the built-in library: formatting, presentations, making moments,
// calendar fields and the beginnings and ends of periods.
#include "runtime/builtins_dates.h"

#include "runtime/builtins_strings.h"
#include "runtime/calendar.h"
#include "runtime/date_text.h"
#include "runtime/exception.h"

namespace kovra {

namespace {

// The patterns of Format and the forms they write.
struct FormatPattern {
  // Format compares this as a whole and case-sensitively, the "DF=" prefix included, so a pattern
  // with one extra blank matches nothing.
  const char16_t* pattern;
  const char16_t* form;
};
// Rows are matched for equality, so their order is free: the second pattern begins with the first,
// yet neither hides the other.
constexpr FormatPattern kFormatPatterns[] = {
    {u"DF=yyyyMMdd", u"yyyymmdd"},
    {u"DF=yyyyMMddHHmmss", u"yyyymmddhhmmss"},
    {u"DF=dd.MM.yyyy", u"dd.mm.yyyy"},
    {u"DF=dd.MM.yyyy HH:mm:ss", u"dd.mm.yyyy hh:mm:ss"},
};

// Nothing is validated here, unlike in DateYMD. Callers pass fields that came out of
// MomentToParts, or days that exist in the month, such as 1 or DaysInMonth.
Type64 MomentOf(int year, int month, int day, int hour, int minute, int second) {
  DateTimeParts p;
  p.year = year, p.month = month, p.day = day, p.hour = hour, p.minute = minute, p.second = second;
  return PartsToMoment(p);
}

// The moment at the given time of day on the moment's own day.
Type64 OnSameDay(Type64 moment, int hour, int minute, int second) {
  const DateTimeParts p = MomentToParts(moment);
  return MomentOf(p.year, p.month, p.day, hour, minute, second);
}

// Integer division drops the remainder and so finds the quarter: month 8 gives 7 / 3 = 2, then 2 *
// 3 + 1 = 7, July.
int FirstMonthOfQuarter(int month) { return (month - 1) / 3 * 3 + 1; }

}  // namespace

AStr Format(Type64 moment, AStrView pattern) {
  for (const auto& f : kFormatPatterns) {
    if (pattern == f.pattern) return FormatMomentAs(moment, f.form);
  }
  return AStr();
}

AStr FormatYMD(Type64 moment) { return moment == 0 ? AStr() : FormatMomentAs(moment, kFormYMD); }

AStr FormatYMDHMS(Type64 moment) { return FormatYMDHMS2(moment); }

AStr FormatYMDHMSFileName(Type64 moment) {
  return moment == 0 ? AStr() : FormatMomentAs(moment, kFormYMDHMSDashed);
}

AStr PeriodPresentation(Type64 begin, Type64 end, AStrView pattern) {
  return Format(begin, pattern) + u" - " + Format(end, pattern);
}

AStr PeriodPresentationCompact(Type64 begin, Type64 end) {
  if (begin == 0 && end == 0) return AStr();
  // Each bound is computed from the other one, which proves both that the bounds are exact and
  // that they lie in the same year. The month and day tests below work alike: 2024-02-01 00:00:00
  // to 2024-02-29 23:59:59 fails here and gives "2024-02" on the next line.
  if (begin == BegOfYear(end) && end == EndOfYear(begin)) return FormatMomentAs(end, kFormY);
  if (begin == BegOfMonth(end) && end == EndOfMonth(begin)) return FormatMomentAs(end, kFormYM);
  if (begin == BegOfDay(end) && end == EndOfDay(begin)) return FormatMomentAs(end, kFormYMD);
  // Whole years, months and single days also satisfy this test, so it has to come after the three
  // shorter forms.
  if (begin == BegOfDay(begin) && end == EndOfDay(end)) {
    return FormatMomentAs(begin, kFormYMD) + u" - " + FormatMomentAs(end, kFormYMD);
  }
  return FormatYMDHMS(begin) + u" - " + FormatYMDHMS(end);
}

// Takes off whole hours, then whole minutes, and writes what is left as seconds. There is no unit
// above the hour, so 90000 gives "25 h. 0 m. 0 s.". A negative duration enters neither branch and
// is written as plain seconds: -90 gives "-90 s.".
AStr DurationPresentation(int64_t s) {
  AStr out;
  bool hours = false;
  if (s >= 3600) {
    const int64_t h = s / 3600;
    out += IntToAStr(h) + u" h. ";
    s -= 3600 * h;
    hours = true;
  }
  // Once hours are written, minutes follow even when they are zero: 3605 gives "1 h. 0 m. 5 s.",
  // not "1 h. 5 s.".
  if (hours || s >= 60) {
    const int64_t m = s / 60;
    out += IntToAStr(m) + u" m. ";
    s -= 60 * m;
  }
  return out + IntToAStr(s) + u" s.";
}

Type64 DateYMD(int year, int month, int day) {
  DateTimeParts p;
  p.year = year, p.month = month, p.day = day;
  if (!IsValidDateTime(p)) throw ConversionError(u"Error in Date(Y,M,D)");
  return PartsToMoment(p);
}

Type64 DateYMDHMS(int year, int month, int day, int hour, int minute, int second) {
  // The time of day plays no part in this case, and the return comes before the validity check.
  if (year == 1 && month == 1 && day == 1) return EmptyMoment;
  DateTimeParts p;
  p.year = year, p.month = month, p.day = day, p.hour = hour, p.minute = minute, p.second = second;
  if (!IsValidDateTime(p)) throw ConversionError(u"Error in Date(Y,M,D,H,Min,S)");
  return PartsToMoment(p);
}

Type64 DateFromYear(Type64 value) {
  if (value == 0) return EmptyMoment;
  if (TagOf(value) >= kTagMoment) return value;  // moments, objects, strings, negative numbers
  // A year past 9999 (or a decimal, type or UUID word) is no year of the calendar.
  if (value < 0 || value > 9999) throw ConversionError(u"Error in Date(Y,M,D)");
  // The range test above makes the narrowing to int lossless. The year 2024 becomes 1 January
  // 2024.
  return DateYMD(static_cast<int>(value), 1, 1);
}

Type64 DateFromString(AStrView text) { return StrToMoment(text); }

Type64 TextToMoment(AStrView text) {
  if (text.empty()) return EmptyMoment;
  // The place of the first dot selects the layout: at offset 2 it follows a two-digit day. Any
  // other text is read as year-first digits.
  if (text.find(u'.') == 2) {
    // Day first: "dd.mm.yy", "dd.mm.yyyy" or longer, "/" read as ".".
    AStr t = StrReplace(TrimAll(text), u"/", u".");
    // Two-digit years are put in the 2000s: "05.02.24" becomes "05.02.2024 0:00:00". Lengths other
    // than 8 and 10 reach StrToMoment as they are, which is how a text with its own time gets
    // through.
    if (t.size() == 8) {
      t = t.substr(0, 6) + u"20" + t.substr(6, 2) + u" 0:00:00";
    } else if (t.size() == 10) {
      t += u" 0:00:00";
    }
    return StrToMoment(t);
  }
  // The digits of "yyyymmddhhmmss": separators dropped, missing parts padded (month and day
  // become 01, time parts 00).
  AStr t = RemoveChars(text, u"- :\u00A0");
  // Pads to 14 digits, choosing each digit by its offset. Offsets 5 and 7 are the last digits of
  // month and day, where a 0 would make the invalid "00": "202402" grows to "20240201" and then to
  // "20240201000000". Longer texts are left uncut.
  while (t.size() <= 13) {
    const size_t n = t.size();
    t.push_back(n == 1 ? u'2' : (n == 5 || n == 7) ? u'1' : u'0');
  }
  return StrToMoment(t);
}

Type64 CurrentDate() { return CurrentMoment(); }

Type64 AddMonth(Type64 moment, int n) {
  DateTimeParts p = MomentToParts(moment);
  // Months are counted from zero in one running number, in 64 bits so that a large n cannot
  // overflow. For 2024-01-31 and n = 1 this is 2024 * 12 + 0 + 1 = 24289, which splits into year
  // 2024 and remainder 1, February.
  const int64_t months = static_cast<int64_t>(p.year) * 12 + (p.month - 1) + n;
  // Rounds down for negative counts too, where plain division would round towards zero: -1 gives
  // year -1.
  const int64_t year = months >= 0 ? months / 12 : -((-months + 11) / 12);
  // Checked while the year is still 64 bits wide, before the cast to int could cut it.
  if (year < 1 || year > 9999) throw ConversionError(u"Invalid argument to date encode");
  p.year = static_cast<int>(year);
  p.month = static_cast<int>(months - year * 12) + 1;
  const int last = DaysInMonth(p.year, p.month);
  // 31 January 2024 plus one month becomes 29 February. The step cannot be undone: one month back
  // from there is 29 January. The time of day stays, because p still holds it.
  if (p.day > last) p.day = last;
  return PartsToMoment(p);
}

// Each of these getters decodes the whole moment, so code that needs several fields calls
// MomentToParts once instead.
int Year(Type64 moment) { return MomentToParts(moment).year; }
int Month(Type64 moment) { return MomentToParts(moment).month; }
int Day(Type64 moment) { return MomentToParts(moment).day; }
int Hour(Type64 moment) { return MomentToParts(moment).hour; }
int Minute(Type64 moment) { return MomentToParts(moment).minute; }
int Second(Type64 moment) { return MomentToParts(moment).second; }

Type64 BegOfYear(Type64 moment) { return MomentOf(Year(moment), 1, 1, 0, 0, 0); }

Type64 EndOfYear(Type64 moment) { return MomentOf(Year(moment), 12, 31, 23, 59, 59); }

Type64 BegOfQuarter(Type64 moment) {
  const DateTimeParts p = MomentToParts(moment);
  return MomentOf(p.year, FirstMonthOfQuarter(p.month), 1, 0, 0, 0);
}

Type64 EndOfQuarter(Type64 moment) {
  const DateTimeParts p = MomentToParts(moment);
  // The quarter's third month: August gives 7 + 2 = 9, so the quarter ends on 30 September.
  const int last = FirstMonthOfQuarter(p.month) + 2;
  return MomentOf(p.year, last, DaysInMonth(p.year, last), 23, 59, 59);
}

Type64 BegOfMonth(Type64 moment) {
  const DateTimeParts p = MomentToParts(moment);
  return MomentOf(p.year, p.month, 1, 0, 0, 0);
}

Type64 EndOfMonth(Type64 moment) {
  const DateTimeParts p = MomentToParts(moment);
  return MomentOf(p.year, p.month, DaysInMonth(p.year, p.month), 23, 59, 59);
}

Type64 BegOfDay(Type64 moment) { return OnSameDay(moment, 0, 0, 0); }
Type64 EndOfDay(Type64 moment) { return OnSameDay(moment, 23, 59, 59); }

Type64 BegOfHour(Type64 moment) { return OnSameDay(moment, Hour(moment), 0, 0); }
Type64 EndOfHour(Type64 moment) { return OnSameDay(moment, Hour(moment), 59, 59); }

Type64 BegOfMinute(Type64 moment) { return OnSameDay(moment, Hour(moment), Minute(moment), 0); }
Type64 EndOfMinute(Type64 moment) { return OnSameDay(moment, Hour(moment), Minute(moment), 59); }

Type64 TextToMomentOrEmpty(AStrView text) {
  try {
    // Only errors of the library's Exception type turn into the empty moment; others, such as a
    // failed allocation, still reach the caller.
    return TextToMoment(text);
  } catch (const Exception&) {
    return EmptyMoment;
  }
}

}  // namespace kovra
