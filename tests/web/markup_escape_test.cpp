// Escapes of data glued into markup: only the characters that would end the markup change.
#include <gtest/gtest.h>

#include "runtime/astr.h"
#include "web/markup_escape.h"

using namespace kovra;

namespace {

// Runs literal texts through the escape functions and compares whole results, so a character
// changed without need fails as surely as one missed. Link targets run from the opening marker to
// the closing one, or to the end of the text when unclosed. The flag picks "[--" and "--]" as
// markers, which leaves the quotes in c["d"] alone.
TEST(MarkupEscape, LinkTargetsLoseOnlyTheirQuotes) {
  struct Case {
    const char16_t* markup;
    bool dashed;
    const char16_t* escaped;
  } cases[] = {
      {u"<a[Catalog.Goods&idps=3]>Goods \"A\"</a>", false, u"<a[Catalog.Goods&idps=3]>Goods \"A\"</a>"},
      {u"<a[Dir.\"x\"]>f</a> and <a[q\"]>g</a>", false, u"<a[Dir.&quot;x&quot;]>f</a> and <a[q&quot;]>g</a>"},
      {u"<a[--a\"b--]>c[\"d\"]</a>", true, u"<a[--a&quot;b--]>c[\"d\"]</a>"},
      {u"x\" <a[\"unclosed", false, u"x\" <a[&quot;unclosed"},
      {u"", false, u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(AStrToUtf8(c.markup));
    EXPECT_EQ(EscapeLinkTargetQuotes(c.markup, c.dashed), c.escaped);
  }
}

TEST(MarkupEscape, AttributeValuesAndTitles) {
  EXPECT_EQ(EscapeQuotedAttributeValue(u"Catalog.Goods.a\"b"), u"Catalog.Goods.a&quot;b");
  EXPECT_EQ(EscapeQuotedAttributeValue(u"q=Menu&idps=2 <x>"), u"q=Menu&idps=2 <x>");
  EXPECT_EQ(EscapeUnquotedAttributeValue(u"+1"), u"+1");
  EXPECT_EQ(EscapeUnquotedAttributeValue(u"4 x=\"y'\t`<>"),
            u"4&#32;x&#61;&#34;y&#39;&#9;&#96;&#60;&#62;");
  // ";" becomes "#&", so a title can stand in a Properties text split at ";"; ParseProperties
  // turns it back.
  EXPECT_EQ(EscapeTitleValue(u"a;b;"), u"a#&b#&");
  EXPECT_EQ(EscapeTitleValue(u"Plain title"), u"Plain title");
}

TEST(MarkupEscape, OccurrencesMarkedInTheTextAsWritten) {
  struct Case {
    const char16_t* text;
    const char16_t* search;
    const char16_t* marked;
  } cases[] = {
      {u"a<b & a", u"a", u"[a]&lt;b &amp; [a]"},
      {u"aaa", u"aa", u"[aa]a"},
      {u"x & y", u"amp", u"x &amp; y"},
      {u"Sum=0 && go", u"&&", u"Sum=0 [&amp;&amp;] go"},
      {u"<b>", u"<b>", u"[&lt;b&gt;]"},
      {u"none here", u"Goods", u"none here"},
      {u"a<b", u"", u"a&lt;b"},
      {u"", u"x", u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(AStrToUtf8(c.text));
    // The search runs on the raw text, not the escaped one: "amp" finds nothing in "x & y".
    // Matches don't overlap, so "aa" in "aaa" is marked once.
    EXPECT_EQ(EscapeMarkingOccurrences(c.text, c.search, u"[", u"]", EscapeContentText), c.marked);
  }
}

}  // namespace
