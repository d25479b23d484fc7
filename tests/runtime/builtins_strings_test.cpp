// The string functions of the built-in library: pieces, case, searching, replacing, lines,
// character codes and the caption and list helpers.
#include <gtest/gtest.h>

#include "support/error_text.h"

#include "runtime/builtins_strings.h"
#include "runtime/exception.h"
#include "runtime/values.h"

using namespace kovra;

namespace {

// Kept as a single unit, so a test turns it into text with AStr(1, kNbsp) before joining or
// comparing it.
const char16_t kNbsp = u'\u00A0';

}  // namespace

// Mid counts positions from 1. A start below 1 is moved to 1 without shortening the count, so
// Mid(u"abcdef", -3, 2) still yields two characters, "ab". Counts that run past the end are cut,
// and zero or negative counts give empty text.
TEST(StringPieces, LeftRightMid) {
  struct Case {
    AStr got, want;
  } cases[] = {
      {Left(u"abc", -1), u""},       {Left(u"abc", 0), u""},         {Left(u"abc", 2), u"ab"},
      {Left(u"abc", 5), u"abc"},     {Right(u"abc", 0), u""},        {Right(u"abc", -3), u""},
      {Right(u"abc", 5), u"abc"},    {Right(u"abcdef", 2), u"ef"},   {Mid(u"abcdef", 3, 2), u"cd"},
      {Mid(u"abcdef", 7, 1), u""},   {Mid(u"abcdef", 6, 1), u"f"},   {Mid(u"abcdef", 5, 10), u"ef"},
      {Mid(u"abcdef", -3, 2), u"ab"}, {Mid(u"abcdef", 0, 2), u"ab"}, {Mid(u"abcdef", 2, 0), u""},
      {Mid(u"abcdef", 2, -1), u""},  {Mid(u"", 1, 1), u""},
  };
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(cases[i].got, cases[i].want) << "case " << i;
  EXPECT_EQ(StrLen(u""), 0);
  // Length is in UTF-16 units, not bytes: these six Cyrillic letters would take 12 bytes in UTF-8.
  EXPECT_EQ(StrLen(u"Привет"), 6);
}

// The int64_t braces select the integer overloads. The first two messages end with the offending
// number, while the message of the two-integer form carries neither argument.
TEST(StringPieces, IntegerFormsAlwaysRaise) {
  EXPECT_EQ(ErrorOf([] { StrLen(int64_t{42}); }), u"Error enter in StrLen(const __int64) 42");
  EXPECT_EQ(ErrorOf([] { Find(int64_t{-7}, u"a"); }),
            u"Error enter in Find(const __int64,const AStr) -7");
  EXPECT_EQ(ErrorOf([] { Find(int64_t{1}, int64_t{2}); }),
            u"Error index in Find(const __int64,const __int64)");
}

TEST(StringCase, LatinAndCyrillicMapBothWays) {
  EXPECT_EQ(Upper(u"abc Привет ёж 1"), u"ABC ПРИВЕТ ЁЖ 1");
  EXPECT_EQ(Lower(u"ABC ПРИВЕТ ЁЖ 1"), u"abc привет ёж 1");
  EXPECT_EQ(Upper(u"ß"), u"ß");  // the one-unit mapping keeps the length
  // Just the first character is raised and the whole rest is lowered, so the second word starts
  // with a small "w".
  EXPECT_EQ(TUpper(u"hELLO wORLD"), u"Hello world");
  EXPECT_EQ(TUpper(u"пРИВЕТ"), u"Привет");
  EXPECT_EQ(TUpper(u"a"), u"A");
  EXPECT_EQ(TUpper(u""), u"");
}

TEST(StringCase, CompareIgnoresCaseOnly) {
  EXPECT_EQ(StrCompare(u"Abc", u"aBC"), 0);
  EXPECT_EQ(StrCompare(u"ab", u"abc"), -1);
  EXPECT_EQ(StrCompare(u"abc", u"ab"), 1);
  EXPECT_EQ(StrCompare(u"b", u"A"), 1);
  // This pair shows that case is folded before the order is decided: by raw units "a" (0x61) would
  // come after "B" (0x42) and the result would be 1.
  EXPECT_EQ(StrCompare(u"a", u"B"), -1);
  // Ё (U+0401) and ё (U+0451) lie outside the contiguous А-Я and а-я ranges, so a fold that merely
  // shifts those ranges would miss them.
  EXPECT_EQ(StrCompare(u"Ёлка", u"ёЛКА"), 0);
  EXPECT_EQ(StrCompare(u"z", u"я"), -1);  // units compare as unsigned numbers
}

