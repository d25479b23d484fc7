// A 1C infobase served through the fake 1C: the connection string, opening the base with its
// context, settings store and headers, every failure of the opening with its log lines and
// nothing left behind, the secrets kept out of the log, a second opening of the main module,
// the operator's version lines, the full-text index, the small services, a list request and
// the dispatcher's "Close" answered by the module.
#include <gtest/gtest.h>

#include "datasource/infobase_1c.h"
#include "datasource/main_module_1c.h"
#include "datasource/module_runner.h"
#include "runtime/builtins_dates.h"
#include "script/service_tables.h"
#include "served_base_fixture.h"
#include "support/error_text.h"
#include "support/fake_1c.h"
#include "support/test_values.h"
#include "users/accessible_objects.h"
#include "web/session_tab_store.h"

using namespace kovra;
using namespace kovra::testing;

namespace {

// A path that starts exactly with "Srvr=" is taken as a ready server string and kept as it is,
// less one closing ";". Any other path is wrapped in File="...", so "srvr=" in lower case or with
// a space before it becomes a file path. Empty user and password add no part:
// Srvr="srv";Ref="trade"; with Bob loses its last ";" and gains ; Usr="Bob".
TEST(ConnectionString1C, BuiltFromPathUserAndPassword) {
  struct Case {
    const char16_t* path;
    const char16_t* user;
    const char16_t* password;
    const char16_t* expected;
  };
  const Case cases[] = {
      {u"/bases/trade", u"", u"", u"File=\"/bases/trade\""},
      {u"/bases/trade", u"", u"secret", u"File=\"/bases/trade\"; Pwd=\"secret\""},
      {u"/bases/trade", u"Иванов", u"s e", u"File=\"/bases/trade\"; Usr=\"Иванов\"; Pwd=\"s e\""},
      {u"Srvr=\"srv\";Ref=\"trade\";", u"Bob", u"", u"Srvr=\"srv\";Ref=\"trade\"; Usr=\"Bob\""},
      {u"Srvr=\"srv\";Ref=\"trade\"", u"", u"", u"Srvr=\"srv\";Ref=\"trade\""},
      {u"Srvr=srv;Ref=trade;;", u"", u"", u"Srvr=srv;Ref=trade;"},  // one ";" only
      {u"srvr=\"srv\";Ref=\"x\"", u"", u"", u"File=\"srvr=\"\"srv\"\";Ref=\"\"x\"\"\""},
      {u" Srvr=srv", u"", u"", u"File=\" Srvr=srv\""},
      // A quote inside a quoted part is doubled: it cannot close the part and add a parameter.
      {u"/bases/a\"b", u"x\"; Pwd=\"y", u"p\"q", u"File=\"/bases/a\"\"b\"; Usr=\"x\"\"; Pwd=\"\"y\"; Pwd=\"p\"\"q\""},
  };
  for (const Case& c : cases) EXPECT_EQ(BuildConnectionString1C(c.path, c.user, c.password), c.expected) << AStrToUtf8(c.path);
}

// A served base over the fake 1C with every file an opening needs.
class Infobase : public ServedBaseTest {
 protected:
  void SetUp() override {
    ServedBaseTest::SetUp();
    registry_.ConfigurationPath = folder_.Path("dump");
    folder_.Write("dump/Configuration.xml", "<MetaDataObject/>");
    folder_.Write("modules/MainModule.epf", "epf");
    base_.BaseKind = 1;
    base_.Path1C = u"/bases/trade";
    base_.User1C = u"Bob";
    // The quote inside makes the raw password differ from its doubled form in the connection
    // string, so the log can be searched for each of them.
    base_.Password1C = u"pa\"ss word";
    base_.ModulesFolder = folder_.Path("modules") + u"/";
    base_.CacheModules = 1;
  }
  // The inherited teardown runs first and the checks follow it. FullTextIndexAndSmallServices ends
  // with the base still open, so there it is this teardown that must release the module.
  void TearDown() override {
    ServedBaseTest::TearDown();
    EXPECT_EQ(FakeMainModule::alive, 0);
    EXPECT_EQ(CurrentMainModule1C, nullptr);
  }
  Fake1CWorld& world() { return server_.world(); }
  // The part of the password up to and just past its quote is enough to search for, so a leak that
  // is cut short after it is found too. Call it before the log is cleared, since it sees only the
  // lines still held.
  void ExpectNoSecretLogged() {
    for (const std::string& line : Logged()) {
      EXPECT_EQ(line.find("pa\"ss"), std::string::npos) << line;
      EXPECT_EQ(line.find("pa\"\"ss"), std::string::npos) << line;
      EXPECT_EQ(line.find("Pwd="), std::string::npos) << line;
    }
  }
  // Everything an opening can leave behind is gone.
  void ExpectNothingLeft() {
    // The base's own fields are checked together with the process-wide pointers, because a closed
    // base with a context or bridge still reachable would serve stale objects.
    EXPECT_EQ(base_.Open, 0);
    EXPECT_EQ(CurrentWebContext, nullptr);
    EXPECT_EQ(CurrentMainModule1C, nullptr);
    EXPECT_FALSE(base_.Connection1C.IsObject());
    EXPECT_EQ(FakeMainModule::alive, 0);
  }

