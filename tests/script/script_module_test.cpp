// The "Script" module answered in process as the served base answers a browser: the consoles'
// pages, a text run on the data side and shown with its result, forbidden texts and parameter
// values refused before anything runs, and the code conversion page in text and file mode, its
// files kept inside the served configuration's dump folder.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "analyser/class_rmt.h"
#include "analyser/dump_loader.h"
#include "datasource/module_registry.h"
#include "datasource/module_runner.h"
#include "runtime/message_log.h"
#include "script/script_interpreter.h"
#include "script/script_module.h"
#include "support/temp_folder.h"
#include "users/admin_module_fixture.h"

using namespace kovra;
using kovra::testing::Params;

namespace {

// Fixture that serves a private copy of the dump through a registry of its own. SetUp copies the
// dump, loads it into the registry's main analyser and starts the shared script interpreter on
// that analyser. A test then sends requests with Ask and reads titles, fields, tables and messages
// from the answer the base fixture keeps. Tab state lasts between the requests of one test, so
// several tests send a text once and later ask for the page without it.
class ScriptModule : public kovra::testing::AdminModuleTest {
 protected:
  // The order matters: the registry has to be loaded before it can give a main analyser, and that
  // analyser has to hold the configuration before the interpreter starts on it. A failed ASSERT
  // leaves SetUp at once and googletest then skips the test body, while TearDown still runs.
  void SetUp() override {
    AdminModuleTest::SetUp();
    ASSERT_TRUE(dump_.ok());
    // The tests write modules, rules and links into the dump, so each works on a copy and the
    // fixture folder of the source tree stays as it is.
    std::filesystem::copy(std::string(KOVRA_FIXTURES) + "/dump", dump_.Native("dump"),
                          std::filesystem::copy_options::recursive);
    // The global pointer borrows the member registry; the fixture keeps the ownership.
    ModuleRegistry = &registry_;
    registry_.ReloadModules();
    ClassRMT& main = *registry_.GetMainAnalyser();
    // ReadConfigurationDump takes nothing but the analyser, so the folder has to be set on it
    // first. The registry gets the same path below, which makes this folder the one the conversion
    // page is held to.
    main.CatalgModulesConfiguration = dump_.Path("dump");
    ReadConfigurationDump(main);
    registry_.ConfigurationPath = dump_.Path("dump");
    ASSERT_NE(GetScriptInterpreter(), nullptr);
    GetScriptInterpreter()->Start(&main);
    // 600'000 ms is ten minutes, so a slow test machine does not end a run by its time limit.
    GetScriptInterpreter()->Limits.maxMilliseconds = 600'000;
  }
  void TearDown() override {
    // registry_ is destroyed with the fixture object, after TearDown; without this reset the
    // global would point to a dead registry.
    ModuleRegistry = nullptr;
    AdminModuleTest::TearDown();
  }

  // A question of the administrator in the tab of its q.
  void Ask(AStrView q, const Params& more = {}) {
    // q comes first and the extra parameters follow in the order given, all sent as the
    // administrator.
    Params params = {{u"q", AStr(q)}};
    params.insert(params.end(), more.begin(), more.end());
    Admin(params);
  }
  std::string Answered() const { return Value("a"); }

