// The idle cost of the shared folder: a server window serving a shared folder with 0, 500 and
// 2 000 sessions that are logged in (their folder, their ".ida" file, known to the window) and ask
// nothing. The exchange timer's tick is run at its own interval for a measured window of real
// time longer than a minute, so the occasional reading of every folder is counted too; the
// figure is the CPU time of the whole process per minute, and its share of one core.
#include "bench_main.h"
#include <benchmark/benchmark.h>

#include <time.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>

#include "platform/event_loop.h"
#include "server/form_kovra.h"

using namespace kovra;

namespace {

std::filesystem::path NewFolder() {
  std::random_device random;
  for (;;) {
    auto folder = std::filesystem::temp_directory_path() / ("kovra-idle-" + std::to_string(random()));
    if (std::filesystem::create_directory(folder)) return folder;
  }
}

double ProcessCpuMs() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// The measured window, in seconds (KOVRA_IDLE_SECONDS, 65 by default).
int WindowSeconds() {
  const char* text = std::getenv("KOVRA_IDLE_SECONDS");
  const int seconds = text != nullptr ? std::atoi(text) : 0;
  return seconds > 0 ? seconds : 65;
}

void BM_IdleSharedFolderSessions(benchmark::State& state) {
  const int sessions = static_cast<int>(state.range(0));
  const std::filesystem::path folder = NewFolder();
  setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
  const std::filesystem::path shared = folder / "shared";
  std::filesystem::create_directories(shared);
  PollLoop loop;
  ServerWindowOptions options;
  options.programPath = Utf8ToAStr((folder / "Kovra").string());
  TFormKovra window(loop, options);
  window.Get<Edit>(u"EditPathPublicDir").SetText(Utf8ToAStr(shared.string()));
  window.Get<CheckBox>(u"CBConnect").SetChecked(true);
  // Logged-in sessions that ask nothing: each has its folder and its login's answer.
  for (int i = 0; i < sessions; ++i) {
    const std::string session = std::to_string(100000 + i);
    std::filesystem::create_directory(shared / session);
    std::ofstream(shared / (session + ".idq")) << "login\r\n";
    std::ofstream(shared / (session + ".ida")) << "\xEF\xBB\xBF" << "answer\r\n";
    window.KnownSessions.lines.push_back(Utf8ToAStr(session));
  }
  const int64_t interval = window.Get<Timer>(u"Timer").Interval();
  // The folders are new: the first ticks read them all.
  for (int i = 0; i < 3; ++i) window.TimerTimer();
  std::this_thread::sleep_for(std::chrono::seconds(3));
  window.TimerTimer();

  double cpuMs = 0;
  double seconds = 0;
  int ticks = 0;
  for (auto _ : state) {
    const auto started = std::chrono::steady_clock::now();
    const auto until = started + std::chrono::seconds(WindowSeconds());
    const double cpuStarted = ProcessCpuMs();
    for (auto next = started; next < until; next += std::chrono::milliseconds(interval)) {
      std::this_thread::sleep_until(next);
      window.TimerTimer();
      ++ticks;
    }
    cpuMs = ProcessCpuMs() - cpuStarted;
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  }
  state.counters["sessions"] = sessions;
  state.counters["tick_ms"] = static_cast<double>(interval);
  state.counters["ticks"] = ticks;
  state.counters["cpu_ms_per_minute"] = seconds > 0 ? cpuMs * 60 / seconds : 0;
  state.counters["core_percent"] = seconds > 0 ? cpuMs / (seconds * 10) : 0;
  window.Get<CheckBox>(u"CBConnect").SetChecked(false);
  window.Teardown();
  std::filesystem::remove_all(folder);
}

BENCHMARK(BM_IdleSharedFolderSessions)->Arg(0)->Arg(500)->Arg(2000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return RunBenchmarks(argc, argv); }
