// Pieces of long tables: which rows of a table the current tab shows. The state lives in three
// properties of the tab per table T: "pda:" + T (the table's row count when its pieces were set
// up), "pds:" + T (rows per piece; "" or "0" is the login's CountRowsPerOnePieceData) and
// "pdn:" + T (the piece shown, from 0). The browser posts the last two; an "Update" action
// empties all three.
#include <cstdint>
#include <limits>

#include "runtime/builtins_strings.h"
#include "runtime/str_to_number.h"
#include "web/session_tab_store.h"
#include "web/web_context.h"

namespace kovra {

namespace {

constexpr char16_t kPieceTotal[] = u"pda:";
constexpr char16_t kPieceSize[] = u"pds:";
constexpr char16_t kPieceNumber[] = u"pdn:";

}  // namespace

int64_t TWebContext::DefineDataTablePiece(AStrView tableName, int64_t totalRows,
                                          int64_t& firstRow) {
  ValueTable* tab = CurrentTabProperties;
  const AStr name(tableName);
  const AStr totalProperty = kPieceTotal + name;
  const AStr sizeProperty = kPieceSize + name;
  const AStr numberProperty = kPieceNumber + name;
  firstRow = 0;

  if (totalRows <= CountRowsPerOnePieceData) {
    // The table fits into one piece: it is shown whole and its piece state is forgotten.
    SetTabProperty(tab, totalProperty, u"", u"", u"", u"");
    SetTabProperty(tab, sizeProperty, u"", u"", u"", u"");
    SetTabProperty(tab, numberProperty, u"", u"", u"", u"");
    return totalRows - 1;
  }

  if (Find(name, u".") > 0) {
    AddErrorRow(u"error in the function parameter Define Data-Table name with dot!", u"");
  }
  int64_t size = CountRowsPerOnePieceData;
  if (StrToNumber(GetTabProperty(tab, totalProperty, u"")) == totalRows) {
    const int64_t posted = StrToNumber(GetTabProperty(tab, sizeProperty, u""));
    if (posted != 0) size = posted;
  } else {
    // A first showing or a changed table starts again at the first piece of the login's size.
    SetTabProperty(tab, totalProperty, IntToString(totalRows), u"", u"", u"");
    SetTabProperty(tab, sizeProperty, IntToString(size), u"", u"", u"");
    SetTabProperty(tab, numberProperty, u"", u"", u"", u"");
  }

  int64_t last = totalRows;
  if (size > 0 && size < totalRows) {
    int64_t piece = StrToNumber(GetTabProperty(tab, numberProperty, u""));
    // A piece whose first row, or the row after it, lies beyond the integer range is no piece
    // of this table: the first piece is shown.
    if (piece > (std::numeric_limits<int64_t>::max() - size) / size) piece = 0;
    firstRow = piece * size;
    if (firstRow + size <= last) last = firstRow + size;
  }
  return last - 1;
}

}  // namespace kovra
