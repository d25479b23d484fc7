// Tests of call schemes (call counts, recursion, hidden recursion, NotifyDescription, calls in
// strings, common-module calls, long call chains) and of the dependent common modules copied into
// receiver files (round trip, failures, names that are no plain file name, relative folders).
#include "checks/call_schemes.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "analyser/dump_loader.h"
#include "checks/common_function_sets.h"
#include "runtime/paths.h"
#include "words/predefined_words.h"
#include "support/temp_folder.h"
#include "configuration_rows.h"

namespace kovra {
namespace {

using testing::ConfigurationRows;
using testing::TempFolder;

// The module most tests start from. Main reaches A twice, B, the common functions Top and GlobalF,
// and Done by its quoted name. Obj.Method() gives no row in the expected schemes, as Obj is no
// common module here. A and C call each other, C also calls itself, and Loop1 and Loop2 form a
// cycle that Main does not reach. Changing one call shifts the expected lines of several tests.
constexpr char16_t kObjectModule[] =
    u"Procedure Main()\r\n"
    u"\tA();\r\n"
    u"\tA();\r\n"
    u"\tB();\r\n"
    u"\ts = \"C()\";\r\n"
    u"\tLib.Top();\r\n"
    u"\tLib.Top();\r\n"
    u"\tObj.Method();\r\n"
    u"\tGlobalF();\r\n"
    u"\tHandler = New NotifyDescription(\"Done\", ThisObject);\r\n"
    u"EndProcedure\r\n"
    u"Procedure A()\r\n\tC();\r\nEndProcedure\r\n"
    u"Procedure B()\r\n\tC();\r\n\tA();\r\nEndProcedure\r\n"
    u"Procedure C()\r\n\tC();\r\n\tA();\r\nEndProcedure\r\n"
    u"Procedure Done(Result, Parameters) Export\r\nEndProcedure\r\n"
    u"Procedure Loop1()\r\n\tLoop2();\r\nEndProcedure\r\n"
    u"Procedure Loop2()\r\n\tLoop1();\r\nEndProcedure";

// Top needs Helper and Mid from its own module, and Helper leads on to Lib2, so copying Top alone
// would leave calls without a target. NotNeeded is exported but has no caller, which shows that an
// export is not copied merely for being one.
constexpr char16_t kLib[] =
    u"Function Top() Export\r\n\tReturn Helper() + Mid();\r\nEndFunction\r\n"
    u"Function Mid() Export\r\n\tReturn 1;\r\nEndFunction\r\n"
    u"Function Helper()\r\n\tReturn Lib2.Deep();\r\nEndFunction\r\n"
    u"Function NotNeeded() Export\r\n\tReturn 2;\r\nEndFunction";

// The second step of the dependency: Deep is reached only through Lib.Helper and brings the local
// Inner along. Unused stays out until a test adds a module that calls it.
constexpr char16_t kLib2[] =
    u"Function Deep() Export\r\n\tReturn Inner();\r\nEndFunction\r\n"
    u"Function Inner()\r\n\tReturn 0;\r\nEndFunction\r\n"
    u"Function Unused() Export\r\nEndFunction";

// Builds a small configuration for each test: common modules Lib, Lib2 and GlobalLib, and a
// catalog X holding kObjectModule. Tests pass a row to BuildCallScheme or
// CollectDependentCommonFunctions and compare the returned tree or table as text lines through
// Lines and Result, which also free it.
class CallSchemes : public ::testing::Test {
 protected:
  void SetUp() override {
    // The analyser is initialised before any row is added, because the rows and the word ids of
    // the modules are made with it.
    InitAnalyser(analyser_, false);
    rows_ = std::make_unique<ConfigurationRows>(analyser_);
    ConfigurationRows& rows = *rows_;
    common_ = rows.Kind(u"CommonModule", u"CommonModules", u"CommonModules");
    rows.Module(rows.Object(common_, u"CommonModule", u"Lib"), u"Functions", kLib);
    rows.Module(rows.Object(common_, u"CommonModule", u"Lib2"), u"Functions", kLib2);
    ValueTreeRow* global = rows.Object(common_, u"CommonModule", u"GlobalLib");
    // The Global property is what lets Main call GlobalF() without naming a module; Lib and Lib2
    // lack it and are called with their names.
    global->SetPropertyNumber(u"Global", 1);
    rows.Module(global, u"Functions", u"Function GlobalF() Export\r\n\tReturn 1;\r\nEndFunction");
    ValueTreeRow* catalogs = rows.Kind(u"Catalog", u"Catalogs", u"Catalogs");
    object_ = rows.Object(catalogs, u"Catalog", u"X");
    module_ = rows.Module(object_, u"Functions", kObjectModule);
  }

