// The check steps of an analyser run after loading, every check switch on, over a seeded
// configuration generated in memory: common modules calling each other, catalogs and documents
// with object, manager and form modules, query texts and seeded faults (unused locals, unknown
// metadata, empty conditions, self assignments). The size is the benchmark's argument in MB of
// module text (8 by default, 80 for the large figure). Counters: seconds per MB and modules.
// The same steps with the deviation and common-function checks on, and the counting mode of the
// common-function checks. Also AddCheckError for a known and a new error with a table of 100 000
// rows.
#include "bench_main.h"
#include "generated_configuration.h"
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

// The generated configuration with every check switch of the run on.
struct Configuration : bench::GeneratedConfiguration {
  explicit Configuration(int64_t megabytes) : GeneratedConfiguration(megabytes) {
    for (const char16_t* key : {u"CheckUnusedVariables", u"CheckFunctionParameters", u"CheckUnusedFunctions",
                                u"CheckIncorrectColumnNames", u"CheckConfigurationModules", u"CheckEmptyFunctions",
                                u"CheckEmptyConstructions", u"CheckMissingConfigurationMetadata", u"CheckRequests",
                                u"CheckFunctionReturns"}) {
      analyser->SetParameterValueAndMark(key, u"", 1);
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
