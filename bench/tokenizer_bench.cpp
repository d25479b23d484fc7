// The tokeniser over a generated module text of 20 MB (as a UTF-8 file): procedures with Cyrillic
// and Latin names, query texts in strings over several lines, doubled quotes and comments.
// Throughput is counted in bytes of the UTF-8 text; the heap allocations per id are counted.
#include "bench_main.h"
#include "module_text.h"
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "analyser/class_rmt.h"
#include "runtime/string_list.h"
#include "runtime/unique_strings.h"
#include "words/tokenizer.h"

using namespace kovra;

namespace {
std::atomic<int64_t> allocations{0};
}  // namespace

// Kept out of line: inlined, g++ would pair these mallocs and frees up wrongly in its warnings.
[[gnu::noinline]] void* operator new(size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, size_t) noexcept { std::free(p); }

namespace {

using bench::ModuleText;

constexpr size_t kTextBytes = 20u << 20;

const ModuleText& GeneratedModule() {
  static const ModuleText text =
      bench::GenerateModuleText({20, bench::kMixedStems, &bench::kRussianKeywords, false, kTextBytes});
  return text;
}

int64_t WordCountOf(const ModuleText& module) {
  static const int64_t count = [&] {
    ClassRMT analyser;
    analyser.InitPredefinedWords();
    Array* words = NewArray();
    int64_t last = 0;
    TokenizeLines(analyser, words, module.lines, 1, last, kModuleText);
    const int64_t ids = words->values.count;
    FreeArray(words);
    return ids;
  }();
  return count;
}

// Arg 0: every run tokenises into a new analyser, whose dictionary meets each word first here.
// Arg 1: the analyser already knows the words, so the only allocation of a run is the target's
// buffer (one for the whole text) and the rest is the walk and one dictionary lookup per word.
void BM_TokenizeModule(benchmark::State& state) {
  const ModuleText& module = GeneratedModule();
  const bool known = state.range(0) == 1;
  const int64_t ids = WordCountOf(module);
  auto analyser = std::make_unique<ClassRMT>();
  analyser->InitPredefinedWords();
  if (known) {
    Array* warm = NewArray();
    int64_t last = 0;
    TokenizeLines(*analyser, warm, module.lines, 1, last, kModuleText);
    FreeArray(warm);
  }
  int64_t counted = 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (!known) {
      analyser = std::make_unique<ClassRMT>();
      analyser->InitPredefinedWords();
    }
    Array* words = NewArray();
    const int64_t before = allocations.load();
    state.ResumeTiming();
    int64_t last = 0;
    TokenizeLines(*analyser, words, module.lines, 1, last, kModuleText);
    state.PauseTiming();
    counted += allocations.load() - before;
    benchmark::DoNotOptimize(words->values.count);
    FreeArray(words);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(module.utf8Bytes) * state.iterations());
  state.counters["text_MB"] = static_cast<double>(module.utf8Bytes) / (1 << 20);
  state.counters["ids"] = static_cast<double>(ids);
  state.counters["dictionary_words"] = static_cast<double>(analyser->WordCount());
  state.counters["allocs_per_id"] = static_cast<double>(counted) / static_cast<double>(ids * state.iterations());
}
BENCHMARK(BM_TokenizeModule)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
  return RunBenchmarks(argc, argv);
}
