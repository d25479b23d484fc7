// Tests of the common-function checks: argument counts of calls as a table of cases, calls of
// functions a common module does not export, what is skipped (strings, chains, parameters and
// assigned module words), "Module..." variables, the module filter, call counting with the
// rarely-called reports and scheduled jobs, and the counting mode.
#include "checks/common_function_checks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "analyser/analyser_init.h"
#include "checks/analyser_run.h"
#include "checks/check_state.h"
#include "configuration_rows.h"
#include "runtime/unique_strings.h"
#include "words/quick_search.h"

namespace kovra {
namespace {

using testing::ConfigurationRows;
using Strings = std::vector<std::string>;

// Runs the common-function checks over a small configuration built in memory and compares the rows
// they leave behind. The fixture parses two common modules, the text below and a global one, and
// each test adds documents, forms or scheduled jobs as it needs them. A run first collects the
// module rows and then checks them; both steps share the analyser, which also holds the filter,
// the switches and the result tables. Findings are read back from TableCheckModules and call
// counts from TableCommonFunctions. Reports appear newest first, so the expected lists run
// backwards through the checked text.
constexpr char16_t kLib[] =
    u"Function Two(A, B = 1) Export\r\n"
    u"\tReturn Inner() + A;\r\n"
    u"EndFunction\r\n"
    u"Procedure Zero() Export\r\n"
    u"EndProcedure\r\n"
    u"Function Inner() Export\r\n"
    u"\tReturn 1;\r\n"
    u"EndFunction\r\n"
    u"Function Hidden()\r\n"
    u"\tReturn 2;\r\n"
    u"EndFunction";

// GF has one required parameter. SetUp marks the module holding it as global, which is why the
// cases can call GF without a module name.
constexpr char16_t kGlobal[] =
    u"Function GF(X) Export\r\n"
    u"\tReturn X;\r\n"
    u"EndFunction";

class CommonFunctions : public ::testing::Test {
 protected:
  // InitAnalyser has to come first: the ConfigurationRows constructor prepares a table on the
  // analyser, and Kind asks it for word ids. Lib is added before Glob, and the table test expects
  // its rows in that order.
  void SetUp() override {
    InitAnalyser(analyser_, false);
    rows_ = std::make_unique<ConfigurationRows>(analyser_);
    common_ = rows_->Kind(u"CommonModule", u"CommonModules", u"CommonModules");
    documents_ = rows_->Kind(u"Document", u"Documents", u"Documents");
    jobs_ = rows_->Kind(u"ScheduledJob", u"ScheduledJobs", u"ScheduledJobs");
    Add(common_, u"CommonModule", u"Lib", kLib);
    ValueTreeRow* global = Add(common_, u"CommonModule", u"Glob", kGlobal);
    global->SetPropertyNumber(u"Global", 1);
  }

  // Parses the text into the object's "Functions" group and only then updates the quick-search
  // words, so that the update sees the finished rows. Adding a name again goes through
  // FindOrAddObjectRow, which lets a test give document D a new module text. Tests that build an
  // object by other means call the update themselves.
  ValueTreeRow* Add(ValueTreeRow* kind, AStrView type, AStrView name, AStrView text) {
    ValueTreeRow* object = rows_->Object(kind, type, name);
    rows_->Module(object, u"Functions", text);
    UpdateWordsForQuickSearch(analyser_, object);
    return object;
  }

  // A job has no module; the check reads its target from the MethodName property alone.
  void Job(AStrView name, AStrView method) {
    ValueTreeRow* job = rows_->Object(jobs_, u"ScheduledJob", name);
    analyser_.SetPropertyText(job, u"MethodName", method);
  }

  // Module rows are collected before the check because the check works on the collected rows. The
  // counting-mode test bypasses this helper to show that the check gathers the rows by itself
  // there.
  void Run(bool checkCalls, int useMode, const ArrayStrings* names = nullptr) {
    CollectModuleRows(analyser_, true);
    CheckCommonFunctions(analyser_, checkCalls, useMode, names);
  }

  // The error rows as "Type|Name|Location|Error|LineNumber", in table order.
  Strings Errors() const {
    // A table that does not exist yet gives an empty list, the same result as a run without
    // findings.
    Strings out;
    const ValueTreeRow* table = analyser_.TableCheckModules;
    for (int64_t i = 0; table != nullptr && i < table->RowCount(); ++i) {
      const ValueTreeRow* row = (*table->rows)[static_cast<size_t>(i)];
      out.push_back(AStrToUtf8(row->GetS(names::Type) + u"|" + row->GetS(names::Name) + u"|" +
                               row->GetS(names::Location) + u"|" + row->GetS(names::Error) + u"|") +
                    std::to_string(row->GetL(names::LineNumber)));
    }
    return out;
  }

