// The table element writer: the header row and the data rows of one Table element of a page's
// form tree as answer parameters below the table's key. Each cell is a small group of keys
// (text, alignment, width, indentation, row picture, mark, row and sort links as anchors), and a
// cell the user may edit is written as a field widget. The form-tree writer calls it for every
// Table element after it has written the element's own keys and built its ColumnsTable.
#pragma once
#include <cstdint>

#include "runtime/astr.h"
#include "runtime/collections.h"

namespace kovra {

class TWebContext;

// Writes the table under tableKey. Arguments, in order: the context, the table key, the data
// table (rows in display order), the element's parsed properties (WithoutMarked, Onetab,
// ColumnUI, ColumnNameForMarked), the table's name (its marks, piece state and cell properties
// are named by it), the ColumnsTable (columns "Name,Description,DataType,Format,WidthColumn,
// Align,ShowTotals,KindField,Values,ColumnVariantsList,ColumnTypeFieldEnter", one row per shown
// column in display order), the number of rows of the whole table (0: the data
// table's), OnePart ("0": the data table is the whole table and the current piece is chosen
// here; otherwise it holds only the current piece), the without-header flag, the 1-based piece
// number and the rows per piece (both read when OnePart is not "0"). Returns 1.
// Besides the answer parameters it may add one error row (a piece larger than a piece may be)
// and declares the tab properties of editable cells.
int WriteTableElement(TWebContext& context, AStrView tableKey, ValueTable* data,
                      const Structure* properties, AStrView tableName, const ValueTable* columns,
                      int64_t totalRows, AStrView onePart, bool withoutHeader,
                      int64_t pieceNumber, int64_t rowsPerPiece);

}  // namespace kovra
