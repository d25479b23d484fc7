// Text pieces, lists from texts, web-address parts and the two number operations.
#include <gtest/gtest.h>

#include "runtime/exception.h"
#include "runtime/text_helpers.h"
#include "runtime/unique_strings.h"
#include "runtime/values.h"

using namespace kovra;

namespace {

// Spelled as a code, since in a literal the no-break space could not be told from an ordinary
// blank.
const AStr kNbsp(1, u'\u00A0');

// Lines({}) is a list without parts, while Lines({u""}) holds one empty part. The split tests
// depend on that difference.
std::vector<AStr> Lines(std::initializer_list<const char16_t*> texts) {
  std::vector<AStr> out;
  for (const char16_t* t : texts) out.emplace_back(t);
  return out;
}

}  // namespace

// The scan goes on behind the inserted text: each a of "aaa" becomes aa, which makes six, while a
// rescan would find new matches forever. In the same way "abab" gives "baba" and the ab that
// appears in its middle stays. An empty old part leaves the text unchanged.
TEST(ReplaceAll, ReplacesEveryOccurrenceWithoutRescanningInsertedText) {
  struct Case {
    const char16_t* text;
    const char16_t* oldPart;
    const char16_t* newPart;
    const char16_t* expected;
  } cases[] = {
      {u"aaa", u"a", u"aa", u"aaaaaa"},
      {u"abc", u"", u"x", u"abc"},
      {u"a-b-c", u"-", u"", u"abc"},
      {u"abab", u"ab", u"ba", u"baba"},
      {u"xyz", u"q", u"r", u"xyz"},
      {u"", u"a", u"b", u""},
      {u"aaaa", u"aa", u"a", u"aa"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ReplaceAll(c.text, c.oldPart, c.newPart), c.expected) << AStrToUtf8(c.text);
  }
}

// All pieces are cut at the first occurrence, so "a=b=c" gives a and b=c. When the separator is
// missing or empty, TextAfter returns the whole text and RightOfSeparator an empty one; in the
// other rows the two agree.
TEST(TextPieces, BeforeAfterAndRightOfSeparator) {
  struct Case {
    const char16_t* text;
    const char16_t* separator;
    const char16_t* before;
    const char16_t* after;
    const char16_t* right;
  } cases[] = {
      {u"key=value", u"=", u"key", u"value", u"value"},
      {u"=value", u"=", u"", u"value", u"value"},
      {u"key=", u"=", u"key", u"", u""},
      {u"no separator", u"=", u"", u"no separator", u""},
      {u"a=b=c", u"=", u"a", u"b=c", u"b=c"},
      {u"one::two", u"::", u"one", u"two", u"two"},
      {u"text", u"", u"", u"text", u""},
      // A longer separator that does not occur: the whole text, as for one character.
      {u"abcdef", u"xyz", u"", u"abcdef", u""},
  };
  // TextBefore and LeftOfSeparator are held to one column, so a change to either must keep them
  // equal on these rows.
  for (const auto& c : cases) {
    SCOPED_TRACE(AStrToUtf8(c.text));
    EXPECT_EQ(TextBefore(c.text, c.separator), c.before);
    EXPECT_EQ(LeftOfSeparator(c.text, c.separator), c.before);
    EXPECT_EQ(TextAfter(c.text, c.separator), c.after);
    EXPECT_EQ(RightOfSeparator(c.text, c.separator), c.right);
  }
  EXPECT_EQ(TextBeforeEquals(u"Name=Value"), u"Name");
  EXPECT_EQ(TextAfterEquals(u"Name=Value"), u"Value");
  // Without an equals sign the whole text comes back, as from TextAfter.
  EXPECT_EQ(TextAfterEquals(u"Name"), u"Name");
}

