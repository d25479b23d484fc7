// The hand-written configuration dump of tests/fixtures/dump loaded by the dump loader into a
// fresh analyser, with an interpreter started on it: the data side's tests answer requests
// from this configuration model and from the records their scripts write.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "analyser/analyser_init.h"
#include "analyser/class_rmt.h"
#include "analyser/dump_loader.h"
#include "analyser/module_access.h"
#include "runtime/builtins_values.h"
#include "script/script_interpreter.h"
#include "support/temp_folder.h"
#include "support/test_values.h"

namespace kovra {

struct LoadedDump {
  testing::TempFolder folder;
  std::unique_ptr<ClassRMT> analyser = std::make_unique<ClassRMT>();

  LoadedDump() {
    std::filesystem::copy(std::string(KOVRA_FIXTURES) + "/dump", folder.Native("dump"),
                          std::filesystem::copy_options::recursive);
    InitAnalyser(*analyser, false);
    if (analyser->WordCount() == 0) analyser->InitPredefinedWords();
    analyser->CatalgModulesConfiguration = folder.Path("dump");
    ReadConfigurationDump(*analyser);
  }
  // The object row of a kind and a name of the configuration; null when missing.
  ValueTreeRow* Object(AStrView kind, AStrView name) {
    return FindConfigurationObject(*analyser, analyser->FindWordId(kind), analyser->FindWordId(name));
  }
};

// The column names of a table, in order.
inline std::vector<AStr> ColumnNames(const ValueTreeRow* table) {
  std::vector<AStr> names;
  for (int64_t i = 0; i < table->ColumnCount(); ++i) names.push_back(Type64ToStr((*table->Cols)[static_cast<size_t>(i)]->nameKey));
  return names;
}

// The rows of a table as their cells joined with "|".
inline std::vector<AStr> RowTexts(const ValueTreeRow* table) {
  std::vector<AStr> rows;
  for (int64_t i = 0; i < table->RowCount(); ++i) {
    const ValueTreeRow* row = (*table->rows)[static_cast<size_t>(i)];
    AStr text;
    for (int64_t c = 0; c < table->ColumnCount(); ++c) {
      if (c > 0) text += u"|";
      text += row->GetS((*table->Cols)[static_cast<size_t>(c)]->nameKey);
    }
    rows.push_back(text);
  }
  return rows;
}

// The texts of an Array, in order.
inline std::vector<AStr> ArrayTexts(const Array* array) {
  std::vector<AStr> texts;
  for (int64_t i = 0; i < array->values.count; ++i) texts.push_back(Type64ToStr(array->values.GetL(i)));
  return texts;
}

}  // namespace kovra
