// Questions over the loopback relay: browser questions of fresh sessions ("q=Menu" of the
// Administrator) put on the test relay and answered by the server window's relay pass, 100 a
// pass, 10 000 in all. The server's own time is the CPU time of the window thread (the relay
// worker's waits and the relay's own work are not counted); the resident size is read before the
// first and after the last pass, with the test relay's records of answered questions dropped after
// every pass.
#include "bench_main.h"
#include <benchmark/benchmark.h>

#include <time.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "platform/event_loop.h"
#include "runtime/password_digest.h"
#include "server/form_kovra.h"
#include "support/test_relay.h"
#include "users/logins_rights.h"

using namespace kovra;

namespace {

constexpr char kKey[] = "relay-key-4711";

std::filesystem::path NewFolder() {
  std::random_device random;
  for (;;) {
    auto folder = std::filesystem::temp_directory_path() / ("kovra-relay-" + std::to_string(random()));
    if (std::filesystem::create_directory(folder)) return folder;
  }
}

double ThreadCpuMs() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

int64_t RssKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stoll(line.substr(6));
  }
  return -1;
}

void BM_RelayQuestions(benchmark::State& state) {
  const int total = static_cast<int>(state.range(0));
  const std::filesystem::path folder = NewFolder();
  setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
  testing::TestRelay relay;
  relay.SetAccessKey(kKey);
  PollLoop loop;
  ServerWindowOptions options;
  options.programPath = Utf8ToAStr((folder / "Kovra").string());
  TFormKovra window(loop, options);
  window.Get<CheckBox>(u"CBConnectPhp").SetChecked(true);
  window.Get<Edit>(u"EditPhpAddress").SetText(Utf8ToAStr(relay.RelayAddress()));
  window.Get<Edit>(u"EditPhpPassword").SetText(Utf8ToAStr(kKey));
  window.Get<CheckBox>(u"CBConnect").SetChecked(true);
  window.SettleRelay();
  const std::string password = AStrToUtf8(DefaultAdministratorPassword);
  const int perPass = window.RelaySite.limits.questionsPerPass;

  double ownMs = 0;
  int answered = 0;
  int64_t rssBefore = 0;
  int64_t rssAfter = 0;
  int64_t session = 7000000000;
  for (auto _ : state) {
    rssBefore = RssKb();
    for (int done = 0; done < total; done += perPass) {
      for (int i = 0; i < perPass; ++i) {
        relay.PutQuestion(std::to_string(session++), {"login", "Administrator", "pwd", password, "q", "Menu"});
      }
      const double started = ThreadCpuMs();
      window.RelayPass();
      window.SettleRelay();
      ownMs += ThreadCpuMs() - started;
      answered += window.TakeRelayGroupsHandled() - 1;
      // The test relay's own records are not the server's memory.
      relay.ForgetAnswered();
    }
    rssAfter = RssKb();
  }
  state.counters["questions"] = answered;
  state.counters["own_ms_per_question"] = answered > 0 ? ownMs / answered : 0;
  state.counters["rss_start_MB"] = static_cast<double>(rssBefore) / 1024;
  state.counters["rss_growth_MB"] = static_cast<double>(rssAfter - rssBefore) / 1024;
  window.Get<CheckBox>(u"CBConnect").SetChecked(false);
  window.Teardown();
  std::filesystem::remove_all(folder);
}

BENCHMARK(BM_RelayQuestions)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return RunBenchmarks(argc, argv); }
