// Reading non-negative integers from texts and telling "0" from a text that is no number.
#include <gtest/gtest.h>

#include "runtime/str_to_number.h"
#include "runtime/values.h"

using namespace kovra;

TEST(StrToNumber, ReadsDecimalHexAndGroupedTexts) {
  const AStr nbsp(1, u'\u00A0');
  struct Case {
    // The texts are AStr and not plain pointers because some of them are joined with nbsp at run
    // time.
    AStr text;
    int64_t expected;
  } cases[] = {
      {u"999", 999},
      {u"007", 7},
      {u" 42", 42},
      {u"+42", 42},
      {u"1" + nbsp + u"234", 1234},
      {u"1" + nbsp + u"000" + nbsp + u"000", 1000000},
      {u"$10", 16},
      {u"x1F", 31},
      {u"0xff", 255},
      {u"0XFF", 255},
      {u"+$10", 16},
      {u"0", 0},
      // Texts that are no such number.
      {u"", 0},
      {u"42 ", 0},
      {u"-5", 0},
      {u"1.5", 0},
      {u"1 000", 0},              // an ordinary blank is no group separator
      {u"1" + nbsp + u"2", 0},     // three characters: separators stay
      {nbsp + u"420", 420},
      {nbsp + u"42", 0},
      {u"abc", 0},
      {u"$", 0},
      {u"0x", 0},
      {u"+", 0},
      {u"$1G", 0},
      {u"\uFF11", 0},             // a full-width digit is no digit
  };
  // Separators are dropped from texts longer than three characters. A no-break space before "420"
  // makes four characters and reads as 420; before "42" it makes three, stays in the text and
  // gives 0.
  for (const auto& c : cases) EXPECT_EQ(StrToNumber(c.text), c.expected) << AStrToUtf8(c.text);
}

TEST(StrToNumber, HugeNumbersStayInTheIntegerRange) {
  struct Case {
    const char16_t* text;
    int64_t expected;
  } cases[] = {
      {u"9223372036854775806", kMaxInteger - 1},
      {u"9223372036854775807", kMaxInteger},
      {u"9223372036854775808", kMaxInteger},    // 2^63
      {u"18446744073709551615", kMaxInteger},   // 2^64 - 1
      {u"18446744073709551616", kMaxInteger},   // 2^64
      {u"99999999999999999999999999999999999999", kMaxInteger},
      {u"$FFFFFFFFFFFFFFFF", kMaxInteger},
      {u"0x8000000000000000", kMaxInteger},
      {u"$7FFFFFFFFFFFFFFF", kMaxInteger},
      {u"99999999999999999999x", 0},
  };
  // Numbers beyond the range stop at kMaxInteger instead of wrapping round, in decimal and in hex.
  // A wrong character still wins over the overflow: twenty nines followed by x give 0.
  for (const auto& c : cases) {
    const int64_t n = StrToNumber(c.text);
    EXPECT_EQ(n, c.expected) << AStrToUtf8(c.text);
    EXPECT_TRUE(IsInteger(n));
    EXPECT_GE(n, 0);
  }
}

TEST(StrToNumber, IsNumberStringTellsZeroFromNoNumber) {
  struct Case {
    const char16_t* text;
    bool expected;
  } cases[] = {
      {u"0", true}, {u"12", true}, {u"$10", true}, {u" 7", true},
      {u"", false}, {u"00", false}, {u"abc", false}, {u"-3", false}, {u"12 ", false},
  };
  // The cases fit one rule: a text is a number if it reads as non-zero or is exactly "0". So "00"
  // is refused although StrToNumber gives 0 for it, the same result as for "abc".
  for (const auto& c : cases) EXPECT_EQ(IsNumberString(c.text), c.expected) << AStrToUtf8(c.text);
}
