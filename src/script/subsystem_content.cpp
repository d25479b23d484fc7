// The data objects a subsystem holds, read from its content words, and the records of the
// objects scripts write: the kind of a collection word, a cell set from a value, and the write
// of a new object into the written records of its kind and name (all in memory, in TableData).
#include <cinttypes>
#include <cstdio>
#include <memory>

#include "analyser/class_rmt.h"
#include "analyser/module_access.h"
#include "runtime/builtins_values.h"
#include "runtime/unique_strings.h"
#include "script/script_interpreter.h"

namespace kovra {

namespace {

constexpr AStrView kEmptyReference = u"00000000-0000-0000-0000-000000000000";

// The row of the table whose cell in the key column holds the value: binary search when the
// column is sorted, else the first from the top; null when none.
ValueTreeRow* RowByCell(const ValueTreeRow* table, Type64 key, Type64 value) {
  if (table == nullptr || table->RowCount() == 0) return nullptr;
  const ValueTableColumn* column = table->ColumnByKey(key);
  if (column == nullptr) return nullptr;
  const int64_t at = column->Find(value);
  return at < 0 ? nullptr : (*table->rows)[static_cast<size_t>(at)];
}

}  // namespace

// Adds to the table the template's columns it lacks, with an empty title and width 0.
void AddMissingTemplateColumns(ValueTreeRow* table, const ValueTreeRow* templateTable) {
  if (templateTable == nullptr || templateTable->Cols == nullptr) return;
  for (const ValueTableColumn* column : *templateTable->Cols) {
    if (table->ColumnByKey(column->nameKey) != nullptr) continue;
    table->AddColumnTitled(Type64ToStr(column->nameKey), column->typeText, u"", 0);
  }
}

ValueTreeRow* TScriptInterpreter::TableDataRow(int64_t kind, int64_t name) const {
  if (Analyser == nullptr || Analyser->TableData == nullptr || Analyser->TableData->RowCount() == 0) return nullptr;
  ValueTreeRow* data = Analyser->TableData;
  for (int64_t i = 0; i < data->RowCount(); ++i) {
    ValueTreeRow* row = (*data->rows)[static_cast<size_t>(i)];
    if (row->GetL(names::IdType) == kind && row->GetL(names::IdNam) == name) return row;
  }
  return nullptr;
}

int64_t TScriptInterpreter::KindOfCollectionWord(int64_t word) {
  if (Analyser == nullptr) return word;
  const ValueTreeRow* row = RowByCell(Analyser->TableConfiguration, names::IdMeta, word);
  return row == nullptr ? word : row->GetL(names::IdType);
}

void TScriptInterpreter::SetCellNumberByWord(ValueTreeRow* table, ValueTreeRow* row, int64_t word, Type64 value) {
  const AStr column = KnownWordText(word);
  if (column.empty()) return;
  if (table->ColumnByNameText(column) == nullptr) table->AddColumn(-1, StrToType64(column));
  // An integer is kept as its decimal text; any other value (an object among them) as its text,
  // never as the word that holds it.
  AStr text;
  if (IsInteger(value)) {
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, "%lli", static_cast<long long>(value));
    text = Utf8ToAStr(buffer);
  } else {
    text = Type64ToStr(value);
  }
  row->SetSByName(column, text);
}

int TScriptInterpreter::WriteObjectRecord(int64_t kind, int64_t name, ValueTreeRow* object) {
  ValueTreeRow* record = TableDataRow(kind, name);
  if (record == nullptr) {
    AddErrorLine(u"Write-Object-TableData", u"Data table not found", name);
    return -1;
  }
  auto* written = static_cast<ValueTreeRow*>(record->GetV(names::VT));
  const auto* created = static_cast<const ValueTreeRow*>(record->GetV(names::TVV));
  AddMissingTemplateColumns(written, created);
  object->SetS(names::UniqueIdentifierObject, kEmptyReference);
  ValueTreeRow* copy = written->AddRow(-1);
  copy->kind = KindValueTableRow;
  copy->CopyCellsFrom(object);
  return 1;
}

void TScriptInterpreter::FillSubsystemContent(ValueTable* table, const ValueTreeRow* subsystemRow, int nested) {
  if (table->ColumnCount() == 0) table->AddMissingColumns(u"Type,Name,Presentation");
  if (subsystemRow == nullptr || Analyser == nullptr) return;
  // The (kind, name) pairs handled during this call.
  std::unique_ptr<ValueTreeRow, void (*)(ValueTreeRow*)> seen(NewValueTable(u"IdType,IdNam"),
                                                              [](ValueTreeRow* t) { DeleteValueTable1C(t); });
  const auto scan = [&](const ValueTreeRow* row) {
    const Array* words = GetPropertyWordArray(row, u"Content");
    if (words == nullptr || words->values.count < 2) return;
    const TInts64& w = words->values;
    for (int64_t i = 1; i + 1 < w.count; ++i) {
      if (w.GetL(i) != wid::Dot || DataKinds == nullptr || DataKinds->Find(w.GetL(i - 1)) < 0) continue;
      const int64_t kind = w.GetL(i - 1);
      const int64_t name = w.GetL(i + 1);
      if (seen->FirstRowByKey(names::IdType, kind, names::IdNam, name) != nullptr) continue;
      if (const ValueTreeRow* object = FindConfigurationObject(*Analyser, kind, name)) {
        ValueTreeRow* added = table->AddRow(-1);
        added->kind = KindValueTableRow;
        added->SetSByName(u"Type", KnownWordText(kind));
        added->SetSByName(u"Name", KnownWordText(name));
        added->SetLByName(u"Presentation", object->GetLByName(u"Presentation"));
      }
      ValueTreeRow* pair = seen->AddRow(-1);
      pair->kind = KindValueTableRow;
      pair->SetL(names::IdType, kind);
      pair->SetL(names::IdNam, name);
    }
  };
  scan(subsystemRow);
  if (nested == 0) return;
  for (int64_t i = 0; i < subsystemRow->RowCount(); ++i) {
    const ValueTreeRow* child = (*subsystemRow->rows)[static_cast<size_t>(i)];
    for (int64_t j = 0; j < child->RowCount(); ++j) scan((*child->rows)[static_cast<size_t>(j)]);
  }
}

}  // namespace kovra
