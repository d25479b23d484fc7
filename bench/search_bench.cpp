// The string search as the search page runs it (500 result rows at most) over the seeded
// configuration of the check-run benchmark (common modules, catalogs and documents with object,
// manager and form modules; 8 or 78 MB of module text, parsed in memory and given their quick-
// search word sets): a rare word, a capitalised common word with a dot and a lower-case word,
// the first such search after a read, which also indexes the objects' words, and a word of the
// dictionary that no object holds.
// Counters: milliseconds per MB of module text. Also the unlimited search of the common word
// beside "grep -rc" over the same module texts written as files, the search of a word on many
// lines of modules that the parser does not cut into routines, with and without regions, and
// the similar words of a dictionary of 300 000 words.
#include "bench_main.h"
#include "generated_configuration.h"
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include "analyser/analyser_init.h"
#include "analyser/class_rmt.h"
#include "analyser/module_access.h"
#include "analyser/module_parser.h"
#include "checks/similar_words.h"
#include "checks/string_search.h"
#include "runtime/message_log.h"
#include "runtime/string_list.h"
#include "runtime/unique_strings.h"
#include "runtime/value_tree.h"
#include "words/quick_search.h"
#include "words/word_dictionary.h"

using namespace kovra;

namespace {

// A temporary folder for the module texts, removed with its files.
struct TextFolder {
  std::string folder;
  TextFolder() {
    char pattern[] = "/tmp/kovra-search-bench-XXXXXX";
    folder = mkdtemp(pattern);
  }
  ~TextFolder() {
    std::error_code error;
    std::filesystem::remove_all(folder, error);
  }
};

// The generated configuration, its module texts also written as files for grep (the folder is
// made first, as the first base).
struct Configuration : TextFolder, bench::GeneratedConfiguration {
  explicit Configuration(int64_t megabytes)
      : GeneratedConfiguration(megabytes, [this](const AStr& text, const std::string& file) {
          std::ofstream(folder + "/" + file, std::ios::binary) << AStrToUtf8(text);
        }) {}
};

Configuration& ConfigurationOf(int64_t megabytes) {
  static std::unique_ptr<Configuration> made;
  static int64_t madeSize = 0;
  if (made == nullptr || madeSize != megabytes) {
    made.reset();
    made = std::make_unique<Configuration>(megabytes);
    madeSize = megabytes;
  }
  return *made;
}

int64_t Search(ClassRMT& a, AStrView text, int64_t limit) {
  a.SearchString = AStr(text);
  a.SearchHitLimit = limit;
  RunStringSearch(a, u"", false, false, false, false, u"");
  return FindSearchRow(a, text)->GetLByName(u"FoundLines");
}

// firstSearch: every run finds the objects' word index dropped, as the first search after a
// (re)read does, and makes it again.
void SearchBench(benchmark::State& state, AStrView text, int64_t limit, bool firstSearch = false) {
  LogClear();
  Configuration& configuration = ConfigurationOf(state.range(0));
  ClassRMT& a = *configuration.analyser;
  int64_t found = 0;
  Search(a, text, limit);  // the lower-cased dictionary copy and the word index are made first
  for (auto _ : state) {
    if (firstSearch) a.Lookup->objectWords.reset();
    found = Search(a, text, limit);
  }
  const double mb = configuration.MB();
  state.counters["MB"] = mb;
  state.counters["rows"] = static_cast<double>(found);
  state.counters["ms_per_MB"] = benchmark::Counter(mb * static_cast<double>(state.iterations()) / 1000.0,
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_SearchRareWord(benchmark::State& state) { SearchBench(state, u"RareMarker", 500); }
void BM_SearchCommonWordWithDot(benchmark::State& state) { SearchBench(state, u"Catalogs.", 500); }
void BM_SearchLowerCaseWord(benchmark::State& state) { SearchBench(state, u"total", 500); }
void BM_SearchCommonWordUnlimited(benchmark::State& state) { SearchBench(state, u"Catalogs.", 0); }
void BM_FirstSearchCommonWordWithDot(benchmark::State& state) { SearchBench(state, u"Catalogs.", 500, true); }
// A word of the dictionary (a built-in function) that no object holds: answered without a walk.
void BM_SearchWordNoObjectHolds(benchmark::State& state) { SearchBench(state, u"ValueIsFilled", 500); }
void BM_SearchLowerWordNoObjectHolds(benchmark::State& state) { SearchBench(state, u"valueisfilled", 500); }
// All searches of the small configuration first, then those of the large one: one configuration
// is kept at a time.
BENCHMARK(BM_SearchRareWord)->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchCommonWordWithDot)->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchLowerCaseWord)->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchRareWord)->Arg(78)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchCommonWordWithDot)->Arg(78)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchLowerCaseWord)->Arg(78)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstSearchCommonWordWithDot)->Arg(78)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchWordNoObjectHolds)->Arg(78)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SearchLowerWordNoObjectHolds)->Arg(78)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SearchCommonWordUnlimited)->Arg(78)->Unit(benchmark::kMillisecond)->Iterations(3);

// Modules written with keywords the parser does not cut into routines (Russian routines in a
// module whose regions are written "#Region"): each is one big row of module text outside
// routines, every hit in it located by its region and numbered by its line in the module. The
// same modules with each region line turned into a comment line of the same place: the search
// with regions must cost about what it costs without them.
struct UncutModules {
  std::unique_ptr<ClassRMT> analyser = std::make_unique<ClassRMT>();
  int64_t bytes = 0;
  int64_t rows = 0;  // rows of the module groups

