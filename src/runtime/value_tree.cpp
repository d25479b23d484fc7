// ValueTreeRow: construction, rows and columns, cell access by key, position or name, owned
// objects, and the destruction of nodes.
#include "runtime/value_tree.h"

#include <algorithm>

#include "runtime/exception.h"
#include "runtime/passing_strings.h"
#include "runtime/row_key_index.h"
#include "runtime/string_list.h"
#include "runtime/unique_strings.h"

namespace kovra {

// Implements tables and trees as one node type whose cells live in the parent: a node keeps one
// column record per column, and a child row finds its cell there by its own index. Adding or
// deleting rows therefore changes every column, the row list and the indexes of later rows in
// step. Single-cell writes pass through WriteCell so that the node's keyed indexes follow, while
// bulk changes drop those indexes first. Nodes are initialised before use, and destruction runs
// down through child rows, columns and owned objects.
std::vector<Type64> ColumnKeys(AStrView columnList) {
  std::vector<Type64> keys;
  for (const AStr& part : SplitAtChars(columnList, u",", true)) keys.push_back(StrToType64(part));
  return keys;
}

namespace {

void FreeColumn(ValueTableColumn* column) {
  column->title.clear();
  column->typeText.clear();
  column->kind = KindNone;
  column->values.Clear();
  delete column;
}

// Destroys a row record and frees its memory.
void FreeRowRecord(ValueTreeRow* row) {
  // ClearAll inside this call frees the row's own children through this same function, so a whole
  // subtree goes with its top row.
  DestroyValueTable(row);
  delete row;
}

}  // namespace

// ---- Construction and destruction ----

namespace {
// Overwrites rows, Cols and ownedObjects without freeing them, so a live node must go through
// DestroyValueTable first or its lists would leak.
void InitNode(ValueTreeRow* node, int64_t finalKind) {
  node->kind = KindValueTreeRow;
  node->owner = nullptr;
  node->index = 0;
  node->ownedObjects = nullptr;
  node->propertyColumnKey = 0;
  DropKeyIndexes(node);
  node->Cols = new ColumnList;
  node->rows = new RowList;
  node->kind = finalKind;
}
}  // namespace

void InitValueTable(ValueTreeRow* table) { InitNode(table, KindValueTable); }

void InitValueTree(ValueTreeRow* tree) { InitNode(tree, KindValueTree); }

ValueTreeRow* NewValueTable(AStrView columnList) {
  auto* table = new ValueTreeRow;
  InitValueTable(table);
  // Names are not compared, so "A,A" makes two columns here, while the AddMissingColumns call in
  // NewValueTree makes one.
  for (Type64 key : ColumnKeys(columnList)) table->AddColumn(-1, key);
  return table;
}

ValueTreeRow* NewValueTree(AStrView columnList) {
  auto* tree = new ValueTreeRow;
  InitValueTree(tree);
  if (!columnList.empty()) tree->AddMissingColumns(columnList);
  return tree;
}

void InitValueTableColumn(ValueTableColumn* column) {
  column->kind = KindArray;
  column->values.Clear();
  column->sorted = 0;
  column->title.clear();
  column->typeText.clear();
  column->width = 0;
}

void DestroyValueTable(ValueTreeRow* node) {
  // Must precede the reset of kind below, which would make this test fail for every table.
  if (node->kind == KindValueTable) ForgetPassingHolder(node);
  node->kind = KindNone;
  // The lists hold raw pointers, so their elements have to be freed here before the lists
  // themselves are deleted.
  node->ClearAll();
  DropKeyIndexes(node);
  node->owner = nullptr;
  node->index = -1;
  delete node->rows;
  node->rows = nullptr;
  delete node->Cols;
  node->Cols = nullptr;
  delete node->ownedObjects;
  node->ownedObjects = nullptr;
}

ValueTreeRow::~ValueTreeRow() {
  // DestroyValueTable leaves the list pointers null, so a node already destroyed is not taken
  // apart a second time.
  if (rows != nullptr || Cols != nullptr || ownedObjects != nullptr || keyIndexes != nullptr) {
    DestroyValueTable(this);
  }
}

// ---- Column lookups ----

ValueTableColumn* ValueTreeRow::ColumnByPositionOrName(Type64 key) const {
  // Positions win over names: with three columns, key 2 is the third column, while key 3 or a
  // negative name word goes on to the name search.
  if (key >= 0 && key < ColumnCount()) return (*Cols)[static_cast<size_t>(key)];
  return ColumnByKey(key);
}

ValueTableColumn* ValueTreeRow::ColumnByKey(Type64 key) const {
  if (Cols == nullptr) return nullptr;
  for (ValueTableColumn* column : *Cols) {
    if (column->nameKey == key) return column;
  }
  return nullptr;
}

ValueTableColumn* ValueTreeRow::ColumnByNameText(AStrView name) const {
  if (Cols == nullptr) return nullptr;
  for (ValueTableColumn* column : *Cols) {
    // Turns each column key into text instead of interning the name, so asking for an unknown name
    // adds no string.
    if (Type64ToStr(column->nameKey) == name) return column;
  }
  return nullptr;
}

// ---- Rows ----

// Makes the row list, and for a row of a tree the columns its owner has, before rows are added.
void ValueTreeRow::PrepareForRows() {
  if (rows == nullptr) rows = new RowList;
  // A null Cols marks a child row that has not had children yet; once the columns exist they are
  // not brought in line with the owner again.
  if (owner != nullptr && Cols == nullptr) {
    Cols = new ColumnList;
    if (owner->Cols != nullptr) {
      for (const ValueTableColumn* column : *owner->Cols) {
        // Carries over the name alone; type text, title and width start empty or 0.
        AddColumn(-1, StrToType64(Type64ToStr(column->nameKey)));
      }
    }
  }
}

ValueTreeRow* ValueTreeRow::AddRow(int64_t position) {
  PrepareForRows();
  const int64_t count = RowCount();
  // With three rows, positions 0 to 2 insert before that row, while -1, 3 or more append.
  const int64_t at = position >= 0 && position < count ? position : count;
  // Each column gets its cell at the same position the row is about to take, which keeps cell
  // count and row count equal.
  for (ValueTableColumn* column : *Cols) {
    if (at == count) column->values.Add(0); else column->values.Insert(at, 0);
  }
  auto* row = new ValueTreeRow;
  row->kind = KindValueTreeRow;
  row->owner = this;
  row->index = static_cast<int32_t>(at);
  if (at == count) {
    rows->push_back(row);
  } else {
    rows->insert(rows->begin() + at, row);
    // The new row already has its index, so counting starts behind it: inserting at 1 among three
    // rows turns old indexes 1 and 2 into 2 and 3.
    for (size_t i = static_cast<size_t>(at) + 1; i < rows->size(); ++i) ++(*rows)[i]->index;
  }
  // Comes last so that the keyed indexes see the row with its final index and its zero cells in
  // place.
  if (keyIndexes != nullptr) KeyIndexesRowAdded(this, row);
  return row;
}

int64_t ValueTreeRow::InsertRows(int64_t position, int64_t count) {
  PrepareForRows();
  const int64_t total = RowCount();
  const int64_t at = position >= 0 && position < total ? position : total;
  // Nothing is added for a zero or negative count, yet the clamped position is still returned.
  if (count <= 0) return at;
  if (keyIndexes != nullptr) DropKeyIndexes(this);
  const TInts64 zeros(count);
  for (ValueTableColumn* column : *Cols) column->values.InsertRange(at, zeros, 0, count - 1);
  RowList added;
  added.reserve(static_cast<size_t>(count));
  for (int64_t k = 0; k < count; ++k) {
    auto* row = new ValueTreeRow;
    row->kind = KindValueTreeRow;
    row->owner = this;
    added.push_back(row);
  }
  rows->insert(rows->begin() + at, added.begin(), added.end());
  // Numbers the new rows and the moved ones in one pass: two rows inserted at 1 among three set
  // indexes 1 to 4.
  for (size_t i = static_cast<size_t>(at); i < rows->size(); ++i) (*rows)[i]->index = static_cast<int32_t>(i);
  return at;
}

void ValueTreeRow::DeleteRow(int64_t position) {
  if (position < 0) ThrowListIndexError(position);
  if (position >= RowCount()) return;
  // Has to run while the row and its cells still exist, before the removals below.
  if (keyIndexes != nullptr) KeyIndexesRowDeleting(this, (*rows)[static_cast<size_t>(position)]);
  if (Cols != nullptr) {
    for (ValueTableColumn* column : *Cols) column->values.Del(position);
  }
  FreeRowRecord((*rows)[static_cast<size_t>(position)]);
  rows->erase(rows->begin() + position);
  // Closes the gap: deleting row 1 of four turns indexes 2 and 3 into 1 and 2.
  for (size_t i = static_cast<size_t>(position); i < rows->size(); ++i) --(*rows)[i]->index;
}

void ValueTreeRow::DeleteAllRows() {
  KeyIndexesAllRowsDeleted(this);
  if (Cols != nullptr) {
    for (ValueTableColumn* column : *Cols) column->values.Clear();
  }
  if (rows == nullptr) return;
  // Frees the records but leaves the row list itself allocated, so rows can be added again.
  for (ValueTreeRow* row : *rows) FreeRowRecord(row);
  rows->clear();
}

void ValueTreeRow::ClearAll() {
  DropKeyIndexes(this);
  DeleteObjects(ownedObjects);
  if (rows != nullptr) {
    for (ValueTreeRow* row : *rows) FreeRowRecord(row);
    rows->clear();
  }
  if (Cols != nullptr) {
    for (ValueTableColumn* column : *Cols) FreeColumn(column);
    Cols->clear();
  }
}

// ---- Columns ----

ValueTableColumn* ValueTreeRow::AddColumn(int64_t position, Type64 key) {
  if (Cols == nullptr) Cols = new ColumnList;
  const int64_t count = ColumnCount();
  // Checked before the column is made, so a bad position leaves the existing columns and keyed
  // indexes as they were.
  if (position != -1 && (position < 0 || position > count)) ThrowListIndexError(position);
  DropKeyIndexes(this);
  auto* column = new ValueTableColumn;
  InitValueTableColumn(column);
  column->nameKey = key;
  // Rows that already exist need a cell in the new column too, or reading it at their index would
  // raise.
  for (int64_t i = 0; i < RowCount(); ++i) column->values.Add(0);
  if (position == -1 || position == count) {
    Cols->push_back(column);
  } else {
    // Later columns shift by one, so a numeric position kept by a caller may now mean another
    // column; name keys still find the same one.
    Cols->insert(Cols->begin() + position, column);
  }
  return column;
}

ValueTableColumn* ValueTreeRow::AddColumnTitled(AStrView name, AStrView typeText, AStrView title,
                                                int32_t width) {
  ValueTableColumn* column = AddColumn(-1, StrToType64(name));
  column->typeText = AStr(typeText);
  column->title = AStr(title);
  column->width = width;
  return column;
}

void ValueTreeRow::AddMissingColumns(AStrView columnList) {
  for (Type64 key : ColumnKeys(columnList)) {
    // The search also sees columns added earlier in this loop, so "A,B,A" on an empty node adds
    // two columns.
    if (ColumnByKey(key) == nullptr) AddColumn(-1, key);
  }
}

void ValueTreeRow::DeleteColumn(Type64 key) {
  if (Cols == nullptr) return;
  DropKeyIndexes(this);
  // A key in the position range removes exactly one column and never reaches the name comparison
  // below.
  if (key >= 0 && key < ColumnCount()) {
    FreeColumn((*Cols)[static_cast<size_t>(key)]);
    Cols->erase(Cols->begin() + key);
    return;
  }
  // The predicate frees the column as it matches; std::erase_if applies it once per element, so no
  // column is freed twice, and the dangling pointers are then dropped from the list.
  std::erase_if(*Cols, [key](ValueTableColumn* column) {
    if (column->nameKey != key) return false;
    FreeColumn(column);
    return true;
  });
}

Array* ValueTreeRow::ColumnToArray(Type64 key) const {
  Array* array = NewArray();
  if (const ValueTableColumn* column = ColumnByKey(key)) array->values.Assign(column->values);
  return array;
}

void ValueTreeRow::FillValues(Type64 value, AStrView columnList) {
  // Fill writes the cells directly and bypasses WriteCell, so the keyed indexes could not follow
  // and are dropped first.
  DropKeyIndexes(this);
  for (Type64 key : ColumnKeys(columnList)) {
    if (ValueTableColumn* column = ColumnByPositionOrName(key)) column->values.Fill(value);
  }
}

// ---- New tables from a node ----

ValueTreeRow* ValueTreeRow::NewTableOfColumns(AStrView columnList) const {
  if (!columnList.empty()) return NewValueTable(columnList);
  ValueTreeRow* table = NewValueTable(u"");
  if (Cols != nullptr) {
    for (const ValueTableColumn* column : *Cols) table->AddColumn(-1, StrToType64(Type64ToStr(column->nameKey)));
  }
  return table;
}

ValueTreeRow* ValueTreeRow::Copy(AStrView columnList) const {
  ValueTreeRow* table = NewTableOfColumns(columnList);
  const int64_t count = RowCount();
  // AddRow creates rows of kind 23, so the table-row kind is written over it; the cells must exist
  // before the copy below fills them.
  for (int64_t i = 0; i < count; ++i) table->AddRow(-1)->kind = KindValueTableRow;
  for (ValueTableColumn* target : *table->Cols) {
    const ValueTableColumn* source = ColumnByPositionOrName(target->nameKey);
    // A requested column that this node lacks stays in the result, with its cells at 0.
    if (source == nullptr) continue;
    // Copies count raw words, relying on both columns holding one cell per row; object references
    // are copied as words, so both tables refer to the same objects.
    std::copy(source->values.items, source->values.items + count, target->values.items);
  }
  return table;
}

// ---- Cells ----

namespace {
// The cell of a row in one of its owner's columns.
int64_t& Cell(const ValueTreeRow& row, ValueTableColumn* column) {
  if (row.index < 0 || row.index >= column->values.count) {
    column->values.GetL(row.index);  // raises the TInts64 index error
  }
  return column->values.items[row.index];
}
// Writes a cell; the owner's keyed indexes follow the change.
void WriteCell(ValueTreeRow& row, ValueTableColumn* column, Type64 value) {
  // Cell checks the index first, so a bad one raises before the keyed indexes are touched.
  int64_t& cell = Cell(row, column);
  // Called while the cell still holds the old value, with the new one passed along; the assignment
  // must stay after it.
  if (row.owner->keyIndexes != nullptr) KeyIndexesCellChanging(row.owner, &row, column, value);
  cell = value;
}
// This and the two helpers below give null for a row without an owner, which lets callers treat
// that case like an unknown column.
ValueTableColumn* ByPositionOrName(const ValueTreeRow& row, Type64 key) {
  return row.owner == nullptr ? nullptr : row.owner->ColumnByPositionOrName(key);
}
ValueTableColumn* ByKey(const ValueTreeRow& row, Type64 key) {
  return row.owner == nullptr ? nullptr : row.owner->ColumnByKey(key);
}
ValueTableColumn* ByNameText(const ValueTreeRow& row, AStrView name) {
  return row.owner == nullptr ? nullptr : row.owner->ColumnByNameText(name);
}
}  // namespace

AStr ValueTreeRow::GetS(Type64 key) const {
  if (owner == nullptr) return AStr();
  ValueTableColumn* column = ByPositionOrName(*this, key);
  if (column == nullptr) throw Exception(u"Error in ValueTreeRow::GetS, LN = " + Type64ToStr(key));
  return Type64ToStr(Cell(*this, column));
}

Type64 ValueTreeRow::GetL(Type64 key) const {
  if (owner == nullptr) return 0;
  ValueTableColumn* column = ByPositionOrName(*this, key);
  if (column == nullptr) {
    throw Exception(u"Error in ValueTreeRow::GetL, not found column LN = " + Type64ToStr(key));
  }
  return Cell(*this, column);
}

void* ValueTreeRow::GetV(Type64 key) const {
  // There is no early return for a missing owner as in GetS and GetL, so such a row ends in the
  // exception.
  ValueTableColumn* column = ByPositionOrName(*this, key);
  if (column == nullptr) throw Exception(u"Error index in ValueTreeRow::GetV");
  return Type64ToObject(Cell(*this, column));
}

void* ValueTreeRow::GetVByName(AStrView name) const { return GetV(StrToType64(name)); }

void ValueTreeRow::SetS(Type64 key, AStrView text) {
  if (ValueTableColumn* column = ByKey(*this, key)) WriteCell(*this, column, StrToType64(text));
}

void ValueTreeRow::SetL(Type64 key, Type64 value) {
  // Looks up by name key alone, unlike GetL: a key of 0 is compared with the column names and does
  // not mean the first column.
  if (ValueTableColumn* column = ByKey(*this, key)) WriteCell(*this, column, value);
}

void ValueTreeRow::SetV(Type64 key, const void* object) {
  ValueTableColumn* column = ByKey(*this, key);
  if (column == nullptr) throw Exception(u"Error index in ValueTreeRow::SetV");
  WriteCell(*this, column, TagObjectPointer(object));
}

void ValueTreeRow::SetO(Type64 key, void* object) {
  // Runs before ownership is recorded, so when the column is unknown the exception leaves the
  // object with the caller.
  SetV(key, object);
  if (object == nullptr) return;
  if (ownedObjects == nullptr) ownedObjects = new ObjectList;
  // The same object may be stored in several cells of the row; listing it twice would free it
  // twice. Overwriting a cell does not take the old object off this list, so it lives until the
  // row is cleared.
  if (std::find(ownedObjects->begin(), ownedObjects->end(), object) == ownedObjects->end()) {
    ownedObjects->push_back(object);
  }
}

void ValueTreeRow::SetOByName(AStrView name, void* object) { SetO(StrToType64(name), object); }

AStr ValueTreeRow::GetSByName(AStrView name) const {
  ValueTableColumn* column = ByNameText(*this, name);
  return column == nullptr ? AStr() : Type64ToStr(Cell(*this, column));
}

void ValueTreeRow::SetSByName(AStrView name, AStrView value) {
  if (ValueTableColumn* column = ByNameText(*this, name)) {
    WriteCell(*this, column, StrToType64(value));
  }
}

Type64 ValueTreeRow::GetLByName(AStrView name) const {
  ValueTableColumn* column = ByNameText(*this, name);
  return column == nullptr ? 0 : Cell(*this, column);
}

void ValueTreeRow::SetLByName(AStrView name, Type64 value) {
  if (ValueTableColumn* column = ByNameText(*this, name)) WriteCell(*this, column, value);
}

void ValueTreeRow::CopyCellsFrom(const ValueTreeRow* source) {
  if (source == nullptr || source->owner == nullptr || source->owner->Cols == nullptr) return;
  if (owner == nullptr || owner->Cols == nullptr) return;
  for (ValueTableColumn* from : *source->owner->Cols) {
    for (ValueTableColumn* to : *owner->Cols) {
      // Goes through WriteCell so the target's keyed indexes follow. If two source columns share a
      // name, the later one's cell is what remains.
      if (to->nameKey == from->nameKey) WriteCell(*this, to, Cell(*source, from));
    }
  }
}

// ---- Finding one row ----

ValueTreeRow* ValueTreeRow::FindRowByS(AStrView value, Type64 key) const {
  const ValueTableColumn* column = ColumnByKey(key);
  if (column == nullptr) return nullptr;
  const int64_t at = column->Find(StrToType64(value));
  // The cell position is also the row position, since cells and rows are kept in the same order.
  return at < 0 || at >= RowCount() ? nullptr : (*rows)[static_cast<size_t>(at)];
}

ValueTreeRow* ValueTreeRow::FindRowByName(Type64 value) const {
  const ValueTableColumn* column = ColumnByKey(names::Name);
  if (column == nullptr) return nullptr;
  const int64_t at = column->Find(value);
  return at < 0 || at >= RowCount() ? nullptr : (*rows)[static_cast<size_t>(at)];
}

ValueTreeRow* ValueTreeRow::FirstRowByKey(Type64 firstKey, Type64 firstValue, Type64 secondKey,
                                          Type64 secondValue) const {
  // The kovra:: prefix is needed because this member hides the free function of the same name.
  return kovra::FirstRowByKey(this, firstKey, firstValue, secondKey, secondValue);
}

void ValueTreeRow::RowsByKey(std::vector<ValueTreeRow*>& out, Type64 firstKey, Type64 firstValue,
                             Type64 secondKey, Type64 secondValue) const {
  kovra::RowsByKey(this, out, firstKey, firstValue, secondKey, secondValue);
}

// Climbs to the topmost node, unlike the owner field, which is the direct parent: for a row two
// levels down in a tree it gives the tree, not the parent row.
ValueTreeRow* ValueTreeRow::Owner() {
  ValueTreeRow* top = this;
  while (top->owner != nullptr) top = top->owner;
  return top;
}

}  // namespace kovra
