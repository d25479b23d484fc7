// Tests of the variant parameters: the three readings of a value, the parameter rows, the copy
// into the analyser's settings fields and the check settings of a pass.
#include <gtest/gtest.h>

#include <vector>

#include "analyser/analyser_init.h"
#include "analyser/class_rmt.h"
#include "runtime/unique_strings.h"
#include "support/test_values.h"

namespace kovra {
namespace {

// Checks how rows of the parameter table turn into analyser settings. The fixture hands each test
// a newly initialised analyser, and the tests change rows by key through SetParameterValueAndMark.
// A changed row reaches the settings fields when ApplyParameters runs, so the tests that check
// fields call it after their marks. PrepareCheckSettings builds the word lists, phrases and
// substitution pairs for a pass. Several tests preset a field or reuse one analyser across cases,
// so that a value left over from earlier shows up as a failure.
class Parameters : public ::testing::Test {
 protected:
  void SetUp() override { InitAnalyser(analyser_, false); }

  // Marks the parameter with the value; the key must be a default parameter.
  void Mark(AStrView key, AStrView value) {
    // A null result means the table has no row for the key. ASSERT_NE leaves just this helper, not
    // the calling test, so the test runs on after the failure is recorded.
    ASSERT_NE(analyser_.SetParameterValueAndMark(key, value, 1), nullptr) << AStrToUtf8(key);
  }
  void Unmark(AStrView key, AStrView value) {
    // The row stays in the table and still takes the new value; just its mark becomes 0.
    ASSERT_NE(analyser_.SetParameterValueAndMark(key, value, 0), nullptr);
  }

  // Resolves word ids to their texts in array order, so that lists can be compared with literals.
  // A null array gives an empty vector, so a test that must tell null from empty has to compare
  // the pointer itself.
  std::vector<AStr> Words(const Array* ids) {
    std::vector<AStr> texts;
    for (int64_t i = 0; ids != nullptr && i < ids->values.count; ++i) {
      texts.push_back(analyser_.GetWordText(ids->values.items[i]));
    }
    return texts;
  }

