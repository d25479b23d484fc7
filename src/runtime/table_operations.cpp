// Table operations by cell values: the row searches, copies, single-row changes of ValueTreeRow,
// and the sort and grouping of whole nodes.
#include "runtime/table_operations.h"

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <vector>

#include "runtime/builtins_strings.h"
#include "runtime/exception.h"
#include "runtime/row_key_index.h"
#include "runtime/string_list.h"

namespace kovra {

namespace {


using ArrayHolder = std::unique_ptr<Array, void (*)(Array*)>;

ArrayHolder Hold(Array* array) { return ArrayHolder(array, FreeArray); }

// Exchanges every cell of rows a and b in all of the node's columns.
void ExchangeRowCells(ValueTreeRow* node, int64_t a, int64_t b) {
  DropKeyIndexes(node);
  for (ValueTableColumn* column : *node->Cols) column->values.Exchange(a, b);
}

// The position of the row holding the value in the first column with the name key (binary
// search when the column is sorted, else the first from the top); -1 when none.
int64_t FindRowPosition(const ValueTreeRow* node, Type64 key, Type64 value) {
  const ValueTableColumn* column = node->ColumnByKey(key);
  if (column == nullptr) return -1;
  const int64_t at = column->Find(value);
  return at < node->RowCount() ? at : -1;
}

// Copies each row of the Array into a new table of the node's columns.
ValueTreeRow* CopyFoundRows(const ValueTreeRow* node, Array* found) {
  const ArrayHolder holder = Hold(found);
  ValueTreeRow* table = node->NewTableOfColumns(u"");
  for (int64_t i = 0; i < found->values.count; ++i) {
    ValueTreeRow* row = table->AddRow(-1);
    row->kind = KindValueTableRow;
    row->CopyCellsFrom(static_cast<const ValueTreeRow*>(found->values.GetV(i)));
  }
  return table;
}

}  // namespace

// ---- Searching ----

Array* ValueTreeRow::FindRows(const Structure* filter) const {
  if (ColumnCount() == 0) throw Exception(u"Error ValueTreeRow::FindRows - Cols->Count==0");
  ArrayHolder result = Hold(NewArray());
  const int64_t entries = filter->Count();
  std::vector<const ValueTableColumn*> columns;
  std::vector<Type64> wanted;
  // The first row holding each wanted value bounds the scan: rows above the largest such first
  // occurrence cannot match every entry.
  int64_t start = 0;
  for (int64_t e = 0; e < entries; ++e) {
    const ValueTableColumn* column = ColumnByKey(filter->keys->values.items[e]);
    if (column == nullptr) return result.release();
    const Type64 value = filter->values->values.items[e];
    const int64_t first = column->values.IndexOf(value);
    if (first < 0) return result.release();
    start = std::max(start, first);
    columns.push_back(column);
    wanted.push_back(value);
  }
  for (int64_t p = start; p < RowCount(); ++p) {
    bool matches = true;
    for (size_t e = 0; e < columns.size() && matches; ++e) {
      matches = columns[e]->values.items[p] == wanted[e];
    }
    if (matches) {
      const ValueTreeRow* row = (*rows)[static_cast<size_t>(p)];
      result->values.AddObject(row, row->kind);
    }
  }
  return result.release();
}

Array* ValueTreeRow::FindRowsBy1(AStrView name, Type64 value) const {
  Structure filter;
  InitStructure1(&filter, name, value);
  return FindRows(&filter);
}

Array* ValueTreeRow::FindRowsBy2(AStrView names, Type64 value1, Type64 value2) const {
  Structure filter;
  InitStructure2(&filter, names, value1, value2);
  return FindRows(&filter);
}

Array* ValueTreeRow::FindRowsBy3(AStrView names, Type64 value1, Type64 value2, Type64 value3) const {
  Structure filter;
  InitStructure3(&filter, names, value1, value2, value3);
  return FindRows(&filter);
}

bool ValueTreeRow::HasRowsBy1(AStrView name, Type64 value) const {
  return Hold(FindRowsBy1(name, value))->values.count > 0;
}

bool ValueTreeRow::HasRowsBy2(AStrView names, Type64 value1, Type64 value2) const {
  return Hold(FindRowsBy2(names, value1, value2))->values.count > 0;
}

bool ValueTreeRow::HasRowsBy3(AStrView names, Type64 value1, Type64 value2, Type64 value3) const {
  return Hold(FindRowsBy3(names, value1, value2, value3))->values.count > 0;
}

ValueTreeRow* ValueTreeRow::CopyRowsBy1(AStrView name, AStrView value) const {
  return CopyFoundRows(this, FindRowsBy1(name, StrToType64(value)));
}

ValueTreeRow* ValueTreeRow::CopyRowsBy2(AStrView names, AStrView value1, AStrView value2) const {
  return CopyFoundRows(this, FindRowsBy2(names, StrToType64(value1), StrToType64(value2)));
}

ValueTreeRow* ValueTreeRow::CopyRowsBy3(AStrView names, AStrView value1, AStrView value2,
                                        AStrView value3) const {
  return CopyFoundRows(this, FindRowsBy3(names, StrToType64(value1), StrToType64(value2),
                                         StrToType64(value3)));
}

ValueTreeRow* ValueTreeRow::FindOrAddRow(AStrView value, AStrView columnName) {
  const Type64 key = StrToType64(columnName);
  if (ValueTreeRow* row = FindRowByS(value, key)) return row;
  ValueTreeRow* row = AddRow(-1);
  row->SetL(key, StrToType64(value));
  return row;
}

AStr ValueTreeRow::LookupS(AStrView value, AStrView keyColumn, AStrView resultColumn) const {
  const ValueTableColumn* keys = ColumnByPositionOrName(StrToType64(keyColumn));
  if (keys == nullptr || ColumnByPositionOrName(StrToType64(resultColumn)) == nullptr) return AStr();
  const int64_t at = keys->Find(StrToType64(value));
  if (at < 0 || at >= RowCount()) return AStr();
  return (*rows)[static_cast<size_t>(at)]->GetSByName(resultColumn);
}

// ---- Changing ----

int64_t ValueTreeRow::DeleteRowsWhere(Type64 value, AStrView columnName) {
  const Type64 key = StrToType64(columnName);
  int64_t deleted = 0;
  int64_t p = 0;
  while (p < RowCount()) {
    if ((*rows)[static_cast<size_t>(p)]->GetL(key) == value) {
      DeleteRow(p);
      ++deleted;
    } else {
      ++p;
    }
  }
  return deleted;
}

bool ValueTreeRow::SwapRows(AStrView columnName, AStrView value1, AStrView value2) {
  if (Cols == nullptr) return false;
  const Type64 key = StrToType64(columnName);
  const int64_t a = FindRowPosition(this, key, StrToType64(value1));
  const int64_t b = FindRowPosition(this, key, StrToType64(value2));
  if (a < 0 || b < 0) return false;
  ExchangeRowCells(this, a, b);
  return true;
}

bool ValueTreeRow::MoveRow(AStrView columnName, AStrView value, int direction) {
  if (Cols == nullptr) return false;
  const int64_t at = FindRowPosition(this, StrToType64(columnName), StrToType64(value));
  if (at < 0) return false;
  if (direction == -1 && at > 0) {
    ExchangeRowCells(this, at, at - 1);
    return true;
  }
  if (direction == 1 && at + 1 < RowCount()) {
    ExchangeRowCells(this, at, at + 1);
    return true;
  }
  return false;
}

// ---- Sorting ----

namespace {

struct SortKey {
  Type64 name;
  bool descending;
};

// The items of a sort list with their directions (see SortRows in the header).
std::vector<SortKey> ReadSortList(AStrView list) {
  std::vector<SortKey> keys;
  const bool plain = list.find(u' ') == AStrView::npos && list.find(u'-') == AStrView::npos;
  for (const AStr& item : SplitAtChars(list, u",", true)) {
    if (plain) {
      keys.push_back({StrToType64(item), false});
    } else if (item.find(u'-') != AStr::npos) {
      AStr name = item;
      std::erase(name, u'-');
      keys.push_back({StrToType64(name), true});
    } else if (const size_t blank = item.find(u' '); blank != AStr::npos) {
      const AStrView order = AStrView(item).substr(blank + 1);
      // "DESC" in any case: callers write "MomentChange Desc" and expect the newest first.
      const AStr upper = Upper(order);
      const bool descending = upper == u"DESC" || upper == u"УБЫВ";
      keys.push_back({StrToType64(AStrView(item).substr(0, blank)), descending});
    } else {
      keys.push_back({StrToType64(item), false});
    }
  }
  return keys;
}

// The in-place quicksort over the node's column arrays. Two rows are exchanged by exchanging
// their cells in every column; the pivot is followed by position as it moves.
class RowSorter {
 public:
  RowSorter(ValueTreeRow* node, std::vector<std::pair<const TInts64*, bool>> keys)
      : node_(node), keys_(std::move(keys)) {}

