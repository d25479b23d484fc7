// Tables, trees and rows: columns from comma lists, rows at positions, cells by key, position and
// name with unknown columns both ways, owned objects, tree levels, copies and single-row finds.
#include <gtest/gtest.h>

#include "support/error_text.h"

#include <functional>

#include "runtime/collections.h"
#include "runtime/exception.h"
#include "runtime/unique_strings.h"

using namespace kovra;

namespace {

// Columns are looked up by this word, not by raw text. Number-like names stay strings, so
// Key(u"0") differs from the plain integer 0, which getters take as a position.
Type64 Key(AStrView name) { return StrToType64(name); }

std::vector<AStr> ColumnNames(const ValueTreeRow* node) {
  std::vector<AStr> out;
  // A node may have no column list at all; that reads as no columns.
  if (node->Cols != nullptr) {
    for (const ValueTableColumn* c : *node->Cols) out.push_back(Type64ToStr(c->nameKey));
  }
  return out;
}

// Each row's cells in one column, as texts.
std::vector<AStr> Column(const ValueTreeRow* node, AStrView name) {
  std::vector<AStr> out;
  // GetSByName answers "" for an unknown column, so a wrong name here gives a list of empty texts
  // and no error.
  for (int64_t i = 0; i < node->RowCount(); ++i) out.push_back((*node->rows)[i]->GetSByName(name));
  return out;
}

// The table fixture: "Name,Value" with rows a=1, b=2; freed after the test.
class TableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    table = NewValueTable(u"Name,Value");
    for (const char16_t* name : {u"a", u"b"}) {
      ValueTreeRow* row = table->AddRow();
      // AddRow makes rows of kind KindValueTreeRow, so the table row kind is set by hand. The copy
      // test relies on it.
      row->kind = KindValueTableRow;
      row->SetS(names::Name, name);
      // The count already includes the new row, which gives the values 1 and 2.
      row->SetL(Key(u"Value"), table->RowCount());
    }
  }
  // Frees the table with its rows and the objects they own. A test must therefore delete just what
  // it made outside the table or stored with SetV.
  void TearDown() override { DeleteObject1C(table); }
  ValueTreeRow* Row(int64_t i) const { return (*table->rows)[i]; }
  ValueTreeRow* table = nullptr;
};

void ExpectIndexesMatchPositions(const ValueTreeRow* node) {
  for (int64_t i = 0; i < node->RowCount(); ++i) {
    // A row keeps no cells itself: it reads position index in its owner's columns. So index, owner
    // and the length of each column must agree after every insertion or deletion, or rows would
    // show each other's cells.
    EXPECT_EQ((*node->rows)[i]->index, i);
    EXPECT_EQ((*node->rows)[i]->owner, node);
  }
  for (const ValueTableColumn* c : *node->Cols) EXPECT_EQ(c->values.count, node->RowCount());
}

}  // namespace

TEST(ValueTable, ColumnsFromLists) {
  const struct {
    const char16_t* list;
    std::vector<AStr> table;
    std::vector<AStr> tree;
  } cases[] = {
      {u"Property,Value", {u"Property", u"Value"}, {u"Property", u"Value"}},
      {u"", {}, {}},
      {u"A,B,A", {u"A", u"B", u"A"}, {u"A", u"B"}},
      {u"A,,B", {u"A", u"", u"B"}, {u"A", u"", u"B"}},
  };
  // The same list goes to both constructors because they treat repeats differently: from "A,B,A" a
  // table keeps three columns and a tree two. An empty list gives no columns, but an empty name
  // between commas gives a column with an empty name.
  for (const auto& c : cases) {
    ValueTreeRow* table = NewValueTable(c.list);
    ValueTreeRow* tree = NewValueTree(c.list);
    EXPECT_EQ(table->kind, KindValueTable);
    EXPECT_EQ(tree->kind, KindValueTree);
    EXPECT_EQ(ColumnNames(table), c.table) << AStrToUtf8(c.list);
    EXPECT_EQ(ColumnNames(tree), c.tree) << AStrToUtf8(c.list);
    EXPECT_EQ(table->RowCount(), 0);
    EXPECT_NE(table->rows, nullptr);
    EXPECT_EQ(table->owner, nullptr);
    DeleteObject1C(table);
    DeleteObject1C(tree);
  }
}

