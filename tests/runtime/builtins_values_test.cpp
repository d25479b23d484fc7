// The number, type and value-test built-ins: Int, RandomNumber, TypeOf and Type, the value tests,
// the collection access of loops on every kind and on non-objects, freeing and log messages.
#include <gtest/gtest.h>

#include "support/error_text.h"

#include <cctype>
#include <cmath>
#include <limits>

#include "runtime/builtins.h"
#include "runtime/collections.h"
#include "runtime/message_log.h"
#include "runtime/unique_strings.h"

using namespace kovra;

namespace {

// A string rather than a single unit, because joining two literals with + needs a string object on
// one side.
const AStr kNbsp = u"\u00A0";

// The text of a time-stamped log line after its stamp "yyyy-mm-dd hh:mm:ss (N) - ".
AStr StampedText(const AStr& line) {
  const size_t at = line.find(u") - ");
  // The marker text makes a missing stamp show up in the failed comparison. Four units are
  // skipped, the length of ") - ".
  return at == AStr::npos ? AStr(u"<no stamp>") : line.substr(at + 4);
}

// 16 upper-case hexadecimal digits of a word.
AStr UpperHex(uint64_t word) {
  AStr hex = Hex16(word);
  // std::toupper is defined just for values that fit an unsigned char, which hexadecimal digits
  // do.
  for (auto& c : hex) c = static_cast<char16_t>(std::toupper(c));
  return hex;
}

Type64 Uuid() { return StrToType64(u"0123abcd-4567-89ab-cdef-0123456789ab"); }

// A Structure made on the heap, freed with DeleteObject1C.
Map* NewStructure() {
  // The kind is set after InitMap, so that the initialiser cannot overwrite it. This word is what
  // makes the object a Structure instead of a Map.
  Map* map = new Map;
  InitMap(map);
  map->kind = KindStructure;
  return map;
}

}  // namespace

// ---- Numbers ----

TEST(NumberBuiltins, IntTruncatesTowardZeroAndStaysAnInteger) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double in;
    int64_t want;
  } cases[] = {
      {2.7, 2},           {-2.7, -2},          {0.0, 0},           {-0.5, 0},
      {1e18, 1000000000000000000}, {1e300, kMaxInteger}, {-1e300, kMinInteger},
      {inf, kMaxInteger}, {-inf, kMinInteger}, {std::nan(""), 0},
  };
  for (const Case& c : cases) {
    const int64_t got = Int(c.in);
    EXPECT_EQ(got, c.want) << c.in;
    EXPECT_TRUE(IsInteger(got)) << c.in;
  }
}

// Text that is not a number gives 0, so the result cannot tell "abc" from "0". A no-break space is
// accepted between digit groups, an ordinary space is not, and a leading "$" marks hexadecimal:
// "$10" is 16.
TEST(NumberBuiltins, NumberFromStringMinMaxAndParentheses) {
  EXPECT_EQ(NumberFromString(u""), 0);
  EXPECT_EQ(NumberFromString(u"999"), 999);
  EXPECT_EQ(NumberFromString(u"1" + kNbsp + u"000"), 1000);
  EXPECT_EQ(NumberFromString(u"1 000"), 0);
  EXPECT_EQ(NumberFromString(u"abc"), 0);
  EXPECT_EQ(NumberFromString(u"$10"), 16);
  EXPECT_EQ(NumberValue(-7), -7);
  EXPECT_EQ(Min(-3, 2), -3);
  EXPECT_EQ(Max(-3, 2), 2);
  // Zero gives empty text, so a caption with nothing to count gets no suffix. Other numbers bring
  // their own leading space.
  EXPECT_EQ(NumberInParentheses(0), u"");
  EXPECT_EQ(NumberInParentheses(5), u" (5)");
  EXPECT_EQ(NumberInParentheses(1234), u" (1" + kNbsp + u"234)");
  EXPECT_EQ(NumberInParentheses(-1234), u" (-1234)");
}

// ---- Random numbers ----

TEST(RandomNumbers, GeneratorGivesFifteenBitDrawsDeterminedBySeed) {
  // The classic sequence of the 15-bit generator seeded with 1.
  RandomSeed(1);
  // Each draw advances the shared generator state, so these three checks depend on their order and
  // on no other draw coming between them.
  EXPECT_EQ(RandomDraw(), 41);
  EXPECT_EQ(RandomDraw(), 18467);
  EXPECT_EQ(RandomDraw(), 6334);

  RandomSeed(123456);
  std::vector<int32_t> first;
  for (int i = 0; i < 1000; ++i) first.push_back(RandomDraw());
  // Seeding again with the same number rewinds the generator, and the second loop must replay the
  // stored draws one by one.
  RandomSeed(123456);
  for (int i = 0; i < 1000; ++i) {
    const int32_t d = RandomDraw();
    ASSERT_EQ(d, first[static_cast<size_t>(i)]);
    ASSERT_GE(d, 0);
    ASSERT_LE(d, 32767);
  }
}

