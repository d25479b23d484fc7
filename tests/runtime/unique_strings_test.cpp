// The interned-string table, its fixed numbering and the start-up of the runtime.
#include <gtest/gtest.h>

#include "runtime/tints64.h"
#include "runtime/unique_strings.h"

using namespace kovra;

// Empty text has two answers: InternString gives 0 and FindInternedString gives -1. Neither call
// makes the table grow.
TEST(Interning, EmptyTextIsNumberZeroAndNeverAdded) {
  const int64_t before = InternedCount();
  EXPECT_EQ(InternString(u""), 0);
  EXPECT_EQ(FindInternedString(u""), -1);
  EXPECT_EQ(InternedCount(), before);
}

TEST(Interning, FixedNumbersAfterStartUp) {
  struct Case {
    int64_t number;
    AStr text;
  } cases[] = {{1, u"1"},          {9, u"9"},          {10, u"Number"},      {16, u"Date"},
               {17, u"Array"},     {21, u"Вщс"},       {22, u"ValueTable"},  {33, u"TextDocument"},
               {34, u"Capt"},      {36, u"chall"},     {74, u"ДоступДляНовых"}, {311, u"ValueStorage"}};
  for (const auto& c : cases) {
    // The assertion ends the test on a null pointer, because the next line dereferences it.
    ASSERT_NE(InternedText(c.number), nullptr) << c.number;
    EXPECT_EQ(*InternedText(c.number), c.text) << c.number;
    EXPECT_EQ(InternString(c.text), c.number);
  }
}

TEST(Interning, ConstantsHoldTheValuesOfTheirNames) {
  // The kind constants double as interned numbers: the table above puts Array at 17, so KindArray
  // has to be 17 as well.
  EXPECT_EQ(names::Array, StringValue(KindArray));
  EXPECT_EQ(names::ValueTree, StringValue(KindValueTree));
  EXPECT_EQ(names::TextDocument, StringValue(KindTextDocument));
  EXPECT_EQ(names::Capt, StringValue(34));
  EXPECT_EQ(names::ValueStorage, StringValue(311));
  EXPECT_EQ(names::Number, StringValue(10));
  EXPECT_EQ(Type64ToStr(names::ZakrytPodchinennye), u"ЗакрытьПодчиненные");
  EXPECT_EQ(Type64ToStr(names::CatalgModulesConfiguration), u"CatalgModulesConfiguration");
  // Names that the start-up list walks twice keep their first numbers.
  for (const AStr text : {u"Date", u"Name", u"Array", u"Module", u"Moment", u"Description",
                          u"Subsystems", u"Word", u"Ref", u"String", u"ValueTable", u"Type",
                          u"File", u"Number"}) {
    // 311 is the highest number in the table of fixed numbers above. A text that got a new number
    // on the second walk could land beyond it.
    const int64_t n = InternString(text);
    EXPECT_LE(n, 311) << AStrToUtf8(text);
  }
}

TEST(Interning, NumbersFollowOrderWhileListsKeepTextOrder) {
  // The three texts must be new to the process and interned in this order, or the comparisons of
  // their numbers would mean nothing.
  const int64_t bb = InternString(u"Qz_Bb");
  const int64_t ba_upper = InternString(u"Qz_BA");
  const int64_t ba = InternString(u"Qz_Ba");
  EXPECT_LT(bb, ba_upper);
  EXPECT_LT(ba_upper, ba);
  // The list of 'Q' holds the numbers in ordinal text order.
  ASSERT_GE(FirstChars->FindSorted(u'Q'), 0);
  // In code unit order 'A' (65) precedes 'a' (97), which precedes 'b', so the list runs Qz_BA,
  // Qz_Ba, Qz_Bb although Qz_Bb has the lowest number.
  const TInts64 list = InternedNumbersInOrder(u'Q');
  std::vector<AStr> texts;
  for (int64_t i = 0; i < list.count; ++i) texts.push_back(*InternedText(list.items[i]));
  EXPECT_TRUE(std::is_sorted(texts.begin(), texts.end()));
  EXPECT_EQ(list.IndexOf(ba_upper) + 1, list.IndexOf(ba));
  EXPECT_EQ(list.IndexOf(ba) + 1, list.IndexOf(bb));
}

TEST(Interning, CaseMattersAndRepeatsFindTheSameNumber) {
  const int64_t upper = InternString(u"Name");
  const int64_t lower = InternString(u"name");
  EXPECT_NE(upper, lower);
  EXPECT_EQ(InternString(u"name"), lower);
  EXPECT_EQ(InternString(u"Number"), 10);
}

TEST(Interning, FindNeverAdds) {
  // No other code in the process may intern this text earlier, since the first lookup has to miss.
  const AStr text = u"never interned before: 7f3a";
  const int64_t before = InternedCount();
  EXPECT_EQ(FindInternedString(text), -1);
  EXPECT_EQ(InternedCount(), before);
  const int64_t n = InternString(text);
  // FindInternedString returns the string's value, not its bare number, hence the StringValue
  // around n.
  EXPECT_EQ(FindInternedString(text), StringValue(n));
}

TEST(Interning, ProcessTextsAfterStartUp) {
  EXPECT_EQ(DigitGroupSeparator, 160);
  EXPECT_EQ(MomentFormat, u"yyyy-mm-dd hh:mm:ss");
  ASSERT_FALSE(ProgramDir.empty());
  EXPECT_EQ(ProgramDir.back(), u'/');
  EXPECT_EQ(TempDir, ProgramDir + u"Temp/");
  EXPECT_EQ(ProductName, u"Kovra");
}

TEST(Interning, LookupsWithoutAddingFindWhatStrToType64Gives) {
  const AStr text = u"looked up only: 51c2";
  const AStr firstCharNew = u"\u4e00 a character no text began with";
  const AStr uuid = u"0a1b2c3d-0000-1111-2222-333344445555";
  const int64_t before = InternedCount();
  const int64_t uuidsBefore = UuidTable->count;
  Type64 value = 0;
  // A miss is 0 here, not the -1 of FindInternedString, and empty text gives 0 too.
  EXPECT_EQ(FindInternedNumber(text), 0);
  EXPECT_EQ(FindInternedNumber(firstCharNew), 0);
  EXPECT_EQ(FindInternedNumber(u""), 0);
  EXPECT_FALSE(FindExistingValue(text, value));
  EXPECT_FALSE(FindExistingValue(uuid, value));
  EXPECT_EQ(InternedCount(), before);
  // Texts shaped like a UUID are counted in a table of their own, so both counts must stay still.
  EXPECT_EQ(UuidTable->count, uuidsBefore);

  // Texts the process holds give the value StrToType64 gives them.
  StrToType64(text);
  StrToType64(uuid);
  // The two conversions just above were made for their side effect: they store text and uuid,
  // which missed before. Empty text counts as held, although its number is 0.
  for (const AStr& held : {AStr(), AStr(u"Number"), AStr(u"2024-01-02 03:04:05"), text, uuid}) {
    SCOPED_TRACE(AStrToUtf8(held));
    ASSERT_TRUE(FindExistingValue(held, value));
    EXPECT_EQ(value, StrToType64(held));
  }
  EXPECT_EQ(FindInternedNumber(text), InternString(text));
}