TEST_F(TableTest, RowsAtPositions) {
  ValueTreeRow* first = table->AddRow(0);
  EXPECT_EQ(first->kind, KindValueTreeRow);
  EXPECT_EQ(Row(0), first);
  EXPECT_EQ(Column(table, u"Name"), (std::vector<AStr>{u"", u"a", u"b"}));
  // Position 5 is beyond the three rows present, so the row is appended and gets index 3.
  ValueTreeRow* last = table->AddRow(5);
  EXPECT_EQ(last->index, 3);
  ExpectIndexesMatchPositions(table);

  // The empty row put in at 0 has moved "a" to position 1, so this removes "a".
  table->DeleteRow(1);
  EXPECT_EQ(Column(table, u"Name"), (std::vector<AStr>{u"", u"b", u""}));
  ExpectIndexesMatchPositions(table);
  table->DeleteRow(3);  // not below the count: nothing
  EXPECT_EQ(table->RowCount(), 3);
  // A position past the end is ignored, but a negative one raises.
  EXPECT_EQ(ErrorOf([&] { table->DeleteRow(-1); }), u"List index out of bounds (-1)");

  // Removes the rows and their cells but keeps the columns, so the table can be filled again.
  table->DeleteAllRows();
  EXPECT_EQ(table->RowCount(), 0);
  EXPECT_EQ(ColumnNames(table), (std::vector<AStr>{u"Name", u"Value"}));
  ExpectIndexesMatchPositions(table);
}

TEST_F(TableTest, CellsByKeyPositionAndName) {
  ValueTreeRow* b = Row(1);
  EXPECT_EQ(b->GetS(names::Name), u"b");
  // A small plain integer is taken as a column position, a string word as a column name.
  EXPECT_EQ(b->GetS(0), u"b");
  EXPECT_EQ(b->GetL(1), 2);
  EXPECT_EQ(b->GetL(Key(u"Value")), 2);
  EXPECT_EQ(b->GetSByName(u"Value"), u"2");
  // Equal texts share one word, so the stored cell can be compared directly with Key(u"b").
  EXPECT_EQ(b->GetLByName(u"Name"), Key(u"b"));
  // The text setter converts as StrToType64 does, so a text shaped like a moment is stored as a
  // moment and not as a string.
  b->SetSByName(u"Value", u"2024-01-02 03:04:05");
  EXPECT_TRUE(IsMomentValue(b->GetL(1)));
  b->SetLByName(u"Value", 7);
  EXPECT_EQ(b->GetL(1), 7);
  // Setters find by name key only: a position is not a column for them.
  b->SetL(0, 99);
  EXPECT_EQ(b->GetS(0), u"b");
  EXPECT_EQ(Row(0)->GetS(names::Name), u"a");
}