TEST(StringTrim, BlanksAreControlsAndSpaceNotNoBreakSpace) {
  const AStr nb(1, kNbsp);
  EXPECT_EQ(TrimAll(u"\t \r\nx y\x01 "), u"x y");
  EXPECT_EQ(TrimL(u"  x  "), u"x  ");
  EXPECT_EQ(TrimR(u"  x  "), u"  x");
  EXPECT_EQ(TrimAll(nb + u"x" + nb), nb + u"x" + nb);
  EXPECT_EQ(TrimAll(u" \t "), u"");
  EXPECT_TRUE(IsBlankString(u"\t "));
  EXPECT_TRUE(IsBlankString(u""));
  EXPECT_FALSE(IsBlankString(nb + nb));
  // Filled means a length above zero, not visible content: a single space is both blank and
  // filled.
  EXPECT_TRUE(IsFilledString(u" "));
  EXPECT_FALSE(IsFilledString(u""));
}

// StrFind takes the text, the sought text, a direction and a one-based start. The result is a
// position in the whole text, not an offset from the start: searching "abcabc" for "c" from 4
// gives 6. Starts of 0 or below search from the beginning, and 0 means not found. Occurrences are
// counted without overlap, so "aaaaa" holds "aa" twice.
TEST(StringSearch, FindAndStrFind) {
  struct Case {
    int got, want;
  } cases[] = {
      {Find(u"abc", u""), 0},
      {Find(u"", u"a"), 0},
      {Find(u"abcabc", u"c"), 3},
      {Find(u"abc", u"abcd"), 0},
      {StrFind(u"abcabc", u"c", 1, 1), 0},  // from the end: not provided
      {StrFind(u"abcabc", u"c", 0x100, 4), 6},  // only the low 8 bits ask for it
      {StrFind(u"abcabc", u"c", 0, 4), 6},
      {StrFind(u"abc", u"c", 0, 4), 0},
      {StrFind(u"abc", u"", 0, 2), 0},
      {StrFind(u"abcabc", u"bc", 0, 3), 5},
      {StrFind(u"abcabc", u"bc", 0, 2), 2},
      {StrFind(u"abcabc", u"bc", 0, 5), 5},
      {StrFind(u"abcabc", u"bc", 0, 6), 0},
      {StrFind(u"abcabc", u"bc", 0, -4), 2},
      {StrFind(u"abcabc", u"bc", 0, 0), 2},
      {StrOccurrenceCount(u"abc", u""), 0},
      {StrOccurrenceCount(u"", u"a"), 0},
      {StrOccurrenceCount(u"aaa", u"a"), 3},
      {StrOccurrenceCount(u"aaaa", u"aa"), 2},
      {StrOccurrenceCount(u"aaaaa", u"aa"), 2},
      {StrOccurrenceCount(u"abab", u"ab"), 2},
  };
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(cases[i].got, cases[i].want) << "case " << i;
}

TEST(StringSearch, StartsAndEndsWith) {
  // An empty prefix or suffix matches nothing here, unlike std::u16string_view::starts_with, which
  // accepts it.
  EXPECT_FALSE(StrStartsWith(u"abc", u""));
  EXPECT_FALSE(StrEndsWith(u"abc", u""));
  EXPECT_FALSE(StrStartsWith(u"abc", u"ABC"));
  EXPECT_FALSE(StrStartsWith(u"ab", u"abc"));
  EXPECT_TRUE(StrStartsWith(u"abc", u"ab"));
  EXPECT_TRUE(StrEndsWith(u"abc", u"abc"));
  EXPECT_TRUE(StrEndsWith(u"abc", u"bc"));
  EXPECT_FALSE(StrEndsWith(u"bc", u"abc"));
}

