// Rows of the module parsers: group rows with their texts and properties, the pseudo rows, the
// module variables stored on the module's group row, and the work lists made on demand.
#include "analyser/module_rows.h"

#include <algorithm>

#include "analyser/class_rmt.h"
#include "analyser/module_parser.h"
#include "runtime/message_log.h"
#include "runtime/objects.h"
#include "runtime/unique_strings.h"
#include "runtime/value_array.h"
#include "runtime/value_tree.h"
#include "words/predefined_words.h"

namespace kovra {

namespace {

// The list is taken by reference, so an Array made here is stored in the analyser's own field and
// found again by the next parse. An existing one is emptied in place and keeps its address.
Array* EmptiedList(Array*& list) {
  if (list == nullptr) list = NewArray();
  list->values.SetCount(0);
  return list;
}

}  // namespace

// The result points at the analyser's lists instead of holding copies, so a second call also
// empties what an earlier ParserLists shows. Whatever must outlast the parse has to be copied out
// first.
ParserLists PrepareParserLists(ClassRMT& analyser) {
  return ParserLists{EmptiedList(analyser.ParserModuleVariables), EmptiedList(analyser.ParserExportVariables),
                     EmptiedList(analyser.ParserParameters)};
}

// The range is half-open and not checked against the words' count, so the caller keeps it inside:
// from 2 to 5 copies the ids at 2, 3 and 4. An empty or reversed range gives an empty Array, never
// null.
Array* WordSlice(const Array* words, int64_t from, int64_t to) {
  Array* slice = NewArray();
  if (to > from) {
    // Room must exist before the copy, which writes straight into the items; the count is set by
    // hand afterwards.
    slice->values.SetCapacity(std::max<int64_t>(to - from, 4));
    std::copy(words->values.items + from, words->values.items + to, slice->values.items);
    slice->values.count = to - from;
  }
  return slice;
}

bool CanHoldProperties(const ValueTreeRow* row) {
  return row != nullptr && row->owner != nullptr && row->owner->ColumnByKey(names::StructureProperties) != nullptr;
}

Array* RowTextWords(const ValueTreeRow* row) {
  if (row == nullptr || row->owner == nullptr) return nullptr;
  const ValueTableColumn* column = row->owner->ColumnByKey(names::TextWords);
  // A column may hold fewer cells than the table has rows, so the index is checked before the cell
  // is read.
  if (column == nullptr || row->index < 0 || row->index >= column->values.count) return nullptr;
  const Type64 cell = column->values.items[row->index];
  if (!IsObjectValue(cell)) return nullptr;
  void* object = Type64ToObject(cell);
  return KindOfObject(object) == KindArray ? static_cast<Array*>(object) : nullptr;
}

void AppendToRowText(ValueTreeRow* row, const Array* words, int64_t from, int64_t to) {
  Array* text = RowTextWords(row);
  // Null means either no TextWords column, where nothing can be kept, or a cell without an Array,
  // where a new one is stored. The row itself must not be null.
  if (text == nullptr) {
    if (row->owner == nullptr || row->owner->ColumnByKey(names::TextWords) == nullptr) return;
    text = NewArray();
    row->SetO(names::TextWords, text);
  }
  TInts64& target = text->values;
  // Room is made once for the whole stretch: 6 ids held and a range from 10 to 13 need 9.
  const int64_t needed = target.count + (to - from);
  if (needed > target.capacity) target.SetCapacity(std::max<int64_t>(needed, 4));
  for (int64_t i = from; i < to; ++i) target.items[target.count++] = words->values.items[i];
}

ValueTreeRow* AddGroupRow(ClassRMT& analyser, ValueTreeRow* group, AStrView type, int64_t nameId,
                          int64_t lineNumber, Array* text) {
  ValueTreeRow* row = group->AddRow(-1);
  row->SetS(names::Type, type);
  if (nameId != 0) {
    const AStrView name = analyser.WordTextView(nameId);
    row->SetL(names::IdName, nameId);
    row->SetS(names::Name, name);
    row->SetS(names::Presentation, name);
  }
  if (CanHoldProperties(row)) row->SetPropertyNumber(u"LineNumber", lineNumber);
  if (group->ColumnByKey(names::TextWords) != nullptr) {
    row->SetO(names::TextWords, text);
  } else {
    // The text belongs to this function from the call on, so with no column to hold it, it is
    // freed here and the caller's pointer is dead.
    FreeArray(text);
  }
  return row;
}

// TextWords and LineNumber stay untouched, so a row that already has its text can be renamed in
// place.
void MakePseudoRow(ClassRMT& analyser, ValueTreeRow* row, int64_t nameId) {
  const AStrView name = analyser.WordTextView(nameId);
  row->SetS(names::Type, u"Procedure");
  row->SetL(names::IdName, nameId);
  row->SetS(names::Name, name);
  row->SetS(names::Presentation, name);
}

// An empty list leaves an older property standing, so a module parsed again needs
// ForgetModuleVariables first.
void StoreModuleVariables(const ParserLists& lists, ValueTreeRow* module) {
  if (!CanHoldProperties(module)) return;
  if (lists.variables->values.count > 0) module->SetPropertyArray(u"VariablesModule", CopyWordIds(lists.variables));
  if (lists.exportVariables->values.count > 0) {
    module->SetPropertyArray(u"VariablesModuleExport", CopyWordIds(lists.exportVariables));
  }
}

void ForgetModuleVariables(ValueTreeRow* module) {
  if (!CanHoldProperties(module)) return;
  ClearRowProperty(module, u"VariablesModule");
  ClearRowProperty(module, u"VariablesModuleExport");
}

void ReportLeadingLineBreak(ClassRMT& analyser, const ValueTreeRow* group, int64_t nameId, const Array* text) {
  // Code after the last routine may well begin with a line break, so "EndModule" is exempt.
  if (nameId == wid::EndModule || text == nullptr || text->values.count == 0) return;
  if (text->values.items[0] != wid::LineBreak) return;
  const AStr owner = group->owner == nullptr ? AStr() : group->owner->GetSByName(u"Name");
  LogMessage(u"Error! Define Function in Module Function Name=" + analyser.GetWordText(nameId) + u" - " + owner);
}

}  // namespace kovra
