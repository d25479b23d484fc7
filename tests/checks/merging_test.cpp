// Tests of merging common modules with a typical configuration's dump: which functions take the
// typical text, the filter, the files written and deleted, and the messages.
#include "checks/merging.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_folder.h"
#include "configuration_rows.h"

namespace kovra {
namespace {

using testing::ConfigurationRows;
using testing::TempFolder;

constexpr char16_t kLocal[] =
    u"Var M;\r\n"
    u"Function A()\r\n\tReturn 1;\r\nEndFunction\r\n"
    u"Function B()\r\n\tReturn 2;\r\nEndFunction\r\n"
    u"Function C()\r\n\tLocalChange = 1;\r\n\tReturn 3;\r\nEndFunction\r\n"
    u"Function D()\r\nEndFunction\r\n";

// A differs only in blanks and a comment; B and C differ; E exists only here.
constexpr char kTypical[] =
    "Function A()\r\n    // typical\r\n    Return   1;\r\nEndFunction\r\n"
    "Function E()\r\nEndFunction\r\n"
    "Function B()\r\n\tReturn 20;\r\nEndFunction\r\n"
    "Function C()\r\n\tReturn 30;\r\nEndFunction\r\n";

class Merging : public ::testing::Test {
 protected:
  void SetUp() override {
    InitAnalyser(analyser_, false);
    ConfigurationRows rows(analyser_);
    ValueTreeRow* common = rows.Kind(u"CommonModule", u"CommonModules", u"CommonModules");
    rows.Module(rows.Object(common, u"CommonModule", u"MyTools"), u"Functions", kLocal);
    rows.Module(rows.Object(common, u"CommonModule", u"Sales"), u"Functions", kLocal);
    rows.Module(rows.Object(common, u"CommonModule", u"Other"), u"Functions", kLocal);
    rows.Module(rows.Object(common, u"CommonModule", u"NoTypical"), u"Functions", kLocal);
    ValueTreeRow* catalogs = rows.Kind(u"Catalog", u"Catalogs", u"Catalogs");
    ValueTreeRow* goods = rows.Object(catalogs, u"Catalog", u"Goods");
    rows.Module(goods, u"Functions", u"Procedure P()\r\n\tx = 1;\r\nEndProcedure");
    rows.Form(goods, u"Item", u"Procedure F()\r\n\ty = 1;\r\nEndProcedure");
    for (const char* name : {"MyTools", "Sales", "Other"}) {
      folder_.Write(std::string("typical/CommonModules/") + name + "/Ext/Module.bsl", kTypical);
    }
    folder_.Write("typical/Catalogs/Goods/Ext/Module.bsl", "Procedure P()\r\n\tx = 2;\r\nEndProcedure");
    folder_.Write("typical/CommonModules/Item/Ext/Module.bsl", "Procedure F()\r\n\ty = 2;\r\nEndProcedure");
    analyser_.CatalogModulesConfigurationTypicalForMerging = folder_.Path("typical");
    analyser_.CatalogForFixedModules = folder_.Path("out");
  }

