// Helpers the analyser tests share: a fresh analyser initialised as the module registry
// initialises one (with the translation tables the initialisation loads, made here while it
// does not load them), an owner row below its configuration row, row texts and cells as text,
// and the lines of a fixture file.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "analyser/analyser_init_standin.h"
#include "analyser/class_rmt.h"
#include "runtime/array_strings.h"
#include "runtime/objects.h"
#include "runtime/templates.h"
#include "runtime/unique_strings.h"
#include "runtime/value_array.h"
#include "runtime/value_tree.h"
#include "words/predefined_words.h"

namespace kovra::testing {

// The non-empty cells of one column of a template table, in row order.
inline ArrayStrings* TemplateColumn(AStrView section, AStrView column) {
  ValueTreeRow* table = TableFromTemplate(GetTemplate(section));
  ArrayStrings* list = NewArrayStrings();
  for (int64_t i = 0; i < table->RowCount(); ++i) {
    const AStr text = (*table->rows)[static_cast<size_t>(i)]->GetSByName(column);
    if (!text.empty()) list->lines.push_back(text);
  }
  DeleteObject1C(table);
  return list;
}

// A fresh analyser after InitAnalyser. The name translation table and the property-name lists
// are loaded here when the initialisation has not loaded them.
inline std::unique_ptr<ClassRMT> FreshAnalyser() {
  auto analyser = std::make_unique<ClassRMT>();
  InitAnalyser(*analyser, 0);
  if (analyser->TableForTranslationNames == nullptr) {
    analyser->TableForTranslationNames = TableFromTemplate(GetTemplate(u"ClassRMT.TableForTranslationNames"));
  }
  if (analyser->NamesTranslatedValues == nullptr) {
    analyser->NamesTranslatedValues = TemplateColumn(u"ClassRMT.TableNamesForTranslationValues", u"Field1");
    analyser->NamesWordTextValues = TemplateColumn(u"ClassRMT.TableNamesForTranslationValues", u"Field2");
    analyser->NamesNumberValues = TemplateColumn(u"ClassRMT.TableNamesForTranslationValues", u"Field3");
  }
  if (analyser->WordCount() == 0) analyser->InitPredefinedWords();
  return analyser;
}

// A new owner row (an object or module row) below the analyser's configuration row.
inline ValueTreeRow* OwnerRow(ClassRMT& analyser, AStrView name) {
  ValueTreeRow* row = analyser.ConfigurationRow->AddRow(-1);
  row->SetS(names::Type, u"CommonModule");
  row->SetS(names::Name, name);
  return row;
}

inline ValueTreeRow* ChildAt(const ValueTreeRow* node, int64_t i) { return (*node->rows)[static_cast<size_t>(i)]; }

// The texts of the ids joined.
inline AStr WordsText(const ClassRMT& analyser, const Array* words) {
  AStr text;
  if (words == nullptr) return text;
  for (int64_t i = 0; i < words->values.count; ++i) text += analyser.GetWordText(words->values.items[i]);
  return text;
}

// The object a cell of the row holds, when it is an Array.
inline Array* CellArray(const ValueTreeRow* row, AStrView column) {
  const Type64 cell = row->GetLByName(column);
  if (!IsObjectValue(cell)) return nullptr;
  void* object = Type64ToObject(cell);
  return KindOfObject(object) == KindArray ? static_cast<Array*>(object) : nullptr;
}

// A cell as text: a word id its word, an Array its words joined, a stored number its value.
inline AStr CellText(const ClassRMT& analyser, const ValueTreeRow* row, AStrView column) {
  if (row->owner->ColumnByNameText(column) == nullptr) return u"(no column)";
  const Type64 cell = row->GetLByName(column);
  if (cell == 0) return AStr();
  if (const Array* words = CellArray(row, column)) return WordsText(analyser, words);
  if (IsStringValue(cell)) return Type64ToStr(cell);
  if (cell < 0) return IntToAStr(cell);
  return analyser.GetWordText(cell);
}

inline std::string FixturePath(const std::string& name) {
  return std::string(KOVRA_FIXTURES) + "/analyser/" + name;
}

}  // namespace kovra::testing
