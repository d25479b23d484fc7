// Text forms, moments, numbers, comparison and types of values.
#include <gtest/gtest.h>

#include "runtime/exception.h"
#include "runtime/tints64.h"
#include "runtime/unique_strings.h"
#include "runtime/values.h"

using namespace kovra;

namespace {

// A one-character string rather than a character, so it can be joined to literals with +.
const AStr kNbsp(1, u'\u00A0');

// Restores the digit-group separator after a test that changes it.
struct SeparatorGuard {
  int saved = DigitGroupSeparator;
  // Runs on every way out of the test, also after an exception. The separator is global and would
  // otherwise change the texts that later tests expect.
  ~SeparatorGuard() { DigitGroupSeparator = saved; }
};

}  // namespace

TEST(ValueText, ZeroAndEmptyStringHaveEmptyText) {
  EXPECT_EQ(Type64ToStr(0), u"");
  EXPECT_EQ(Type64ToStr(EmptyString), u"");
  // The empty text has its own word, different from 0, although both show as "". Code that tests a
  // value for 0 does not catch an empty string.
  EXPECT_EQ(StrToType64(u""), EmptyString);
  EXPECT_NE(StrToType64(u""), 0);
}

TEST(ValueText, IntegersAreGroupedWithNoBreakSpace) {
  struct Case {
    int64_t value;
    AStr text;
  } cases[] = {
      {999, u"999"},
      {1000, u"1" + kNbsp + u"000"},
      {100000, u"100" + kNbsp + u"000"},
      {999999, u"999" + kNbsp + u"999"},
      {2345678, u"2" + kNbsp + u"345" + kNbsp + u"678"},
      {-2345678, u"-2345678"},
      {-5, u"-5"},
      {kMaxInteger, u"9" + kNbsp + u"223" + kNbsp + u"372" + kNbsp + u"036" + kNbsp + u"854" + kNbsp + u"775" + kNbsp + u"807"},
  };
  // Groups of three are counted from the right, so 2345678 becomes 2, 345 and 678. Below 1000
  // there is nothing to separate, and negative numbers are written without groups.
  for (const auto& c : cases) EXPECT_EQ(Type64ToStr(c.value), c.text) << c.value;
}

TEST(ValueText, SeparatorZeroSwitchesGroupingOff) {
  SeparatorGuard guard;
  DigitGroupSeparator = 0;
  EXPECT_EQ(FormatIntGrouped(2345678), u"2345678");
}

TEST(ValueText, NumberTextsStayStrings) {
  for (const AStr text : {u"0", u"42", u"-5", u"1.5"}) {
    // Texts are not parsed as numbers here: "42" stays a string and is a different value from the
    // integer 42.
    const Type64 v = StrToType64(text);
    EXPECT_EQ(TagOf(v), kTagString) << AStrToUtf8(text);
    EXPECT_EQ(Type64ToStr(v), text);
  }
}

TEST(ValueText, EqualTextsGiveEqualWords) {
  // Each distinct text has one word, so equality of strings is a comparison of words. It is exact,
  // including case.
  EXPECT_EQ(StrToType64(u"Hello, world"), StrToType64(u"Hello, world"));
  EXPECT_NE(StrToType64(u"Name"), StrToType64(u"name"));
}

TEST(ValueText, ObjectsShowTheirTypeName) {
  EXPECT_EQ(Type64ToStr(Type64Void), u"");
  // Lends its address and nothing more: the type name comes from the kind in the value's own bits,
  // so no real object is needed.
  int dummy = 0;
  EXPECT_EQ(Type64ToStr(ObjectValue(&dummy, KindStructure)), u"Structure");
  EXPECT_EQ(Type64ToStr(ObjectValue(&dummy, KindValueTree)), u"Вщс");
  EXPECT_EQ(Type64ToStr(TypeValue(NumNumber)), u"Number");
}

TEST(ValueText, UnknownStringNumbersGiveEmptyText) {
  // A string number with no entry in the string table gives an empty text instead of an error.
  EXPECT_EQ(Type64ToStr(StringValue(0x7FFFFFFF)), u"");
  EXPECT_EQ(Type64ToStr(static_cast<Type64>(kTagString2 | 10)), u"Number");
  EXPECT_EQ(Type64ToStr(static_cast<Type64>(kTagUuid | 0x7FFFFFFE)), u"");
}

