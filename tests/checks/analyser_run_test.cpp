// The analyser run end to end: a settings text naming a copy of the dump fixture (with faulty
// modules written into it) and a C++ external module, every check switch on. The error table is
// compared with a golden list; a second run with nothing newer rechecks only the external module
// and adds nothing; a touched module file makes the configuration checked again; a recheck of one
// item replaces its rows. Also the run's steps without checks and the progress hook.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "analyser/analyser_init.h"
#include "analyser/class_rmt.h"
#include "analyser/module_access.h"
#include "checks/analyser_run.h"
#include "checks/check_state.h"
#include "checks/module_checks.h"
#include "runtime/message_log.h"
#include "runtime/unique_strings.h"
#include "runtime/value_tree.h"
#include "support/check_fixture.h"
#include "support/temp_folder.h"

namespace kovra {
namespace {

using testing::TempFolder;
using Strings = std::vector<std::string>;

// Runs the whole analyser on files in a temporary folder and compares its error table with
// expected rows. SetUp copies the dump, writes the two sources below into the folder, loads the
// parameters and installs a progress hook that notes how many modules a run is to check. The tests
// then call RunAnalyser, or RereadAndCheckObject for one item, and read the results through Rows,
// modulesChecked and CheckResult. Between runs they move file times forward, because a newer file
// is what makes the configuration be checked again.
constexpr char kFaultyCommonModule[] =
    "Var Forgotten;\n"
    "\n"
    "Function PriceOf(Item) Export\n"
    "\tIf () Then\n"
    "\tEndIf;\n"
    "\tX = Catalogs.Missing;\n"
    "\tReturn Catalogs.Goods.EmptyRef();\n"
    "EndFunction\n"
    "\n"
    "Procedure Post(Document) Export\n"
    "\tCount = 0;\n"
    "EndProcedure\n"
    "\n"
    "Function Total(Rows)\n"
    "\tSum = 0;\n"
    "\tSum = Sum;\n"
    "\tReturn Sum;\n"
    "EndFunction\n";

constexpr char kExternalSource[] =
    "int Helper(int a)\n"
    "{\n"
    "  int unused = 1;\n"
    "  return a;\n"
    "}\n";

// Type|Name|Location|Variable|Error|LineNumber of every row, in table order.
Strings Rows(const ClassRMT& a) {
  // Each row becomes one string, so a mismatch prints readably. Table order is kept, which makes
  // the order of the errors part of what the golden comparison checks.
  Strings out;
  const ValueTreeRow* table = a.TableCheckModules;
  for (int64_t i = 0; i < table->RowCount(); ++i) {
    const ValueTreeRow* r = (*table->rows)[static_cast<size_t>(i)];
    out.push_back(AStrToUtf8(r->GetS(names::Type) + u"|" + r->GetS(names::Name) + u"|" + r->GetS(names::Location) +
                             u"|" + r->GetS(names::Variable) + u"|" + r->GetS(names::Error) + u"|") +
                  std::to_string(r->GetL(names::LineNumber)));
  }
  return out;
}

class AnalyserRun : public ::testing::Test {
 protected:
  void SetUp() override {
    // The tests rewrite modules and change file times, so they work on a copy and leave the shared
    // fixture as it is.
    std::filesystem::copy(std::string(KOVRA_FIXTURES) + "/dump", folder.Native("dump"),
                          std::filesystem::copy_options::recursive);
    // Written after the copy, because std::filesystem::copy without an overwrite option fails on a
    // file that already exists.
    folder.Write("dump/CommonModules/SalesServer/Ext/Module.bsl", kFaultyCommonModule);
    folder.Write("external/Helper.cpp", kExternalSource);
    // A fatal failure in SetUp keeps the test body from running, so no test works with a
    // half-loaded variant.
    ASSERT_TRUE(testing::LoadCheckVariant(
        a, folder,
        {{"CatalgModulesConfiguration", folder.Native("dump")},
         {"CatalogExternalModules", folder.Native("external/Helper.cpp")},
         {"CheckMatchFirstLinesFunctions", "Catalog.Object.BeforeWrite=1"}},
        {"ReadFormModules", "CheckConfigurationModules", "CheckExternalModules", "CheckUnusedVariables",
         "CheckFunctionParameters", "CheckUnusedFunctions", "CheckEmptyFunctions", "CheckEmptyConstructions",
         "CheckMissingConfigurationMetadata", "CheckRequests", "CheckIncorrectColumnNames", "CheckFunctionReturns"}));
    // Keeps the total of the "Checking modules" phase and ignores the other phases. The lambda
    // captures this, so it must not outlive the fixture object.
    SetRunProgressHook([this](AStrView phase, int64_t, int64_t total, int64_t) {
      if (phase == u"Checking modules") modulesChecked = total;
    });
  }
  // Removes the hook before the fixture is destroyed; otherwise a later run would call a lambda
  // that holds a dangling pointer.
  void TearDown() override { SetRunProgressHook(nullptr); }

