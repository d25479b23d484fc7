// Arrays: splitting and joining, the sorted flag (binary search, ordered insertion), signed
// find-or-add, negation, membership over nested Arrays.
#include <gtest/gtest.h>

#include "support/error_text.h"

#include <functional>
#include <random>

#include "runtime/collections.h"
#include "runtime/exception.h"
#include "runtime/unique_strings.h"

using namespace kovra;

namespace {

using Words = std::vector<Type64>;

// Copies the items into a vector, so that a whole Array can be compared with a literal list in one
// expectation.
Words WordsOf(const Array* a) { return Words(a->values.items, a->values.items + a->values.count); }

// An Array of the given words; freed by the fixture.
class ArrayTest : public ::testing::Test {
 protected:
  // The words go straight into values, so the sorted flag stays as NewArray left it, even when the
  // words happen to ascend. The fixture owns the result, and a test must not delete it.
  Array* Of(const Words& words) {
    Array* a = NewArray();
    for (Type64 w : words) a->values.Add(w);
    made_.push_back(a);
    return a;
  }
  // Runs after a failed assertion too, so a test may stop early without leaking its Arrays.
  void TearDown() override { DeleteObjects(&made_); }
  ObjectList made_;
};

}  // namespace

TEST(Split, PartsByTheRule) {
  const struct {
    const char16_t* text;
    const char16_t* separators;
    // With keepEmpty, empty parts survive in the middle and at both ends: ",," gives three. Empty
    // text still gives no part at all. Each character of separators splits by itself, an empty set
    // leaves the text whole, and spaces around parts are not trimmed.
    bool keepEmpty;
    StringList parts;
  } cases[] = {
      {u"a,,b", u",", false, {u"a", u"b"}},
      {u"a,,b", u",", true, {u"a", u"", u"b"}},
      {u"a,", u",", true, {u"a", u""}},
      {u"a,", u",", false, {u"a"}},
      {u",,", u",", true, {u"", u"", u""}},
      {u",,", u",", false, {}},
      {u"", u",", true, {}},
      {u"a,b", u"", true, {u"a,b"}},
      {u"a b;c,d", u", ;", false, {u"a", u"b", u"c", u"d"}},
      {u"Name, Type", u",", true, {u"Name", u" Type"}},
  };
  for (const auto& c : cases) {
    ArrayStrings* strings = StrSplitToArrayStrings(c.text, c.separators, c.keepEmpty);
    EXPECT_EQ(strings->lines, c.parts) << AStrToUtf8(c.text);
    Array* array = StrSplitToArray(c.text, c.separators, c.keepEmpty);
    // Must hold before the loop, which indexes the items by the size of the expected list.
    ASSERT_EQ(array->values.count, static_cast<int64_t>(c.parts.size()));
    for (size_t i = 0; i < c.parts.size(); ++i) EXPECT_EQ(array->values.items[i], StrToType64(c.parts[i]));
    EXPECT_EQ(array->sorted, 0);
    // Split results do not pass through the fixture's Of, so each round deletes its own two
    // objects.
    DeleteObject1C(strings);
    DeleteObject1C(array);
  }
}

TEST(Split, PartsBecomeValuesByTheirShape) {
  Array* array = StrSplitToArray(u"2024-03-05 10:20:30,x,42", u",", true);
  ASSERT_EQ(array->values.count, 3);
  EXPECT_TRUE(IsMomentValue(array->values.items[0]));
  EXPECT_EQ(array->values.items[1], StrToType64(u"x"));
  EXPECT_TRUE(IsStringValue(array->values.items[2]));  // digits stay a string
  // The string comes back as written, whereas a number word is grouped when joined, as the next
  // test shows.
  EXPECT_EQ(Type64ToStr(array->values.items[2]), u"42");
  DeleteObject1C(array);
}