// SplitNameValue cuts at the equals sign only, while SplitKeyValue falls back to a point when
// there is none: "Forms.List" gives Forms and List, but "a.b=c.d" is still cut at the equals sign.
// An empty name empties the value too, so "=b" loses its b.
TEST(TextPieces, SplitNameValueAndKeyValue) {
  struct Case {
    const char16_t* text;
    const char16_t* name;
    const char16_t* value;
    const char16_t* key;
    const char16_t* keyValue;
  } cases[] = {
      {u"a=b", u"a", u"b", u"a", u"b"},
      {u"=b", u"", u"", u"", u""},
      {u"a=", u"a", u"", u"a", u""},
      {u"plain", u"", u"", u"", u""},
      {u"Forms.List", u"", u"", u"Forms", u"List"},
      {u"a.b=c.d", u"a.b", u"c.d", u"a.b", u"c.d"},
      {u".b", u"", u"", u"", u""},
      {u"x=1=2", u"x", u"1=2", u"x", u"1=2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(AStrToUtf8(c.text));
    // The old content shows that the value is overwritten even when no name is found; a call that
    // left it alone would fail here.
    AStr value = u"stale";
    EXPECT_EQ(SplitNameValue(c.text, value), c.name);
    EXPECT_EQ(value, c.value);
    value = u"stale";
    EXPECT_EQ(SplitKeyValue(c.text, value), c.key);
    EXPECT_EQ(value, c.keyValue);
  }
}

// Both markers are searched from the start of the text. In "x]y[z]" the closing one is found at 1
// and the opening one at 3, so the result is empty although another ] follows. In "<<inner>>" the
// content runs from 2 up to the closing marker at 7, five characters.
TEST(TextPieces, TextBetweenUsesFirstOccurrencesOfBothMarkers) {
  struct Case {
    const char16_t* text;
    const char16_t* opening;
    const char16_t* closing;
    const char16_t* expected;
  } cases[] = {
      {u"<a[target]>", u"[", u"]", u"target"},
      {u"x]y[z]", u"[", u"]", u""},  // first closing stands before the opening
      {u"[]", u"[", u"]", u""},
      {u"[open", u"[", u"]", u""},
      {u"close]", u"[", u"]", u""},
      {u"<<inner>>", u"<<", u">>", u"inner"},
      {u"abcd", u"ab", u"b", u""},  // the closing marker lies inside the opening one
      {u"text", u"", u"t", u""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TextBetween(c.text, c.opening, c.closing), c.expected) << AStrToUtf8(c.text);
  }
}

TEST(TextPieces, ContainsAndStartsWithLetter) {
  EXPECT_TRUE(TextContains(u"abcdef", u"cd"));
  EXPECT_FALSE(TextContains(u"abcdef", u"CD"));
  // An empty part counts as not contained, unlike in std::string::find, which finds it at position
  // 0.
  EXPECT_FALSE(TextContains(u"abcdef", u""));
  EXPECT_FALSE(TextContains(u"", u""));

  // U+0410 and U+044F are the two ends of the accepted Cyrillic range; U+0401 lies below it and
  // U+0451 above it.
  struct Case {
    const char16_t* text;
    bool expected;
  } cases[] = {
      {u"A1", true}, {u"z", true}, {u"\u0410", true}, {u"\u044F", true},
      {u"\u0401", false},  // Ё and ё are outside the range
      {u"\u0451", false}, {u"1abc", false}, {u"_x", false}, {u" a", false},
  };
  for (const auto& c : cases) EXPECT_EQ(StartsWithLetter(c.text), c.expected) << AStrToUtf8(c.text);
  // An empty text has no first character to judge, so it raises instead of returning false.
  EXPECT_THROW(StartsWithLetter(u""), Exception);
}

TEST(TextPieces, UrlHostAndPathParts) {
  struct Case {
    const char16_t* address;
    const char16_t* host;
    const char16_t* path;
  } cases[] = {
      {u"https://www.example.org/a/b?c=1", u"https://www.example.org", u"/a/b?c=1"},
      {u"http://host:8080/x", u"http://host:8080", u"/x"},
      {u"http://host", u"http://host", u""},
      {u"www.site.net/page", u"www.site.net", u"/page"},
      {u"HTTPS://host/x", u"", u"HTTPS://host/x"},
      {u"ftp://host/x", u"", u"ftp://host/x"},
      {u"/local/path", u"", u"/local/path"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(AStrToUtf8(c.address));
    EXPECT_EQ(UrlHostPart(c.address), c.host);
    EXPECT_EQ(UrlPathPart(c.address), c.path);
  }
}

// The delimiters are a set of single characters, so ",;" cuts at either one. When empty parts are
// kept, n delimiters give n + 1 parts: the four commas of ",a,,b," give five. That is why an empty
// text still yields one empty part there, and none when they are dropped.
TEST(SplitLists, DropOrKeepEmptyParts) {
  struct Case {
    const char16_t* text;
    const char16_t* delimiters;
    std::vector<AStr> dropped;
    std::vector<AStr> kept;
  } cases[] = {
      {u",a,,b,", u",", Lines({u"a", u"b"}), Lines({u"", u"a", u"", u"b", u""})},
      {u"a,,b,", u",", Lines({u"a", u"b"}), Lines({u"a", u"", u"b", u""})},
      {u"a;b,c", u",;", Lines({u"a", u"b", u"c"}), Lines({u"a", u"b", u"c"})},
      {u"a,b", u"", Lines({u"a,b"}), Lines({u"a,b"})},
      {u"", u",", Lines({}), Lines({u""})},
      {u",", u",", Lines({}), Lines({u"", u""})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(AStrToUtf8(c.text));
    // The old entry must vanish: the split replaces the list and returns its new size.
    std::vector<AStr> list = Lines({u"old"});
    EXPECT_EQ(SplitToList(c.text, c.delimiters, list), static_cast<int>(c.dropped.size()));
    EXPECT_EQ(list, c.dropped);
    list = Lines({u"old"});
    EXPECT_EQ(SplitToListKeepEmpty(c.text, c.delimiters, list), static_cast<int>(c.kept.size()));
    EXPECT_EQ(list, c.kept);
  }
}

// One quote character both opens and closes. With two, the first opens and the second closes, and
// they nest: in "f(g(a,b),c),d" the depth goes 1, 2, 1, 0, so only the last comma cuts. The quote
// characters stay in the parts.
TEST(SplitLists, QuotedSplitsOnlyOutsideQuotes) {
  struct Case {
    const char16_t* text;
    const char16_t* quotes;
    std::vector<AStr> expected;
  } cases[] = {
      {u"a,\"b,c\",d", u"\"", Lines({u"a", u"\"b,c\"", u"d"})},
      {u"a,,b,", u"\"", Lines({u"a", u"", u"b"})},                   // empty middle stays, empty last does not
      {u"f(a,b),g(c)", u"()", Lines({u"f(a,b)", u"g(c)"})},           // different characters
      {u"f(g(a,b),c),d", u"()", Lines({u"f(g(a,b),c)", u"d"})},       // nesting
      {u"a,\"b,c", u"\"", Lines({u"a", u"\"b,c"})},                  // unclosed quote runs to the end
      {u"a,\"b,c\"", u"", Lines({u"a", u"\"b", u"c\""})},            // quoting off
      {u",x", u"\"", Lines({u"", u"x"})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(AStrToUtf8(c.text));
    std::vector<AStr> list = Lines({u"old"});
    EXPECT_EQ(SplitToListQuoted(c.text, u",", c.quotes, list), static_cast<int>(c.expected.size()));
    EXPECT_EQ(list, c.expected);
  }
  // An empty text clears the list and gives no part, whereas SplitToListKeepEmpty gives one.
  std::vector<AStr> list = Lines({u"old"});
  EXPECT_EQ(SplitToListQuoted(u"", u",", u"\"", list), 0);
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(SplitToListQuoted(u"a,b", u"", u"\"", list), 1);
  EXPECT_EQ(list, Lines({u"a,b"}));
}

// Zero gives no text at all, so a caller can append the result to a caption as it is. Digit groups
// appear only in the positive number; -1234 stays ungrouped.
TEST(NumberText, NumberInParentheses2GroupsDigits) {
  EXPECT_EQ(NumberInParentheses2(0), u"");
  EXPECT_EQ(NumberInParentheses2(5), u" (5)");
  EXPECT_EQ(NumberInParentheses2(1234), u" (1" + kNbsp + u"234)");
  EXPECT_EQ(NumberInParentheses2(-1234), u" (-1234)");
}

TEST(RoundType64, RoundsDecimalsExactlyHalfToEven) {
  // A decimal word from its value times 100000000.
  auto decimal = [](int64_t scaled) { return static_cast<Type64>(kTagDecimal | static_cast<uint64_t>(scaled)); };
  // Scaled values carry eight decimals, so 250000000 is 2.5 and rounds to the even 2, while
  // 350000000 rounds to 4. 2.66500001 lies just above the half and goes up to 2.67. A result
  // without a fraction is expected as a plain integer, not as a decimal word, and eight or more
  // digits change nothing.
  struct Case {
    int64_t scaled;
    int digits;
    Type64 expected;
  } cases[] = {
      {250000000, 0, 2},
      {350000000, 0, 4},
      {267500000, 2, decimal(268000000)},  // a true half: 7 is odd, so up
      {266500000, 2, decimal(266000000)},
      {266500001, 2, decimal(267000000)},
      {123456789, 4, decimal(123460000)},
      {123456789, 8, decimal(123456789)},
      {123456789, 20, decimal(123456789)},
      {123450000000, -2, 1200},
      {40000000, 0, 0},
      {1, 7, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RoundType64(decimal(c.scaled), c.digits), c.expected) << c.scaled << " to " << c.digits;
  }
  // A rounded decimal at the top of the decimal range becomes a whole number.
  EXPECT_EQ(RoundType64(decimal(1152921504606846975), 0), 11529215046);
}

TEST(RoundType64, IntegersStringsAndOtherKinds) {
  EXPECT_EQ(RoundType64(0, 2), 0);
  EXPECT_EQ(RoundType64(1234, 0), 1234);
  EXPECT_EQ(RoundType64(1234, 3), 1234);
  // Negative digits round to tens, hundreds and so on, again half to even: 12.5 hundreds become 12
  // and 13.5 become 14.
  EXPECT_EQ(RoundType64(1250, -2), 1200);
  EXPECT_EQ(RoundType64(1350, -2), 1400);
  EXPECT_EQ(RoundType64(-1351, -2), -1400);
  // The rounding unit 10^20 does not fit into 64 bits, yet the call must give 0 and not overflow.
  EXPECT_EQ(RoundType64(kMaxInteger, -20), 0);
  EXPECT_EQ(RoundType64(kMinInteger, -1), kMinInteger);  // stays inside the integer range

  // Texts are read as numbers first, with a comma or a point. 2,25 is a half at one digit and goes
  // to the even 2.2; a text that is no number raises.
  EXPECT_EQ(RoundType64(StrToType64(u"2,25"), 1), DoubleToType64(2.2));
  EXPECT_EQ(RoundType64(StrToType64(u"7.5"), 0), 8);
  EXPECT_EQ(RoundType64(StrToType64(u"-1.26"), 1), StrToType64(u"-1.3"));
  EXPECT_THROW(RoundType64(StrToType64(u"abc"), 1), ConversionError);

  // Words that are neither numbers nor texts, here an empty moment and a type, round to 0.
  EXPECT_EQ(RoundType64(EmptyMoment, 0), 0);
  EXPECT_EQ(RoundType64(TypeValue(NumNumber), 0), 0);
}
