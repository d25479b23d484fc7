// The string search as the search page runs it (500 result rows at most) over the seeded
// configuration of the check-run benchmark (common modules, catalogs and documents with object,
// manager and form modules; 8 or 78 MB of module text, parsed in memory and given their quick-
// search word sets): a rare word, a capitalised common word with a dot and a lower-case word.
// Counters: milliseconds per MB of module text. Also the unlimited search of the common word
// beside "grep -rc" over the same module texts written as files, and the similar words of a
// dictionary of 300 000 words.
#include "bench_main.h"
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

using namespace kovra;

namespace {

// One module's text, as the check-run benchmark makes it.
AStr ModuleText(std::mt19937& random, int commons, int functions) {
  AStr text = u"Var ModuleCache;\n";
  for (int f = 0; f < functions; ++f) {
    const AStr name = u"Proc" + IntToAStr(f);
    const bool exported = f % 3 == 0;
    text += u"Function " + name + u"(Param1, Val Param2 = 0)" + (exported ? u" Export\n" : u"\n");
    text += u"  Result = 0;\n  Total = Param1 + Param2;\n";
    text += u"  Query = New Query(\"SELECT Ref AS Ref, Code AS Code FROM Catalog.Item" +
            IntToAStr(random() % 50) + u" WHERE Code > 0\");\n";
    text += u"  Table = Query.Execute().Unload();\n  Table.Sort(\"Code\");\n";
    text += u"  For Each Row In Table Do\n    Total = Total + Row.Code;\n  EndDo;\n";
    text += u"  If Total > 10 Then\n    Result = Common" + IntToAStr(random() % commons) + u".Shared" +
            IntToAStr(random() % 8) + u"(Total, Param1);\n  ElsIf Total < 0 Then\n    Result = -1;\n  EndIf;\n";
    if (f > 0) text += u"  Proc" + IntToAStr(random() % f) + u"(Result, 1);\n";
    text += u"  X = Catalogs.Item" + IntToAStr(random() % 60) + u".EmptyRef();\n";
    switch (random() % 8) {
      case 0: text += u"  Unused = 5;\n"; break;
      case 1: text += u"  Total = Total;\n"; break;
      case 2: text += u"  If Total = 1 Then\n  EndIf;\n"; break;
      default: break;
    }
    for (int k = 0; k < 6; ++k) {
      text += u"  // Keep the running total within bounds of the register.\n  Total = Total + " +
              IntToAStr(random() % 100) + u" * Param2;\n";
    }
    text += u"  Return Result + X;\nEndFunction\n\n";
  }
  return text;
}

struct Configuration {
  std::unique_ptr<ClassRMT> analyser = std::make_unique<ClassRMT>();
  std::string folder;  // the module texts as files, for grep
  int64_t bytes = 0;

  ValueTreeRow* Item(AStrView kind, AStrView name) {
    ValueTreeRow* kindRow = analyser->TableConfiguration->FindRowByS(kind, names::Name);
    if (kindRow == nullptr) {
      kindRow = analyser->TableConfiguration->AddRow(-1);
      kindRow->kind = KindValueTableRow;
      kindRow->SetS(names::Name, kind);
      kindRow->SetLByName(u"IdType", analyser->GetWordId(kind));
      kindRow->SetOByName(u"VT", NewValueTree(kConfigurationItemColumns));
    }
    return analyser->FindOrAddObjectRow(static_cast<ValueTreeRow*>(kindRow->GetV(names::VT)), kind, name, false);
  }

  void Parse(ValueTreeRow* owner, const AStr& text, AStrView group, const std::string& file) {
    bytes += static_cast<int64_t>(text.size());
    StringList lines;
    size_t from = 0;
    for (size_t at = text.find(u'\n'); at != AStr::npos; at = text.find(u'\n', from)) {
      lines.emplace_back(text.substr(from, at - from));
      from = at + 1;
    }
    int64_t last = 0;
    ParseModuleText(*analyser, owner, lines, 1, last, 0, group);
    std::ofstream(folder + "/" + file, std::ios::binary) << AStrToUtf8(text);
  }

  explicit Configuration(int64_t megabytes) {
    char pattern[] = "/tmp/kovra-search-bench-XXXXXX";
    folder = mkdtemp(pattern);
    InitAnalyser(*analyser, false);
    analyser->InitPredefinedWords();
    std::mt19937 random(7);
    const int64_t target = megabytes << 20;
    const int commons = 40;
    for (int c = 0; c < commons; ++c) {
      ValueTreeRow* item = Item(u"CommonModule", u"Common" + IntToAStr(c));
      AStr text;
      for (int s = 0; s < 8; ++s) {
        text += u"Function Shared" + IntToAStr(s) + u"(A, B) Export\n  Return Common" +
                IntToAStr((c + 1) % commons) + u".Shared" + IntToAStr((s + 1) % 8) + u"(A, B);\nEndFunction\n";
      }
      Parse(item, text, u"Functions", "Common" + std::to_string(c) + ".bsl");
      UpdateWordsForQuickSearch(*analyser, item);
    }
    int n = 0;
    for (; bytes < target; ++n) {
      const std::string base = "Item" + std::to_string(n);
      ValueTreeRow* item = Item(n % 2 == 0 ? u"Catalog" : u"Document", u"Item" + IntToAStr(n));
      AStr objectText = ModuleText(random, commons, 12);
      if (bytes + 40000 >= target) objectText += u"Procedure Last()\n  RareMarker = 1;\nEndProcedure\n";
      Parse(item, objectText, u"Functions", base + ".Object.bsl");
      Parse(item, ModuleText(random, commons, 4), u"Manager", base + ".Manager.bsl");
      ValueTreeRow* forms = analyser->FindOrAddObjectRow(item, u"Forms", u"Forms", false);
      ValueTreeRow* form = analyser->FindOrAddObjectRow(forms, u"Form", u"ItemForm", false);
      Parse(form, u"Procedure OnOpen(Cancel)\n  Cancel = False;\nEndProcedure\n" + ModuleText(random, commons, 6),
            u"Functions", base + ".Form.bsl");
      UpdateWordsForQuickSearch(*analyser, item);
    }
  }
  ~Configuration() {
    std::error_code error;
    std::filesystem::remove_all(folder, error);
  }
  double MB() const { return static_cast<double>(bytes) / (1 << 20); }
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

void SearchBench(benchmark::State& state, AStrView text, int64_t limit) {
  LogClear();
  Configuration& configuration = ConfigurationOf(state.range(0));
  ClassRMT& a = *configuration.analyser;
  int64_t found = 0;
  Search(a, text, limit);  // the lower-cased dictionary copy is made by the first search
  for (auto _ : state) found = Search(a, text, limit);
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
// All searches of the small configuration first, then those of the large one: one configuration
// is kept at a time.
BENCHMARK(BM_SearchRareWord)->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchCommonWordWithDot)->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchLowerCaseWord)->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchRareWord)->Arg(78)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchCommonWordWithDot)->Arg(78)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchLowerCaseWord)->Arg(78)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchCommonWordUnlimited)->Arg(78)->Unit(benchmark::kMillisecond)->Iterations(3);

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
