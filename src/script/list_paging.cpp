// Lists of configuration objects: the column that presents a reference, the default columns of
// a kind, column titles with the search conditions a search text puts on them, and the current
// piece of the records that scripts wrote. Names are compared as word ids.
#include "analyser/class_rmt.h"
#include "analyser/module_access.h"
#include "runtime/builtins_strings.h"
#include "runtime/unique_strings.h"
#include "script/script_interpreter.h"
#include "words/word_properties.h"

namespace kovra {

namespace {

// Property lookups here take the name as a string value, so the text is interned first and its
// number wrapped.
Type64 NameKey(AStrView name) { return StringValue(InternString(name)); }

// Null means the cell is not an array. ColumnTitleAndSearch relies on that to tell a list of type
// words from a plain type word.
const Array* WordArrayOf(Type64 cell) {
  if (!IsObjectValue(cell)) return nullptr;
  const void* object = Type64ToObject(cell);
  return KindOfObject(object) == KindArray ? static_cast<const Array*>(object) : nullptr;
}

// A null object is accepted, so the answer of FindConfigurationObject can be passed on without a
// check of its own.
const ValueTable* AttributeTableOf(const ValueTreeRow* object) {
  if (object == nullptr) return nullptr;
  const void* table = GetPropertyObject(object, u"TablePropertiesAttributes");
  return KindOfObject(table) == KindValueTable ? static_cast<const ValueTable*>(table) : nullptr;
}

// The last three cells are written only when their text is not empty, so a plain condition has no
// Type, Name or UI cell set here. Null filters are allowed: the caller then gets the title alone.
void AppendCondition(ValueTable* filters, AStrView property, AStrView sign, AStrView value, AStrView type,
                     AStrView name, AStrView ui) {
  if (filters == nullptr) return;
  ValueTreeRow* row = filters->AddRow(-1);
  row->kind = KindValueTableRow;
  row->SetSByName(u"Property", property);
  row->SetSByName(u"Sign", sign);
  row->SetSByName(u"Value", value);
  if (!type.empty()) row->SetSByName(u"Type", type);
  if (!name.empty()) row->SetSByName(u"Name", name);
  if (!ui.empty()) row->SetSByName(u"UI", ui);
}

}  // namespace

// Chooses the standard column for the kind, then confirms that the attributes really contain it.
// The answer is empty only when there are no attributes or the fallback word has no text.
AStr TScriptInterpreter::ReferencePresentationColumn(int64_t kind, const ValueTreeRow* object,
                                                     const ValueTable* attributes) {
  AStrView standard;
  if (kind == wid::DocumentJournal) {
    standard = u"NumberDoc";
  } else if (kind == wid::Document) {
    // A NumberLength of 0 means there is no number to show, so the date stands for the document.
    standard = GetPropertyValueAbs(object, NameKey(u"NumberLength")) == 0 ? u"Date" : u"NumberDoc";
  } else {
    // Any value other than the word AsCode, a missing one included, leads to Description.
    standard = GetPropertyValueRaw(object, NameKey(u"DefaultPresentation")) == wid::AsCode ? u"Code" : u"Description";
  }
  // This check also protects the fallback below, which takes the last row and needs at least one.
  if (attributes == nullptr || attributes->RowCount() == 0) return AStr();
  const int64_t id = LookupWord(standard);
  for (const ValueTreeRow* row : *attributes->rows) {
    if (row->GetLByName(u"Name") == id) return AStr(standard);
  }
  // The standard column is absent, so the last attribute serves: with attributes Code and Owner
  // and the standard Description, the answer is Owner.
  return KnownWordText(attributes->rows->back()->GetLByName(u"Name"));
}

// Walks the attributes and keeps those whose name is among the kind's words. The columns therefore
// follow the order of the attribute table, not that of the word lists: a table with Date before
// NumberDoc gives Date, NumberDoc.
void TScriptInterpreter::DefaultListColumns(Array* columns, const ValueTable* attributes, int64_t kind) {
  if (columns == nullptr || attributes == nullptr) return;
  std::vector<int64_t> words;
  bool masters = false;
  switch (kind) {
    case wid::Document: words = {wid::NumberDoc, wid::Date}; break;
    case wid::DocumentJournal: words = {wid::NumberDoc, wid::Date, wid::Type}; break;
    case wid::InformationRegister:
      words = {wid::Period, wid::Recorder};
      // For this kind the attributes marked Master are added to the named ones.
      masters = true;
      break;
    case wid::AccumulationRegister:
    case wid::AccountingRegister:
    case wid::CalculationRegister: words = {wid::Period, wid::Recorder}; break;
    default: words = {wid::Code, wid::Description}; break;
  }
  for (int64_t i = 0; i < attributes->RowCount(); ++i) {
    const ValueTreeRow* row = (*attributes->rows)[static_cast<size_t>(i)];
    const int64_t name = row->GetLByName(u"Name");
    // The mark is stored as -1, and no other number counts. Both tests feed one flag, so an
    // attribute that passes both is still added once.
    bool taken = masters && row->GetLByName(u"Master") == -1;
    for (int64_t word : words) taken = taken || name == word;
    if (taken) columns->AddS(KnownWordText(name));
  }
}

// Answers the column's title and, as a side effect, appends at most one condition to filters. A
// search that cannot be turned into a condition still gives the title; an unknown column gives an
// empty text and no condition.
AStr TScriptInterpreter::ColumnTitleAndSearch(const ValueTable* attributes, ValueTable* filters, AStrView column,
                                              AStrView search) {
  if (attributes == nullptr) return AStr();
  const int64_t id = LookupWord(column);
  const ValueTreeRow* attribute = nullptr;
  for (int64_t i = 0; i < attributes->RowCount() && attribute == nullptr; ++i) {
    const ValueTreeRow* row = (*attributes->rows)[static_cast<size_t>(i)];
    if (row->GetLByName(u"Name") == id) attribute = row;
  }
  if (attribute == nullptr) return AStr();
  const AStr title = GetFromAttributePropertyStringString(*Analyser, attribute, u"Presentation");
  if (search.empty()) return title;

  const Type64 type = attribute->GetLByName(u"Type");
  // The Type cell holds either an array of words or a single word id. In the array, item 0 is the
  // kind and item 2 the object's name.
  if (const Array* words = WordArrayOf(type)) {
    if (words->values.count == 0) return title;
    const int64_t first = words->values.GetL(0);
    // Shorter arrays, such as that of a simple type, have no name; 0 stands for it.
    const int64_t objectName = words->values.count > 2 ? words->values.GetL(2) : 0;
    if (first == wid::String) {
      AppendCondition(filters, column, u"findstr", search, u"", u"", u"findstr");
    } else if (first == wid::Enum) {
      const ValueTreeRow* enumRow = FindConfigurationObject(*Analyser, wid::Enum, objectName);
      const ValueTable* values = AttributeTableOf(enumRow);
      if (values == nullptr) return title;
      // Both sides are lowered, so the case of the search text does not matter.
      const AStr wanted = Lower(search);
      AStr names;
      bool any = false;
      // The search text is matched against presentations, but the condition lists names. With
      // values named A, B and C presented as Open, Closed and Reopened, the search "open" gives
      // "A,C".
      for (const ValueTreeRow* value : *values->rows) {
        if (Lower(GetFromAttributePropertyStringString(*Analyser, value, u"Presentation")).find(wanted) ==
            AStr::npos) {
          continue;
        }
        if (any) names += u",";
        names += KnownWordText(value->GetLByName(u"Name"));
        any = true;
      }
      if (any) AppendCondition(filters, column, u"In", names, KnownWordText(wid::Enum), KnownWordText(objectName), u"");
    } else if (ReferenceKinds != nullptr && ReferenceKinds->Find(first) >= 0) {
      const ValueTreeRow* referenced = FindConfigurationObject(*Analyser, first, objectName);
      const ValueTable* referencedAttributes = AttributeTableOf(referenced);
      // A referenced object without attributes has no presentation column to search in.
      if (referenced == nullptr || referencedAttributes == nullptr) return title;
      // The search goes through the column that presents the referenced object: for a column
      // Customer whose catalog is shown by Description, the condition is put on
      // Customer.Description.
      const AStr presentation = ReferencePresentationColumn(first, referenced, referencedAttributes);
      if (presentation.empty()) return title;
      AppendCondition(filters, AStr(column) + u"." + presentation, u"findstr", search, u"", u"", u"findstr");
    }
    return title;
  }
  // A single type word gets a condition only in the NumberDoc column, and not when the type is a
  // date or a boolean.
  if (IsInteger(type) && type > 0 && type != wid::DateTime && type != wid::Boolean && id == wid::NumberDoc) {
    AppendCondition(filters, column, u"findstr", search, u"", u"", u"findstr");
  }
  return title;
}

// Copies one piece of the written records into result and reports through request. An unknown
// record is told in StrError; a null result still gets the total.
void TScriptInterpreter::ReadListPiece(ValueTable* result, int64_t kind, int64_t name, Structure* request) {
  if (request == nullptr) return;
  const ValueTreeRow* record = TableDataRow(kind, name);
  if (record == nullptr) {
    request->SetS(u"StrError", u"Not in metadata");
    return;
  }
  const auto* written = static_cast<const ValueTreeRow*>(record->GetV(names::VT));
  const int64_t total = written == nullptr ? 0 : written->RowCount();
  if (total == 0) {
    request->SetL(u"CurrentPartData", 0);
    request->SetL(u"TotalRowsInData", 0);
    return;
  }
  // The piece number and size come from the question: read without overflow, and a piece past
  // the end gives no rows.
  const Type64 piece = request->GetNIfKnown(u"CurrentPartData");
  const Type64 size = request->GetNIfKnown(u"CountRowsPerOnePieceData");
  // Dividing replaces the product piece * size, which could overflow. With 25 rows and a size of
  // 10, (25 - 1) / 10 is 2, so pieces 0 to 2 pass and piece 3 is refused.
  if (result != nullptr && IsInteger(piece) && IsInteger(size) && piece >= 0 && size > 0 && piece < total &&
      piece <= (total - 1) / size) {
    const int64_t first = piece * size;
    // The size is compared with the rows that remain, because first + size could overflow for a
    // huge size. Piece 2 of 25 rows by 10 starts at 20, and 10 > 5 makes last 25.
    const int64_t last = size > total - first ? total : first + size;
    for (int64_t i = first; i < last; ++i) {
      ValueTreeRow* row = result->AddRow(-1);
      row->kind = KindValueTableRow;
      row->CopyCellsFrom((*written->rows)[static_cast<size_t>(i)]);
    }
  }
  // Written also when no row was copied, so the asker can work out which pieces exist.
  request->SetL(u"TotalRowsInData", total);
}

}  // namespace kovra
