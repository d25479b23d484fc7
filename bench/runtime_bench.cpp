// Kernels of the value runtime: interning, array growth and sorted insertion, table files.
#include "bench_main.h"
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "runtime/collections.h"
#include "runtime/table_file.h"
#include "runtime/tints64.h"
#include "runtime/unique_strings.h"

using namespace kovra;

namespace {

// Builds the prefix followed by the decimal number, so under one prefix different numbers give
// different texts: ("cell-", 13) gives "cell-13".
AStr Numbered(const char* prefix, int64_t i) { return AsciiToAStr(prefix) + IntToAStr(i); }

// Interning new texts: two binary searches and an insertion into one character's list.
void BM_InternNewTexts(benchmark::State& state) {
  int64_t n = 0;
  for (auto _ : state) benchmark::DoNotOptimize(InternString(Numbered("bench-text-", n++)));
}
BENCHMARK(BM_InternNewTexts);

// Interning texts already in the table.
void BM_InternKnownTexts(benchmark::State& state) {
  // Filled before the timed loop, so that every lookup there finds its text. The count must match
  // the modulus below, or some lookups would insert.
  for (int64_t i = 0; i < 10000; ++i) InternString(Numbered("known-", i));
  int64_t n = 0;
  for (auto _ : state) benchmark::DoNotOptimize(InternString(Numbered("known-", n++ % 10000)));
}
BENCHMARK(BM_InternKnownTexts);

// The array starts empty in each iteration, so the time includes its growth as well as the
// appends.
void BM_AppendWords(benchmark::State& state) {
  for (auto _ : state) {
    TInts64 a;
    for (int64_t i = 0; i < state.range(0); ++i) a.Add(i);
    benchmark::DoNotOptimize(a.items);
  }
}
BENCHMARK(BM_AppendWords)->Arg(1000)->Arg(100000);

void BM_AddSorted(benchmark::State& state) {
  for (auto _ : state) {
    TInts64 a;
    // 7919 is prime and divides neither 1000 nor 20000, so each value below the range comes
    // exactly once, in scattered order: for 1000 the values start 0, 919, 838, 757. A range that
    // is a multiple of 7919 would give only zeros.
    for (int64_t i = 0; i < state.range(0); ++i) a.AddSorted((i * 7919) % state.range(0));
    benchmark::DoNotOptimize(a.items);
  }
}
BENCHMARK(BM_AddSorted)->Arg(1000)->Arg(20000);

// Saving and loading a table file of 1000 rows and 5 columns.
void BM_TableFileRoundTrip(benchmark::State& state) {
  const AStr columns[] = {u"Session", u"Tab", u"Property", u"Value", u"Type"};
  ValueTable* table = NewValueTable(u"Session,Tab,Property,Value,Type");
  for (int64_t r = 0; r < 1000; ++r) {
    ValueTreeRow* row = table->AddRow();
    row->kind = KindValueTableRow;
    // Five numbers a row keep every cell's text distinct: row 2, column 3 holds "cell-13".
    for (int64_t c = 0; c < 5; ++c) row->SetSByName(columns[c], Numbered("cell-", r * 5 + c));
  }
  const AStr path = Utf8ToAStr(std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp")) +
                    u"/kovra-bench.sft";
  for (auto _ : state) {
    SaveTableToFile(table, path);
    ValueTable* loaded = NewValueTable(u"");
    LoadTableFromFile(loaded, path, u"Session,Tab,Property,Value,Type");
    // Each pass deletes its loaded copy, while the source table is built once, outside the timing,
    // and serves all passes.
    DeleteObject1C(loaded);
  }
  DeleteObject1C(table);
}
BENCHMARK(BM_TableFileRoundTrip);

}  // namespace

int main(int argc, char** argv) {
  return RunBenchmarks(argc, argv);
}
