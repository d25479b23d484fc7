// The folder page of a file-library directory whose top level holds 100 000 files, answered in
// process as a web user asks it (question lines in, answer lines out): unsorted, sorted by
// "Length-" and by "Description", and all files of the directory. The directory is written and
// read into its tree once before the runs; only the answers are timed.
#include "bench_main.h"
#include <benchmark/benchmark.h>

#include <string>
#include <utility>
#include <vector>

#include "analyser/class_rmt.h"
#include "datasource/data_base_server.h"
#include "datasource/module_registry.h"
#include "runtime/password_digest.h"
#include "runtime/string_list.h"
#include "runtime/value_tree.h"
#include "sacmodule/file_library.h"
#include "support/temp_folder.h"
#include "users/settings_store.h"
#include "web/session_tab_store.h"
#include "web/web_context.h"

using namespace kovra;

namespace {

constexpr int kFiles = 100000;

struct ServedDirectory {
  testing::TempFolder folder;
  TModuleRegistry registry;
  TDataBaseServer base;
};

ServedDirectory* served = nullptr;
int64_t treeRows = 0;  // rows of the directory's tree once read

using Question = std::vector<std::pair<AStr, AStr>>;

// Answers one question of the administrator; returns the number of answer lines.
size_t Ask(const Question& parameters) {
  StringList question = {u"login", u"Administrator", u"pwd", u"adm"};
  for (const auto& [name, value] : parameters) {
    question.push_back(name);
    question.push_back(value);
  }
  StringList answer;
  served->base.ProcessQuestion(question, answer, u"101");
  return answer.size();
}

void Prepare() {
  KeepFreedMemory();
  served = new ServedDirectory;
  testing::TempFolder& folder = served->folder;
  // Names that sort differently from their order on disk, sizes that sort differently again.
  for (int i = 0; i < kFiles; ++i) {
    const int n = (i * 7919) % kFiles;
    folder.Write("lib/file-" + std::to_string(n) + ".bin", std::string(static_cast<size_t>((i * 31) % 97), 'x'));
  }
  folder.MakeFolder("settings");
  ModuleRegistry = &served->registry;
  ServedBase = &served->base;
  served->base.SettingsFolder = folder.Path("settings") + u"/";
  served->base.Connect(1);
  TWebContext& context = *CurrentWebContext;
  context.TableLogins->DeleteAllRows();
  ValueTreeRow* login = AppendTableRow(context.TableLogins);
  SetCellByName(login, u"Description", u"Administrator");
  SetCellByName(login, u"Password", PasswordDigest(u"adm"));
  SetCellByName(login, u"Includ", u"1");
  SetCellByName(login, u"Rights", u"Administrator");
  served->base.Directories->DeleteAllRows();
  ValueTreeRow* directory = AppendTableRow(served->base.Directories);
  SetCellByName(directory, u"Name", u"Lib");
  SetCellByName(directory, u"Path", folder.Path("lib"));
  served->base.FillDirectories();
  // The first question reads the directory into its tree.
  Ask({{u"q", u"Dir.Lib"}});
  ClassRMT* analyser = GetVariantAnalyser(u"Lib", folder.Path("settings") + u"/SearchOnFiles/Lib.ini");
  const ValueTreeRow* node =
      analyser == nullptr ? nullptr : analyser->TableConfiguration->FindRowByS(u"ExternalFile", names::Name);
  const ValueTreeRow* tree = FileTreeOf(node);
  treeRows = tree == nullptr ? 0 : tree->RowCount();
}

void FolderPage(benchmark::State& state, const Question& question) {
  size_t lines = 0;
  for (auto _ : state) lines = Ask(question);
  state.counters["answer_lines"] = static_cast<double>(lines);
  state.counters["tree_rows"] = static_cast<double>(treeRows);
}

BENCHMARK_CAPTURE(FolderPage, Unsorted, Question{{u"q", u"Dir.Lib"}})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FolderPage, SortedLengthDescending, Question{{u"q", u"Dir.Lib"}, {u"sort", u"Length-"}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FolderPage, SortedDescription, Question{{u"q", u"Dir.Lib"}, {u"sort", u"Description"}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FolderPage, AllFiles, Question{{u"q", u"Dir.Lib"}, {u"action", u"ShowAllFiles"}})
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return RunBenchmarks(argc, argv, Prepare); }