  // Module.Function -> "Used/UsedAsWord/CountRepeatDefinition", and the rows' order.
  std::map<std::string, std::string> Counts(Strings* order = nullptr) const {
    // The table must have been filled before, as there is no null test here. The map sorts by key
    // and so loses the row order; a test that cares about the order passes a list to receive the
    // keys as they stand in the table.
    std::map<std::string, std::string> out;
    const ValueTreeRow* table = analyser_.TableCommonFunctions;
    for (int64_t i = 0; i < table->RowCount(); ++i) {
      const ValueTreeRow* row = (*table->rows)[static_cast<size_t>(i)];
      const std::string key = AStrToUtf8(row->GetS(names::Module) + u"." + row->GetS(names::Function));
      out[key] = std::to_string(row->GetL(names::Used)) + "/" + std::to_string(row->GetL(names::UsedAsWord)) + "/" +
                 std::to_string(row->GetL(names::CountRepeatDefinition));
      if (order != nullptr) order->push_back(key);
    }
    return out;
  }

  ClassRMT analyser_;
  // Created in SetUp rather than with the fixture, since its constructor already needs an
  // initialised analyser. It keeps a reference to analyser_, so it is declared after it and
  // destroyed before it.
  std::unique_ptr<ConfigurationRows> rows_;
  ValueTreeRow* common_ = nullptr;
  ValueTreeRow* documents_ = nullptr;
  ValueTreeRow* jobs_ = nullptr;
};

TEST_F(CommonFunctions, TableHoldsExportFunctionsWithTheirParameterCounts) {
  FillTableCommonFunctions(analyser_, nullptr);
  const ValueTreeRow* table = analyser_.TableCommonFunctions;
  // Three exported functions of Lib and one of Glob make the four rows.
  ASSERT_EQ(table->RowCount(), 4);  // Hidden is not exported
  Strings rows;
  for (int64_t i = 0; i < table->RowCount(); ++i) {
    const ValueTreeRow* row = (*table->rows)[static_cast<size_t>(i)];
    rows.push_back(AStrToUtf8(row->GetS(names::Module) + u"." + row->GetS(names::Function) + u" " +
                              row->GetS(names::Type)) +
                   " " + std::to_string(row->GetL(names::CntParameters)) + "," +
                   std::to_string(row->GetL(names::CntParametersMin)) + " g" +
                   std::to_string(row->GetL(names::Global)) + " " +
                   (row->GetL(names::IdModule) == analyser_.GetWordId(row->GetS(names::Module)) ? "id" : "no id"));
  }
  // The numbers are the parameter count and the smallest allowed argument count: Two(A, B = 1)
  // gives 2,1 because B has a default, while GF(X) gives 1,1. The rows keep the order of the
  // module text, and g1 marks the function of the global module.
  EXPECT_EQ(rows, (Strings{"Lib.Two Function 2,1 g0 id", "Lib.Zero Procedure 0,0 g0 id",
                           "Lib.Inner Function 0,0 g0 id", "Glob.GF Function 1,1 g1 id"}));
}

TEST_F(CommonFunctions, ModuleFilterAndNameList) {
  const struct {
    const char16_t* filter;
    Strings modules;
  } cases[] = {
      {u"", {"Glob", "Lib", "Lib", "Lib"}},
      {u"Lib", {"Lib", "Lib", "Lib"}},
      {u"!Lib", {"Glob"}},
      {u"!Lib,Glob", {}},
      {u"Glob, Lib", {"Glob"}},  // " Lib" with its blank names no module
  };
  for (const auto& c : cases) {
    analyser_.CommonModulesForCallChecks = c.filter;
    // Each fill replaces the earlier rows: the second case expects three rows, not the four of the
    // first case plus three. A leading exclamation mark turns the whole list into exclusions, so
    // "!Lib,Glob" leaves neither module.
    FillTableCommonFunctions(analyser_, nullptr);
    Strings modules;
    const ValueTreeRow* table = analyser_.TableCommonFunctions;
    for (int64_t i = 0; i < table->RowCount(); ++i) {
      modules.push_back(AStrToUtf8((*table->rows)[static_cast<size_t>(i)]->GetS(names::Module)));
    }
    std::sort(modules.begin(), modules.end());
    EXPECT_EQ(modules, c.modules) << AStrToUtf8(c.filter);
  }
  // The filter is emptied so that the name list alone decides. It names Glob, whose single
  // exported function gives the one row.
  analyser_.CommonModulesForCallChecks.clear();
  ArrayStrings list;
  list.Add(u"Glob");
  FillTableCommonFunctions(analyser_, &list);
  EXPECT_EQ(analyser_.TableCommonFunctions->RowCount(), 1);
}

struct CallCase {
  const char* what;
  const char16_t* module;  // the document's module
  Strings errors;          // "Error|LineNumber"
};

// In a message the first number is the count passed and the second the limit it breaks. Two
// accepts one or two arguments: "Lib.Two(a, , c)" passes three and gives 3>2, while "Lib.Two()"
// passes none and gives 0<1. Where a case has two findings, the later line is listed first.
const CallCase kCallCases[] = {
    {"enough arguments", u"Procedure P()\r\n\tLib.Two(1);\r\n\tLib.Two(1, 2);\r\nEndProcedure", {}},
    {"brackets written together count 0",
     u"Procedure P()\r\n\tLib.Two();\r\nEndProcedure",
     {"Common function should be called with a large number of parameters (0<1)|2"}},
    {"a blank between the brackets counts 1", u"Procedure P()\r\n\tLib.Two( );\r\nEndProcedure", {}},
    {"an empty argument counts",
     u"Procedure P()\r\n\tX = 1;\r\n\tLib.Two(a, , c);\r\nEndProcedure",
     {"Common function should be called with fewer parameters (3>2)|3"}},
    {"commas in strings and inner brackets do not count",
     u"Procedure P()\r\n\tLib.Two(\"a,b,c\", F(x, y, z));\r\nEndProcedure", {}},
    {"a call inside a string is no call", u"Procedure P()\r\n\tS = \"Lib.Two(1, 2, 3)\";\r\nEndProcedure", {}},
    {"a chain of two dots is skipped", u"Procedure P()\r\n\tX.Lib.Two(1, 2, 3);\r\nEndProcedure", {}},
    {"a module word that is a parameter is skipped",
     u"Procedure P(Lib)\r\n\tLib.Two(1, 2, 3);\r\nEndProcedure", {}},
    {"a module word assigned earlier is skipped",
     u"Procedure P()\r\n\tLib = New Structure;\r\n\tLib.Two(1, 2, 3);\r\nEndProcedure", {}},
    {"a function the module does not export",
     u"Procedure P()\r\n\tLib.Hidden();\r\n\tLib.Nothing(1);\r\nEndProcedure",
     {"Common function not found Lib.Nothing|3", "Common function not found Lib.Hidden|2"}},
    {"a call without a module name is never not found", u"Procedure P()\r\n\tHidden();\r\n\tOther.X();\r\nEndProcedure",
     {}},
    {"global functions are called without a module name",
     u"Procedure P()\r\n\tGF();\r\n\tA = GF(1, 2);\r\nEndProcedure",
     {"Common function should be called with fewer parameters (2>1)|3",
      "Common function should be called with a large number of parameters (0<1)|2"}},
    {"a Module variable stands for the module of its last assignment",
     u"Procedure P()\r\n\tModuleX = CommonModule(\"Glob\");\r\n\tModuleX = CommonModule(\"Lib\");\r\n"
     u"\tModuleX.Two(1, 2, 3);\r\nEndProcedure",
     {"Common function should be called with fewer parameters (3>2)|4"}},
    {"an unresolved Module variable matches nothing",
     u"Procedure P()\r\n\tModuleX = CommonModule(\"Lib\");\r\n\tModuleX = Other();\r\n\tModuleX.Two(1, 2, 3);\r\n"
     u"EndProcedure",
     {}},
    {"the function's own header is no call", u"Function GF(X)\r\n\tReturn X;\r\nEndFunction", {}},
};

TEST_F(CommonFunctions, CallsAreCheckedInTheirModules) {
  for (const CallCase& c : kCallCases) {
    SCOPED_TRACE(c.what);
    // The error table is emptied for each case, otherwise the rows of earlier cases would be
    // compared as well.
    analyser_.PrepareAnalyserTable(u"TableCheckModules", true);
    // The same document D is used throughout. Its new text has to replace the old one, because a
    // case without errors may follow one that has them.
    ValueTreeRow* doc = Add(documents_, u"Document", u"D", c.module);
    Run(true, kNoCounting);
    Strings got;
    const ValueTreeRow* table = analyser_.TableCheckModules;
    for (int64_t i = 0; i < table->RowCount(); ++i) {
      const ValueTreeRow* row = (*table->rows)[static_cast<size_t>(i)];
      got.push_back(AStrToUtf8(row->GetS(names::Error)) + "|" + std::to_string(row->GetL(names::LineNumber)));
      EXPECT_EQ(row->GetS(names::Type), u"Document");
      EXPECT_EQ(row->GetS(names::Name), u"D");
      EXPECT_TRUE(row->GetS(names::Location).starts_with(u"Functions."));
    }
    EXPECT_EQ(got, c.errors);
    (void)doc;
  }
}

TEST_F(CommonFunctions, NoReportWithoutTheCallSwitchAndNoCountWithoutUse) {
  Add(documents_, u"Document", u"D", u"Procedure P()\r\n\tLib.Two();\r\n\tLib.Nothing();\r\nEndProcedure");
  Run(false, kNoCounting);
  EXPECT_TRUE(Errors().empty());
  // The function table is filled even when nothing is checked or counted. A missing row would
  // yield an empty string from the map and fail here, so this also proves that the row exists.
  EXPECT_EQ(Counts()["Lib.Two"], "0/0/0");
}

TEST_F(CommonFunctions, FormModuleReportsTheObjectOwningTheForm) {
  ValueTreeRow* doc = rows_->Object(documents_, u"Document", u"D");
  // The document gets no module of its own, so the finding can only come from the form. Its
  // location starts with the form's name, "Main.P", where an object module would give
  // "Functions.P".
  rows_->Form(doc, u"Main", u"Procedure P()\r\n\tLib.Two();\r\nEndProcedure");
  UpdateWordsForQuickSearch(analyser_, doc);
  Run(true, kNoCounting);
  EXPECT_EQ(Errors(), (Strings{"Document|D|Main.P|Common function should be called with a large number of "
                               "parameters (0<1)|2"}));
}

TEST_F(CommonFunctions, CountsCallsAndReportsRarelyCalledFunctions) {
  Add(documents_, u"Document", u"D",
      u"Procedure P()\r\n\tLib.Two(1);\r\n\tLib.Two(2);\r\n\tGF(1);\r\nEndProcedure");
  Job(u"Nightly", u"CommonModule.Lib.Zero");
  Job(u"Broken", u"CommonModule.Lib.Missing");
  // The method name is split into words with the dots counted: "CommonModule.Lib.Zero" has five,
  // "Lib.Zero" only three. This job therefore neither adds to the count of Zero nor produces a
  // report.
  Job(u"Short", u"Lib.Zero");  // not five words: ignored
  for (const int64_t asBug : {0, 1}) {
    SCOPED_TRACE(asBug);
    analyser_.PrepareAnalyserTable(u"TableCheckModules", true);
    analyser_.CountUseCommonFunctionsAsBug = asBug;
    Run(false, kCountCalls);
    // Inner is called once, from its own module; Zero once, by the job.
    EXPECT_EQ(Counts(), (std::map<std::string, std::string>{{"Glob.GF", "1/0/0"},
                                                            {"Lib.Inner", "1/0/0"},
                                                            {"Lib.Two", "2/0/0"},
                                                            {"Lib.Zero", "1/0/0"}}));
    // A job naming a missing function is reported whatever the switch says. It stands last in the
    // second pass because it is reported before the rarely called functions.
    Strings expected = {"ScheduledJob|Broken|Properties.MethodName|Common function not found Lib.Missing|0"};
    if (asBug == 1) {
      // Ordered by Used, then Module and Function: the newest report stands first.
      expected.insert(expected.begin(),
                      {"CommonModule|Lib|Functions.Zero|General function is called only 1 once|0",
                       "CommonModule|Lib|Functions.Inner|General function is called only 1 once|0",
                       "CommonModule|Glob|Functions.GF|General function is called only 1 once|0"});
    }
    EXPECT_EQ(Errors(), expected);
  }
}

TEST_F(CommonFunctions, NeverCalledFunctionsAreReported) {
  Add(documents_, u"Document", u"D", u"Procedure P()\r\n\tLib.Two(1);\r\n\tLib.Two(2);\r\nEndProcedure");
  Run(false, kCountCalls);
  // Inner is called once by Two and Two is called twice by the document, so only the functions
  // with a count of zero are listed.
  EXPECT_EQ(Errors(), (Strings{"CommonModule|Lib|Functions.Zero|General function is not called from other modules|0",
                               "CommonModule|Glob|Functions.GF|General function is not called from other modules|0"}));
  // The run must not leave its last report position behind in the analyser.
  EXPECT_TRUE(analyser_.CurrentType.empty());
  EXPECT_TRUE(analyser_.CurrentLocation.empty());
}

TEST_F(CommonFunctions, CountingModeCountsWordsAndRepeatedDefinitionsOverTheWholeConfiguration) {
  Add(documents_, u"Document", u"D",
      u"Function Two(A)\r\n\tReturn A;\r\nEndFunction\r\n"
      u"Procedure P()\r\n\tS = \"Zero\";\r\n\tLib.Zero();\r\n\tH = Inner;\r\nEndProcedure");
  Job(u"Broken", u"CommonModule.Lib.Missing");
  ArrayStrings names;
  names.Add(u"Lib");
  // The module rows to check are replaced by every module row of the configuration.
  if (analyser_.ModuleRows != nullptr) analyser_.ModuleRows->values.Clear();
  CheckCommonFunctions(analyser_, false, kCountingMode, &names);
  Strings order;
  const auto counts = Counts(&order);
  // The name list keeps Glob out. The rows are sorted by name and not by use: Two with 0 calls
  // stands between Inner and Zero with 1 each, although the module text has Two, Zero, Inner.
  EXPECT_EQ(order, (Strings{"Lib.Inner", "Lib.Two", "Lib.Zero"}));
  // Inner: called once in Lib, named as a word in D; Two: defined again in D; Zero: called in D
  // and named in a string there.
  EXPECT_EQ(counts.at("Lib.Inner"), "1/2/0");
  // The second definition in D raises only the last number; a routine header counts neither as a
  // call nor as a word.
  EXPECT_EQ(counts.at("Lib.Two"), "0/0/1");
  // A call also counts as a word, so one call plus one mention in a string gives 1 and 2.
  EXPECT_EQ(counts.at("Lib.Zero"), "1/2/0");
  // Only the scheduled job is reported in counting mode.
  EXPECT_EQ(Errors(), (Strings{"ScheduledJob|Broken|Properties.MethodName|Common function not found Lib.Missing|0"}));
  // The list was emptied above, so more than two entries show that the check filled it again with
  // Lib, Glob and D.
  EXPECT_GT(analyser_.ModuleRows->values.count, 2);
}

TEST_F(CommonFunctions, NothingHappensWithoutExportFunctions) {
  ValueTreeRow* doc = Add(documents_, u"Document", u"D", u"Procedure P()\r\n\tLib.Two();\r\nEndProcedure");
  (void)doc;
  // The filter matches no module and leaves the function table empty. The check then stops before
  // any report, so even the job with the missing method goes unmentioned, though calls and
  // counting are both requested.
  analyser_.CommonModulesForCallChecks = u"NoSuchModule";
  Job(u"Broken", u"CommonModule.Lib.Missing");
  Run(true, kCountCalls);
  EXPECT_TRUE(Errors().empty());
  EXPECT_EQ(analyser_.TableCommonFunctions->RowCount(), 0);
}

TEST_F(CommonFunctions, TheRunChecksCommonFunctionsWhenItsSwitchIsOn) {
  // No document exists in this test, so Two has no caller and is listed beside Zero and GF.
  analyser_.CheckUseCommonFunctions = 1;
  RunAnalyser(analyser_, false);
  // Nothing newer was read, so no module is checked; the calls are still counted in every module.
  // Inner, called in its own module, is not reported.
  EXPECT_EQ(Errors(), (Strings{"CommonModule|Lib|Functions.Zero|General function is not called from other modules|0",
                               "CommonModule|Lib|Functions.Two|General function is not called from other modules|0",
                               "CommonModule|Glob|Functions.GF|General function is not called from other modules|0"}));
  EXPECT_TRUE(analyser_.CheckResult.starts_with(u"Errors found 3 - ")) << AStrToUtf8(analyser_.CheckResult);
  analyser_.PrepareAnalyserTable(u"TableCheckModules", true);
  // The second run has another check switched on instead, and the unused functions must no longer
  // be reported.
  analyser_.CheckUseCommonFunctions = 0;
  analyser_.CheckConfigurationModules = 1;
  RunAnalyser(analyser_, false);
  EXPECT_TRUE(Errors().empty());
}

}  // namespace
}  // namespace kovra
