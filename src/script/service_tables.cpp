// The pages' data requests: what a request asks for (a service table, a script, users, constants,
// an enum, a list or one object's properties) and its answer in the result table and in the
// request's parameters. Kinds and names are looked up in the dictionary without adding words.
#include "script/service_tables.h"

#include <memory>

#include "analyser/class_rmt.h"
#include "analyser/module_access.h"
#include "datasource/main_module_1c.h"
#include "runtime/builtins_strings.h"
#include "runtime/builtins_values.h"
#include "runtime/str_to_number.h"
#include "runtime/unique_strings.h"
#include "words/word_properties.h"

namespace kovra {

// Answers one data request by choosing a path from its kind: an empty kind runs a script, others
// list users, constants, enum values, the rows of an object or the properties of a single one.
// Kind and name are first turned into word ids, and metadata objects are found by those ids; small
// helpers turn ids in metadata cells back into text. Rows go to the result table, while titles,
// comments and errors go to the request's parameters. With a 1C infobase several paths hand the
// reading to the main module. A set hook takes the whole request before anything else happens.
ServiceTableRequest ServiceTableHook = nullptr;

namespace {

constexpr AStrView kConstantValue = u"In development, getting the value of a constant";

// The attribute table is held as an untyped object property, so its kind is checked before the
// cast. A null object or a property of another kind gives null, which callers must test.
const ValueTable* AttributeTableOf(const ValueTreeRow* object) {
  if (object == nullptr) return nullptr;
  const void* table = GetPropertyObject(object, u"TablePropertiesAttributes");
  return KindOfObject(table) == KindValueTable ? static_cast<const ValueTable*>(table) : nullptr;
}

AStr ColumnText(const Array* columns, int64_t i) { return Type64ToStr(columns->values.GetL(i)); }

bool HasText(const Array* columns, AStrView text) {
  for (int64_t i = 0; i < columns->values.count; ++i) {
    if (ColumnText(columns, i) == text) return true;
  }
  return false;
}

// Does nothing when the table has no such column, so callers need not test first.
void DeleteColumnNamed(ValueTable* table, AStrView name) {
  if (const ValueTableColumn* column = table->ColumnByNameText(name)) table->DeleteColumn(column->nameKey);
}

ValueTreeRow* AppendRow(ValueTable* table) {
  ValueTreeRow* row = table->AddRow(-1);
  row->kind = KindValueTableRow;
  return row;
}

}  // namespace

AStr ExpandRegisterKind(AStrView kind) {
  if (kind == u"Information") return u"InformationRegister";
  if (kind == u"Accumulation") return u"AccumulationRegister";
  if (kind == u"Accounting") return u"AccountingRegister";
  return AStr(kind);
}

// Two results mean that there is no word: 0 for empty text, kUnknownWord for text the dictionary
// lacks or when there is no analyser. GetServiceTable relies on the difference: 0 means that no
// kind or name was given, while an unknown name must still be looked up and reported.
int64_t TScriptInterpreter::LookupWord(AStrView text) const {
  if (text.empty()) return 0;
  if (Analyser == nullptr) return kUnknownWord;
  const int64_t id = Analyser->FindWordId(text);
  return id == 0 ? kUnknownWord : id;
}

// The ids 0 and INT64_MIN and ids above the word count give empty text instead of reaching the
// dictionary, so callers can pass the raw number of a cell.
AStr TScriptInterpreter::KnownWordText(int64_t id) const {
  if (Analyser == nullptr || id == 0 || id == INT64_MIN || id > Analyser->WordCount()) return AStr();
  return Analyser->GetWordText(id);
}

// Joins the texts with nothing between them, so separators must be words of the array themselves:
// the words A, a dot and B give A.B.
AStr TScriptInterpreter::WordsText(const Array* words) const {
  AStr text;
  if (words == nullptr) return text;
  for (int64_t i = 0; i < words->values.count; ++i) text += KnownWordText(words->values.GetL(i));
  return text;
}

// A cell may hold an array of word ids or a single id, as a number or as its text. An unfilled
// cell and text that is not an integer give an empty string; a cell with the text 12 gives the
// text of word 12.
AStr TScriptInterpreter::CellWordText(const ValueTreeRow* row, AStrView column) const {
  const Type64 v = row->GetLByName(column);
  if (!ValueIsFilled(v)) return AStr();
  if (IsObjectValue(v)) {
    const void* object = Type64ToObject(v);
    if (KindOfObject(object) == KindArray) return WordsText(static_cast<const Array*>(object));
  }
  const Type64 id = StrToNumber(Type64ToStr(v));
  return IsInteger(id) ? KnownWordText(id) : AStr();
}

void TScriptInterpreter::GetServiceTable(ValueTable* result, ValueTable* tabTable, AStrView kindText, AStrView name,
                                         Array* columns, Structure* request, ValueTable* filters) {
  // The hook gets the kind as it was passed, before register names are expanded, and the pointers
  // as they came, null ones included.
  if (ServiceTableHook != nullptr) {
    ServiceTableHook(result, tabTable, kindText, name, columns, request, filters);
    return;
  }
  // Callers that want no answer back may pass no parameters or no table: local ones stand in.
  Map localRequest;
  InitMap(&localRequest);
  Structure* params = request != nullptr ? request : &localRequest;
  // The deleter frees the local table on each way out, the early return for form settings
  // included; a table from the caller is never put in it.
  std::unique_ptr<ValueTable, void (*)(ValueTable*)> localResult(nullptr, [](ValueTable* t) { DeleteValueTable1C(t); });
  if (result == nullptr) {
    localResult.reset(NewValueTable(u""));
    result = localResult.get();
  }
  std::unique_ptr<Array, void (*)(Array*)> localColumns(nullptr, [](Array* a) { FreeArray(a); });

  const auto FindObject = [this](int64_t kindWord, int64_t nameWord) -> const ValueTreeRow* {
    return Analyser == nullptr ? nullptr : FindConfigurationObject(*Analyser, kindWord, nameWord);
  };
  const auto commentOf = [this](const ValueTreeRow* object) {
    return Analyser == nullptr ? AStr() : Analyser->GetFromPropertyStructureString(object, u"Comment");
  };
  // Expanded before the lookup, so Accumulation is searched as AccumulationRegister; the main
  // module and the error texts get the long form too.
  const AStr kind = ExpandRegisterKind(kindText);
  const int64_t k = LookupWord(kind);
  const int64_t n = LookupWord(name);

  // With neither columns nor a tab table, a filled kind means a form settings request. It returns
  // before the rows are deleted, and no branch below sees such a request.
  if (columns == nullptr && tabTable == nullptr && k != 0) {
    const AStr table = params->GetSIfKnown(u"ServiceTable");
    if (table == u"TableSettingForm") {
      FillFormSettings(result, k, n, params->GetSIfKnown(u"FormType"), params);
    } else {
      params->SetS(u"Presentation", u"Service table not processed - " + table);
    }
    return;
  }
  result->DeleteAllRows();
  // The columns array the request lists into; a local one when the request has none.
  const auto columnList = [&]() -> Array* {
    // An array from the caller is filled in place, so the caller sees the columns added to it.
    if (columns != nullptr) return columns;
    if (!localColumns) localColumns.reset(NewArray());
    return localColumns.get();
  };

  bool found = false;
  if (k == 0) {
    if (Base1C != 0) {
      FillTableForListWithMeans1C(result, tabTable, kind, name, columns, params, filters);
    } else {
      const AStr text = params->GetS(u"TextScript");
      // Only text that begins with capital SELECT counts as a query and is not run. Anything else
      // goes to RunScript with the result table, and what that returns becomes ResultExecution.
      if (text.starts_with(u"SELECT")) {
        params->SetS(u"ResultExecution", u"running queries in development");
      } else {
        params->SetS(u"ResultExecution", RunScript(text, result));
      }
    }
  } else if (k == wid::User) {
    if (Base1C != 0) FillTableForListWithMeans1C(result, tabTable, kind, name, columns, params, filters);
  } else if (k == wid::Constant) {
    // No name asks for several constants, a name for one. A name that is not in the metadata skips
    // the whole block and is reported at the end.
    const ValueTreeRow* object = n == 0 ? nullptr : FindObject(k, n);
    found = object != nullptr;
    if (n == 0 || found) {
      Array* list = columnList();
      if (list->values.count == 0) {
        list->AddS(u"Property");
        list->AddS(u"Value");
      }
      if (Base1C != 0) {
        FillTableForListWithMeans1C(result, tabTable, kind, name, list, params, filters);
      } else if (n == 0) {
        for (int64_t i = 0; i < list->values.count; ++i) result->AddColumn(-1, StrToType64(ColumnText(list, i)));
        AStr names = params->GetSIfKnown(u"Names");
        // Cuts one name per pass: for A,B the comma is at 1, the row gets A, and erasing two
        // characters leaves B, which has no comma and ends the loop after its row. Empty text
        // still makes one row, with an empty name.
        for (;;) {
          const size_t comma = names.find(u',');
          ValueTreeRow* row = AppendRow(result);
          row->SetSByName(u"Name", AStrView(names).substr(0, comma));
          row->SetSByName(u"Value", kConstantValue);
          if (comma == AStr::npos) break;
          names.erase(0, comma + 1);
        }
        params->SetS(u"Presentation", u"Constants");
      } else {
        ValueTreeRow* row = AppendRow(result);
        row->SetSByName(u"Name", name);
        row->SetSByName(u"Value", kConstantValue);
        params->SetS(u"Presentation", object->GetSByName(u"Presentation"));
      }
    }
  } else if (k == wid::Enum) {
    // Columns the caller has set up are used as they are; the three standard ones are added only
    // to a table without columns.
    if (result->ColumnCount() == 0) result->AddMissingColumns(u"Name,Synonym,Comment");
    const ValueTreeRow* object = FindObject(k, n);
    found = object != nullptr;
    if (!found) {
      DeleteColumnNamed(result, u"Comment");
    } else {
      const ValueTable* values = AttributeTableOf(object);
      // A filled UI narrows the answer to the value of that name, compared exactly.
      const AStr ui = params->GetSIfKnown(u"UI");
      bool anyComment = false;
      if (values != nullptr) {
        const AStr search = Lower(params->GetSIfKnown(u"CurrentFilterByString"));
        for (int64_t i = 0; i < values->RowCount(); ++i) {
          const ValueTreeRow* value = (*values->rows)[static_cast<size_t>(i)];
          const AStr valueName = KnownWordText(value->GetLByName(u"Name"));
          if (!ui.empty() && ui != valueName) continue;
          const AStr synonym = CellWordText(value, u"Synonym");
          const AStr comment = CellWordText(value, u"Comment");
          // A value is skipped only when the lowered search text is in none of its three texts.
          if (!search.empty() && Lower(valueName).find(search) == AStr::npos &&
              Lower(synonym).find(search) == AStr::npos && Lower(comment).find(search) == AStr::npos) {
            continue;
          }
          ValueTreeRow* row = AppendRow(result);
          row->SetSByName(u"Name", valueName);
          row->SetSByName(u"Synonym", synonym);
          row->SetSByName(u"Comment", comment);
          anyComment = anyComment || !comment.empty();
          if (!ui.empty()) params->SetS(u"Presentation", synonym.empty() ? valueName : synonym);
        }
      }
      if (ui.empty()) {
        params->SetS(u"Presentation", object->GetSByName(u"Presentation"));
        params->SetS(u"Comment", commentOf(object));
        // Must follow the line above, because it replaces the enum's own comment with the notice.
        if (values == nullptr) params->SetS(u"Comment", u"Enum contains no values");
      }
      // Judged by the rows added, not by the enum: a search that leaves only values without
      // comments drops the column too.
      if (!anyComment) DeleteColumnNamed(result, u"Comment");
    }
  } else if (n != 0) {
    const ValueTreeRow* object = FindObject(k, n);
    found = object != nullptr;
    const ValueTable* attributes = AttributeTableOf(object);
    if (found && attributes == nullptr) {
      params->SetS(u"Error", u"No Table property attributes - " + kind + u"." + AStr(name));
    } else if (found) {
      const AStr ui = params->GetSIfKnown(u"UI");
      AStr presentationColumn;
      Array* list = columnList();
      // An empty UI asks for a list of objects with attributes as columns; a filled one asks for
      // the properties of one object as rows.
      if (ui.empty()) {
        params->SetS(u"Presentation", object->GetSByName(u"Presentation"));
        params->SetS(u"Comment", commentOf(object));
        const bool references = ReferenceKinds != nullptr && ReferenceKinds->Find(k) >= 0;
        if (references) presentationColumn = ReferencePresentationColumn(k, object, attributes);
        // Default columns are chosen before Ref and the presentation column are added, since
        // either would make the list look filled by the caller. A reference list holding Code,
        // with Description as presentation column, ends as Description, Code, Ref.
        if (list->values.count == 0) DefaultListColumns(list, attributes, k);
        if (references) {
          if (!HasText(list, u"Ref")) list->AddS(u"Ref");
          if (!presentationColumn.empty() && !HasText(list, presentationColumn)) list->InsertS(0, presentationColumn);
        }
        const AStr marked = params->GetSIfKnown(u"ColumnNameForMarked");
        if (!marked.empty()) result->AddColumn(-1, StrToType64(marked));
        const AStr search = params->GetSIfKnown(u"CurrentFilterByString");
        for (int64_t i = 0; i < list->values.count; ++i) {
          const AStr column = ColumnText(list, i);
          // Ref remains in the list that the main module receives, but gets no column of its own
          // here.
          if (references && column == u"Ref") continue;
          ValueTableColumn* added = result->AddColumn(-1, StrToType64(column));
          added->title = ColumnTitleAndSearch(attributes, filters, column, search);
        }
      } else {
        for (int64_t i = 0; i < attributes->RowCount(); ++i) {
          list->AddS(KnownWordText((*attributes->rows)[static_cast<size_t>(i)]->GetLByName(u"Name")));
        }
        result->AddColumn(-1, StrToType64(u"Property"));
        result->AddColumn(-1, StrToType64(u"Value"));
      }
      // Set before reading, as both readers below receive these parameters. It is empty for kinds
      // outside ReferenceKinds and for a single object.
      params->SetS(u"ColumnNameForReferences", presentationColumn);
      if (Base1C != 0) {
        FillTableForListWithMeans1C(result, tabTable, kind, name, list, params, filters);
      } else {
        ReadListPiece(result, k, n, params);
      }
      if (!ui.empty() && params->GetSIfKnown(u"CurrrentView").empty()) {
        const Type64 showNames = params->GetNIfKnown(u"ShowNames");
        if (showNames != 0) result->AddMissingColumns(u"Type,Synonym,Comment");
        for (int64_t i = 0; i < result->RowCount(); ++i) {
          ValueTreeRow* row = (*result->rows)[static_cast<size_t>(i)];
          // Rows are matched by word id, so Property must still hold the attribute name here,
          // before the synonym replaces it. A row that matches no attribute stays as read.
          const int64_t property = LookupWord(row->GetSByName(u"Property"));
          const ValueTreeRow* attribute = nullptr;
          for (int64_t j = 0; j < attributes->RowCount() && attribute == nullptr; ++j) {
            const ValueTreeRow* candidate = (*attributes->rows)[static_cast<size_t>(j)];
            if (candidate->GetLByName(u"Name") == property) attribute = candidate;
          }
          if (attribute == nullptr) continue;
          if (showNames != 0) {
            row->SetSByName(u"Type", CellWordText(attribute, u"Type"));
            row->SetSByName(u"Synonym", CellWordText(attribute, u"Synonym"));
            row->SetSByName(u"Comment", CellWordText(attribute, u"Comment"));
          } else if (const AStr synonym = CellWordText(attribute, u"Synonym"); !synonym.empty()) {
            row->SetSByName(u"Property", synonym);
          }
        }
      }
    }
  }

  // Filter values go back into the tab's properties.
  if (filters != nullptr && tabTable != nullptr) {
    for (int64_t i = 0; i < filters->RowCount(); ++i) {
      const ValueTreeRow* filter = (*filters->rows)[static_cast<size_t>(i)];
      // A filter on Date is stored in the tab row named filter_Date. Only the first such row is
      // set, and a filter without one is passed over.
      const AStr property = u"filter_" + filter->GetSByName(u"Property");
      for (int64_t j = 0; j < tabTable->RowCount(); ++j) {
        ValueTreeRow* tabRow = (*tabTable->rows)[static_cast<size_t>(j)];
        if (tabRow->GetSByName(u"Property") != property) continue;
        tabRow->SetLByName(u"Value", filter->GetLByName(u"Value"));
        break;
      }
    }
  }
  // An object found without an attribute table keeps the error set above, because found is true
  // for it.
  if (k != 0 && n != 0 && !found) params->SetS(u"Error", u"Not in metadata - " + kind + u"." + AStr(name));
}

}  // namespace kovra