// The second bound is exclusive, yet it is what comes back when the range holds no number: (7, 3)
// gives 3. Callers cannot rely on the result being below the upper bound unless from is less than
// to.
TEST(RandomNumbers, EmptyOrReversedRangeGivesTheUpperBound) {
  EXPECT_EQ(RandomNumber(5, 5), 5);
  EXPECT_EQ(RandomNumber(7, 3), 3);
  EXPECT_EQ(RandomNumber(kMaxInteger, kMinInteger), kMinInteger);
  // A span of one leaves the lower bound as the sole possible result, whatever is drawn.
  for (int i = 0; i < 200; ++i) ASSERT_EQ(RandomNumber(0, 1), 0);
  for (int i = 0; i < 200; ++i) ASSERT_EQ(RandomNumber(-8, -7), -8);
}

// RandomNumberAt receives the time as an argument, so seed and time together fix the result. The
// spans run from 10 up to the full integer range to cover results built from differing numbers of
// draws.
TEST(RandomNumbers, RepeatableUnderSeedAndTime) {
  const int64_t spans[][2] = {{0, 10}, {-100, 100}, {0, 70000}, {0, int64_t{1} << 35},
                              {0, 0x7000000000000000}, {kMinInteger, kMaxInteger}};
  for (const auto& s : spans) {
    RandomSeed(99);
    const int64_t a = RandomNumberAt(s[0], s[1], 1700000000);
    // A second call with the same arguments continues from the advanced state. Comparing it as
    // well shows that both runs consumed the generator equally.
    const int64_t a2 = RandomNumberAt(s[0], s[1], 1700000000);
    RandomSeed(99);
    EXPECT_EQ(RandomNumberAt(s[0], s[1], 1700000000), a) << s[1];
    EXPECT_EQ(RandomNumberAt(s[0], s[1], 1700000000), a2) << s[1];
  }
}

TEST(RandomNumbers, ResultsStayInRangeAndReachTheirWidth) {
  struct Case {
    int64_t from, to;
    // Guards against results that stay in range but bunch up near the lower bound. For the range
    // -100 to 100 the value 150 demands at least one result of 50 or more.
    int64_t reachAtLeast;  // some result of the run is at least from + this
  } cases[] = {
      {0, 10, 9},
      {-100, 100, 150},
      {1000, 1000 + 32767, 30000},
      {0, 0x7000000000000000, int64_t{1} << 60},
      {kMinInteger, kMaxInteger, int64_t{1} << 62},
  };
  for (const Case& c : cases) {
    // With a fixed seed and computed times the run is the same each time, so the reach check
    // cannot fail by chance.
    RandomSeed(7);
    int64_t top = c.from;
    for (int64_t t = 0; t < 3000; ++t) {
      const int64_t r = RandomNumberAt(c.from, c.to, t * 7919);
      ASSERT_GE(r, c.from) << c.to;
      // Strictly less: the upper bound itself must not appear.
      ASSERT_LT(r, c.to) << c.to;
      top = std::max(top, r);
    }
    EXPECT_GE(top - c.from, c.reachAtLeast) << c.to;
  }
}

// The generator is not seeded here, so the draws depend on what ran before. The checks are
// therefore bounds and not exact values.
TEST(RandomNumbers, SpansUpTo65535UseOneDraw) {
  // One 15-bit draw: from + 32767 is the largest result of a span below 65536.
  for (int64_t t = 0; t < 3000; ++t) {
    ASSERT_LE(RandomNumberAt(50, 50 + 65535, t), 50 + 32767);
  }
  bool above = false;
  // With a span of 100000 a single 15-bit draw no longer suffices. The loop stops at the first
  // result above 32817, which one draw added to 50 could not reach.
  for (int64_t t = 0; t < 3000 && !above; ++t) above = RandomNumberAt(50, 50 + 100000, t) > 50 + 32767;
  EXPECT_TRUE(above);
  for (int i = 0; i < 50; ++i) {
    const int64_t r = RandomNumber(10, 20);
    ASSERT_GE(r, 10);
    ASSERT_LT(r, 20);
  }
}

// ---- Types ----

