// ArrayStrings and the string list behind it: case-insensitive lookups, checked access, joins
// and the whole-text form.
#include <gtest/gtest.h>

#include "support/error_text.h"

#include <functional>

#include "runtime/collections.h"
#include "runtime/exception.h"

using namespace kovra;

// One list carries its state through the whole test, so the order of the steps matters: "alpha" is
// stored twice, which puts "beta" at index 3, and the removal then shifts the remaining lines
// down.
TEST(ArrayStrings, LookupsIgnoreCase) {
  ArrayStrings* a = NewArrayStrings();
  a->Add(u"alpha");
  a->Add(u"привет");
  a->Add(u"alpha");
  // With duplicates the lowest index wins, so 0 and not 2.
  EXPECT_EQ(a->Find(u"ALPHA"), 0);
  EXPECT_EQ(a->Find(u"ПРИВЕТ"), 1);
  // A match needs the whole line; a prefix such as "alph" is not found.
  EXPECT_EQ(a->Find(u"alph"), -1);
  EXPECT_EQ(a->FindOrAdd(u"Привет"), 1);
  EXPECT_EQ(a->FindOrAdd(u"beta"), 3);
  EXPECT_TRUE(a->Remove(u"Alpha"));  // the first one only
  EXPECT_EQ(a->lines, (StringList{u"привет", u"alpha", u"beta"}));
  EXPECT_FALSE(a->Remove(u"gamma"));
  EXPECT_TRUE(ArrayStringsHasText(a, u"BETA"));
  EXPECT_FALSE(ArrayStringsHasText(nullptr, u"beta"));
  EXPECT_EQ(StrConcatArrayStrings(a, u"; "), u"привет; alpha; beta");
  EXPECT_EQ(StrConcatArrayStrings(nullptr, u";"), u"");
  a->Clear();
  EXPECT_EQ(a->Count(), 0);
  EXPECT_EQ(StrConcatArrayStrings(a, u";"), u"");
  DeleteObject1C(a);
}

TEST(ArrayStrings, IndexErrors) {
  ArrayStrings* a = NewArrayStrings();
  a->Add(u"x");
  a->Set(0, u"y");
  EXPECT_EQ(a->Get(0), u"y");
  // One line is held, so 1 is the first index past the end. The message carries the index that was
  // asked for, negative ones included.
  EXPECT_EQ(ErrorOf([&] { a->Get(1); }), u"List index out of bounds (1)");
  EXPECT_EQ(ErrorOf([&] { a->Set(-1, u"z"); }), u"List index out of bounds (-1)");
  EXPECT_EQ(ErrorOf([&] { a->Delete(3); }), u"List index out of bounds (3)");
  a->Delete(0);
  EXPECT_EQ(a->Count(), 0);
  DeleteObject1C(a);
}

TEST(StringList, WholeText) {
  // Each line is closed by CR LF, the last one too, so three lines give three breaks and an empty
  // list gives an empty text.
  EXPECT_EQ(StringListText({u"a", u"", u"b"}), u"a\r\n\r\nb\r\n");
  EXPECT_EQ(StringListText({}), u"");
  // A break at the very end adds no extra empty line. CR LF counts as one break, but LF CR as two,
  // which is why "a\n\rb" has an empty line in the middle.
  const struct {
    const char16_t* text;
    StringList lines;
  } cases[] = {
      {u"", {}},
      {u"a", {u"a"}},
      {u"a\r\n", {u"a"}},
      {u"a\r\nb", {u"a", u"b"}},
      {u"a\r\n\r\n", {u"a", u""}},
      {u"\r\n", {u""}},
      {u"a\rb\nc", {u"a", u"b", u"c"}},
      {u"a\n\rb", {u"a", u"", u"b"}},
  };
  for (const auto& c : cases) {
    // The old line must be gone afterwards: setting the text replaces the list and does not append
    // to it.
    StringList list{u"old"};
    SetStringListText(list, c.text);
    EXPECT_EQ(list, c.lines);
  }
}

TEST(StringList, JoinedWithSeparator) {
  const StringList parts{u"SAC", u"VS1", u"Catalog", u"Goods"};
  // The count takes that many parts from the front; a count above the four parts, up to SIZE_MAX,
  // means all of them.
  const struct {
    size_t count;
    const char16_t* joined;
  } cases[] = {
      {SIZE_MAX, u"SAC.VS1.Catalog.Goods"}, {4, u"SAC.VS1.Catalog.Goods"}, {9, u"SAC.VS1.Catalog.Goods"},
      {2, u"SAC.VS1"},                      {1, u"SAC"},                   {0, u""},
  };
  for (const auto& c : cases) EXPECT_EQ(JoinStrings(parts, u".", c.count), c.joined) << c.count;
  EXPECT_EQ(JoinStrings(parts, u" - "), u"SAC - VS1 - Catalog - Goods");
  EXPECT_EQ(JoinStrings({}, u"."), u"");
  EXPECT_EQ(JoinStrings({u"", u""}, u"."), u".");
}
