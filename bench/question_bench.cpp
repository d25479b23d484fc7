// Questions answered in process, as a long-running server meets them: 100 000 questions of the
// login "Analyst" spread over 1 000 sessions, each client sending back the tab id its last
// answer gave it, one question in ten without a tab id (a new tab), each posting a fresh field
// value and a fresh search text. Reports the cost of a question at the start and at the end of
// the run, and how much resident memory and how many interned texts a question leaves behind.
#include "bench_main.h"
#include "bench_questions.h"
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "runtime/collections.h"
#include "runtime/unique_strings.h"
#include "users/settings_save.h"
#include "users/settings_store.h"
#include "web/answer_driver.h"
#include "web/web_context.h"

using namespace kovra;

namespace {

constexpr int64_t kQuestions = 100000;
constexpr int64_t kSessions = 1000;
constexpr int64_t kSlice = 10000;

// Bytes of the heap in use.
int64_t HeapBytes() { return static_cast<int64_t>(mallinfo2().uordblks); }

// Bytes the interned texts from entry `from` on take: the text object, its characters when they
// do not fit inside it, and the entry's slot in its first character's list.
int64_t InternedBytesFrom(int64_t from) {
  int64_t bytes = 0;
  for (int64_t n = from + 1; n <= InternedCount(); ++n) {
    const AStr* text = InternedText(n);
    bytes += static_cast<int64_t>(sizeof(AStr)) + 8;
    if (text->size() > 7) bytes += static_cast<int64_t>((text->size() + 1) * sizeof(char16_t));
  }
  return bytes;
}

// One question of a client; the posted texts are new to the process: run + "-" + n.
void Ask(TWebContext& context, Client& client, bool newTab, const AStr& run, int64_t n) {
  AskQuestion(context, client, newTab ? u"Menu" : u"History", !newTab, u"note " + run + IntToAStr(n),
              u"text " + run + IntToAStr(n));
}

// Arg 0: the tab limit of a session (0 keeps the default of the settings). Arg 1: the number of
// sessions; 0 asks every question in a session of its own. Run one benchmark per process
// (--benchmark_filter) for resident figures that no earlier run's freed memory hides.
void BM_Questions(benchmark::State& state) {
  static int64_t runs = 0;
  const AStr run = IntToAStr(++runs) + u"-";
  const std::filesystem::path folder = NewSettingsFolder();
  auto* context = new TWebContext;
  context->CatalogExternalSettings = Utf8ToAStr(folder.string());
  LoadSettingsStore(*context);
  if (state.range(0) > 0) {
    SetGeneralParameter(*context, u"MaxTabsPerSession", IntToAStr(state.range(0)), u"Number.6",
                        u"1");
  }

  const int64_t sessions = state.range(1);
  std::vector<Client> clients(sessions > 0 ? sessions : 1);
  for (size_t s = 0; s < clients.size(); ++s) {
    clients[s].session = u"session-" + run + IntToAStr(static_cast<int64_t>(s));
  }
  std::mt19937_64 random(20240611);
  std::vector<double> sliceSeconds(kQuestions / kSlice, 0.0);
  std::vector<int64_t> sliceResident(kQuestions / kSlice + 1, 0);
  std::vector<int64_t> sliceInterned(kQuestions / kSlice + 1, 0);
  std::vector<int64_t> sliceHeap(kQuestions / kSlice + 1, 0);

  for (auto _ : state) {
    sliceResident[0] = ResidentBytes();
    sliceInterned[0] = InternedCount();
    sliceHeap[0] = HeapBytes();
    for (int64_t n = 0; n < kQuestions; ++n) {
      Client& client = clients[random() % clients.size()];
      if (sessions == 0) client = {u"session-" + run + IntToAStr(n), AStr()};
      const bool newTab = client.tab.empty() || random() % 10 == 0;
      const auto start = std::chrono::steady_clock::now();
      Ask(*context, client, newTab, run, n);
      const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
      sliceSeconds[n / kSlice] += spent.count();
      if ((n + 1) % kSlice == 0) {
        sliceResident[(n + 1) / kSlice] = ResidentBytes();
        sliceInterned[(n + 1) / kSlice] = InternedCount();
        sliceHeap[(n + 1) / kSlice] = HeapBytes();
      }
    }
  }
  const size_t slices = sliceSeconds.size();
  const double first = sliceSeconds.front() * 1e6 / kSlice;
  const double last = sliceSeconds.back() * 1e6 / kSlice;
  state.counters["us_first10k"] = first;
  state.counters["us_last10k"] = last;
  state.counters["last_over_first"] = last / first;
  state.counters["rss_B_per_q_after10k"] =
      static_cast<double>(sliceResident[slices] - sliceResident[1]) / (kQuestions - kSlice);
  state.counters["rss_B_per_q_last50k"] =
      static_cast<double>(sliceResident[slices] - sliceResident[slices / 2]) / (kQuestions / 2);
  state.counters["heap_B_per_q_after10k"] =
      static_cast<double>(sliceHeap[slices] - sliceHeap[1]) / (kQuestions - kSlice);
  state.counters["heap_B_per_q_last50k"] =
      static_cast<double>(sliceHeap[slices] - sliceHeap[slices / 2]) / (kQuestions / 2);
  state.counters["interned_per_q"] =
      static_cast<double>(sliceInterned[slices] - sliceInterned[0]) / kQuestions;
  state.counters["interned_B_per_q"] =
      static_cast<double>(InternedBytesFrom(sliceInterned[0])) / kQuestions;
  int64_t rows = 0;
  if (context->LoginSessionsTable != nullptr) rows = context->LoginSessionsTable->RowCount();
  state.counters["session_rows"] = static_cast<double>(rows);
  for (size_t i = 0; i < slices; ++i) {
    std::fprintf(stderr, "slice %zu: %.1f us/question, resident %+.0f B, heap %+.0f B a question\n",
                 i, sliceSeconds[i] * 1e6 / kSlice,
                 static_cast<double>(sliceResident[i + 1] - sliceResident[i]) / kSlice,
                 static_cast<double>(sliceHeap[i + 1] - sliceHeap[i]) / kSlice);
  }
  std::fprintf(stderr, "answer of the last question: %s\n", AStrToUtf8(context->AnswerText).c_str());

  CloseSettingsStore(*context);
  delete context;
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_Questions)
    ->Args({0, kSessions})
    ->Args({4, kSessions})
    ->Args({0, 0})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
  return RunBenchmarks(argc, argv);
}
