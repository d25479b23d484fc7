// Tests of the deviation check of same-named functions: automatic and listed names, the "!"
// list, the skip words, the repetition limit, the export keyword, and the context of reports.
#include "checks/function_deviations.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "analyser/analyser_init.h"
#include "checks/analyser_run.h"
#include "configuration_rows.h"
#include "runtime/unique_strings.h"

namespace kovra {
namespace {

using testing::ConfigurationRows;
using Strings = std::vector<std::string>;

// Doc adds or changes one document, Names chooses which functions are compared, and Check runs the
// whole pass and returns its reports. The documents stay in the tree between calls, so a test can
// add a copy or change the list and check again.
class Deviations : public ::testing::Test {
 protected:
  void SetUp() override {
    InitAnalyser(analyser_, false);
    // The row builder works on the analyser's tables, so the analyser has to be initialised first.
    rows_ = std::make_unique<ConfigurationRows>(analyser_);
    documents_ = rows_->Kind(u"Document", u"Documents", u"Documents");
  }

  ValueTreeRow* Doc(AStrView name, AStrView text) {
    ValueTreeRow* object = rows_->Object(documents_, u"Document", name);
    rows_->Module(object, u"Functions", text);
    return object;
  }

  void Names(AStrView value) {
    // ASSERT leaves only this helper, not the test that called it; the test is marked failed and
    // goes on.
    ASSERT_NE(analyser_.SetParameterValueAndMark(u"CheckDeviationsInSameFunctions", value, 1), nullptr);
  }

  // Runs the check; the reports as "Type|Name|Location|String|LineNumber", newest first.
  Strings Check() {
    // Some tests call Check several times. The table has to start empty and the modules have to be
    // collected anew, or a run would show old reports and miss copies added since.
    analyser_.PrepareAnalyserTable(u"TableCheckModules", true);
    CollectModuleRows(analyser_, true);
    CheckFunctionDeviations(analyser_);
    Strings out;
    const ValueTreeRow* table = analyser_.TableCheckModules;
    for (int64_t i = 0; i < table->RowCount(); ++i) {
      const ValueTreeRow* row = (*table->rows)[static_cast<size_t>(i)];
      // The error text is the same for each report, so it is checked here and left out of the
      // returned strings.
      EXPECT_EQ(row->GetS(names::Error), u"Function is different from the original");
      out.push_back(AStrToUtf8(row->GetS(names::Type) + u"|" + row->GetS(names::Name) + u"|" +
                               row->GetS(names::Location) + u"|" + row->GetS(names::String) + u"|") +
                    std::to_string(row->GetL(names::LineNumber)));
    }
    return out;
  }

