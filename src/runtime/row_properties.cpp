// Row properties: the Structure of named properties that a row keeps in its cell
// "StructureProperties", its setters, the freeing of a whole tree's properties, and the rows of
// a Property/Value table.
//
// The structure is owned by the row (handed over with SetO) and owns the Arrays and ValueTables
// stored in it. Numbers are stored negated so that readers tell them from word ids (positive);
// a stored 0 and an absent entry are the same, so setting 0 deletes.
#include "runtime/objects.h"
#include "runtime/unique_strings.h"
#include "runtime/value_map.h"
#include "runtime/value_tree.h"

namespace kovra {

namespace {

// The row's property structure, made and handed to the row on first use. Raises the GetV index
// error when the row's owner has no column "StructureProperties".
Structure* PropertyStructure(ValueTreeRow& row) {
  auto* structure = static_cast<Structure*>(row.GetV(names::StructureProperties));
  if (structure == nullptr) {
    structure = new Structure;
    InitMap(structure);
    structure->kind = KindStructure;
    row.SetO(names::StructureProperties, structure);
  }
  return structure;
}

void DeleteEntry(Structure* structure, int64_t at) {
  structure->keys->values.Del(at);
  structure->values->values.Del(at);
}

// Stores a plain value under the name; 0 deletes the entry.
void SetPropertyValue(ValueTreeRow& row, AStrView name, Type64 value) {
  Structure* structure = PropertyStructure(row);
  const Type64 key = StrToType64(name);
  if (value != 0) {
    structure->SetLByKey(key, value);
    return;
  }
  const int64_t at = structure->IndexOfKey(key);
  if (at >= 0) DeleteEntry(structure, at);
}

// Stores an Array or a ValueTable under the name and takes it over (see SetPropertyArray).
void TakeOverProperty(ValueTreeRow& row, AStrView name, void* object, bool filled) {
  Structure* structure = PropertyStructure(row);
  const Type64 key = StrToType64(name);
  if (object == nullptr) return;
  const int64_t at = structure->IndexOfKey(key);
  if (at < 0) {
    structure->SetLByKey(key, ObjectValueOf(object));
    return;
  }
  void* old = Type64ToObject(structure->values->values.items[at]);
  if (filled) {
    structure->values->values.items[at] = ObjectValueOf(object);
  } else {
    DeleteEntry(structure, at);
    DeleteObject1C(object);
  }
  if (old != object) DeleteObject1C(old);  // null (a plain value was stored) does nothing
}

}  // namespace

void ValueTreeRow::SetPropertyNumber(AStrView name, int64_t number) {
  // The negation stays inside the integer range, so no number can ever be stored as a word
  // with another tag (an object tag would later be freed as an object).
  SetPropertyValue(*this, name, ClampToIntegerRange(-static_cast<long double>(number)));
}

void ValueTreeRow::SetPropertyWord(AStrView name, Type64 value) { SetPropertyValue(*this, name, value); }

void ValueTreeRow::SetPropertyMoment(AStrView name, Type64 value) { SetPropertyValue(*this, name, value); }

void ValueTreeRow::SetPropertyArray(AStrView name, Array* array) {
  TakeOverProperty(*this, name, array, array != nullptr && array->values.count > 0);
}

void ValueTreeRow::SetPropertyTable(AStrView name, ValueTreeRow* table) {
  TakeOverProperty(*this, name, table, table != nullptr && table->RowCount() > 0);
}

void ValueTreeRow::ClearStructureProperties() {
  if (owner != nullptr) {
    const ValueTableColumn* column = owner->ColumnByKey(names::StructureProperties);
    void* object = column != nullptr && index >= 0 && index < column->values.count
                       ? Type64ToObject(column->values.items[index])
                       : nullptr;
    if (object != nullptr && KindOfObject(object) == KindStructure) {
      auto* structure = static_cast<Structure*>(object);
      for (int64_t k = 0; k < structure->Count(); ++k) {
        DeleteObject1C(Type64ToObject(structure->values->values.items[k]));
      }
      structure->cursor->index = -1;
      structure->keys->values.Clear();
      structure->values->values.Clear();
    }
  }
  if (rows == nullptr) return;
  for (ValueTreeRow* child : *rows) child->ClearStructureProperties();
}

void ValueTreeRow::AddPropertyRow(AStrView valueText, AStrView name) {
  ValueTreeRow* row = AddRow(-1);
  row->kind = KindValueTableRow;
  row->SetS(names::Value, valueText == u"0" ? AStrView() : valueText);
  row->SetS(names::Property, name);
}

}  // namespace kovra
