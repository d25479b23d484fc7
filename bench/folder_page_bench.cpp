// The folder page of a file-library directory whose top level holds 100 000 files, answered in
// process as a web user asks it (question lines in, answer lines out): unsorted, sorted by
// "Length-" and by "Description", and all files of the directory. The directory is written and
// read into its tree once before the runs; only the answers are timed.
//
// The reading of the tree itself is timed too, against its floor measured in the same run: the
// walk of the folders on descriptors alone, the external files tree built from it (the first
// folder page's reading), and `find -printf` of the same tree, which reads every name, size and
// time and does nothing else.
#include "bench_main.h"
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <fcntl.h>

#include <string>
#include <utility>
#include <vector>

#include "analyser/class_rmt.h"
#include "analyser/external_modules.h"
#include "runtime/beneath_files.h"
#include "runtime/paths.h"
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
ClassRMT* analyser = nullptr;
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
  analyser = GetVariantAnalyser(u"Lib", folder.Path("settings") + u"/SearchOnFiles/Lib.ini");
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

// The floor: find over the same tree, its output thrown away.
void FindFloor(benchmark::State& state) {
  const std::string root = PathToNative(served->folder.Path("lib"));
  const char* argv[] = {"find", root.c_str(), "-printf", "%P %s %T@\n", nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  for (auto _ : state) {
    pid_t pid = 0;
    if (posix_spawnp(&pid, "find", &actions, nullptr, const_cast<char* const*>(argv), environ) != 0) {
      state.SkipWithError("find cannot be started");
      break;
    }
    int status = 0;
    waitpid(pid, &status, 0);
  }
  posix_spawn_file_actions_destroy(&actions);
}

// The walk of the tree on folder descriptors: every name, kind, size and time.
void TreeWalk(benchmark::State& state) {
  size_t entries = 0;
  for (auto _ : state) {
    entries = 0;
    BeneathRoot(served->folder.Path("lib")).Walk([&entries](const BeneathEntry&) { ++entries; });
  }
  state.counters["entries"] = static_cast<double>(entries);
}

// The external files tree built from the walk, as the first folder page reads the directory.
void TreeRead(benchmark::State& state) {
  for (auto _ : state) LoadExternalFiles(*analyser);
  const ValueTreeRow* node = analyser->TableConfiguration->FindRowByS(u"ExternalFile", names::Name);
  state.counters["tree_rows"] = static_cast<double>(FileTreeOf(node)->RowCount());
}

// The whole first answer: the directory read again from disk by the administrator's
// "RereadAgain", its state saved, and the folder page answered.
void FirstAnswer(benchmark::State& state) {
  for (auto _ : state) Ask({{u"q", u"Dir.Lib"}, {u"action", u"RereadAgain"}});
}

BENCHMARK(FindFloor)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(TreeWalk)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(TreeRead)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(FirstAnswer)->Unit(benchmark::kMillisecond)->Iterations(2);

BENCHMARK_CAPTURE(FolderPage, Unsorted, Question{{u"q", u"Dir.Lib"}})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FolderPage, SortedLengthDescending, Question{{u"q", u"Dir.Lib"}, {u"sort", u"Length-"}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FolderPage, SortedDescription, Question{{u"q", u"Dir.Lib"}, {u"sort", u"Description"}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FolderPage, AllFiles, Question{{u"q", u"Dir.Lib"}, {u"action", u"ShowAllFiles"}})
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return RunBenchmarks(argc, argv, Prepare); }
