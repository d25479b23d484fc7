// Tests of the common-function check over the whole configuration that the search group offers:
// every module row is scanned whatever the run collected before, every common module's export
// functions are counted, and only what counting mode reports reaches the error table.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "checks/string_search.h"
#include "configuration_rows.h"
#include "runtime/unique_strings.h"
#include "words/quick_search.h"

namespace kovra {
namespace {

using testing::ConfigurationRows;

class CommonFunctionsCheckAll : public ::testing::Test {
 protected:
  void SetUp() override {
    InitAnalyser(analyser_, false);
    rows_ = std::make_unique<ConfigurationRows>(analyser_);
    ValueTreeRow* common = rows_->Kind(u"CommonModule", u"CommonModules", u"CommonModules");
    ValueTreeRow* documents = rows_->Kind(u"Document", u"Documents", u"Documents");
    ValueTreeRow* catalogs = rows_->Kind(u"Catalog", u"Catalogs", u"Catalogs");
    jobs_ = rows_->Kind(u"ScheduledJob", u"ScheduledJobs", u"ScheduledJobs");
    Add(common, u"CommonModule", u"Lib",
        u"Function Two(A) Export\r\n\tReturn A;\r\nEndFunction\r\nProcedure Zero() Export\r\nEndProcedure");
    Add(common, u"CommonModule", u"Tools", u"Procedure Log(Text) Export\r\n\tLib.Zero();\r\nEndProcedure");
    Add(documents, u"Document", u"Order", u"Procedure Post()\r\n\tLib.Two(1);\r\n\tTools.Log(\"x\");\r\nEndProcedure");
    ValueTreeRow* goods = Add(catalogs, u"Catalog", u"Goods", u"Procedure Fill()\r\n\tLib.Two(2);\r\nEndProcedure");
    // A form module: scanned too, its word "Two" counted as a use of the name.
    rows_->Form(goods, u"Main", u"Procedure Go()\r\n\tLib.Two(3);\r\n\tX = Two;\r\nEndProcedure");
    UpdateWordsForQuickSearch(analyser_, goods);
  }

  ValueTreeRow* Add(ValueTreeRow* kind, AStrView type, AStrView name, AStrView text) {
    ValueTreeRow* object = rows_->Object(kind, type, name);
    rows_->Module(object, u"Functions", text);
    UpdateWordsForQuickSearch(analyser_, object);
    return object;
  }

  // Module.Function -> "Used/UsedAsWord/CountRepeatDefinition", and the rows' order.
  std::map<std::string, std::string> Counts(std::vector<std::string>& order) const {
    std::map<std::string, std::string> out;
    const ValueTreeRow* table = analyser_.TableCommonFunctions;
    for (int64_t i = 0; table != nullptr && i < table->RowCount(); ++i) {
      const ValueTreeRow* row = (*table->rows)[static_cast<size_t>(i)];
      const std::string key = AStrToUtf8(row->GetS(names::Module) + u"." + row->GetS(names::Function));
      out[key] = std::to_string(row->GetL(names::Used)) + "/" + std::to_string(row->GetL(names::UsedAsWord)) + "/" +
                 std::to_string(row->GetL(names::CountRepeatDefinition));
      order.push_back(key);
    }
    return out;
  }

  std::vector<std::string> Errors() const {
    std::vector<std::string> out;
    const ValueTreeRow* table = analyser_.TableCheckModules;
    for (int64_t i = 0; table != nullptr && i < table->RowCount(); ++i) {
      const ValueTreeRow* row = (*table->rows)[static_cast<size_t>(i)];
      out.push_back(AStrToUtf8(row->GetS(names::Name) + u"|" + row->GetS(names::Error)));
    }
    return out;
  }

  ClassRMT analyser_;
  std::unique_ptr<ConfigurationRows> rows_;
  ValueTreeRow* jobs_ = nullptr;
};

TEST_F(CommonFunctionsCheckAll, CountsCallsFromEveryModuleOfTheConfiguration) {
  // Module rows left by an earlier narrower pass are replaced by all of them.
  if (analyser_.ModuleRows == nullptr) analyser_.ModuleRows = NewArray();
  analyser_.ModuleRows->values.Clear();
  ValueTreeRow* job = rows_->Object(jobs_, u"ScheduledJob", u"Broken");
  analyser_.SetPropertyText(job, u"MethodName", u"CommonModule.Lib.Missing");

  EXPECT_GE(RunCommonFunctionsCheckAll(analyser_), 0);

  EXPECT_EQ(analyser_.ModuleRows->values.count, 5);  // Lib, Tools, Order, Goods and its form
  std::vector<std::string> order;
  const auto counts = Counts(order);
  // Every common module's export functions, sorted by module and function.
  EXPECT_EQ(order, (std::vector<std::string>{"Lib.Two", "Lib.Zero", "Tools.Log"}));
  // Used: the calls in Order, Goods and the form; UsedAsWord: every other occurrence of the
  // name, the calls included, but not the definition itself.
  EXPECT_EQ(counts.at("Lib.Two"), "3/4/0");
  EXPECT_EQ(counts.at("Lib.Zero"), "1/1/0");  // called from the other common module
  EXPECT_EQ(counts.at("Tools.Log"), "1/1/0");
  // Counting mode reports no rarely called function, only the scheduled job's missing method.
  EXPECT_EQ(Errors(), (std::vector<std::string>{"Broken|Common function not found Lib.Missing"}));
}

TEST_F(CommonFunctionsCheckAll, AnEmptyConfigurationChangesNothing) {
  ClassRMT empty;
  InitAnalyser(empty, false);
  EXPECT_EQ(RunCommonFunctionsCheckAll(empty), 0);
  EXPECT_TRUE(empty.TableCheckModules == nullptr || empty.TableCheckModules->RowCount() == 0);
}

}  // namespace
}  // namespace kovra