TEST(Moments, ValidTextsRoundTrip) {
  // The set covers a leap day, the last second before 1970, the start of 1970 and the last second
  // of year 9999.
  for (const AStr text : {u"2024-02-29 13:05:00", u"1969-12-31 23:59:59", u"9999-12-31 23:59:59",
                          u"1970-01-01 00:00:00"}) {
    const Type64 v = StrToType64(text);
    EXPECT_EQ(TagOf(v), kTagMoment) << AStrToUtf8(text);
    EXPECT_EQ(Type64ToStr(v), text);
  }
}

TEST(Moments, FirstSecondIsTheEmptyMoment) {
  // Moments count seconds from the start of year 1, so its first second is the empty moment. An
  // empty text converts to the same value.
  EXPECT_EQ(StrToType64(u"0001-01-01 00:00:00"), EmptyMoment);
  EXPECT_EQ(Type64ToStr(EmptyMoment), u"0001-01-01 00:00:00");
  EXPECT_EQ(StrToMoment(u""), EmptyMoment);
}

TEST(Moments, UnixEpochIsFixedDistance) {
  // 719162 days lie between 0001-01-01 and 1970-01-01, and 719162 times 86400 is 62135596800.
  EXPECT_EQ(MomentSeconds(StrToType64(u"1970-01-01 00:00:00")), 62135596800);
}

TEST(Moments, ShortAndCompactForms) {
  struct Case {
    AStr text, moment;
  } cases[] = {
      {u"2024", u"2024-01-01 00:00:00"},
      {u"20240229", u"2024-02-29 00:00:00"},
      {u"202402291305", u"2024-02-29 13:05:00"},
      {u"20240229130507", u"2024-02-29 13:05:07"},
      {u"2024-02-29 13:05", u"2024-02-29 13:05:00"},
      {u"2024-02-29", u"2024-02-29 00:00:00"},
      {u"29.02.2024 13:05:07", u"2024-02-29 13:05:07"},
      {u"29.02.2024", u"2024-02-29 00:00:00"},
  };
  // Parts that are left out take their lowest value: month and day become 1, the time becomes
  // zero. So "2024" is the first second of that year.
  for (const auto& c : cases) EXPECT_EQ(MomentToStr(StrToMoment(c.text)), c.moment) << AStrToUtf8(c.text);
}

TEST(Moments, InvalidTextsRaiseTheConversionError) {
  for (const AStr text : {u"2024-13-01 00:00:00", u"2023-02-29 00:00:00", u"2024-01-01 24:00:00",
                          u"2024-ab-01 00:00:00", u"abcd", u"31.02.2024 10:00:00",
                          u"hello there, moment"}) {
    // The error is caught by hand because its message is compared too; it must quote the text
    // exactly as given. The cases include a month 13, an hour 24 and 29 February in a year that is
    // not a leap year.
    try {
      StrToMoment(text);
      ADD_FAILURE() << "no error for " << AStrToUtf8(text);
    } catch (const ConversionError& e) {
      EXPECT_EQ(e.Message(), u"Error in TInts64::StrToMoment\n'" + text + u"' is not a valid TDateTime value.");
    }
  }
  // A moment-shaped text passes the error on through StrToType64.
  EXPECT_THROW(StrToType64(u"2024-13-01 00:00:00"), ConversionError);
}

TEST(Moments, OtherShapesAreStrings) {
  // The letter T in place of the space breaks the moment shape, so the text becomes a string and
  // raises no error.
  EXPECT_EQ(TagOf(StrToType64(u"2024-02-29T13:05:00")), kTagString);
}

TEST(Moments, DateTimeConversionIsExactToTheSecond) {
  const Type64 m = StrToType64(u"2024-02-29 13:05:07");
  // The time of day is a fraction of a day, and 13:05:07 has no exact binary fraction. The way
  // back must round to the whole second to reach the same word.
  EXPECT_EQ(DateTimeToMoment(MomentToDateTime(m)), m);
  // Noon of 1899-12-30 gives 0.5, so that date is day zero and the unit is one day.
  EXPECT_DOUBLE_EQ(MomentToDateTime(StrToType64(u"1899-12-30 12:00:00")), 0.5);
  EXPECT_EQ(DateTimeToMoment(MomentToDateTime(EmptyMoment)), EmptyMoment);
}