  std::string Read(const std::string& relative) const {
    std::ifstream in(folder_.Native(relative), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }

  std::vector<std::string> Messages() const {
    std::vector<std::string> lines;
    const ValueTreeRow* table = analyser_.TableMessages;
    for (int64_t i = 0; i < table->RowCount(); ++i) {
      const std::string line = AStrToUtf8((*table->rows)[static_cast<size_t>(i)]->GetSByName(u"Message"));
      // A message names the module by its place inside the output folder, never by its path.
      lines.push_back(line);
    }
    return lines;
  }

  void Filter(AStrView value) {
    ASSERT_NE(analyser_.SetParameterValueAndMark(u"FilterByNameForConfigurationModules", value, 1), nullptr);
  }

  ClassRMT analyser_;
  TempFolder folder_;
};

TEST_F(Merging, TypicalFunctionsReplaceDifferingOnesUnlessMarkedLocal) {
  analyser_.WordsForSkipFunctionsOnMerge = u"LocalChange;Other";
  Filter(u"MyTools");
  MergeCommonModules(analyser_);
  // A keeps its text (same clean code), B takes the typical one, C holds a skip word, D and the
  // module head stay, E is not added; the order is the local module's.
  EXPECT_EQ(Read("out/CommonModules/MyTools/Ext/Module.bsl"),
            "\xEF\xBB\xBFVar M;\r\n"
            "Function A()\r\n\tReturn 1;\r\nEndFunction\r\n"
            "Function B()\r\n\tReturn 20;\r\nEndFunction\r\n"
            "Function C()\r\n\tLocalChange = 1;\r\n\tReturn 3;\r\nEndFunction\r\n"
            "Function D()\r\nEndFunction\r\n");
  EXPECT_EQ(Messages(), std::vector<std::string>{"The module was formed by merging - CommonModules/MyTools/Ext/Module.bsl"});
}

TEST_F(Merging, WithoutSkipWordsEveryDifferingFunctionIsTypical) {
  Filter(u"MyTools");
  MergeCommonModules(analyser_);
  const std::string text = Read("out/CommonModules/MyTools/Ext/Module.bsl");
  // C is the typical module's last function, whose text has no line break after it: the local
  // row's line break is kept, so D still starts a line.
  EXPECT_NE(text.find("Function C()\r\n\tReturn 30;\r\nEndFunction\r\nFunction D()"), std::string::npos) << text;
  // The typical rows are gone again from the object.
  const ValueTreeRow* common = analyser_.TableConfiguration->FindRowByS(u"CommonModule", StrToType64(u"Name"));
  const ValueTreeRow* tools = ChildRowNamed(static_cast<ValueTreeRow*>(common->GetVByName(u"VT")), u"MyTools");
  EXPECT_EQ(ChildRowNamed(tools, u"FunctionsTypical"), nullptr);
  EXPECT_EQ(tools->RowCount(), 1);
}

TEST_F(Merging, FilterItemsDecideInOrder) {
  // "*" is dropped and case ignored: "tools" selects MyTools; "!sales" selects every object whose
  // name lacks "sales"; Sales alone is left out.
  Filter(u"TOOLS*,!Sales");
  MergeCommonModules(analyser_);
  EXPECT_TRUE(std::filesystem::exists(folder_.Native("out/CommonModules/MyTools/Ext/Module.bsl")));
  EXPECT_TRUE(std::filesystem::exists(folder_.Native("out/CommonModules/Other/Ext/Module.bsl")));
  EXPECT_FALSE(std::filesystem::exists(folder_.Native("out/CommonModules/Sales")));
  // The catalog's object module and its form module were chosen too (their names lack "sales"):
  // the object module looks up its kind's folder, the form module "CommonModules" under its name.
  EXPECT_EQ(Read("out/Catalogs/Goods/Ext/Module.bsl"), "\xEF\xBB\xBFProcedure P()\r\n\tx = 2;\r\nEndProcedure\r\n");
  EXPECT_EQ(Read("out/CommonModules/Item/Ext/Module.bsl"), "\xEF\xBB\xBFProcedure F()\r\n\ty = 2;\r\nEndProcedure\r\n");
  // Every module row of the configuration is listed for the checks afterwards.
  EXPECT_EQ(analyser_.ModuleRows->values.count, 6);
}

TEST_F(Merging, NothingChangedDeletesTheStaleOutput) {
  Filter(u"MyTools");
  MergeCommonModules(analyser_);
  ASSERT_TRUE(std::filesystem::exists(folder_.Native("out/CommonModules/MyTools/Ext/Module.bsl")));
  // The typical module now equals the local one.
  std::string local = AStrToUtf8(kLocal);
  folder_.Write("typical/CommonModules/MyTools/Ext/Module.bsl", local);
  analyser_.PrepareAnalyserTable(u"TableMessages", true);
  MergeCommonModules(analyser_);
  EXPECT_FALSE(std::filesystem::exists(folder_.Native("out/CommonModules/MyTools/Ext/Module.bsl")));
  EXPECT_EQ(Messages(), std::vector<std::string>{"No merge changes in the module - MyTools"});
}

TEST_F(Merging, NothingIsWrittenOrDeletedThroughASymbolicLink) {
  TempFolder outside;
  outside.Write("Ext/Module.bsl", "kept");
  std::filesystem::create_directories(folder_.Native("out/CommonModules"));
  std::filesystem::create_symlink(outside.Native(), folder_.Native("out/CommonModules/MyTools"));
  std::filesystem::create_symlink(outside.Native(), folder_.Native("out/CommonModules/Other"));
  // MyTools would be written, Other (its typical module equal to the local one) would delete.
  folder_.Write("typical/CommonModules/Other/Ext/Module.bsl", AStrToUtf8(kLocal));
  Filter(u"MyTools,Other");
  MergeCommonModules(analyser_);
  EXPECT_EQ(Read("../" + outside.Native().substr(outside.Native().rfind('/') + 1) + "/Ext/Module.bsl"), "kept");
  EXPECT_TRUE(Messages().empty());
}

TEST_F(Merging, ObjectNamesThatAreNoPathElementAreSkipped) {
  ConfigurationRows rows(analyser_);
  ValueTreeRow* common = analyser_.TableConfiguration->FindRowByS(u"CommonModule", StrToType64(u"Name"));
  auto* tree = static_cast<ValueTreeRow*>(common->GetVByName(u"VT"));
  rows.Module(analyser_.FindOrAddObjectRow(tree, u"CommonModule", u"..", false), u"Functions", kLocal);
  folder_.Write("typical/Ext/Module.bsl", kTypical);  // what "CommonModules/.." would reach
  Filter(u"..");
  MergeCommonModules(analyser_);
  EXPECT_FALSE(std::filesystem::exists(folder_.Native("out/Ext")));
  EXPECT_FALSE(std::filesystem::exists(folder_.Native("out/CommonModules/Ext")));
  EXPECT_TRUE(Messages().empty());
}

}  // namespace
}  // namespace kovra