TEST(TypeBuiltins, TypeOfEveryKindOfValue) {
  Array* array = NewArray();
  ArrayStrings* lines = NewArrayStrings();
  Map* structure = NewStructure();
  ValueTreeRow* table = NewValueTable(u"A");
  ValueTreeRow* row = table->AddRow();
  struct Case {
    Type64 in, want;
  } cases[] = {
      {0, 0},
      {42, Type(names::Number)},
      {-1, Type(names::Number)},
      {EmptyString, Type(names::String)},
      {StrToType64(u"text"), Type(names::String)},
      {Uuid(), Type(names::String)},
      {EmptyMoment, Type(names::Date)},
      {StrToMoment(u"2024-02-05 10:11:12"), TypeValue(NumMoment)},
      {TypeValue(NumString), Type(names::Type)},
      {DoubleToType64(2.5), Type(names::Number)},
      {ObjectValueOf(array), Type(names::Array)},
      {ObjectValueOf(lines), Type(names::Array)},
      {TagObjectPointer(lines), Type(names::Array)},
      {ObjectValueOf(structure), Type(names::Structure)},
      {TagObjectPointer(table), Type(names::ValueTable)},
      {TagObjectPointer(row), Type(names::ValueTreeRow)},
      {ObjectValue(nullptr, KindMap), Type(names::Map)},
  };
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(TypeOf(cases[i].in), cases[i].want) << "case " << i;
  EXPECT_EQ(ErrorOf([] { TypeOf(Type64Void); }), u"Error in TypeOf V==Type64Void");
  DeleteObject1C(array);
  DeleteObject1C(lines);
  DeleteObject1C(structure);
  // The row belongs to the table and goes with it, so it gets no delete of its own.
  DeleteObject1C(table);
}

TEST(TypeBuiltins, TypeOfNameWords) {
  // Date and Moment share one word, so a type comparison cannot tell them apart. The casts to
  // unsigned are needed because the top bit is set and the words are negative as signed numbers.
  EXPECT_EQ(static_cast<uint64_t>(Type(names::Date)), 0x900000000000000Cull);
  EXPECT_EQ(static_cast<uint64_t>(Type(names::Moment)), 0x900000000000000Cull);
  EXPECT_EQ(static_cast<uint64_t>(Type(names::Array)), 0x9000000000000011ull);
  EXPECT_EQ(static_cast<uint64_t>(Type(names::String)), 0x900000000000000Eull);
  EXPECT_EQ(static_cast<uint64_t>(Type(names::TableFiles)), 0x900000000000001Dull);
  EXPECT_EQ(Type64ToStr(Type(names::ValueList)), u"ValueList");
}

// ---- Value tests ----

TEST(ValueTests, ValueIsFilledAcrossKinds) {
  Array* empty = NewArray();
  struct Case {
    Type64 in;
    bool want;
  } cases[] = {
      {0, false},
      {EmptyMoment, false},
      {EmptyString, false},
      {-1, true},
      {1, true},
      {StrToType64(u"0"), true},
      {StrToType64(u"0001-01-01 00:00:01"), true},
      {Uuid(), true},
      {StrToType64(u"00000000-0000-0000-0000-000000000000"), true},
      {ObjectValueOf(empty), true},
      {Type64Void, true},
      {TypeValue(NumNumber), true},
  };
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(ValueIsFilled(cases[i].in), cases[i].want) << "case " << i;

  // The typed forms for objects test the pointer, not the contents: this array has no elements and
  // still counts as filled.
  EXPECT_TRUE(ValueIsFilledArray(empty));
  EXPECT_FALSE(ValueIsFilledArray(nullptr));
  EXPECT_FALSE(ValueIsFilledTreeRow(nullptr));
  EXPECT_FALSE(ValueIsFilledTableRow(nullptr));
  EXPECT_FALSE(ValueIsFilledTable(nullptr));
  EXPECT_FALSE(ValueIsFilledStructure(nullptr));
  EXPECT_FALSE(ValueIsFilledArrayStrings(nullptr));
  EXPECT_FALSE(ValueIsFilledInt32(0));
  EXPECT_TRUE(ValueIsFilledInt32(-5));
  ValueTreeRow* table = NewValueTable(u"A");
  EXPECT_TRUE(ValueIsFilledTable(table));
  EXPECT_TRUE(ValueIsFilledTableRow(table->AddRow()));
  DeleteObject1C(table);
  DeleteObject1C(empty);
}