TEST_F(TableTest, UnknownColumns) {
  ValueTreeRow* a = Row(0);
  const Type64 missing = Key(u"Missing");
  EXPECT_EQ(ErrorOf([&] { a->GetS(missing); }), u"Error in ValueTreeRow::GetS, LN = Missing");
  // With two columns the valid positions are 0 and 1, so 2 is the first that fails. The message
  // shows the column as text, here the number itself.
  EXPECT_EQ(ErrorOf([&] { a->GetS(2); }), u"Error in ValueTreeRow::GetS, LN = 2");
  EXPECT_EQ(ErrorOf([&] { a->GetL(missing); }), u"Error in ValueTreeRow::GetL, not found column LN = Missing");
  EXPECT_EQ(ErrorOf([&] { a->GetV(missing); }), u"Error index in ValueTreeRow::GetV");
  // Object getters raise by name as well, unlike GetSByName and GetLByName, which answer "" and 0.
  EXPECT_EQ(ErrorOf([&] { a->GetVByName(u"Missing"); }), u"Error index in ValueTreeRow::GetV");
  Array* array = NewArray();
  EXPECT_EQ(ErrorOf([&] { a->SetV(missing, array); }), u"Error index in ValueTreeRow::SetV");
  EXPECT_EQ(ErrorOf([&] { a->SetO(missing, array); }), u"Error index in ValueTreeRow::SetV");
  EXPECT_EQ(a->ownedObjects, nullptr);  // not handed over
  // SetO failed before taking ownership, so the array still belongs to the test.
  DeleteObject1C(array);

  // ErrorOf answers "(none)" when nothing was thrown. All four calls run in one lambda, so an
  // error in any of them would change that answer.
  EXPECT_EQ(ErrorOf([&] {
              a->SetS(missing, u"x");
              a->SetL(missing, 1);
              a->SetSByName(u"Missing", u"x");
              a->SetLByName(u"Missing", 1);
            }),
            u"(none)");
  EXPECT_EQ(a->GetSByName(u"Missing"), u"");
  EXPECT_EQ(a->GetLByName(u"Missing"), 0);
  EXPECT_EQ(a->GetSByName(u"name"), u"");  // names are case-sensitive
  EXPECT_EQ(Column(table, u"Name"), (std::vector<AStr>{u"a", u"b"}));

  // A table itself has no owner: its getters answer "" and 0.
  EXPECT_EQ(table->GetS(missing), u"");
  EXPECT_EQ(table->GetL(0), 0);
}

TEST_F(TableTest, ObjectCellsAndOwnedObjects) {
  ValueTreeRow* a = Row(0);
  Array* shared = NewArray();
  a->SetV(Key(u"Value"), shared);
  EXPECT_EQ(a->GetV(Key(u"Value")), shared);
  EXPECT_EQ(a->GetVByName(u"Value"), shared);
  // SetV stores the pointer without the object's kind, so GetV returns the object but the cell has
  // no type name to show as text.
  EXPECT_EQ(ObjectKindOf(a->GetL(1)), 0);
  EXPECT_EQ(a->GetS(1), u"");  // no kind bits, so no type name
  a->SetV(Key(u"Value"), nullptr);
  EXPECT_EQ(a->GetL(1), 0);
  // SetV leaves ownership with the caller. The cell was cleared first, so the row holds no
  // dangling pointer.
  DeleteObject1C(shared);

  // Handed over twice, listed once, freed once when the row goes (sanitizer-checked).
  ValueTreeRow* nested = NewValueTable(u"X");
  a->SetO(Key(u"Value"), nested);
  a->SetOByName(u"Value", nested);
  // Clearing the cell does not release the object: the row's owned list still holds it until the
  // row is deleted.
  a->SetO(Key(u"Value"), nullptr);
  ASSERT_NE(a->ownedObjects, nullptr);
  EXPECT_EQ(a->ownedObjects->size(), 1u);
  // Frees the nested table with its row. The row with "b" then moves up to position 0.
  table->DeleteRow(0);
  EXPECT_EQ(Row(0)->GetS(0), u"b");
}