TEST_F(ArrayTest, JoinsWithGroupedNumbers) {
  // The word 1000 is a plain number, and its thousands are parted by a no-break space (U+00A0,
  // decimal 160), so the only comma is the separator.
  EXPECT_EQ(StrConcatArray(Of({1, 1000}), u","), u"1,1\u00A0000");
  EXPECT_EQ(StrConcatArray(Of({StrToType64(u"a")}), u", "), u"a");
  EXPECT_EQ(StrConcatArray(Of({}), u","), u"");
  EXPECT_EQ(StrConcatArray(nullptr, u","), u"");
  Array* words = Of({StrToType64(u"a"), StrToType64(u"b")});
  // The value form accepts an Array either as an object value or as a tagged pointer. A number or
  // another kind of object yields empty text instead of an error.
  EXPECT_EQ(StrConcatArrayValue(ObjectValueOf(words), u"-"), u"a-b");
  EXPECT_EQ(StrConcatArrayValue(TagObjectPointer(words), u"-"), u"a-b");
  EXPECT_EQ(StrConcatArrayValue(5, u"-"), u"");
  Structure structure;
  InitMap(&structure);
  EXPECT_EQ(StrConcatArrayValue(ObjectValueOf(&structure), u"-"), u"");  // no Array behind it
}

TEST_F(ArrayTest, FindOrAddSwitchesSortedAndInsertsInOrder) {
  Array* a = Of({});
  EXPECT_EQ(a->FindOrAdd(5), 0);
  EXPECT_EQ(a->FindOrAdd(3), 1);  // count before, not the position
  // The result alone does not tell found from added: 1 comes back both for the newly added 3 and
  // for the 5 that had moved to index 1.
  EXPECT_EQ(a->FindOrAdd(5), 1);  // found: its index
  EXPECT_EQ(WordsOf(a), (Words{3, 5}));
  EXPECT_EQ(a->sorted, 1);
}

TEST_F(ArrayTest, SortedArrayStaysSortedAndFindsByBinarySearch) {
  Array* a = Of({});
  // The fixed seed repeats the same sequence on each run.
  std::mt19937_64 random(7);
  Words added;
  for (int i = 0; i < 500; ++i) {
    // The cast precedes the subtraction to keep it signed: a remainder of 0 gives -150 and 299
    // gives 149. With 500 draws from 300 possible values, repeats are certain, so both the finding
    // and the adding path run.
    const Type64 w = static_cast<Type64>(random() % 300) - 150;
    a->FindOrAdd(w);
    added.push_back(w);
  }
  a->AddS(u"zeta");
  a->InsertS(0, u"alpha");  // the index is ignored while sorted
  a->InsertS(999, u"beta");
  EXPECT_TRUE(a->values.IsSorted());
  EXPECT_TRUE(a->values.AllDistinct());
  for (Type64 w : added) EXPECT_EQ(a->values.items[a->Find(w)], w);
  EXPECT_GE(a->FindS(u"beta"), 0);
  // 1000 lies outside the drawn range of -150 to 149.
  EXPECT_EQ(a->Find(1000), -1);
  // A sorted search does not see a value out of its place: proof that it is a binary search.
  a->values.items[0] = 10000;
  // The direct write has broken the order that the sorted flag promises, so this check has to come
  // last.
  EXPECT_EQ(a->Find(10000), -1);
}

TEST_F(ArrayTest, UnsortedAddAndInsert) {
  Array* a = Of({});
  a->AddS(u"b");
  a->InsertS(0, u"a");
  // An index equal to the count is allowed and appends: two items are present, and the third goes
  // to index 2.
  a->InsertS(2, u"c");
  EXPECT_EQ(StrConcatArray(a, u""), u"abc");
  EXPECT_EQ(ErrorOf([&] { a->InsertS(5, u"x"); }), u"Error index in TInts64::Insert");
  EXPECT_EQ(ErrorOf([&] { a->InsertS(-1, u"x"); }), u"Error index in TInts64::Insert");
  // The result is the count before adding, 3, and the flag switches on even though the Array
  // already held items.
  EXPECT_EQ(a->FindOrAddS(u"d"), 3);
  EXPECT_EQ(a->sorted, 1);
}

TEST_F(ArrayTest, FindSNeverInternsAndMissesUnknownTexts) {
  // The -1 item is a trap: FindInternedString answers -1 for an unknown text, and a FindS that
  // searched for that answer would report index 0.
  Array* a = Of({-1, StrToType64(u"known")});
  const int64_t before = InternedCount();
  EXPECT_EQ(a->FindS(u"never-interned-text-7f3a"), -1);
  EXPECT_EQ(a->FindS(u""), -1);
  EXPECT_EQ(InternedCount(), before);
  EXPECT_EQ(a->FindS(u"known"), 1);
  EXPECT_TRUE(ArrayHasText(a, u"known"));
  EXPECT_FALSE(ArrayHasText(nullptr, u"known"));
}

