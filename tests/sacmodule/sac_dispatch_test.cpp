// The search-and-check module answering questions in process: the page chosen by question,
// action and view, the variant list with none, one and two settings texts, the structure page of
// a variant read from the fixture dump, service rereads, the example page, and names that
// cannot name a settings file.
#include <gtest/gtest.h>

#include "analyser/class_rmt.h"
#include "sac_test_support.h"

using namespace kovra;
using namespace kovra::testing;

namespace {

// The tests share one pattern: settings texts are written first, a question goes through Answer,
// then Text, Value and AnswerMentions are checked against that answer. A later Answer replaces
// what these helpers see, so anything needed afterwards has to be read before the next question.
class SacDispatch : public SacTest {};

// Each row is matched against the whole page text, so a row fails if another branch takes the
// question first. The same SAC.VS1 gives the similar words, the checks or the structure page
// depending on the view alone.
TEST_F(SacDispatch, PageChosenByQuestionActionAndView) {
  // Two variants are needed here. With a single one, Module.SAC opens that variant's structure
  // page, and the rows expecting "SAC - Variants Parameters" would fail. The false argument leaves
  // the checks switched off, hence "total errors 0" in the CheckModules row.
  WriteVariant("VS1", false);
  WriteVariant("VS2", false);
  const struct {
    const char* login;
    Params question;
    const char* text;
  } cases[] = {
      // Help answers any question before anything else is looked at.
      {"Administrator", {{u"q", u"Dir.Nowhere"}, {u"action", u"Reference"}}, ""},
      // The history, also for a user who is no administrator.
      {"Bob", {{u"q", u"SAC"}, {u"view", u"HistorySearchs"}}, "Search history"},
      {"Bob", {{u"q", u"SAC"}, {u"action", u"RereadAllChanges"}},
       "Service actions are allowed only under the Administrator!"},
      {"Administrator", {{u"q", u"SAC"}, {u"action", u"Nothing"}}, "Service action completed Nothing"},
      {"Administrator", {{u"q", u"Module.SAC"}}, "SAC - Variants Parameters"},
      {"Administrator", {{u"q", u"Module.SearchByFilesConfigurations"}}, "SAC - Variants Parameters"},
      {"Administrator", {{u"q", u"Module.SAC"}, {u"view", u"ExampleSettingsFile"}},
       "Example of a settings file for checking modules"},
      {"Administrator", {{u"q", u"SAC.Missing"}}, "No SAC settings found for Missing"},
      {"Administrator", {{u"q", u"Dir.Films"}}, "The directory is not set or is set incorrectly!"},
      {"Administrator", {{u"q", u"SAC.VS1.Catalog"}}, "SAC - VS1 - Catalog"},
      {"Administrator", {{u"q", u"SAC.VS1.Catalog.Goods"}}, "SAC - VS1 - Catalog - Goods"},
      {"Administrator", {{u"q", u"SAC.VS1"}, {u"view", u"ShowSimilarWords"}},
       "Table of similar words that have the same beginning and ending"},
      {"Administrator", {{u"q", u"SAC.VS1"}, {u"view", u"CheckModules"}},
       "Checking modules - VS1 (total errors 0)"},
      {"Administrator", {{u"q", u"SAC.VS1"}}, "VS1"},
      {"Administrator", {{u"q", u"Cf"}}, "Cf - The structure of the main configuration"},
  };
  for (const auto& c : cases) {
    Answer(As(Utf8ToAStr(c.login), c.question));
    // The failure message prints question[0], so q has to stay the first parameter of every row.
    EXPECT_EQ(Text(), c.text) << AStrToUtf8(c.question[0].second) << "\n" << Dump();
  }
}

// The picture follows the metadata kind, for the kind itself and for its objects. A Functions part
// after a common module changes it to "Function", while a Forms part after Catalog.Goods keeps
// "Catalogs". The Role row expects no img value at all, which Value reports as "<absent>".
TEST_F(SacDispatch, PicturesOfVariantQuestions) {
  WriteVariant("VS1", false);
  const struct {
    const char16_t* q;
    const char* img;
  } cases[] = {
      {u"SAC.VS1.Catalog", "Catalogs"},
      {u"SAC.VS1.CommonModule.Tools.Functions", "Function"},
      {u"SAC.VS1.CommonModule.Tools", "CommonModules"},
      {u"SAC.VS1.Catalog.Goods.Forms", "Catalogs"},
      {u"SAC.VS1.Role", "<absent>"},
      {u"SAC.VS1", "Search"},
      {u"Module.SAC", "Search"},
      {u"Cf", "Cf"},
  };
  for (const auto& c : cases) {
    Answer(As(u"Administrator", {{u"q", c.q}}));
    EXPECT_EQ(Value("img"), c.img) << AStrToUtf8(c.q);
  }
}

TEST_F(SacDispatch, VariantListWithNoneOneAndTwoSettingsTexts) {
  Answer(As(u"Administrator", {{u"q", u"Module.SAC"}}));
  EXPECT_EQ(Text(), "SAC - Variants Parameters");
  EXPECT_EQ(Value("title"), "SAC - Variants Parameters");
  // The link to the example settings file is offered even when the list has no variants.
  EXPECT_TRUE(AnswerMentions("Module.SearchByFilesConfigurations&view=ExampleSettingsFile")) << Dump();

  // One variant: its structure page opens at once.
  WriteVariant("VS1");
  Answer(As(u"Administrator", {{u"q", u"Module.SAC"}}));
  EXPECT_EQ(Text(), "VS1") << Dump();
  // The text stops before the number, so the check does not depend on how many errors the fixture
  // dump yields.
  EXPECT_TRUE(AnswerMentions("Check modules (total errors ")) << Dump();
  EXPECT_TRUE(AnswerMentions("href=\"rb-form.php?q=SAC.VS1.Catalog&page=Metadata\">Catalog</a>")) << Dump();

  // Two: the list, each name linking to its variant.
  WriteVariant("VS2", false);
  // The same question as before now gives the list again, because the second settings text ends
  // the shortcut to a lone variant. VS2 needs no checks for that; its settings text is enough.
  Answer(As(u"Administrator", {{u"q", u"Module.SAC"}}));
  EXPECT_EQ(Text(), "SAC - Variants Parameters");
  EXPECT_TRUE(AnswerMentions("href=\"rb-form.php?q=SAC.VS1\">VS1</a>")) << Dump();
  EXPECT_TRUE(AnswerMentions("href=\"rb-form.php?q=SAC.VS2\">VS2</a>")) << Dump();
}

TEST_F(SacDispatch, StructurePageOfAVariantReadFromTheDump) {
  WriteVariant("VS1");
  Answer(As(u"Administrator", {{u"q", u"SAC.VS1"}, {u"page", u"Modules"}}));
  EXPECT_EQ(Text(), "VS1");
  EXPECT_EQ(Value("title"), "VS1");
  // The modules table links each kind and carries the error counts of the checks.
  EXPECT_TRUE(AnswerMentions("href=\"rb-form.php?q=SAC.VS1.Catalog\">Catalog</a>")) << Dump();
  EXPECT_TRUE(AnswerMentions("CountErrors")) << Dump();
  // The current parameters and the figures of the run.
  EXPECT_TRUE(AnswerMentions("Count unique words")) << Dump();
  EXPECT_TRUE(AnswerMentions("Total errors found")) << Dump();
  // The analyser is fetched after the answer, because the question is what makes the module read
  // the variant and run the checks. The expected count is then taken from its table instead of
  // being written as a literal.
  const ClassRMT* analyser = registry_.GetVariantAnalyser(u"VS1", u"");
  ASSERT_NE(analyser->TableCheckModules, nullptr);
  const int64_t errors = analyser->TableCheckModules->RowCount();
  ASSERT_GT(errors, 0);
  EXPECT_TRUE(AnswerMentions("Check modules (total errors " + std::to_string(errors) + ")")) << Dump();
  // More than ten errors are offered grouped.
  EXPECT_EQ(AnswerMentions("Group errors"), errors > 10) << Dump();
  EXPECT_TRUE(AnswerMentions("RereadAgain")) << Dump();

  // A non-administrator sees the page without any of the three commands.
  Answer(As(u"Bob", {{u"q", u"SAC.VS1"}}));
  EXPECT_EQ(Text(), "VS1");
  // Bob gets the same page text as the administrator, so only the missing commands tell the two
  // answers apart.
  EXPECT_FALSE(AnswerMentions("RereadAgain")) << Dump();
  EXPECT_FALSE(AnswerMentions("ChangeParameters")) << Dump();

  // Without any check switched on there is no link to the checks.
  WriteVariant("VS2", false);
  Answer(As(u"Administrator", {{u"q", u"SAC.VS2"}}));
  EXPECT_EQ(Text(), "VS2");
  EXPECT_FALSE(AnswerMentions("Check modules (total errors")) << Dump();
}

// The first question reads the dump and fills the error table; the marker row added afterwards
// then shows what each later question does to that table. With 12 errors found, the marker makes
// 13, and the three cases expect 13, 13 and 12.
TEST_F(SacDispatch, VariantIsReadOnceThenRereadOnRequest) {
  WriteVariant("VS1");
  Answer(As(u"Administrator", {{u"q", u"SAC.VS1"}}));
  ClassRMT* analyser = registry_.GetVariantAnalyser(u"VS1", u"");
  ASSERT_GT(analyser->TableConfiguration->RowCount(), 0);
  const int64_t errors = analyser->TableCheckModules->RowCount();
  ASSERT_GT(errors, 0);
  // A row the checks never report marks whether the table was emptied.
  AppendTableRow(analyser->TableCheckModules)->SetSByName(u"Error", u"Marker");
  const struct {
    const char16_t* action;
    int64_t rows;
  } cases[] = {
      {u"", errors + 1},                    // answered from memory
      {u"Reread\u0421hanges", errors + 1},  // run again, earlier errors kept
      {u"RereadAgain", errors},             // settings reloaded, errors emptied, run again
  };
  for (const auto& c : cases) {
    Answer(As(u"Administrator", {{u"q", u"SAC.VS1"}, {u"action", c.action}}));
    EXPECT_EQ(Text(), "VS1");
    // The table is reached through the analyser each time. The pointer taken before the loop is
    // used after RereadAgain too, so the test relies on the registry keeping the same object while
    // its settings are reloaded.
    EXPECT_EQ(analyser->TableCheckModules->RowCount(), c.rows) << AStrToUtf8(c.action);
  }
  // The registry's analyser is not asked once the settings text is gone.
  std::filesystem::remove(VariantFile("VS1"));
  Answer(As(u"Administrator", {{u"q", u"SAC.VS1"}}));
  EXPECT_EQ(Text(), "No SAC settings found for VS1");
  EXPECT_NE(Errors().find("File not found - "), std::string::npos) << Dump();
}

TEST_F(SacDispatch, VariantListShowsTheSizeOfStateFiles) {
  WriteVariant("VS1", false);
  WriteVariant("VS2", false);
  // The file holds 1234 bytes, and the list is expected to show that size with its thousands
  // separated. VS1 gets no such file, so its cell stays absent.
  WriteFile(folder_.Native("settings") + "/SearchAndCheck/VS2.rdt", std::string(1234, 'x'));
  Answer(As(u"Administrator", {{u"q", u"Module.SAC"}}));
  // The bytes C2 A0 are a no-break space in UTF-8. The literal is split in two because a hex
  // escape takes every hex digit that follows, and 234 would otherwise become part of \xA0.
  EXPECT_EQ(Value("g:0:2:1"), "1\xC2\xA0" "234") << Dump();
  EXPECT_EQ(Value("g:0:1:1"), "<absent>") << Dump();
}

TEST_F(SacDispatch, ServiceRereadForAdministratorsOnly) {
  WriteVariant("VS1");
  Answer(As(u"Bob", {{u"q", u"SAC"}, {u"action", u"RereadAllChanges"}}));
  EXPECT_EQ(Text(), "Service actions are allowed only under the Administrator!");
  // A count of zero shows that the refusal came before any variant was read.
  EXPECT_EQ(registry_.VariantCount(), 0);

  Answer(As(u"Administrator", {{u"q", u"SAC"}, {u"action", u"RereadAllChanges"}}));
  // The answer names the action applied to each variant, without "All". The bytes D0 A1 are the
  // same Cyrillic letter as in the action name.
  EXPECT_EQ(Text(), "Service action completed Reread\xD0\xA1hanges") << Dump();
  // No question has named VS1 so far, so the service action itself brought its analyser into the
  // registry.
  EXPECT_EQ(registry_.VariantCount(), 1);
  EXPECT_TRUE(AnswerMentions("Checking modules VS1 (errors ")) << Dump();

  Answer(As(u"Administrator", {{u"q", u"SAC"}, {u"action", u"RereadAllAgain"}}));
  EXPECT_EQ(Text(), "Service action completed RereadAgain") << Dump();
  EXPECT_TRUE(AnswerMentions("Checking modules VS1 (errors ")) << Dump();
}

TEST_F(SacDispatch, ReadOnlyUserCannotRereadOrChange) {
  WriteVariant("VS1");
  Answer(As(u"Rita", {{u"q", u"SAC.VS1"}, {u"action", u"ChangeParameters"}}));
  // The action is dropped: the structure page, not the editor.
  EXPECT_EQ(Text(), "VS1") << Dump();
  EXPECT_FALSE(AnswerMentions("Name of parameters")) << Dump();
}

TEST_F(SacDispatch, ExamplePageLeavesAVariantNamedExampleAlone) {
  WriteVariant("Example");
  Answer(As(u"Administrator", {{u"q", u"SAC.Example"}}));
  ASSERT_EQ(Text(), "Example");
  const ClassRMT* example = registry_.GetVariantAnalyser(u"Example", u"");
  // Checks must be on at this point, otherwise the same expectation at the end could not show that
  // the example page left them alone.
  ASSERT_TRUE(example->AnyCheckEnabled());

  Answer(As(u"Administrator", {{u"q", u"Module.SAC"}, {u"view", u"ExampleSettingsFile"}}));
  EXPECT_EQ(Text(), "Example of a settings file for checking modules");
  EXPECT_TRUE(AnswerMentions("[ParametersCheckingModules]")) << Dump();
  // The variant's own analyser keeps its parameters.
  EXPECT_TRUE(example->AnyCheckEnabled());
}

TEST_F(SacDispatch, UnsafeVariantNamesReadNothing) {
  WriteVariant("VS1", false);
  // The settings texts are noted before the questions, so the last check can show that none was
  // added or changed.
  const auto before = SettingsTexts();
  // The names cover file mask characters, a line break and a backslash, which separates folders on
  // Windows. Each is still repeated unchanged in the page text.
  for (const char16_t* name : {u"a*b", u"a?b", u"x\ny", u"a\\b", u"*"}) {
    Answer(As(u"Administrator", {{u"q", u"SAC." + std::u16string(name)}}));
    EXPECT_EQ(Text(), "No SAC settings found for " + AStrToUtf8(name)) << Dump();
    EXPECT_NE(Errors().find("The name can not be used in a file path"), std::string::npos) << Dump();
  }
  EXPECT_EQ(registry_.VariantCount(), 0);
  EXPECT_EQ(SettingsTexts(), before);
}

TEST_F(SacDispatch, MarkupInDataShowsAsWritten) {
  WriteVariant("V<b>&1", false);
  WriteVariant("VS2", false);
  Answer(As(u"Administrator", {{u"q", u"Module.SAC"}}));
  EXPECT_TRUE(AnswerMentions(">V&lt;b&gt;&amp;1</a>")) << Dump();
  WriteVariant("V]x", false);
  Answer(As(u"Administrator", {{u"q", u"Module.SAC"}}));
  // The same bracket is written in two ways: percent-encoded as %5D inside the link, and as the
  // entity &#93; in the caption.
  EXPECT_TRUE(AnswerMentions("href=\"rb-form.php?q=SAC.V%5Dx\">V&#93;x</a>")) << Dump();
}

TEST_F(SacDispatch, FileLibraryDirectoryKnownWithoutItsNode) {
  // The table is emptied so that Films is its only row. The row is filled and the folder made
  // before FillDirectories runs, so it finds both in place.
  base_.Directories->DeleteAllRows();
  ValueTreeRow* row = AppendTableRow(base_.Directories);
  SetCellByName(row, u"Name", u"Films");
  SetCellByName(row, u"Path", folder_.Path("films"));
  folder_.MakeFolder("films");
  base_.FillDirectories();
  Answer(As(u"Administrator", {{u"q", u"Dir.Films"}}));
  // The directory's settings text exists and is read; its node is the folder page.
  EXPECT_EQ(Text(), "Directory - Films") << Dump();
}

TEST_F(SacDispatch, ServersFirstRunQuestionMakesTheFirstVariant) {
  // The question is run by the server object itself and carries no login. WriteVariant is not
  // called, so the settings file read next can only come from this question.
  base_.RunInternalQuestion(0, u"q=SAC.VS1&action=NewParameters&view=ParametersSetting");
  const std::string text = ReadFile(VariantFile("VS1"));
  // Searching backwards from position 0 can match only at the start, so this tests a prefix: the
  // UTF-8 byte order mark, then the section header ended by CR LF.
  EXPECT_EQ(text.rfind("\xEF\xBB\xBF[ParametersCheckingModules]\r\n", 0), 0u) << text;
  // The parameter stands in the new file behind //, as a commented-out line.
  EXPECT_NE(text.find("//CatalgModulesConfiguration="), std::string::npos) << text;
}

}  // namespace