  // Constructed before SetUp and destroyed after TearDown, so the fake 1C is there for the whole
  // life of the opened base, its closing included.
  Fake1CServer server_;
};

TEST_F(Infobase, ConnectOpensTheBaseWithContextStoreAndHeaders) {
  base_.Connect(1);
  ASSERT_EQ(base_.Open, 1);
  // The whole list is compared, so the opening must connect exactly once, and the quote in the
  // password must arrive doubled.
  EXPECT_EQ(world().connectStrings,
            std::vector<AStr>{u"File=\"/bases/trade\"; Usr=\"Bob\"; Pwd=\"pa\"\"ss word\""});
  EXPECT_EQ(world().visible.AsInt32(), 0);
  // The type is pinned as well as the value: 1C must be given the integer 0, not a boolean false.
  EXPECT_TRUE(world().visible.IsInt32());
  EXPECT_EQ(world().createdPaths, std::vector<AStr>{folder_.Path("modules/MainModule.epf")});
  ASSERT_NE(CurrentMainModule1C, nullptr);
  ASSERT_NE(CurrentWebContext, nullptr);
  TWebContext& c = context();
  // The context, the global pointer and the accessor must name the same module; a replacement that
  // updates only one of them would leave the others dangling.
  EXPECT_EQ(c.MainModule, CurrentMainModule1C);
  EXPECT_EQ(GetMainModule1C(), CurrentMainModule1C);
  EXPECT_TRUE(c.SettingsLoaded());
  EXPECT_NE(FindRowByText(c.TableLogins, u"Description", u"Administrator"), nullptr);  // first-run defaults
  EXPECT_EQ(c.ScriptInterpreter, base_.GetScriptInterpreter());
  EXPECT_EQ(base_.GetScriptInterpreter()->Base1C, 1);
  EXPECT_EQ(c.CatalogExternalModules, base_.ModulesFolder);
  EXPECT_EQ(c.CacheModules, 1);
  EXPECT_EQ(c.ConfigurationCode, u"Trade");
  EXPECT_EQ(c.HeaderProg, base_.ProgramTitleWithVersion() + u" - 8.3.22.1709");
  EXPECT_EQ(c.HeaderConf, u"Trade management");
  EXPECT_EQ(c.HeaderOrg, u"Horns and Hooves");
  // Of "/bases/trade" just the last part is kept, so the folder that holds the base does not reach
  // the pages.
  EXPECT_EQ(c.HeaderPath, u"trade");  // what every answer may carry to web users
  EXPECT_TRUE(LoggedLine("Module caching is enabled"));
  EXPECT_TRUE(LoggedLine("Connection to V83.Application (8.3.22.1709) finish (/bases/trade)"));
  ExpectNoSecretLogged();

  // Closing frees the bridge once and releases the automation objects.
  base_.Connect(0);
  ExpectNothingLeft();
  // Still one module made after the closing: neither the opening nor the closing makes a second
  // one.
  EXPECT_EQ(FakeMainModule::made, 1);
}

// Each case puts one fault into a fresh fake, opens the base and expects its own log lines, the
// general failure line and a base left as if never opened.
TEST_F(Infobase, FailuresOfTheOpeningAreLoggedAndLeaveNothingBehind) {
  struct Case {
    const char* what;
    std::function<void(Fake1CWorld&, TempFolder&)> arrange;
    std::vector<std::string> lines;
    // Whether the advice to register the library is expected; it belongs to the unregistered class
    // alone.
    bool hint;
  };
  const std::string module = AStrToUtf8(folder_.Path("modules/MainModule.epf"));
  const Case cases[] = {
      {"class not registered", [](Fake1CWorld& w, TempFolder&) { w.connectError = u"Класс не зарегистрирован"; },
       {"error when connecting 1C - Класс не зарегистрирован"}, true},
      {"the server repeats the connection string and the password",
       [](Fake1CWorld& w, TempFolder&) {
         // The error repeats the password in both forms. The whole connection string, with its
         // doubled quote, turns into ***, the raw password on the second line into another ***,
         // and the line break into " - ", which gives "Bad string *** - see ***".
         w.connectError = u"Bad string File=\"/bases/trade\"; Usr=\"Bob\"; Pwd=\"pa\"\"ss word\"\nsee pa\"ss word";
       },
       {"error when connecting 1C - Bad string *** - see ***"}, false},
      {"Visible fails", [](Fake1CWorld& w, TempFolder&) { w.visibleError = u"Access denied"; },
       {"error when connecting 1C - Access denied"}, false},
      {"no main module file",
       [](Fake1CWorld&, TempFolder& f) { std::filesystem::remove(f.Native("modules/MainModule.epf")); },
       {"The main external module was not found - " + module}, false},
      {"the module is not made", [](Fake1CWorld& w, TempFolder&) { w.createError = u"Файл поврежден"; },
       {"Error when connecting the main module - " + module}, false},
      {"the module's initialization fails",
       [](Fake1CWorld& w, TempFolder&) {
         // The module already exists when its initialization fails, so this case also shows that a
         // half-opened module is released. Its log line is the same as for a module that could not
         // be made.
         w.onModuleMade = [](FakeMainModule& m) { m.failing[u"Initialization"] = u"Ошибка"; };
       },
       {"Error when connecting the main module - " + module}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new world drops the faults and the records of the case before.
    world() = Fake1CWorld();
    // Written again each time because one case deletes the file, which would make the later ones
    // fail for the wrong reason.
    folder_.Write("modules/MainModule.epf", "epf");
    c.arrange(world(), folder_);
    // Without this, a line logged by an earlier case could satisfy the checks of this one.
    LogClear();
    base_.Connect(1);
    for (const std::string& line : c.lines) EXPECT_TRUE(LoggedLine(line)) << line;
    EXPECT_TRUE(LoggedLine("Connection to V83.Application failed (/bases/trade)"));
    // Compared for equality, so the cases without the hint also prove that it is absent.
    EXPECT_EQ(LoggedLine("You need to register the V83.Application library on the command line:"), c.hint);
    ExpectNothingLeft();
    ExpectNoSecretLogged();
  }
}

// Connect1C is called directly here, so its result 0 can be checked; it must clean up by itself,
// without the surrounding Connect.
TEST_F(Infobase, WithoutAnAutomationServerBothFailureLinesAndNoLeak) {
  UnregisterAutomationServer(u"V83.Application");
  EXPECT_EQ(base_.Connect1C(), 0);
  EXPECT_TRUE(LoggedLine("error when connecting 1C - No automation server exists on this platform for V83.Application"));
  EXPECT_TRUE(LoggedLine("Connection to V83.Application failed (/bases/trade)"));
  EXPECT_FALSE(LoggedLine("You need to register the V83.Application library on the command line:"));
  ExpectNothingLeft();
  ExpectNoSecretLogged();
}

// ConnectMainModule on an open base renews the context and the bridge but keeps the 1C connection.
// The old context saves its store on the way out, and the old module is released.
TEST_F(Infobase, ASecondMainModuleReplacesTheFirstInOrder) {
  base_.Connect(1);
  ASSERT_EQ(base_.Open, 1);
  // A session of the first context, to see that its store is saved when it goes.
  context().LoginSessionsTable = GetLoginSessionsTable(context(), u"Administrator");
  ValueTreeRow* session = AppendTableRow(context().LoginSessionsTable);
  session->SetSByName(u"Session", u"7");
  session->SetSByName(u"Tab", u"1");
  ValueTable* properties = NewTabPropertiesTable();
  session->SetOByName(u"TablePropertiesTab", properties);
  // The row is added after the table was handed to the session and is still expected in the saved
  // file, so the session row refers to this very table and not to a copy.
  ValueTreeRow* property = AppendTableRow(properties);
  property->SetSByName(u"Property", u"q");
  property->SetSByName(u"Value", u"Catalog.Goods");

  ASSERT_EQ(base_.ConnectMainModule(), 1);
  EXPECT_NE(CurrentMainModule1C, nullptr);
  EXPECT_EQ(FakeMainModule::made, 2);
  // Two made and one alive: the first module went when the second took its place.
  EXPECT_EQ(FakeMainModule::alive, 1);  // the first module is released
  EXPECT_EQ(context().MainModule, CurrentMainModule1C);
  // The test never asks for a save; the file appears because the first context is replaced. It
  // lies in a folder named after the login.
  EXPECT_NE(folder_.Read("settings/Logins/Administrator/TableParametersSessions.sft").find("Catalog.Goods"),
            std::string::npos);
  EXPECT_EQ(world().connectStrings.size(), 1u);  // the connection stays

  // A failing second opening leaves the new context without a bridge, and closing frees it.
  std::filesystem::remove(folder_.Native("modules/MainModule.epf"));
  // The old bridge is gone even though no new one could be made, so a failed reopening does not
  // fall back to the previous module.
  EXPECT_EQ(base_.ConnectMainModule(), 0);
  EXPECT_EQ(CurrentMainModule1C, nullptr);
  EXPECT_EQ(FakeMainModule::alive, 0);
  ASSERT_NE(CurrentWebContext, nullptr);
  // A context without a main module is a valid state after such a failure, so code that reaches
  // the module through the context must expect null here.
  EXPECT_EQ(context().MainModule, nullptr);
  base_.Connect(0);
  ExpectNothingLeft();
}

// LogVersions1C closes the base as part of its work, which is why the second half has to open it
// again.
TEST_F(Infobase, VersionsAreLoggedAndTheBaseIsLeftClosed) {
  base_.Connect(1);
  ASSERT_EQ(base_.Open, 1);
  LogClear();
  base_.LogVersions1C();
  EXPECT_TRUE(LoggedLine("Library version V83.Application== 8.3.22.1709"));
  EXPECT_TRUE(LoggedLine("Version of external modules=           = 2.0.7"));
  EXPECT_EQ(FakeMainModule::made, 2);  // a temporary module of its own
  ExpectNothingLeft();

  // Without the module file only the file line; another kind only closes.
  base_.Connect(1);
  // Removed only after the opening, which would fail without the file; this way it is
  // LogVersions1C that finds it missing.
  std::filesystem::remove(folder_.Native("modules/MainModule.epf"));
  LogClear();
  base_.LogVersions1C();
  EXPECT_TRUE(LoggedLine("File not found=" + AStrToUtf8(folder_.Path("modules/MainModule.epf"))));
  ExpectNothingLeft();
}

TEST_F(Infobase, FullTextIndexAndSmallServices) {
  // Without a bridge.
  EXPECT_EQ(GetCountConnections(), 1);
  EXPECT_EQ(GetFullTextRelevanceDate(), EmptyMoment);
  // Unlike the two questions above, which fall back to 1 and the empty moment, the index update
  // raises when there is no connection.
  EXPECT_EQ(ErrorOf([&] { base_.UpdateFullTextIndex(); }), u"The value is not an automation object");

  base_.Connect(1);
  ASSERT_EQ(base_.Open, 1);
  EXPECT_EQ(base_.UpdateFullTextIndex(), 1);  // nothing returned gives 1
  world().updateIndexResult = AutomationValue::FromInt32(4);
  // The result is the returned number plus one: 4 gives 5, and nothing counts as 0 and gives 1.
  EXPECT_EQ(base_.UpdateFullTextIndex(), 5);
  EXPECT_EQ(base_.CheckFullTextIndex(), 1);
  // Callers must compare with 0 and not with 1, because a true answer arrives as -1.
  EXPECT_EQ(base_.IsFullTextIndexActual(), -1);  // true is nonzero
  world().indexTrueResult = AutomationValue::FromBool(false);
  EXPECT_EQ(base_.IsFullTextIndexActual(), 0);
  base_.ClearFullTextIndex();
  // The whole journal is compared: each service makes exactly one call to the index, in the order
  // used above.
  EXPECT_EQ(world().fullTextCalls, (std::vector<std::string>{"UpdateIndex", "UpdateIndex", "CheckIndex", "IndexTrue",
                                                             "IndexTrue", "ClearIndex"}));
  // With the bridge open the same two functions return what the fake 1C reports instead of their
  // fallbacks.
  EXPECT_EQ(GetCountConnections(), 3);
  EXPECT_EQ(GetFullTextRelevanceDate(), At(2024, 4, 25, 10, 30));

  // A metadata collection copied into the registry's objects table.
  auto metadata = std::make_shared<FakeObject>();
  auto catalogs = std::make_shared<FakeCollection>();
  for (const char* name : {"Goods", "Units"}) {
    auto item = std::make_shared<FakeObject>();
    item->properties[u"Name"] = Text(name);
    item->properties[u"Comment"] = Text(std::string("about ") + name);
    // The name is captured by value; it points to a string literal, so the method can still use it
    // after the loop has ended.
    item->methods[u"Presentation"] = [name](const AutomationArgs&) { return Text(std::string("Catalog ") + name); };
    catalogs->items.push_back(Obj(item));
  }
  metadata->properties[u"Catalogs"] = Obj(catalogs);
  // The name serves twice: as the property of the metadata object that is read and as the kind of
  // the registry table that is filled.
  CopyMetadataCollection(Obj(metadata), u"Catalogs");
  const ValueTable* table = registry_.GetKindTable(u"Catalogs");
  ASSERT_EQ(table->RowCount(), 2);
  EXPECT_EQ(table->ColumnCount(), 3);
  // Presentation is obtained by a method call on the item, while Comment is a plain property; both
  // end up as columns.
  EXPECT_EQ((*table->rows)[1]->GetSByName(u"Presentation"), u"Catalog Units");
  EXPECT_EQ((*table->rows)[0]->GetSByName(u"Comment"), u"about Goods");
  // "Get" is asked once per column and row.
  EXPECT_EQ(catalogs->JournalOf("Call Get").size(), 6u);
}

TEST_F(Infobase, QuestionsOfTheOpenBaseReachTheMainModule) {
  // Set before Connect, because the module is made during the opening and the hook would otherwise
  // come too late.
  world().onModuleMade = [](FakeMainModule& m) {
    m.methods[u"FillTableForListWithMeans1C"] = [&m](const AutomationArgs&) {
      auto list = m.NewTable("TableForListData", "Ref,Description,Count,Date");
      list->AddRow({Text("Goods 1"), Text("Pen"), Int(12), Text("2024-04-25 10:30:00")});
      // Values beside the rows travel in a separate name and value table; Total comes back in the
      // request as the text "1".
      m.Table("TableParameterForListData")->AddRow({Text("Total"), Int(1)});
      return AutomationValue();
    };
  };
  base_.Connect(1);
  ASSERT_EQ(base_.Open, 1);

  // The users list of the pages: the interpreter fills it through the main module.
  TableHolder list(NewValueTable(u""));
  TableHolder tab(NewTabPropertiesTable());
  TableHolder filters(NewValueTable(u"Property,Sign,Value,Type,Name,UI"));
  Array* columns = StrSplitToArray(u"Ref,Description", u",", false);
  auto* request = new Map;
  InitMap(request);
  request->kind = KindStructure;
  CallServiceTable(list, tab, u"User", u"", columns, request, filters);
  ASSERT_EQ(list->RowCount(), 1);
  EXPECT_EQ((*list->rows)[0]->GetLByName(u"Count"), 12);
  // The module gave the date as the text "2024-04-25 10:30:00"; in the list it reads as a moment,
  // so the column was converted on the way.
  EXPECT_EQ((*list->rows)[0]->GetLByName(u"Date"), At(2024, 4, 25, 10, 30));
  EXPECT_EQ(request->GetS(u"Total"), u"1");
  // The request and the columns are raw objects that the call does not take over, so the test
  // frees them, unlike the tables in their holders.
  DeleteObject1C(request);
  FreeArray(columns);

  // "Close" of a tabular section page takes the page name from the module.
  StringList question = {u"login", u"Administrator", u"q", u"Document.Sale.id-1:2-x", u"action", u"Close"};
  StringList answer;
  base_.RunInProcessQuestion(question, answer, u"", 0);
  EXPECT_EQ(context().CurrentPage, u"PageGoods2");
  // The page "Document.Sale.id-1:2-x" is cut at the colon: "id-1" before it is the identifier,
  // with its dash kept.
  EXPECT_EQ(context().CurrentUniqueIdentifier, u"id-1");
  // After the colon the number ends at the dash, so "2-x" asks the module about section 2 of
  // Document Sale, and just once.
  EXPECT_EQ(world().LastModule()->JournalOf("Call ReturnNameTSByNumber"),
            std::vector<std::string>{"Call ReturnNameTSByNumber(Document|Sale|2)"});

  base_.Connect(0);
  ExpectNothingLeft();
}

}  // namespace
