// Helpers the analyser tests share: a fresh analyser initialised as the module registry
// initialises one, an owner row below its configuration row, row texts and cells as text,
// and the lines of a fixture file.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "analyser/analyser_init.h"
#include "analyser/class_rmt.h"
#include "runtime/array_strings.h"
#include "runtime/objects.h"
#include "runtime/templates.h"
#include "runtime/unique_strings.h"
#include "runtime/value_array.h"
#include "runtime/value_tree.h"
#include "words/predefined_words.h"

namespace kovra::testing {

// A fresh analyser after InitAnalyser, with the predefined words in its dictionary.
inline std::unique_ptr<ClassRMT> FreshAnalyser() {
  auto analyser = std::make_unique<ClassRMT>();
  InitAnalyser(*analyser, 0);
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
