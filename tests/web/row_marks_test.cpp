// Marks of table rows: the first mark of a group, clearing, the test for marked rows, turning
// marks into a flag column, marking from a flag column and the lists of the current tab.
#include <gtest/gtest.h>

#include "runtime/unique_strings.h"
#include "web/row_marks.h"
#include "web/session_tab_store.h"
#include "web_test_support.h"

using namespace kovra;
using kovra::testing::LoadedContext;

namespace {

// A tab table with rows of every kind that share it with the marks.
class MarksTable : public ::testing::Test {
 protected:
  void SetUp() override { tab_ = NewTabPropertiesTable(); }
  void TearDown() override { DeleteObject1C(tab_); }
  // Appends without looking for an existing row of the same property, so rows keep the order of
  // the calls and a group can hold several. Tests rely on that order when they read a row back by
  // its index.
  void Row(AStrView property, AStrView value, AStrView ui, AStrView type = u"", AStrView name = u"") {
    ValueTreeRow* row = AppendTableRow(tab_);
    SetCellText(row, names::Property, property);
    SetCellText(row, names::Value, value);
    SetCellText(row, names::UI, ui);
    SetCellText(row, names::Type, type);
    SetCellText(row, names::Name, name);
  }
  // The index counts Row calls from 0 and is not checked against the row count.
  AStr ValueOf(int64_t i) const { return CellText((*tab_->rows)[static_cast<size_t>(i)], names::Value); }

  ValueTable* tab_ = nullptr;
};

// Table order decides: "a" comes first but its Value is empty, so the next Goods row answers, and
// the all-rows mark is returned like any other UI. An unknown group and a null table both give an
// empty string.
TEST_F(MarksTable, FirstMarkedUiOfAGroup) {
  Row(u"Goods", u"", u"a");  // cleared
  Row(u"Goods", u"1", u"chall");
  Row(u"Goods", u"1", u"b");
  Row(u"Other", u"1", u"c");
  EXPECT_EQ(GetMarkedPropertyUI(tab_, u"Goods"), u"chall");
  EXPECT_EQ(GetMarkedPropertyUI(tab_, u"Other"), u"c");
  EXPECT_EQ(GetMarkedPropertyUI(tab_, u"None"), u"");
  EXPECT_EQ(GetMarkedPropertyUI(nullptr, u"Goods"), u"");
}

TEST_F(MarksTable, ClearTouchesOnlySetMarks) {
  Row(u"Goods", u"1", u"a");
  Row(u"Goods", u"1", u"chall");
  Row(u"Other", u"1", u"c");
  Row(u"Owner", u"-", u"uuid", u"Catalog", u"Goods");  // a link
  Row(u"Flag", u"1", u"");                             // a bound value
  Row(u"chall", u"1", u"");                            // counts by its Property
  // The result is the number of marks emptied, here rows 0 and 1. The rows themselves stay in the
  // table, so the indexes below still hold.
  EXPECT_EQ(ClearMarkProperties(tab_, u"Goods"), 2);
  EXPECT_EQ(ValueOf(0), u"");
  EXPECT_EQ(ValueOf(2), u"1");
  // An empty group name takes the marks of every group. The link keeps its "-" and Flag keeps its
  // 1, because its UI is empty and its Property is not "chall".
  EXPECT_EQ(ClearMarkProperties(tab_, u""), 2);  // Other and the "chall" row
  EXPECT_EQ(ValueOf(2), u"");
  EXPECT_EQ(ValueOf(3), u"-");
  EXPECT_EQ(ValueOf(4), u"1");
  EXPECT_EQ(ValueOf(5), u"");
  EXPECT_EQ(ClearMarkProperties(tab_, u""), 0);
}

TEST_F(MarksTable, MarkedRowsNeedAFilledUiAndValue) {
  // Each of these two rows lacks one half: Flag has a value but no UI, Goods has a UI but no
  // value.
  Row(u"Flag", u"1", u"");
  Row(u"Goods", u"", u"a");
  EXPECT_FALSE(HasMarkedRows(tab_));
  Row(u"Owner", u"-", u"uuid");  // any non-empty value counts, links included
  EXPECT_TRUE(HasMarkedRows(tab_));
  EXPECT_FALSE(HasMarkedRows(nullptr));
}

// Adds a data table with rows a, b and c and no Marked column, so a flag read as "1" also shows
// that ApplyMarksToTable supplied the column.
class ApplyMarks : public MarksTable {
 protected:
  void SetUp() override {
    MarksTable::SetUp();
    data_ = NewValueTable(u"Ref,Type,Name");
    for (const char16_t* ref : {u"a", u"b", u"c"}) SetCellText(AppendTableRow(data_), names::Ref, ref);
  }
  void TearDown() override {
    DeleteObject1C(data_);
    MarksTable::TearDown();
  }
  AStr Flag(int64_t i) const { return (*data_->rows)[static_cast<size_t>(i)]->GetSByName(u"Marked"); }