// The test looks at the length of 36 and at the hyphens in positions 9, 14 and 19, counted from 1.
// A true result speaks for the shape of the text, not for a UUID that can be parsed.
TEST(ValueTests, UuidTexts) {
  struct Case {
    AStr in;
    bool want;
  } cases[] = {
      {u"00000000-0000-0000-0000-000000000000", true},
      {u"00000000-0000-0000-0000x000000000000", true},  // position 24 is not examined
      {u"zzzzzzzz-zzzz-zzzz-zzzzzzzzzzzzzzzzz", true},  // nor are the digits
      {u"00000000-0000-0000-0000-00000000000", false},
      {u"00000000-0000-0000-0000-0000000000000", false},
      {u"00000000x0000-0000-0000-000000000000", false},
      {u"00000000-0000x0000-0000-000000000000", false},
      {u"00000000-0000-0000x0000-000000000000", false},
      {u"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsUUIDString(c.in), c.want) << AStrToUtf8(c.in);
  EXPECT_EQ(EmptyUUIDText(), u"00000000-0000-0000-0000-000000000000");
  EXPECT_TRUE(IsUUIDString(EmptyUUIDText()));
}

TEST(ValueTests, ArrayMembership) {
  Array* array = NewArray();
  array->AddS(u"Code");
  // AddS converts what it recognises, so this element is stored as a moment and not as a string.
  array->AddS(u"2024-02-05 10:11:12");
  array->values.Add(1234);

  // A text never seen before is interned by the test, whatever the answer.
  const AStr fresh = u"builtins-values-never-interned-text";
  // The lookup does not add the text. This precondition holds just as long as nothing else in the
  // same process has interned it, so the literal must stay unique to this test.
  ASSERT_EQ(FindInternedString(fresh), -1);
  EXPECT_FALSE(ArrayHasInternedText(fresh, array));
  EXPECT_NE(FindInternedString(fresh), -1);
  // Interning happens before the array is looked at, so even a null array leaves the text behind.
  EXPECT_FALSE(ArrayHasInternedText(u"builtins-values-another-new-text", nullptr));
  EXPECT_NE(FindInternedString(u"builtins-values-another-new-text"), -1);
  EXPECT_TRUE(ArrayHasInternedText(u"Code", array));
  EXPECT_FALSE(ArrayHasInternedText(u"code", array));
  EXPECT_TRUE(ArrayHasInternedText(u"2024-02-05 10:11:12", array));  // read as a moment
  EXPECT_FALSE(ArrayHasInternedText(u"1234", array));               // a string, not the number

  EXPECT_TRUE(ArrayHasValueLinear(1234, array));
  EXPECT_FALSE(ArrayHasValueLinear(1235, array));
  EXPECT_FALSE(ArrayHasValueLinear(0, nullptr));
  // The linear scan ignores a sorted flag that the contents do not honour.
  Array* unordered = NewArray();
  for (Type64 v : {50, 10, 40, 20, 30}) unordered->values.Add(v);
  // A binary search trusting this flag would miss 50: it would start at the middle element 40,
  // move right to 20 and 30, and never look at the first place.
  unordered->sorted = 1;
  for (Type64 v : {50, 10, 40, 20, 30}) EXPECT_TRUE(ArrayHasValueLinear(v, unordered)) << v;

  EXPECT_TRUE(ArrayHasItemOfCommaList(array, u"Name,Code,Date"));
  EXPECT_FALSE(ArrayHasItemOfCommaList(array, u"Name,Cod"));
  // Elements are compared by their displayed text. The number 1234 is shown with a no-break space
  // between its groups, which is why the plain "1234" below is not found.
  EXPECT_TRUE(ArrayHasItemOfCommaList(array, u"x,1" + kNbsp + u"234"));  // the element's text
  EXPECT_FALSE(ArrayHasItemOfCommaList(array, u"1234"));
  EXPECT_FALSE(ArrayHasItemOfCommaList(nullptr, u"Code"));

  ValueList list;
  // A list on the stack is paired with DestroyValueList, which clears its contents without freeing
  // the object itself.
  InitValueList(&list);
  list.Add(u"Red", u"Colour");
  list.Add(u"Blue", u"Other");
  EXPECT_TRUE(ValueListHasItemOfCommaList(&list, u"Green,Blue"));
  EXPECT_FALSE(ValueListHasItemOfCommaList(&list, u"Colour,Other"));  // presentations do not count
  EXPECT_FALSE(ValueListHasItemOfCommaList(nullptr, u"Red"));
  DestroyValueList(&list);

  EXPECT_TRUE(AlwaysTrue(u""));
  DeleteObject1C(unordered);
  DeleteObject1C(array);
}

// ---- Collections behind the loop over elements ----

TEST(CollectionLoop, ArrayGivesRawElements) {
  Array* array = NewArray();
  array->AddS(u"a");
  array->values.Add(-5);
  // Type64Void makes TypeOf raise, but the loop access hands it over untouched.
  array->values.Add(Type64Void);
  const Type64 v = ObjectValueOf(array);
  ASSERT_EQ(CollectionCount(v), 3);
  EXPECT_EQ(CollectionGet(v, 0), StrToType64(u"a"));
  EXPECT_EQ(CollectionGet(v, 1), -5);
  EXPECT_EQ(CollectionGet(v, 2), Type64Void);
  EXPECT_EQ(CollectionCount(TagObjectPointer(array)), 3);  // no kind bits: the kind is read
  // The index is printed as a 16-digit hexadecimal word, so -1 in the next check appears as
  // sixteen F digits.
  EXPECT_EQ(ErrorOf([&] { CollectionGet(v, 3); }), u"Error in TInts64::GetL, index=0000000000000003");
  EXPECT_EQ(ErrorOf([&] { CollectionGet(v, -1); }), u"Error in TInts64::GetL, index=FFFFFFFFFFFFFFFF");
  DeleteObject1C(array);
}

// A map owns a single cursor object, and CollectionGet moves it to the requested entry and returns
// it. A value kept from an earlier step therefore shows the later entry, so key and value must be
// read before the next call.
TEST(CollectionLoop, StructureAndMapGiveTheirOwnCursor) {
  Map* structure = NewStructure();
  structure->SetL(u"First", 1);
  structure->SetL(u"Second", 2);
  structure->SetL(u"Third", 3);
  const Type64 v = ObjectValueOf(structure);
  ASSERT_EQ(CollectionCount(v), 3);
  const Type64 cursor = CollectionGet(v, 2);
  EXPECT_EQ(cursor, TagObjectPointer(structure->cursor));
  EXPECT_EQ(ObjectKindOf(cursor), 0);
  // The cursor value has no kind bits, so its type must come from the object. The cast in the next
  // line relies on that type being right.
  EXPECT_EQ(TypeOf(cursor), Type(names::KeyAndValue));
  auto* kv = static_cast<KeyAndValue*>(Type64ToObject(cursor));
  EXPECT_EQ(kv->GetKeyS(), u"Third");
  EXPECT_EQ(kv->GetValueL(), 3);
  EXPECT_EQ(CollectionGet(v, 0), cursor);  // the same cursor, moved
  EXPECT_EQ(kv->GetKeyS(), u"First");
  EXPECT_EQ(ErrorOf([&] { CollectionGet(v, 3); }), u"Error in TInts64::GetL, index=0000000000000003");
  EXPECT_EQ(kv->index, 0);  // a failed step leaves the cursor where it stood

  Map map;
  InitMap(&map);
  map.SetL(u"k", 9);
  EXPECT_EQ(CollectionCount(ObjectValueOf(&map)), 1);
  EXPECT_EQ(static_cast<KeyAndValue*>(Type64ToObject(CollectionGet(ObjectValueOf(&map), 0)))->GetValueL(), 9);
  // A destroyed map keeps its kind word but has no entries left.
  DestroyMap(&map);
  EXPECT_EQ(CollectionCount(ObjectValueOf(&map)), 0);
  EXPECT_NE(ErrorOf([&] { CollectionGet(ObjectValueOf(&map), 0); }), u"(none)");
  DeleteObject1C(structure);
}

TEST(CollectionLoop, ValueListGivesItems) {
  ValueList list;
  InitValueList(&list);
  list.Add(u"v1", u"p1");
  ValueListItem* second = list.Add(u"v2", u"p2");
  const Type64 v = ObjectValueOf(&list);
  ASSERT_EQ(CollectionCount(v), 2);
  EXPECT_EQ(CollectionGet(v, 1), TagObjectPointer(second));
  EXPECT_EQ(TypeOf(CollectionGet(v, 1)), Type(names::ValueListItem));
  EXPECT_EQ(ErrorOf([&] { CollectionGet(v, 2); }), u"List index out of bounds (2)");
  DestroyValueList(&list);
  // The value v was built before the list was destroyed and still names its old kind. The count
  // has to consult the object's own kind word, which can be read because the list is still on the
  // stack.
  EXPECT_EQ(CollectionCount(v), 0);  // kind 0 now
  EXPECT_EQ(CollectionGet(v, 0), 0);
}

TEST(CollectionLoop, TablesGiveRows) {
  ValueTreeRow* table = NewValueTable(u"Name");
  ValueTreeRow* first = table->AddRow();
  first->SetS(names::Name, u"one");
  table->AddRow()->SetS(names::Name, u"two");
  const Type64 v = ObjectValueOf(table);
  ASSERT_EQ(CollectionCount(v), 2);
  EXPECT_EQ(CollectionGet(v, 0), TagObjectPointer(first));
  EXPECT_EQ(static_cast<ValueTreeRow*>(Type64ToObject(CollectionGet(v, 1)))->GetS(names::Name), u"two");
  // Rows and list items are reached through an object list, so the range error has other words
  // than the one for arrays and maps, and a decimal index.
  EXPECT_EQ(ErrorOf([&] { CollectionGet(v, 2); }), u"List index out of bounds (2)");

  // A file table counts and walks its rows the same way.
  ValueTreeRow files;
  InitValueTable(&files);
  // An ordinary table becomes a file table by changing the kind word of the table and of its row;
  // the storage is the same.
  files.kind = KindTableFiles;
  files.AddRow()->kind = KindValueTableFiles;
  EXPECT_EQ(CollectionCount(ObjectValueOf(&files)), 1);
  EXPECT_EQ(CollectionGet(ObjectValueOf(&files), 0), TagObjectPointer((*files.rows)[0]));
  DestroyValueTable(&files);

  // A table without its list of rows yet.
  ValueTreeRow bare;
  // InitValueTable is skipped on purpose of the case: the kind says table while the row list does
  // not exist. The kind is set back to KindNone before the object goes out of scope.
  bare.kind = KindValueTable;
  EXPECT_EQ(CollectionCount(ObjectValueOf(&bare)), 0);
  EXPECT_EQ(CollectionGet(ObjectValueOf(&bare), 0), 0);
  bare.kind = KindNone;

  // Trees and rows are not walked.
  ValueTreeRow* tree = NewValueTree(u"Name");
  tree->AddRow();
  // Trees and single rows hold rows of their own, yet the loop sees them as empty instead of
  // raising an error.
  EXPECT_EQ(CollectionCount(ObjectValueOf(tree)), 0);
  EXPECT_EQ(CollectionGet(ObjectValueOf(tree), 0), 0);
  EXPECT_EQ(CollectionCount(TagObjectPointer(first)), 0);
  DeleteObject1C(tree);
  DeleteObject1C(table);
}

// Lines are turned into values as they are read. A line that looks like a moment becomes one,
// while "42" stays a string and does not turn into a number.
TEST(CollectionLoop, ArrayStringsGivesLinesAsValues) {
  ArrayStrings* lines = NewArrayStrings();
  lines->Add(u"42");
  lines->Add(u"2024-02-05 10:11:12");
  lines->Add(u"");
  const Type64 v = ObjectValueOf(lines);
  ASSERT_EQ(CollectionCount(v), 3);
  EXPECT_EQ(CollectionGet(v, 0), StrToType64(u"42"));
  EXPECT_TRUE(IsStringValue(CollectionGet(v, 0)));
  EXPECT_TRUE(IsMomentValue(CollectionGet(v, 1)));
  EXPECT_EQ(CollectionGet(v, 2), EmptyString);
  EXPECT_EQ(ErrorOf([&] { CollectionGet(v, 3); }), u"List index out of bounds (3)");
  DeleteObject1C(lines);
}

TEST(CollectionLoop, NonObjectsAndDeadObjectsGiveNothing) {
  // None of these may be read as an address: the sanitizer fails the test if one is.
  const Type64 values[] = {
      0,
      1,
      42,
      -1,
      kMinInteger,
      EmptyString,
      StrToType64(u"Array"),
      static_cast<Type64>(kTagString2 | 17),
      Uuid(),
      EmptyMoment,
      StrToMoment(u"2024-02-05 10:11:12"),
      TypeValue(KindArray),
      DoubleToType64(1.5),
      Type64Void,
      ObjectValue(nullptr, KindArray),
      ObjectValue(nullptr, KindStructure),
  };
  for (size_t i = 0; i < std::size(values); ++i) {
    EXPECT_EQ(CollectionCount(values[i]), 0) << "case " << i;
    EXPECT_EQ(CollectionGet(values[i], 0), 0) << "case " << i;
    // An index past the end gives 0 here and no error, since the range check applies to real
    // collections alone.
    EXPECT_EQ(CollectionGet(values[i], 5), 0) << "case " << i;
  }

  // A destroyed object (kind 0) and kinds the loop does not walk.
  ValueTreeRow dead;
  InitValueTable(&dead);
  dead.AddRow();
  DestroyValueTable(&dead);
  // The kind is passed explicitly to imitate a stale value, one that still claims to be a table
  // after the object has been destroyed.
  EXPECT_EQ(CollectionCount(ObjectValue(&dead, KindValueTable)), 0);
  EXPECT_EQ(CollectionGet(ObjectValue(&dead, KindValueTable), 0), 0);
  File file;
  InitFileValue(&file, u"/tmp/a.txt");
  EXPECT_EQ(CollectionCount(ObjectValueOf(&file)), 0);
  EXPECT_EQ(CollectionGet(ObjectValueOf(&file), 0), 0);
  TextDocument doc;
  doc.lines = {u"x"};
  // The document does hold a line, but its kind is not one the loop walks, unlike ArrayStrings.
  EXPECT_EQ(CollectionCount(ObjectValueOf(&doc)), 0);
}

TEST(CollectionLoop, LoopVisitsEveryElementOnce) {
  Array* array = NewArray();
  for (Type64 x : {3, 1, 4, 1, 5}) array->values.Add(x);
  const Type64 v = ObjectValueOf(array);
  int64_t sum = 0;
  // Small integers are stored as themselves, so the raw values can be added directly: 3 + 1 + 4 +
  // 1 + 5 is 14, with the repeated 1 counted twice.
  for (int64_t i = 0; i < CollectionCount(v); ++i) sum += CollectionGet(v, i);
  EXPECT_EQ(sum, 14);
  DeleteObject1C(array);
}

// ---- Small operations ----

TEST(SmallOperations, PicksErrorsAndHex) {
  EXPECT_EQ(IfThenL(true, 1, 2), 1);
  EXPECT_EQ(IfThenL(false, 1, 2), 2);
  EXPECT_EQ(IfThenS(true, u"a", u"b"), u"a");
  EXPECT_EQ(IfThenS(false, u"a", u"b"), u"b");
  try {
    RaiseError(u"Ошибка в данных");
    // Without this line a call that raised nothing would pass unnoticed. FAIL returns from the
    // test and does not throw, so the handler below cannot swallow it.
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(ErrorDescription(e), u"Ошибка в данных");
  }
  // Just the low 8 bits are used, and they are widened as a signed byte. From 0x80 up the text
  // thus has eight digits: 0x1AB keeps AB and prints FFFFFFAB, while 256 keeps 0 and prints 00.
  struct Case {
    int in;
    AStr want;
  } cases[] = {
      {0, u"00"},         {15, u"0F"},        {127, u"7F"},  {128, u"FFFFFF80"},
      {255, u"FFFFFFFF"}, {256, u"00"},       {0x1AB, u"FFFFFFAB"}, {-1, u"FFFFFFFF"},
  };
  for (const Case& c : cases) EXPECT_EQ(ByteToHex(c.in), c.want) << c.in;
}

TEST(SmallOperations, OwnerIsTheTopOfTheChain) {
  ValueTreeRow* tree = NewValueTree(u"Name");
  ValueTreeRow* child = tree->AddRow();
  ValueTreeRow* grandchild = child->AddRow();
  EXPECT_EQ(grandchild->Owner(), tree);
  EXPECT_EQ(child->Owner(), tree);
  // The top row is its own owner, so callers get a usable pointer at any level of the tree and not
  // null at the root.
  EXPECT_EQ(tree->Owner(), tree);
  DeleteObject1C(tree);
}

// ---- Freeing ----

TEST(Freeing, EachDestructorFreesItsWhole) {
  // The leak checker fails the run if any of these leaves memory behind.
  DeleteArray1C(nullptr, true);
  DeleteArrayStrings1C(nullptr);
  DeleteStructure1C(nullptr);
  DeleteValueTable1C(nullptr);
  DeleteStringListHolder1C(nullptr);

  Array* plain = NewArray();
  plain->AddS(u"x");
  DeleteArray1C(plain);

  ArrayStrings* lines = NewArrayStrings();
  lines->Add(u"line");
  DeleteArrayStrings1C(lines);

  Map* map = new Map;
  InitMap(map);
  map->SetL(u"k", 1);
  // A map left with the kind InitMap gave it is freed by the same function as a structure.
  DeleteStructure1C(map);

  ValueTreeRow* table = NewValueTable(u"A,B");
  ValueTreeRow* row = table->AddRow();
  // The cell takes ownership of the new array. Nothing here deletes it, so the table must do so
  // when it goes.
  row->SetO(StrToType64(u"A"), NewArray());
  DeleteValueTable1C(table);

  auto* doc = new TextDocument;
  doc->lines = {u"one", u"two"};
  DeleteStringListHolder1C(doc);
}

TEST(Freeing, ArrayWithItsElements) {
  Array* outer = NewArray();
  Array* inner = NewArray();
  inner->AddS(u"inner");
  Map* structure = NewStructure();
  structure->SetL(u"k", 1);
  outer->values.AddObject(inner, KindArray);
  // This word differs from the one stored above, because it lacks the kind bits. Duplicates must
  // thus be recognised by address and not by comparing values.
  outer->values.Add(TagObjectPointer(inner));  // the same object twice is freed once
  outer->values.AddObject(structure, KindStructure);
  outer->values.Add(Type64Void);
  outer->values.Add(Uuid());
  outer->values.Add(7);
  LogClear();
  DeleteArray1C(outer, true);
  // The log was cleared just before the call, so an entry here could come from nothing but the
  // deletion. Numbers, UUIDs and Type64Void among the elements must be passed over silently.
  EXPECT_EQ(LogCount(), 0);
}

// ---- Log messages ----

TEST(LogBuiltins, MessagesAndTheRegistrationHint) {
  // The log is shared by the whole process, so each test clears it before counting lines.
  LogClear();
  Message(u"hello");
  MessageFileNotFound(u"/data/base.sft");
  MessageRegServerHint();
  // One line each for the message and the missing file, then four for the hint: a rule, the
  // command, its introduction and another rule. The rules carry no stamp and are compared whole.
  ASSERT_EQ(LogCount(), 6);
  EXPECT_EQ(StampedText(LogLine(0)), u"hello");
  EXPECT_EQ(StampedText(LogLine(1)), u"File not found - /data/base.sft");
  EXPECT_EQ(LogLine(2), u"----------------");
  EXPECT_EQ(StampedText(LogLine(3)), u"\"C:\\Program Files\\1cv8\\[A.B.C.D]\\bin\\1cv8.exe\" /regserver");
  EXPECT_EQ(StampedText(LogLine(4)), u"You need to register the V83.Application library on the command line:");
  EXPECT_EQ(LogLine(5), u"----------------");
  LogClear();
}

TEST(LogBuiltins, DebugViewsOfTableAndStructure) {
  ValueTreeRow* table = NewValueTable(u"Name,Size");
  ValueTreeRow* row = table->AddRow();
  row->SetS(StrToType64(u"Name"), u"a");
  row->SetL(StrToType64(u"Size"), 1234);
  const std::vector<AStr> tableLines = ValueTableWindowLines(table, u"files");
  // The word of a string value depends on what has been interned so far, so it is computed at run
  // time. The word of a number is fixed: 1234 is 0x4D2.
  const AStr nameWord = UpperHex(static_cast<uint64_t>(StrToType64(u"a")));
  const std::vector<AStr> wantTable = {
      u"",
      u"ValueTable - files",
      u"",
      u"Rows: 1",
      u"",
      u"Columns  (2):",
      u"Name",
      u"Size",
      u"",
      u"Column values Name (1):",
      u"L[0]=\t" + nameWord + u" - a",
      u"",
      u"Column values Size (1):",
      u"L[0]=\t00000000000004D2 - 1" + kNbsp + u"234",
  };
  EXPECT_EQ(tableLines, wantTable);

  Map* structure = NewStructure();
  structure->SetL(u"Count", 5);
  // Key and value of an entry stand on two lines with the same index, the key first.
  const std::vector<AStr> structureLines = StructureWindowLines(structure, u"params");
  const std::vector<AStr> wantStructure = {
      u"",
      u"Structure - params",
      u"",
      u"Rows: 1",
      u"",
      u"Keys  (1):",
      u"L[0]=\t" + UpperHex(static_cast<uint64_t>(StrToType64(u"Count"))) + u" - Count",
      u"L[0]=\t0000000000000005 - 5",
  };
  EXPECT_EQ(structureLines, wantStructure);

  LogClear();
  ShowStructureWindow(structure, u"params");
  // The title adds one line to the eight of the view. It alone is checked for a stamp, and the
  // view's first line is empty, so its heading is at index 2.
  ASSERT_EQ(LogCount(), 1 + static_cast<int64_t>(wantStructure.size()));
  EXPECT_EQ(StampedText(LogLine(0)), ProductName + u" : Object : params");
  EXPECT_EQ(LogLine(2), u"Structure - params");
  LogClear();
  // A null table writes nothing, not even the title line.
  ShowValueTableWindow(nullptr, u"none");
  EXPECT_EQ(LogCount(), 0);
  DeleteObject1C(structure);
  DeleteObject1C(table);
}
