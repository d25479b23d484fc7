// The date functions of the built-in library: Format, presentations, making moments, calendar
// fields, periods, AddMonth and the reader of typed dates.
#include <gtest/gtest.h>

#include "support/test_values.h"

#include "support/error_text.h"

#include "runtime/builtins_dates.h"
#include "runtime/exception.h"
#include "runtime/unique_strings.h"

using namespace kovra;

namespace {

// Comparing moments through their text makes a failed check print a calendar date instead of a raw
// number.
std::string Text(Type64 moment) { return AStrToUtf8(MomentToStr(moment)); }

}  // namespace

TEST(DateFormat, TheFourPatternsExactly) {
  // The one-digit month, hour and minute show that fields are padded with zeros.
  const Type64 m = At(2024, 1, 31, 9, 5, 0);
  EXPECT_EQ(Format(m, u"DF=yyyyMMdd"), u"20240131");
  EXPECT_EQ(Format(m, u"DF=yyyyMMddHHmmss"), u"20240131090500");
  EXPECT_EQ(Format(m, u"DF=dd.MM.yyyy"), u"31.01.2024");
  EXPECT_EQ(Format(m, u"DF=dd.MM.yyyy HH:mm:ss"), u"31.01.2024 09:05:00");
  // A pattern must match to the letter: a lower-case prefix, a missing prefix or one trailing
  // space gives an empty text, not an error.
  for (const AStr bad : {u"df=yyyyMMdd", u"yyyyMMdd", u"DF=yyyy", u"DF=yyyyMMdd ", u"", u"DF=dd.MM.yy"}) {
    EXPECT_EQ(Format(m, bad), u"") << AStrToUtf8(bad);
  }
  // Zero and EmptyMoment are different values, yet Format shows both as the first day of year 1.
  EXPECT_EQ(Format(0, u"DF=yyyyMMdd"), u"00010101");
  EXPECT_EQ(Format(EmptyMoment, u"DF=dd.MM.yyyy HH:mm:ss"), u"01.01.0001 00:00:00");
  EXPECT_EQ(Format(At(5, 6, 7), u"DF=dd.MM.yyyy"), u"07.06.0005");
}

TEST(DateFormat, FixedForms) {
  const Type64 m = At(2024, 1, 31, 9, 5, 0);
  EXPECT_EQ(FormatYMD(m), u"2024-01-31");
  // Unlike Format, the fixed forms tell the two apart: zero gives an empty text, while EmptyMoment
  // is printed as a real date.
  EXPECT_EQ(FormatYMD(0), u"");
  EXPECT_EQ(FormatYMD(EmptyMoment), u"0001-01-01");
  EXPECT_EQ(FormatYMDHMS(m), u"2024-01-31 09:05:00");
  EXPECT_EQ(FormatYMDHMS(0), u"");
  EXPECT_EQ(FormatYMDHMSFileName(m), u"2024-01-31-09-05-00");
  EXPECT_EQ(FormatYMDHMSFileName(0), u"");
}