  ValueTable* data_ = nullptr;
};

TEST_F(ApplyMarks, AllRowsMarkFlagsEveryRowAndStops) {
  Row(u"Goods", u"1", u"chall");
  Row(u"Goods", u"1", u"x");  // not taken after the all-rows mark
  Row(u"Goods", u"1", u"b");
  // The last three arguments are the add mode, whether old flags are emptied first, and whether
  // the group's marks are cleared afterwards. The result is true when the all-rows mark was met.
  // Add mode 1 would append a row for x, yet the count stays 3.
  EXPECT_TRUE(ApplyMarksToTable(tab_, data_, u"Goods", u"Ref", u"Marked", 1, false, true));
  EXPECT_EQ(data_->RowCount(), 3);
  for (int64_t i = 0; i < 3; ++i) EXPECT_EQ(Flag(i), u"1");
  for (int64_t i = 0; i < 3; ++i) EXPECT_EQ(ValueOf(i), u"");  // all three marks cleared
}

TEST_F(ApplyMarks, RowMarksFlagTheirRowsAndAddModesAppendTheRest) {
  Row(u"Goods", u"1", u"b", u"Catalog", u"Goods");
  Row(u"Goods", u"1", u"z", u"Catalog", u"Goods");
  Row(u"Goods", u"", u"c");     // cleared: not taken
  Row(u"Other", u"1", u"a");    // another group
  // False because the group has no all-rows mark, not because nothing was flagged: row b is.
  EXPECT_FALSE(ApplyMarksToTable(tab_, data_, u"Goods", u"Ref", u"Marked", 0, false, false));
  EXPECT_EQ(data_->RowCount(), 3);  // add mode 0: no row for z
  EXPECT_EQ(Flag(0), u"");
  EXPECT_EQ(Flag(1), u"1");
  EXPECT_EQ(Flag(2), u"");
  EXPECT_EQ(ValueOf(0), u"1");  // not cleared

  // Works on the marks the call above left set. Row b is flagged again and z, which matches no
  // Ref, becomes row 3 with its Type and Name copied.
  EXPECT_FALSE(ApplyMarksToTable(tab_, data_, u"Goods", u"Ref", u"Marked", 2, true, true));
  ASSERT_EQ(data_->RowCount(), 4);
  const ValueTreeRow* added = (*data_->rows)[3];
  EXPECT_EQ(added->GetSByName(u"Ref"), u"z");
  EXPECT_EQ(added->GetSByName(u"Type"), u"Catalog");
  EXPECT_EQ(added->GetSByName(u"Name"), u"Goods");
  EXPECT_EQ(Flag(3), u"1");
  EXPECT_EQ(ValueOf(0), u"");
  EXPECT_EQ(ValueOf(3), u"1");  // another group's mark stays
}

TEST_F(ApplyMarks, ResetEmptiesFlagsFirst) {
  // The column has to exist before row 0 can be given the old flag that the reset must remove.
  data_->AddMissingColumns(u"Marked");
  (*data_->rows)[0]->SetLByName(u"Marked", 1);
  Row(u"Goods", u"1", u"c");
  ApplyMarksToTable(tab_, data_, u"Goods", u"Ref", u"Marked", 1, true, false);
  EXPECT_EQ(Flag(0), u"");
  EXPECT_EQ(Flag(2), u"1");
  // Add mode 1 copies no Type or Name.
  Row(u"Goods", u"1", u"n", u"Catalog", u"Goods");
  // The mark for c is still set, since the call before did not clear; only n lacks a row and is
  // appended at index 3.
  ApplyMarksToTable(tab_, data_, u"Goods", u"Ref", u"Marked", 1, false, false);
  ASSERT_EQ(data_->RowCount(), 4);
  EXPECT_EQ((*data_->rows)[3]->GetSByName(u"Type"), u"");
}

using TabMarks = LoadedContext;

TEST_F(TabMarks, ListsReadBarsAsDotsAndSkipTheAllRowsMark) {
  EXPECT_TRUE(context_->ListMarkedRows(u"Goods").empty());  // no tab yet
  Ask(u"S1");
  ValueTable* tab = context_->CurrentTabProperties;
  SetTabProperty(tab, u"Goods", u"1", u"Catalog|Goods|x", u"", u"");
  SetTabProperty(tab, u"Goods", u"1", u"chall", u"", u"");
  SetTabProperty(tab, u"Goods", u"", u"old", u"", u"");
  SetTabProperty(tab, u"Goods", u"1", u"y", u"", u"");
  // The list keeps "chall" and leaves out the cleared "old"; only the numbered lookup below passes
  // over the all-rows mark.
  EXPECT_EQ(context_->ListMarkedRows(u"Goods"), (StringList{u"Catalog.Goods.x", u"chall", u"y"}));
  EXPECT_EQ(context_->GetNthMarkedRow(u"Goods", 1), u"Catalog.Goods.x");
  // Numbers start at 1 and count row marks only, so 2 is y although y stands third in the list.
  // Numbers outside 1 to 2 give an empty string.
  EXPECT_EQ(context_->GetNthMarkedRow(u"Goods", 2), u"y");
  EXPECT_EQ(context_->GetNthMarkedRow(u"Goods", 3), u"");
  EXPECT_EQ(context_->GetNthMarkedRow(u"Goods", 0), u"");
  // The properties table is still there; an empty CurrentTab alone makes both lookups come back
  // empty.
  context_->CurrentTab.clear();
  EXPECT_TRUE(context_->ListMarkedRows(u"Goods").empty());
  EXPECT_EQ(context_->GetNthMarkedRow(u"Goods", 1), u"");
}

TEST_F(TabMarks, MarkRowsFromColumnNeverClears) {
  Ask(u"S1");
  SetTabProperty(context_->CurrentTabProperties, u"Goods", u"1", u"b", u"", u"");
  ValueTable* data = NewValueTable(u"Ref,Check");
  const struct {
    const char16_t* ref;
    // Holds a number or a string: 1 and "yes" mark their row, 0 and the empty string do not.
    Type64 check;
  } rows[] = {{u"a", 1}, {u"b", 0}, {u"c", EmptyString}, {u"d", StrToType64(u"yes")}};
  for (const auto& r : rows) {
    ValueTreeRow* row = AppendTableRow(data);
    SetCellText(row, names::Ref, r.ref);
    row->SetLByName(u"Check", r.check);
  }
  context_->MarkRowsFromColumn(data, u"Goods", u"Ref", u"Check");
  // b was marked beforehand and stays so despite its 0. It comes first because its row already
  // existed; a and d follow in data order.
  EXPECT_EQ(context_->ListMarkedRows(u"Goods"), (StringList{u"b", u"a", u"d"}));
  context_->MarkRowsFromColumn(data, u"Goods", u"Ref", u"Missing");  // no such column: nothing
  EXPECT_EQ(context_->ListMarkedRows(u"Goods").size(), 3u);
  DeleteObject1C(data);
}

}  // namespace