  // The scheme as lines "<depth blanks>Name calls recursion hidden export [module]".
  static std::vector<std::string> Lines(ValueTreeRow* tree) {
    std::vector<std::string> out;
    // The column exists only when the scheme was built with common functions, so it is looked up
    // once here before any cell of it is read.
    const bool withModule = tree->ColumnByNameText(u"Module") != nullptr;
    std::vector<std::pair<const ValueTreeRow*, int>> stack;
    // An explicit stack gives a depth-first walk without recursion. Rows are pushed last to first
    // so that they pop in tree order: for children A and B, B is pushed first and A is printed
    // first, followed by everything below A.
    for (int64_t i = tree->RowCount() - 1; i >= 0; --i) stack.emplace_back((*tree->rows)[static_cast<size_t>(i)], 0);
    while (!stack.empty()) {
      auto [row, depth] = stack.back();
      stack.pop_back();
      std::string line(static_cast<size_t>(depth), ' ');
      line += AStrToUtf8(row->GetSByName(u"Name")) + " " + std::to_string(row->GetLByName(u"NumberCalls")) + " " +
              std::to_string(row->GetLByName(u"Recursion")) + " " + std::to_string(row->GetLByName(u"RecursionHidden")) +
              " " + std::to_string(row->GetLByName(u"Export"));
      // Functions of the examined module have an empty Module cell and get no suffix, so " A 2 0 0
      // 0" ends after the export flag while Top's line ends with "Lib".
      if (withModule && !row->GetSByName(u"Module").empty()) line += " " + AStrToUtf8(row->GetSByName(u"Module"));
      out.push_back(line);
      for (int64_t i = row->RowCount() - 1; i >= 0; --i) stack.emplace_back((*row->rows)[static_cast<size_t>(i)], depth + 1);
    }
    // Lines takes over the tree and frees it once the texts are copied out, so a caller must not
    // use the pointer afterwards.
    DeleteObject1C(tree);
    return out;
  }

  // The result as "Module.Function|Export|Description" lines.
  static std::vector<std::string> Result(ValueTreeRow* table) {
    std::vector<std::string> out;
    for (int64_t i = 0; i < table->RowCount(); ++i) {
      const ValueTreeRow* row = (*table->rows)[static_cast<size_t>(i)];
      out.push_back(AStrToUtf8(row->GetSByName(u"Module") + u"." + row->GetSByName(u"Function")) + "|" +
                    std::to_string(row->GetLByName(u"Export")) + "|" + AStrToUtf8(row->GetSByName(u"Description")));
    }
    // As in Lines, the table is consumed here; a test that needs the rows themselves has to free
    // the table on its own.
    DeleteObject1C(table);
    return out;
  }

