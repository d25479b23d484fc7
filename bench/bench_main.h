// The start every benchmark program shares: the value runtime's fixed names, Google Benchmark's
// own arguments, and an optional preparation that runs once before the benchmarks (a generated
// input, for example).
#pragma once
#include <benchmark/benchmark.h>
#include <malloc.h>

#include "runtime/heap_pages.h"
#include "runtime/unique_strings.h"

namespace kovra {

// The benchmarks run with the heap the program has (see StartWithLargeHeapPages).
inline int RunBenchmarks(int argc, char** argv, void (*prepare)() = nullptr) {
  StartWithLargeHeapPages(argv);
  InitGlobalNames();
  benchmark::Initialize(&argc, argv);
  if (prepare != nullptr) prepare();
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}

// Keeps freed memory in the process: otherwise every large block is mapped afresh and its pages
// faulted in again, and the figures measure the machine's page faults more than the work.
inline void KeepFreedMemory() {
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  mallopt(M_MMAP_THRESHOLD, 1 << 30);
}

}  // namespace kovra
