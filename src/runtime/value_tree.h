// ValueTreeRow: the one record behind a ValueTable (kind 22), a ValueTree (kind 21), a row of
// either (23, or 24 for a table row) and a file table (29/30). Cells are stored column by column:
// a node with child rows also has column records (Cols), and the cell of child row i in column c
// is element i of column c's cells. A row holds no cells of its own; it reads and writes them in
// its owner's columns at its own index.
//
// Invariants: every column record of a node holds exactly as many cells as the node has rows, and
// the row at position i of the rows list has index i. When a row gets its first child it receives
// columns named like its owner's columns at that moment (later owner columns are not added).
//
// Ownership: a node owns its rows (recursively), its column records and the objects handed to it
// by SetO; they are freed when the node is cleared or destroyed. Cell values never own objects.
//
// Keyed lookups: a node may keep hash indexes of its rows by the cells of one or two columns
// (row_key_index.h); its own row and cell operations keep them in step, and any other change of
// its cells or columns drops them.
#pragma once
#include <cstdint>
#include <vector>

#include "runtime/astr.h"
#include "runtime/objects.h"
#include "runtime/value_array.h"
#include "runtime/value_map.h"
#include "runtime/values.h"

namespace kovra {

// A column record: begins with the fields of an Array (kind 17, cells as `values`, the sorted
// flag), so every Array operation also reads the cells of one column. When sorted is on, the
// row searches use binary search on the cells.
struct ValueTableColumn : Array {
  Type64 nameKey = 0;  // the column's name as StrToType64 gives it
  AStr typeText;       // empty when made; only copied along with the column
  AStr title;          // shown as the header when not empty and unlike the name
  int32_t width = 0;   // set by AddColumnTitled only
};

struct ValueTreeRow;
struct RowKeyIndexes;
using RowList = std::vector<ValueTreeRow*>;
using ColumnList = std::vector<ValueTableColumn*>;

struct ValueTreeRow {
  int64_t kind = KindNone;              // 22 table, 21 tree, 23 row, 24 table row, 29/30 file tables
  RowList* rows = nullptr;              // owned child rows in order; absent until needed
  ValueTreeRow* owner = nullptr;        // the node whose rows hold this row; null for a table or tree
  ObjectList* ownedObjects = nullptr;   // objects freed with the row (SetO); absent until the first
  int32_t index = 0;                    // position in the owner's rows; 0 for a table; -1 destroyed
  uint32_t storeMarks = 0;              // marks kept by the users of its table (the session store
                                        // marks the rows a user posted); never copied or read by
                                        // the runtime
  ColumnList* Cols = nullptr;           // owned column records holding the child rows' cells
  Type64 propertyColumnKey = 0;         // 0 in every node
  mutable RowKeyIndexes* keyIndexes = nullptr;  // owned indexes of the rows by cells; absent
                                                // until a keyed lookup of a large node builds one
  uint64_t useStamp = 0;  // order of the last use of the row, kept by the users of its table
                          // (the session store stamps the tab rows it hands out); 0 never
                          // stamped; process-local: never saved, copied or read by the runtime

  ValueTreeRow() = default;
  ValueTreeRow(const ValueTreeRow&) = delete;
  ValueTreeRow& operator=(const ValueTreeRow&) = delete;
  // Finishes the destruction of a node in holder memory that DestroyValueTable has not ended.
  ~ValueTreeRow();

  int64_t RowCount() const { return rows == nullptr ? 0 : static_cast<int64_t>(rows->size()); }
  int64_t ColumnCount() const { return Cols == nullptr ? 0 : static_cast<int64_t>(Cols->size()); }

  // Column lookups among this node's columns; null when there is none.
  // Position-or-name: a key from 0 to below the column count is a position, else a name key
  // (name keys are interned strings, negative words, so they never collide with positions).
  ValueTableColumn* ColumnByPositionOrName(Type64 key) const;
  // The first column whose name key equals the key.
  ValueTableColumn* ColumnByKey(Type64 key) const;
  // The first column whose name key, as text, equals the text exactly; the text is not interned.
  ValueTableColumn* ColumnByNameText(AStrView name) const;

