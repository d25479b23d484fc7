// Fuzz target: module text through the module parser and then every module check with every
// switch on (syntax, queries, empty functions and constructions, variables and parameters,
// unused functions, sort columns, metadata references, erroneous words and phrases, the
// first-lines rule), the variables table of each function and the C++ include table. One
// analyser is initialised once; each run builds one item of its own, checks it, and frees the
// item's rows and the error rows.
//
// Every check ends; every error row has an error text and a line inside the text (0 for the
// module-level reports); the reports of a pass are one row per key.
//
// Input: bit 0 of the first byte chooses C++ text; the rest is the text (UTF-8).
#include <set>
#include <string>

#include "analyser/class_rmt.h"
#include "analyser/module_access.h"
#include "analyser/module_parser.h"
#include "checks/analyser_run.h"
#include "checks/include_table.h"
#include "checks/module_checks.h"
#include "runtime/objects.h"
#include "runtime/unique_strings.h"
#include "runtime/value_tree.h"
#include "support/fuzz_support.h"
#include "support/kept_analyser.h"

using namespace kovra;

namespace {

ClassRMT& Analyser() {
  return fuzz::KeptState([] {
    return fuzz::NewCheckingAnalyser([](ClassRMT& a) {
      a.SetParameterValueAndMark(u"ErroneousWords", u"Bad,Message", 1);
      a.SetParameterValueAndMark(u"ErroneousPhrases", u"Documents.Operation", 1);
      a.SetParameterValueAndMark(u"CheckMatchFirstLinesFunctions", u"CommonModule.Object.P=3", 1);
      a.CheckUnusedVariables = a.CheckFunctionParameters = a.CheckUnusedFunctions = 1;
      a.CheckEmptyFunctions = a.CheckEmptyConstructions = a.CheckMissingConfigurationMetadata = 1;
      a.CheckRequests = a.CheckIncorrectColumnNames = a.CheckFunctionReturns = 1;
      a.CheckConfigurationModules = a.CheckMatchFirstLinesFunctions = 1;
    });
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::StartRun();
  ClassRMT& a = Analyser();
  const bool cpp = size > 0 && (data[0] & 1) != 0;
  const StringList lines = fuzz::Utf8Lines(size > 0 ? fuzz::Bytes(data + 1, size - 1) : std::string_view());

  ValueTreeRow* kindRow = a.TableConfiguration->AddRow(-1);
  kindRow->kind = KindValueTableRow;
  kindRow->SetS(names::Name, u"CommonModule");
  kindRow->SetOByName(u"VT", NewValueTree(kConfigurationItemColumns));
  ValueTreeRow* item =
      a.FindOrAddObjectRow(static_cast<ValueTreeRow*>(kindRow->GetV(names::VT)), u"CommonModule", u"Fuzzed", false);
  if (cpp) a.SetPropertyText(item, u"Extension", u"cpp");
  int64_t lastLine = 0;
  ParseModuleText(a, item, lines, 1, lastLine, cpp ? kCppSourceModule : 0, u"Functions");

  CollectModuleRows(a, true);
  CheckAllModules(a);
  CheckFirstLinesOfFunctions(a);
  if (ValueTreeRow* group = ChildRowNamed(item, u"Functions")) {
    for (int64_t i = 0; i < group->RowCount(); ++i) DeleteObject1C(BuildVariablesTable(a, (*group->rows)[static_cast<size_t>(i)]));
  }
  DeleteObject1C(BuildIncludeTable(a, item));

  const auto lineCount = static_cast<int64_t>(lines.size());
  std::set<std::u16string> keys;
  const ValueTreeRow* table = a.TableCheckModules;
  for (int64_t i = 0; i < table->RowCount(); ++i) {
    const ValueTreeRow* row = (*table->rows)[static_cast<size_t>(i)];
    const int64_t line = row->GetL(names::LineNumber);
    fuzz::Check(!row->GetS(names::Error).empty(), "every error row has an error text");
    fuzz::Check(line >= 0 && line <= lineCount + 1, "an error's line lies in the text");
    const std::u16string key = IntToAStr(line) + u"|" + row->GetS(names::Location) + u"|" + row->GetS(names::Variable) +
                               u"|" + row->GetS(names::Error);
    fuzz::Check(keys.insert(key).second, "one row per error key");
  }

  a.TableCheckModules->DeleteAllRows();
  a.FreeRowWordArrays(item);
  a.TableConfiguration->DeleteAllRows();
  a.ModuleRows->values.Clear();
  // The phrase word lists the checks made are reachable only through tagged values, which the
  // leak check cannot follow: the run frees them and the next one makes them again.
  a.SetParameterValueAndMark(u"ErroneousPhrases", u"", 1);
  a.PrepareCheckSettings();
  a.SetParameterValueAndMark(u"ErroneousPhrases", u"Documents.Operation", 1);
  fuzz::EndRun();
  return 0;
}