  void Sort(int64_t low, int64_t high) {
    // Of the two disjoint ranges a pass leaves, the smaller is sorted by recursion and the larger
    // by the loop, which bounds the depth; the ranges do not interact, so the order is the same.
    while (low < high) {
      int64_t c = (low + high) / 2;
      int64_t j = low;
      int64_t i = high;
      do {
        bool lowerOnPivot = j == c;
        if (!lowerOnPivot) {
          while (j < high && Compare(j, c) < 0) {
            if (++j == c) {
              lowerOnPivot = true;
              break;
            }
          }
        }
        bool upperOnPivot = i == c;
        if (!upperOnPivot) {
          while (i > low && Compare(i, c) > 0) {
            if (--i == c) {
              upperOnPivot = true;
              break;
            }
          }
        }
        if (j > i) break;
        if (j < i && Compare(j, i) > 0) {
          ExchangeRowCells(node_, j, i);
          if (lowerOnPivot) {
            c = i;
          } else if (upperOnPivot) {
            c = j;
          }
        }
        ++j;
        --i;
      } while (j <= i);
      // Now [low, i] and [j, high] remain.
      if (high - j < i - low) {
        if (j < high) Sort(j, high);
        high = i;
      } else {
        if (i > low) Sort(low, i);
        low = j;
      }
    }
  }