  // Rows and columns.
  // Adds a row at the position (the end when the position is not from 0 to below the count) and
  // returns it (kind 23; callers that build table rows write 24).
  ValueTreeRow* AddRow(int64_t position = -1);
  // Adds count rows (kind 23) at the position (the end when the position is not from 0 to below
  // the count) in one move of the cells and rows, so a batch costs what one AddRow costs; the
  // node's key indexes are dropped. Returns the position of the first new row.
  int64_t InsertRows(int64_t position, int64_t count);
  // Makes the row list, and for a row of a tree the columns its owner has; AddRow and InsertRows
  // call it first.
  void PrepareForRows();
  // Deletes the row at the position with its cells, rows, columns and owned objects. Nothing when
  // the position is not below the count; a negative one raises the list index error.
  void DeleteRow(int64_t position);
  // Destroys every row; the columns stay, with no cells.
  void DeleteAllRows();
  // Frees the owned objects, every row (recursively) and every column; the lists stay, empty.
  void ClearAll();
  // Inserts a new column at the position (-1 appends; else 0..count or the list index error)
  // with one cell 0 per row; makes Cols when absent. Returns the column.
  ValueTableColumn* AddColumn(int64_t position, Type64 key);
  ValueTableColumn* AddColumnTitled(AStrView name, AStrView typeText, AStrView title, int32_t width);
  // Appends a column for each name of the comma list that no column has yet.
  void AddMissingColumns(AStrView columnList);
  // A position: that column is removed; otherwise every column with that name key.
  void DeleteColumn(Type64 key);
  // A new unsorted Array with a copy of the cells of the column found by name key (empty if none).
  Array* ColumnToArray(Type64 key) const;
  // Every cell of each listed column (position-or-name; unknown names skipped) becomes the value.
  void FillValues(Type64 value, AStrView columnList);

  // New tables from this node.
  // A new empty ValueTable with the listed columns, or this node's columns for the empty list.
  ValueTreeRow* NewTableOfColumns(AStrView columnList) const;
  // A new ValueTable of the listed (or all) columns holding this node's cells; its rows have
  // kind 24. Objects that cells refer to are shared, not owned by the copy.
  ValueTreeRow* Copy(AStrView columnList) const;

  // Cells of this row, in its owner's columns. The getters by key find the column
  // position-or-name and raise when there is none; on a node without an owner GetS answers ""
  // and GetL 0, while GetV raises and the setters act as for an unknown column. The setters by
  // key find the column by name key: SetS and SetL ignore an unknown column, SetV and SetO raise.
  AStr GetS(Type64 key) const;
  Type64 GetL(Type64 key) const;
  void* GetV(Type64 key) const;
  void* GetVByName(AStrView name) const;
  void SetS(Type64 key, AStrView text);
  void SetL(Type64 key, Type64 value);
  // Stores the object with tag D and kind bits 0 (null stores 0).
  void SetV(Type64 key, const void* object);
  // SetV, then the row owns the object (listed once) and frees it when it is destroyed.
  void SetO(Type64 key, void* object);
  void SetOByName(AStrView name, void* object);
  // By name text (exact, not interned): unknown columns read "" or 0 and are not written.
  AStr GetSByName(AStrView name) const;
  void SetSByName(AStrView name, AStrView value);
  Type64 GetLByName(AStrView name) const;
  void SetLByName(AStrView name, Type64 value);
  // For each column of the source row's owner, every column of this row's owner with the same
  // name key receives the source cell.
  void CopyCellsFrom(const ValueTreeRow* source);

  // The row whose cell in the column found by name key equals StrToType64 of the text (binary
  // search when the column is sorted, else the first from the top); null when none.
  ValueTreeRow* FindRowByS(AStrView value, Type64 key) const;
  // The same with the raw value in the column "Name".
  ValueTreeRow* FindRowByName(Type64 value) const;

  // The first child row whose cells in the column (or the two columns) equal the values, a
  // never-written cell counting as the empty string; null when none. Large nodes answer from an
  // index (row_key_index.h) with exactly the row a walk from the top finds.
  ValueTreeRow* FirstRowByKey(Type64 firstKey, Type64 firstValue, Type64 secondKey = 0,
                              Type64 secondValue = 0) const;
  // Every such row, in row order.
  void RowsByKey(std::vector<ValueTreeRow*>& out, Type64 firstKey, Type64 firstValue,
                 Type64 secondKey = 0, Type64 secondValue = 0) const;

  // The top of the chain of owners: the table or tree holding this row at any depth; a node
  // without an owner gives itself.
  ValueTreeRow* Owner();

  // ---- Searches and changes by cell values (table_operations.cpp) ----
  // A filter is a Structure of column name keys and wanted raw cell values; a row matches when,
  // for every entry, its cell in the first column with that name key equals the value as a word.