TEST_F(TableTest, ColumnsAddedAndDeleted) {
  // Position -1 appends. The new column gets one zero cell for each existing row, which keeps its
  // length equal to the row count.
  ValueTableColumn* c = table->AddColumn(-1, Key(u"Extra"));
  EXPECT_EQ(c->kind, KindArray);
  EXPECT_EQ(c->values.count, 2);
  EXPECT_EQ(Row(1)->GetL(Key(u"Extra")), 0);
  // Putting a column in front shifts the positions of the others: Name moves from 0 to 1. A
  // duplicate name is accepted here.
  table->AddColumn(0, Key(u"Extra"));
  EXPECT_EQ(ColumnNames(table), (std::vector<AStr>{u"Extra", u"Name", u"Value", u"Extra"}));
  EXPECT_EQ(Row(1)->GetS(1), u"b");
  // There are four columns now, so 5 is out of range.
  EXPECT_EQ(ErrorOf([&] { table->AddColumn(5, Key(u"Z")); }), u"List index out of bounds (5)");

  ValueTableColumn* titled = table->AddColumnTitled(u"Sum", u"Number", u"Total", 12);
  EXPECT_EQ(titled->typeText, u"Number");
  EXPECT_EQ(titled->title, u"Total");
  EXPECT_EQ(titled->width, 12);

  table->DeleteColumn(Key(u"Extra"));  // both columns of that name
  EXPECT_EQ(ColumnNames(table), (std::vector<AStr>{u"Name", u"Value", u"Sum"}));
  // The columns are Name, Value, Sum at this point, so position 1 is Value.
  table->DeleteColumn(1);  // by position
  EXPECT_EQ(ColumnNames(table), (std::vector<AStr>{u"Name", u"Sum"}));
  // Names already present are skipped, and that is checked again after each addition: Sum exists,
  // the first Value is added, the second then finds it.
  table->AddMissingColumns(u"Sum,Value,Value");
  EXPECT_EQ(ColumnNames(table), (std::vector<AStr>{u"Name", u"Sum", u"Value"}));
  ExpectIndexesMatchPositions(table);
}

TEST_F(TableTest, ColumnToArrayAndFillValues) {
  Array* names = table->ColumnToArray(names::Name);
  EXPECT_EQ(StrConcatArray(names, u","), u"a,b");
  // An unknown column gives a new empty array, not null, so the caller has an array to delete in
  // both cases.
  Array* none = table->ColumnToArray(Key(u"Missing"));
  EXPECT_EQ(none->values.count, 0);
  DeleteObject1C(names);
  DeleteObject1C(none);

  // Names without a column are skipped without an error, so the 5 lands in Value alone.
  table->FillValues(5, u"Value,Missing,0");
  EXPECT_EQ(Column(table, u"Value"), (std::vector<AStr>{u"5", u"5"}));
  EXPECT_EQ(Column(table, u"Name"), (std::vector<AStr>{u"a", u"b"}));  // "0" is a name, not a position
}

TEST_F(TableTest, CopyAndTableOfColumns) {
  // An empty list means all columns. The copy is separate from the source and is freed by the
  // caller; its rows take over the kind of the source rows.
  ValueTreeRow* copy = table->Copy(u"");
  EXPECT_EQ(ColumnNames(copy), (std::vector<AStr>{u"Name", u"Value"}));
  EXPECT_EQ(Column(copy, u"Name"), (std::vector<AStr>{u"a", u"b"}));
  EXPECT_EQ(Column(copy, u"Value"), (std::vector<AStr>{u"1", u"2"}));
  for (const ValueTreeRow* row : *copy->rows) EXPECT_EQ(row->kind, KindValueTableRow);
  DeleteObject1C(copy);

  // Other does not exist in the source, yet the copy gets that column, with empty cells.
  ValueTreeRow* part = table->Copy(u"Value,Other");
  EXPECT_EQ(ColumnNames(part), (std::vector<AStr>{u"Value", u"Other"}));
  EXPECT_EQ(Column(part, u"Value"), (std::vector<AStr>{u"1", u"2"}));
  EXPECT_EQ(Column(part, u"Other"), (std::vector<AStr>{u"", u""}));
  DeleteObject1C(part);

  // Takes over the columns alone: an empty list again means all of them, but no rows are copied.
  ValueTreeRow* empty = table->NewTableOfColumns(u"");
  EXPECT_EQ(ColumnNames(empty), (std::vector<AStr>{u"Name", u"Value"}));
  EXPECT_EQ(empty->RowCount(), 0);
  DeleteObject1C(empty);
}