  TempFolder folder;
  ClassRMT a;
  // -1 means that the checking phase was not reported, which differs from a phase with a total of
  // 0.
  int64_t modulesChecked = -1;
};

TEST_F(AnalyserRun, GoldenErrorsThenIncrementalRuns) {
  RunAnalyser(a, false);
  const Strings golden = {
      "Catalog|Suppliers|Functions.BeforeWrite||No function in the module|0",
      "Catalog|Projects|Functions.BeforeWrite|Unused|Deviation at the beginning of the function|8",
      // The handler catalogs: one without the handler, three whose first lines differ.
      "Catalog|HandlerD|Functions.BeforeWrite||No function in the module|0",
      "Catalog|HandlerC|Functions.BeforeWrite|Cancel|Deviation at the beginning of the function|2",
      "Catalog|HandlerB|Functions.BeforeWrite|If|Deviation at the beginning of the function|3",
      "Catalog|HandlerA|Functions.BeforeWrite|If|Deviation at the beginning of the function|2",
      "ExternalModule|Helper|Functions.Helper|unused|Variable is not used|1",
      "Document|Sale|Functions.Posting||Function not used|1",
      "Document|Sale|Functions.Posting|Mode|Function parameter is not used|1",
      "Document|Sale|Functions.Posting|Cancel|Function parameter is not used|1",
      "Catalog|Projects|Functions.BeforeWrite|Unused|Variable is not used|7",
      "Catalog|Projects|Functions.CostOf|Note|Variable is not used|1",
      "Catalog|Goods|Forms.ItemForm.Functions|PrintLabelCommand|Not defined event handler|0",
      "Catalog|Goods|Forms.ItemForm.Functions|BarcodesSelection|Not defined event handler|0",
      "Catalog|Goods|Forms.ItemForm.Functions|BeforeWrite|Not defined event handler|0",
      "Catalog|Goods|Manager.ChoiceDataGetProcessing||Function is empty|1",
      "Catalog|Employees|Functions.Initials||Function not used|11",
      "Catalog|Employees|Functions.Initials|Separator|Function parameter is not used|11",
      "CommonModule|SalesServer|Functions|Forgotten|Module variable not used|0",
      "CommonModule|SalesServer|Functions.Total||Function not used|14",
      "CommonModule|SalesServer|Functions.Total|Rows|Function parameter is not used|14",
      "CommonModule|SalesServer|Functions.Total|Sum|Assignment error|16",
      "CommonModule|SalesServer|Functions.Post|Count|Variable is not used|10",
      "CommonModule|SalesServer|Functions.Post|Document|Function parameter is not used|10",
      "CommonModule|SalesServer|Functions.PriceOf|Catalogs.Missing|No in configuration metadata|6",
      "CommonModule|SalesServer|Functions.PriceOf|X|Variable is not used|3",
      "CommonModule|SalesServer|Functions.PriceOf|Item|Function parameter is not used|3",
      "CommonModule|SalesServer|Functions.PriceOf||In function empty condition|4",
      "CommonModule|SalesServer|Functions.PriceOf|If| No condition - If () Then|4",
  };
  const Strings rows = Rows(a);
  EXPECT_EQ(rows, golden);
  // The total of the first full run, kept as the measure for the run after the file is touched.
  const int64_t all = modulesChecked;
  EXPECT_GT(all, 1);
  // 29 is the number of golden rows, so both must change together. The 16 characters include the
  // space after the number, which keeps 290 from matching.
  EXPECT_EQ(a.CheckResult.substr(0, 16), u"Errors found 29 ");

  // Preset to a value that no count can have, so the 0 below must have been written by the second
  // run.
  a.NewErrorCount = -1;
  RunAnalyser(a, false);
  EXPECT_EQ(modulesChecked, 1) << "only the external module is checked again";
  EXPECT_EQ(a.NewErrorCount, 0);
  EXPECT_EQ(Rows(a), golden);

  // Thirty seconds ahead, so the file counts as newer than the runs just made even where file
  // times are coarse.
  const auto later = std::filesystem::file_time_type::clock::now() + std::chrono::seconds(30);
  // Just the time changes and the text stays the same, which is why the golden rows are expected
  // again.
  std::filesystem::last_write_time(folder.Native("dump/Catalogs/Goods/Ext/ObjectModule.bsl"), later);
  RunAnalyser(a, false);
  EXPECT_EQ(modulesChecked, all) << "a newer file makes the whole configuration checked again";
  EXPECT_EQ(Rows(a), golden);
}

TEST_F(AnalyserRun, RecheckOfOneItemReplacesItsRows) {
  RunAnalyser(a, false);
  const int64_t before = a.TableCheckModules->RowCount();
  // The new text has a single function that uses its parameter, and the faulty functions are gone,
  // so no row for SalesServer may remain.
  folder.Write("dump/CommonModules/SalesServer/Ext/Module.bsl",
               "Function PriceOf(Item) Export\n\tReturn Item;\nEndFunction\n");
  const auto later = std::filesystem::file_time_type::clock::now() + std::chrono::seconds(30);
  std::filesystem::last_write_time(folder.Native("dump/CommonModules/SalesServer/Ext/Module.bsl"), later);
  ValueTreeRow* item = GetModule(a, u"CommonModule", u"SalesServer");
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(RereadAndCheckObject(a, item), 0);
  // Searches the whole joined row, so the name is caught in any column.
  for (const std::string& row : Rows(a)) EXPECT_EQ(row.find("SalesServer"), std::string::npos) << row;
  // The module's old rows must be deleted, not just left without additions, so the table has to
  // shrink.
  EXPECT_LT(a.TableCheckModules->RowCount(), before);
  EXPECT_TRUE(a.CheckResult.empty()) << "a recheck of one item leaves no summary";
}

TEST_F(AnalyserRun, NoCheckSwitchLeavesTheSummary) {
  for (const char16_t* key : {u"CheckConfigurationModules", u"CheckExternalModules", u"CheckMissingConfigurationMetadata",
                              u"CheckMatchFirstLinesFunctions"}) {
    // Just these four switches are cleared. Others, such as CheckUnusedVariables, stay marked and
    // must not start a check by themselves.
    a.SetParameterValueAndMark(key, u"", 0);
  }
  a.ApplyParameters();
  // A marker text: a run without checks must leave the summary alone, neither clearing nor
  // rewriting it.
  a.CheckResult = u"earlier";
  RunAnalyser(a, false);
  EXPECT_EQ(a.CheckResult, u"earlier");
  EXPECT_EQ(a.TableCheckModules->RowCount(), 0);
  EXPECT_EQ(modulesChecked, -1);
  EXPECT_GT(a.TableConfiguration->RowCount(), 0) << "the sources were still read";
}

TEST_F(AnalyserRun, ExternalModulesAloneAreCheckedEveryRun) {
  a.SetParameterValueAndMark(u"CheckConfigurationModules", u"", 0);
  a.SetParameterValueAndMark(u"CheckMissingConfigurationMetadata", u"", 0);
  a.SetParameterValueAndMark(u"CheckMatchFirstLinesFunctions", u"", 0);
  a.ApplyParameters();
  for (int run = 0; run < 2; ++run) {
    RunAnalyser(a, false);
    EXPECT_EQ(modulesChecked, 1);
  }
  // One row after two runs: checking the external module again replaces its error instead of
  // adding a duplicate.
  EXPECT_EQ(Rows(a), Strings({"ExternalModule|Helper|Functions.Helper|unused|Variable is not used|1"}));
  EXPECT_EQ(a.CheckResult.substr(0, 15), u"Errors found 1 ");
}

TEST_F(AnalyserRun, ShortRunLogsNoProgress) {
  SetRunProgressHook(nullptr);
  // Remembers the log's length so that the loop below looks just at lines added from here on, not
  // at what SetUp may have logged.
  const int64_t mark = LogCount();
  const auto started = std::chrono::steady_clock::now();
  RunAnalyser(a, false);
  // Progress is logged once a run has taken a second; a loaded machine can make even this run
  // that long, and then the premise of the test does not hold.
  if (std::chrono::steady_clock::now() - started >= std::chrono::milliseconds(900)) {
    // GTEST_SKIP returns from the test, so the log is not examined after a slow run. The 900 ms
    // limit lies below the full second to leave a margin around the threshold.
    GTEST_SKIP() << "the run took a second or more on this machine";
  }
  for (int64_t i = mark; i < LogCount(); ++i) {
    EXPECT_EQ(LogLine(i).find(u"Checking modules"), AStr::npos) << AStrToUtf8(LogLine(i));
  }
  // Makes sure that the run did check something; a run that did nothing would also leave the log
  // without progress lines.
  EXPECT_GT(a.TableCheckModules->RowCount(), 0);
}

}  // namespace
}  // namespace kovra