TEST(Uuids, BothCasesGiveOneValueWithLowerCaseText) {
  const AStr lower = u"0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0";
  const AStr upper = u"0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0";
  const int64_t before = UuidTable->count;
  const Type64 a = StrToType64(upper);
  const Type64 b = StrToType64(lower);
  EXPECT_EQ(a, b);
  EXPECT_EQ(TagOf(a), kTagUuid);
  EXPECT_EQ(Type64ToStr(a), lower);
  // One uuid takes two table entries. The limit is an upper bound because the uuid may already be
  // in the table, and then nothing is added.
  EXPECT_LE(UuidTable->count, before + 2);
}

TEST(Uuids, SecondUuidTakesTheNextPairAndRepeatsAddNothing) {
  const AStr first = u"11111111-2222-3333-4444-555555555555";
  const AStr second = u"aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee";
  const Type64 a = StrToType64(first);
  const int64_t after_first = UuidTable->count;
  const Type64 b = StrToType64(second);
  // The payload is the place in the table, counted in entries. The step of 2 holds when the first
  // uuid was the last one stored and the second is new.
  EXPECT_EQ(PayloadOf(b), PayloadOf(a) + 2);
  EXPECT_EQ(UuidTable->count, after_first + 2);
  EXPECT_EQ(StrToType64(first), a);
  EXPECT_EQ(UuidTable->count, after_first + 2);
  EXPECT_EQ(Type64ToStr(b), second);
}

TEST(Uuids, BadHexDigitFailsAndLeavesTheTableUnchanged) {
  const int64_t before = UuidTable->count;
  // The bad digit is the very last character here and sits in the third group below. In both cases
  // the error must come before anything is added to the table.
  EXPECT_THROW(StrToType64(u"0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1fg"), ConversionError);
  EXPECT_THROW(StrToType64(u"0f1e2d3c-4b5a-697g-8796-a5b4c3d2e1f0"), ConversionError);
  EXPECT_EQ(UuidTable->count, before);
  // Without the fourth dash it is an ordinary string.
  EXPECT_EQ(TagOf(StrToType64(u"0f1e2d3c-4b5a-6978-8796xa5b4c3d2e1f0")), kTagString);
}

TEST(Numbers, DoubleToType64Kinds) {
  const Type64 half = DoubleToType64(2.5);
  EXPECT_EQ(TagOf(half), kTagDecimal);
  EXPECT_DOUBLE_EQ(Type64ToDouble(half), 2.5);
  EXPECT_EQ(Type64ToStr(half), u"2.5");
  // A double without a fraction becomes a plain integer, which equals the literal.
  EXPECT_EQ(DoubleToType64(7.0), 7);
  EXPECT_EQ(DoubleToType64(0.0), 0);
  EXPECT_EQ(DoubleToType64(-3.0), -3);
  // The sum is 0.30000000000000004 as a double. It is kept as text with at most 15 significant
  // digits, which gives "0.3".
  const Type64 sum = DoubleToType64(0.1 + 0.2);
  EXPECT_EQ(TagOf(sum), kTagString);
  EXPECT_EQ(Type64ToStr(sum), u"0.3");
  EXPECT_EQ(TagOf(DoubleToType64(1.15)), kTagString);
  EXPECT_EQ(Type64ToStr(DoubleToType64(1.0 / 3.0)), u"0.333333333333333");
}

TEST(Numbers, HugeWholeNumbersStayIntegers) {
  // Beyond the model's range a whole number would otherwise carry an object or moment tag.
  for (double d : {1e19, 1e300, -1e19, -4.0e18, -1152921504606846977.0 * 2}) {
    const Type64 v = DoubleToType64(d);
    EXPECT_TRUE(IsInteger(v)) << d;
    EXPECT_NE(TagOf(v), kTagObject);
  }
  // Numbers beyond the range are clamped to the nearest end instead of spilling into the tag bits.
  EXPECT_EQ(DoubleToType64(1e19), kMaxInteger);
  EXPECT_EQ(DoubleToType64(-1e19), kMinInteger);
  // A negative fraction is kept as text, unlike 2.5, which gets the decimal tag.
  EXPECT_EQ(TagOf(DoubleToType64(-2.5)), kTagString);
}

