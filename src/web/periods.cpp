// Periods: reading a period text into its two moments, the period-typed tab property and the
// shift of a period by one span.
#include "web/periods.h"

#include <algorithm>
#include <cstdint>

#include "runtime/builtins_dates.h"
#include "runtime/calendar.h"
#include "runtime/exception.h"
#include "runtime/str_to_number.h"
#include "runtime/string_list.h"
#include "web/page_helpers.h"
#include "web/web_context.h"

namespace kovra {

namespace {

constexpr int64_t kSecondsPerDay = 86400;

// A part of a period text as a number for the calendar: StrToNumber, kept within int so that a
// long run of digits stays a number the calendar refuses instead of wrapping around.
int PartNumber(const AStr& part) {
  return static_cast<int>(std::min<int64_t>(StrToNumber(part), 1000000));
}

bool IsFilledMoment(Type64 moment) { return moment != 0 && moment != EmptyMoment; }

Type64 AddSeconds(Type64 moment, int64_t seconds) {
  return MomentValue(MomentSeconds(moment) + seconds);
}

// The seconds of the last moment the calendar knows, 9999-12-31 23:59:59.
int64_t LastCalendarSecond() {
  DateTimeParts last;
  last.year = 9999, last.month = 12, last.day = 31, last.hour = 23, last.minute = 59, last.second = 59;
  return PartsToSeconds(last);
}

// The half-year and quarter forms of a year followed by "-" and a second part: the first month
// of the span and the month whose end closes it (0: no such form).
struct SpanForm {
  const char16_t* part;  // the second part of the text
  size_t length;         // the length of the whole text
  int firstMonth;
  int lastMonth;
};
constexpr SpanForm kSpanForms[] = {
    {u"I", 6, 1, 6},  {u"1", 6, 1, 3},  {u"2", 6, 4, 6},
    {u"3", 6, 7, 9},  {u"4", 6, 10, 12}, {u"II", 7, 7, 12},
};

// The length of one moment of an arbitrary period, "yyyyMMddHHmmss".
constexpr size_t kMomentDigits = 14;

bool AllDigits(const AStr& text) {
  return std::all_of(text.begin(), text.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; });
}

// A moment written as fourteen digits; the calendar's error for a moment it refuses.
Type64 DigitsMoment(const AStr& digits) {
  const auto part = [&digits](size_t at, size_t count) {
    return static_cast<int>(StrToNumber(digits.substr(at, count)));
  };
  return DateYMDHMS(part(0, 4), part(4, 2), part(6, 2), part(8, 2), part(10, 2), part(12, 2));
}

// Reads the text by its length and number of parts; a refused date raises the calendar's error.
void ReadPeriod(AStrView text, Type64& begin, Type64& end) {
  const size_t length = text.size();
  if (length == 2 * kMomentDigits + 1 && text[kMomentDigits] == u'-') {
    // Two moments of fourteen digits each: an arbitrary period from the first to the second.
    const AStr first(text.substr(0, kMomentDigits));
    const AStr second(text.substr(kMomentDigits + 1));
    if (!AllDigits(first) || !AllDigits(second)) return;
    const Type64 from = DigitsMoment(first);
    const Type64 to = DigitsMoment(second);
    if (MomentSeconds(from) > MomentSeconds(to)) return;
    begin = from;
    end = to;
    return;
  }
  if (length == 4) {
    begin = DateYMD(PartNumber(AStr(text)), 1, 1);
    end = EndOfYear(begin);
    return;
  }
  const StringList parts = SplitAtChars(text, u"-", true);
  const size_t count = parts.size();
  if ((length == 6 || length == 7) && count == 2) {
    const int year = PartNumber(parts[0]);
    for (const SpanForm& form : kSpanForms) {
      if (form.length == length && parts[1] == form.part) {
        begin = DateYMD(year, form.firstMonth, 1);
        end = EndOfMonth(DateYMD(year, form.lastMonth, 1));
        return;
      }
    }
    begin = DateYMD(year, PartNumber(parts[1]), 1);
    end = EndOfMonth(begin);
    return;
  }
  const bool dayOrFiner = (length == 10 && count == 3) || (length == 13 && count == 4) ||
                          (length == 16 && count == 5) || (length == 19 && count == 6);
  if (!dayOrFiner) return;
  const int year = PartNumber(parts[0]);
  const int month = PartNumber(parts[1]);
  const int day = PartNumber(parts[2]);
  if (count == 3) {
    begin = DateYMD(year, month, day);
    end = EndOfDay(begin);
    return;
  }
  const int hour = PartNumber(parts[3]);
  const int minute = count >= 5 ? PartNumber(parts[4]) : 0;
  const int second = count == 6 ? PartNumber(parts[5]) : 0;
  begin = DateYMDHMS(year, month, day, hour, minute, second);
  end = AddSeconds(begin, count == 4 ? 3599 : count == 5 ? 59 : 0);
}

}  // namespace

bool PeriodToMoments(AStrView text, Type64& begin, Type64& end) {
  begin = EmptyMoment;
  end = EmptyMoment;
  try {
    ReadPeriod(text, begin, end);
  } catch (const Exception&) {
    // A date the calendar refuses: the moments keep what they held, the result says false.
  }
  return IsFilledMoment(begin) && IsFilledMoment(end);
}

AStr TWebContext::DefinePeriodProperty(AStrView name, Type64& begin, Type64& end) {
  begin = 0;
  end = 0;
  const AStr period = DefineTabProperty(name, u"Period", TodayText(), false, false);
  PeriodToMoments(period, begin, end);
  return period;
}

void ShiftPeriod(Type64& begin, Type64& end, bool forward) {
  if (!IsFilledMoment(begin) || !IsFilledMoment(end)) return;
  const int64_t anchorSeconds =
      forward ? MomentSeconds(end) + kSecondsPerDay : MomentSeconds(begin) - kSecondsPerDay;
  // A period at the edge of the calendar has no day before or after it.
  if (anchorSeconds < 0 || anchorSeconds > LastCalendarSecond()) return;
  const Type64 anchor = MomentValue(anchorSeconds);
  if (begin == end) {
    begin = anchor;
    end = anchor;
    return;
  }
  const Type64 lastDayEnd = EndOfDay(end);
  if (begin == BegOfDay(begin) && EndOfDay(begin) == lastDayEnd) {
    begin = BegOfDay(anchor);
    end = EndOfDay(anchor);
  } else if (begin == BegOfMonth(begin) && EndOfMonth(begin) == lastDayEnd) {
    begin = BegOfMonth(anchor);
    end = EndOfMonth(anchor);
  } else if (begin == BegOfQuarter(begin) && EndOfQuarter(begin) == lastDayEnd) {
    begin = BegOfQuarter(anchor);
    end = EndOfQuarter(anchor);
  } else if (begin == BegOfYear(begin) && EndOfYear(begin) == lastDayEnd) {
    begin = BegOfYear(anchor);
    end = EndOfYear(anchor);
  } else {
    begin = BegOfMonth(anchor);
    end = EndOfMonth(anchor);
  }
}

}  // namespace kovra