TEST_F(ArrayTest, FindOrAddSignedAndNegate) {
  Array* a = Of({-7});
  // 7 matches the stored -7, so its index comes back, nothing is added and the stored sign stays.
  EXPECT_EQ(a->FindOrAddSigned(7), 0);
  EXPECT_EQ(a->values.count, 1);
  EXPECT_EQ(a->FindOrAddSigned(4), 1);
  EXPECT_EQ(WordsOf(a), (Words{-7, 4}));
  // Unlike FindOrAdd, the signed form leaves an unsorted Array unsorted and appends at the end.
  EXPECT_EQ(a->sorted, 0);

  Array* s = Of({});
  // FindOrAdd is used here to switch the sorted flag on, so that the signed call below has to
  // insert in order.
  s->FindOrAdd(10);
  s->FindOrAdd(20);
  EXPECT_EQ(s->FindOrAddSigned(5), 2);  // count before; placed first
  EXPECT_EQ(WordsOf(s), (Words{5, 10, 20}));

  // Negate swaps the item for its opposite in place, 4 becoming -4 at index 1. It returns false
  // when the value is absent.
  EXPECT_TRUE(a->Negate(4));
  EXPECT_FALSE(a->Negate(99));
  EXPECT_EQ(WordsOf(a), (Words{-7, -4}));
  // The Array now holds -4 but not 4, so this passes through the negated match and the next line
  // through the direct one.
  EXPECT_TRUE(ArrayHasValueOrNegated(a, 4));
  EXPECT_TRUE(ArrayHasValueOrNegated(a, -4));
  EXPECT_FALSE(ArrayHasValueOrNegated(a, 5));
  EXPECT_FALSE(ArrayHasValue(nullptr, 4));
}

TEST_F(ArrayTest, Differs) {
  EXPECT_FALSE(Of({1, 2})->Differs(*Of({1, 2})));
  // Items are compared position by position, so the same words in another order count as
  // different.
  EXPECT_TRUE(Of({1, 2})->Differs(*Of({2, 1})));
  EXPECT_TRUE(Of({1, 2})->Differs(*Of({1})));
  EXPECT_FALSE(Of({})->Differs(*Of({})));
}

TEST_F(ArrayTest, AnyOfAndAllOfLookIntoNestedArrays) {
  Array* a = Of({1, 2, 3});
  // A nested Array counts as matched when one of its items is in a: 3 is enough here, although 9
  // is missing. That holds for ArrayHasAllOf too.
  Array* nestedHit = Of({9, 3});
  Array* nestedMiss = Of({8, 9});
  const Type64 hit = ObjectValueOf(nestedHit);
  const Type64 miss = ObjectValueOf(nestedMiss);
  const struct {
    Words b;
    bool any;
    bool all;
  } cases[] = {
      {{2}, true, true},
      {{5, 2}, true, false},
      {{5}, false, false},
      {{0, 1, 0}, true, true},   // zeros are skipped
      {{0}, false, true},
      {{hit}, true, true},
      {{miss}, false, false},
      {{1, miss}, true, false},
      {{1, hit}, true, true},
      {{}, false, false},
  };
  // Skipped zeros make {0} differ from an empty list: ArrayHasAllOf is true for {0}, where nothing
  // is left to fail, but false for {}.
  for (const auto& c : cases) {
    Array* b = Of(c.b);
    EXPECT_EQ(ArrayHasAnyOf(a, b), c.any);
    EXPECT_EQ(ArrayHasAllOf(a, b), c.all);
  }
  Array* b = Of({1});
  EXPECT_FALSE(ArrayHasAnyOf(nullptr, b));
  EXPECT_FALSE(ArrayHasAllOf(a, nullptr));
  // An empty first Array contains nothing, so it fails for a list that asks for 1.
  EXPECT_FALSE(ArrayHasAllOf(Of({}), b));
}