  ClassRMT analyser_;
};

// Mode 0 yields a value that has no leading "!", mode 1 yields a value that has one, with the "!"
// signs removed, and mode 255 yields the value as written. So "!A,!B" reads as "", "A,B" and
// "!A,!B", while "A,B" reads as "A,B", "" and "A,B". An unmarked row reads as empty in all three
// modes.
TEST_F(Parameters, ThreeReadingsOfAValue) {
  const struct {
    AStrView value;
    bool marked;
    AStrView mode0, mode1, mode255;
  } cases[] = {
      {u"!A,B", true, u"", u"A,B", u"!A,B"}, {u"!A,!B", true, u"", u"A,B", u"!A,!B"},
      {u"A,B", true, u"A,B", u"", u"A,B"},   {u"", true, u"", u"", u""},
      {u"1", false, u"", u"", u""},          {u"!A", false, u"", u"", u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(AStrToUtf8(c.value));
    // Called directly because the mark varies by case. The same row is reused, so each case must
    // overwrite both the value and the mark.
    analyser_.SetParameterValueAndMark(u"CheckFunctionParameters", c.value, c.marked ? 1 : 0);
    EXPECT_EQ(analyser_.GetParameter(u"CheckFunctionParameters", 0), c.mode0);
    EXPECT_EQ(analyser_.GetParameter(u"CheckFunctionParameters", 1), c.mode1);
    EXPECT_EQ(analyser_.GetParameter(u"CheckFunctionParameters", 255), c.mode255);
  }
  // A key without a row reads as empty text instead of failing.
  EXPECT_EQ(analyser_.GetParameter(u"NoSuchParameter", 255), u"");
  EXPECT_EQ(analyser_.GetParameter(u"CheckSlowCycles", 255), u"");
}

TEST_F(Parameters, RowsAreFoundOrAddedByKey) {
  // An existing row keeps its value and mark; its title and comment are replaced.
  Mark(u"ErroneousWords", u"Goto");
  // The passed value "Other" and mark 0 differ from the stored "Goto" and 1, so the checks below
  // would notice if either were overwritten.
  ValueTreeRow* row = analyser_.SetParameterRow(u"ErroneousWords", u"New title", u"Other", 0, u"New comment");
  EXPECT_EQ(row, analyser_.FindParameterRow(u"ErroneousWords"));
  EXPECT_EQ(row->GetS(names::Value), u"Goto");
  EXPECT_EQ(row->GetL(names::Mark), 1);
  EXPECT_EQ(row->GetS(names::Presentation), u"New title");
  EXPECT_EQ(row->GetS(names::Comment), u"New comment");

  // A new key is appended with its value and mark; a value shaped like a moment stays a text.
  row = analyser_.SetParameterRow(u"NewKey", u"Title", u"2018-12-31 10:20:30", 1, u"");
  // The 38 default rows plus the new one. Rows count from 0, so the appended row is at index 38,
  // and adding a default parameter changes both numbers.
  EXPECT_EQ(analyser_.TableParameters->RowCount(), 39);
  EXPECT_EQ((*analyser_.TableParameters->rows)[38], row);
  EXPECT_EQ(row->kind, KindValueTableRow);
  EXPECT_TRUE(IsStringValue(row->GetL(names::Value)));
  EXPECT_EQ(analyser_.GetParameter(u"NewKey", 0), u"2018-12-31 10:20:30");

  // Unlike SetParameterRow, this call never adds a row for an unknown key: it returns null and the
  // count stays at 39.
  EXPECT_EQ(analyser_.SetParameterValueAndMark(u"Missing", u"x", 1), nullptr);
  EXPECT_EQ(analyser_.TableParameters->RowCount(), 39);
  // The second argument is the answer for a missing row. 7 is neither 0 nor 1, so it cannot be
  // confused with a stored mark; the existing NewKey row ignores it and gives 1.
  EXPECT_EQ(analyser_.GetParameterMark(u"Missing", 7), 7);
  EXPECT_EQ(analyser_.GetParameterMark(u"NewKey", 7), 1);
}

TEST_F(Parameters, SwitchesFollowMarksNotValues) {
  // Every default switch row holds an example value ("1" for most): unmarked, all are off.
  analyser_.ApplyParameters();
  EXPECT_EQ(analyser_.CheckRequests, 0);
  EXPECT_EQ(analyser_.ReadFormModules, 0);
  EXPECT_EQ(analyser_.CountUseCommonFunctionsAsBug, 0);
  EXPECT_FALSE(analyser_.AnyCheckEnabled());

  Mark(u"CheckUnusedVariables", u"");  // marked with an empty value: on
  Mark(u"ReadTemplates", u"0");        // the value does not matter
  Mark(u"CountUseCommonFunctionsAsBug", u"2");
  // The mirror case of the marks above: a value of "1" with mark 0 leaves the switch off.
  Unmark(u"CheckRequests", u"1");
  analyser_.ApplyParameters();
  EXPECT_EQ(analyser_.CheckUnusedVariables, 1);
  EXPECT_EQ(analyser_.ReadTemplates, 1);
  // The row's value is "2" but the field becomes 1, because the switch takes its state from the
  // mark and not from the number.
  EXPECT_EQ(analyser_.CountUseCommonFunctionsAsBug, 1);
  EXPECT_EQ(analyser_.CheckRequests, 0);

  // A switch whose row is missing is off.
  Mark(u"CheckIncorrectColumnNames", u"1");
  analyser_.TableParameters->DeleteRow(analyser_.FindParameterRow(u"CheckIncorrectColumnNames")->index);
  // Preset to 1 so that the 0 expected below has to be written by ApplyParameters; a missing row
  // must not leave the old state standing.
  analyser_.CheckIncorrectColumnNames = 1;
  analyser_.ApplyParameters();
  EXPECT_EQ(analyser_.CheckIncorrectColumnNames, 0);
}

TEST_F(Parameters, AnyCheckEnabledCountsFourteenSwitches) {
  // Each switch marked alone: the fourteen checks count; the readers and the return check do not.
  const struct {
    AStrView key;
    bool counts;
  } switches[] = {
      {u"CheckConfigurationModules", true},     {u"CheckExternalModules", true},
      {u"CheckUseCommonFunctions", true},       {u"CheckMissingConfigurationMetadata", true},
      {u"CheckDeviationsInSameFunctions", true}, {u"CheckUnusedVariables", true},
      {u"CheckFunctionParameters", true},       {u"CheckUnusedFunctions", true},
      {u"CheckEmptyFunctions", true},           {u"CheckEmptyConstructions", true},
      {u"CheckRequests", true},                 {u"CheckIncorrectColumnNames", true},
      {u"CheckCallsCommonFunctions", true},     {u"CheckMatchFirstLinesFunctions", true},
      {u"CheckFunctionReturns", false},         {u"ReadFormModules", false},
      {u"ReadTemplates", false},
  };
  for (const auto& s : switches) {
    SCOPED_TRACE(AStrToUtf8(s.key));
    Mark(s.key, u"1");
    analyser_.ApplyParameters();
    EXPECT_EQ(analyser_.AnyCheckEnabled(), s.counts);
    // Clears the mark before the next key. Without this, one counting switch would keep
    // AnyCheckEnabled true for the later entries that must give false.
    Unmark(s.key, u"1");
  }
  // All three that do not count, marked together, still run no check.
  for (AStrView key : {u"CheckFunctionReturns", u"ReadFormModules", u"ReadTemplates"}) Mark(key, u"1");
  analyser_.ApplyParameters();
  // Shows that the marks did reach the fields, so the false below does not come from settings that
  // were never applied.
  EXPECT_EQ(analyser_.ReadTemplates, 1);
  EXPECT_FALSE(analyser_.AnyCheckEnabled());
}

// The time of day is dropped: "2018-12-31 10:20:30" gives the same moment as "2018-12-31", and so
// does "20181231" without separators. Unmarked, empty and unreadable values all give EmptyMoment.
TEST_F(Parameters, TimeFilterKeepsTheDay) {
  const struct {
    AStrView value;
    bool marked;
    Type64 moment;
  } cases[] = {
      {u"2018-12-31 10:20:30", true, At(2018, 12, 31)},
      {u"2018-12-31", true, At(2018, 12, 31)},
      {u"20181231", true, At(2018, 12, 31)},
      {u"2018-12-31", false, EmptyMoment},
      {u"", true, EmptyMoment},
      {u"!2018-12-31", true, EmptyMoment},  // read as a date: "!" makes it unreadable
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(AStrToUtf8(c.value));
    // A moment that no case expects, so a filter left untouched by ApplyParameters fails every
    // case, including those that expect EmptyMoment.
    analyser_.FilterByTimeChange = At(2000, 1, 1);
    analyser_.SetParameterValueAndMark(u"FilterByTimeChange", c.value, c.marked ? 1 : 0);
    analyser_.ApplyParameters();
    EXPECT_EQ(analyser_.FilterByTimeChange, c.moment);
  }
}

TEST_F(Parameters, AnUnreadableDateIsToldAndTheOtherSettingsStillApply) {
  // Month 13 and day 45 do not exist, so the text has the shape of a date but cannot be read as
  // one.
  Mark(u"FilterByTimeChange", u"2018-13-45");
  Mark(u"CheckRequests", u"");
  Mark(u"WordsForSkipFunctionsOnMerge", u"Skip");
  analyser_.ApplyParameters();
  EXPECT_EQ(analyser_.FilterByTimeChange, EmptyMoment);
  EXPECT_EQ(analyser_.CheckRequests, 1);
  EXPECT_EQ(analyser_.WordsForSkipFunctionsOnMerge, u"Skip");
  ASSERT_EQ(analyser_.TableMessages->RowCount(), 1);
  // The 21 characters are the parameter's key (18) and " - " (3). The wording after them is left
  // open by this test.
  EXPECT_EQ((*analyser_.TableMessages->rows)[0]->GetS(names::Message).substr(0, 21),
            u"FilterByTimeChange - ");
}

TEST_F(Parameters, TextsAndPathsByTheirModes) {
  Mark(u"CatalgModulesConfiguration", u".");
  Mark(u"FilterBySubsystem", u"!Sales");
  Mark(u"FilterByFileName", u"*.e*f,!1.epf");
  Mark(u"CatalogExternalModules", u"C:\\Epfs,Modules\\Extra");
  Mark(u"ErroneousWords", u"!Go");
  Mark(u"CatalogForUploadingPartConfiguration", u"Unload\\Part\\");
  Mark(u"PathProcessingFixModules", u"/srv/fix.epf");
  analyser_.ApplyParameters();
  // "." stands for the program folder. ProgramDir ends with a separator and the setting does not,
  // hence the shortened copy.
  EXPECT_EQ(analyser_.CatalgModulesConfiguration, ProgramDir.substr(0, ProgramDir.size() - 1));
  // This filter keeps its "!", as in mode 255, whereas ErroneousWords below drops a value that
  // starts with "!", as in mode 0.
  EXPECT_EQ(analyser_.FilterBySubsystem, u"!Sales");
  EXPECT_EQ(analyser_.FilterByFileName, u"*.e*f,!1.epf");
  EXPECT_EQ(analyser_.CatalogExternalModules, u"C:/Epfs,Modules/Extra");  // expanded item by item later
  EXPECT_EQ(analyser_.ErroneousWords, u"");
  // A relative path gets ProgramDir in front, its backslashes become slashes and the trailing one
  // is removed. The absolute path on the next line passes unchanged.
  EXPECT_EQ(analyser_.CatalogForUploadingPartConfiguration, ProgramDir + u"Unload/Part");
  EXPECT_EQ(analyser_.PathProcessingFixModules, u"/srv/fix.epf");
  EXPECT_EQ(analyser_.CatalogForFixedModules, u"");  // unmarked: not set
  EXPECT_EQ(analyser_.CatalogExternalFiles, u"");
}

// The limit depends on a second switch: a marked "10" still gives 0 until
// CheckDeviationsInSameFunctions is marked too. A text that is no number, such as "ten", gives 0
// even with the check on.
TEST_F(Parameters, RepetitionLimitOnlyWithTheDeviationCheck) {
  Mark(u"MaxRepetitionsFunctionDefinitionsForCheckingDeviations", u"10");
  analyser_.ApplyParameters();
  EXPECT_EQ(analyser_.MaxRepetitionsFunctionDefinitionsForCheckingDeviations, 0);
  Mark(u"CheckDeviationsInSameFunctions", u"");
  analyser_.ApplyParameters();
  EXPECT_EQ(analyser_.MaxRepetitionsFunctionDefinitionsForCheckingDeviations, 10);
  Mark(u"MaxRepetitionsFunctionDefinitionsForCheckingDeviations", u"ten");
  analyser_.ApplyParameters();
  EXPECT_EQ(analyser_.MaxRepetitionsFunctionDefinitionsForCheckingDeviations, 0);
}

// Marked lists are joined with a comma, the calls list first: "A,B" and "C" give "A,B,C". An
// unmarked list adds nothing, two empty ones give no stray comma, and a lone "!C" keeps its "!".
TEST_F(Parameters, CommonModuleFilterJoinsBothChecks) {
  const struct {
    bool callsMarked;
    AStrView calls;
    bool usesMarked;
    AStrView uses;
    AStrView filter;
  } cases[] = {
      {true, u"A,B", true, u"C", u"A,B,C"}, {true, u"A,B", false, u"C", u"A,B"},
      {false, u"A,B", true, u"!C", u"!C"},  {true, u"", true, u"", u""},
      {false, u"A", false, u"C", u""},
  };
  for (const auto& c : cases) {
    analyser_.SetParameterValueAndMark(u"CheckCallsCommonFunctions", c.calls, c.callsMarked ? 1 : 0);
    analyser_.SetParameterValueAndMark(u"CheckUseCommonFunctions", c.uses, c.usesMarked ? 1 : 0);
    analyser_.ApplyParameters();
    EXPECT_EQ(analyser_.CommonModulesForCallChecks, c.filter)
        << AStrToUtf8(c.calls) << " " << AStrToUtf8(c.uses);
  }
}

TEST_F(Parameters, CheckSettingsOfAPass) {
  Mark(u"CheckUnusedVariables", u"!Temp;Buffer");
  Mark(u"CheckFunctionParameters", u"Reference");  // no "!": nothing excluded
  Mark(u"ErroneousWords", u"Go,Goto");
  Mark(u"ErroneousPhrases", u"Go Documents.Operation  Catalogs.Goods");
  Mark(u"SubstitutionVariableModule", u"Obj->ExtModule,bad,->X,Y->");
  // The second pass repeats the expectations on the same analyser: the lists must be rebuilt,
  // since appending would double them. ApplyParameters is not called here, so PrepareCheckSettings
  // has to pick up the marks by itself.
  for (int pass = 0; pass < 2; ++pass) {
    analyser_.PrepareCheckSettings();
    // The leading "!" makes the value a list of exclusions and is not part of the first word; ";"
    // separates the words here, while ErroneousWords uses ",".
    EXPECT_EQ(Words(analyser_.ExcludedVariableIds), (std::vector<AStr>{u"Temp", u"Buffer"}));
    EXPECT_TRUE(Words(analyser_.ExcludedParameterIds).empty());
    EXPECT_TRUE(Words(analyser_.ExcludedEmptyFunctionIds).empty());
    EXPECT_EQ(Words(analyser_.ManagerModuleHandlerIds).size(), 4u);
    EXPECT_EQ(Words(analyser_.ObjectModuleHandlerIds).size(), 9u);
    EXPECT_EQ(Words(analyser_.FillCheckHandlerIds), (std::vector<AStr>{u"FillCheckProcessing"}));
    EXPECT_EQ(Words(analyser_.ErroneousWordIds), (std::vector<AStr>{u"Go", u"Goto"}));
    EXPECT_EQ(analyser_.HasErroneousWords, 1);
    // Phrases are separated by spaces, and the double space yields no empty phrase. Of the three
    // pieces, the two with several words remain.
    ASSERT_EQ(analyser_.ErroneousPhraseTexts->values.count, 2);  // "Go" alone is no phrase
    const auto* phrase =
        static_cast<const Array*>(Type64ToObject(analyser_.ErroneousPhraseTexts->values.items[0]));
    // The dot is a word of its own, so "Documents.Operation" becomes three ids.
    EXPECT_EQ(Words(phrase), (std::vector<AStr>{u"Documents", u".", u"Operation"}));
    // Holds the first word of each phrase, in the same order as ErroneousPhraseTexts.
    EXPECT_EQ(Words(analyser_.ErroneousPhraseFirstIds), (std::vector<AStr>{u"Documents", u"Catalogs"}));
    // Of the four items just "Obj->ExtModule" has a name on both sides of the arrow; "bad", "->X"
    // and "Y->" produce no row.
    ASSERT_EQ(analyser_.TableSubstitutionVariableModule->RowCount(), 1);
    const ValueTreeRow* pair = (*analyser_.TableSubstitutionVariableModule->rows)[0];
    EXPECT_EQ(analyser_.GetWordText(pair->GetL(names::Variable)), u"Obj");
    EXPECT_EQ(analyser_.GetWordText(pair->GetL(names::Module)), u"ExtModule");
    EXPECT_GT(analyser_.MetadataCollectionWords->values.count, 0);
  }

  Unmark(u"ErroneousWords", u"Go");
  Unmark(u"ErroneousPhrases", u"Documents.Operation");
  Unmark(u"SubstitutionVariableModule", u"Obj->ExtModule");
  analyser_.PrepareCheckSettings();
  EXPECT_EQ(analyser_.HasErroneousWords, 0);
  // Without marked phrases both phrase arrays are null, not empty, so code that uses them must
  // test the pointer. The substitution table, in contrast, stays in place with no rows.
  EXPECT_EQ(analyser_.ErroneousPhraseTexts, nullptr);
  EXPECT_EQ(analyser_.ErroneousPhraseFirstIds, nullptr);
  EXPECT_EQ(analyser_.TableSubstitutionVariableModule->RowCount(), 0);
}

}  // namespace
}  // namespace kovra
