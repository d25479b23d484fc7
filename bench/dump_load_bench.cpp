// The configuration dump loader over a generated dump of about 5900 XML files and 2800 modules
// (the seeded generator the tests use, tests/support/dump_generator.h): a first load into a fresh
// analyser, and a second load of the same dump, which finds nothing changed. Counters: seconds per
// 1000 objects, MB/s of the XML and module bytes, CPU seconds of the process, the process's peak
// resident memory, the CPU seconds of the loading thread alone (its wall time when it never waits
// for the workers), and the lines read by the second load (0 expected). The first load runs with
// its files read ahead on worker threads (as many as the CPUs this process may use allow) and on
// one thread; a last run checks that both give the same tree and word ids.
#include "bench_main.h"
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include "analyser/analyser_init.h"
#include "analyser/class_rmt.h"
#include "analyser/dump_loader.h"
#include "analyser/dump_prefetch.h"
#include "runtime/file_system.h"
#include "runtime/message_log.h"
#include "runtime/unique_strings.h"
#include "support/dump_generator.h"
#include "support/loaded_tree_text.h"

using namespace kovra;
using kovra::testing::DumpShape;
using kovra::testing::DumpSummary;

namespace {

// 3470 objects in groups of 20 give about 5900 XML files and 2780 modules of about 400 lines.
const DumpShape kShape{.objects = 3470, .attributes = 45, .formElements = 120, .moduleLines = 400, .seed = 1};

struct GeneratedDump {
  std::string folder;
  DumpSummary summary;
  GeneratedDump() {
    char pattern[] = "/tmp/kovra-bench-XXXXXX";
    folder = mkdtemp(pattern);
    summary = WriteGeneratedDump(folder + "/dump", kShape);
  }
  ~GeneratedDump() { DeletePath(Utf8ToAStr(folder), u"", false); }
  AStr Path() const { return Utf8ToAStr(folder + "/dump"); }
};

const GeneratedDump& Dump() {
  static const GeneratedDump dump;
  return dump;
}

// CPU seconds of the process (who: RUSAGE_SELF) or of the calling thread (RUSAGE_THREAD).
double CpuSeconds(int who = RUSAGE_SELF) {
  struct rusage usage {};
  getrusage(who, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

std::unique_ptr<ClassRMT> NewAnalyser() {
  auto analyser = std::make_unique<ClassRMT>();
  InitAnalyser(*analyser, 0);
  if (analyser->WordCount() == 0) analyser->InitPredefinedWords();
  analyser->CatalgModulesConfiguration = Dump().Path();
  analyser->ReadFormModules = 1;
  return analyser;
}

double PeakResidentMB() {
  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

void SetCounters(benchmark::State& state, double seconds) {
  const DumpSummary& summary = Dump().summary;
  const double megabytes = static_cast<double>(summary.xmlBytes + summary.moduleBytes) / (1 << 20);
  state.counters["s_per_1000_objects"] = seconds / (kShape.objects / 1000.0);
  state.counters["MB_per_s"] = megabytes / seconds;
  state.counters["input_MB"] = megabytes;
  state.counters["xml_files"] = static_cast<double>(summary.xmlFiles);
  state.counters["modules"] = static_cast<double>(summary.modules);
  state.counters["module_lines"] = static_cast<double>(summary.moduleLines);
  state.counters["peak_RSS_MB"] = PeakResidentMB();
}

// workers: -1 as many as the CPUs allow, 0 one thread.
void FirstLoad(benchmark::State& state, int workers) {
  double total = 0, cpu = 0, loaderCpu = 0;
  SetDumpLoadWorkers(workers);
  for (auto _ : state) {
    state.PauseTiming();
    auto analyser = NewAnalyser();
    LogClear();
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = CpuSeconds();
    const double loaderStart = CpuSeconds(RUSAGE_THREAD);
    ReadConfigurationDump(*analyser);
    cpu += CpuSeconds() - cpuStart;
    loaderCpu += CpuSeconds(RUSAGE_THREAD) - loaderStart;
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.PauseTiming();
    analyser.reset();
    state.ResumeTiming();
  }
  SetDumpLoadWorkers(-1);
  SetCounters(state, total / static_cast<double>(state.iterations()));
  state.counters["cpu_s"] = cpu / static_cast<double>(state.iterations());
  state.counters["loader_cpu_s"] = loaderCpu / static_cast<double>(state.iterations());
  state.counters["workers"] = workers < 0 ? DumpPrefetch::WorkerCount() : workers;
}
// The two first loads are compared in processes of their own (--benchmark_filter): a load that
// runs after another reuses the memory the process kept from it and gains from that.
void BM_FirstLoad(benchmark::State& state) { FirstLoad(state, -1); }
void BM_FirstLoadOneThread(benchmark::State& state) { FirstLoad(state, 0); }
BENCHMARK(BM_FirstLoad)->Iterations(3)->Unit(benchmark::kSecond);
BENCHMARK(BM_FirstLoadOneThread)->Iterations(2)->Unit(benchmark::kSecond);

// The tree and word ids of a load with workers against those of a load on one thread: the
// counter "same" is 1 when the two are the same in every row, cell and word.
void BM_TreeSameAsOneThread(benchmark::State& state) {
  bool same = false;
  for (auto _ : state) {
    auto many = NewAnalyser();
    ReadConfigurationDump(*many);
    SetDumpLoadWorkers(0);
    auto one = NewAnalyser();
    ReadConfigurationDump(*one);
    SetDumpLoadWorkers(-1);
    same = kovra::testing::LoadedTreeDigest(*many) == kovra::testing::LoadedTreeDigest(*one);
  }
  state.counters["same"] = same ? 1 : 0;
}
BENCHMARK(BM_TreeSameAsOneThread)->Iterations(1)->Unit(benchmark::kSecond);

void BM_UnchangedSecondLoad(benchmark::State& state) {
  auto analyser = NewAnalyser();
  ReadConfigurationDump(*analyser);
  const int64_t linesAfterFirst = analyser->LinesRead;
  double total = 0;
  for (auto _ : state) {
    LogClear();
    const auto start = std::chrono::steady_clock::now();
    ReadConfigurationDump(*analyser);
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  SetCounters(state, total / static_cast<double>(state.iterations()));
  state.counters["lines_read_again"] = static_cast<double>(analyser->LinesRead - linesAfterFirst);
}
BENCHMARK(BM_UnchangedSecondLoad)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return RunBenchmarks(argc, argv, [] { Dump(); });
}