TEST(DatePresentation, Periods) {
  EXPECT_EQ(PeriodPresentation(At(2024, 1, 1), At(2024, 1, 31, 23, 59, 59), u"DF=dd.MM.yyyy"),
            u"01.01.2024 - 31.01.2024");
  // A period that covers exactly one year, month or day shrinks to that single name. Other periods
  // made of whole days show two dates, even two full years, and a period with a boundary inside a
  // day shows the times as well. A zero beginning leaves its side blank but keeps the separator,
  // whereas EmptyMoment counts as the true start of year 1 and can give "0001".
  struct Case {
    Type64 begin, end;
    AStr want;
  } cases[] = {
      {0, 0, u""},
      {At(2024, 1, 1), At(2024, 12, 31, 23, 59, 59), u"2024"},
      {At(2024, 2, 1), At(2024, 2, 29, 23, 59, 59), u"2024-02"},
      {At(2024, 2, 5), At(2024, 2, 5, 23, 59, 59), u"2024-02-05"},
      {At(2024, 2, 5), At(2024, 2, 6, 23, 59, 59), u"2024-02-05 - 2024-02-06"},
      {At(2024, 1, 1), At(2024, 1, 15, 23, 59, 59), u"2024-01-01 - 2024-01-15"},
      {At(2024, 1, 1, 8), At(2024, 1, 1, 17, 30), u"2024-01-01 08:00:00 - 2024-01-01 17:30:00"},
      {0, At(2024, 1, 1, 17, 30), u" - 2024-01-01 17:30:00"},
      {EmptyMoment, At(1, 12, 31, 23, 59, 59), u"0001"},
      {At(2023, 1, 1), At(2024, 12, 31, 23, 59, 59), u"2023-01-01 - 2024-12-31"},
  };
  for (const auto& c : cases) EXPECT_EQ(PeriodPresentationCompact(c.begin, c.end), c.want) << AStrToUtf8(c.want);
}

TEST(DatePresentation, Durations) {
  // 3725 is 1 * 3600 + 2 * 60 + 5. Leading units that are zero are left out, but units after the
  // first one shown stay, as in "2 h. 0 m. 0 s.". Hours are not turned into days, and a negative
  // duration is shown in plain seconds, so -3700 is not split.
  struct Case {
    int64_t seconds;
    AStr want;
  } cases[] = {
      {3725, u"1 h. 2 m. 5 s."}, {7200, u"2 h. 0 m. 0 s."}, {61, u"1 m. 1 s."}, {60, u"1 m. 0 s."},
      {59, u"59 s."},            {0, u"0 s."},              {-5, u"-5 s."},    {-3700, u"-3700 s."},
      {3600 * 1000 + 1, u"1000 h. 0 m. 1 s."},
  };
  for (const auto& c : cases) EXPECT_EQ(DurationPresentation(c.seconds), c.want) << c.seconds;
}

TEST(DateMaking, DateYMDAndDateYMDHMS) {
  EXPECT_EQ(DateYMD(2024, 2, 29), At(2024, 2, 29));
  EXPECT_EQ(DateYMD(1, 1, 1), EmptyMoment);
  EXPECT_EQ(DateYMDHMS(2024, 1, 31, 9, 5, 7), At(2024, 1, 31, 9, 5, 7));
  // On the first day of year 1 the time is dropped and the result is EmptyMoment; from the second
  // day on the time is kept.
  EXPECT_EQ(DateYMDHMS(1, 1, 1, 10, 0, 0), EmptyMoment);
  EXPECT_EQ(DateYMDHMS(1, 1, 2, 10, 0, 0), At(1, 1, 2, 10));
  // Years run from 1 to 9999, and the day is checked against the length of its month: 29 February
  // passes in 2024 but fails in 2023.
  for (auto bad : {std::array{2024, 2, 30}, std::array{2023, 2, 29}, std::array{0, 1, 1},
                   std::array{10000, 1, 1}, std::array{2024, 13, 1}, std::array{2024, 0, 1},
                   std::array{2024, 4, 31}, std::array{2024, 1, 0}}) {
    EXPECT_EQ(ErrorOf([&] { DateYMD(bad[0], bad[1], bad[2]); }), u"Error in Date(Y,M,D)")
        << bad[0] << "-" << bad[1] << "-" << bad[2];
  }
  // Values just past a limit, such as hour 24 or second 60, are refused and not carried into the
  // next unit. The last row has a bad day with a good time, and still reports the six-field
  // message.
  for (auto bad : {std::array{2024, 1, 1, 24, 0, 0}, std::array{2024, 1, 1, 0, 60, 0},
                   std::array{2024, 1, 1, 0, 0, 60}, std::array{2024, 1, 1, -1, 0, 0},
                   std::array{2024, 2, 30, 0, 0, 0}}) {
    EXPECT_EQ(ErrorOf([&] { DateYMDHMS(bad[0], bad[1], bad[2], bad[3], bad[4], bad[5]); }),
              u"Error in Date(Y,M,D,H,Min,S)");
  }
  EXPECT_THROW(DateYMD(2024, 2, 30), ConversionError);
}