 private:
  int Compare(int64_t p, int64_t q) const {
    for (const auto& [cells, descending] : keys_) {
      const int c = CompareType64(cells->items[p], cells->items[q]);
      if (c != 0) return descending ? -c : c;
    }
    return 0;
  }

  ValueTreeRow* node_;
  std::vector<std::pair<const TInts64*, bool>> keys_;  // key columns' cells and directions
};

}  // namespace

void SortRows(ValueTreeRow* node, AStrView sortList) {
  if (node == nullptr || node->RowCount() < 2 || node->Cols == nullptr) return;
  std::vector<std::pair<const TInts64*, bool>> keys;
  for (const SortKey& key : ReadSortList(sortList)) {
    for (const ValueTableColumn* column : *node->Cols) {
      if (column->nameKey == key.name) keys.emplace_back(&column->values, key.descending);
    }
  }
  if (keys.empty()) return;
  RowSorter(node, std::move(keys)).Sort(0, node->RowCount() - 1);
}

// ---- Grouping ----

namespace {

struct WordsHash {
  size_t operator()(const std::vector<Type64>& words) const {
    uint64_t h = 1469598103934665603ull;
    for (Type64 w : words) h = (h ^ static_cast<uint64_t>(w)) * 1099511628211ull;
    return static_cast<size_t>(h);
  }
};

std::vector<const ValueTableColumn*> ColumnsOfKeys(const ValueTreeRow* node, AStrView list) {
  std::vector<const ValueTableColumn*> columns;
  for (Type64 key : ColumnKeys(list)) {
    for (const ValueTableColumn* column : *node->Cols) {
      if (column->nameKey == key) columns.push_back(column);
    }
  }
  return columns;
}

}  // namespace

void GroupRows(ValueTreeRow* node, AStrView groupColumns, AStrView sumColumns) {
  if (node == nullptr || node->Cols == nullptr) return;
  const std::vector<const ValueTableColumn*> groups = ColumnsOfKeys(node, groupColumns);
  const std::vector<const ValueTableColumn*> sums = ColumnsOfKeys(node, sumColumns);

  // The new columns: one per group column, then one per sum column, holding one cell per group.
  std::vector<std::unique_ptr<ValueTableColumn>> made;
  for (const auto* list : {&groups, &sums}) {
    for (const ValueTableColumn* source : *list) {
      auto column = std::make_unique<ValueTableColumn>();
      InitValueTableColumn(column.get());
      column->nameKey = source->nameKey;
      made.push_back(std::move(column));
    }
  }

  std::unordered_map<std::vector<Type64>, int64_t, WordsHash> groupOf;
  std::vector<Type64> cells(groups.size());
  int64_t groupCount = 0;
  for (int64_t r = 0; r < node->RowCount(); ++r) {
    for (size_t g = 0; g < groups.size(); ++g) cells[g] = groups[g]->values.items[r];
    const auto [entry, added] = groupOf.try_emplace(cells, groupCount);
    if (added) {
      for (size_t g = 0; g < groups.size(); ++g) made[g]->values.Add(cells[g]);
      for (size_t s = 0; s < sums.size(); ++s) made[groups.size() + s]->values.Add(sums[s]->values.items[r]);
      ++groupCount;
    } else {
      const int64_t at = entry->second;
      for (size_t s = 0; s < sums.size(); ++s) {
        int64_t& total = made[groups.size() + s]->values.items[at];
        total = static_cast<int64_t>(static_cast<uint64_t>(total) +
                                     static_cast<uint64_t>(sums[s]->values.items[r]));
      }
    }
  }

  // The surplus row records go from the last upwards (with their cells in the old columns);
  // then the old columns give way to the new ones.
  for (int64_t r = node->RowCount() - 1; r >= groupCount; --r) node->DeleteRow(r);
  while (node->ColumnCount() > 0) node->DeleteColumn(0);
  for (auto& column : made) node->Cols->push_back(column.release());
}

void GroupRowsDistinct(ValueTreeRow* node, AStrView groupColumns) { GroupRows(node, groupColumns, u""); }

int64_t DeleteRows(ValueTreeRow* node, const std::vector<bool>& doomed) {
  const int64_t count = node->RowCount();
  int64_t kept = 0;
  for (int64_t i = 0; i < count; ++i) {
    if (static_cast<size_t>(i) < doomed.size() && doomed[static_cast<size_t>(i)]) continue;
    if (kept != i && node->Cols != nullptr) {
      for (ValueTableColumn* column : *node->Cols) column->values.items[kept] = column->values.items[i];
    }
    ++kept;
  }
  if (kept == count) return 0;
  DropKeyIndexes(node);
  if (node->Cols != nullptr) {
    for (ValueTableColumn* column : *node->Cols) column->values.count = kept;
  }
  size_t place = 0;
  for (int64_t i = 0; i < count; ++i) {
    ValueTreeRow* row = (*node->rows)[static_cast<size_t>(i)];
    if (static_cast<size_t>(i) < doomed.size() && doomed[static_cast<size_t>(i)]) {
      DestroyValueTable(row);
      delete row;
      continue;
    }
    row->index = static_cast<int32_t>(place);
    (*node->rows)[place++] = row;
  }
  node->rows->resize(place);
  return count - kept;
}

}  // namespace kovra
