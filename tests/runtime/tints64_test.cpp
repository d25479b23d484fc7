// TInts64: growth and capacity, checked access and its error texts, appending, searching,
// sorted arrays, replacing, pair lists, lines, raw files and the debug view.
#include <gtest/gtest.h>

#include "support/error_text.h"

#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "runtime/exception.h"
#include "runtime/message_log.h"
#include "runtime/tints64.h"
#include "runtime/values.h"

using namespace kovra;

namespace {

using Words = std::vector<int64_t>;

// Goes through Add, so the capacity follows the growth steps: up to four elements give 4, five or
// six give 6. Many capacity checks below count on this.
TInts64 Of(const Words& words) {
  TInts64 a;
  for (int64_t w : words) a.Add(w);
  return a;
}

// Copies only the counted elements. Slots between count and capacity can hold old words and have
// to be read through items.
Words WordsOf(const TInts64& a) { return Words(a.items, a.items + a.count); }

// An array whose capacity equals its count, the one shape only RemoveAll makes.
TInts64 ExactSize(const Words& words) {
  // RemoveAll reallocates to the exact size when it takes the extra -999 out again. The words
  // themselves must not contain -999, or they would lose it too.
  Words with = words;
  with.push_back(-999);
  TInts64 a = Of(with);
  a.RemoveAll(-999);
  return a;
}

// A file path under the test temporary folder, removed when the guard goes.
struct TempFile {
  std::string path;
  // Removes what an interrupted earlier run may have left, because some tests need the file to be
  // missing at first.
  explicit TempFile(const std::string& name) : path(::testing::TempDir() + "tints64_" + name) {
    std::filesystem::remove(path);
  }
  ~TempFile() { std::filesystem::remove(path); }
  std::string Bytes() const {
    // Binary mode keeps the bytes as they are; text mode on Windows would change line ends inside
    // the words.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The temporary stream closes at the end of the statement, so the bytes are in the file before
  // the next call reads it.
  void Write(const std::string& bytes) const { std::ofstream(path, std::ios::binary) << bytes; }
};

// Takes ints so that values such as 0xFE need no cast at the call, and builds the string byte by
// byte so that zero bytes do not end it.
std::string Raw(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s.push_back(static_cast<char>(b));
  return s;
}

// Puts the global separator back however the test ends, so later tests see the former setting.
struct SeparatorGuard {
  // Read when the guard is made, so the guard must stand before the line that changes the
  // separator.
  int saved = DigitGroupSeparator;
  ~SeparatorGuard() { DigitGroupSeparator = saved; }
};

}  // namespace

// ---- Growth, capacity and construction ----

TEST(TInts64Growth, AppendingStepsTheCapacityByOneFifthFromFour) {
  // expected[k] is the capacity after element k + 1. A full buffer grows to the needed count plus
  // a fifth of it, rounded down, and to at least 4: 5 + 1 = 6, 7 + 1 = 8, 9 + 1 = 10, 11 + 2 = 13.
  const int64_t expected[] = {4, 4, 4, 4, 6, 6, 8, 8, 10, 10, 13};
  TInts64 a;
  for (int64_t k = 0; k < 11; ++k) {
    EXPECT_EQ(a.Add(k * 10), k);
    EXPECT_EQ(a.capacity, expected[k]) << "after element " << k + 1;
  }
  while (a.count > 0) a.Del(0);
  // Deleting gives no memory back, even when the last element goes.
  EXPECT_EQ(a.capacity, 13);
  EXPECT_EQ(a.count, 0);
}

// The fifth is taken from the needed count and not from the old capacity: 1201 + 240 = 1441, where
// a fifth on top of the old 1200 would give 1440.
TEST(TInts64Growth, LargeNeedsTakeOneFifthMore) {
  TInts64 a;
  a.SetCount(1000);
  EXPECT_EQ(a.capacity, 1200);
  a.SetCount(1201);
  EXPECT_EQ(a.capacity, 1441);
}

TEST(TInts64Growth, SetCountBringsBackOldValuesAndGrowthAddsZeros) {
  TInts64 a;
  a.SetCount(5);
  EXPECT_EQ(WordsOf(a), (Words{0, 0, 0, 0, 0}));
  for (int64_t k = 0; k < 5; ++k) a.SetL(k, k + 1);
  // Lowering the count only hides slots 2 to 4. Their words 3, 4 and 5 come back when the count
  // rises again, so a caller that needs zeros must write them.
  a.SetCount(2);
  EXPECT_EQ(a.capacity, 6);
  a.SetCount(5);
  EXPECT_EQ(WordsOf(a), (Words{1, 2, 3, 4, 5}));
  a.SetCount(6);  // within the capacity: the slot is a fresh zero from the growth
  EXPECT_EQ(a.GetL(5), 0);
  // A negative count is ignored without an error.
  a.SetCount(-1);
  EXPECT_EQ(a.count, 6);
}

// The request is compared with the count and not with the present capacity: 2 is refused with
// three elements, and 3 is accepted once only one is left. An accepted request is taken exactly,
// without the extra fifth.
TEST(TInts64Growth, SetCapacityReallocatesOnlyAboveTheCount) {
  TInts64 a = Of({1, 2, 3});
  a.SetCapacity(2);  // not above the count
  EXPECT_EQ(a.capacity, 4);
  a.SetCapacity(9);
  EXPECT_EQ(a.capacity, 9);
  EXPECT_EQ(WordsOf(a), (Words{1, 2, 3}));
  // Looks past the count on purpose. The new slots must be zero, because SetCount can later bring
  // them into view without writing them.
  EXPECT_EQ(Words(a.items + 3, a.items + 9), Words(6, 0));
  a.Del(2);
  a.Del(1);
  a.SetCapacity(3);  // shrinking is allowed while it stays above the count
  EXPECT_EQ(a.capacity, 3);
  EXPECT_EQ(WordsOf(a), (Words{1}));
}

TEST(TInts64Growth, ClearKeepsTheBufferAndRaisesASmallOneToFour) {
  TInts64 a = Of({1, 2, 3, 4, 5});
  int64_t* buffer = a.items;
  a.Clear();
  EXPECT_EQ(a.count, 0);
  EXPECT_EQ(a.capacity, 6);
  // The same address shows that Clear did not reallocate, so refilling up to the old capacity
  // needs no new buffer.
  EXPECT_EQ(a.items, buffer);

  TInts64 small = ExactSize({1, 2});
  ASSERT_EQ(small.capacity, 2);
  // A buffer below four slots is the exception and is replaced by one of four.
  small.Clear();
  EXPECT_EQ(small.capacity, 4);

  TInts64 empty = ExactSize({});
  empty.Clear();  // count already 0: nothing happens
  EXPECT_EQ(empty.capacity, 0);
}

// For two elements a fifth rounds down to nothing, so it is the minimum of 4 that decides the new
// capacity here.
TEST(TInts64Growth, AnyAddingOperationRaisesAnExactSmallBufferToFour) {
  TInts64 a = ExactSize({1});
  ASSERT_EQ(a.capacity, 1);
  a.Add(2);
  EXPECT_EQ(a.capacity, 4);
  TInts64 b = ExactSize({1, 2});
  b.Del(0);  // deleting too leaves at least 4
  EXPECT_EQ(b.capacity, 4);
}

// A requested capacity of 0 or less gives an empty array whatever the count, as for {5, 0}. One
// too small for the count grows by the usual rule: {6, 4} becomes 6 + 1 = 7 and {1, 2} becomes 4.
// With count 0 the request is kept as it is, so {0, 2} stays at 2.
TEST(TInts64Construct, SizesAndCapacities) {
  struct Case {
    int64_t n, c;  // c < 0: the one-argument constructor
    int64_t count, capacity;
  } cases[] = {
      {0, -1, 0, 0},  {-3, -1, 0, 0}, {1, -1, 1, 4},   {3, -1, 3, 4},  {5, -1, 5, 6},
      {10, -1, 10, 12}, {3, 10, 3, 10}, {0, 2, 0, 2},  {-1, 8, 0, 8},   {5, 0, 0, 0},
      {5, -5, 0, 0},  {1, 2, 1, 4},   {6, 4, 6, 7},
  };
  for (const auto& c : cases) {
    // Only -1 selects the one-argument constructor; the row {5, -5} passes its negative capacity
    // on.
    const TInts64 a = c.c == -1 ? TInts64(c.n) : TInts64(c.n, c.c);
    EXPECT_EQ(a.count, c.count) << c.n << "," << c.c;
    EXPECT_EQ(a.capacity, c.capacity) << c.n << "," << c.c;
    // The buffer is null exactly when the capacity is 0.
    EXPECT_EQ(a.items == nullptr, c.capacity == 0) << c.n << "," << c.c;
    // Compares the whole buffer and not only the counted part, so the spare slots must be zero
    // too.
    EXPECT_EQ(Words(a.items, a.items + a.capacity), Words(static_cast<size_t>(c.capacity), 0));
  }
}

// Five elements sit in six slots, and the copy takes over that spare slot as well. Writing to the
// copy must not reach the source, since each owns its buffer.
TEST(TInts64Construct, CopyIsDeepWithTheSameCapacity) {
  TInts64 a = Of({1, 2, 3, 4, 5});
  TInts64 b(a);
  EXPECT_EQ(b.capacity, 6);
  EXPECT_EQ(WordsOf(b), WordsOf(a));
  b.SetL(0, 99);
  EXPECT_EQ(a.GetL(0), 1);
  const TInts64 empty;
  const TInts64 copy(empty);
  // Copying an array without a buffer allocates none.
  EXPECT_EQ(copy.items, nullptr);
}

// The buffer takes the other array's capacity only if that is above this array's own count, the
// same test as in SetCapacity. The target's old count therefore decides whether its buffer is
// replaced or reused.
TEST(TInts64Construct, AssignTakesCountAndElements) {
  const TInts64 big = Of({1, 2, 3, 4, 5, 6, 7, 8, 9});
  TInts64 a = Of({7});
  a.Assign(big);
  EXPECT_EQ(WordsOf(a), WordsOf(big));
  EXPECT_EQ(a.capacity, big.capacity);

  TInts64 longer = Of({1, 2, 3, 4, 5, 6, 7});
  longer = Of({4, 5});  // capacity 4 is not above the count 7, so the buffer stays
  EXPECT_EQ(WordsOf(longer), (Words{4, 5}));
  EXPECT_EQ(longer.capacity, 8);

  // A large buffer can shrink this way: with count 0 the capacity 4 passes the test and replaces
  // 20.
  TInts64 roomy(0, 20);
  roomy.Assign(Of({4, 5}));  // above the count 0: the buffer becomes other's size
  EXPECT_EQ(roomy.capacity, 4);
  EXPECT_EQ(WordsOf(roomy), (Words{4, 5}));

  // Assigning an array to itself must keep its elements.
  TInts64& same = a;
  a = same;
  EXPECT_EQ(WordsOf(a), WordsOf(big));
}

// ---- Checked access and error texts ----

TEST(TInts64Errors, BadIndexesRaiseTheirTextAndChangeNothing) {
  // With three elements, 3 is the first bad index for most methods. Insert accepts 3 as an append,
  // so its row uses 4. Some methods report another one's text because they work through it:
  // InsertRange raises that of Insert, and the line and pair methods that of GetD.
  const Words start = {10, 20, 30};
  // GetL prints the index as 16 hex digits, so -1 shows as all F, while GetS prints it in decimal.
  // In the pair rows the key 30 is found at position 2, the last one, and its value would lie at
  // 3, past the end.
  struct Case {
    const char* what;
    std::function<void(TInts64&)> action;
    AStr text;
  } cases[] = {
      {"GetD", [](TInts64& a) { a.GetD(3); }, u"Error index in TInts64::GetD"},
      {"SetD", [](TInts64& a) { a.SetD(-1, 1); }, u"Error index in TInts64::SetD"},
      {"GetL", [](TInts64& a) { a.GetL(-1); }, u"Error in TInts64::GetL, index=FFFFFFFFFFFFFFFF"},
      {"GetL big", [](TInts64& a) { a.GetL(255); }, u"Error in TInts64::GetL, index=00000000000000FF"},
      {"SetL", [](TInts64& a) { a.SetL(3, 1); }, u"Error index in TInts64::SetL"},
      {"GetS", [](TInts64& a) { a.GetS(-1); }, u"Error in TInts64::GetS, index=-1"},
      {"GetS big", [](TInts64& a) { a.GetS(3); }, u"Error in TInts64::GetS, index=3"},
      {"SetS", [](TInts64& a) { a.SetS(3, u"x"); }, u"Error index in TInts64::SetS"},
      {"GetV", [](TInts64& a) { a.GetV(3); }, u"Error index in TInts64::GetV"},
      {"SetV", [](TInts64& a) { a.SetV(-1, &a); }, u"Error index in TInts64::SetV"},
      {"GetH", [](TInts64& a) { a.GetH(3); }, u"Error index in TInts64::GetH"},
      {"SetH", [](TInts64& a) { a.SetH(3, u"00000000000000ff"); }, u"Error index in TInts64::SetH"},
      {"Insert", [](TInts64& a) { a.Insert(4, 1); }, u"Error index in TInts64::Insert"},
      {"Insert neg", [](TInts64& a) { a.Insert(-1, 1); }, u"Error index in TInts64::Insert"},
      {"InsertRange", [](TInts64& a) { a.InsertRange(5, Of({1}), 0, 0); }, u"Error index in TInts64::Insert"},
      {"Exchange", [](TInts64& a) { a.Exchange(0, 3); }, u"Error index in TInts64::Exchange"},
      {"Exchange first", [](TInts64& a) { a.Exchange(-1, 0); }, u"Error index in TInts64::Exchange"},
      {"Del", [](TInts64& a) { a.Del(3); }, u"Error index in TInts64::Del"},
      {"Augment", [](TInts64& a) { a.Augment(3, 1); }, u"Error index in TInts64::Augment"},
      {"Inc", [](TInts64& a) { a.Inc(5); }, u"Error Index in TInts64::Inc"},
      {"Dec", [](TInts64& a) { a.Dec(-1); }, u"Error Index in TInts64::Dec"},
      {"LineStart", [](TInts64& a) { a.LineStart(3); }, u"Error index in TInts64::GetD"},
      {"LineEnd", [](TInts64& a) { a.LineEnd(-1); }, u"Error index in TInts64::GetD"},
      {"GetPairD", [](TInts64& a) { a.GetPairD(30); }, u"Error index in TInts64::GetD"},
      {"SetPairD", [](TInts64& a) { a.SetPairD(30, 1); }, u"Error index in TInts64::GetD"},
  };
  // Each action gets a fresh array. The unchanged capacity shows that the index is checked before
  // anything grows.
  for (const auto& c : cases) {
    TInts64 a = Of(start);
    EXPECT_EQ(ErrorOf([&] { c.action(a); }), c.text) << c.what;
    EXPECT_EQ(WordsOf(a), start) << c.what;
    EXPECT_EQ(a.capacity, 4) << c.what;
  }
}

// The text forms GetMaxS and SetMinS raise under the names of the plain methods. GetLastD has no
// check of its own for an empty array: it asks for index -1 and GetD raises.
TEST(TInts64Errors, EmptyArraysRaiseCountErrors) {
  TInts64 a;
  EXPECT_EQ(ErrorOf([&] { a.GetMax(); }), u"Error count in TInts64::GetMax");
  EXPECT_EQ(ErrorOf([&] { a.SetMax(1); }), u"Error count in TInts64::SetMax");
  EXPECT_EQ(ErrorOf([&] { a.GetMin(); }), u"Error count in TInts64::GetMin");
  EXPECT_EQ(ErrorOf([&] { a.SetMin(1); }), u"Error count in TInts64::SetMin");
  EXPECT_EQ(ErrorOf([&] { a.GetMaxS(); }), u"Error count in TInts64::GetMax");
  EXPECT_EQ(ErrorOf([&] { a.SetMinS(u"5"); }), u"Error count in TInts64::SetMin");
  EXPECT_EQ(ErrorOf([&] { a.GetLastD(); }), u"Error index in TInts64::GetD");
  EXPECT_EQ(a.count, 0);
}

// Equal indexes return before the range check, so even 7 with 7 passes in an array of two. Code
// that relies on Exchange to reject bad indexes must not count on this case.
TEST(TInts64Errors, ExchangeOfAnIndexWithItselfIsNotChecked) {
  TInts64 a = Of({1, 2});
  EXPECT_EQ(ErrorOf([&] { a.Exchange(7, 7); }), u"(none)");
  a.Exchange(0, 1);
  EXPECT_EQ(WordsOf(a), (Words{2, 1}));
}

// ---- Typed access ----

TEST(TInts64Access, ThirtyTwoBitViewUsesTheLowHalfAndSignExtends) {
  // GetD drops the high half: the low 32 bits of the first word are FFFFFFFE, which is -2. SetD
  // writes all 64 bits with the sign extended, so GetL reads the same negative number.
  TInts64 a(2);
  a.SetL(0, 0x00000001FFFFFFFEll);
  EXPECT_EQ(a.GetD(0), -2);
  a.SetD(1, -5);
  EXPECT_EQ(a.GetL(1), -5);
  a.SetD(1, INT32_MIN);
  EXPECT_EQ(a.GetL(1), static_cast<int64_t>(INT32_MIN));
  EXPECT_EQ(a.GetLastD(), INT32_MIN);
}

TEST(TInts64Access, TextsAreValueTexts) {
  SeparatorGuard guard;
  // Set here because the separator is global and the expected texts contain U+00A0.
  DigitGroupSeparator = 160;
  TInts64 a(4);
  a.SetL(1, 1234567);
  a.SetL(2, -1234567);
  a.SetS(3, u"слово");
  // A zero word reads as an empty text, not as "0". The groups show only in the positive number.
  EXPECT_EQ(a.GetS(0), u"");
  EXPECT_EQ(a.GetS(1), u"1\u00A0234\u00A0567");
  EXPECT_EQ(a.GetS(2), u"-1234567");
  EXPECT_EQ(a.GetL(3), StrToType64(u"слово"));
  EXPECT_EQ(a.GetS(3), u"слово");
  // An empty text is stored as the EmptyString word.
  a.SetS(0, u"");
  EXPECT_EQ(a.GetL(0), EmptyString);
}

// SetV tags the address as an object of kind 0, so GetV can tell it from numbers and texts and
// returns null for those.
TEST(TInts64Access, ObjectAddressesAreTaggedAndReadBack) {
  int target = 0;
  TInts64 a(3);
  a.SetV(0, &target);
  EXPECT_EQ(TagOf(a.GetL(0)), kTagObject);
  EXPECT_EQ(ObjectKindOf(a.GetL(0)), 0);
  EXPECT_EQ(a.GetV(0), &target);
  // A null address is stored as plain 0 and not as a tagged word.
  a.SetV(0, nullptr);
  EXPECT_EQ(a.GetL(0), 0);
  a.SetL(1, StrToType64(u"text"));
  EXPECT_EQ(a.GetV(1), nullptr);  // a non-object word reads as no address
  a.SetL(2, 12345);
  EXPECT_EQ(a.GetV(2), nullptr);

  const int64_t at = a.AddObject(&target, KindArray);
  EXPECT_EQ(at, 3);
  // The tag sits in the top bits, the kind from bit 48 up and the address below. They are joined
  // with OR, so the address must not reach bit 48.
  EXPECT_EQ(a.GetL(3), static_cast<int64_t>(0xD000000000000000ull | (uint64_t{KindArray} << 48) |
                                            reinterpret_cast<uint64_t>(&target)));
  EXPECT_EQ(a.GetV(3), &target);
  a.SetObject(0, &target, KindMap);
  EXPECT_EQ(ObjectKindOf(a.GetL(0)), KindMap);
  EXPECT_EQ(a.GetV(0), &target);
}

// Unlike the checked methods these do not raise: a bad index writes nothing and reads as null or
// 0. Index 2 lies inside the capacity of 4 but not below the count, and is refused all the same.
TEST(TInts64Access, UncheckedAccessorsIgnoreBadIndexes) {
  int target = 0;
  TInts64 a(2);
  a.SetP(1, &target);
  EXPECT_EQ(a.GetL(1), reinterpret_cast<int64_t>(&target));  // raw, untagged
  EXPECT_EQ(a.GetP(1), &target);
  a.SetP(2, &target);
  a.SetP(-1, &target);
  EXPECT_EQ(a.GetP(2), nullptr);
  EXPECT_EQ(a.GetP(-1), nullptr);
  EXPECT_EQ(a.capacity, 4);
  EXPECT_EQ(a.GetL(0), 0);

  // The negation of INT64_MIN does not fit into 64 bits, so GetAbs can return a negative number.
  TInts64 b = Of({-7, 7, INT64_MIN});
  EXPECT_EQ(b.GetAbs(0), 7);
  EXPECT_EQ(b.GetAbs(1), 7);
  EXPECT_EQ(b.GetAbs(2), INT64_MIN);  // wraps to itself
  EXPECT_EQ(b.GetAbs(3), 0);
  // Both ends of the range are filled.
  b.FillRange(0, 1, 4);
  b.FillRange(2, 1, 9);  // to below from: nothing
  EXPECT_EQ(WordsOf(b), (Words{4, 4, INT64_MIN}));
}

// Reading gives lower-case digits and writing takes either case. A text must have exactly 16 hex
// digits, so short texts and a 0x prefix are refused.
TEST(TInts64Access, HexTextsAreSixteenDigits) {
  TInts64 a = Of({255, -1});
  EXPECT_EQ(a.GetH(0), u"00000000000000ff");
  EXPECT_EQ(a.GetH(1), u"ffffffffffffffff");
  a.SetH(0, u"00000000000000FF");
  EXPECT_EQ(a.GetL(0), 255);
  a.SetH(0, u"0123456789abcdef");
  EXPECT_EQ(a.GetL(0), 0x0123456789ABCDEFll);
  a.SetH(0, u"8000000000000001");
  EXPECT_EQ(a.GetL(0), static_cast<int64_t>(0x8000000000000001ull));
  for (const AStr bad : {u"0000000G00000000", u"00000000000000f", u"ff", u"", u"0x00000000000000f"}) {
    EXPECT_THROW(a.SetH(1, bad), ConversionError) << AStrToUtf8(bad);
  }
  // A refused text leaves the element as it was.
  EXPECT_EQ(a.GetL(1), -1);
}

// ---- Appending and inserting ----

TEST(TInts64Append, IntTextReadsDecimalAndHexIntoThirtyTwoBits) {
  // Decimal texts must fit a signed 32-bit number. Hex texts may use all 32 bits and are then read
  // as signed, so 0xFFFFFFFF is -1 while the decimal 2147483648 is refused. Leading blanks are
  // skipped, but a blank between digits is an error.
  struct Case {
    AStr text;
    int64_t value;
  } cases[] = {
      {u"42", 42},          {u"-7", -7},          {u"+8", 8},
      {u"0x1F", 31},        {u"0XfF", 255},       {u"0xFFFFFFFF", -1},
      {u"0x80000000", INT32_MIN}, {u"2147483647", INT32_MAX}, {u"-2147483648", INT32_MIN},
      {u"  12", 12},
  };
  TInts64 a;
  for (const auto& c : cases) {
    const int64_t at = a.AddIntText(c.text);
    EXPECT_EQ(a.GetL(at), c.value) << AStrToUtf8(c.text);
  }
  for (const AStr bad : {u"", u"abc", u"12x", u"2147483648", u"0x100000000", u"0x", u"1 2", u"-"}) {
    EXPECT_THROW(a.AddIntText(bad), ConversionError) << AStrToUtf8(bad);
  }
  // Refused texts have added nothing: the count is that of the good cases alone.
  EXPECT_EQ(a.count, static_cast<int64_t>(std::size(cases)));
  EXPECT_EQ(ErrorOf([&] { a.AddIntText(u"abc"); }), u"'abc' is not a valid integer value");
}

// One separator is chosen for the whole text: a semicolon if there is any, else a comma, else
// blanks. Empty pieces are dropped, while a piece that is no integer adds a 0 instead of raising:
// "4,5,,x" gives 4, 5, 0.
TEST(TInts64Append, IntListSplitsAtTheStrongestSeparator) {
  struct Case {
    AStr text;
    Words words;
  } cases[] = {
      {u"1 2  3", {1, 2, 3}},
      {u"4,5,,x", {4, 5, 0}},
      {u"1,2;3", {0, 3}},          // the semicolon wins; "1,2" is no integer
      {u"7; 8;;", {7, 8}},          // " 8" reads with its leading blank
      {u"1 2,3", {0, 3}},           // with a comma, blanks no longer split
      {u"0x10 -3", {16, -3}},
      {u"", {}},
      {u"   ", {}},
  };
  for (const auto& c : cases) {
    TInts64 a;
    a.AddIntList(c.text);
    EXPECT_EQ(WordsOf(a), c.words) << AStrToUtf8(c.text);
  }
}

// Here a bad piece raises, unlike in AddIntList. Eight hex digits fill 32 bits, so FFFFFFFF
// becomes -1.
TEST(TInts64Append, HexListReadsEachPieceAsHex) {
  TInts64 a;
  a.AddHexList(u"ff  10 FFFFFFFF");
  EXPECT_EQ(WordsOf(a), (Words{255, 16, -1}));
  EXPECT_THROW(a.AddHexList(u"1 zz"), ConversionError);
}

// A 0 ends the list except in first place, so {0, 3, 0} adds 0 and 3. A caller can pass a single 0
// as data only by putting it first.
TEST(TInts64Append, ValueListsStopAtTheFirstZeroAfterTheFirstWord) {
  TInts64 a;
  a.AddValues({5, 6, 0, 7});
  EXPECT_EQ(WordsOf(a), (Words{5, 6}));
  a.AddValues({0, 3, 0});
  EXPECT_EQ(WordsOf(a), (Words{5, 6, 0, 3}));

  // Each listed word removes only its first occurrence: 1 goes from the front and the second 1
  // stays.
  TInts64 b = Of({1, 2, 3, 1, 4});
  b.DelValues({1, 9, 3, 0, 4});  // 9 is absent; 4 lies past the terminating 0
  EXPECT_EQ(WordsOf(b), (Words{2, 1, 4}));
  TInts64 c = Of({4, 0, 5, 6});
  c.DelValues({0, 5, 0, 6});  // a leading 0 is a word to delete, not the end
  EXPECT_EQ(WordsOf(c), (Words{4, 6}));
}

// The results are positions and not counts: AddPair gives that of its second word, AddUnique that
// of the word whether found or added, and AddAll that of the last element, even if nothing was
// added.
TEST(TInts64Append, PairsUniqueAndAll) {
  TInts64 a;
  EXPECT_EQ(a.AddPair(1, 2), 1);
  EXPECT_EQ(a.AddUnique(2), 1);
  EXPECT_EQ(a.AddUnique(3), 2);
  EXPECT_EQ(a.AddAll(Of({4, 5})), 4);
  EXPECT_EQ(a.AddAll(TInts64()), 4);
  EXPECT_EQ(a.AddAll(a), 9);  // itself: the source moves with the growth
  EXPECT_EQ(WordsOf(a), (Words{1, 2, 3, 4, 5, 1, 2, 3, 4, 5}));
}

// Both ends are included, and an end past the source is cut to its last element. A negative start
// or a start above the end returns -1 and adds nothing. Otherwise the result is the last position:
// adding two words to two gives 3.
TEST(TInts64Append, RangesClampTheirEndAndRejectEmptyRanges) {
  const TInts64 src = Of({10, 11, 12, 13});
  struct Case {
    int64_t first, last;
    int64_t result;
    Words words;
  } cases[] = {
      {1, 2, 3, {0, 1, 11, 12}},
      {2, 99, 3, {0, 1, 12, 13}},
      {-1, 2, -1, {0, 1}},
      {3, 2, -1, {0, 1}},
      {0, 0, 2, {0, 1, 10}},
  };
  for (const auto& c : cases) {
    TInts64 a = Of({0, 1});
    EXPECT_EQ(a.AddRange(src, c.first, c.last), c.result) << c.first << ".." << c.last;
    EXPECT_EQ(WordsOf(a), c.words) << c.first << ".." << c.last;
  }
  TInts64 a = Of({1, 2, 3, 4});
  // The source is the array itself: growth from four to seven elements moves the buffer, and the
  // copy must still read the right words.
  EXPECT_EQ(a.AddRange(a, 1, 3), 6);
  EXPECT_EQ(WordsOf(a), (Words{1, 2, 3, 4, 2, 3, 4}));
  EXPECT_EQ(a.AddFrom(src, 3), 7);
  // A start at the source's count adds nothing and still returns the last position, 7.
  EXPECT_EQ(a.AddFrom(src, 4), 7);
  EXPECT_EQ(a.GetL(7), 13);
}

// Each index refers to the array as the calls before left it: after 7 goes in at the front,
// position 2 lies between 1 and 2. The fifth element raises the capacity to 6 and the sixth fits.
TEST(TInts64Append, InsertMovesTheTailUp) {
  TInts64 a = Of({1, 2, 3});
  a.Insert(3, 9);  // at the count: appends
  a.Insert(0, 7);
  a.Insert(2, 8);
  EXPECT_EQ(WordsOf(a), (Words{7, 1, 8, 2, 3, 9}));
  EXPECT_EQ(a.capacity, 6);
}

TEST(TInts64Append, InsertRangePlacesElementsAndReturnsThePositionAfter) {
  TInts64 a = Of({1, 2, 3});
  // The end 99 is cut to 2, so 8 and 9 go in at 1 and 2, and 3 is the next free position. Passing
  // the result on as the next index places ranges one behind the other.
  EXPECT_EQ(a.InsertRange(1, Of({7, 8, 9}), 1, 99), 3);
  EXPECT_EQ(WordsOf(a), (Words{1, 8, 9, 2, 3}));
  EXPECT_EQ(a.InsertRange(1, Of({7}), -1, 0), -1);
  EXPECT_EQ(a.InsertRange(1, Of({7}), 1, 0), -1);
  EXPECT_EQ(a.InsertRange(5, a, 0, 1), 7);  // itself, at the end
  EXPECT_EQ(WordsOf(a), (Words{1, 8, 9, 2, 3, 1, 8}));
  // The source lies behind the insertion point and moves up while room is made. The words must be
  // those that stood at 5 and 6 before the call.
  EXPECT_EQ(a.InsertRange(0, a, 5, 6), 2);
  EXPECT_EQ(WordsOf(a), (Words{1, 8, 1, 8, 9, 2, 3, 1, 8}));
}

// Five words join ten, and reserving for 15 at once would give 15 + 3 = 18. A faster bulk insert
// must keep the stepwise capacity.
TEST(TInts64Append, InsertRangeGrowsAsSingleInsertsWould) {
  TInts64 a(10, 10);
  ASSERT_EQ(a.capacity, 10);
  a.InsertRange(0, Of({1, 2, 3, 4, 5}), 0, 4);  // 11 -> 13, 14 -> 16 (not one step to 18)
  EXPECT_EQ(a.capacity, 16);
  EXPECT_EQ(a.count, 15);
}

TEST(TInts64Append, FromStringsAndToStringsUseValueTexts) {
  TInts64 a = Of({1, 2, 3, 4});
  // Replaces all four former elements, and the empty text becomes the EmptyString word.
  a.FromStrings({u"a", u"", u"5"});
  EXPECT_EQ(WordsOf(a), (Words{StrToType64(u"a"), EmptyString, StrToType64(u"5")}));
  std::vector<AStr> list{u"stale"};
  // A zero word and the EmptyString word both come out as an empty text, so writing to texts and
  // reading back can turn the first into the second.
  a.SetL(1, 0);
  a.Add(-5);
  a.ToStrings(list);
  EXPECT_EQ(list, (std::vector<AStr>{u"a", u"", u"5", u"-5"}));
}

// ---- Deleting and moving ----

TEST(TInts64Delete, DelMovesTheTailDownAndKeepsTheCapacity) {
  // The first Del gives 1, 3, 4, 5 and the second removes the 5 at position 3. Only the count
  // drops then, so the 5 stays in its slot until SetCount brings it back.
  TInts64 a = Of({1, 2, 3, 4, 5});
  a.Del(1);
  a.Del(3);
  EXPECT_EQ(WordsOf(a), (Words{1, 3, 4}));
  EXPECT_EQ(a.capacity, 6);
  a.SetCount(4);  // the slot a Del vacated keeps its old word
  EXPECT_EQ(a.GetL(3), 5);
}

// Returns how many words went. The buffer shrinks to the words that are left, so the next Add has
// to grow it.
TEST(TInts64Delete, RemoveAllLeavesAnExactSizeBuffer) {
  TInts64 a = Of({7, 1, 7, 2, 3, 7});
  EXPECT_EQ(a.RemoveAll(7), 3);
  EXPECT_EQ(WordsOf(a), (Words{1, 2, 3}));
  EXPECT_EQ(a.capacity, 3);
  EXPECT_EQ(a.RemoveAll(9), 0);
  EXPECT_EQ(a.capacity, 3);

  TInts64 b = Of({7, 7});
  EXPECT_EQ(b.RemoveAll(7), 2);
  EXPECT_EQ(b.count, 0);
  // With nothing left the capacity is 0, unlike after Clear, which keeps the buffer.
  EXPECT_EQ(b.capacity, 0);
  b.Add(4);  // an emptied array grows again
  EXPECT_EQ(WordsOf(b), (Words{4}));
  EXPECT_EQ(b.capacity, 4);
}

// RotateLeft sends the first element to the end and RotateRight brings the last to the front. The
// first RotateRight undoes the rotation to the left, and the second gives 3, 1, 2. Arrays of one
// or no element stay as they are.
TEST(TInts64Delete, RotationsNeedTwoElements) {
  TInts64 a = Of({1, 2, 3});
  a.RotateLeft();
  EXPECT_EQ(WordsOf(a), (Words{2, 3, 1}));
  a.RotateRight();
  a.RotateRight();
  EXPECT_EQ(WordsOf(a), (Words{3, 1, 2}));
  TInts64 one = Of({5});
  one.RotateLeft();
  one.RotateRight();
  EXPECT_EQ(WordsOf(one), (Words{5}));
  TInts64 none;
  none.RotateLeft();
  EXPECT_EQ(none.count, 0);
}

// ---- Arithmetic and aggregates ----

TEST(TInts64Arithmetic, AdditionsWrapAndReturnTheNewValue) {
  // Overflow wraps round instead of raising: the largest value plus 1 is the smallest one.
  // AddToAll then meets INT64_MAX in the second element and wraps it back.
  TInts64 a = Of({INT64_MAX, INT64_MIN, 5});
  EXPECT_EQ(a.Inc(0), INT64_MIN);
  EXPECT_EQ(a.Dec(1), INT64_MAX);
  EXPECT_EQ(a.Augment(2, -10), -5);
  a.AddToAll(1);
  EXPECT_EQ(WordsOf(a), (Words{INT64_MIN + 1, INT64_MIN, -4}));
  a.Fill(3);
  EXPECT_EQ(WordsOf(a), (Words{3, 3, 3}));
  EXPECT_EQ(a.capacity, 4);
}

TEST(TInts64Arithmetic, SumsWrap) {
  EXPECT_EQ(TInts64().Sum(), 0);
  // The sum of nothing is written as "0", while GetS shows a zero element as an empty text.
  EXPECT_EQ(TInts64().SumText(), u"0");
  // INT64_MAX plus 1 wraps to INT64_MIN, and the second 1 leads to INT64_MIN + 1.
  EXPECT_EQ(Of({INT64_MAX, 2}).Sum(), INT64_MIN + 1);
  EXPECT_EQ(Of({1000, -3000}).SumText(), u"-2000");
  EXPECT_EQ(Of({1000000, 234}).SumText(), u"1000234");  // plain digits, no groups
}

// SetMax and SetMin overwrite the first element that holds the extreme, and its equals stay. After
// SetMin(9) the array is 9, 3, -5, so SetMaxS finds its largest value at position 0.
TEST(TInts64Arithmetic, ExtremesAreSignedAndTheFirstOneIsChanged) {
  TInts64 a = Of({3, 7, 7, 1});
  EXPECT_EQ(a.GetMax(), 7);
  a.SetMax(0);
  EXPECT_EQ(WordsOf(a), (Words{3, 0, 7, 1}));
  TInts64 b = Of({-5, 3, -5});
  EXPECT_EQ(b.GetMax(), 3);
  EXPECT_EQ(b.GetMin(), -5);
  EXPECT_EQ(b.GetMinS(), u"-5");
  b.SetMin(9);
  EXPECT_EQ(WordsOf(b), (Words{9, 3, -5}));
  b.SetMaxS(u"0x10");
  EXPECT_EQ(WordsOf(b), (Words{16, 3, -5}));
  EXPECT_EQ(b.GetMaxS(), u"16");
  // The text is read before the element is written, so a bad one changes nothing.
  EXPECT_THROW(b.SetMinS(u"many"), ConversionError);
  EXPECT_EQ(WordsOf(b), (Words{16, 3, -5}));
  EXPECT_EQ(Of({1234567}).GetMaxS(), u"1234567");
}

// A single element gives -1 here, though GetMax and GetMin accept it. Among equal extremes the
// first position counts, so in 4, 2, 2, 4 the largest is at 0 and the smallest at 1.
TEST(TInts64Arithmetic, IndexOfExtremesNeedsTwoElements) {
  struct Case {
    Words words;
    int64_t max, min;
  } cases[] = {
      {{}, -1, -1},        {{5}, -1, -1},       {{5, 9, 9}, 1, 0},
      {{9, 5}, 0, 1},      {{-1, 1}, 1, 0},     {{4, 2, 2, 4}, 0, 1},
  };
  for (const auto& c : cases) {
    const TInts64 a = Of(c.words);
    EXPECT_EQ(a.IndexOfMax(), c.max) << ::testing::PrintToString(c.words);
    EXPECT_EQ(a.IndexOfMin(), c.min) << ::testing::PrintToString(c.words);
  }
}

// ---- Searching and comparing ----

TEST(TInts64Search, FindsAndCountsRawWords) {
  const TInts64 a = Of({4, -1, 4, 6});
  EXPECT_EQ(a.IndexOf(4), 0);
  EXPECT_EQ(a.IndexOf(5), -1);
  // The start position is included in the search. A start below 0 or at the count gives -1 instead
  // of raising.
  EXPECT_EQ(a.IndexOfFrom(4, 1), 2);
  EXPECT_EQ(a.IndexOfFrom(4, 3), -1);
  EXPECT_EQ(a.IndexOfFrom(4, 4), -1);
  EXPECT_EQ(a.IndexOfFrom(4, -1), -1);
  EXPECT_EQ(a.LastIndexOf(4), 2);
  EXPECT_EQ(a.LastIndexOf(7), -1);
  EXPECT_EQ(a.CountOf(4), 2);
  EXPECT_FALSE(a.NotContains(-1));
  EXPECT_TRUE(a.NotContains(1));
  EXPECT_EQ(TInts64().IndexOf(0), -1);
  EXPECT_TRUE(TInts64(3).NotContains(5));
  // An array made with a count holds that many zero words, and they are found and counted like
  // others.
  EXPECT_EQ(TInts64(3).CountOf(0), 3);
}

// Only the counts and the counted words are compared; the buffers here have 4 and 50 slots.
TEST(TInts64Search, EqualityIgnoresCapacity) {
  TInts64 a = Of({1, 2});
  TInts64 b(0, 50);
  b.Add(1);
  b.Add(2);
  EXPECT_TRUE(a.Equals(b));
  b.Add(3);
  EXPECT_FALSE(a.Equals(b));
  b.Del(2);
  b.SetL(1, 5);
  EXPECT_FALSE(a.Equals(b));
  EXPECT_TRUE(TInts64().Equals(TInts64(0, 8)));
}

TEST(TInts64Search, AllDistinct) {
  EXPECT_TRUE(TInts64().AllDistinct());
  EXPECT_TRUE(Of({3, 1, 2}).AllDistinct());
  EXPECT_FALSE(Of({3, 1, 2, 1}).AllDistinct());
  // Two fresh zeros are equal words, so they count as duplicates.
  EXPECT_FALSE(TInts64(2).AllDistinct());
}

// IndexOfSequence takes matches from any start, so with the pair 1, 1 it finds 0 and also 1.
// CountSequence goes on behind each match and therefore skips the one at 1. An empty sequence is
// not found and counts 0, and a start past the end gives -1.
TEST(TInts64Search, SequencesAreFoundWithoutOverlap) {
  const TInts64 a = Of({1, 1, 1, 2, 1, 1});
  const TInts64 pair = Of({1, 1});
  EXPECT_EQ(a.IndexOfSequence(pair, 0), 0);
  EXPECT_EQ(a.IndexOfSequence(pair, 1), 1);
  EXPECT_EQ(a.IndexOfSequence(pair, 2), 4);
  EXPECT_EQ(a.IndexOfSequence(pair, 5), -1);
  EXPECT_EQ(a.IndexOfSequence(pair, 9), -1);
  EXPECT_EQ(a.IndexOfSequence(Of({2, 1, 1, 1}), 0), -1);  // would run past the end
  EXPECT_EQ(a.IndexOfSequence(TInts64(), 0), -1);
  EXPECT_EQ(a.CountSequence(pair), 2);  // (0,1) and (4,5), not (1,2)
  EXPECT_EQ(a.CountSequence(Of({1})), 5);
  EXPECT_EQ(a.CountSequence(TInts64()), 0);
  EXPECT_EQ(Of({1, 1, 1}).CountSequence(pair), 1);
}

// ---- Sorted arrays ----

TEST(TInts64Sorted, AddSortedInsertsOnceInSignedOrder) {
  // The result is where the value now stands, whether it was added or already there. The order is
  // signed, so -1 goes to the front. The array must be ascending already.
  struct Case {
    int64_t value;
    int64_t at;
    Words words;
  } cases[] = {
      {4, 2, {1, 3, 4, 5}},
      {3, 1, {1, 3, 5}},
      {9, 3, {1, 3, 5, 9}},
      {0, 0, {0, 1, 3, 5}},
      {-1, 0, {-1, 1, 3, 5}},
  };
  for (const auto& c : cases) {
    TInts64 a = Of({1, 3, 5});
    EXPECT_EQ(a.AddSorted(c.value), c.at) << c.value;
    EXPECT_EQ(WordsOf(a), c.words) << c.value;
  }
  TInts64 empty;
  EXPECT_EQ(empty.AddSorted(8), 0);
  EXPECT_EQ(WordsOf(empty), (Words{8}));
}

// The binary search needs an ascending array. Every element is looked up, along with values
// between, below and above them, since the ends are where a wrong bound would show.
TEST(TInts64Sorted, FindSortedSearchesBinary) {
  const TInts64 a = Of({-9, -2, 0, 4, 8, 100});
  for (int64_t k = 0; k < a.count; ++k) EXPECT_EQ(a.FindSorted(a.GetL(k)), k);
  EXPECT_EQ(a.FindSorted(5), -1);
  EXPECT_EQ(a.FindSorted(-10), -1);
  EXPECT_EQ(a.FindSorted(101), -1);
  EXPECT_TRUE(a.NotInSorted(1));
  EXPECT_FALSE(a.NotInSorted(4));
  EXPECT_EQ(TInts64().FindSorted(0), -1);
}

// Only positions 1 to 3 of the source are used. A position found for an earlier value may no
// longer hold at the end, because later insertions in front of it move it up.
TEST(TInts64Sorted, AddSortedRangeSkipsPresentValues) {
  TInts64 a = Of({2, 6});
  // 5 goes in at 1, 2 is found, 1 goes in at 0: the last value's position is the result
  EXPECT_EQ(a.AddSortedRange(Of({0, 5, 2, 1, 9}), 1, 3), 0);
  EXPECT_EQ(WordsOf(a), (Words{1, 2, 5, 6}));
  // The end is cut to the source's last element, and 6 stands at 3 in the array. Bad ranges give
  // -1 and add nothing.
  EXPECT_EQ(a.AddSortedRange(Of({6}), 0, 5), 3);  // found
  EXPECT_EQ(a.AddSortedRange(Of({6}), -1, 5), -1);
  EXPECT_EQ(a.AddSortedRange(Of({6, 7}), 1, 0), -1);
  EXPECT_EQ(WordsOf(a), (Words{1, 2, 5, 6}));
}

// Duplicates go only when the order has to be repaired, so the result may still hold equal words
// if the array was ascending before. A caller that needs distinct words cannot rely on this method
// alone.
TEST(TInts64Sorted, SortUniqueRebuildsOnlyUnsortedArrays) {
  struct Case {
    Words words;
    bool changed;
    Words result;
  } cases[] = {
      {{3, 1, 3}, true, {1, 3}},
      {{1, 3, 3}, false, {1, 3, 3}},  // already sorted: duplicates stay
      {{}, false, {}},
      {{5}, false, {5}},
      {{2, -4, 2, 0, -4}, true, {-4, 0, 2}},
  };
  for (const auto& c : cases) {
    TInts64 a = Of(c.words);
    // Equal neighbours count as sorted, which is why 1, 3, 3 is left alone.
    EXPECT_EQ(a.IsSorted(), !c.changed) << ::testing::PrintToString(c.words);
    EXPECT_EQ(a.SortUnique(), c.changed) << ::testing::PrintToString(c.words);
    EXPECT_EQ(WordsOf(a), c.result) << ::testing::PrintToString(c.words);
  }
}

// ---- Replacing ----

TEST(TInts64Replace, FirstAllAndPairs) {
  // ReplaceFirst returns the position it changed, or -1, while ReplaceAll returns the number of
  // changes. The first call has already turned one of the three 2s into 5, so two are left.
  TInts64 a = Of({1, 2, 1, 2, 2});
  EXPECT_EQ(a.ReplaceFirst(2, 5), 1);
  EXPECT_EQ(a.ReplaceFirst(9, 5), -1);
  EXPECT_EQ(a.ReplaceAll(2, 6), 2);
  EXPECT_EQ(WordsOf(a), (Words{1, 5, 1, 6, 6}));
  EXPECT_EQ(a.ReplaceAll(9, 6), 0);

  TInts64 b = Of({1, 1, 1, 2, 1, 2});
  EXPECT_EQ(b.ReplacePairs(1, 1, 7, 8), 1);  // the scan resumes after the pair it replaced
  EXPECT_EQ(WordsOf(b), (Words{7, 8, 1, 2, 1, 2}));
  // The zeros written are plain data here and stay in the array.
  EXPECT_EQ(b.ReplacePairs(1, 2, 0, 0), 2);
  EXPECT_EQ(WordsOf(b), (Words{7, 8, 0, 0, 0, 0}));
  EXPECT_EQ(Of({1}).ReplacePairs(1, 1, 2, 2), 0);
}

TEST(TInts64Replace, OutsideQuotesSkipsQuotedSpans) {
  // Stores one character code per element, the form in which the method looks for quotes.
  auto codes = [](AStrView text) {
    TInts64 a;
    for (char16_t c : text) a.Add(c);
    return a;
  };
  auto text = [](const TInts64& a) {
    AStr s;
    for (int64_t k = 0; k < a.count; ++k) s.push_back(static_cast<char16_t>(a.items[k]));
    return s;
  };
  // A quoted span ends only at the kind of quote that began it. An unclosed quote protects
  // everything up to the end, so in the last row only the point before it changes.
  struct Case {
    AStr before;
    char16_t w, v;
    AStr after;
    int64_t replaced;
  } cases[] = {
      {u"a.\"b.c\".d", u'.', u'_', u"a_\"b.c\"_d", 2},
      {u"a.'b.c'.d", u'.', u'_', u"a_'b.c'_d", 2},
      {u"\"it's.\".x", u'.', u'_', u"\"it's.\"_x", 1},   // a single quote inside double quotes
      {u"'say \"hi.'.x", u'.', u'_', u"'say \"hi.'_x", 1},  // and the other way round
      {u"\"a\"b\"c", u'"', u'|', u"|a|b|c", 3},          // the searched code is never a quote
      {u".\"open.", u'.', u'_', u"_\"open.", 1},
  };
  for (const auto& c : cases) {
    TInts64 a = codes(c.before);
    EXPECT_EQ(a.ReplaceOutsideQuotes(c.w, c.v), c.replaced) << AStrToUtf8(c.before);
    EXPECT_EQ(text(a), c.after) << AStrToUtf8(c.before);
  }
}

TEST(TInts64Replace, RangeOverwritesPadsOrInserts) {
  // The range includes both ends. A shorter replacement does not shorten the array: 7 over
  // positions 1 to 3 leaves 7, 0, 0. A range that does not fit is ignored without an error.
  struct Case {
    Words other;
    int64_t start, end;
    Words result;
  } cases[] = {
      {{7, 8}, 1, 2, {1, 7, 8, 4, 5}},
      {{7}, 1, 3, {1, 7, 0, 0, 5}},                  // shorter: the rest of the range becomes 0
      {{7, 8, 9, 6}, 1, 2, {1, 7, 8, 9, 6, 4, 5}},  // longer: the surplus goes in after end
      {{}, 0, 0, {0, 2, 3, 4, 5}},
      {{7}, 2, 1, {1, 2, 3, 4, 5}},                  // start above end: nothing
      {{7}, -1, 1, {1, 2, 3, 4, 5}},
      {{7}, 3, 5, {1, 2, 3, 4, 5}},                  // end not below the count
  };
  for (const auto& c : cases) {
    TInts64 a = Of({1, 2, 3, 4, 5});
    a.ReplaceRange(Of(c.other), c.start, c.end);
    EXPECT_EQ(WordsOf(a), c.result) << c.start << ".." << c.end;
  }
  // The array is its own source: 1 takes the place of the 3, then 2 and 3 follow. The words must
  // come from the state before the call.
  TInts64 self = Of({1, 2, 3});
  self.ReplaceRange(self, 2, 2);
  EXPECT_EQ(WordsOf(self), (Words{1, 2, 1, 2, 3}));
}

TEST(TInts64Replace, SequenceReplacesNonOverlappingOccurrences) {
  struct Case {
    // A replacement no longer than the sought sequence takes a path that squeezes every 0 out of
    // the whole array, including zeros that were there before. A longer one keeps them. Arrays in
    // which 0 is data therefore change even when nothing is found.
    Words before, find, repl;
    int64_t found;
    Words after;
  } cases[] = {
      {{1, 2, 3, 1, 2}, {1, 2}, {7}, 2, {7, 3, 7}},
      {{1, 2, 3, 1, 2}, {1, 2}, {7, 8, 9}, 2, {7, 8, 9, 3, 7, 8, 9}},
      {{1, 2, 3, 1, 2}, {1, 2}, {8, 9}, 2, {8, 9, 3, 8, 9}},
      {{1, 2, 3}, {1, 2}, {}, 1, {3}},
      {{1, 1, 1}, {1, 1}, {5, 5, 5}, 1, {5, 5, 5, 1}},
      {{4, 0, 5}, {9}, {8}, 0, {4, 5}},              // old zeros go even when nothing matched
      {{4, 0, 5}, {9}, {8, 8}, 0, {4, 0, 5}},        // the growing branch leaves them
      {{1, 2}, {1}, {0}, 1, {2}},                    // a 0 in the replacement is squeezed out too
      {{3, 1, 2}, {}, {7}, 0, {3, 1, 2}},
  };
  for (const auto& c : cases) {
    TInts64 a = Of(c.before);
    EXPECT_EQ(a.ReplaceSequence(Of(c.find), Of(c.repl)), c.found) << ::testing::PrintToString(c.before);
    EXPECT_EQ(WordsOf(a), c.after) << ::testing::PrintToString(c.before);
  }
  // The array is also the sequence it searches for, so the pattern must survive while its own
  // words are being replaced.
  TInts64 self = Of({1, 2});
  EXPECT_EQ(self.ReplaceSequence(self, Of({9, 9, 9})), 1);
  EXPECT_EQ(WordsOf(self), (Words{9, 9, 9}));
}

// ---- Pair lists and lines ----

TEST(TInts64Pairs, KeysSitAtEvenPositions) {
  // SetPairD returns the position of the value, not of the key, and an existing key has its value
  // overwritten in place. Looking at every position instead of the even ones would take the value
  // 50 for a key.
  TInts64 a;
  EXPECT_EQ(a.SetPairD(5, 50), 1);
  EXPECT_EQ(a.SetPairD(50, 7), 3);  // 50 as a value at position 1 is no key
  EXPECT_EQ(a.SetPairD(5, -1), 1);
  EXPECT_EQ(WordsOf(a), (Words{5, -1, 50, 7}));
  EXPECT_EQ(a.GetPairD(5), -1);
  EXPECT_EQ(a.GetPairD(50), 7);
  // An unknown key reads as 0, just as a key whose value is 0 would.
  EXPECT_EQ(a.GetPairD(7), 0);
  a.SetL(0, 0x100000005ll);  // keys compare by their low 32 bits
  EXPECT_EQ(a.GetPairD(5), -1);
}

TEST(TInts64Lines, StartAndEndAroundLineBreaks) {
  // "ab" CR LF "cd" CR LF "e" as character codes
  const TInts64 a = Of({'a', 'b', 3338, 'c', 'd', 3338, 'e'});
  // 3338 is 0x0D0A, CR and LF packed into one element. On a break itself the start is the position
  // after it and the end the one before, so element 2 gives start 3 and end 1: a start above the
  // end means that there is no text.
  struct Case {
    int64_t i, start, end;
  } cases[] = {
      {1, 0, 1}, {2, 3, 1}, {3, 3, 4}, {4, 3, 4}, {6, 6, 6},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(a.LineStart(c.i), c.start) << c.i;
    EXPECT_EQ(a.LineEnd(c.i), c.end) << c.i;
  }
  EXPECT_EQ(a.LineStart(0), 0);
  // Each method checks one side only. LineStart returns an index of 0 or less unchanged but raises
  // past the end; LineEnd returns i - 1 from the count upwards but raises below 0.
  EXPECT_EQ(a.LineStart(-4), -4);
  EXPECT_EQ(a.LineEnd(0), 1);
  EXPECT_EQ(a.LineEnd(7), 6);
  EXPECT_EQ(a.LineEnd(20), 19);
  const TInts64 leading = Of({3338, 'x'});
  EXPECT_EQ(leading.LineStart(1), 0);  // element 0 is never examined
  // A break is recognised by its low 32 bits, so the higher bit does not hide it.
  EXPECT_EQ(Of({'x', 0x100000D0All}).LineEnd(0), 0);
}

// ---- Files, collecting and the debug view ----

TEST(TInts64Files, WordsRoundTripAsLittleEndianBytes) {
  TempFile file("words.bin");
  const TInts64 a = Of({1, 2});
  EXPECT_EQ(a.SaveToFile(file.path), 2);
  // Each word takes eight bytes with the lowest first, and no header or count stands before them.
  EXPECT_EQ(file.Bytes(), Raw({1, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0}));
  TInts64 b = Of({9, 9, 9});
  // Loading replaces the three old elements, and the count comes from the file's size: 16 bytes
  // make two words.
  EXPECT_EQ(b.LoadFromFile(file.path), 2);
  EXPECT_EQ(WordsOf(b), (Words{1, 2}));

  const TInts64 wide = Of({0x0102030405060708ll, -2});
  EXPECT_EQ(wide.SaveToFile(file.path), 2);
  EXPECT_EQ(file.Bytes(), Raw({8, 7, 6, 5, 4, 3, 2, 1, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(b.LoadFromFile(file.path), 2);
  EXPECT_EQ(WordsOf(b), WordsOf(wide));
}

TEST(TInts64Files, SavingModesAndLimits) {
  TempFile file("modes.bin");
  const TInts64 a = Of({1, 2, 3});
  // The arguments after the path are the bytes per element, the mode, where 1 appends, and the
  // largest number of elements to write. The result is the number written or a negative code.
  EXPECT_EQ(a.SaveToFile(file.path, 8, 1), -4);  // appending needs an existing file
  EXPECT_EQ(a.SaveToFile(file.path, 8, 0, 2), 2);
  EXPECT_EQ(a.SaveToFile(file.path, 8, 1, 5), 3);  // a limit above the count writes all
  TInts64 b;
  // The file holds the two words of the limited save and behind them the three appended ones.
  EXPECT_EQ(b.LoadFromFile(file.path), 5);
  EXPECT_EQ(WordsOf(b), (Words{1, 2, 1, 2, 3}));
  EXPECT_EQ(a.SaveToFile(file.path, 8, 0), 3);  // any other mode overwrites
  EXPECT_EQ(file.Bytes().size(), 24u);
  // A missing folder is not created; the call returns -4, as for an append without a file.
  EXPECT_EQ(a.SaveToFile(::testing::TempDir() + "tints64_no_such_dir/x.bin"), -4);
}

TEST(TInts64Files, LoadingModes) {
  TempFile file("load.bin");
  // A missing file gives -3, which callers can tell from the 0 of an empty file.
  EXPECT_EQ(TInts64().LoadFromFile(file.path), -3);
  file.Write(Raw({5, 0, 0, 0, 0, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0, 0xAA, 0xBB}));  // a partial word is ignored
  TInts64 a = Of({1, 2, 3});
  // The result changes its meaning with the mode: appending returns the last position before the
  // load, while replacing returns the number of elements read.
  EXPECT_EQ(a.LoadFromFile(file.path, 8, 1), 2);  // appends; the former count - 1
  EXPECT_EQ(WordsOf(a), (Words{1, 2, 3, 5, 6}));
  EXPECT_EQ(a.LoadFromFile(file.path, 8, 0, 1), 2);  // no limit for whole words
  EXPECT_EQ(WordsOf(a), (Words{5, 6}));

  file.Write("");
  // An empty file is no failure, and it still clears the array.
  EXPECT_EQ(a.LoadFromFile(file.path), 0);
  EXPECT_EQ(a.count, 0);
}

TEST(TInts64Files, NarrowElementsKeepTheLowBitsAndSignExtend) {
  TempFile file("narrow.bin");
  const TInts64 a = Of({-1, 0x1234, 0x7F});
  EXPECT_EQ(a.SaveToFile(file.path, 2), 3);
  // Two bytes per element, low byte first: -1 becomes FF FF and 0x1234 becomes 34 12.
  EXPECT_EQ(file.Bytes(), Raw({0xFF, 0xFF, 0x34, 0x12, 0x7F, 0}));
  TInts64 b = Of({9});
  EXPECT_EQ(b.LoadFromFile(file.path, 2), 3);
  EXPECT_EQ(WordsOf(b), (Words{-1, 0x1234, 0x7F}));
  // The 2 returned is the former count 3 minus 1; the limit of two elements only happens to be the
  // same number.
  EXPECT_EQ(b.LoadFromFile(file.path, 2, 1, 2), 2);  // appends, up to the limit
  EXPECT_EQ(WordsOf(b), (Words{-1, 0x1234, 0x7F, -1, 0x1234}));

  EXPECT_EQ(a.SaveToFile(file.path, 1, 0, 2), 2);
  EXPECT_EQ(file.Bytes(), Raw({0xFF, 0x34}));
  EXPECT_EQ(b.LoadFromFile(file.path, 1), 2);
  // One byte keeps only 34 of 0x1234, so narrow files bring back only values that fit the element
  // size.
  EXPECT_EQ(WordsOf(b), (Words{-1, 0x34}));

  EXPECT_EQ(a.SaveToFile(file.path, 5), 3);  // any other size means whole words
  EXPECT_EQ(file.Bytes().size(), 24u);
}

// Text words go to one list, and types and uuids to the other, each word once. Plain numbers and
// the moment go to neither, but all eight words are written to the stream.
TEST(TInts64Collect, GathersTextsAndReferencesOnceAndWritesRawWords) {
  const Type64 text = StrToType64(u"collected");
  const Type64 type = TypeValue(NumNumber);
  const Type64 uuid = static_cast<Type64>(kTagUuid | 2);
  const TInts64 a = Of({5, text, -3, type, text, uuid, MomentValue(100), 0});
  // The list starts filled to show that collecting adds to what is there.
  TInts64 texts = Of({-3});
  TInts64 references;
  std::string stream = "head";
  EXPECT_EQ(a.WriteCollecting(stream, texts, references), 8);
  EXPECT_EQ(WordsOf(texts), (Words{-3, text}));
  EXPECT_EQ(WordsOf(references), (Words{type, uuid}));
  // Eight words of eight bytes follow the four bytes already in the stream.
  ASSERT_EQ(stream.size(), 4u + 64u);
  EXPECT_EQ(stream.substr(0, 4), "head");
  EXPECT_EQ(stream.substr(4, 8), Raw({5, 0, 0, 0, 0, 0, 0, 0}));
  // Offset 20 is 4 + 2 * 8, the start of the third word, -3, whose lowest byte FD comes first.
  EXPECT_EQ(stream.substr(20, 8), Raw({0xFD, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
}

TEST(TInts64View, TextShowsCapacityCountAndEveryElement) {
  SeparatorGuard guard;
  DigitGroupSeparator = 160;
  const TInts64 a = Of({0, 255, -2});
  // Each element shows its index, the word as four groups of hex digits and its value text, which
  // is empty for 0. The last line has no line break after it.
  EXPECT_EQ(a.ViewText(false),
            u"Capacity    = 4\r\n   Count    = 3\r\n\r\n"
            u"L[0]=\t0000 0000 0000 0000 - \r\n"
            u"L[1]=\t0000 0000 0000 00FF - 255\r\n"
            u"L[2]=\tFFFF FFFF FFFF FFFE - -2");
  // The flag leaves out zero elements, while the others keep their real index, so the list starts
  // at L[1].
  EXPECT_EQ(a.ViewText(true),
            u"Capacity    = 4\r\n   Count    = 3\r\n\r\n"
            u"L[1]=\t0000 0000 0000 00FF - 255\r\n"
            u"L[2]=\tFFFF FFFF FFFF FFFE - -2");
  EXPECT_EQ(TInts64().ViewText(false), u"Capacity    = 0\r\n   Count    = 0\r\n");
}

TEST(TInts64View, ViewWritesCaptionAndLinesToTheLog) {
  // Counted from the present size, because this test does not clear the log and others may have
  // written to it.
  const int64_t before = LogCount();
  Of({7}).View(u"probe", false);
  // One caption, the capacity, the count, an empty line and one element make five lines.
  ASSERT_EQ(LogCount(), before + 5);
  const AStr caption = LogLine(before);
  // Only the end of the caption is compared, since other text stands before it.
  EXPECT_TRUE(caption.ends_with(u") - View TInts64 : probe")) << AStrToUtf8(caption);
  EXPECT_EQ(LogLine(before + 1), u"Capacity    = 4");
  EXPECT_EQ(LogLine(before + 2), u"   Count    = 1");
  EXPECT_EQ(LogLine(before + 3), u"");
  EXPECT_EQ(LogLine(before + 4), u"L[0]=\t0000 0000 0000 0007 - 7");
}
