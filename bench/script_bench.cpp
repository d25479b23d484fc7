// The interpreter's walk: a loop of one million passes with ten assignments each
// (x = x + 1; and its siblings), run by RunScript on an analyser. Throughput is counted in
// statements: ten per pass.
#include "bench_main.h"
#include <benchmark/benchmark.h>

#include <memory>

#include "analyser/analyser_init.h"
#include "analyser/class_rmt.h"
#include "runtime/message_log.h"
#include "runtime/unique_strings.h"
#include "runtime/value_tree.h"
#include "script/script_interpreter.h"

using namespace kovra;

namespace {

// Must equal the loop bound written as a literal in kScript; it enters only the throughput
// figures, so a mismatch would skew them without an error.
constexpr int64_t kPasses = 1'000'000;
constexpr int64_t kStatementsPerPass = 10;

// Each pass nets x by 1 + 1 + 1 - 2 = 1, so x ends at 1000000, the value checked after the timing
// loop.
const char16_t kScript[] =
    u"x = 0; y = 0; z = 0;\n"
    u"For i = 1 To 1000000 Do\n"
    u"  x = x + 1;\n"
    u"  y = y + 2;\n"
    u"  z = z + x;\n"
    u"  x = x + 1;\n"
    u"  y = y - 1;\n"
    u"  z = z - x;\n"
    u"  x = x + 1;\n"
    u"  y = y * 1;\n"
    u"  z = z + 3;\n"
    u"  x = x - 2;\n"
    u"EndDo;\n"
    u"Return x;";

void BM_ScriptLoop(benchmark::State& state) {
  // Declared before the interpreter that is started on it, so it is destroyed after it.
  auto analyser = std::make_unique<ClassRMT>();
  InitAnalyser(*analyser, false);
  analyser->InitPredefinedWords();
  TScriptInterpreter interpreter;
  interpreter.Start(analyser.get());
  ValueTreeRow* table = NewValueTable(u"");
  AStr answer;
  for (auto _ : state) {
    answer = interpreter.RunScript(kScript, table);
    benchmark::DoNotOptimize(table->RowCount());
  }
  // The order matters: front() is reached only once the table is known to have one row. The
  // expected text is 1000000 with no-break spaces between the groups of digits.
  if (table->ColumnByNameText(u"Value") == nullptr || table->RowCount() != 1 ||
      table->rows->front()->GetSByName(u"Value") != u"1\u00A0000\u00A0000") {
    state.SkipWithError("the script did not run to its end");
  }
  // SkipWithError does not return, so the table is freed on failure too.
  DeleteObject1C(table);
  state.SetItemsProcessed(state.iterations() * kPasses * kStatementsPerPass);
  state.counters["statements_per_second"] = benchmark::Counter(
      static_cast<double>(state.iterations() * kPasses * kStatementsPerPass), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ScriptLoop)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
  const int result = RunBenchmarks(argc, argv);
  LogClear();
  return result;
}