namespace {

// These tests cover the pages that act on a variant's tables: the common functions page and the
// choice of extra output fields.
class SacOutputPages : public SacTest {};

TEST_F(SacOutputPages, CommonFunctionsPageWithNothingMarked) {
  WriteVariant("VS1", false);
  Answer(As(u"Administrator", {{u"q", u"SAC.VS1.CommonModule"}, {u"action", u"UsingCommonModules"}}));
  EXPECT_EQ(Text(), "No marked elements") << Dump();
}

// Three questions run in one tab: the first opens the form, the second applies the choice and the
// third opens the form again to see it marked.
TEST_F(SacOutputPages, OutputFieldsChosenAndKeptForTheLogin) {
  WriteVariant("VS1", false);
  Answer(As(u"Administrator",
            {{u"q", u"SAC.VS1.Catalog"}, {u"action", u"НастроитьФормуВыводаТаблицы"}}));
  EXPECT_EQ(Text(), "Select additional fields to display on the 'Modules' page':") << Dump();
  EXPECT_EQ(Value("title"), "Catalogs");
  EXPECT_TRUE(AnswerMentions("Synonym")) << Dump();
  // The tab's id is taken from the first answer and sent back as idps, so the later questions
  // belong to the same tab.
  const std::u16string tab = Utf8ToAStr(Value("idps"));

  Answer(As(u"Administrator", {{u"q", u"SAC.VS1.Catalog"},
                               {u"idps", tab},
                               {u"view", u"НастроитьФормуВыводаТаблицы"},
                               {u"action", u"Apply"},
                               {u"ch:TableOutputFields:Synonym", u"1"}}));
  // The choice is kept and the kind's page follows.
  EXPECT_EQ(Text(), "SAC - VS1 - Catalog") << Dump();
  const ValueTreeRow* setting =
      context().FindVariantSetting(u"Module", u"SearchByFilesConfigurations", u"SAC.VS1.Catalog");
  ASSERT_NE(setting, nullptr);
  // The chosen field names are kept as one text with a comma after the name, so a single choice
  // gives "Synonym,".
  EXPECT_EQ(setting->GetSByName(u"Text"), u"Synonym,");

  // Shown again, the kept field is marked.
  Answer(As(u"Administrator", {{u"q", u"SAC.VS1.Catalog"},
                               {u"idps", tab},
                               {u"view", u"НастроитьФормуВыводаТаблицы"}}));
  // The last question sends no ch: value, so the mark comes from what was kept and not from the
  // question.
  EXPECT_EQ(AStrToUtf8(GetTabProperty(context().CurrentTabProperties, u"TableOutputFields",
                                      u"Synonym")),
            "1");
}

}  // namespace