  // A new unsorted Array (the caller frees it, not the rows) of the matching rows in row order,
  // each as an object value with the row's own kind. A key naming no column, or a value no cell
  // holds, gives the empty Array; the empty filter gives every row. Raises
  // "Error ValueTreeRow::FindRows - Cols->Count==0" on a node without columns.
  Array* FindRows(const Structure* filter) const;
  // FindRows with a filter of one, two or three entries; names is a comma list (empty parts
  // kept, nothing trimmed) and fewer names than values raise the TInts64::GetL index error.
  Array* FindRowsBy1(AStrView name, Type64 value) const;
  Array* FindRowsBy2(AStrView names, Type64 value1, Type64 value2) const;
  Array* FindRowsBy3(AStrView names, Type64 value1, Type64 value2, Type64 value3) const;
  bool HasRowsBy1(AStrView name, Type64 value) const;
  bool HasRowsBy2(AStrView names, Type64 value1, Type64 value2) const;
  bool HasRowsBy3(AStrView names, Type64 value1, Type64 value2, Type64 value3) const;
  // A new ValueTable (the caller owns it) with all of this node's columns and a copy (kind 24,
  // cells by column name) of each row whose cells equal StrToType64 of the value texts.
  ValueTreeRow* CopyRowsBy1(AStrView name, AStrView value) const;
  ValueTreeRow* CopyRowsBy2(AStrView names, AStrView value1, AStrView value2) const;
  ValueTreeRow* CopyRowsBy3(AStrView names, AStrView value1, AStrView value2, AStrView value3) const;
  // The row whose cell in the named column equals StrToType64 of the value text (FindRowByS);
  // when none, a new row appended (kind 23) with that cell set (unset when there is no column).
  ValueTreeRow* FindOrAddRow(AStrView value, AStrView columnName);
  // GetSByName of the result column in the first row whose key-column cell equals
  // StrToType64 of the value text; "" when either column or the row is missing.
  AStr LookupS(AStrView value, AStrView keyColumn, AStrView resultColumn) const;
  // Deletes every row whose cell (GetL, which raises for an unknown column) equals the value;
  // returns how many.
  int64_t DeleteRowsWhere(Type64 value, AStrView columnName);
  // Exchanges every cell of the rows holding value 1 and value 2 in the named column (each the
  // first found); false when either is missing. The row records stay in place.
  bool SwapRows(AStrView columnName, AStrView value1, AStrView value2);
  // Exchanges every cell of the row holding the value with the row above (direction -1) or
  // below (1); false when not found, at the edge, or for another direction.
  bool MoveRow(AStrView columnName, AStrView value, int direction);

  // Rows of a TableFiles (table_files.cpp): the cells MomentChange, Length and IsDirectory
  // (1 for a folder row, 0 for a file row), 1 minus IsDirectory, and the name texts. FilePath is
  // the table's root, "/" + PathRelative when that is not empty, and a closing "/"; FileFullName
  // adds the name.
  Type64 FileModificationTime() const;
  Type64 FileSize() const;
  Type64 FileIsDirectory() const;
  Type64 IsFile() const;
  AStr FileName() const;
  AStr FileBaseName() const;
  AStr FileExtension() const;
  AStr FilePath() const;
  AStr FileFullName() const;

  // Row properties (row_properties.cpp): the row's own Structure of named properties in the
  // cell "StructureProperties", made on the first write and owned by the row. Numbers are
  // stored negated, word ids and moments as they are; storing 0 deletes the entry. Without the
  // column the setters raise "Error index in ValueTreeRow::GetV" and change nothing.
  void SetPropertyNumber(AStrView name, int64_t number);
  void SetPropertyWord(AStrView name, Type64 value);
  void SetPropertyMoment(AStrView name, Type64 value);
  // Stores the Array (or ValueTable) and takes it over: a filled one replaces the entry, an empty
  // one deletes a present entry and is freed at once; the replaced object is freed. A null
  // object changes nothing.
  void SetPropertyArray(AStrView name, Array* array);
  void SetPropertyTable(AStrView name, ValueTreeRow* table);
  // Empties the property structures of this row and of every row below it, freeing the objects
  // they hold; the structures stay in their cells.
  void ClearStructureProperties();
  // On a table with the columns "Property" and "Value": appends a row (kind 24) with the value
  // text ("0" written as "") and the name, both as interned strings.
  void AddPropertyRow(AStrView valueText, AStrView name);
};

using ValueTable = ValueTreeRow;

// Child row i of a table or tree row (0-based; the caller keeps i below the row count).
inline ValueTreeRow* ChildAt(const ValueTreeRow* row, int64_t i) {
  return (*row->rows)[static_cast<size_t>(i)];
}

// The name keys of a comma list of columns: split at "," with empty parts kept, nothing trimmed.
std::vector<Type64> ColumnKeys(AStrView columnList);
using ValueTree = ValueTreeRow;

// Construction in memory the holder provides (fresh or destroyed): kind 23 while building,
// empty rows and Cols lists, then kind 22 (table) or 21 (tree).
void InitValueTable(ValueTreeRow* table);
void InitValueTree(ValueTreeRow* tree);
// A new ValueTable with one column per part of the comma list (duplicates and empty names kept).
ValueTreeRow* NewValueTable(AStrView columnList);
// A new ValueTree with the columns of the list, a repeated name giving one column.
ValueTreeRow* NewValueTree(AStrView columnList);
// A column record: kind 17, no cells, sorted off, empty texts, width 0.
void InitValueTableColumn(ValueTableColumn* column);
// The destructor body of a table or tree (also of a row record before it is freed): kind 0,
// ClearAll, owner cleared, index -1, its three lists freed. The memory stays with the holder.
void DestroyValueTable(ValueTreeRow* node);

}  // namespace kovra
