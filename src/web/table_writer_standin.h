// Minimal stand-in for the table element writer; replaced by the table writer.
// The form-tree writer calls WriteTableElement after it has written a Table element's own keys
// (and, for a table shown in pieces, its piece buttons) and built its ColumnsTable; the real
// writer writes the header row and the data rows below the table key. This stand-in writes
// nothing.
#pragma once
#include <cstdint>

#include "runtime/astr.h"
#include "runtime/collections.h"

namespace kovra {

class TWebContext;

// Arguments, in order: the context, the table key, the data table, the element's properties,
// the table name, the ColumnsTable, the total number of rows, OnePart ("0": the data table
// holds the whole table), the without-header flag, the 1-based piece number and the rows per
// piece. Returns 1.
int WriteTableElement(TWebContext& context, AStrView tableKey, ValueTable* data,
                      const Structure* properties, AStrView tableName, const ValueTable* columns,
                      int64_t totalRows, AStrView onePart, bool withoutHeader,
                      int64_t pieceNumber, int64_t rowsPerPiece);

}  // namespace kovra