TEST(DateMaking, DateFromYearAndFromString) {
  // A small positive number is read as a year and zero as EmptyMoment. A moment, a negative
  // number, names::String and Type64Void come back unchanged.
  EXPECT_EQ(DateFromYear(2024), At(2024, 1, 1));
  EXPECT_EQ(DateFromYear(0), EmptyMoment);
  const Type64 m = At(2024, 5, 6, 7, 8, 9);
  EXPECT_EQ(DateFromYear(m), m);
  EXPECT_EQ(DateFromYear(-5), -5);
  EXPECT_EQ(DateFromYear(names::String), names::String);
  EXPECT_EQ(DateFromYear(Type64Void), Type64Void);
  EXPECT_EQ(ErrorOf([] { DateFromYear(10000); }), u"Error in Date(Y,M,D)");
  // The shift binds before the "or", so this is 4294969320, whose low 32 bits are 2024. Narrowing
  // it to 32 bits before the range check would wrongly accept it as the year 2024.
  EXPECT_EQ(ErrorOf([] { DateFromYear(int64_t{1} << 32 | 2024); }), u"Error in Date(Y,M,D)");
  EXPECT_EQ(DateFromString(u"2024-02-29 13:05:00"), At(2024, 2, 29, 13, 5));
  EXPECT_EQ(DateFromString(u""), EmptyMoment);
  EXPECT_THROW(DateFromString(u"2024-02-30"), ConversionError);
}

TEST(DateMaking, CurrentDateIsNowInWholeSeconds) {
  // The earlier reading is the lower bound; the two seconds of slack allow for the clock moving on
  // between the calls.
  const Type64 before = CurrentMoment();
  const Type64 now = CurrentDate();
  EXPECT_TRUE(IsMomentValue(now));
  EXPECT_GE(now, before);
  EXPECT_LE(now - before, 2);
}

TEST(DateFields, YearToSecond) {
  const Type64 m = At(2024, 1, 31, 9, 5, 7);
  EXPECT_EQ(Year(m), 2024);
  EXPECT_EQ(Month(m), 1);
  EXPECT_EQ(Day(m), 31);
  EXPECT_EQ(Hour(m), 9);
  EXPECT_EQ(Minute(m), 5);
  EXPECT_EQ(Second(m), 7);
  // Zero has to read as the same calendar day as EmptyMoment, at midnight, so callers get valid
  // fields from either.
  for (Type64 first : {Type64{0}, EmptyMoment}) {
    EXPECT_EQ(Year(first), 1);
    EXPECT_EQ(Month(first), 1);
    EXPECT_EQ(Day(first), 1);
    EXPECT_EQ(Hour(first) + Minute(first) + Second(first), 0);
  }
}