  // Declared before rows_ so that it is destroyed after it, as members are destroyed in reverse
  // order.
  ClassRMT analyser_;
  std::unique_ptr<ConfigurationRows> rows_;
  ValueTreeRow* common_ = nullptr;
  ValueTreeRow* object_ = nullptr;
  ValueTreeRow* module_ = nullptr;
};

// A function is expanded at its first place in a depth-first walk. C therefore sits below A, and
// B, which calls both, has no children. C has the recursion flag for calling itself and the hidden
// flag for calling its ancestor A. Loop1 becomes a second root because nothing below Main leads to
// it.
TEST_F(CallSchemes, ModuleSchemeExpandsEachFunctionOnce) {
  EXPECT_EQ(Lines(BuildCallScheme(analyser_, module_, true)), (std::vector<std::string>{
                                                                  "Main 0 0 0 0",
                                                                  " A 2 0 0 0",      // two call sites
                                                                  "  C 1 1 1 0",     // calls itself and its caller A
                                                                  " B 1 0 0 0",      // C and A expanded already
                                                                  " Top 0 0 0 0 Lib",  // listed once
                                                                  " GlobalF 0 0 0 0 GlobalLib",
                                                                  " Done 1 0 0 1",   // through NotifyDescription
                                                                  "Loop1 0 0 0 0",
                                                                  " Loop2 1 0 1 0",
                                                              }));
  // Without common functions: no common rows and no Module column.
  EXPECT_EQ(Lines(BuildCallScheme(analyser_, module_, false)),
            (std::vector<std::string>{"Main 0 0 0 0", " A 2 0 0 0", "  C 1 1 1 0", " B 1 0 0 0", " Done 1 0 0 1",
                                      "Loop1 0 0 0 0", " Loop2 1 0 1 0"}));
}

// The flags depend on the starting point. From B, the first call leads to C, and A is met below C.
// Now A calls back to its ancestor C and gets the hidden flag, while C keeps only its own
// recursion, the reverse of the scheme that starts at Main.
TEST_F(CallSchemes, FunctionSchemeStartsAtTheFunction) {
  ValueTreeRow* b = ChildRowNamed(module_, u"B");
  EXPECT_EQ(Lines(BuildCallScheme(analyser_, b, false)),
            (std::vector<std::string>{"B 0 0 0 0", " C 1 1 0 0", "  A 1 0 1 0"}));
}

TEST_F(CallSchemes, AncestorNamesAreLookedUpAboveTheRow) {
  ValueTreeRow* tree = NewValueTree(u"Name");
  ValueTreeRow* top = tree->AddRow(-1);
  top->SetSByName(u"Name", u"Top");
  ValueTreeRow* middle = top->AddRow(-1);
  middle->SetSByName(u"Name", u"Middle");
  EXPECT_TRUE(HasAncestorNamed(middle, u"Top"));
  // The search begins at the parent, so a row does not count as its own ancestor; otherwise direct
  // and hidden recursion could not be told apart by it.
  EXPECT_FALSE(HasAncestorNamed(middle, u"Middle"));
  EXPECT_FALSE(HasAncestorNamed(top, u"Top"));
  DeleteObject1C(tree);
}

TEST_F(CallSchemes, FiftyThousandFunctionChainNeedsNoDeepStack) {
  ValueTreeRow* object = rows_->Object(static_cast<ValueTreeRow*>(common_), u"CommonModule", u"Chain");
  ValueTreeRow* group = object->AddRow(-1);
  group->SetSByName(u"Name", u"Functions");
  group->SetSByName(u"Type", u"Functions");
  constexpr int kChain = 50000;
  std::vector<int64_t> ids;
  // One id more than there are functions: function i calls ids[i + 1], so the last one,
  // Chain49999, calls Chain50000, which has no row, and the chain ends there.
  for (int i = 0; i <= kChain; ++i) ids.push_back(analyser_.GetWordId(u"Chain" + IntToAStr(i)));
  group->InsertRows(-1, kChain);
  for (int i = 0; i < kChain; ++i) {
    ValueTreeRow* function = (*group->rows)[static_cast<size_t>(i)];
    function->SetSByName(u"Type", u"Procedure");
    function->SetSByName(u"Name", u"Chain" + IntToAStr(i));
    function->SetLByName(u"IdName", ids[i]);
    Array* code = NewArray();
    // The words of "Procedure ChainN() ChainN+1(); EndProcedure" are put together directly, so no
    // module text has to be parsed for 50000 functions.
    for (int64_t word : {int64_t{wid::Procedure}, ids[i], int64_t{wid::EmptyParens}, ids[i + 1],
                         int64_t{wid::EmptyParens}, int64_t{wid::Semicolon}, int64_t{wid::EndProcedure},
                         int64_t{wid::Blank}, int64_t{wid::Blank}, int64_t{wid::Blank}}) {
      code->values.Add(word);
    }
    function->SetOByName(u"CleanCode", code);
  }
  ValueTreeRow* tree = BuildCallScheme(analyser_, group, false);
  // Every function but Chain0 is called by the one before it, so Chain0 is the only root. From it
  // to Chain49999 there are 49999 steps down, hence kChain - 1 below.
  ASSERT_EQ(tree->RowCount(), 1);
  int depth = 0;
  ValueTreeRow* deepest = (*tree->rows)[0];
  while (deepest->RowCount() > 0) {
    deepest = (*deepest->rows)[0];
    ++depth;
  }
  EXPECT_EQ(depth, kChain - 1);
  EXPECT_EQ(deepest->GetSByName(u"Name"), u"Chain" + IntToAStr(kChain - 1));
  FreeCallSchemeTree(tree);

  // The dependent modules of a module calling the chain's head walk the chain as deep.
  ValueTreeRow* caller = rows_->Module(rows_->Object(common_, u"CommonModule", u"ChainCaller"), u"Other",
                                       u"Procedure P()\r\n\tChain.Chain0();\r\nEndProcedure");
  ValueTreeRow* head = (*group->rows)[0];
  // Only exported functions enter the common function sets, so Chain0 must be marked before the
  // sets are built for Chain.Chain0() to be recognised.
  head->SetPropertyNumber(u"Export", 1);
  BuildCommonFunctionSets(analyser_);
  TempFolder folder;
  ValueTreeRow* result = CollectDependentCommonFunctions(analyser_, caller, false, folder.Path("out"));
  EXPECT_EQ(result->RowCount(), kChain);  // the export and every local function it reaches
  DeleteObject1C(result);
}

class DependentCommonModules : public CallSchemes {
 protected:
  ValueTreeRow* Collect(AStrView folder, bool wholeObject = false) {
    return CollectDependentCommonFunctions(analyser_, module_, wholeObject, folder);
  }

