// Whole-table operations by cell values: sorting the rows of a node by a list of columns and
// grouping a table's rows with sums. The row searches and the single-row changes are methods of
// ValueTreeRow (value_tree.h); their bodies live in table_operations.cpp as well.
//
// Both operations work on the node's own columns and rows (a table, a tree root, or a tree row
// with children), and both exchange cell values, not row records: every row record keeps its
// position, index, owned objects and child rows, and only the values in the node's columns move.
#pragma once

#include <vector>

#include "runtime/astr.h"
#include "runtime/value_tree.h"

namespace kovra {

// Sorts the node's rows in place by a comma list of items (empty parts kept, nothing trimmed).
// An item is a column name, ascending, unless:
//   - it holds "-" anywhere: the column named by the item without its "-", descending;
//   - else it holds a blank: the column named by the text before the first blank, descending
//     when the text after that blank is exactly "DESC" or, upper-cased, "УБЫВ".
// So "Name DESC", "-Name" and "Name убыв" are descending, "Name desc" is ascending. Every column
// bearing a listed name is a key (in column order); names no column bears are skipped. Cells
// compare by CompareType64. The quicksort is not stable: rows that compare equal are never
// exchanged with each other, but may move relative to each other. Fewer than two rows, or no
// key column, change nothing.
void SortRows(ValueTreeRow* node, AStrView sortList);

// Reduces the node to one row per distinct combination of the group columns' cells (compared as
// words), in the order of each combination's first row; the sum columns' cells of a group's rows
// are added as raw 64-bit words (two's complement), so only integer sums are exact. The node's
// columns become new ones: the group columns, then the sum columns (a column named in both lists
// serves both), each with the same name key; other columns go. The first G row records show the
// G groups; the later row records are destroyed with their owned objects. With no group column
// every row falls into one group. A node without a column list is left as it is.
void GroupRows(ValueTreeRow* node, AStrView groupColumns, AStrView sumColumns);
// Deletes every row of the node whose entry in doomed (by position) is true, with its cells,
// rows, columns and owned objects, in one pass over the rows and cells: the cost does not grow
// with the number of rows deleted. The node's key indexes are dropped. Returns how many went.
int64_t DeleteRows(ValueTreeRow* node, const std::vector<bool>& doomed);

// GroupRows with no sum column: one row per distinct combination.
void GroupRowsDistinct(ValueTreeRow* node, AStrView groupColumns);

}  // namespace kovra