TEST_F(TableTest, CopyCellsFromMatchesColumnsByName) {
  ValueTreeRow* other = NewValueTable(u"Value,Unrelated,Value");
  ValueTreeRow* target = other->AddRow();
  target->SetL(Key(u"Unrelated"), 9);
  // The source row has Name and Value. Both columns called Value receive its 2, and Unrelated,
  // which has no match there, keeps its 9.
  target->CopyCellsFrom(Row(1));
  EXPECT_EQ(target->GetL(0), 2);
  EXPECT_EQ(target->GetL(1), 9);
  EXPECT_EQ(target->GetL(2), 2);
  DeleteObject1C(other);
}

TEST_F(TableTest, FindRowByValue) {
  EXPECT_EQ(table->FindRowByS(u"b", names::Name), Row(1));
  EXPECT_EQ(table->FindRowByName(Key(u"a")), Row(0));
  EXPECT_EQ(table->FindRowByS(u"c", names::Name), nullptr);
  EXPECT_EQ(table->FindRowByS(u"b", Key(u"Missing")), nullptr);
  // With the sorted flag on, the search is binary: keep the column ascending.
  ValueTableColumn* value = (*table->Cols)[1];
  value->sorted = 1;
  // The cells hold the integers 1 and 2. The search compares words, and the string "2" is a
  // different word from the integer 2.
  EXPECT_EQ(table->FindRowByS(u"2", Key(u"Value")), nullptr);  // the text "2" is a string
  Row(0)->SetS(Key(u"Value"), u"k1");
  Row(1)->SetS(Key(u"Value"), u"k2");
  // String words follow the numbers the strings were given, not the alphabet, so k1 may have the
  // larger word. Swapping the cells puts them in ascending order, and either row may then hold k2.
  // That is why the row found is checked by its text and not by its position.
  if (value->values.items[0] > value->values.items[1]) value->values.Exchange(0, 1);
  const ValueTreeRow* found = table->FindRowByS(u"k2", Key(u"Value"));
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->GetS(Key(u"Value")), u"k2");
}

TEST(ValueTree, LevelsParentsAndIndexes) {
  ValueTreeRow* tree = NewValueTree(u"Name,Kind");
  ValueTreeRow* top = tree->AddRow();
  top->SetS(names::Name, u"top");
  tree->AddColumn(-1, Key(u"Late"));  // added to the tree after its first row

  ValueTreeRow* child1 = top->AddRow();
  // Goes in before child1, which moves from index 0 to 1. Its cells must move with it, so both
  // names are set after the insertion and read back.
  ValueTreeRow* child0 = top->AddRow(0);
  EXPECT_EQ(ColumnNames(top), (std::vector<AStr>{u"Name", u"Kind", u"Late"}));
  child1->SetS(names::Name, u"one");
  child0->SetS(names::Name, u"zero");
  EXPECT_EQ(child1->owner, top);
  EXPECT_EQ(top->owner, tree);
  EXPECT_EQ(child0->index, 0);
  EXPECT_EQ(child1->index, 1);
  EXPECT_EQ(child1->GetS(names::Name), u"one");
  EXPECT_EQ(top->GetS(names::Name), u"top");  // its own cell lives in the tree's columns
  ExpectIndexesMatchPositions(top);

  // A grandchild's columns come from its owner at that moment; later columns are not added.
  top->AddColumn(-1, Key(u"Mid"));
  // The first child row gives child1 its column list, copied from top: Name, Kind, Late, Mid.
  // Later is added to the tree afterwards and does not reach it, even when a second row follows.
  ValueTreeRow* grandchild = child1->AddRow();
  tree->AddColumn(-1, Key(u"Later"));
  ValueTreeRow* second = child1->AddRow();
  EXPECT_EQ(ColumnNames(child1), (std::vector<AStr>{u"Name", u"Kind", u"Late", u"Mid"}));
  grandchild->SetS(Key(u"Mid"), u"deep");
  EXPECT_EQ(grandchild->GetS(3), u"deep");
  EXPECT_EQ(second->index, 1);
  EXPECT_EQ(ErrorOf([&] { grandchild->GetS(Key(u"Later")); }), u"Error in ValueTreeRow::GetS, LN = Later");

  // The array now belongs to the grandchild, two levels below top, so deleting child1 has to free
  // it on the way down.
  grandchild->SetO(Key(u"Mid"), NewArray());
  top->DeleteRow(1);  // frees child1 with its rows and their owned objects
  EXPECT_EQ(top->RowCount(), 1);
  EXPECT_EQ(child0->index, 0);
  EXPECT_EQ(top->GetS(names::Name), u"top");

  // Unlike DeleteAllRows this drops the columns too, but both lists stay allocated and empty.
  tree->ClearAll();
  EXPECT_EQ(tree->RowCount(), 0);
  EXPECT_EQ(tree->ColumnCount(), 0);
  EXPECT_NE(tree->rows, nullptr);
  EXPECT_NE(tree->Cols, nullptr);
  DeleteObject1C(tree);
}

