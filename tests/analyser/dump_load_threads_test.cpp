// The dump load with its files read ahead on worker threads gives the tree of a load on one
// thread: every row, cell, property and word id the same, on the hand-written dumps and on a
// generated one; and a second load with workers over the unchanged dump reads nothing again.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "analyser/analyser_init.h"
#include "analyser/class_rmt.h"
#include "analyser/dump_loader.h"
#include "runtime/message_log.h"
#include "runtime/unique_strings.h"
#include "support/dump_generator.h"
#include "support/loaded_tree_text.h"
#include "support/temp_folder.h"

namespace kovra {
namespace {

using testing::LoadedTreeText;

struct Load {
  std::unique_ptr<ClassRMT> analyser = std::make_unique<ClassRMT>();
  std::string text;
  int64_t lines = 0;
};

Load LoadDump(const std::string& folder, int workers, bool templates) {
  Load load;
  ClassRMT& a = *load.analyser;
  InitAnalyser(a, false);
  a.InitPredefinedWords();
  a.CatalgModulesConfiguration = Utf8ToAStr(folder);
  a.ReadFormModules = 1;
  a.ReadTemplates = templates ? 1 : 0;
  SetDumpLoadWorkers(workers);
  ReadConfigurationDump(a);
  SetDumpLoadWorkers(-1);
  load.text = LoadedTreeText(a);
  load.lines = a.LinesRead;
  return load;
}

void ExpectSameLoads(const std::string& folder, bool templates) {
  const Load one = LoadDump(folder, 0, templates);
  ASSERT_GT(one.lines, 0);
  for (int workers : {1, 3}) {
    const Load many = LoadDump(folder, workers, templates);
    EXPECT_EQ(many.lines, one.lines) << workers << " workers";
    EXPECT_TRUE(many.text == one.text) << workers << " workers: the trees differ";
  }
}

TEST(DumpLoadThreads, FixtureDumpsLoadAsOnOneThread) {
  ExpectSameLoads(std::string(KOVRA_FIXTURES) + "/dump", true);
  ExpectSameLoads(std::string(KOVRA_FIXTURES) + "/dump", false);
  ExpectSameLoads(std::string(KOVRA_FIXTURES) + "/dump_regions", false);
}

TEST(DumpLoadThreads, GeneratedDumpLoadsAsOnOneThreadAndAgainReadsNothing) {
  testing::TempFolder folder;
  testing::WriteGeneratedDump(folder.Native("dump"),
                              {.objects = 80, .attributes = 6, .formElements = 8, .moduleLines = 40, .seed = 7});
  ExpectSameLoads(folder.Native("dump"), false);

  Load again = LoadDump(folder.Native("dump"), 3, false);
  const int64_t first = again.analyser->LinesRead;
  SetDumpLoadWorkers(3);
  ReadConfigurationDump(*again.analyser);
  SetDumpLoadWorkers(-1);
  EXPECT_EQ(again.analyser->LinesRead, first) << "an unchanged dump is not read again";
  EXPECT_TRUE(LoadedTreeText(*again.analyser) == again.text);
}

}  // namespace
}  // namespace kovra