  ClassRMT analyser_;
  std::unique_ptr<ConfigurationRows> rows_;
  ValueTreeRow* documents_ = nullptr;
};

// The two texts differ in one digit only, so a report between them can stem from nothing else.
constexpr char16_t kOne[] = u"Procedure F()\r\n\tX = 1;\r\nEndProcedure";
constexpr char16_t kTwo[] = u"Procedure F()\r\n\tX = 2;\r\nEndProcedure";

TEST_F(Deviations, EveryLaterCopyIsComparedWithTheFirst) {
  Names(u"!ModuleStart,ModuleEnd");
  Doc(u"A", kOne);
  Doc(u"B", u"Procedure G()\r\nEndProcedure\r\n\r\nProcedure F()\r\n\tX = 2;\r\nEndProcedure");
  Doc(u"C", kTwo);  // equal to B, yet different from A
  Doc(u"D", kOne);
  EXPECT_EQ(Check(), (Strings{"Document|C|Functions.F|A|1", "Document|B|Functions.F|A|4"}));
}

TEST_F(Deviations, ExportKeywordAloneIsNoDeviation) {
  const struct {
    const char* what;
    const char16_t* second;
    bool reported;
  } cases[] = {
      {"export only", u"Procedure F() Export\r\n\tX = 1;\r\nEndProcedure", false},
      {"a blank more", u"Procedure F()\r\n\tX =  1;\r\nEndProcedure", true},
      {"a comment more", u"Procedure F()\r\n\tX = 1; // note\r\nEndProcedure", true},
      {"export and another change", u"Procedure F() Export\r\n\tX = 2;\r\nEndProcedure", true},
      {"same text", kOne, false},
  };
  Names(u"");
  Doc(u"A", kOne);
  for (const auto& c : cases) {
    // Each turn sets B's module again under the same name. The last case expects no report after
    // three that had one or could have had one, so only B's present text may count.
    Doc(u"B", c.second);
    EXPECT_EQ(Check().size(), c.reported ? 1u : 0u) << c.what;
  }
}

TEST_F(Deviations, ExcludedAndListedNames) {
  Doc(u"A", u"Procedure ModuleStart()\r\n\tX = 1;\r\nEndProcedure\r\nProcedure F()\r\n\tX = 1;\r\nEndProcedure");
  Doc(u"B", u"Procedure ModuleStart()\r\n\tX = 2;\r\nEndProcedure\r\nProcedure F()\r\n\tX = 2;\r\nEndProcedure");
  const struct {
    const char16_t* value;
    // F stands before ModuleStart in the second case although ModuleStart is defined first,
    // because the newest report comes first.
    Strings locations;
  } cases[] = {
      {u"!ModuleStart,ModuleEnd", {"Functions.F"}},
      {u"", {"Functions.F", "Functions.ModuleStart"}},
      {u"ModuleStart", {"Functions.ModuleStart"}},
      {u"ModuleStart; F", {"Functions.ModuleStart"}},  // " F" is another word
      {u"!F;ModuleStart", {}},
  };
  for (const auto& c : cases) {
    Names(c.value);
    Strings locations;
    // "Document|B|" is 11 characters long, so the location starts at position 11 and runs to the
    // next "|".
    for (const std::string& report : Check()) locations.push_back(report.substr(11, report.find('|', 11) - 11));
    EXPECT_EQ(locations, c.locations) << AStrToUtf8(c.value);
  }
}

// With an empty list the copies of H(Failure) are not counted, so A and B alone make no repeat.
// Listing H skips that count and compares them.
TEST_F(Deviations, HandlerWordsKeepACopyFromCountingAsRepeat) {
  Doc(u"A", u"Procedure H(Failure)\r\n\tX = 1;\r\nEndProcedure");
  Doc(u"B", u"Procedure H(Failure)\r\n\tX = 2;\r\nEndProcedure");
  Names(u"");
  EXPECT_TRUE(Check().empty());
  Names(u"H");
  EXPECT_EQ(Check(), (Strings{"Document|B|Functions.H|A|1"}));
  // A third copy without the words makes the name a repeat; then every copy is compared.
  Doc(u"C", u"Procedure H()\r\n\tX = 1;\r\nEndProcedure");
  Names(u"");
  // C has A's body and is reported only for its missing parameter.
  EXPECT_EQ(Check(), (Strings{"Document|C|Functions.H|A|1", "Document|B|Functions.H|A|1"}));
}

TEST_F(Deviations, RepetitionLimitDropsNamesDefinedMoreOften) {
  Doc(u"A", kOne);
  Doc(u"B", kTwo);
  Doc(u"C", kTwo);
  Names(u"");
  // F is defined three times: a limit of 2 drops the name, a limit of 3 still admits it, so the
  // limit itself is allowed.
  analyser_.MaxRepetitionsFunctionDefinitionsForCheckingDeviations = 2;
  EXPECT_TRUE(Check().empty());
  analyser_.MaxRepetitionsFunctionDefinitionsForCheckingDeviations = 3;
  EXPECT_EQ(Check().size(), 2u);
  // A listed name ignores the limit.
  analyser_.MaxRepetitionsFunctionDefinitionsForCheckingDeviations = 2;
  Names(u"F");
  EXPECT_EQ(Check().size(), 2u);
}

// A brings P, Q and R for the first time. B repeats Q, then P; C repeats P, which is already
// listed, and then R. That gives Q, P, R.
TEST_F(Deviations, RepeatedNamesInOrderOfTheirFirstRepeat) {
  Doc(u"A", u"Procedure P()\r\nEndProcedure\r\nProcedure Q()\r\nEndProcedure\r\nProcedure R()\r\nEndProcedure");
  Doc(u"B", u"Procedure Q()\r\nEndProcedure\r\nProcedure P()\r\nEndProcedure");
  Doc(u"C", u"Procedure P()\r\nEndProcedure\r\nProcedure R()\r\nEndProcedure");
  CollectModuleRows(analyser_, true);
  // The names come back as word ids in an array the caller has to free, so the texts are taken out
  // before FreeArray.
  Array* names = CollectRepeatedFunctionNames(analyser_, nullptr);
  Strings texts;
  for (int64_t i = 0; i < names->values.count; ++i) texts.push_back(AStrToUtf8(analyser_.GetWordText(names->values.items[i])));
  FreeArray(names);
  EXPECT_EQ(texts, (Strings{"Q", "P", "R"}));
}

TEST_F(Deviations, FormModuleReportsTheObjectAboveTheFormGroup) {
  Doc(u"A", kOne);
  ValueTreeRow* b = rows_->Object(documents_, u"Document", u"B");
  rows_->Form(b, u"Main", kTwo);
  Names(u"F");
  // The name is B, the document, and neither the form nor the group it hangs in; the form shows up
  // only in the location.
  EXPECT_EQ(Check(), (Strings{"Document|B|Main.F|A|1"}));
}

}  // namespace
}  // namespace kovra
