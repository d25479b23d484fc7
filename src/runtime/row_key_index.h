// Keyed row lookups of a table: "the first row whose cells in one or two columns hold these
// values" (and "all such rows, in row order") answered by a hash index instead of a walk over
// the rows, with exactly the answers the walk gives.
//
// A node builds the index of a column pair the first time it is asked by that pair while it has
// at least kKeyIndexMinRows rows; smaller nodes are walked (their columns looked up once per
// walk). From then on the node keeps the index in step itself: rows added or deleted through
// AddRow, DeleteRow and DeleteAllRows, and cells written through the row setters, move the rows
// between their keys. Whatever changes cells or columns any other way (sorting, exchanging
// rows, filling or adding columns, loading a file into the node) drops the indexes, which are
// built again at the next lookup.
//
// Keys compare as words, except that a never-written cell (0) counts as the empty string, and
// a missing column reads as never-written cells.
#pragma once
#include <cstdint>
#include <vector>

#include "runtime/values.h"

namespace kovra {

struct ValueTreeRow;
struct ValueTableColumn;
struct RowKeyIndexes;

// Nodes with fewer rows are walked instead of indexed.
inline constexpr int64_t kKeyIndexMinRows = 16;

// The word a key compares as: 0 (never written) is the empty string.
inline Type64 KeyWord(Type64 value) { return value == 0 ? EmptyString : value; }

// The first child row of the node whose cells equal the values (second key 0: one column);
// null when none.
ValueTreeRow* FirstRowByKey(const ValueTreeRow* node, Type64 firstKey, Type64 firstValue,
                            Type64 secondKey = 0, Type64 secondValue = 0);
// Every such row, in row order, into out (emptied first).
void RowsByKey(const ValueTreeRow* node, std::vector<ValueTreeRow*>& out, Type64 firstKey,
               Type64 firstValue, Type64 secondKey = 0, Type64 secondValue = 0);

// The number of distinct words in the column's cells (a never-written cell counts as ""): the
// number of keys of the column's index on a large node, counted by a walk on a small one.
int64_t DistinctKeyCount(const ValueTreeRow* node, Type64 key);

// ---- Upkeep, called by the node's own operations ----
// A row was added (its index already final, every later row renumbered).
void KeyIndexesRowAdded(ValueTreeRow* node, ValueTreeRow* row);
// A row is about to be deleted (its index and the later ones not yet renumbered).
void KeyIndexesRowDeleting(ValueTreeRow* node, ValueTreeRow* row);
// Every row is gone; the columns stay.
void KeyIndexesAllRowsDeleted(ValueTreeRow* node);
// The cell of the row in the column changes from its current word to the new one.
void KeyIndexesCellChanging(ValueTreeRow* node, ValueTreeRow* row, const ValueTableColumn* column,
                            Type64 newValue);
// Cells or columns changed in a way the index does not follow: the indexes are dropped.
void DropKeyIndexes(ValueTreeRow* node);

// Number of indexes the node holds now (for tests).
int64_t KeyIndexCount(const ValueTreeRow* node);

}  // namespace kovra
