// The check steps of an analyser run after loading, every check switch on, over a seeded
// configuration generated in memory: common modules calling each other, catalogs and documents
// with object, manager and form modules, query texts and seeded faults (unused locals, unknown
// metadata, empty conditions, self assignments). The size is the benchmark's argument in MB of
// module text (8 by default, 80 for the large figure). Counters: seconds per MB and modules.
// The same steps with the deviation and common-function checks on, and the counting mode of the
// common-function checks. Also AddCheckError for a known and a new error with a table of 100 000
// rows.
#include "bench_main.h"
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>

#include "analyser/analyser_init.h"
#include "analyser/class_rmt.h"
#include "analyser/module_access.h"
#include "analyser/module_parser.h"
#include "checks/analyser_run.h"
#include "checks/check_state.h"
#include "checks/common_function_checks.h"
#include "checks/function_deviations.h"
#include "checks/module_checks.h"
#include "runtime/message_log.h"
#include "runtime/string_list.h"
#include "runtime/unique_strings.h"
#include "runtime/value_tree.h"
#include "words/quick_search.h"

using namespace kovra;

namespace {

// One module's text: functions with locals, calls to common functions and to its own helpers, a
// query, and now and then a seeded fault.
AStr ModuleText(std::mt19937& random, int commons, int functions, int64_t& bytes) {
  AStr text = u"Var ModuleCache;\n";
  for (int f = 0; f < functions; ++f) {
    const AStr name = u"Proc" + IntToAStr(f);
    const bool exported = f % 3 == 0;
    text += u"Function " + name + u"(Param1, Val Param2 = 0)" + (exported ? u" Export\n" : u"\n");
    text += u"  Result = 0;\n  Total = Param1 + Param2;\n";
    text += u"  Query = New Query(\"SELECT Ref AS Ref, Code AS Code FROM Catalog.Item" +
            IntToAStr(random() % 50) + u" WHERE Code > 0\");\n";
    text += u"  Table = Query.Execute().Unload();\n  Table.Sort(\"Code\");\n";
    text += u"  For Each Row In Table Do\n    Total = Total + Row.Code;\n  EndDo;\n";
    text += u"  If Total > 10 Then\n    Result = Common" + IntToAStr(random() % commons) + u".Shared" +
            IntToAStr(random() % 8) + u"(Total, Param1);\n  ElsIf Total < 0 Then\n    Result = -1;\n  EndIf;\n";
    if (f > 0) text += u"  Proc" + IntToAStr(random() % f) + u"(Result, 1);\n";
    text += u"  X = Catalogs.Item" + IntToAStr(random() % 60) + u".EmptyRef();\n";
    switch (random() % 8) {
      case 0: text += u"  Unused = 5;\n"; break;
      case 1: text += u"  Total = Total;\n"; break;
      case 2: text += u"  If Total = 1 Then\n  EndIf;\n"; break;
      default: break;
    }
    for (int k = 0; k < 6; ++k) {
      text += u"  // Keep the running total within bounds of the register.\n  Total = Total + " +
              IntToAStr(random() % 100) + u" * Param2;\n";
    }
    text += u"  Return Result + X;\nEndFunction\n\n";
  }
  bytes += static_cast<int64_t>(text.size());
  return text;
}

struct Configuration {
  std::unique_ptr<ClassRMT> analyser = std::make_unique<ClassRMT>();
  int64_t bytes = 0;
  int64_t modules = 0;

  ValueTreeRow* Item(AStrView kind, AStrView name) {
    ValueTreeRow* kindRow = analyser->TableConfiguration->FindRowByS(kind, names::Name);
    if (kindRow == nullptr) {
      kindRow = analyser->TableConfiguration->AddRow(-1);
      kindRow->kind = KindValueTableRow;
      kindRow->SetS(names::Name, kind);
      kindRow->SetSByName(u"Catalogue", AStr(kind) + u"s");
      kindRow->SetOByName(u"VT", NewValueTree(kConfigurationItemColumns));
    }
    return analyser->FindOrAddObjectRow(static_cast<ValueTreeRow*>(kindRow->GetV(names::VT)), kind, name, false);
  }
  void Parse(ValueTreeRow* owner, const AStr& text, AStrView group) {
    StringList lines;
    size_t from = 0;
    for (size_t at = text.find(u'\n'); at != AStr::npos; at = text.find(u'\n', from)) {
      lines.emplace_back(text.substr(from, at - from));
      from = at + 1;
    }
    int64_t last = 0;
    ParseModuleText(*analyser, owner, lines, 1, last, 0, group);
    ++modules;
  }

