// Pieces of long tables: the rows of the current piece, the piece state kept in the tab, and
// posted piece numbers and sizes that are not usable.
#include <gtest/gtest.h>

#include "runtime/unique_strings.h"
#include "web/session_tab_store.h"
#include "web_test_support.h"

using namespace kovra;
using kovra::testing::LoadedContext;

namespace {

class DataTablePieces : public LoadedContext {
 protected:
  void SetUp() override {
    LoadedContext::SetUp();
    Ask(u"S1");
  }
  // "first-last" of the piece of table T.
  std::string Piece(int64_t total, AStrView table = u"T") {
    int64_t first = -7;
    const int64_t last = context_->DefineDataTablePiece(table, total, first);
    return std::to_string(first) + "-" + std::to_string(last);
  }
  AStr State(AStrView property) { return GetTabProperty(context_->CurrentTabProperties, property, u""); }
  void Post(AStrView property, AStrView value) {
    SetTabProperty(context_->CurrentTabProperties, property, value, u"", u"", u"");
  }
};

TEST_F(DataTablePieces, AShortTableIsWholeAndForgetsItsState) {
  Post(u"pda:T", u"250");
  Post(u"pds:T", u"50");
  Post(u"pdn:T", u"2");
  EXPECT_EQ(Piece(100), "0-99");  // exactly one piece of the login's size
  EXPECT_EQ(State(u"pda:T"), u"");
  EXPECT_EQ(State(u"pds:T"), u"");
  EXPECT_EQ(State(u"pdn:T"), u"");
  EXPECT_EQ(Piece(0), "0--1");  // an empty table: no row
}

TEST_F(DataTablePieces, PiecesFollowThePostedNumberAndSize) {
  EXPECT_EQ(Piece(250), "0-99");
  EXPECT_EQ(State(u"pda:T"), u"250");
  EXPECT_EQ(State(u"pds:T"), u"100");
  EXPECT_EQ(State(u"pdn:T"), u"");
  Post(u"pdn:T", u"2");
  EXPECT_EQ(Piece(250), "200-249");  // the last piece is cut at the end
  Post(u"pdn:T", u"9");
  EXPECT_EQ(Piece(250), "900-249");  // past the end: no row
  Post(u"pds:T", u"50");
  Post(u"pdn:T", u"1");
  EXPECT_EQ(Piece(250), "50-99");
  Post(u"pds:T", u"0");
  EXPECT_EQ(Piece(250), "100-199");  // "0" is the login's size
  // A changed table starts again with the first piece of the login's size.
  Post(u"pds:T", u"50");
  EXPECT_EQ(Piece(251), "0-99");
  EXPECT_EQ(State(u"pda:T"), u"251");
  EXPECT_EQ(State(u"pds:T"), u"100");
  EXPECT_EQ(State(u"pdn:T"), u"");
  // A piece size larger than the table shows it whole.
  Post(u"pds:T", u"1000");
  Post(u"pdn:T", u"3");
  EXPECT_EQ(Piece(251), "0-250");
}

TEST_F(DataTablePieces, UnusablePostedNumbersGiveTheFirstPiece) {
  Piece(250);
  const struct {
    const char16_t* number;
    const char16_t* size;
    const char* piece;
  } cases[] = {
      {u"-3", u"", "0-99"},
      {u"abc", u"", "0-99"},
      {u"2", u"-50", "200-249"},     // a negative size reads as 0: the login's size
      {u"2", u"5o", "200-249"},
      {u"9223372036854775807", u"", "0-99"},
      {u"99999999999999999999999", u"", "0-99"},
      {u"92233720368547759", u"100", "0-99"},   // the first row overflows
      {u"92233720368547758", u"100", "0-99"},   // the row after the piece overflows
      {u"92233720368547757", u"100", "9223372036854775700-249"},  // past the end, no overflow
      {u"1", u"9223372036854775807", "0-249"},  // one piece holds the table
      {u"3", u"99999999999999999999", "0-249"},
      {u"4611686018427387904", u"2", "0-1"},
      {u"2", u"4611686018427387904", "0-249"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(AStrToUtf8(c.number) + " / " + AStrToUtf8(c.size));
    Post(u"pdn:T", c.number);
    Post(u"pds:T", c.size);
    EXPECT_EQ(Piece(250), c.piece);
  }
}

TEST_F(DataTablePieces, ADottedNameIsReportedOncePerCallAndStillPaged) {
  EXPECT_EQ(Piece(250, u"a.b"), "0-99");
  ASSERT_EQ(context_->ErrorsTable->RowCount(), 1);
  EXPECT_EQ(CellText((*context_->ErrorsTable->rows)[0], names::Error),
            u"error in the function parameter Define Data-Table name with dot!");
  Post(u"pdn:a.b", u"1");
  EXPECT_EQ(Piece(250, u"a.b"), "100-199");
  EXPECT_EQ(context_->ErrorsTable->RowCount(), 2);
  Piece(50, u"a.b");  // a short table is not paged and not reported
  EXPECT_EQ(context_->ErrorsTable->RowCount(), 2);
}

TEST_F(DataTablePieces, TablesKeepTheirOwnState) {
  Piece(250, u"A");
  Piece(300, u"B");
  Post(u"pdn:A", u"1");
  EXPECT_EQ(Piece(250, u"A"), "100-199");
  EXPECT_EQ(Piece(300, u"B"), "0-99");
}

}  // namespace