TEST(DatePeriods, BeginningsAndEnds) {
  // The February rows cover the leap year rule: 2000 divides by 400 and has 29 days, 1900 divides
  // only by 100 and has 28. Quarters start in months 1, 4, 7 and 10, so August goes back to 1 July
  // and November ends on 31 December. The 1969 rows check that a day before 1970 is still cut at
  // its own midnight, and a moment already at the end of its period stays put.
  struct Case {
    Type64 got, want;
  } cases[] = {
      {EndOfMonth(At(2023, 2, 10)), At(2023, 2, 28, 23, 59, 59)},
      {EndOfMonth(At(2024, 2, 10)), At(2024, 2, 29, 23, 59, 59)},
      {EndOfMonth(At(2000, 2, 1)), At(2000, 2, 29, 23, 59, 59)},
      {EndOfMonth(At(1900, 2, 1)), At(1900, 2, 28, 23, 59, 59)},
      {EndOfMonth(At(2024, 4, 30, 23, 59, 59)), At(2024, 4, 30, 23, 59, 59)},
      {BegOfMonth(At(2024, 2, 29, 12)), At(2024, 2, 1)},
      {EndOfQuarter(At(2024, 11, 5)), At(2024, 12, 31, 23, 59, 59)},
      {EndOfQuarter(At(2024, 5, 5)), At(2024, 6, 30, 23, 59, 59)},
      {EndOfQuarter(At(500, 11, 1)), At(500, 12, 31, 23, 59, 59)},
      {BegOfQuarter(At(2024, 8, 31, 23)), At(2024, 7, 1)},
      {BegOfQuarter(At(2024, 3, 31)), At(2024, 1, 1)},
      {BegOfYear(At(2024, 8, 31, 23)), At(2024, 1, 1)},
      {EndOfYear(At(2024, 8, 31, 23)), At(2024, 12, 31, 23, 59, 59)},
      {BegOfYear(0), EmptyMoment},
      {BegOfYear(EmptyMoment), EmptyMoment},
      {EndOfYear(0), At(1, 12, 31, 23, 59, 59)},
      {EndOfDay(At(1969, 12, 30, 12)), At(1969, 12, 30, 23, 59, 59)},
      {BegOfDay(At(1969, 12, 30, 12)), At(1969, 12, 30)},
      {BegOfHour(At(2024, 1, 31, 9, 5, 7)), At(2024, 1, 31, 9)},
      {EndOfHour(At(2024, 1, 31, 9, 5, 7)), At(2024, 1, 31, 9, 59, 59)},
      {BegOfMinute(At(2024, 1, 31, 9, 5, 7)), At(2024, 1, 31, 9, 5)},
      {EndOfMinute(At(2024, 1, 31, 9, 5, 7)), At(2024, 1, 31, 9, 5, 59)},
      {EndOfYear(At(9999, 3, 3)), At(9999, 12, 31, 23, 59, 59)},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(Text(cases[i].got), Text(cases[i].want)) << "case " << i;
  }
}

TEST(DatePeriods, AnEndIsOneSecondBeforeTheNextBeginning) {
  // The list stops at 9998 because the checks step into the following year, and 9999 is the last
  // valid one.
  for (int year : {1, 4, 100, 1899, 1900, 1969, 1970, 2000, 2024, 9998}) {
    for (int month = 1; month <= 12; ++month) {
      // The 15th exists in every month, so AddMonth never has to clamp the day here and a failure
      // points at the period functions.
      const Type64 m = At(year, month, 15, 12);
      EXPECT_EQ(EndOfMonth(m) + 1, BegOfMonth(AddMonth(m, 1))) << year << "-" << month;
      EXPECT_EQ(EndOfQuarter(m) + 1, BegOfQuarter(AddMonth(m, 3))) << year << "-" << month;
      // Moments count seconds, so 86400 is one day.
      EXPECT_EQ(EndOfDay(m) + 1, BegOfDay(m + 86400)) << year << "-" << month;
    }
    EXPECT_EQ(EndOfYear(At(year, 6, 1)) + 1, BegOfYear(At(year + 1, 6, 1))) << year;
  }
}