  // Maps each file below the folder to its last write time. Comparing two such maps reveals a
  // rewritten file as well as one added or removed between the runs.
  std::map<std::string, std::filesystem::file_time_type> Times() const {
    std::map<std::string, std::filesystem::file_time_type> times;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder_.Native())) {
      if (entry.is_regular_file()) times[entry.path().string()] = entry.last_write_time();
    }
    return times;
  }

  TempFolder folder_;
};

TEST_F(DependentCommonModules, CopiedOnceThenEverythingIsTheSame) {
  // The rows come sorted by module and function. Mid shows 0 although its source says Export,
  // because here it is only reached from inside Lib; called from outside, it shows 1, as the
  // whole-object test expects.
  const std::vector<std::string> first = Result(Collect(folder_.Path("out")));
  EXPECT_EQ(first, (std::vector<std::string>{
                       "GlobalLib.GlobalF|1|Added",
                       "Lib.Helper|0|Added",  // local functions the exports need
                       "Lib.Mid|0|Added",
                       "Lib.Top|1|Added",
                       "Lib2.Deep|1|Added",  // called by a common function
                       "Lib2.Inner|0|Added",
                   }));
  const std::string lib = folder_.Native("out/CommonModules/Lib/Ext/Module.bsl");
  ASSERT_TRUE(std::filesystem::exists(lib));
  EXPECT_TRUE(std::filesystem::exists(folder_.Native("out/CommonModules/Lib2/Ext/Module.bsl")));
  EXPECT_TRUE(std::filesystem::exists(folder_.Native("out/CommonModules/GlobalLib/Ext/Module.bsl")));

  // The written module is read back by the module reader: the functions needed, not the others.
  ValueTreeRow* readBack = rows_->Object(common_, u"CommonModule", u"ReadBack");
  int64_t functions = 0;
  ReadModuleFile(analyser_, readBack, Utf8ToAStr(lib), functions, u"Functions", 0);
  std::vector<std::string> names;
  const ValueTreeRow* group = ChildRowNamed(readBack, u"Functions");
  for (int64_t i = 0; group != nullptr && i < group->RowCount(); ++i) {
    names.push_back(AStrToUtf8((*group->rows)[static_cast<size_t>(i)]->GetSByName(u"Name")));
  }
  // The written file keeps the order of the source, unlike the sorted result, and leaves NotNeeded
  // out.
  EXPECT_EQ(names, (std::vector<std::string>{"Top", "Mid", "Helper"}));

  const auto times = Times();
  const std::vector<std::string> second = Result(Collect(folder_.Path("out")));
  ASSERT_EQ(second.size(), first.size());
  for (const std::string& row : second) EXPECT_TRUE(row.ends_with("|Same")) << row;
  EXPECT_EQ(Times(), times) << "no file is written again";
}

TEST_F(DependentCommonModules, ChangedSourceIsMarkedAndRewritten) {
  // The first run only fills the folder; without it the second run would report Added instead of
  // comparing with existing copies.
  Result(Collect(folder_.Path("out")));
  ValueTreeRow* lib = rows_->Object(common_, u"CommonModule", u"Lib");
  analyser_.FreeRowWordArrays(lib);
  rows_->Module(lib, u"Functions",
                u"Function Top() Export\r\n\tReturn Helper() + Mid() + 1;\r\nEndFunction\r\n"
                u"Function Mid() Export\r\n\tReturn 1;\r\nEndFunction\r\n"
                u"Function Helper()\r\n\tReturn Lib2.Deep();\r\nEndFunction");
  const std::vector<std::string> rows = Result(Collect(folder_.Path("out")));
  // The state is judged per function, not per file: only Top's body differs, so Mid in the same
  // module stays Same. The indexes follow the sorted order GlobalF, Helper, Mid, Top.
  EXPECT_EQ(rows[3], "Lib.Top|1|Изменена");
  EXPECT_EQ(rows[2], "Lib.Mid|0|Same");
}