  // Declared before registry_, so it is destroyed after it: the folder still exists while the
  // registry goes away.
  kovra::testing::TempFolder dump_;
  TModuleRegistry registry_;
};

// ---- The consoles ----

TEST_F(ScriptModule, NewQueryConsoleTab) {
  Ask(u"Module.ConsoleRequest");
  EXPECT_EQ(Value("title"), "Query 1");
  // The consoles answer no text of their own: the page is all.
  EXPECT_EQ(Text(), "");
  EXPECT_EQ(TabValue(u"DescriptionScript"), "Query 1");
  EXPECT_EQ(TabValue(u"TextScript"), "SELECT * FROM Catalog.Individuals=&Code");
  EXPECT_EQ(context().CurrentPage, u"Script");
  EXPECT_EQ(Commands(), "Update,Execute,Patterns");
  // Rows follow the command order checked above: 0 is Update, 1 is Execute, 2 is Patterns.
  const ValueTable* commands = context().CommandsTable;
  EXPECT_EQ(AStrToUtf8((*commands->rows)[1]->GetSByName(u"Capt")), "Execute request");
  EXPECT_EQ(AStrToUtf8((*commands->rows)[2]->GetSByName(u"Hint")), "Choose template");

  EXPECT_EQ(ElementProperties(u"DescriptionScript", u"Field"), "WidthColumn=100;Title=_");
  EXPECT_NE(Element(u"SaveVariantSetting", u"Button"), nullptr);
  EXPECT_EQ(ElementProperties(u"Script", u"Page"), "Title=Query");
  EXPECT_EQ(ElementProperties(u"Parameters", u"Page"), "");
  EXPECT_EQ(ElementProperties(u"Result", u"Page"), "");
  EXPECT_EQ(ElementProperties(u"TextScript", u"Field"), "Kind=Text;WidthColumn=100;Title=_");
  // The coloured copy of the text belongs to the result page, so a console just opened has none.
  EXPECT_EQ(Element(u"TextFunction"), nullptr);

  // A second tab of the session counts on.
  tabs_.clear();
  Ask(u"Module.Script");
  // The number is shared by both consoles: the first script tab is 2 because the query tab took 1.
  EXPECT_EQ(Value("title"), "Script 2");
  EXPECT_TRUE(TabValue(u"TextScript").starts_with("Возврат СокрЛП(")) << TabValue(u"TextScript");
  const ValueTable* scriptCommands = context().CommandsTable;
  EXPECT_EQ(AStrToUtf8((*scriptCommands->rows)[1]->GetSByName(u"Capt")), "Execute script");
}

TEST_F(ScriptModule, ExecuteShowsTheColouredTextAndTheResult) {
  // Action and text travel in one request; the "p:" prefix addresses a field of the page, here
  // TextScript.
  Ask(u"Module.Script", {{u"action", u"Execute"}, {u"p:TextScript", u"Return 40 + 2;"}});
  EXPECT_EQ(context().CurrentPage, u"Result");
  EXPECT_EQ(Errors(), "");
  // The whole answer is compared, so an extra key fails as well as a missing one. Keys are paths
  // through nested elements: g:1 is the set of pages, g:1:0 the open page, g:1:0:1 the group with
  // the result and g:1:0:1:1 its table. Row 0 of the table is the header, so the value 42 stands
  // at g:1:0:1:1:1:0 and its type beside it at g:1:0:1:1:1:1.
  const kovra::testing::AnswerList golden = {
      {"idps", "1"},
      {"g:t", "g"},
      {"g:c", "2"},
      {"b:0", "Refresh"},
      {"b:0:v", "Update"},
      {"b:1", "Execute script"},
      {"b:1:v", "Execute"},
      {"b:2", "Patterns"},
      {"b:2:v", "Patterns"},
      {"b:2:ht", "Choose template"},
      {"b:c", "3"},
      {"g:0:t", "g"},
      {"g:0:c", "1"},
      {"g:0:0", "_"},
      {"g:0:0:t", "s"},
      {"g:0:0:n", "p:DescriptionScript"},
      {"g:0:0:w", "100"},
      {"g:0:0:ht", "String"},
      {"g:0:0:v", "Script 1"},
      {"g:0:0:b:0:v", "SaveVariantSetting"},
      {"g:0:0:b:0:i", "set-save"},
      {"g:0:0:b:0:ht", "Save variant configuration"},
      {"g:0:0:b", "1"},
      {"g:1:t", "ps"},
      {"g:1:b", "3"},
      {"g:1:a", "Result"},
      {"g:1:b:0:v", "Script"},
      {"g:1:b:1:v", "Parameters"},
      {"g:1:b:2:v", "Result"},
      {"g:1:0:t", "p"},
      {"g:1:0:c", "2"},
      {"g:1:0:0", "_"},
      {"g:1:0:0:t", "tc"},
      {"g:1:0:0:n", "p:TextFunction"},
      {"g:1:0:0:w", "100"},
      {"g:1:0:0:ht", "HTML"},
      {"g:1:0:0:v", "<br><cd1cr>Return</span> 40 <cd1cr>+</span> 2<cd1cr>;</span>"},
      {"g:1:0:1:t", "g"},
      {"g:1:0:1:c", "2"},
      {"g:1:0:1:0", "Execution result (1)"},
      {"g:1:0:1:1:t", "t"},
      {"g:1:0:1:1:n", "List"},
      {"g:1:0:1:1:c", "2"},
      {"g:1:0:1:1:0:t", "th"},
      {"g:1:0:1:1:0:0", "<a href=\"rb-form.php?q=Module.Script&idps=1&sort=Value\">Value</a>"},
      {"g:1:0:1:1:0:1", "<a href=\"rb-form.php?q=Module.Script&idps=1&sort=Type\">Type</a>"},
      {"g:1:0:1:1:0:c", "2"},
      {"g:1:0:1:1:1:t", "tr"},
      {"g:1:0:1:1:1:c", "2"},
      {"g:1:0:1:1:1:0", "42"},
      {"g:1:0:1:1:1:1", "Number"},
      {"page", "Result"},
      {"q", "Module.Script"},
      {"title", "Script 1"},
  };
  EXPECT_EQ(kovra::testing::AnswerOf(context()), golden);

  // Coming back to the page runs the text again.
  Ask(u"Module.Script", {{u"page", u"Result"}});
  // The request carried neither an action nor a text: the text came from the tab, and opening the
  // Result page was enough to run it.
  EXPECT_EQ(ElementProperties(u"Decoration", u"Decoration"), "Title=Execution result (1)");
  EXPECT_EQ(Value("g:1:0:0:v"), "<br><cd1cr>Return</span> 40 <cd1cr>+</span> 2<cd1cr>;</span>");
}

// The text a new script console starts with is what a new user runs first: it runs and answers
// its literal trimmed.
TEST_F(ScriptModule, TheConsolesOwnSampleRunsAndAnswersItsTrimmedLiteral) {
  Ask(u"Module.Script");
  ASSERT_TRUE(TabValue(u"TextScript").starts_with("Возврат СокрЛП(")) << TabValue(u"TextScript");
  // No text is sent, so what runs is the sample the tab was opened with.
  Ask(u"Module.Script", {{u"action", u"Execute"}});
  EXPECT_EQ(Errors(), "");
  EXPECT_EQ(ElementProperties(u"Decoration", u"Decoration"), "Title=Execution result (1)");
  EXPECT_EQ(Column(u"List", u"Value"), "Привет");
  EXPECT_EQ(Column(u"List", u"Type"), "String");
}

TEST_F(ScriptModule, ResultWithoutRowsShowsOnlyTheText) {
  Ask(u"Module.ConsoleRequest",
      {{u"action", u"Execute"}, {u"p:TextScript", u"SELECT Ref FROM Catalog.Goods"}});
  // The query console answers with a message in place of rows, and the message takes the place of
  // the result title.
  EXPECT_EQ(ElementProperties(u"Decoration", u"Decoration"),
            "Title=running queries in development");
  // Both sides are checked: no table among the page's data and no element that would show one.
  EXPECT_EQ(PageTable(u"List"), nullptr);
  EXPECT_EQ(Element(u"List"), nullptr);
}

TEST_F(ScriptModule, ForbiddenTextIsShownButNeverRun) {
  // The text would create and store an item of Goods if it ran. "Write" inside o.Write() is the
  // word that refuses it.
  const AStr text =
      u"o = Catalogs.Goods.CreateItem(); o.Code = 7; o.Write(); Return 1;";
  Ask(u"Module.Script", {{u"action", u"Execute"}, {u"p:TextScript", text}});
  EXPECT_EQ(Errors(),
            "The script contains forbidden words or constructions to be executed on the server "
            "side - Write");
  // The refused text is still shown, but Group2, the group that would hold a result, is not built.
  EXPECT_EQ(ElementProperties(u"TextFunction", u"Field"), "Kind=Text1C;WidthColumn=100;Title=_");
  EXPECT_EQ(Element(u"Group2"), nullptr);
  const int64_t goods =
      GetScriptInterpreter()->Analyser->FindWordId(u"Goods");
  // No row for Goods among the interpreter's data shows that the script had no effect, beyond the
  // error being reported.
  EXPECT_EQ(GetScriptInterpreter()->TableDataRow(wid::Catalog, goods), nullptr);
}

TEST_F(ScriptModule, MarkupInTheTextStaysText) {
  Ask(u"Module.Script",
      {{u"action", u"Execute"}, {u"p:TextScript", u"<img src=x onerror=alert(1)>"}});
  // The same place in the answer where the golden list above has the coloured text.
  const std::string coloured = Value("g:1:0:0:v");
  EXPECT_EQ(coloured.find("<img"), std::string::npos) << coloured;
  // The text shows as written: its "<" and ">" come escaped (coloured as operators).
  EXPECT_NE(coloured.find("&lt;</span>img src"), std::string::npos) << coloured;
  EXPECT_NE(coloured.find("&gt;</span>"), std::string::npos) << coloured;
  // The text could be echoed elsewhere, in an error or a title, so each value of the answer is
  // searched and not just the coloured field.
  for (const auto& [name, value] : kovra::testing::AnswerOf(context())) {
    EXPECT_EQ(value.find("<img"), std::string::npos) << name << "=" << value;
  }
}

TEST_F(ScriptModule, ParametersPageListsTheTextsParameters) {
  Ask(u"Module.ConsoleRequest",
      {{u"page", u"Parameters"},
       {u"p:TextScript", u"SELECT &TextScript, &ThisAdministrator FROM T WHERE C = &Code AND D > &НачДата"}});
  EXPECT_EQ(context().CurrentPage, u"Parameters");
  // The text has four "&" names. TextScript and ThisAdministrator are names of the request itself
  // and drop out; Code is typed String and НачДата Moment by their names.
  EXPECT_EQ(Column(u"TableParameters", u"Name"), "Code,НачДата");
  EXPECT_EQ(Column(u"TableParameters", u"Type"), "String,Moment");
}

TEST_F(ScriptModule, ForbiddenParameterValueStopsTheRun) {
  const Params text = {{u"p:TextScript", u"SELECT Ref FROM Catalog.Goods WHERE Code = &Code"}};
  Params refused = text;
  // The key names the table, the column and then the row by its parameter name. The query text
  // itself passes; only the value is refused, because "RunApp(1)" contains "Run".
  refused.insert(refused.end(), {{u"action", u"Execute"}, {u"p:TableParameters:Value:Code", u"RunApp(1)"}});
  Ask(u"Module.ConsoleRequest", refused);
  EXPECT_EQ(Errors(),
            "The script contains forbidden words or constructions to be executed on the server "
            "side - Run");
  EXPECT_EQ(Element(u"Group2"), nullptr);

  // The same text with a harmless value gets as far as the run, which shows that the value alone
  // caused the refusal above.
  Params allowed = text;
  allowed.insert(allowed.end(), {{u"action", u"Execute"}, {u"p:TableParameters:Value:Code", u"000000007"}});
  Ask(u"Module.ConsoleRequest", allowed);
  EXPECT_EQ(Errors(), "");
  EXPECT_EQ(ElementProperties(u"Decoration", u"Decoration"),
            "Title=running queries in development");
}

// ---- Code conversion ----

class CodeConversionPage : public ScriptModule {
 protected:
  // Sends source and replacement in one request and returns the result text the tab holds
  // afterwards. On a page that does not convert, that is the text left by an earlier request.
  std::string Convert(AStrView source, AStrView replacement, AStrView page = u"Result") {
    Ask(u"Module.CodeConversion", {{u"page", AStr(page)},
                                   {u"p:TextSource", AStr(source)},
                                   {u"p:TextЗаменаСловосочетаний", AStr(replacement)}});
    return TabValue(u"TextResult");
  }
  // Each line ends with CRLF, the last one too, so n copies make n lines and no unfinished one.
  static AStr Lines(int n, AStrView line) {
    AStr text;
    for (int i = 0; i < n; ++i) text += AStr(line) + u"\r\n";
    return text;
  }
  // Messages are numbered from m:0 without gaps. Value gives "<absent>" for a missing key, and
  // that is the only way out of the loop.
  std::string Messages() {
    std::string out;
    for (int i = 0;; ++i) {
      const std::string line = Value("m:" + std::to_string(i));
      if (line == "<absent>") break;
      out += (i > 0 ? ";" : "") + line;
    }
    return out;
  }
};

TEST_F(CodeConversionPage, PagesAndTheirTexts) {
  Ask(u"Module.CodeConversion");
  EXPECT_EQ(Value("title"), "Code conversion 1");
  EXPECT_EQ(Answered(), "Code conversion - Code conversion 1");
  EXPECT_EQ(context().CurrentPage, u"Source");
  EXPECT_EQ(ElementProperties(u"TextSource", u"Field"), "Kind=Text;WidthColumn=200;Title=_");
  EXPECT_NE(Messages().find("В источнике может быть код 1С или пути к файлам bsl"), std::string::npos)
      << Messages();
  // All five pages are in the answer whichever one is open.
  for (const char16_t* page :
       {u"Source", u"ErroneousWords", u"ЗаменаСловосочетаний", u"Result", u"Validation"}) {
    EXPECT_NE(Element(page, u"Page"), nullptr) << AStrToUtf8(page);
  }

  Ask(u"Module.CodeConversion", {{u"page", u"ЗаменаСловосочетаний"}});
  EXPECT_NE(Messages().find("Example: True->1"), std::string::npos) << Messages();

  Ask(u"Module.CodeConversion", {{u"page", u"ErroneousWords"}, {u"p:TextErroneousWords", u"Notes"}});
  Ask(u"Module.CodeConversion", {{u"page", u"ErroneousWords"}});
  // The second request sent no text, so the notes were kept by the tab.
  EXPECT_EQ(TabValue(u"TextErroneousWords"), "Notes");

  Ask(u"Module.CodeConversion", {{u"page", u"Validation"}});
  EXPECT_EQ(ElementProperties(u"Decoration", u"Decoration"), "Title=In development");
  EXPECT_EQ(Element(u"TextValidation"), nullptr);
}

TEST_F(CodeConversionPage, TextModeAndItsLineLimit) {
  // The source has no line break, yet the result ends with CRLF: the conversion writes one after
  // each line.
  EXPECT_EQ(Convert(u"a = True;", u"True->1"), "a = 1;\r\n");
  EXPECT_EQ(Convert(Lines(300, u"a = True;"), u"True->1"),
            AStrToUtf8(Lines(300, u"a = 1;")));
  EXPECT_EQ(Convert(Lines(301, u"a = True;"), u"True->1"), "Больше 300 строк не конвертируется");
  // A source longer than a script text may be is refused too, whatever its lines.
  GetScriptInterpreter()->Limits.maxScriptUnits = 20;
  // One line of 29 characters against a limit of 20: the length refuses it, with the same message
  // as too many lines.
  EXPECT_EQ(Convert(u"a = True; b = True; c = True;", u"True->1"),
            "Больше 300 строк не конвертируется");
  // The interpreter is reached through a global and SetUp sets only the time limit, so the test
  // puts this one back itself: 2 << 20 is 2,097,152 units.
  GetScriptInterpreter()->Limits.maxScriptUnits = 2 << 20;
  // Visiting the page again converts again; the validation page keeps no result.
  EXPECT_EQ(Convert(u"b = True;", u"True->0", u"Validation"), "Больше 300 строк не конвертируется");
  // An empty source is converted to an empty text, which replaces the refusal the tab still held.
  EXPECT_EQ(Convert(u"", u"True->1"), "");
}

// Paths in the source switch the page to file mode, where the replacement field names a rules file
// instead of holding the rules.
TEST_F(CodeConversionPage, FileModeStaysInsideTheDumpFolder) {
  dump_.Write("dump/Rules.txt", "True->1\r\n");
  dump_.Write("dump/Module.bsl", "x = True;\r\n");
  kovra::testing::TempFolder outside;
  outside.Write("Secret.bsl", "y = True;\r\n");
  // These rules give 2 where the dump's own give 1, so the converted text tells which file was
  // used.
  outside.Write("Rules.txt", "True->2\r\n");
  const std::string inside = dump_.Native("dump/Module.bsl");
  const std::string secret = outside.Native("Secret.bsl");

  // Four typed lines: a relative path, the full path of the same module, a file outside the dump
  // and a path that climbs out of it. The first two reach one file, so Module-Out.bsl is reported
  // twice; each refused line keeps its own place in the result.
  const std::string result = Convert(
      Utf8ToAStr("Module.bsl\r\n" + inside + "\r\n" + secret + "\r\n../Module.bsl\r\n"),
      u"Rules.txt");
  // A converted module is named by its place in the dump folder, never by its path; a refused one
  // by the text typed.
  EXPECT_EQ(result, "Module.bsl -> Module-Out.bsl\r\nModule.bsl -> Module-Out.bsl\r\nFile not found - " + secret +
                        "\r\nFile not found - ../Module.bsl\r\n");
  EXPECT_NE(dump_.Read("dump/Module-Out.bsl").find("x = 1;"), std::string::npos);
  EXPECT_FALSE(outside.Exists("Secret-Out.bsl"));
  // The log may hold other lines as well, so it is searched for the refusal instead of compared.
  bool logged = false;
  for (int64_t i = 0; i < LogCount(); ++i) {
    logged = logged || AStrToUtf8(LogLine(i)).find("the module file is refused") != std::string::npos;
  }
  EXPECT_TRUE(logged);

  // A replacement file outside the dump is refused, and nothing is converted.
  std::filesystem::remove(dump_.Native("dump/Module-Out.bsl"));
  EXPECT_EQ(Convert(u"Module.bsl", outside.Path("Rules.txt")),
            "File not found - " + outside.Native("Rules.txt"));
  // The output of the first conversion was removed above, so a file found here could only come
  // from the refused request.
  EXPECT_FALSE(dump_.Exists("dump/Module-Out.bsl"));
  EXPECT_EQ(Convert(u"Module.bsl", u""),
            "The ini file with the replacement of phrases is not specified");
  // The validation page writes the files all the same.
  Convert(u"Module.bsl", u"Rules.txt", u"Validation");
  // In text mode the validation page leaves the result alone; in file mode it does convert, and
  // the new file proves it.
  EXPECT_TRUE(dump_.Exists("dump/Module-Out.bsl"));
}

TEST_F(CodeConversionPage, LinksOutOfTheDumpAreRefusedAndReadOnlyLoginsWriteNothing) {
  dump_.Write("dump/Rules.txt", "True->1\r\n");
  dump_.Write("dump/Module.bsl", "x = True;\r\n");
  kovra::testing::TempFolder outside;
  outside.Write("Secret.bsl", "y = OutsideWord;\r\n");
  outside.Write("Rules.txt", "True->2\r\n");
  // The link's own path lies inside the dump, so comparing paths as text would accept it; only
  // following the link shows where it leads. The test asserts that both links were made, since
  // without them the refusals would have another cause.
  ASSERT_EQ(symlink(outside.Native("Secret.bsl").c_str(), dump_.Native("dump/Linked.bsl").c_str()), 0);
  ASSERT_EQ(symlink(outside.Native("Rules.txt").c_str(), dump_.Native("dump/LinkedRules.txt").c_str()), 0);
  // A module is refused within the result, one line for each typed path. A refused rules file, as
  // below, ends the request before any module is converted.
  EXPECT_EQ(Convert(u"Linked.bsl", u"Rules.txt"),
            "The link leaves the served folder - Linked.bsl\r\n");
  EXPECT_FALSE(dump_.Exists("dump/Linked-Out.bsl"));
  EXPECT_EQ(Convert(u"Module.bsl", u"LinkedRules.txt"),
            "The link leaves the served folder - LinkedRules.txt\r\n");
  EXPECT_FALSE(dump_.Exists("dump/Module-Out.bsl"));

  // A read-only login may open the page and convert texts, never files.
  Allow(u"Browse", u"Module", u"CodeConversion", u"1");
  // Ask speaks as the administrator, so the request is written out here with Bob's login. Both
  // typed paths are valid ones inside the dump, which leaves the login as the reason for the
  // refusal.
  AskAs(u"Bob", u"bob", {{u"q", u"Module.CodeConversion"}, {u"page", u"Result"},
                         {u"p:TextSource", u"Module.bsl"}, {u"p:TextЗаменаСловосочетаний", u"Rules.txt"}});
  EXPECT_TRUE(context().ReadOnly != 0) << Value("a");
  EXPECT_EQ(TabValue(u"TextResult"), "");
  bool refused = false;
  // The refusal is a row of the errors table, not part of the result text, and other errors may
  // stand beside it.
  for (int64_t i = 0; i < context().ErrorsTable->RowCount(); ++i) {
    refused = refused || (*context().ErrorsTable->rows)[static_cast<size_t>(i)]->GetSByName(u"Error") ==
                             u"A read-only login may not convert module files";
  }
  EXPECT_TRUE(refused) << Value("a");
  // No request of this test has converted Module.bsl, so the output file must still be missing.
  EXPECT_FALSE(dump_.Exists("dump/Module-Out.bsl"));
}

}  // namespace