// Matches are taken from left to right in the source text. With "aa" replaced by "a", "aaaa"
// becomes "aa" and not "a", because the two inserted letters are not joined into a new match. An
// empty search text leaves the input unchanged.
TEST(StringReplace, InsertedTextIsNeverSearchedAgain) {
  struct Case {
    AStr text, from, to, want;
  } cases[] = {
      {u"aaa", u"a", u"aa", u"aaaaaa"},
      {u"a.b", u".", u"..", u"a..b"},
      {u"abc", u"", u"x", u"abc"},
      {u"", u"a", u"b", u""},
      {u"abcabc", u"bc", u"", u"aa"},
      {u"xaax", u"a", u"", u"xx"},
      {u"aaaa", u"aa", u"a", u"aa"},
      {u"ab", u"b", u"ab", u"aab"},
      {u"дом дом", u"дом", u"house", u"house house"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(StrReplace(c.text, c.from, c.to), c.want) << AStrToUtf8(c.text) << " / " << AStrToUtf8(c.from);
  }
}

// CR LF, a lone CR and a lone LF each end one line. A line end at the very end of the text opens
// no further line, so "a\r\n" has one line, yet the empty text also counts as one.
TEST(StringLines, LineEndsAndCounts) {
  struct Case {
    AStr text;
    std::vector<AStr> lines;
  } cases[] = {
      {u"", {u""}},
      {u"a", {u"a"}},
      {u"a\r\n", {u"a"}},
      {u"a\r\nb", {u"a", u"b"}},
      {u"a\r\n\r\n", {u"a", u""}},
      {u"\r\n", {u""}},
      {u"a\rb", {u"a", u"b"}},
      {u"a\nb\n", {u"a", u"b"}},
      {u"a\n\rb", {u"a", u"", u"b"}},  // LF then CR: two line ends
      {u"a\r\rb", {u"a", u"", u"b"}},
      {u"\n\nx", {u"", u"", u"x"}},
  };
  for (const auto& c : cases) {
    const std::string name = AStrToUtf8(c.text);
    // The count is asserted first because the loop below reads exactly that many lines.
    ASSERT_EQ(StrLineCount(c.text), static_cast<int>(c.lines.size())) << name;
    for (size_t i = 0; i < c.lines.size(); ++i) {
      EXPECT_EQ(StrGetLine(c.text, static_cast<int>(i) + 1), c.lines[i]) << name << " line " << i + 1;
    }
    // Line numbers start at 1, and numbers outside the text give empty text instead of an error.
    // An empty result therefore cannot tell a blank line from a missing one; the count has to
    // decide.
    EXPECT_EQ(StrGetLine(c.text, 0), u"") << name;
    EXPECT_EQ(StrGetLine(c.text, static_cast<int>(c.lines.size()) + 1), u"") << name;
  }
}

TEST(StringChars, CharMakesTheWholeUnit) {
  EXPECT_EQ(Char(65), u"A");
  EXPECT_EQ(Char(160), AStr(1, kNbsp));
  EXPECT_EQ(Char(1040), u"А");  // Cyrillic capital A, U+0410
  EXPECT_EQ(Char(0x44F), u"я");
  // The expected value is built with an explicit length, since the literal u"\0" converted to a
  // string would end at its first zero and be empty.
  EXPECT_EQ(Char(0), AStr(1, u'\0'));
  // 1025 is 0x401, so a round trip that kept just the low byte would return 1.
  EXPECT_EQ(CharCode(Char(1025), 1), 1025);
}

TEST(StringChars, CharCodeRaisesOutsideTheText) {
  EXPECT_EQ(CharCode(u"aЖc", 2), 0x416);
  EXPECT_EQ(CharCode(u"abc", 3), 'c');
  EXPECT_EQ(FirstCharCode(u"Ё"), 0x401);
  // Positions start at 1. Outside the text CharCode raises, where Mid quietly returns empty text.
  EXPECT_THROW(CharCode(u"abc", 0), Exception);
  EXPECT_THROW(CharCode(u"abc", 4), Exception);
  EXPECT_THROW(FirstCharCode(u""), Exception);
}

// StrAfterLast passes over a separator that ends the text and looks for the one before it: "a/b/"
// gives "b/", and "a/" has no earlier one, so the result is empty. StrBefore and StrAfter split at
// the first separator and give empty text when there is none.
TEST(StringSeparators, BeforeAfterAfterLast) {
  struct Case {
    AStr got, want;
  } cases[] = {
      {StrBefore(u"key=value", u"="), u"key"},
      {StrBefore(u"=value", u"="), u""},
      {StrBefore(u"key", u"="), u""},
      {StrBefore(u"a::b::c", u"::"), u"a"},
      {StrAfter(u"key=value", u"="), u"value"},
      {StrAfter(u"key=", u"="), u""},
      {StrAfter(u"key", u"="), u""},
      {StrAfter(u"a::b::c", u"::"), u"b::c"},
      {StrAfterLast(u"a/b/c", u"/"), u"c"},
      {StrAfterLast(u"a/b/", u"/"), u"b/"},
      {StrAfterLast(u"a/", u"/"), u""},
      {StrAfterLast(u"abc", u"/"), u""},
      {StrAfterLast(u"/", u"/"), u""},
      {StrAfterLast(u"/x", u"/"), u"x"},
      {StrAfterLast(u"a::b::c", u"::"), u"c"},
      {StrAfterLast(u"a::b::", u"::"), u"b::"},
      {StrAfterLast(u"abc", u""), u""},
  };
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(cases[i].got, cases[i].want) << "case " << i;
}

TEST(StringSeparators, CommaListIsExact) {
  EXPECT_TRUE(IsInCommaList(u"Name", u"Code,Name,Date"));
  EXPECT_TRUE(IsInCommaList(u"Code", u"Code,Name"));
  EXPECT_TRUE(IsInCommaList(u"Name", u"Name"));
  EXPECT_FALSE(IsInCommaList(u"Nam", u"Code,Name"));
  // Entries are not trimmed: the second one here is " b", with its leading space.
  EXPECT_FALSE(IsInCommaList(u"b", u"a, b"));
  EXPECT_FALSE(IsInCommaList(u"name", u"Name"));
  // An empty name is found because two adjacent commas enclose an empty entry.
  EXPECT_TRUE(IsInCommaList(u"", u"a,,b"));
  EXPECT_FALSE(IsInCommaList(u"", u"a,b"));
}

// Capitals and digits after the first character get a space before them, and those capitals are
// lowered. An underscore becomes a space of its own, which is why "Some_Name" ends up with two.
// Outer spaces are trimmed last, leaving "_" empty. The three capitals of "ABC" stay as they are,
// while "ABCD" is split.
TEST(StringCaptions, PresentationFromName) {
  struct Case {
    AStr name, want;
  } cases[] = {
      {u"CurrentDate", u"Current date"},
      {u"Item2", u"Item 2"},
      {u"Tab10", u"Tab 1 0"},
      {u"ABCD", u"A b c d"},
      {u"Some_Name", u"Some  name"},
      {u"  Items  ", u"Items"},
      {u"_", u""},
      {u"ABC", u"ABC"},
      {u"", u""},
      {u"ТекущаяДата", u"Текущая дата"},
      {u"a_b_c", u"a b c"},
  };
  for (const auto& c : cases) EXPECT_EQ(PresentationFromName(c.name), c.want) << AStrToUtf8(c.name);
}

TEST(StringFilters, KeepBracesAndRemoveChars) {
  EXPECT_EQ(KeepBracesAndCommas(u"{1,{2,3}}"), u"{,{,}}");
  // U+042C and U+047B share their low byte with "," and "{": only the real characters stay.
  EXPECT_EQ(KeepBracesAndCommas(u"{Ь\u047B,}"), u"{,}");
  // The second argument is a set of characters, not a text to find, so their order does not
  // matter.
  EXPECT_EQ(RemoveChars(u"2024-01-31 10:00:00", u"- :"), u"20240131100000");
  EXPECT_EQ(RemoveChars(u"abc", u""), u"abc");
  EXPECT_EQ(RemoveChars(u"абвгд", u"гб"), u"авд");
}

TEST(StringNumbers, IntToStringPlainAndGrouped) {
  EXPECT_EQ(IntToString(0), u"0");
  EXPECT_EQ(IntToString(-1234567), u"-1234567");
  EXPECT_EQ(IntToString(1234567), u"1234567");
  EXPECT_EQ(IntToStringGrouped(1234567), u"1\u00A0234\u00A0567");
  // Negative numbers come back without group separators.
  EXPECT_EQ(IntToStringGrouped(-1234567), u"-1234567");
  EXPECT_EQ(StringCopy(u"x y"), u"x y");
}
