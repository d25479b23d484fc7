// The fixed date texts of moments and date-times and the month abbreviations.
#include <gtest/gtest.h>

#include "support/test_values.h"

#include "runtime/date_text.h"

using namespace kovra;

TEST(DateText, MomentForms) {
  const Type64 m = At(2024, 1, 31, 9, 5, 7);
  EXPECT_EQ(FormatYMDHMS2(m), u"2024-01-31 09:05:07");
  EXPECT_EQ(FormatYMDHMSDashed(m), u"2024-01-31-09-05-07");
  EXPECT_EQ(FormatMomentAs(m, kFormYMD), u"2024-01-31");
  EXPECT_EQ(FormatMomentAs(m, kFormYM), u"2024-01");
  EXPECT_EQ(FormatMomentAs(m, kFormY), u"2024");
  // The year is padded to four digits, so year 5 reads 0005 and the text keeps its fixed width.
  EXPECT_EQ(FormatMomentAs(At(5, 3, 4, 23, 59, 58), kFormYMDHMS), u"0005-03-04 23:59:58");
  EXPECT_EQ(FormatMomentAs(At(9999, 12, 31, 23, 59, 59), kFormYMDHMS), u"9999-12-31 23:59:59");
}

TEST(DateText, ZeroAndTheEmptyMoment) {
  // Zero is not the same value as EmptyMoment: this form gives no text for zero, while the dashed
  // form below writes it as the first moment of year 1.
  EXPECT_EQ(FormatYMDHMS2(0), u"");
  EXPECT_EQ(FormatYMDHMS2(EmptyMoment), u"0001-01-01 00:00:00");
  EXPECT_EQ(FormatYMDHMSDashed(0), u"0001-01-01-00-00-00");
  EXPECT_EQ(FormatYMDHMSDashed(EmptyMoment), u"0001-01-01-00-00-00");
}

TEST(DateText, DateTimesDropMilliseconds) {
  DateTimeParts p;
  // Rounding 9.9 seconds would give 10; the expected 09 shows that the fraction is cut off.
  p.year = 2024, p.month = 2, p.day = 29, p.hour = 13, p.minute = 5, p.second = 9, p.millisecond = 900;
  EXPECT_EQ(FormatDateTimeYMDHMS(PartsToDateTime(p)), u"2024-02-29 13:05:09");
  EXPECT_EQ(FormatDateTimeYMDHMSDashed(PartsToDateTime(p)), u"2024-02-29-13-05-09");
  // 1850 lies before 1899-12-30, the day 0.0 stands for, so this covers a date on the far side of
  // zero with a time other than midnight.
  p.year = 1850, p.month = 6, p.day = 1, p.hour = 6, p.minute = 0, p.second = 0, p.millisecond = 0;
  EXPECT_EQ(FormatDateTimeYMDHMS(PartsToDateTime(p)), u"1850-06-01 06:00:00");
  EXPECT_EQ(FormatDateTimeYMDHMS(0.0), u"1899-12-30 00:00:00");
}

TEST(DateText, MonthByAbbreviation) {
  const char16_t* months[] = {u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun",
                              u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};
  // Results count from 1 (index 0, Jan, gives 1), which leaves 0 free to mean no match.
  for (int m = 0; m < 12; ++m) EXPECT_EQ(MonthByAbbreviation(months[m]), m + 1);
  // The match is exact: other letter case, a full name, a shorter prefix, empty text and a leading
  // space all give 0.
  for (const AStr text : {u"jan", u"JAN", u"January", u"Ja", u"", u" Jan"}) {
    EXPECT_EQ(MonthByAbbreviation(text), 0) << AStrToUtf8(text);
  }
}
