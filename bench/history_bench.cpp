// The History page over a full history: a login whose history holds its whole bound (64 MiB) in
// today's day file, records of about 12 KB as the record writer lays them out (bracketed moment,
// interval, question parameters, "-", answer text, answer parameters with a title and, for every
// tenth record, an error), asked in process for its first piece (the newest records, the page as
// it opens) and for its last piece. Reports the time of a page and the growth of the process's
// resident high-water mark while one page is answered (the first page of the run apart).
// Arg: 0 the first piece, 1 the last piece.
#include "bench_main.h"
#include "bench_questions.h"
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "runtime/collections.h"
#include "runtime/date_text.h"
#include "runtime/unique_strings.h"
#include "support/peak_memory.h"
#include "users/settings_store.h"
#include "web/answer_driver.h"
#include "web/history_bound.h"
#include "web/page_helpers.h"
#include "web/web_context.h"

using namespace kovra;

namespace {

std::string TwoDigits(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

// The day file of the day, of records of about 12 KB one a second from midnight, up to the bytes.
int64_t WriteDayFile(const std::filesystem::path& path, const std::string& day, int64_t bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out << "\xEF\xBB\xBF";
  int64_t written = 3;
  int64_t n = 0;
  for (;; ++n) {
    const int second = static_cast<int>(n % 86400);
    const std::string moment =
        day + "-" + TwoDigits(second / 3600) + "-" + TwoDigits(second / 60 % 60) + "-" + TwoDigits(second % 60);
    const std::string object = "Catalog.Goods" + std::to_string(n % 50);
    std::string record = "[" + moment + "]\r\nie=" + std::to_string(n % 7) + "\r\nq=" + object +
                         "\r\nidq=1234567\r\nidps=" + std::to_string(n % 20) + "\r\nview=List\r\n-\r\n" +
                         "a=Goods and services " + std::to_string(n) + "<CRLF>second line\r\nq=" + object +
                         "\r\ntitle=Goods and services\r\ng:t=g\r\ng:c=3\r\ng:0=Decoration text\r\n";
    for (int row = 0; record.size() < 12000; ++row) {
      record += "g:1:r:" + std::to_string(row) + ":c:2=Goods and services of the row " + std::to_string(row) + "\r\n";
    }
    if (n % 10 == 0) record += "e:0=Error in line " + std::to_string(n) + "\r\ne:c=1\r\n";
    if (written + static_cast<int64_t>(record.size()) > bytes) break;
    out << record;
    written += static_cast<int64_t>(record.size());
  }
  return n;
}

// The History page of "Analyst" in the tab, at the piece (-1: as it opens); the tab it answered in.
AStr AskHistory(TWebContext& context, const AStr& tab, int64_t piece) {
  ValueList* question = context.QuestionParameters;
  question->Clear();
  question->Add(u"Analyst", u"login");
  question->Add(u"", u"pwd");
  question->Add(u"1234567", u"idq");
  if (!tab.empty()) question->Add(tab, u"idps");
  question->Add(u"History", u"q");
  if (piece >= 0) question->Add(IntToAStr(piece), u"pdn:List");
  context.Question = u"History";
  context.ThisAdministrator = 0;
  AnswerQuestion(context);
  const ValueList* answer = context.AnswerParameters;
  for (int64_t i = 0; i < answer->Count(); ++i) {
    if (answer->presentations[static_cast<size_t>(i)] == u"idps") return answer->values[static_cast<size_t>(i)];
  }
  return tab;
}

void BM_HistoryPage(benchmark::State& state) {
  const std::filesystem::path folder = NewSettingsFolder();
  auto* context = new TWebContext;
  context->CatalogExternalSettings = Utf8ToAStr(folder.string());
  LoadSettingsStore(*context);
  const std::string day = AStrToUtf8(TodayText());
  const std::filesystem::path file = folder / "Logins" / "Analyst" / "History" / ("qa-" + day + ".ini");
  const int64_t records = WriteDayFile(file, day, kDefaultHistoryBytes);

  // The tab of the page, and the number of its last piece of 100 rows. The first page also reads
  // what a page needs once (the catalogue, the settings of the login).
  AStr tab;
  const int64_t firstGrowth = testing::PeakGrowthOf([&] { tab = AskHistory(*context, u"", -1); });
  const int64_t piece = state.range(0) == 0 ? -1 : (records - 1) / 100;
  int64_t peak = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const int64_t before = testing::ResetPeakMemory();
    state.ResumeTiming();
    AskHistory(*context, tab, piece);
    state.PauseTiming();
    peak = std::max(peak, testing::StatusBytes("VmHWM") - before);
    state.ResumeTiming();
  }
  state.counters["records"] = static_cast<double>(records);
  state.counters["history_MiB"] = static_cast<double>(std::filesystem::file_size(file)) / (1 << 20);
  state.counters["peak_growth_MiB"] = static_cast<double>(peak) / (1 << 20);
  state.counters["first_page_growth_MiB"] = static_cast<double>(firstGrowth) / (1 << 20);
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_HistoryPage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return RunBenchmarks(argc, argv);
}
