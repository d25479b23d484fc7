// Periods: period texts into their two moments, the shift of a period by one span, and the
// period-typed tab property.
#include <gtest/gtest.h>

#include "runtime/builtins_dates.h"
#include "runtime/unique_strings.h"
#include "runtime/values.h"
#include "web/page_helpers.h"
#include "web/periods.h"
#include "web/session_tab_store.h"
#include "web_test_support.h"

using namespace kovra;
using kovra::testing::LoadedContext;

namespace {

Type64 M(AStrView text) { return StrToMoment(text); }
std::string Text(Type64 moment) { return AStrToUtf8(FormatYMDHMS(moment)); }

TEST(PeriodToMoments, FormsOfPeriodTexts) {
  struct Case {
    const char16_t* text;
    const char* begin;
    const char* end;
  } cases[] = {
      {u"2024", "2024-01-01 00:00:00", "2024-12-31 23:59:59"},
      {u"2024-I", "2024-01-01 00:00:00", "2024-06-30 23:59:59"},
      {u"2024-II", "2024-07-01 00:00:00", "2024-12-31 23:59:59"},
      {u"2024-1", "2024-01-01 00:00:00", "2024-03-31 23:59:59"},
      {u"2024-2", "2024-04-01 00:00:00", "2024-06-30 23:59:59"},
      {u"2024-3", "2024-07-01 00:00:00", "2024-09-30 23:59:59"},
      {u"2024-4", "2024-10-01 00:00:00", "2024-12-31 23:59:59"},
      {u"2024-5", "2024-05-01 00:00:00", "2024-05-31 23:59:59"},
      {u"2024-05", "2024-05-01 00:00:00", "2024-05-31 23:59:59"},
      {u"2024-01", "2024-01-01 00:00:00", "2024-01-31 23:59:59"},
      {u"2024-02", "2024-02-01 00:00:00", "2024-02-29 23:59:59"},
      {u"2024-03-15", "2024-03-15 00:00:00", "2024-03-15 23:59:59"},
      {u"2024-03-15-10", "2024-03-15 10:00:00", "2024-03-15 10:59:59"},
      {u"2024-03-15-10-30", "2024-03-15 10:30:00", "2024-03-15 10:30:59"},
      {u"2024-03-15-10-30-05", "2024-03-15 10:30:05", "2024-03-15 10:30:05"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(AStrToUtf8(c.text));
    Type64 begin = 0, end = 0;
    EXPECT_TRUE(PeriodToMoments(c.text, begin, end));
    EXPECT_EQ(Text(begin), c.begin);
    EXPECT_EQ(Text(end), c.end);
  }
}

TEST(PeriodToMoments, TextsThatAreNoPeriodGiveFalseAndEmptyMoments) {
  const char16_t* cases[] = {
      u"2024-02-30",           // a day the calendar refuses
      u"2024-13",              // month 13
      u"2024-0",               // month 0
      u"abcd",                 // year 0
      u"0000",                 // year 0
      u"",                     // no length of a period
      u"20245",                // five characters
      u"2024-03-15 10:30:05",  // the value form: 3 parts at length 19
      u"2024-03-15-25",        // hour 25
      u"2024-03-15-10-61",     // minute 61
      u"2024-3-15",            // 9 characters
      u"20241-1",              // 7 characters, month of year 20241
      u"99999999999999-----",  // a year far beyond the calendar, 6 parts
      u"2024-03-15-99999999",  // 4 parts, no such hour
  };
  for (const char16_t* text : cases) {
    SCOPED_TRACE(AStrToUtf8(text));
    Type64 begin = M(u"2020-01-01 00:00:00"), end = begin;
    EXPECT_FALSE(PeriodToMoments(text, begin, end));
    EXPECT_EQ(begin, EmptyMoment);
    EXPECT_EQ(end, EmptyMoment);
  }
  // 1 January of year 1 is the empty moment: its year is read, but is no filled period.
  Type64 begin = 0, end = 0;
  EXPECT_FALSE(PeriodToMoments(u"0001", begin, end));
  EXPECT_EQ(begin, EmptyMoment);
  EXPECT_EQ(Text(end), "0001-12-31 23:59:59");
}

TEST(ShiftPeriod, KindsOfSpansMoveByTheirOwnLength) {
  struct Case {
    const char16_t* begin;
    const char16_t* end;
    bool forward;
    const char* newBegin;
    const char* newEnd;
  } cases[] = {
      // A month.
      {u"2024-03-01 00:00:00", u"2024-03-31 23:59:59", true, "2024-04-01 00:00:00", "2024-04-30 23:59:59"},
      {u"2024-03-01 00:00:00", u"2024-03-31 23:59:59", false, "2024-02-01 00:00:00", "2024-02-29 23:59:59"},
      // An end at any time of the last day counts with its whole day.
      {u"2024-03-01 00:00:00", u"2024-03-31 08:00:00", true, "2024-04-01 00:00:00", "2024-04-30 23:59:59"},
      // A quarter.
      {u"2024-04-01 00:00:00", u"2024-06-30 23:59:59", true, "2024-07-01 00:00:00", "2024-09-30 23:59:59"},
      {u"2024-04-01 00:00:00", u"2024-06-30 23:59:59", false, "2024-01-01 00:00:00", "2024-03-31 23:59:59"},
      // A year.
      {u"2024-01-01 00:00:00", u"2024-12-31 23:59:59", false, "2023-01-01 00:00:00", "2023-12-31 23:59:59"},
      {u"2024-01-01 00:00:00", u"2024-12-31 23:59:59", true, "2025-01-01 00:00:00", "2025-12-31 23:59:59"},
      // A day, across the year's end.
      {u"2024-12-31 00:00:00", u"2024-12-31 23:59:59", true, "2025-01-01 00:00:00", "2025-01-01 23:59:59"},
      // A half-year is no recognised kind: the month after its end.
      {u"2024-01-01 00:00:00", u"2024-06-30 23:59:59", true, "2024-07-01 00:00:00", "2024-07-31 23:59:59"},
      // No recognised kind: the month of the anchor, both ways.
      {u"2024-03-10 00:00:00", u"2024-03-20 23:59:59", true, "2024-03-01 00:00:00", "2024-03-31 23:59:59"},
      {u"2024-03-10 00:00:00", u"2024-03-20 23:59:59", false, "2024-03-01 00:00:00", "2024-03-31 23:59:59"},
      // A single moment moves by a day.
      {u"2024-03-10 12:30:00", u"2024-03-10 12:30:00", true, "2024-03-11 12:30:00", "2024-03-11 12:30:00"},
      {u"2024-03-10 12:30:00", u"2024-03-10 12:30:00", false, "2024-03-09 12:30:00", "2024-03-09 12:30:00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(AStrToUtf8(c.begin) + " " + AStrToUtf8(c.end) + (c.forward ? " +" : " -"));
    Type64 begin = M(c.begin), end = M(c.end);
    ShiftPeriod(begin, end, c.forward);
    EXPECT_EQ(Text(begin), c.newBegin);
    EXPECT_EQ(Text(end), c.newEnd);
  }
}

TEST(ShiftPeriod, EmptyPeriodsAndTheCalendarsEdgesStayUnchanged) {
  const Type64 day = M(u"2024-03-10 00:00:00");
  struct Case {
    Type64 begin;
    Type64 end;
    bool forward;
  } cases[] = {
      {0, day, true},
      {day, 0, false},
      {EmptyMoment, day, true},
      {day, EmptyMoment, true},
      {M(u"9999-12-01 00:00:00"), M(u"9999-12-31 23:59:59"), true},
      {M(u"0001-01-01 10:00:00"), M(u"0001-01-01 23:59:59"), false},
  };
  for (const auto& c : cases) {
    Type64 begin = c.begin, end = c.end;
    ShiftPeriod(begin, end, c.forward);
    EXPECT_EQ(begin, c.begin);
    EXPECT_EQ(end, c.end);
  }
}

using PeriodProperty = LoadedContext;

TEST_F(PeriodProperty, TodayByDefaultThenTheTabsPeriod) {
  Ask(u"S1");
  Type64 begin = 1, end = 1;
  EXPECT_EQ(context_->DefinePeriodProperty(u"Period", begin, end), TodayText());
  EXPECT_EQ(begin, BegOfDay(CurrentMoment()));
  EXPECT_EQ(end, EndOfDay(CurrentMoment()));
  const ValueTreeRow* row = FindPropertyRow(context_->CurrentTabProperties, u"Period");
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(CellText(row, names::Type), u"Period");

  SetTabProperty(context_->CurrentTabProperties, u"Period", u"2024-II", u"", u"Period", u"");
  EXPECT_EQ(context_->DefinePeriodProperty(u"Period", begin, end), u"2024-II");
  EXPECT_EQ(Text(begin), "2024-07-01 00:00:00");
  EXPECT_EQ(Text(end), "2024-12-31 23:59:59");

  // A stored text that is no period is returned as it is, with empty moments.
  SetTabProperty(context_->CurrentTabProperties, u"Period", u"soon", u"", u"Period", u"");
  EXPECT_EQ(context_->DefinePeriodProperty(u"Period", begin, end), u"soon");
  EXPECT_EQ(begin, EmptyMoment);
  EXPECT_EQ(end, EmptyMoment);
}

}  // namespace
