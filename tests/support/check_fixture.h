// A small configuration built in memory for the module checks' tests: items of given kinds whose
// modules are parsed from 1C or C++ text by the real module parser, checked by the real driver,
// and the error table read back as "Error|Variable|line" texts. Also the settings text of a
// variant for the tests that run the analyser over files.
#pragma once
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "analyser/analyser_init.h"
#include "analyser/class_rmt.h"
#include "analyser/module_access.h"
#include "analyser/module_parser.h"
#include "checks/analyser_run.h"
#include "checks/module_checks.h"
#include "runtime/astr.h"
#include "runtime/string_list.h"
#include "runtime/unique_strings.h"
#include "runtime/value_tree.h"
#include "support/temp_folder.h"

namespace kovra::testing {

inline StringList SplitLines(AStrView text) {
  StringList lines;
  size_t from = 0;
  for (size_t at = text.find(u'\n'); at != AStrView::npos; at = text.find(u'\n', from)) {
    lines.emplace_back(text.substr(from, at - from));
    from = at + 1;
  }
  lines.emplace_back(text.substr(from));
  return lines;
}

// Writes a variant's settings text into the folder as "variant.ini" (the settings as key=value
// lines, then each switch as a key without a value, which switches it on) and loads it into the
// analyser, made afresh first. False when the analyser did not take the file.
inline bool LoadCheckVariant(ClassRMT& analyser, const TempFolder& folder,
                             const std::vector<std::pair<std::string, std::string>>& settings,
                             std::initializer_list<const char*> switches) {
  std::string text = "[ParametersCheckingModules]\n";
  for (const auto& [key, value] : settings) text += key + "=" + value + "\n";
  for (const char* key : switches) text += std::string(key) + "=\n";
  folder.Write("variant.ini", text);
  analyser.SettingsFilePath = folder.Path("variant.ini");
  InitAnalyser(analyser, false);
  return analyser.LoadParametersFile(false) == 1;
}

class CheckFixture {
 public:
  CheckFixture() {
    InitAnalyser(analyser, false);
    analyser.InitPredefinedWords();
  }

  // The item of the kind (made with its kind row when missing).
  ValueTreeRow* Item(AStrView kind, AStrView name) {
    ValueTreeRow* kindRow = analyser.TableConfiguration->FindRowByS(kind, names::Name);
    if (kindRow == nullptr) {
      kindRow = analyser.TableConfiguration->AddRow(-1);
      kindRow->kind = KindValueTableRow;
      kindRow->SetS(names::Name, kind);
      kindRow->SetOByName(u"VT", NewValueTree(kConfigurationItemColumns));
    }
    auto* tree = static_cast<ValueTreeRow*>(kindRow->GetV(names::VT));
    return analyser.FindOrAddObjectRow(tree, kind, name, false);
  }

  // Parses the text as the module group of the row (1C kind 0, C++ kind 3).
  ValueTreeRow* Module(ValueTreeRow* owner, AStrView text, AStrView group = u"Functions", int kind = 0) {
    const StringList lines = SplitLines(text);
    int64_t last = 0;
    ParseModuleText(analyser, owner, lines, 1, last, kind, group);
    return ChildRowNamed(owner, group);
  }

  // A child row below the row (a form, command or forms group).
  ValueTreeRow* Child(ValueTreeRow* row, AStrView type, AStrView name) {
    ValueTreeRow* child = analyser.FindOrAddObjectRow(row, type, name, false);
    return child;
  }

  // Collects every module row and checks them all.
  void CheckAll() {
    CollectModuleRows(analyser, true);
    CheckAllModules(analyser);
  }

  // The error rows in table order as "Error|Variable|LineNumber".
  std::vector<std::string> Errors() const {
    std::vector<std::string> out;
    const ValueTreeRow* table = analyser.TableCheckModules;
    for (int64_t i = 0; table != nullptr && i < table->RowCount(); ++i) {
      const ValueTreeRow* row = (*table->rows)[static_cast<size_t>(i)];
      out.push_back(AStrToUtf8(row->GetS(names::Error)) + "|" + AStrToUtf8(row->GetS(names::Variable)) + "|" +
                    std::to_string(row->GetL(names::LineNumber)));
    }
    return out;
  }

  // A column of the error rows in table order.
  std::vector<std::string> Column(AStrView column) const {
    std::vector<std::string> out;
    const ValueTreeRow* table = analyser.TableCheckModules;
    for (int64_t i = 0; table != nullptr && i < table->RowCount(); ++i) {
      out.push_back(AStrToUtf8((*table->rows)[static_cast<size_t>(i)]->GetSByName(column)));
    }
    return out;
  }

  ClassRMT analyser;
};

}  // namespace kovra::testing
