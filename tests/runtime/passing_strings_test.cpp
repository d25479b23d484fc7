// Passing texts of the interned table (freed by a sweep once no passing holder's cell holds
// them, their numbers given again), and the deletion of many table rows in one pass.
#include <gtest/gtest.h>

#include <vector>

#include "runtime/collections.h"
#include "runtime/passing_strings.h"
#include "runtime/row_key_index.h"
#include "runtime/table_operations.h"
#include "runtime/unique_strings.h"

using namespace kovra;

namespace {

// A passing holder of one column "Value" with a row per text.
ValueTable* HolderOf(std::initializer_list<AStrView> texts) {
  ValueTable* table = NewValueTable(u"Value");
  HoldPassingTexts(table);
  for (AStrView text : texts) {
    ValueTreeRow* row = table->AddRow(-1);
    row->SetL(names::Value, StrToPassingType64(text));
  }
  return table;
}

TEST(PassingStrings, FreedWhenNoHolderHoldsThemAndTheirNumbersGivenAgain) {
  ValueTable* holder = HolderOf({u"passing a 61f0", u"passing b 61f0"});
  const int64_t a = FindInternedNumber(u"passing a 61f0");
  const int64_t b = FindInternedNumber(u"passing b 61f0");
  ASSERT_NE(a, 0);
  ASSERT_NE(b, 0);
  EXPECT_EQ(InternPassingString(u"passing a 61f0"), a);  // one entry per text
  SweepPassingStrings();
  EXPECT_EQ(*InternedText(a), u"passing a 61f0");  // held: nothing freed

  const int64_t live = InternedLiveCount();
  holder->DeleteRow(0);
  EXPECT_GE(SweepPassingStrings(), 1);
  EXPECT_EQ(InternedLiveCount(), live - 1);
  EXPECT_EQ(FindInternedNumber(u"passing a 61f0"), 0);
  ASSERT_NE(InternedText(a), nullptr);  // b, made after it, is still held
  EXPECT_EQ(*InternedText(a), u"");
  EXPECT_EQ(FindInternedString(u""), -1);  // a freed entry is found by no text
  EXPECT_EQ(Type64ToStr(holder->rows->front()->GetL(names::Value)), u"passing b 61f0");

  // The freed number goes to the next passing text; kept texts get new numbers.
  const int64_t highest = InternedCount();
  EXPECT_EQ(InternPassingString(u"passing c 61f0"), a);
  EXPECT_EQ(InternString(u"kept d 61f0"), highest + 1);
  DeleteObject1C(holder);
  SweepPassingStrings();
  EXPECT_EQ(FindInternedNumber(u"passing b 61f0"), 0);  // its holder went
  EXPECT_EQ(FindInternedNumber(u"passing c 61f0"), 0);  // never held
  EXPECT_EQ(FindInternedNumber(u"kept d 61f0"), highest + 1);
}

TEST(PassingStrings, ATextInternedTheOrdinaryWayIsKeptForGood) {
  ValueTable* holder = HolderOf({u"made kept 27c4"});
  const int64_t n = FindInternedNumber(u"made kept 27c4");
  const int64_t passing = PassingStringCount();
  EXPECT_EQ(InternString(u"made kept 27c4"), n);  // same number, now kept
  EXPECT_EQ(PassingStringCount(), passing - 1);
  DeleteObject1C(holder);
  SweepPassingStrings();
  EXPECT_EQ(FindInternedNumber(u"made kept 27c4"), n);
  EXPECT_EQ(*InternedText(n), u"made kept 27c4");
  // A kept text stays kept when a holder takes it.
  EXPECT_EQ(InternPassingString(u"made kept 27c4"), n);
  SweepPassingStrings();
  EXPECT_EQ(FindInternedNumber(u"made kept 27c4"), n);
  // Fixed names are kept texts.
  EXPECT_EQ(InternPassingString(u"Capt"), 34);
}

TEST(PassingStrings, HoldersSeeEveryCellWhateverWroteIt) {
  ValueTable* holder = HolderOf({u"x 8d21"});
  const Type64 value = StrToPassingType64(u"filled 8d21");
  holder->FillValues(value, u"Value");  // not through the row setters
  ValueTable* copy = holder->Copy(u"");  // a copy is no holder: its texts are not seen
  EXPECT_FALSE(IsPassingHolder(copy));
  DeleteObject1C(copy);
  SweepPassingStrings();
  EXPECT_EQ(FindInternedNumber(u"x 8d21"), 0);
  EXPECT_EQ(Type64ToStr(holder->rows->front()->GetL(names::Value)), u"filled 8d21");
  DeleteObject1C(holder);
}

TEST(DeleteRows, ManyRowsGoInOnePassAndTheRestKeepOrderIndexesAndLookups) {
  ValueTable* table = NewValueTable(u"Key,Value");
  std::vector<bool> doomed;
  for (int64_t i = 0; i < 100; ++i) {
    ValueTreeRow* row = table->AddRow(-1);
    row->SetL(names::Value, i);
    row->SetL(StrToType64(u"Key"), i % 3);
    row->SetO(StrToType64(u"Key"), NewValueTable(u"Owned"));  // freed with its row
    row->SetL(StrToType64(u"Key"), i % 3);
    doomed.push_back(i % 3 == 1);
  }
  ASSERT_NE(FirstRowByKey(table, StrToType64(u"Key"), 1), nullptr);  // builds an index
  EXPECT_EQ(DeleteRows(table, doomed), 33);
  ASSERT_EQ(table->RowCount(), 67);
  int64_t previous = -1;
  for (int64_t i = 0; i < table->RowCount(); ++i) {
    const ValueTreeRow* row = (*table->rows)[static_cast<size_t>(i)];
    EXPECT_EQ(row->index, i);
    const Type64 value = row->GetL(names::Value);
    EXPECT_NE(value % 3, 1);
    EXPECT_GT(value, previous);
    previous = value;
  }
  EXPECT_EQ(FirstRowByKey(table, StrToType64(u"Key"), 1), nullptr);
  EXPECT_EQ(FirstRowByKey(table, StrToType64(u"Key"), 2)->GetL(names::Value), 2);
  EXPECT_EQ(DistinctKeyCount(table, StrToType64(u"Key")), 2);
  EXPECT_EQ(DeleteRows(table, {}), 0);
  DeleteObject1C(table);
}

TEST(DistinctKeys, CountedTheSameOnSmallAndLargeNodes) {
  for (int64_t rows : {5, 40}) {
    ValueTable* table = NewValueTable(u"Key");
    for (int64_t i = 0; i < rows; ++i) {
      ValueTreeRow* row = table->AddRow(-1);
      if (i % 4 != 0) row->SetL(StrToType64(u"Key"), i % 4 == 1 ? EmptyString : StrToType64(u"k"));
    }
    // Never-written cells and "" are one key; "k" another.
    EXPECT_EQ(DistinctKeyCount(table, StrToType64(u"Key")), 2) << rows;
    DeleteObject1C(table);
  }
}

}  // namespace