TEST_F(DependentCommonModules, WholeObjectAddsManagerAndForms) {
  rows_->Module(object_, u"Manager", u"Procedure M()\r\n\tLib2.Unused();\r\nEndProcedure");
  rows_->Form(object_, u"Main", u"Procedure F()\r\n\tLib.Mid();\r\nEndProcedure");
  const std::vector<std::string> module = Result(Collect(folder_.Path("a")));
  // A separate folder keeps the two runs independent; in folder "a" the functions already copied
  // would come back as Same, not Added.
  const std::vector<std::string> whole = Result(Collect(folder_.Path("b"), true));
  EXPECT_EQ(module.size(), 6u);
  EXPECT_NE(std::find(whole.begin(), whole.end(), "Lib2.Unused|1|Added"), whole.end());
  EXPECT_NE(std::find(whole.begin(), whole.end(), "Lib.Mid|1|Added"), whole.end());
}

TEST_F(DependentCommonModules, FailuresAreNeverReportedAsCopies) {
  // No call of a common module.
  ValueTreeRow* plain = rows_->Module(rows_->Object(common_, u"CommonModule", u"Plain"), u"Other",
                                      u"Procedure P()\r\n\tQ();\r\nEndProcedure");
  // A failure that belongs to no function is a row with empty module and function names, which
  // Result prints as "." with the reason in the description.
  EXPECT_EQ(Result(CollectDependentCommonFunctions(analyser_, plain, false, folder_.Path("none"))),
            (std::vector<std::string>{".|0|No calls to shared modules found"}));

  // The target folder cannot be made below a file.
  folder_.Write("file", "x");
  const std::vector<std::string> noTarget = Result(Collect(folder_.Path("file/below")));
  EXPECT_EQ(noTarget.back(), ".|0|Cannot create a PathForUnloadingSharedModules");

  // One module's folder cannot be made: every row of it carries the failure, the others copy.
  folder_.Write("out/CommonModules/Lib", "a file where the folder should be");
  for (const std::string& row : Result(Collect(folder_.Path("out")))) {
    // The dot in the prefix matters: without it the rows of Lib2, which are expected to copy,
    // would match too.
    if (row.starts_with("Lib.")) {
      EXPECT_NE(row.find("|Can't create a path "), std::string::npos) << row;
    } else {
      EXPECT_TRUE(row.ends_with("|Added")) << row;
    }
  }
}

TEST_F(DependentCommonModules, ModuleNameThatIsNoPlainFileNameWritesNothing) {
  ValueTreeRow* bad = rows_->Object(common_, u"CommonModule", u"..");
  // Being global lets the caller reach Escape by its bare name, since a module called ".." could
  // not be written before a dot in a call.
  bad->SetPropertyNumber(u"Global", 1);
  rows_->Module(bad, u"Functions", u"Function Escape() Export\r\n\tReturn 1;\r\nEndFunction");
  ValueTreeRow* caller = rows_->Module(rows_->Object(common_, u"CommonModule", u"Caller"), u"Other",
                                       u"Procedure P()\r\n\tEscape();\r\nEndProcedure");
  const std::vector<std::string> rows =
      Result(CollectDependentCommonFunctions(analyser_, caller, false, folder_.Path("out/inner")));
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_NE(rows[0].find("not a plain file name"), std::string::npos) << rows[0];
  // Used as a folder name, ".." would cancel CommonModules and put Ext directly below out/inner.
  // The level above that is checked as well.
  EXPECT_FALSE(std::filesystem::exists(folder_.Native("out/Ext")));
  EXPECT_FALSE(std::filesystem::exists(folder_.Native("out/inner/CommonModules/../Ext")));
}

TEST_F(DependentCommonModules, RelativeFolderLiesBelowTheProgramFolder) {
  // This folder lies outside the temporary one, so the process id keeps test runs going on at the
  // same time from sharing it.
  const std::string name = "dependent-modules-" + std::to_string(getpid());
  const std::vector<std::string> rows = Result(Collect(Utf8ToAStr(name)));
  const std::filesystem::path below = PathToNative(JoinPath(ProgramFolder(), Utf8ToAStr(name)));
  EXPECT_TRUE(std::filesystem::exists(below / "CommonModules/Lib/Ext/Module.bsl"));
  const std::filesystem::path current = std::filesystem::current_path() / name;
  // When the tests are started from the program folder itself, both paths name the same place and
  // the file is rightly there, so the check is skipped.
  if (!std::filesystem::equivalent(std::filesystem::current_path(), PathToNative(ProgramFolder()))) {
    EXPECT_FALSE(std::filesystem::exists(current)) << "nothing is written below the current folder";
  }
  // No TempFolder owns this directory, so it is removed by hand. The EXPECT checks above do not
  // end the test when they fail, so the removal still runs.
  std::filesystem::remove_all(below);
  EXPECT_EQ(rows.size(), 6u);
}

}  // namespace
}  // namespace kovra