TEST(Numbers, Type64ToDouble) {
  // Both a comma and a point are accepted as the decimal separator.
  EXPECT_DOUBLE_EQ(Type64ToDouble(StrToType64(u"3,25")), 3.25);
  EXPECT_DOUBLE_EQ(Type64ToDouble(StrToType64(u"-7.5")), -7.5);
  EXPECT_DOUBLE_EQ(Type64ToDouble(EmptyString), 0);
  EXPECT_DOUBLE_EQ(Type64ToDouble(-12), -12);
  // A moment converts to its seconds since the start of year 1, so one minute past gives 60.
  EXPECT_DOUBLE_EQ(Type64ToDouble(StrToType64(u"0001-01-01 00:01:00")), 60);
  EXPECT_DOUBLE_EQ(Type64ToDouble(TypeValue(NumNumber)), 0);
  EXPECT_THROW(Type64ToDouble(StrToType64(u"abc")), ConversionError);
}

TEST(Compare, AcrossKinds) {
  struct Case {
    Type64 a, b;
    int expected;
  } cases[] = {
      {5, 10, -1},
      {10, 5, 1},
      {-3, 2, -1},
      {StrToType64(u"abc"), StrToType64(u"abd"), -1},
      {StrToType64(u"B"), StrToType64(u"a"), -1},
      {StrToType64(u"ab"), StrToType64(u"abc"), -1},
      {StrToType64(u"10"), StrToType64(u"9"), -1},
      {10, StrToType64(u"9"), -1},
      {StrToType64(u"2020-01-01 00:00:00"), StrToType64(u"2020-01-01 00:00:00"), 0},
      {StrToType64(u"2020-01-01 00:00:00"), StrToType64(u"2021-01-01 00:00:00"), -1},
      {StrToType64(u"2020-01-01 00:00:00"), 5, -1},
      {StrToType64(u"2020-01-01 00:00:00"), -5, -1},
  };
  // Strings compare by character code, so "B" comes before "a" and "10" before "9". The integer 10
  // also comes before the string "9", which shows that the pair is not compared as numbers. A
  // moment comes before an integer of either sign.
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(CompareType64(cases[i].a, cases[i].b), cases[i].expected) << i;
}

TEST(Types, TypeOfTag) {
  int dummy = 0;
  EXPECT_EQ(TypeOfTag(0), TypeValue(NumNumber));
  EXPECT_EQ(TypeOfTag(-1), TypeValue(NumNumber));
  EXPECT_EQ(TypeOfTag(DoubleToType64(2.5)), TypeValue(NumNumber));
  EXPECT_EQ(TypeOfTag(StrToType64(u"x")), TypeValue(NumString));
  // A uuid has its own tag but reports the string type, just as integers and decimals both report
  // the number type.
  EXPECT_EQ(TypeOfTag(StrToType64(u"11111111-2222-3333-4444-555555555555")), TypeValue(NumString));
  EXPECT_EQ(TypeOfTag(ObjectValue(&dummy, KindArray)), TypeValue(NumObject));
  EXPECT_EQ(TypeOfTag(EmptyMoment), TypeValue(NumMoment));
  EXPECT_EQ(TypeOfTag(TypeValue(NumString)), TypeValue(NumType));
  EXPECT_EQ(Type64ToStr(TypeOfTag(EmptyMoment)), u"Moment");
}

TEST(SmallConverters, ObjectsAndHexAndPadding) {
  int dummy = 0;
  EXPECT_EQ(Type64ToObject(Type64Void), nullptr);
  EXPECT_EQ(Type64ToObject(0), nullptr);
  EXPECT_EQ(Type64ToObject(ObjectValue(&dummy, KindMap)), &dummy);
  EXPECT_EQ(Type64ToObject(TagObjectPointer(&dummy)), &dummy);
  // Null becomes plain 0 and not a tagged null, and 0 converts back to null.
  EXPECT_EQ(TagObjectPointer(nullptr), 0);
  EXPECT_EQ(Int64ToHexGroups(0x0A1B2C3D4E5F6071ull), u"0A1B 2C3D 4E5F 6071");
  EXPECT_EQ(IntToStrZeroPad(7, 3), u"007");
  EXPECT_EQ(IntToStrZeroPad(5678, 2), u"5678");
  // The sign counts towards the width and the zeros go in front of it: "-5" has two characters, so
  // two zeros are added.
  EXPECT_EQ(IntToStrZeroPad(-5, 4), u"00-5");
  // The 32-bit value is widened as unsigned and gives 4294967295, not -1.
  EXPECT_EQ(IntToType64(0xFFFFFFFFu), 0xFFFFFFFF);
}
