// Small readers of the cells and properties of the analyser's rows that the word-text operations
// share: a cell by column key, the object of a cell or value when it has a given kind, and the
// releasing of an object a row holds in a cell.
#pragma once
#include <algorithm>
#include <cstdint>

#include "runtime/objects.h"
#include "runtime/value_array.h"
#include "runtime/value_map.h"
#include "runtime/value_tree.h"
#include "runtime/values.h"

namespace kovra {

// The cell of the row in its owner's column with that name key; null when the row has no owner
// or the owner no such column.
inline Type64* RowCell(const ValueTreeRow* row, Type64 key) {
  if (row == nullptr || row->owner == nullptr) return nullptr;
  ValueTableColumn* column = row->owner->ColumnByKey(key);
  if (column == nullptr || row->index < 0 || row->index >= column->values.count) return nullptr;
  return &column->values.items[row->index];
}

// The object a value refers to when it is an object of that kind; null otherwise.
inline void* ObjectOfKindIn(Type64 value, int64_t kind) {
  if (!IsObjectValue(value)) return nullptr;
  void* object = Type64ToObject(value);
  return object != nullptr && KindOfObject(object) == kind ? object : nullptr;
}

// The Array held in the row's cell, or null.
inline Array* ArrayInCell(const ValueTreeRow* row, Type64 key) {
  const Type64* cell = RowCell(row, key);
  return cell == nullptr ? nullptr : static_cast<Array*>(ObjectOfKindIn(*cell, KindArray));
}

// Frees the object the row's cell refers to and sets the cell to 0. The object is taken off the
// row's owned list first, so the row never frees it a second time.
inline void ReleaseCellObject(ValueTreeRow* row, Type64 key) {
  Type64* cell = RowCell(row, key);
  if (cell == nullptr || *cell == 0) return;
  if (IsObjectValue(*cell)) {
    void* object = Type64ToObject(*cell);
    if (row->ownedObjects != nullptr) std::erase(*row->ownedObjects, object);
    DeleteObject1C(object);
  }
  *cell = 0;
}

}  // namespace kovra
