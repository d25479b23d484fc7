// Keyed row lookups: the index of a large table answers exactly as a walk from the top, through
// duplicate keys, rows added and deleted anywhere, cells rewritten, rows exchanged and sorted,
// columns added and removed, and a file loaded into the table again.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "runtime/collections.h"
#include "runtime/row_key_index.h"
#include "runtime/table_file.h"
#include "runtime/table_operations.h"
#include "runtime/unique_strings.h"
#include "support/temp_folder.h"

using namespace kovra;
using kovra::testing::TempFolder;

namespace {

// Equal texts give equal words, which is what lets cells and keys be compared without reading the
// texts.
Type64 Key(AStrView name) { return StrToType64(name); }

// The rows a walk from the top finds, as the index promises to answer: cells compared as words,
// 0 counting as the empty string, a missing column reading as 0.
std::vector<ValueTreeRow*> Walk(const ValueTreeRow* node, Type64 firstKey, Type64 firstValue,
                                Type64 secondKey, Type64 secondValue) {
  // The plain reference answer for the index, in row order. A secondKey of 0 means there is no
  // second condition.
  std::vector<ValueTreeRow*> found;
  const ValueTableColumn* first = node->ColumnByKey(firstKey);
  const ValueTableColumn* second = secondKey == 0 ? nullptr : node->ColumnByKey(secondKey);
  for (int64_t i = 0; i < node->RowCount(); ++i) {
    ValueTreeRow* row = (*node->rows)[i];
    // Column values are stored by row position, so entry i belongs to row i. Adding, moving or
    // deleting a row has to shift both together.
    const Type64 a = first == nullptr ? 0 : first->values.items[i];
    const Type64 b = second == nullptr ? 0 : second->values.items[i];
    // KeyWord maps 0 and EmptyString to the same word, so a never-written cell matches a search
    // for the empty text.
    if (KeyWord(a) != KeyWord(firstValue)) continue;
    if (secondKey != 0 && KeyWord(b) != KeyWord(secondValue)) continue;
    found.push_back(row);
  }
  return found;
}

class RowKeyIndexTest : public ::testing::Test {
 protected:
  void SetUp() override {
    table_ = NewValueTable(u"Session,Tab,Other");
    session_ = Key(u"Session");
    tab_ = Key(u"Tab");
    other_ = Key(u"Other");
    // Small pools, so that keys repeat; 0 is a never-written cell, EmptyString the text "".
    for (const char16_t* text : {u"s1", u"s2", u"s3"}) sessions_.push_back(Key(text));
    sessions_.push_back(0);
    sessions_.push_back(EmptyString);
    for (const char16_t* text : {u"1", u"2", u"x"}) tabs_.push_back(Key(text));
    tabs_.push_back(0);
    tabs_.push_back(EmptyString);
  }
  void TearDown() override { DeleteObject1C(table_); }

  Type64 Pick(const std::vector<Type64>& pool) { return pool[random_() % pool.size()]; }
  ValueTreeRow* RandomRow() { return (*table_->rows)[random_() % table_->RowCount()]; }

  ValueTreeRow* AddRow(int64_t position) {
    ValueTreeRow* row = table_->AddRow(position);
    row->kind = KindValueTableRow;
    // One row in four leaves the cell unwritten, in addition to the 0 and EmptyString that the
    // pool can supply, so empty keys are frequent.
    if (random_() % 4 != 0) row->SetL(session_, Pick(sessions_));
    if (random_() % 4 != 0) row->SetL(tab_, Pick(tabs_));
    // Not part of the looked-up keys. It gives SwapRows and MoveRow a value by which to find their
    // rows, and sorting an order unrelated to the keys.
    row->SetL(other_, static_cast<Type64>(random_() % 1000));
    return row;
  }

