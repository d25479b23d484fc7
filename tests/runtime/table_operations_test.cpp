// Row searches, copies, single-row changes, sorting and grouping of tables.
#include <gtest/gtest.h>

#include "support/test_values.h"

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

#include "runtime/collections.h"
#include "runtime/exception.h"
#include "runtime/table_operations.h"

using namespace kovra;

namespace {

// A ValueTable of the columns with one row per list of cell texts (set through SetS).
ValueTreeRow* MakeTable(AStrView columns, std::initializer_list<std::initializer_list<const char16_t*>> rows) {
  // Cells are filled by position: the d-th text goes to the d-th column. A list may be shorter
  // than the column list, which leaves the later cells unset, but it must not be longer, because
  // the column index is not checked here.
  ValueTreeRow* table = NewValueTable(columns);
  for (const auto& cells : rows) {
    ValueTreeRow* row = table->AddRow(-1);
    // Positions checks for this kind on each found row, so tables meant for the search tests have
    // it set here rather than relying on AddRow.
    row->kind = KindValueTableRow;
    int64_t d = 0;
    for (const char16_t* text : cells) row->SetS((*table->Cols)[static_cast<size_t>(d++)]->nameKey, text);
  }
  return table;
}

// The position is not checked, so callers keep it between 0 and RowCount() - 1. The result points
// at the table's own record, which lets tests compare record identity before and after an
// operation.
ValueTreeRow* RowAt(const ValueTreeRow* table, int64_t position) {
  return (*table->rows)[static_cast<size_t>(position)];
}

// The texts of one column, top to bottom.
std::vector<AStr> ColumnTexts(const ValueTreeRow* table, AStrView column) {
  // Cells are read as text whatever they hold, so an integer column can be compared too: the words
  // -5 and 9 come back as "-5" and "9".
  std::vector<AStr> texts;
  for (int64_t r = 0; r < table->RowCount(); ++r) texts.push_back(RowAt(table, r)->GetSByName(column));
  return texts;
}

// Turns literals into the same vector type that ColumnTexts and ColumnNames return, so one
// comparison covers both the length and the order.
std::vector<AStr> Texts(std::initializer_list<const char16_t*> list) {
  return std::vector<AStr>(list.begin(), list.end());
}

// The rows an Array of found rows refers to, as positions; the Array is freed.
std::vector<int64_t> Positions(Array* found) {
  // The position comes from the row's own index field and is not counted here, so a stale index
  // would show up as a wrong search result.
  std::vector<int64_t> positions;
  for (int64_t i = 0; i < found->values.count; ++i) {
    EXPECT_EQ(ObjectKindOf(found->values.items[i]), KindValueTableRow);
    positions.push_back(static_cast<const ValueTreeRow*>(found->values.GetV(i))->index);
  }
  // The positions are copied out before the list is freed. Tests go on searching the same table
  // afterwards, so freeing the list must leave the rows alone.
  FreeArray(found);
  return positions;
}

// Column names are kept as 64-bit keys, so each one is turned back into text. The names come out
// in column order.
std::vector<AStr> ColumnNames(const ValueTreeRow* table) {
  std::vector<AStr> names;
  for (int64_t d = 0; d < table->ColumnCount(); ++d) names.push_back(Type64ToStr((*table->Cols)[d]->nameKey));
  return names;
}

// Runs the action and hands back the text of a raised Exception. If nothing is raised, the fixed
// text at the end is returned, so a missing exception fails the comparison with a readable
// message. Exceptions of other types pass through.
AStr Message(const std::function<void()>& action) {
  try {
    action();
  } catch (const Exception& e) {
    return e.Message();
  }
  return u"(nothing raised)";
}

// ---- Searching ----

TEST(TableSearch, FindRowsByColumnValuesInRowOrder) {
  TableHolder t(MakeTable(u"Session,Tab,Value", {{u"s1", u"t1", u"a"},
                                                   {u"s2", u"t1", u"b"},
                                                   {u"s1", u"t2", u"c"},
                                                   {u"s1", u"t1", u"d"},
                                                   {u"s2", u"t2", u"e"}}));
  // Names and values pair up by position, and a row must match each pair. Row 1 shares only the
  // tab t1 and row 2 only the session s1, so just 0 and 3 remain.
  EXPECT_EQ(Positions(t->FindRowsBy2(u"Session,Tab", StrToType64(u"s1"), StrToType64(u"t1"))),
            (std::vector<int64_t>{0, 3}));
  EXPECT_EQ(Positions(t->FindRowsBy2(u"Session,Tab", StrToType64(u"s2"), StrToType64(u"t2"))),
            (std::vector<int64_t>{4}));
  EXPECT_EQ(Positions(t->FindRowsBy1(u"Session", StrToType64(u"s1"))), (std::vector<int64_t>{0, 2, 3}));
  EXPECT_EQ(Positions(t->FindRowsBy3(u"Session,Tab,Value", StrToType64(u"s1"), StrToType64(u"t2"),
                                     StrToType64(u"c"))),
            (std::vector<int64_t>{2}));
  // A missing column or a value no cell holds finds nothing.
  EXPECT_TRUE(Positions(t->FindRowsBy1(u"Missing", StrToType64(u"s1"))).empty());
  EXPECT_TRUE(Positions(t->FindRowsBy1(u"Session", StrToType64(u"s9"))).empty());
  // The session s2 exists in rows 1 and 4, but a match on one of the two columns is not enough.
  EXPECT_TRUE(Positions(t->FindRowsBy2(u"Session,Tab", StrToType64(u"s2"), StrToType64(u"t9"))).empty());
  // Values compare as words: the string "1" is not the integer 1.
  EXPECT_TRUE(Positions(t->FindRowsBy1(u"Session", 1)).empty());

  // The HasRows calls take the same column lists and values but answer with a bool, so there is no
  // Array to free.
  EXPECT_TRUE(t->HasRowsBy1(u"Tab", StrToType64(u"t2")));
  EXPECT_FALSE(t->HasRowsBy2(u"Session,Tab", StrToType64(u"s2"), StrToType64(u"x")));
  EXPECT_TRUE(t->HasRowsBy3(u"Session,Tab,Value", StrToType64(u"s2"), StrToType64(u"t1"), StrToType64(u"b")));
}

TEST(TableSearch, EmptyFilterAndFailures) {
  TableHolder t(MakeTable(u"A", {{u"x"}, {u"y"}}));
  // A filter without entries sets no condition, so both rows come back. The structure lives on the
  // stack and needs InitMap and its kind set before it is passed on.
  Structure empty;
  InitMap(&empty);
  empty.kind = KindStructure;
  EXPECT_EQ(Positions(t->FindRows(&empty)), (std::vector<int64_t>{0, 1}));

  TableHolder bare(NewValueTable(u""));
  // A table without columns raises even for the empty filter that matched everything above. The
  // next two calls give the same FindRows text, so callers of HasRowsBy1 and CopyRowsBy1 meet this
  // error under that name.
  EXPECT_EQ(Message([&] { bare->FindRows(&empty); }), u"Error ValueTreeRow::FindRows - Cols->Count==0");
  EXPECT_EQ(Message([&] { bare->HasRowsBy1(u"A", 0); }), u"Error ValueTreeRow::FindRows - Cols->Count==0");
  EXPECT_EQ(Message([&] { bare->CopyRowsBy1(u"A", u"x"); }), u"Error ValueTreeRow::FindRows - Cols->Count==0");
  // Fewer names than values: the index error of the filter structure.
  EXPECT_NE(Message([&] { t->FindRowsBy2(u"A", 1, 2); }).find(u"GetL"), AStr::npos);
}

TEST(TableSearch, CopyRowsMakesAnOwnedTableOfAllColumns) {
  TableHolder t(MakeTable(u"Type,Name,Moment", {{u"Doc", u"a", u"2024-01-02 03:04:05"},
                                                 {u"Cat", u"b", u"2024-01-02 03:04:05"},
                                                 {u"Doc", u"c", u"2023-01-01 00:00:00"}}));
  // The copy is a table of its own that needs its own holder. The search names one column, yet the
  // copy carries all three.
  TableHolder one(t->CopyRowsBy1(u"Type", u"Doc"));
  EXPECT_EQ(one->kind, KindValueTable);
  EXPECT_EQ(ColumnNames(one), Texts({u"Type", u"Name", u"Moment"}));
  EXPECT_EQ(ColumnTexts(one, u"Name"), Texts({u"a", u"c"}));
  EXPECT_EQ(RowAt(one, 0)->kind, KindValueTableRow);
  // The value text goes through StrToType64, so a moment text finds moment cells.
  TableHolder two(t->CopyRowsBy2(u"Type,Moment", u"Doc", u"2024-01-02 03:04:05"));
  // Rows 0 and 1 share the moment, and only row 0 is also a Doc.
  EXPECT_EQ(ColumnTexts(two, u"Name"), Texts({u"a"}));
  TableHolder three(t->CopyRowsBy3(u"Type,Name,Moment", u"Cat", u"b", u"2024-01-02 03:04:05"));
  EXPECT_EQ(ColumnTexts(three, u"Name"), Texts({u"b"}));
  // No match gives an empty table that still has its three columns, so callers can read the layout
  // without a special case.
  TableHolder none(t->CopyRowsBy1(u"Type", u"Nothing"));
  EXPECT_EQ(none->RowCount(), 0);
  EXPECT_EQ(none->ColumnCount(), 3);
}

TEST(TableSearch, FindOrAddRowAndLookup) {
  TableHolder t(MakeTable(u"Key,Value", {{u"a", u"1"}}));
  // No row has the key b yet, so a row is added and its Key cell filled. The same call further
  // down must find that record and leave the row count at 2.
  ValueTreeRow* added = t->FindOrAddRow(u"b", u"Key");
  EXPECT_EQ(t->RowCount(), 2);
  EXPECT_EQ(added->GetSByName(u"Key"), u"b");
  EXPECT_EQ(t->FindOrAddRow(u"b", u"Key"), added);
  EXPECT_EQ(t->RowCount(), 2);
  // No such column: a row is added every time and nothing is set.
  ValueTreeRow* blank = t->FindOrAddRow(u"z", u"Missing");
  EXPECT_EQ(t->RowCount(), 3);
  // The cells of a new row start as 0, and with no matching column the searched value is not
  // written anywhere.
  EXPECT_EQ(blank->GetL(0), 0);

  added->SetSByName(u"Value", u"2");
  EXPECT_EQ(t->LookupS(u"b", u"Key", u"Value"), u"2");
  EXPECT_EQ(t->LookupS(u"a", u"Key", u"Value"), u"1");
  // An unknown key, an unknown result column and an unknown search column all give an empty text
  // and no exception, so the caller cannot tell them apart from an empty cell.
  EXPECT_EQ(t->LookupS(u"x", u"Key", u"Value"), u"");
  EXPECT_EQ(t->LookupS(u"a", u"Key", u"Missing"), u"");
  EXPECT_EQ(t->LookupS(u"a", u"Missing", u"Value"), u"");
}

// ---- Changing ----

TEST(TableChange, DeleteRowsWhereRemovesAdjacentMatches) {
  // The matches stand at 1, 2 and 4: two neighbours and the last row. A loop that steps forward
  // after each deletion would miss row 2, because it slides into the place of row 1.
  TableHolder t(MakeTable(u"K,N", {{u"x", u"1"}, {u"y", u"2"}, {u"y", u"3"}, {u"x", u"4"}, {u"y", u"5"}}));
  EXPECT_EQ(t->DeleteRowsWhere(StrToType64(u"y"), u"K"), 3);
  EXPECT_EQ(ColumnTexts(t, u"N"), Texts({u"1", u"4"}));
  // The row with N = 4 started at position 3. Its index must be renumbered to 1 once rows before
  // it are gone.
  EXPECT_EQ(RowAt(t, 1)->index, 1);
  EXPECT_EQ(t->DeleteRowsWhere(StrToType64(u"q"), u"K"), 0);
  // Unlike FindRowsBy1, which finds nothing for an unknown column, deletion raises.
  EXPECT_EQ(Message([&] { t->DeleteRowsWhere(0, u"Missing"); }),
            u"Error in ValueTreeRow::GetL, not found column LN = Missing");
}

TEST(TableChange, SwapAndMoveExchangeCellsNotRecords) {
  // The Obj cells are left unset here; the first row then gets an Array that its record owns.
  TableHolder t(MakeTable(u"K,V,Obj", {{u"a", u"1"}, {u"b", u"2"}, {u"c", u"3"}}));
  ValueTreeRow* first = RowAt(t, 0);
  Array* owned = NewArray();
  first->SetOByName(u"Obj", owned);

  // The rows are named by their key values, and V changes places along with K, so whole rows are
  // exchanged and not just the key cells.
  EXPECT_TRUE(t->SwapRows(u"K", u"a", u"c"));
  EXPECT_EQ(ColumnTexts(t, u"K"), Texts({u"c", u"b", u"a"}));
  EXPECT_EQ(ColumnTexts(t, u"V"), Texts({u"3", u"2", u"1"}));
  // The record stays first and keeps its owned object; the object's cell moved with the row.
  EXPECT_EQ(RowAt(t, 0), first);
  ASSERT_NE(first->ownedObjects, nullptr);
  EXPECT_EQ(first->ownedObjects->front(), owned);
  EXPECT_EQ(RowAt(t, 2)->GetV(StrToType64(u"Obj")), owned);

  // Swapping a row with itself counts as success and changes nothing.
  EXPECT_TRUE(t->SwapRows(u"K", u"b", u"b"));
  EXPECT_EQ(ColumnTexts(t, u"K"), Texts({u"c", u"b", u"a"}));
  EXPECT_FALSE(t->SwapRows(u"K", u"b", u"zz"));
  EXPECT_FALSE(t->SwapRows(u"Missing", u"a", u"b"));

  // The order is now c, b, a. A move is refused when the target lies outside the table: from
  // position 1, a step of 2 would lead to 3, while the last row is 2.
  EXPECT_FALSE(t->MoveRow(u"K", u"c", -1));  // first row upwards
  EXPECT_FALSE(t->MoveRow(u"K", u"a", 1));   // last row downwards
  EXPECT_FALSE(t->MoveRow(u"K", u"b", 2));
  EXPECT_FALSE(t->MoveRow(u"K", u"nope", 1));
  // Checked after all the refused calls together, so neither the failed swaps nor the failed moves
  // may have touched a cell.
  EXPECT_EQ(ColumnTexts(t, u"K"), Texts({u"c", u"b", u"a"}));
  // A step of -1 exchanges b with its upper neighbour c. The next move then takes c from position
  // 1 to 2, past a.
  EXPECT_TRUE(t->MoveRow(u"K", u"b", -1));
  EXPECT_EQ(ColumnTexts(t, u"K"), Texts({u"b", u"c", u"a"}));
  EXPECT_TRUE(t->MoveRow(u"K", u"c", 1));
  EXPECT_EQ(ColumnTexts(t, u"K"), Texts({u"b", u"a", u"c"}));
  EXPECT_EQ(ColumnTexts(t, u"V"), Texts({u"2", u"1", u"3"}));

  // A row without children has no column list.
  ASSERT_EQ(first->Cols, nullptr);
  // The row record has a null Cols, so both calls must report false before they look up a column.
  EXPECT_FALSE(first->SwapRows(u"K", u"a", u"b"));
  EXPECT_FALSE(first->MoveRow(u"K", u"a", 1));
}

// ---- Sorting ----

TEST(TableSort, DirectionsOfTheSortList) {
  struct Case {
    const char16_t* list;
    std::vector<AStr> order;
  };
  const std::vector<AStr> up = Texts({u"a", u"b", u"c"});
  const std::vector<AStr> down = Texts({u"c", u"b", u"a"});
  // Rules worth noting: the minus may stand before or after the name, the direction word is
  // accepted in either language and letter case, and two spaces before DESC leave the sort
  // ascending. An unknown key is skipped, so the Name after it still sorts.
  const Case cases[] = {
      {u"Name", up},         {u"Name DESC", down},  {u"-Name", down},      {u"Name-", down},
      {u"Name убыв", down},  {u"Name УБЫВ", down},  {u"Name Убыв", down},  {u"Name desc", down},
      {u"Name  DESC", up},   {u"Name ASC", up},     {u"Missing", down},    {u"", down},
      {u"Missing DESC,Name", up},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(AStrToUtf8(c.list));
    // Each case gets a fresh table, so the result of one sort list is not the starting order of
    // the next.
    TableHolder t(MakeTable(u"Name", {{u"c"}, {u"b"}, {u"a"}}));
    // Starting from c, b, a: an unknown key leaves the order as it is.
    SortRows(t, c.list);
    EXPECT_EQ(ColumnTexts(t, u"Name"), c.order);
  }
}

TEST(TableSort, IntegersByWordStringsByText) {
  TableHolder numbers(NewValueTable(u"N"));
  // SetL stores plain integers, which sort by value. The same digits stored as text sort by
  // character, so below "100" comes before "9".
  for (int64_t v : {10, 9, 100, -5}) numbers->AddRow(-1)->SetL(StrToType64(u"N"), v);
  SortRows(numbers, u"N");
  EXPECT_EQ(ColumnTexts(numbers, u"N"), Texts({u"-5", u"9", u"10", u"100"}));

  TableHolder texts(MakeTable(u"N", {{u"10"}, {u"9"}, {u"100"}}));
  SortRows(texts, u"N");
  EXPECT_EQ(ColumnTexts(texts, u"N"), Texts({u"10", u"100", u"9"}));
}

TEST(TableSort, SeveralKeysAndColumnsSharingAName) {
  TableHolder t(MakeTable(u"Kind,Name", {{u"b", u"x"}, {u"a", u"y"}, {u"b", u"z"}, {u"a", u"w"}}));
  // DESC belongs to the one key it follows. Kind stays ascending, and within each Kind the names
  // fall: y, w for a, then z, x for b.
  SortRows(t, u"Kind,Name DESC");
  EXPECT_EQ(ColumnTexts(t, u"Kind"), Texts({u"a", u"a", u"b", u"b"}));
  EXPECT_EQ(ColumnTexts(t, u"Name"), Texts({u"y", u"w", u"z", u"x"}));

  // Two columns named K are both keys, in column order.
  TableHolder twin(NewValueTable(u"K,K,Id"));
  // Each entry is first K, second K, Id. The row (0, 9) comes first by the first K; the other two
  // tie at 1 there, and the second K puts (1, 1) before (1, 2), so the ids end as 2, 1, 0.
  const int64_t cells[][3] = {{1, 2, 0}, {1, 1, 1}, {0, 9, 2}};
  for (const auto& row : cells) {
    ValueTreeRow* r = twin->AddRow(-1);
    // The cells are written by column position, because a name cannot pick one of two columns that
    // are both called K.
    for (size_t d = 0; d < 3; ++d) (*twin->Cols)[d]->values.items[r->index] = row[d];
  }
  SortRows(twin, u"K");
  EXPECT_EQ((*twin->Cols)[2]->values.items[0], 2);
  EXPECT_EQ((*twin->Cols)[2]->values.items[1], 1);
  EXPECT_EQ((*twin->Cols)[2]->values.items[2], 0);
}

TEST(TableSort, SmallTablesAndOwnedObjectsStayWithRecords) {
  // Tables with no row or one row have nothing to compare, and the sort must return with them
  // unchanged.
  TableHolder none(NewValueTable(u"N"));
  SortRows(none, u"N");
  EXPECT_EQ(none->RowCount(), 0);
  TableHolder one(MakeTable(u"N", {{u"z"}}));
  SortRows(one, u"N DESC");
  EXPECT_EQ(ColumnTexts(one, u"N"), Texts({u"z"}));

  TableHolder t(MakeTable(u"N,Obj", {{u"b"}, {u"a"}}));
  ValueTreeRow* first = RowAt(t, 0);
  Array* owned = NewArray();
  first->SetOByName(u"Obj", owned);
  SortRows(t, u"N");
  EXPECT_EQ(ColumnTexts(t, u"N"), Texts({u"a", u"b"}));
  // Sorting moves cells, not records, just as SwapRows does. The pointer to the Array ends in row
  // 1 beside "b", while the record now at row 0 still owns it. Code that frees by cell would pick
  // the wrong row.
  EXPECT_EQ(RowAt(t, 0), first);
  EXPECT_EQ(first->ownedObjects->front(), owned);
  EXPECT_EQ(RowAt(t, 1)->GetV(StrToType64(u"Obj")), owned);
}

TEST(TableSort, TreeNodeSortsItsOwnChildren) {
  TableHolder tree(NewValueTree(u"Name"));
  ValueTreeRow* parent = tree->AddRow(-1);
  parent->SetS(StrToType64(u"Name"), u"root");
  for (const char16_t* name : {u"b", u"c", u"a"}) parent->AddRow(-1)->SetS(StrToType64(u"Name"), name);
  // Given a node, the sort works on the children of that node. The level above has a single row,
  // which must keep its name.
  SortRows(parent, u"Name");
  EXPECT_EQ(ColumnTexts(parent, u"Name"), Texts({u"a", u"b", u"c"}));
  EXPECT_EQ(ColumnTexts(tree, u"Name"), Texts({u"root"}));
}

// Larger random tables: the result is ordered by the keys and every row's cells moved together.
TEST(TableSort, RandomTablesEndOrderedWithRowsIntact) {
  // A fixed seed repeats the same tables on each run, so a failing round can be reproduced.
  std::mt19937 random(7);
  for (int round = 0; round < 20; ++round) {
    const int64_t count = 1 + static_cast<int64_t>(random() % 400);
    TableHolder t(NewValueTable(u"A,B,Id"));
    std::vector<std::vector<int64_t>> before;
    for (int64_t r = 0; r < count; ++r) {
      ValueTreeRow* row = t->AddRow(-1);
      // A lies in 0 to 4 and B in -3 to 3, so ties are common in larger tables. The cast to a
      // signed type comes before the subtraction, as an unsigned result would wrap instead of
      // going negative. The third cell is the row number, which makes each row unique.
      const std::vector<int64_t> cells = {static_cast<int64_t>(random() % 5),
                                          static_cast<int64_t>(random() % 7) - 3, r};
      for (size_t d = 0; d < 3; ++d) (*t->Cols)[d]->values.items[row->index] = cells[d];
      before.push_back(cells);
    }
    SortRows(t, u"A,B DESC");
    std::vector<std::vector<int64_t>> after;
    for (int64_t r = 0; r < count; ++r) {
      after.push_back({(*t->Cols)[0]->values.items[r], (*t->Cols)[1]->values.items[r],
                       (*t->Cols)[2]->values.items[r]});
      EXPECT_EQ(RowAt(t, r)->index, r);
    }
    // Neighbours must rise in A, or share A with B not rising. The sequence (1, 3), (1, -2), (2,
    // 0) passes, while (1, -2), (1, 3) does not.
    for (int64_t r = 1; r < count; ++r) {
      const auto& p = after[r - 1];
      const auto& q = after[r];
      EXPECT_TRUE(p[0] < q[0] || (p[0] == q[0] && p[1] >= q[1])) << "round " << round << " row " << r;
    }
    // Sorting both lists removes the effect of the order, so equality means the same triples are
    // still there and no cell strayed to another row. It has to follow the neighbour check,
    // because it overwrites the order being tested.
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    EXPECT_EQ(before, after);
  }
}

// The quicksort written out step by step on (key, id) pairs, as a reference for where rows with
// equal keys end up: the sort is not stable, and the order of ties is part of its behaviour.
void ReferenceSort(std::vector<std::pair<int64_t, int64_t>>& v, int64_t low, int64_t high, bool descending) {
  // Compares by position and reads the pairs at the time of the call, so the pivot is always
  // whatever stands at c now. A descending sort only flips the sign, and equal keys stay 0 either
  // way.
  const auto compare = [&](int64_t p, int64_t q) {
    const int c = v[p].first < v[q].first ? -1 : (v[p].first > v[q].first ? 1 : 0);
    return descending ? -c : c;
  };
  // The pivot is kept as a position, not as a copied key, so c has to be moved whenever a swap
  // moves the pivot's record.
  int64_t c = (low + high) / 2;
  int64_t j = low;
  int64_t i = high;
  do {
    // The lower scan stops when it reaches the pivot position, even if later keys are smaller. The
    // flag remembers that j stands on the pivot, which matters if a swap follows.
    bool lowerOnPivot = j == c;
    if (!lowerOnPivot) {
      while (compare(j, c) < 0) {
        if (++j == c) {
          lowerOnPivot = true;
          break;
        }
      }
    }
    // The upper scan mirrors the lower one, moving down past greater keys until it meets a key
    // that is not greater or the pivot itself.
    bool upperOnPivot = i == c;
    if (!upperOnPivot) {
      while (compare(i, c) > 0) {
        if (--i == c) {
          upperOnPivot = true;
          break;
        }
      }
    }
    if (j > i) break;
    // Equal keys are not exchanged. Ties can still turn round: with keys 2, 2, 1 and ids 0, 1, 2
    // the pivot is position 1, positions 0 and 2 change places, and the ids end as 2, 1, 0.
    if (j < i && compare(j, i) > 0) {
      std::swap(v[j], v[i]);
      if (lowerOnPivot) {
        // The pivot's record has just moved from j to i, so c follows it. Otherwise later
        // comparisons would use a different key.
        c = i;
      } else if (upperOnPivot) {
        c = j;
      }
    }
    // Both ends step inwards whether or not a swap took place, so the loop comes to an end even
    // when the keys are equal.
    ++j;
    --i;
  } while (j <= i);
  // By now j is greater than i, so the two remaining ranges do not overlap. An element between
  // them is already in place.
  if (j < high) ReferenceSort(v, j, high, descending);
  if (i > low) ReferenceSort(v, low, i, descending);
}

TEST(TableSort, EqualKeysEndWhereTheQuicksortPutsThem) {
  std::mt19937 random(3);
  for (int round = 0; round < 40; ++round) {
    const int64_t count = 2 + static_cast<int64_t>(random() % 200);
    // With 1 to 6 different keys in 2 to 201 rows, ties are frequent; with a single key, every row
    // is a tie.
    const int64_t distinct = 1 + static_cast<int64_t>(random() % 6);
    const bool descending = round % 2 == 1;
    TableHolder t(NewValueTable(u"K,Id"));
    std::vector<std::pair<int64_t, int64_t>> expected;
    for (int64_t r = 0; r < count; ++r) {
      ValueTreeRow* row = t->AddRow(-1);
      const int64_t key = static_cast<int64_t>(random() % distinct);
      (*t->Cols)[0]->values.items[row->index] = key;
      (*t->Cols)[1]->values.items[row->index] = r;
      // The reference list starts with the same keys and ids in the same order as the table. The
      // place of ties depends on the starting order, so the two must not differ.
      expected.emplace_back(key, r);
    }
    ReferenceSort(expected, 0, count - 1, descending);
    SortRows(t, descending ? u"K DESC" : u"K");
    for (int64_t r = 0; r < count; ++r) {
      // The first difference ends the test, since the rows after a misplaced one would mostly
      // repeat the same failure.
      ASSERT_EQ((*t->Cols)[0]->values.items[r], expected[r].first) << "round " << round << " row " << r;
      ASSERT_EQ((*t->Cols)[1]->values.items[r], expected[r].second) << "round " << round << " row " << r;
    }
  }
}

// A column mixing integers and digit strings orders inconsistently (text against word); the
// sort must still stay inside the table and keep every row.
TEST(TableSort, MixedColumnStaysInBounds) {
  std::mt19937 random(11);
  TableHolder t(NewValueTable(u"V,Id"));
  for (int64_t r = 0; r < 300; ++r) {
    ValueTreeRow* row = t->AddRow(-1);
    // The number is stored either as an integer or as its digit text, picked by a second random
    // draw, so both forms of one number can occur.
    const int64_t n = static_cast<int64_t>(random() % 50);
    (*t->Cols)[0]->values.items[row->index] = random() % 2 == 0 ? n : StrToType64(IntToAStr(n));
    (*t->Cols)[1]->values.items[row->index] = r;
  }
  SortRows(t, u"V");
  // No order is asserted for V. Only the ids are collected, and once sorted they must read 0 to
  // 299, which a lost or doubled row would break.
  std::vector<int64_t> ids((*t->Cols)[1]->values.items, (*t->Cols)[1]->values.items + 300);
  std::sort(ids.begin(), ids.end());
  for (int64_t r = 0; r < 300; ++r) EXPECT_EQ(ids[r], r);
}

// ---- Grouping ----

TEST(TableGroup, GroupsInFirstRowOrderWithSums) {
  TableHolder t(NewValueTable(u"Kind,Amount,Note"));
  struct Row {
    const char16_t* kind;
    int64_t amount;
    const char16_t* note;
  };
  // Group a sums 1 + 3 = 4 and group b sums 2 - 7 = -5, so a negative total is covered as well.
  for (const Row& r : {Row{u"a", 1, u"x"}, Row{u"b", 2, u"y"}, Row{u"a", 3, u"z"}, Row{u"b", -7, u"w"}}) {
    ValueTreeRow* row = t->AddRow(-1);
    row->SetS(StrToType64(u"Kind"), r.kind);
    row->SetL(StrToType64(u"Amount"), r.amount);
    row->SetS(StrToType64(u"Note"), r.note);
  }
  ValueTreeRow* firstRecord = RowAt(t, 0);
  // Only the listed columns survive, group columns before sum columns, so Note disappears. The
  // record of the first row stays in use for the first group.
  GroupRows(t, u"Kind", u"Amount");
  EXPECT_EQ(ColumnNames(t), Texts({u"Kind", u"Amount"}));
  EXPECT_EQ(ColumnTexts(t, u"Kind"), Texts({u"a", u"b"}));
  EXPECT_EQ(RowAt(t, 0)->GetLByName(u"Amount"), 4);
  EXPECT_EQ(RowAt(t, 1)->GetLByName(u"Amount"), -5);
  EXPECT_EQ(RowAt(t, 0), firstRecord);
  EXPECT_EQ((*t->Cols)[0]->title, u"");
}

TEST(TableGroup, DistinctBothRolesAndEmptyLists) {
  TableHolder t(MakeTable(u"Kind,Name,Note", {{u"a", u"1", u"x"}, {u"b", u"2", u"y"}, {u"a", u"1", u"z"},
                                               {u"a", u"2", u"q"}}));
  // Rows are equal only if the whole pair matches: (a, 1) occurs twice and collapses, while (a, 2)
  // stays although both its values occur elsewhere.
  GroupRowsDistinct(t, u"Kind,Name");
  EXPECT_EQ(ColumnNames(t), Texts({u"Kind", u"Name"}));
  EXPECT_EQ(ColumnTexts(t, u"Kind"), Texts({u"a", u"b", u"a"}));
  EXPECT_EQ(ColumnTexts(t, u"Name"), Texts({u"1", u"2", u"2"}));

  // A column named in both lists is a group column and a sum column.
  TableHolder both(NewValueTable(u"N"));
  for (int64_t v : {5, 5, 6}) both->AddRow(-1)->SetL(StrToType64(u"N"), v);
  GroupRows(both, u"N", u"N");
  // Asserted first, because the cells are read by column position. Column 0 holds the group values
  // 5 and 6, and column 1 the sums 5 + 5 = 10 and 6.
  ASSERT_EQ(both->ColumnCount(), 2);
  EXPECT_EQ((*both->Cols)[0]->values.items[0], 5);
  EXPECT_EQ((*both->Cols)[1]->values.items[0], 10);
  EXPECT_EQ((*both->Cols)[1]->values.items[1], 6);

  // Nothing listed: one group, no column.
  TableHolder bare(MakeTable(u"Kind", {{u"a"}, {u"b"}, {u"c"}}));
  ValueTreeRow* firstRecord = RowAt(bare, 0);
  // Without group columns no row differs from another, so all three fall into one group, which
  // keeps the first record.
  GroupRows(bare, u"", u"");
  EXPECT_EQ(bare->RowCount(), 1);
  EXPECT_EQ(bare->ColumnCount(), 0);
  EXPECT_EQ(RowAt(bare, 0), firstRecord);
}

// The surplus row records go with their owned objects (a leak would fail the sanitizer run),
// while the kept records keep theirs.
TEST(TableGroup, SurplusRowsAreDestroyedWithTheirObjects) {
  TableHolder t(MakeTable(u"Kind,Obj", {{u"a"}, {u"a"}, {u"b"}, {u"a"}}));
  Array* kept = NewArray();
  RowAt(t, 0)->SetOByName(u"Obj", kept);
  // Each row owns an Array of its own, so each dropped row has something to release.
  for (int64_t r = 1; r < 4; ++r) RowAt(t, r)->SetOByName(u"Obj", NewArray());
  GroupRowsDistinct(t, u"Kind");
  EXPECT_EQ(ColumnTexts(t, u"Kind"), Texts({u"a", u"b"}));
  // The Obj column is not in the group list, yet the record still owns its Array: ownership hangs
  // on the record, not on the column.
  EXPECT_EQ(RowAt(t, 0)->ownedObjects->front(), kept);
  // Exactly one object here means that the second kept row did not take over the objects of
  // dropped rows.
  EXPECT_EQ(RowAt(t, 1)->ownedObjects->size(), 1u);
}

}  // namespace