TEST(ValueTree, TableInHolderMemory) {
  ValueTreeRow tree;
  InitValueTree(&tree);
  EXPECT_EQ(tree.kind, KindValueTree);
  tree.AddMissingColumns(u"Name");
  // Builds two levels below the holder. The inner row finds the Name column because its parent
  // took the tree's columns when the row was added.
  tree.AddRow()->AddRow()->SetO(names::Name, NewArrayStrings());
  // No explicit destruction: the holder's memory going away frees everything once.
}

TEST(ValueTableColumn, InitResetsTheRecord) {
  ValueTableColumn column;
  // Each field gets a value other than its initial one, so a field that the initialiser leaves out
  // would show.
  column.kind = 0;
  column.values.Add(1);
  column.sorted = 1;
  column.title = u"t";
  column.typeText = u"x";
  column.width = 3;
  InitValueTableColumn(&column);
  EXPECT_EQ(column.kind, KindArray);
  EXPECT_EQ(column.values.count, 0);
  EXPECT_EQ(column.sorted, 0);
  EXPECT_EQ(column.title, u"");
  EXPECT_EQ(column.typeText, u"");
  EXPECT_EQ(column.width, 0);
}

TEST(ValueTreeInsertRows, ABatchGoesInAtItsPlaceWithEmptyCellsAndKeyedLookupsFollow) {
  ValueTreeRow* table = NewValueTable(u"Key,Value");
  // Position -1 appends, so row i holds the key "k" followed by i.
  for (int i = 0; i < 20; ++i) table->AddRow(-1)->SetS(StrToType64(u"Key"), u"k" + IntToAStr(i));
  EXPECT_EQ(table->FirstRowByKey(StrToType64(u"Key"), StrToType64(u"k5")), (*table->rows)[5]);  // builds an index
  // Returns the position of the first new row. Three rows at 1 move k1 from 1 to 4 and k5 from 5
  // to 8, so a lookup index built earlier must be dropped or adjusted.
  EXPECT_EQ(table->InsertRows(1, 3), 1);
  ASSERT_EQ(table->RowCount(), 23);
  for (int64_t i = 0; i < table->RowCount(); ++i) EXPECT_EQ((*table->rows)[static_cast<size_t>(i)]->index, i);
  for (int64_t i = 1; i <= 3; ++i) EXPECT_EQ((*table->rows)[static_cast<size_t>(i)]->GetL(StrToType64(u"Key")), 0);
  EXPECT_EQ((*table->rows)[4]->GetS(StrToType64(u"Key")), u"k1");
  EXPECT_EQ(table->FirstRowByKey(StrToType64(u"Key"), StrToType64(u"k5")), (*table->rows)[8]);
  // There are 23 rows, so place 99 becomes 23, and the two new rows bring the count to 25.
  EXPECT_EQ(table->InsertRows(99, 2), 23) << "a place beyond the rows appends";
  EXPECT_EQ(table->RowCount(), 25);
  DeleteObject1C(table);
}
