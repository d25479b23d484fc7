// Fuzz target: two module texts, a common module "Lib" and the object module of a document "Doc"
// that may call it, through the module parser, the deviation check of same-named functions
// (names found automatically), the common-function checks with argument counts and call counts,
// and their counting mode over the whole configuration. A scheduled job names a method of the
// common module. One analyser is initialised once; each run builds its items, checks them and
// frees their rows, the error rows and the common-function table.
//
// Every check ends; every error row has an error text and a line inside its text; every count
// of the common-function table is not negative.
//
// Input: the common module's text, a form feed, the document module's text (UTF-8); the text
// after a second form feed is the scheduled job's method name.
#include <algorithm>
#include <string>
#include <string_view>

#include "analyser/class_rmt.h"
#include "analyser/module_access.h"
#include "analyser/module_parser.h"
#include "checks/analyser_run.h"
#include "checks/common_function_checks.h"
#include "checks/function_deviations.h"
#include "checks/module_checks.h"
#include "runtime/objects.h"
#include "runtime/unique_strings.h"
#include "runtime/value_tree.h"
#include "support/fuzz_support.h"
#include "support/kept_analyser.h"
#include "words/quick_search.h"

using namespace kovra;

namespace {

ClassRMT& Analyser() {
  return fuzz::KeptState([] {
    return fuzz::NewCheckingAnalyser([](ClassRMT& a) {
      a.SetParameterValueAndMark(u"CheckDeviationsInSameFunctions", u"!ModuleStart,ModuleEnd", 1);
      a.CheckDeviationsInSameFunctions = a.CheckCallsCommonFunctions = a.CheckUseCommonFunctions = 1;
      a.CountUseCommonFunctionsAsBug = 1;
    });
  });
}

ValueTreeRow* Item(ClassRMT& a, AStrView kind, AStrView folder, AStrView name) {
  ValueTreeRow* kindRow = a.TableConfiguration->AddRow(-1);
  kindRow->kind = KindValueTableRow;
  kindRow->SetS(names::Name, kind);
  kindRow->SetSByName(u"Catalogue", folder);
  kindRow->SetOByName(u"VT", NewValueTree(kConfigurationItemColumns));
  return a.FindOrAddObjectRow(static_cast<ValueTreeRow*>(kindRow->GetV(names::VT)), kind, name, false);
}

int64_t AddModule(ClassRMT& a, ValueTreeRow* item, std::string_view text) {
  const StringList lines = fuzz::Utf8Lines(text);
  int64_t lastLine = 0;
  ParseModuleText(a, item, lines, 1, lastLine, 0, u"Functions");
  UpdateWordsForQuickSearch(a, item);
  return static_cast<int64_t>(lines.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::StartRun();
  ClassRMT& a = Analyser();
  const std::string_view input = fuzz::Bytes(data, size);
  const size_t first = input.find('\f');
  const std::string_view libText = input.substr(0, first);
  std::string_view docText = first == std::string_view::npos ? std::string_view() : input.substr(first + 1);
  std::string_view method = "CommonModule.Lib.F";
  if (const size_t second = docText.find('\f'); second != std::string_view::npos) {
    method = docText.substr(second + 1);
    docText = docText.substr(0, second);
  }

  ValueTreeRow* lib = Item(a, u"CommonModule", u"CommonModules", u"Lib");
  ValueTreeRow* doc = Item(a, u"Document", u"Documents", u"Doc");
  ValueTreeRow* job = Item(a, u"ScheduledJob", u"ScheduledJobs", u"Job");
  const int64_t lines = std::max(AddModule(a, lib, libText), AddModule(a, doc, docText));
  const StringList methodLines = fuzz::Utf8Lines(method);
  a.SetPropertyText(job, u"MethodName", methodLines.empty() ? AStr() : methodLines.front());

  CollectModuleRows(a, true);
  CheckFunctionDeviations(a);
  CheckCommonFunctions(a, true, kCountCalls, nullptr);
  ArrayStrings names;
  names.Add(u"Lib");
  CheckCommonFunctions(a, false, kCountingMode, &names);

  const ValueTreeRow* table = a.TableCheckModules;
  for (int64_t i = 0; i < table->RowCount(); ++i) {
    const ValueTreeRow* row = (*table->rows)[static_cast<size_t>(i)];
    const int64_t line = row->GetL(names::LineNumber);
    fuzz::Check(!row->GetS(names::Error).empty(), "every error row has an error text");
    fuzz::Check(line >= 0 && line <= lines + 1, "an error's line lies in the text");
  }
  const ValueTreeRow* functions = a.TableCommonFunctions;
  for (int64_t i = 0; i < functions->RowCount(); ++i) {
    const ValueTreeRow* row = (*functions->rows)[static_cast<size_t>(i)];
    fuzz::Check(row->GetL(names::Used) >= 0 && row->GetL(names::UsedAsWord) >= 0 &&
                    row->GetL(names::CountRepeatDefinition) >= 0,
                "counts are not negative");
  }

  a.TableCheckModules->DeleteAllRows();
  a.TableCommonFunctions->DeleteAllRows();
  for (ValueTreeRow* item : {lib, doc, job}) a.FreeRowWordArrays(item);
  a.TableConfiguration->DeleteAllRows();
  a.ModuleRows->values.Clear();
  fuzz::EndRun();
  return 0;
}