  explicit UncutModules(bool regions) {
    InitAnalyser(*analyser, false);
    analyser->InitPredefinedWords();
    ValueTreeRow* kindRow = analyser->TableConfiguration->AddRow(-1);
    kindRow->kind = KindValueTableRow;
    kindRow->SetS(names::Name, u"CommonModule");
    kindRow->SetSByName(u"Catalogue", u"CommonModules");
    kindRow->SetLByName(u"IdType", analyser->GetWordId(u"CommonModule"));
    kindRow->SetOByName(u"VT", NewValueTree(kConfigurationItemColumns));
    auto* objects = static_cast<ValueTreeRow*>(kindRow->GetV(names::VT));
    for (int m = 0; m < 40; ++m) {
      ValueTreeRow* item = analyser->FindOrAddObjectRow(objects, u"CommonModule", u"Uncut" + IntToAStr(m), false);
      StringList lines{u"Перем КэшМодуля;"};
      for (int r = 0; r < 30; ++r) {
        lines.push_back(regions ? u"#Region Part" + IntToAStr(r) : u"// Region Part" + IntToAStr(r));
        for (int f = 0; f < 12; ++f) {
          const AStr name = u"Процедура" + IntToAStr(r) + u"_" + IntToAStr(f);
          lines.push_back(u"Процедура " + name + u"(Параметр) Экспорт");
          lines.push_back(u"\tОстаток = Параметр + " + IntToAStr(f) + u";");
          lines.push_back(u"\tЕсли Остаток > 10 Тогда");
          lines.push_back(u"\t\tСообщить(\"Остаток \" + Остаток);");
          lines.push_back(u"\tКонецЕсли;");
          if (r == 15 && f == 6) lines.push_back(u"\tРедкийМаркер = 1;");
          lines.push_back(u"КонецПроцедуры");
          lines.push_back(u"");
        }
        lines.push_back(regions ? AStr(u"#EndRegion") : AStr(u"// EndRegion"));
      }
      for (const AStr& line : lines) bytes += static_cast<int64_t>(line.size()) + 1;
      int64_t last = 0;
      ParseModuleText(*analyser, item, lines, 1, last, 0, u"Functions");
      UpdateWordsForQuickSearch(*analyser, item);
      if (const ValueTreeRow* group = GetModule(*analyser, u"CommonModule", u"Uncut" + IntToAStr(m) + u".Functions")) {
        rows += group->RowCount();
      }
    }
  }
  double MB() const { return static_cast<double>(bytes) / (1 << 20); }
};

UncutModules& UncutModulesOf(bool regions) {
  static std::unique_ptr<UncutModules> made[2];
  if (made[regions] == nullptr) made[regions] = std::make_unique<UncutModules>(regions);
  return *made[regions];
}

// Argument 0: a word on one line of each module; 1: a word on three lines of each routine, with
// no limit of rows.
void UncutSearchBench(benchmark::State& state, bool regions) {
  LogClear();
  UncutModules& modules = UncutModulesOf(regions);
  ClassRMT& a = *modules.analyser;
  const AStrView word = state.range(0) == 0 ? AStrView(u"РедкийМаркер") : AStrView(u"остаток");
  const int64_t limit = state.range(0) == 0 ? 500 : 0;
  int64_t found = Search(a, word, limit);
  for (auto _ : state) found = Search(a, word, limit);
  state.counters["MB"] = modules.MB();
  state.counters["rows"] = static_cast<double>(found);
  state.counters["module_rows"] = static_cast<double>(modules.rows);
}
void BM_SearchUncutModulesWithRegions(benchmark::State& state) { UncutSearchBench(state, true); }
void BM_SearchUncutModulesWithoutRegions(benchmark::State& state) { UncutSearchBench(state, false); }
BENCHMARK(BM_SearchUncutModulesWithoutRegions)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchUncutModulesWithRegions)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// grep -rc over the same files, for the unlimited search beside it.
void BM_GrepCommonWord(benchmark::State& state) {
  Configuration& configuration = ConfigurationOf(state.range(0));
  const std::string command = "grep -rc 'Catalogs\\.' " + configuration.folder + " > /dev/null";
  for (auto _ : state) {
    if (std::system(command.c_str()) == -1) state.SkipWithError("grep did not run");
  }
  state.counters["MB"] = configuration.MB();
}
BENCHMARK(BM_GrepCommonWord)->Arg(78)->Unit(benchmark::kMillisecond)->Iterations(3);

// A dictionary of 300 000 identifiers built from syllables, so that words of one first letter,
// length and last letter are many.
void BM_FindSimilarWords(benchmark::State& state) {
  ClassRMT a;
  InitAnalyser(a, false);
  a.InitPredefinedWords();
  std::mt19937 random(11);
  static const char16_t* const kSyllables[] = {u"Ра", u"сч", u"ет", u"До", u"ку", u"мент", u"Ст", u"ро", u"ка",
                                               u"Su", u"mm", u"Na", u"me", u"Da", u"ta", u"ло", u"ви", u"ер"};
  while (a.WordCount() < 300000) {
    AStr word;
    const int parts = 2 + static_cast<int>(random() % 5);
    for (int p = 0; p < parts; ++p) word += kSyllables[random() % std::size(kSyllables)];
    a.GetWordId(word);
  }
  a.UniqueWordsTable();
  int64_t rows = 0;
  for (auto _ : state) {
    ValueTreeRow* table = FindSimilarWords(a, 4, 1, u"");
    rows = table->RowCount();
    DeleteObject1C(table);
  }
  state.counters["words"] = static_cast<double>(a.WordCount());
  state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_FindSimilarWords)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  KeepFreedMemory();
  return RunBenchmarks(argc, argv);
}
