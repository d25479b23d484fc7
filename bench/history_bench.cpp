// Reading one day file of the History page: 20,000 records as the record writer lays them out
// (bracketed moment, interval, question parameters, "-", answer text, answer parameters with a
// title and, for every tenth record, an error), read into the page's table for the day.
// Arg: the number of records.
#include "bench_main.h"
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "pages/history_page.h"
#include "runtime/collections.h"
#include "runtime/unique_strings.h"

using namespace kovra;

namespace {

std::filesystem::path NewFolder() {
  std::random_device random;
  for (;;) {
    auto folder =
        std::filesystem::temp_directory_path() / ("kovra-history-" + std::to_string(random()));
    if (std::filesystem::create_directory(folder)) return folder;
  }
}

std::string TwoDigits(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

// A day file of n records of 2024-05-17, one every few seconds.
void WriteDayFile(const std::filesystem::path& path, int n) {
  std::ofstream out(path, std::ios::binary);
  out << "\xEF\xBB\xBF";
  for (int i = 0; i < n; ++i) {
    const int second = i * 86400 / n;
    const std::string moment = "2024-05-17-" + TwoDigits(second / 3600) + "-" +
                               TwoDigits(second / 60 % 60) + "-" + TwoDigits(second % 60);
    const std::string object = "Catalog.Goods" + std::to_string(i % 50);
    out << "[" << moment << "]\r\n"
        << "ie=" << (i % 7) << "\r\n"
        << "q=" << object << "\r\nidq=1234567\r\nidps=" << (i % 20) << "\r\nview=List\r\n"
        << "-\r\n"
        << "a=Goods and services " << i << "<CRLF>second line\r\n"
        << "q=" << object << "\r\ntitle=Goods and services\r\n"
        << "g:t=g\r\ng:c=3\r\ng:0=Decoration text\r\nb:0=Refresh\r\nb:0:v=Update\r\nb:c=1\r\n";
    if (i % 10 == 0) out << "e:0=Error in line " << i << "\r\ne:c=1\r\n";
  }
}

void BM_ReadHistoryDayFile(benchmark::State& state) {
  const std::filesystem::path folder = NewFolder();
  const std::filesystem::path file = folder / "qa-2024-05-17.ini";
  WriteDayFile(file, static_cast<int>(state.range(0)));
  const AStr path = Utf8ToAStr(file.string());
  int64_t rows = 0;
  for (auto _ : state) {
    ValueTable* table = NewValueTable(kHistoryColumns);
    rows = ReadHistoryFile(table, path, u"2024-05-17", u"Administrator");
    benchmark::DoNotOptimize(table);
    DeleteObject1C(table);
  }
  state.counters["records"] = static_cast<double>(rows);
  state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(file));
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_ReadHistoryDayFile)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return RunBenchmarks(argc, argv);
}