  // Every lookup by one column and by both agrees with the walk.
  void ExpectIndexAgrees() {
    // Five session values and five tab values make 5 single and 25 paired lookups. Each is asked
    // for the first row and for the full list, so both the choice of rows and their order are
    // compared.
    for (Type64 s : sessions_) {
      const std::vector<ValueTreeRow*> bySession = Walk(table_, session_, s, 0, 0);
      EXPECT_EQ(table_->FirstRowByKey(session_, s), bySession.empty() ? nullptr : bySession[0]);
      std::vector<ValueTreeRow*> rows;
      table_->RowsByKey(rows, session_, s);
      EXPECT_EQ(rows, bySession);
      for (Type64 t : tabs_) {
        const std::vector<ValueTreeRow*> both = Walk(table_, session_, s, tab_, t);
        ASSERT_EQ(table_->FirstRowByKey(session_, s, tab_, t), both.empty() ? nullptr : both[0]);
        // The same vector is passed again without clearing, so RowsByKey must replace its
        // contents; appending would fail the comparison.
        table_->RowsByKey(rows, session_, s, tab_, t);
        ASSERT_EQ(rows, both);
      }
    }
  }

  ValueTreeRow* table_ = nullptr;
  Type64 session_ = 0, tab_ = 0, other_ = 0;
  std::vector<Type64> sessions_, tabs_;
  // A fixed seed repeats the same sequence on every run, so a failing step number can be
  // reproduced.
  std::mt19937 random_{7};
};

TEST_F(RowKeyIndexTest, SmallTablesAreWalkedLargeOnesIndexed) {
  // One row short of the limit: lookups work but leave no index behind. The row added below
  // reaches the limit, and the next lookups build one index per combination of columns asked for.
  for (int i = 0; i < kKeyIndexMinRows - 1; ++i) AddRow(-1);
  ExpectIndexAgrees();
  EXPECT_EQ(KeyIndexCount(table_), 0);
  AddRow(-1);
  ExpectIndexAgrees();
  EXPECT_EQ(KeyIndexCount(table_), 2);  // (Session) and (Session, Tab)
}

// Random changes are applied one at a time, with all lookups compared after each. The indexes thus
// already exist when the next change comes, and a change that fails to update or drop them shows
// up at once.
TEST_F(RowKeyIndexTest, AgreesWithTheWalkThroughEveryChange) {
  TempFolder folder;
  ASSERT_TRUE(folder.ok());
  for (int i = 0; i < 40; ++i) AddRow(-1);
  for (int step = 0; step < 1500; ++step) {
    // The width of each range below is its share in percent, and the parity of the number picks
    // between two variants within a range.
    const int what = static_cast<int>(random_() % 100);
    SCOPED_TRACE("step " + std::to_string(step) + " change " + std::to_string(what));
    // Under 20 rows a row is always added. This keeps the table from running empty, where the
    // random row picks below would divide by zero, and refills it after DeleteAllRows.
    if (table_->RowCount() < 20 || what < 20) {
      // The +1 lets the position equal the row count, which inserts behind the last row.
      AddRow(what % 2 == 0 ? -1 : static_cast<int64_t>(random_() % (table_->RowCount() + 1)));
    } else if (what < 35) {
      table_->DeleteRow(static_cast<int64_t>(random_() % table_->RowCount()));
    } else if (what < 50) {
      RandomRow()->SetL(what % 2 == 0 ? session_ : tab_, Pick(what % 2 == 0 ? sessions_ : tabs_));
    } else if (what < 58) {
      // This and the next two ranges write the same key cells through the other setters, since
      // each of them must keep the indexes right.
      RandomRow()->SetS(session_, Type64ToStr(Pick(sessions_)));
    } else if (what < 64) {
      RandomRow()->SetSByName(u"Tab", Type64ToStr(Pick(tabs_)));
    } else if (what < 70) {
      RandomRow()->SetLByName(u"Session", Pick(sessions_));
    } else if (what < 78) {
      RandomRow()->CopyCellsFrom(RandomRow());
    } else if (what < 81) {
      table_->SwapRows(u"Other", Type64ToStr(RandomRow()->GetL(other_)),
                       Type64ToStr(RandomRow()->GetL(other_)));
    } else if (what < 83) {
      table_->MoveRow(u"Other", Type64ToStr(RandomRow()->GetL(other_)), what % 2 == 0 ? -1 : 1);
    } else if (what < 85) {
      SortRows(table_, what % 2 == 0 ? u"Tab,Session" : u"Other");
    } else if (what < 86) {
      table_->FillValues(Pick(tabs_), u"Tab");
    } else if (what < 88) {
      // A second column of the same name in front: lookups now read that one.
      table_->AddColumn(0, session_);
      // The new column is still unwritten, so each row now matches an empty session. An index
      // built on the old column would give other rows.
      ExpectIndexAgrees();
      (*table_->rows)[0]->SetL(session_, Pick(sessions_));
      ExpectIndexAgrees();
      // Lookups fall back to the original column, whose values must be found again by the check at
      // the end of the step.
      table_->DeleteColumn(0);
    } else if (what < 90) {
      // The table saved and loaded again over itself.
      const AStr path = folder.Path("table.sft");
      ASSERT_EQ(SaveTableToFile(table_, path), 1);
      LoadTableFromFile(table_, path, u"Session,Tab,Other");
    } else if (what < 91) {
      table_->DeleteAllRows();
    } else if (what < 92) {
      GroupRowsDistinct(table_, u"Session,Tab,Other");
    } else {
      ValueTreeRow* row = RandomRow();
      // Two writes in a row without a lookup between them: the pair index must cope with a row
      // that changes both parts of its key.
      row->SetL(tab_, Pick(tabs_));
      row->SetL(session_, Pick(sessions_));
    }
    ExpectIndexAgrees();
    // A failed ASSERT inside ExpectIndexAgrees only leaves that function, so the loop has to be
    // ended here.
    if (::testing::Test::HasFatalFailure()) return;
  }
}

TEST_F(RowKeyIndexTest, AMissingColumnReadsAsEmptyCells) {
  for (int i = 0; i < 20; ++i) AddRow(-1);
  const Type64 missing = Key(u"Missing");
  // A missing column reads as 0 in each row, which equals the empty text, so all rows match and
  // the first one is the answer.
  EXPECT_EQ(table_->FirstRowByKey(missing, EmptyString), (*table_->rows)[0]);
  // The condition on the missing column holds for all rows, so the session alone decides.
  EXPECT_EQ(table_->FirstRowByKey(missing, 0, session_, Key(u"s2")),
            Walk(table_, session_, Key(u"s2"), 0, 0).front());
  EXPECT_EQ(table_->FirstRowByKey(missing, Key(u"s1")), nullptr);
}

TEST(RowKeyIndex, RowsOfATreeRow) {
  ValueTreeRow* tree = NewValueTree(u"Name,Value");
  ValueTreeRow* parent = tree->AddRow();
  std::vector<ValueTreeRow*> named;
  for (int i = 0; i < 30; ++i) {
    // Every third child goes to the front, so row order differs from the order of creation. The
    // child of i = 27 is inserted there last and ends up first; it is "odd" and therefore the
    // answer to the lookup of that name below.
    ValueTreeRow* child = parent->AddRow(i % 3 == 0 ? 0 : -1);
    child->SetS(names::Name, i % 2 == 0 ? u"even" : u"odd");
  }
  parent->RowsByKey(named, names::Name, Key(u"even"));
  EXPECT_EQ(named.size(), 15u);
  EXPECT_EQ(parent->FirstRowByKey(names::Name, Key(u"odd")),
            Walk(parent, names::Name, Key(u"odd"), 0, 0).front());
  EXPECT_EQ(tree->FirstRowByKey(names::Name, Key(u"even")), nullptr);  // only its own rows
  DeleteObject1C(tree);
}

}  // namespace