  explicit Configuration(int64_t megabytes) {
    InitAnalyser(*analyser, false);
    analyser->InitPredefinedWords();
    std::mt19937 random(7);
    const int64_t target = megabytes << 20;
    const int commons = 40;
    for (int c = 0; c < commons; ++c) {
      ValueTreeRow* item = Item(u"CommonModule", u"Common" + IntToAStr(c));
      AStr text;
      for (int s = 0; s < 8; ++s) {
        text += u"Function Shared" + IntToAStr(s) + u"(A, B) Export\n  Return Common" +
                IntToAStr((c + 1) % commons) + u".Shared" + IntToAStr((s + 1) % 8) + u"(A, B);\nEndFunction\n";
      }
      bytes += static_cast<int64_t>(text.size());
      Parse(item, text, u"Functions");
    }
    for (int n = 0; bytes < target; ++n) {
      ValueTreeRow* item = Item(n % 2 == 0 ? u"Catalog" : u"Document", u"Item" + IntToAStr(n));
      Parse(item, ModuleText(random, commons, 12, bytes), u"Functions");
      Parse(item, ModuleText(random, commons, 4, bytes), u"Manager");
      ValueTreeRow* forms = analyser->FindOrAddObjectRow(item, u"Forms", u"Forms", false);
      ValueTreeRow* form = analyser->FindOrAddObjectRow(forms, u"Form", u"ItemForm", false);
      analyser->SetPropertyText(form, u"FormEnents", u"OnOpen\r\nProc1");
      Parse(form, u"Procedure OnOpen(Cancel)\n  Cancel = False;\nEndProcedure\n" + ModuleText(random, commons, 6, bytes),
            u"Functions");
    }
    for (const char16_t* key : {u"CheckUnusedVariables", u"CheckFunctionParameters", u"CheckUnusedFunctions",
                                u"CheckIncorrectColumnNames", u"CheckConfigurationModules", u"CheckEmptyFunctions",
                                u"CheckEmptyConstructions", u"CheckMissingConfigurationMetadata", u"CheckRequests",
                                u"CheckFunctionReturns"}) {
      analyser->SetParameterValueAndMark(key, u"", 1);
    }
    // The module word sets the loader keeps, which the common-function checks read.
    for (int64_t k = 0; k < analyser->TableConfiguration->RowCount(); ++k) {
      auto* items = static_cast<ValueTreeRow*>((*analyser->TableConfiguration->rows)[static_cast<size_t>(k)]->GetV(names::VT));
      for (int64_t i = 0; i < items->RowCount(); ++i) UpdateWordsForQuickSearch(*analyser, (*items->rows)[static_cast<size_t>(i)]);
    }
    analyser->SetParameterValueAndMark(u"ErroneousWords", u"Bad,Wrong", 1);
    analyser->SetParameterValueAndMark(u"CheckMatchFirstLinesFunctions", u"Catalog.Object.Proc0=3", 1);
    analyser->ApplyParameters();
    analyser->CheckMatchFirstLinesFunctions = 1;
  }
};

void BM_CheckSteps(benchmark::State& state) {
  LogClear();
  Configuration configuration(state.range(0));
  ClassRMT& a = *configuration.analyser;
  for (auto _ : state) {
    state.PauseTiming();
    a.TableCheckModules->DeleteAllRows();
    state.ResumeTiming();
    CollectModuleRows(a, true);
    CheckAllModules(a);
    CheckFirstLinesOfFunctions(a);
  }
  const double mb = static_cast<double>(configuration.bytes) / (1 << 20);
  state.counters["MB"] = mb;
  state.counters["modules"] = static_cast<double>(configuration.modules);
  state.counters["errors"] = static_cast<double>(a.TableCheckModules->RowCount());
  state.counters["s_per_MB"] =
      benchmark::Counter(mb * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CheckSteps)->Arg(8)->Arg(80)->Unit(benchmark::kSecond)->Iterations(1);

void PerMB(benchmark::State& state, const Configuration& configuration, const char* counter) {
  const double mb = static_cast<double>(configuration.bytes) / (1 << 20);
  state.counters["MB"] = mb;
  state.counters["modules"] = static_cast<double>(configuration.modules);
  state.counters[counter] = benchmark::Counter(mb * static_cast<double>(state.iterations()),
                                               benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The check steps of a run with the deviation check (names found automatically: every item
// module repeats the same function names) and the common-function checks (argument counts, not
// found, call counts) on as well.
void BM_CheckStepsWithCommonFunctions(benchmark::State& state) {
  LogClear();
  Configuration configuration(state.range(0));
  ClassRMT& a = *configuration.analyser;
  a.SetParameterValueAndMark(u"CheckDeviationsInSameFunctions", u"!ModuleStart,ModuleEnd", 1);
  a.SetParameterValueAndMark(u"CheckCallsCommonFunctions", u"", 1);
  a.SetParameterValueAndMark(u"CheckUseCommonFunctions", u"", 1);
  a.ApplyParameters();
  a.CheckMatchFirstLinesFunctions = 1;
  for (auto _ : state) {
    state.PauseTiming();
    a.TableCheckModules->DeleteAllRows();
    state.ResumeTiming();
    ReportPass pass(a);
    CollectModuleRows(a, true);
    CheckAllModules(a);
    CheckFunctionDeviations(a);
    CheckCommonFunctions(a, true, kCountCalls, nullptr);
    CheckFirstLinesOfFunctions(a);
  }
  PerMB(state, configuration, "s_per_MB");
  state.counters["errors"] = static_cast<double>(a.TableCheckModules->RowCount());
}
BENCHMARK(BM_CheckStepsWithCommonFunctions)->Arg(8)->Arg(80)->Unit(benchmark::kSecond)->Iterations(1);

// The counting mode of the common-function checks over the whole configuration, for every common
// module (the clean code made by a first call, as after a run).
void BM_CommonFunctionsCounting(benchmark::State& state) {
  LogClear();
  Configuration configuration(state.range(0));
  ClassRMT& a = *configuration.analyser;
  ArrayStrings modules;
  for (int c = 0; c < 40; ++c) modules.Add(u"Common" + IntToAStr(c));
  CheckCommonFunctions(a, false, kCountingMode, &modules);
  for (auto _ : state) CheckCommonFunctions(a, false, kCountingMode, &modules);
  PerMB(state, configuration, "s_per_MB");
}
BENCHMARK(BM_CommonFunctionsCounting)->Arg(8)->Arg(80)->Unit(benchmark::kMillisecond);

// A table of 100 000 known rows, then one report per iteration inside an open pass.
void ReportBench(benchmark::State& state, bool known) {
  ClassRMT a;
  InitAnalyser(a, false);
  a.PrepareAnalyserTable(u"TableCheckModules", false);
  a.CurrentType = u"Catalog";
  a.CurrentName = u"Goods";
  a.CurrentLocation = u"Functions";
  {
    ReportPass pass(a);
    for (int i = 0; i < 100000; ++i) AddCheckError(a, nullptr, 0, u"V" + IntToAStr(i), u"Variable is not used", u"");
  }
  ReportPass pass(a);
  AddCheckError(a, nullptr, 0, u"V1", u"Variable is not used", u"");  // the pass builds its index here
  int64_t i = 0;
  for (auto _ : state) {
    AddCheckError(a, nullptr, 0, known ? u"V" + IntToAStr(i % 100000) : u"N" + IntToAStr(i), u"Variable is not used",
                  u"");
    ++i;
  }
}
void BM_AddCheckErrorKnown(benchmark::State& state) { ReportBench(state, true); }
void BM_AddCheckErrorNew(benchmark::State& state) { ReportBench(state, false); }
BENCHMARK(BM_AddCheckErrorKnown);
BENCHMARK(BM_AddCheckErrorNew);

}  // namespace

int main(int argc, char** argv) {
  KeepFreedMemory();
  return RunBenchmarks(argc, argv);
}
