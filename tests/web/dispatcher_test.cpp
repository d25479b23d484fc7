// The question dispatcher: the login check and its refusals, the login set-up, the tab of the
// question, kind and name, the access check, the choice actions with their owner tabs, the
// period and row-link actions, and the table of page builders.
#include <gtest/gtest.h>

#include <tuple>

#include "dispatch_test_support.h"
#include "runtime/builtins_dates.h"
#include "runtime/date_text.h"
#include "runtime/passing_strings.h"
#include "script/service_tables.h"
#include "users/store_names.h"

using namespace kovra;
using kovra::testing::DispatchTest;
using kovra::testing::Params;

namespace {

using Dispatcher = DispatchTest;

Params Bob(std::initializer_list<std::pair<std::u16string, std::u16string>> more) {
  Params params = {{u"idq", u"S1"}, {u"login", u"Bob"}, {u"pwd", u"bob"}};
  params.insert(params.end(), more.begin(), more.end());
  return params;
}
Params Admin(std::initializer_list<std::pair<std::u16string, std::u16string>> more) {
  Params params = {{u"idq", u"S1"}, {u"login", u"Administrator"}, {u"pwd", u"adm"}};
  params.insert(params.end(), more.begin(), more.end());
  return params;
}

TEST_F(Dispatcher, RefusedLoginsAnswerOnlyTheRefusalAndTheCommands) {
  const struct {
    Params params;
    const char* text;
    int64_t failedPasswords;
  } cases[] = {
      {{{u"login", u"Nobody"}, {u"pwd", u"x"}, {u"q", u"Menu"}}, "User 'Nobody' Not registered", 0},
      {{{u"login", u"Dave"}, {u"pwd", u"dave"}, {u"q", u"Menu"}}, "User 'Dave' disabled", 0},
      {{{u"login", u"Bob"}, {u"pwd", u"wrong"}, {u"q", u"Menu"}}, "Invalid password", 1},
      {{{u"q", u"Menu"}}, "User 'Guest' Not registered", 0},
  };
  for (const auto& c : cases) {
    context().FailedPasswordCount = 0;
    Dispatch(c.params);
    EXPECT_EQ(Text(), c.text);
    EXPECT_TRUE(context().CurrrentLogin.empty());
    EXPECT_EQ(Calls(), "");
    EXPECT_EQ(Value("b:c"), "0");
    EXPECT_EQ(context().FailedPasswordCount, c.failedPasswords) << c.text;
  }
  // MomentLastQuestion is stamped also for a wrong password.
  const ValueTreeRow* bob = FindRowByText(context().TableLogins, u"Description", u"Bob");
  EXPECT_TRUE(IsMomentValue(bob->GetLByName(u"MomentLastQuestion")));
}

TEST_F(Dispatcher, LoginParametersAreTrimmedButTheActionIsNot) {
  Dispatch({{u"idq", u" S1 "},
            {u"login", u" Bob "},
            {u"pwd", u" bob "},
            {u"q", u"Menu"},
            {u"action", u" Update "}});
  EXPECT_EQ(AStrToUtf8(context().CurrrentLogin), "Bob");
  EXPECT_EQ(AStrToUtf8(context().CurrentSession), "S1");
  EXPECT_EQ(AStrToUtf8(context().CurrentActions), " Update ");
  EXPECT_EQ(AStrToUtf8(context().QuestionKind), "Menu");
}

TEST_F(Dispatcher, UpdateAndActionLaterParameterWins) {
  Dispatch(Bob({{u"q", u"Menu"}, {u"update", u"x"}, {u"action", u"List"}}));
  EXPECT_EQ(AStrToUtf8(context().CurrentActions), "");  // List became the view
  EXPECT_EQ(AStrToUtf8(context().CurrrentView), "List");
  Dispatch(Bob({{u"q", u"Menu"}, {u"action", u"List"}, {u"update", u"x"}}));
  EXPECT_EQ(AStrToUtf8(context().CurrentActions), "Update");
}

TEST_F(Dispatcher, OwnAndScrambledQuestions) {
  // The program's own question: Administrator without a password, whatever login it names.
  Dispatch({{u"login", u"Bob"}, {u"pwd", u"nothing"}, {u"q", u"Menu"}}, 2);
  EXPECT_EQ(AStrToUtf8(context().CurrrentLogin), "Administrator");
  EXPECT_EQ(context().ThisAdministrator, 1);
  EXPECT_EQ(AStrToUtf8(context().QuestionKind), "Menu");

  // A decoded scrambled question: its session's login, no password comparison.
  Dispatch({{u"login", u"Bob"}, {u"q", u"Menu"}}, 3);
  EXPECT_EQ(AStrToUtf8(context().CurrrentLogin), "Bob");
  EXPECT_EQ(context().ThisAdministrator, 0);
  EXPECT_EQ(context().FailedPasswordCount, 0);
  Dispatch({{u"login", u"Dave"}, {u"q", u"Menu"}}, 3);
  EXPECT_EQ(Text(), "User 'Dave' disabled");

  // Without an Administrator row even the program's own question is refused.
  FindRowByText(context().TableLogins, u"Description", u"Administrator")
      ->SetSByName(u"Description", u"Root");
  Dispatch({{u"q", u"Menu"}}, 2);
  EXPECT_EQ(Text(), "User 'Administrator' Not registered");
}

TEST_F(Dispatcher, AdministratorByNameAndLoginCheck) {
  AddLogin(u"Administrator2", u"a2", u"1", u"", u"");
  AddLogin(u"administrator", u"a3", u"1", u"", u"");
  Dispatch({{u"login", u"Administrator2"}, {u"pwd", u"a2"}, {u"q", u"Menu"}});
  EXPECT_EQ(context().ThisAdministrator, 1);
  Dispatch({{u"login", u"administrator"}, {u"pwd", u"a3"}, {u"q", u"Menu"}});
  EXPECT_EQ(context().ThisAdministrator, 0);

  // An administrator sees the system as another login, with that login's rights.
  Dispatch(Admin({{u"q", u"Catalog.Goods"}, {u"logincheck", u"Bob"}}));
  EXPECT_EQ(AStrToUtf8(context().CurrrentLogin), "Bob");
  EXPECT_EQ(context().ThisAdministrator, 0);
  EXPECT_EQ(Text(), "Catalog.Goods Not available to user Bob");
  // A login check for a login that does not exist creates nothing.
  Dispatch(Admin({{u"q", u"Menu"}, {u"logincheck", u"Ghost"}}));
  EXPECT_EQ(Text(), "User 'Ghost' Not registered");
  EXPECT_TRUE(context().CurrrentLogin.empty());
  EXPECT_FALSE(std::filesystem::exists(Settings("Logins/Ghost")));
  // A login check from a login that is no administrator is ignored.
  Dispatch(Bob({{u"q", u"Menu"}, {u"logincheck", u"Carol"}}));
  EXPECT_EQ(AStrToUtf8(context().CurrrentLogin), "Bob");
}

TEST_F(Dispatcher, LoginSetUp) {
  AddLogin(u"Eve", u"eve", u"1", u"Administrator", u"ShowNames=1");
  SetCellByName(
      FindRowByText(context().TableGeneralParameters, u"Property", u"CountRowsPerOneCell"),
      u"Value", u"7");
  context().SetSessionTabProperty(u"Eve", u"", u"", u"CountRowsPerOnePieceData", u"25", u"");
  Dispatch({{u"login", u"Eve"}, {u"pwd", u"eve"}, {u"q", u"Menu"}});
  EXPECT_TRUE(std::filesystem::is_directory(Settings("Logins/Eve")));
  EXPECT_EQ(context().ShowNames, 1);
  EXPECT_EQ(context().ReadOnly, 1);  // free kind for a login that is no administrator
  EXPECT_EQ(context().CountRowsPerOnePieceData, 25);
  EXPECT_EQ(context().CountRowsPerOneCell, 7);
  EXPECT_EQ(context().LoginSessionsTable, GetLoginSessionsTable(context(), u"Eve"));
}

TEST_F(Dispatcher, LoginThatWouldLeaveItsFolderIsRefused) {
  for (const char16_t* login : {u"..", u"../Outside", u"a\\b"}) {
    AddLogin(login, u"pw", u"1", u"Browse", u"");
    Dispatch({{u"idq", u"S1"}, {u"login", login}, {u"pwd", u"pw"}, {u"q", u"Catalog.Goods"}});
    EXPECT_EQ(Text(), AStrToUtf8(UnsafeNameMessage(login)));
    EXPECT_TRUE(context().CurrrentLogin.empty());
    EXPECT_EQ(Calls(), "");
  }
  EXPECT_FALSE(std::filesystem::exists(Settings("Outside")));
  EXPECT_FALSE(std::filesystem::exists(folder_.parent_path() / "Outside"));
  EXPECT_FALSE(std::filesystem::exists(Settings("Logins/a")));
}

TEST_F(Dispatcher, TabOfTheQuestion) {
  Dispatch(Bob({{u"q", u"Menu"}}));
  const std::string first = AStrToUtf8(context().CurrentTab);
  EXPECT_FALSE(first.empty());
  EXPECT_EQ(Value("idps"), first);
  Dispatch(Bob({{u"q", u"Menu"}}));
  EXPECT_NE(AStrToUtf8(context().CurrentTab), first);
  Dispatch(Bob({{u"q", u"Menu"}, {u"idps", u"7"}}));
  EXPECT_EQ(AStrToUtf8(context().CurrentTab), "7");
  EXPECT_NE(context().CurrentTabProperties, nullptr);
}

TEST_F(Dispatcher, ParametersNoTableKeepsAreNotInterned) {
  Dispatch(Bob({{u"q", u"Menu"}}));
  const AStr tab = context().CurrentTab;
  const Params plain = Bob({{u"q", u"History"}, {u"idps", tab}});
  Dispatch(plain);
  SweepPassingStrings();  // so that no sweep falls due within the count
  const int64_t before = InternedLiveCount();
  // Names with nothing to keep, a refused login and an action nobody knows.
  Params passing = plain;
  passing.push_back({u"fresh-name-with-no-value", u""});
  passing.push_back({u"ch:fresh-group:fresh-key", u""});
  Dispatch(passing);
  EXPECT_EQ(AStrToUtf8(context().QuestionKind), "Menu");
  Dispatch({{u"login", u"fresh-login"}, {u"pwd", u"fresh-password"}, {u"idq", u"fresh-session"}});
  EXPECT_EQ(Text(), "User 'fresh-login' Not registered");
  // A quit naming sessions the login never had.
  Answer({{u"q", u"quit"}, {u"login", u"Bob"}, {u"fresh-session-id", u"delete"}});
  EXPECT_EQ(Text(), "quit");
  // One shaped like a moment that is none is looked up as the plain text it is.
  Answer({{u"q", u"quit"}, {u"login", u"Bob"}, {u"2024-99-99 99:99:99", u"delete"}});
  EXPECT_EQ(Text(), "quit");
  EXPECT_EQ(InternedLiveCount(), before);
  // A value the tab keeps is interned as before.
  passing.push_back({u"fresh-kept", u"fresh-value"});
  Dispatch(passing);
  EXPECT_EQ(InternedLiveCount(), before + 2);
}

TEST_F(Dispatcher, RecordedQuestionsInternNoParameterNames) {
  const Params plain = Admin({{u"q", u"Catalog.Goods"}, {u"idps", u"3"}});
  Answer(plain);
  ASSERT_TRUE(std::filesystem::exists(Settings("Logins/Administrator/History")));
  SweepPassingStrings();  // so that no sweep falls due within the count
  const int64_t before = InternedLiveCount();
  Params passing = plain;
  passing.push_back({u"another-fresh-name", u""});
  Answer(passing);
  EXPECT_EQ(InternedLiveCount(), before);
}

TEST_F(Dispatcher, SplitQuestionKind) {
  const struct {
    const char16_t* question;
    const char* kind;
    const char* name;
    const char* id;
  } cases[] = {
      {u"Catalog.Goods.id-1.x", "Catalog", "Goods", "id-1"},
      {u"Catalog.", "Catalog", "", ""},
      {u"Catalog", "Catalog", "", ""},
      {u".Goods", "", "Goods", ""},
  };
  for (const auto& c : cases) {
    context().Question = c.question;
    context().CurrentUniqueIdentifier = u"old";
    AStr kind, name;
    SplitQuestionKind(context(), kind, name);
    EXPECT_EQ(AStrToUtf8(kind), c.kind);
    EXPECT_EQ(AStrToUtf8(name), c.name);
    EXPECT_EQ(AStrToUtf8(context().CurrentUniqueIdentifier), c.id);
  }
}

TEST_F(Dispatcher, PageBuilderByKind) {
  const struct {
    const char16_t* q;
    const char* calls;
    const char* text;  // nullptr: the builder's name
    const char* kind;
  } cases[] = {
      // The home page of a configuration without synonym and version.
      {u"Menu", "", " - ", "Menu"},
      {u"History", "", "History of questions and answers", "History"},
      {u"Favorites", "", "Favorites", "Favorite"},
      {u"AllFunctions", "", "All functions  - ", "AllFunctions"},
      {u"Directories", "", "Directories (all)", "Directories"},
      {u"Catalog.", "", "Catalogs (all)", "Catalog"},
      {u"Report", "", "Reports (all)", "Report"},
      {u"Date", "", "Select date", "Date"},
      {u"Period", "", "Period selection", "Period"},
      {u"Type.String", "", "Select value type:", "Type"},
      {u"Module.FullTextSearch", "", "Management full-text search", "Module"},
      {u"Module.SAC", "", "SAC - Variants Parameters", "SAC"},
      {u"Module.ConsoleRequest", "", "", "Module"},
      {u"SAC.VS1", "", "No SAC settings found for VS1", "SAC"},
      {u"Directory.Films", "", "The directory is not set or is set incorrectly!", "Dir"},
      {u"About", "", "Common information", "About"},
      {u"Constant", "BuildConstantsPage", nullptr, "Constant"},
      {u"Constant.Rate", "BuildObjectFormPage(Constant)", nullptr, "Constant"},
      {u"Subsystem.Sales", "", "Composition subsystem 'Sales' empty or unavailable for this login",
       "Subsystem"},
      {u"Subsystem", "", "Subsystems (all)", "Subsystem"},
      {u"Module.EventLog", "BuildUsersPage(EventLog)", nullptr, "Module"},
      {u"Report.Sales", "", "In development - Report.Sales", "Report"},
      {u"Catalog.Goods", "BuildListFormPage(Catalog)", nullptr, "Catalog"},
      {u"Catalog.Goods.id-1", "BuildObjectFormPage(Catalog)", nullptr, "Catalog"},
      {u"", "", "Type not defined", ""},
  };
  for (const auto& c : cases) {
    Dispatch(Admin({{u"q", c.q}}));
    const std::string expected = c.text != nullptr ? c.text : Calls().substr(0, Calls().find('('));
    EXPECT_EQ(Calls(), c.calls) << AStrToUtf8(c.q);
    EXPECT_EQ(Text(), expected) << AStrToUtf8(c.q);
    EXPECT_EQ(AStrToUtf8(context().QuestionKind), c.kind) << AStrToUtf8(c.q);
  }
  Dispatch(Admin({{u"q", u"CommonModule.Tools"}}));
  // The module takes the main configuration's question as a variant question of "Cf".
  EXPECT_EQ(AStrToUtf8(context().Question), "SAC.Cf.CommonModule.Tools");
  Dispatch(Admin({{u"q", u"Menu"}}));
  EXPECT_EQ(Value("img"), "Cf");
}

TEST_F(Dispatcher, RightsAndLoginsPagesOnlyForAdministrators) {
  Dispatch(Admin({{u"q", u"Logins"}}));
  EXPECT_EQ(Calls(), "");
  EXPECT_EQ(Text().rfind("Setting up rights and logins : ", 0), 0u) << Text();
  EXPECT_EQ(Value("title"), "Setting up rights and logins");
  for (const char16_t* q : {u"Logins", u"Right", u"Module.SettingLogins"}) {
    Dispatch(Bob({{u"q", q}}));
    EXPECT_EQ(Text(), "Setting up rights and logins can only be done as an administrator!");
    EXPECT_EQ(Calls(), "");
  }
}

TEST_F(Dispatcher, AccessOfALoginThatIsNoAdministrator) {
  Dispatch(Bob({{u"q", u"Catalog.Goods"}}));
  EXPECT_EQ(Text(), "Catalog.Goods Not available to user Bob");
  EXPECT_EQ(Calls(), "");
  EXPECT_NE(Value("b:c"), "<absent>");

  // The profile Browse is read-only: a listed object is shown, never changed.
  Allow(u"Browse", u"Catalog", u"Goods");
  Dispatch(Bob({{u"q", u"Catalog.Goods"}}));
  EXPECT_EQ(Calls(), "BuildListFormPage(Catalog)");
  EXPECT_EQ(context().ReadOnly, 1);
  Allow(u"Browse", u"Document", u"", u"1");
  Dispatch(Bob({{u"q", u"Document.Sale"}}));
  EXPECT_EQ(Calls(), "BuildListFormPage(Document)");
  EXPECT_EQ(context().ReadOnly, 1);
  Dispatch({{u"idq", u"S1"}, {u"login", u"Carol"}, {u"pwd", u"carol"}, {u"q", u"Document.Sale"}});
  EXPECT_EQ(Calls(), "BuildListFormPage(Document)");
  EXPECT_EQ(context().ReadOnly, 1);

  // Once the profile may change data, an object listed without the read-only mark may be
  // changed; one granted read-only through its kind still not.
  SetCellByName(FindRowByText(context().TableRights, u"Description", u"Browse"), u"ReadOnly", u"");
  Dispatch(Bob({{u"q", u"Catalog.Goods"}}));
  EXPECT_EQ(context().ReadOnly, 0);
  Dispatch(Bob({{u"q", u"Document.Sale"}}));
  EXPECT_EQ(context().ReadOnly, 1);

  // Free kinds and the search history of the module are open to everyone.
  Dispatch(Bob({{u"q", u"History"}}));
  EXPECT_EQ(Text(), "History of questions and answers - Bob");
  Dispatch(Bob({{u"q", u"SAC"}, {u"view", u"HistorySearchs"}}));
  EXPECT_EQ(Text(), "Search history");
  Dispatch(Bob({{u"q", u"SAC"}}));
  EXPECT_EQ(Text(), "SAC. Not available to user Bob");
}

TEST_F(Dispatcher, ChoiceActionNeedsAnOwnerTab) {
  Dispatch(Bob({{u"q", u"Catalog.Goods"}, {u"idps", u"4"}, {u"action", u"Select"}}));
  EXPECT_EQ(Text(), "Error, TabOwner not defined on action Select");
  EXPECT_EQ(Calls(), "");
  // Without a tab there is no chooser, whatever the session-wide properties hold.
  context().SetSessionTabProperty(u"Bob", u"S1", u"", u"TabOwner", u"3", u"");
  Dispatch(Bob({{u"q", u"Catalog.Goods"}, {u"action", u"SelectType"}}));
  EXPECT_EQ(Text(), "Error, TabOwner not defined on action SelectType");
}

TEST_F(Dispatcher, ChooserOpenedByTheServerServesAsChoiceForm) {
  Allow(u"Browse", u"Document", u"Sale");
  // A tab shows a document with a field of type Catalog.Goods, which Bob may not list: the
  // field's chooser is not opened, since a choice form is answered without the rights check.
  Dispatch(Bob({{u"q", u"Document.Sale"}}));
  const AStr owner = context().CurrentTab;
  SetTabProperty(context().CurrentTabProperties, u"Client", u"", u"", u"Catalog", u"Goods");
  Dispatch(Bob({{u"q", u"Document.Sale"}, {u"idps", owner}, {u"action", u"select:Client"}}));
  EXPECT_EQ(context().CurrentTab, owner);
  EXPECT_EQ(context().FormListAsChoice, 0);
  EXPECT_EQ(Calls(), "BuildListFormPage(Document)");
  ASSERT_EQ(context().ErrorsTable->RowCount(), 1);
  EXPECT_EQ(AStrToUtf8((*context().ErrorsTable->rows)[0]->GetSByName(u"Error")),
            "Catalog.Goods Not available to user Bob");

  // Once Bob may read the goods, the chooser opens in a tab of its own.
  Allow(u"Browse", u"Catalog", u"Goods", u"1");
  Dispatch(Bob({{u"q", u"Document.Sale"}, {u"idps", owner}, {u"action", u"select:Client"}}));
  const AStr chooser = context().CurrentTab;
  EXPECT_NE(chooser, owner);
  EXPECT_EQ(context().FormListAsChoice, 1);
  EXPECT_EQ(Calls(), "BuildListFormPage(Catalog)");
  EXPECT_EQ(context().ReadOnly, 1);
  // The list of the chooser shows a row linked to a catalog item.
  const int64_t row = context().AddTabLink(u"List", u"Catalog", u"Goods", u"id-7")->index;

  // The chooser tab keeps serving (a next piece of the list) ...
  Dispatch(Bob({{u"idps", chooser}, {u"pdn:List", u"2"}}));
  EXPECT_EQ(Calls(), "BuildListFormPage(Catalog)");
  // ... and a choice goes back to the owner tab with the chosen row.
  Dispatch(Bob({{u"idps", chooser}, {u"action", u"Select"}, {u"ch:List:" + IntToAStr(row), u"1"}}));
  EXPECT_EQ(context().CurrentTab, owner);
  EXPECT_EQ(context().FormListAsChoice, 0);
  EXPECT_EQ(Calls(), "BuildListFormPage(Document)");
  EXPECT_EQ(AStrToUtf8(CellText(FindPropertyRow(context().CurrentTabProperties, u"Client"),
                                names::UI)),
            "id-7");
}

TEST_F(Dispatcher, PostedTabOwnerDoesNotSwitchTheRightsCheckOff) {
  // A tab that claims an owner by a posted TabOwner is checked like any other.
  Dispatch(Bob({{u"q", u"Catalog.Secret"}, {u"idps", u"5"}, {u"TabOwner", u"1"}}));
  EXPECT_EQ(Text(), "Catalog.Secret Not available to user Bob");
  EXPECT_EQ(context().FormListAsChoice, 0);

  // A granted chooser tab asked for another object loses its grant too.
  Allow(u"Browse", u"Document", u"Sale");
  Allow(u"Browse", u"Catalog", u"Goods", u"1");
  Dispatch(Bob({{u"q", u"Document.Sale"}}));
  const AStr owner = context().CurrentTab;
  SetTabProperty(context().CurrentTabProperties, u"Client", u"", u"", u"Catalog", u"Goods");
  Dispatch(Bob({{u"q", u"Document.Sale"}, {u"idps", owner}, {u"action", u"select:Client"}}));
  const AStr chooser = context().CurrentTab;
  ASSERT_EQ(context().FormListAsChoice, 1);
  // Bob loses the goods again; the chooser opened while he had them keeps serving.
  ValueTable* objects = GetRightsAccessibleObjects(context(), u"Browse");
  objects->DeleteRow(objects->RowCount() - 1);
  SetTabProperty(context().CurrentTabProperties, u"q", u"Catalog.Secret", u"", u"", u"");
  Dispatch(Bob({{u"idps", chooser}}));
  EXPECT_EQ(Text(), "Catalog.Secret Not available to user Bob");
  // And a chooser whose owner was changed by a posted value is no chooser any more.
  SetTabProperty(context().CurrentTabProperties, u"q", u"Catalog.Goods", u"", u"", u"");
  Dispatch(Bob({{u"idps", chooser}}));
  EXPECT_EQ(Calls(), "BuildListFormPage(Catalog)");
  Dispatch(Bob({{u"idps", chooser}, {u"TabOwner", u"9"}}));
  EXPECT_EQ(Text(), "Catalog.Goods Not available to user Bob");
}

TEST_F(Dispatcher, PeriodButtons) {
  Dispatch(Admin({{u"q", u"History"}, {u"idps", u"3"}}));
  context().SetSessionTabProperty(u"Administrator", u"S1", u"3", u"PeriodReport", u"2001",
                                  u"Period");
  Dispatch(Admin({{u"q", u"History"}, {u"idps", u"3"}, {u"action", u"spercm:PeriodReport"}}));
  const Type64 now = CurrentMoment();
  AStr type;
  EXPECT_EQ(AStrToUtf8(context().GetSessionTabPropertyAndType(u"Administrator", u"S1", u"3",
                                                              u"PeriodReport", type)),
            AStrToUtf8(FormatMomentAs(now, kFormYM)));
  EXPECT_EQ(AStrToUtf8(type), "Period");
  EXPECT_EQ(context().TabDataChanged, 1);
  EXPECT_TRUE(context().CurrentActions.empty());

  // The arrows shift the stored period by its own span.
  for (const auto& [action, stored, shifted] :
       {std::tuple{u"sperleft:PeriodReport", u"2024-03", "2024-02"},
        std::tuple{u"sperright:PeriodReport", u"2024-2", "2024-07-01 - 2024-09-30"},
        std::tuple{u"sperright:PeriodReport", u"2024-12-31", "2025-01-01"}}) {
    context().SetSessionTabProperty(u"Administrator", u"S1", u"3", u"PeriodReport", stored,
                                    u"Period");
    Dispatch(Admin({{u"q", u"History"}, {u"idps", u"3"}, {u"action", action}}));
    EXPECT_EQ(
        AStrToUtf8(context().GetSessionTabProperty(u"Administrator", u"S1", u"3", u"PeriodReport")),
        shifted)
        << AStrToUtf8(stored);
  }
}

TEST_F(Dispatcher, SelectionClearEmptiesTheTabValue) {
  Dispatch(Admin({{u"q", u"Catalog.Goods"}, {u"idps", u"3"}}));
  SetTabProperty(context().CurrentTabProperties, u"filter_Owner", u"-", u"some-id", u"Catalog",
                 u"Firms");
  Dispatch(Admin({{u"q", u"Catalog.Goods"},
                  {u"idps", u"3"},
                  {u"p:filter_Owner", u"x"},
                  {u"action", u"selclear:filter_Owner"}}));
  const ValueTreeRow* row = FindPropertyRow(context().CurrentTabProperties, u"filter_Owner");
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(AStrToUtf8(CellText(row, names::Value)), "");
  EXPECT_EQ(AStrToUtf8(CellText(row, names::UI)), "");
  EXPECT_EQ(AStrToUtf8(context().GetQuestionParameter(u"p:filter_Owner")), "");
  EXPECT_EQ(context().TabDataChanged, 1);
}

TEST_F(Dispatcher, RowLinks) {
  Dispatch(Admin({{u"q", u"Catalog.Goods"}, {u"idps", u"7"}}));
  ValueTable* tab7 = context().CurrentTabProperties;
  SetTabProperty(tab7, u"Row0", u"-", u"id-0", u"Catalog", u"Goods");
  const int64_t rowNumber = tab7->RowCount() - 1;
  Dispatch(Admin({{u"q", u"rt.7." + IntToAStr(rowNumber)}}));
  EXPECT_EQ(Calls(), "BuildObjectFormPage(Catalog)");
  EXPECT_EQ(AStrToUtf8(context().CurrentUniqueIdentifier), "id-0");
  ASSERT_EQ(context().LinksTable->RowCount(), 1);
  EXPECT_EQ(AStrToUtf8((*context().LinksTable->rows)[0]->GetSByName(u"Ref")),
            "q=Catalog.Goods.id-0");

  Dispatch(Admin({{u"q", u"rt.9.0"}}));
  EXPECT_EQ(Text(), "Not found link in tab rt.9.0");
  EXPECT_EQ(Calls(), "");
}

TEST_F(Dispatcher, ListActionBecomesTheView) {
  // "List" is a list view action: it becomes the view before the return from an object could
  // see it, so the object's tab shows its page with the view List.
  Dispatch(Admin({{u"q", u"Catalog.Goods.id-1"}}));
  const AStr objectTab = context().CurrentTab;
  Dispatch(Admin({{u"idps", objectTab}, {u"action", u"List"}}));
  EXPECT_EQ(context().CurrentTab, objectTab);
  EXPECT_EQ(AStrToUtf8(context().CurrrentView), "List");
  EXPECT_TRUE(context().CurrentActions.empty());
  EXPECT_EQ(Calls(), "BuildObjectFormPage(Catalog)");
}

TEST_F(Dispatcher, CloseOfATabularSectionShowsTheObject) {
  Dispatch(Admin({{u"q", u"Document.Sale.id-1:2-x"}, {u"action", u"Close"}}));
  EXPECT_EQ(AStrToUtf8(context().CurrentPage), "Page");
  EXPECT_EQ(AStrToUtf8(context().CurrentUniqueIdentifier), "id-1");
  EXPECT_EQ(Value("q"), "Document.Sale.id-1");
  EXPECT_EQ(Calls(), "BuildObjectFormPage(Document)");
}

TEST_F(Dispatcher, CheckedAndFormsViews) {
  // Without marked rows the view of the marked objects shows the list (the list page itself,
  // which the batch actions call directly).
  Dispatch(Admin({{u"q", u"Catalog.Goods"}, {u"view", u"Checked"}}));
  EXPECT_EQ(Calls(), "");
  EXPECT_EQ(Text(), "Catalog - ");

  // The list's form settings answer their own page and keep the tab on it.
  Dispatch(Admin({{u"q", u"Catalog.Goods"}, {u"view", u"Forms"}}));
  EXPECT_EQ(Calls(), "");
  EXPECT_EQ(Text(), "Setting up the list form Catalog.Goods for login Administrator");
  EXPECT_EQ(AStrToUtf8(context().CurrrentView), "Forms.ListForm");

  // An object has no form settings: the module answers nothing and the object form is shown,
  // without view, page and action.
  Dispatch(Admin({{u"q", u"Catalog.Goods.id-1"}, {u"action", u"Forms"}}));
  EXPECT_EQ(Calls(), "BuildObjectFormPage(Catalog)");
  EXPECT_TRUE(context().CurrrentView.empty());
  EXPECT_EQ(Value("view"), "<absent>");
}

// What the data side last received.
struct DataSideCall {
  AStr kind;
  AStr name;
  AStr showNames;
  AStr administrator;
} lastDataCall;

TEST_F(Dispatcher, DataRequestCarriesTheLoginFlags) {
  ServiceTableHook = [](ValueTable*, ValueTable*, AStrView kind, AStrView name, Array*,
                            Structure* request, ValueTable*) {
    lastDataCall = {AStr(kind), AStr(name), request->GetSIfKnown(u"ShowNames"),
                    request->GetSIfKnown(u"ThisAdministrator")};
  };
  Structure* request = new Map;
  InitMap(request);
  request->kind = KindStructure;
  context().ShowNames = 1;
  context().ThisAdministrator = 0;
  RunDataQuery(context(), nullptr, nullptr, u"Catalog", u"Goods", nullptr, request, nullptr);
  EXPECT_EQ(AStrToUtf8(lastDataCall.kind + u"." + lastDataCall.name), "Catalog.Goods");
  EXPECT_EQ(AStrToUtf8(lastDataCall.showNames), "1");
  EXPECT_EQ(AStrToUtf8(lastDataCall.administrator), "");
  context().ShowNames = 0;
  context().ThisAdministrator = 1;
  request->keys->values.Clear();
  request->values->values.Clear();
  RunDataQuery(context(), nullptr, nullptr, u"Catalog", u"Goods", nullptr, request, nullptr);
  EXPECT_EQ(AStrToUtf8(lastDataCall.showNames), "");
  EXPECT_EQ(AStrToUtf8(lastDataCall.administrator), "1");
  ServiceTableHook = nullptr;
  DeleteObject1C(request);
}

}  // namespace