TEST(DateAddMonth, ClampsTheDayAndKeepsTheTime) {
  // A day the target month lacks becomes that month's last day: 31 January plus one month is 29
  // February in 2024 and 28 February in 2023. Going back 13 months from January 2024 crosses two
  // year boundaries and lands in December 2022. A zero moment counts from the first day of year 1.
  struct Case {
    Type64 moment;
    int n;
    Type64 want;
  } cases[] = {
      {At(2024, 1, 31, 10), 1, At(2024, 2, 29, 10)},
      {At(2023, 1, 31, 10), 1, At(2023, 2, 28, 10)},
      {At(2024, 3, 31, 10), -1, At(2024, 2, 29, 10)},
      {At(2024, 1, 15), 12, At(2025, 1, 15)},
      {At(2024, 1, 15), -1, At(2023, 12, 15)},
      {At(2024, 1, 15), -13, At(2022, 12, 15)},
      {At(2024, 12, 31, 23, 59, 59), 2, At(2025, 2, 28, 23, 59, 59)},
      {At(2024, 5, 31), 0, At(2024, 5, 31)},
      {At(2024, 2, 29), 48, At(2028, 2, 29)},
      {At(2024, 2, 29), 12, At(2025, 2, 28)},
      {At(9999, 11, 30), 1, At(9999, 12, 30)},
      {At(1, 2, 1), -1, EmptyMoment},
      {0, 1, At(1, 2, 1)},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(Text(AddMonth(cases[i].moment, cases[i].n)), Text(cases[i].want)) << "case " << i;
  }
  EXPECT_THROW(AddMonth(At(9999, 12, 1), 1), ConversionError);
  EXPECT_THROW(AddMonth(At(1, 1, 1), -1), ConversionError);
  // The extreme counts must end in the same range error; a month sum that overflowed could wrap
  // around to a date that looks valid.
  EXPECT_THROW(AddMonth(At(2024, 1, 1), INT32_MIN), ConversionError);
  EXPECT_THROW(AddMonth(At(2024, 1, 1), INT32_MAX), ConversionError);
}

TEST(DateTextToMoment, TypedForms) {
  // A two-digit year 24 means 2024, a missing month or day becomes 1, and missing time parts
  // become zero. Separators may be mixed, trailing spaces are ignored, and a no-break space
  // divides date and time as a plain space does.
  struct Case {
    AStr text;
    Type64 want;
  } cases[] = {
      {u"", EmptyMoment},
      {u"31.01.24", At(2024, 1, 31)},
      {u"31.01.2024", At(2024, 1, 31)},
      {u"31.01/2024", At(2024, 1, 31)},
      {u"31.1.2024", At(2024, 1, 31)},
      {u"31.01.2024 10:20:30", At(2024, 1, 31, 10, 20, 30)},
      {u"31.01.2024 10:20", At(2024, 1, 31, 10, 20)},
      {u"31.01.24  ", At(2024, 1, 31)},
      {u"2024", At(2024, 1, 1)},
      {u"202405", At(2024, 5, 1)},
      {u"2024-05", At(2024, 5, 1)},
      {u"2024-01-31", At(2024, 1, 31)},
      {u"2024-01-31 10:20:30", At(2024, 1, 31, 10, 20, 30)},
      {u"20240131 1020", At(2024, 1, 31, 10, 20)},
      {u"20240131\u00A01020", At(2024, 1, 31, 10, 20)},
      {u"20240131", At(2024, 1, 31)},
      {u"20240131102030", At(2024, 1, 31, 10, 20, 30)},
  };
  for (const auto& c : cases) EXPECT_EQ(Text(TextToMoment(c.text)), Text(c.want)) << AStrToUtf8(c.text);
}

TEST(DateTextToMoment, UnreadableTextsRaiseTheMomentError) {
  // The message quotes the text after padding, not as typed: the ten characters of "31/01/2024"
  // are filled up with zeros to 14, the length of a full date and time in digits.
  EXPECT_EQ(ErrorOf([] { TextToMoment(u"31/01/2024"); }),
            u"Error in TInts64::StrToMoment\n'31/01/20240000' is not a valid TDateTime value.");
  EXPECT_THROW(TextToMoment(u"32.01.2024"), ConversionError);
  EXPECT_THROW(TextToMoment(u"2024-13"), ConversionError);
  EXPECT_THROW(TextToMoment(u"tomorrow"), ConversionError);
  EXPECT_THROW(TextToMoment(u"202401311020301"), ConversionError);  // more than 14 digits
}
