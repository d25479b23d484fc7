// The infobase users, active users and registration log pages over a fake data side, the logins
// made for marked infobase users with the names that must not become logins, and the same pages
// of a 1C infobase answered in process down to the fake main module.
#include "pages/users_page.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "data_pages_support.h"
#include "support/test_values.h"
#include "datasource/main_module_1c.h"
#include "runtime/password_digest.h"
#include "support/fake_1c.h"
#include "users/logins_rights.h"
#include "users/settings_store.h"
#include "users/store_names.h"
#include "web/page_helpers.h"

using namespace kovra;
using namespace kovra::testing;

namespace {

class UsersPage : public DataPagesTest {
 protected:
  AStr Build(const std::u16string& login, AStrView module, AStrView tab = u"4",
             const std::function<void(TWebContext&)>& setup = nullptr) {
    Prepare(login, u"Module", module, tab, setup);
    return BuildUsersPage(context(), module);
  }
  // "Description|ReadOnly|Rights|password is the default" of a login; "<absent>" when none.
  std::string LoginRow(const char16_t* name) {
    const ValueTreeRow* row = FindRowByText(context().TableLogins, u"Description", name);
    if (row == nullptr) return "<absent>";
    return AStrToUtf8(row->GetSByName(u"Description")) + "|" +
           AStrToUtf8(row->GetSByName(u"ReadOnly")) + "|" + AStrToUtf8(row->GetSByName(u"Rights")) +
           "|" + (row->GetSByName(u"Password") == PasswordDigest(DefaultAdministratorPassword)
                      ? "default"
                      : "own");
  }
};

TEST_F(UsersPage, ThreeModulesAndTheRegistrationLogPeriod) {
  const struct {
    const char16_t* module;
    const char* answer;
    const char* table;
  } cases[] = {{u"Users", "Users IB", "Table Users [ColumnUI=Name]\n"},
               {u"ActiveUsers", "Active users", "Table ActiveUsers [WithoutMarked=1]\n"},
               {u"EventLog", "Registration log",
                "Group GroupFilters [Grouping=Horizontal]\n"
                "Field filter_Date [WidthColumn=25;Title=Date]\n"
                "Table EventLog [WithoutMarked=1]\n"}};
  for (const auto& c : cases) {
    fakeData.calls.clear();
    EXPECT_EQ(AStrToUtf8(Build(u"Wes", c.module)), c.answer);
    EXPECT_EQ(Elements(), c.table);
    EXPECT_EQ(AStrToUtf8(context().PageTitle), c.answer);
    const DataCall* call = LastCall("User.");
    ASSERT_NE(call, nullptr);
    EXPECT_EQ(call->request, "ServiceTable=" + AStrToUtf8(c.module) + ";");
    EXPECT_EQ(call->columns, "");
  }
  // The log opens on today; its period goes to the data side as a filter.
  EXPECT_EQ(LastCall("User.")->filters, "Date = " + AStrToUtf8(TodayText()) + " Period  |");
  // A cleared period sends no filter and shows no filter group.
  SetTabProperty(context().GetTabPropertiesTable(kSession, u"4"), u"filter_Date", u"", u"",
                 u"Period", u"");
  fakeData.calls.clear();
  Build(u"Wes", u"EventLog");
  EXPECT_EQ(LastCall("User.")->filters, "");
  EXPECT_EQ(Elements(), "Table EventLog [WithoutMarked=1]\n");
  // Any other name builds nothing.
  EXPECT_EQ(AStrToUtf8(Build(u"Wes", u"Sessions")), "");
}

TEST_F(UsersPage, CommandAndActionOnlyForTheAdministrator) {
  fakeData.columns = u"Name,FullName";
  fakeData.rows = {{u"Ann", u"Ann <i>Lee</i>"}, {u"Ben", u"Ben"}};
  const auto markBoth = [](TWebContext& c) {
    SetTabProperty(c.CurrentTabProperties, u"Users", u"1", u"Ann", u"", u"");
    SetTabProperty(c.CurrentTabProperties, u"Users", u"1", u"Ben", u"", u"");
    c.CurrentActions = u"DefineLoginsForUsers";
  };
  // Not an administrator: no command, the action makes nothing.
  Build(u"Wes", u"Users", u"4", markBoth);
  EXPECT_EQ(CommandNames(), "Update");
  EXPECT_EQ(LoginRow(u"Ann"), "<absent>");
  // The link test sees the command but makes no login.
  Build(u"Administrator", u"Users", u"4", [&](TWebContext& c) {
    markBoth(c);
    c.ThisAdministrator = 2;
  });
  EXPECT_EQ(CommandNames(), "Update,DefineLoginsForUsers");
  EXPECT_EQ(LoginRow(u"Ann"), "<absent>");
  // The administrator: two marks, two logins, both tables saved.
  Build(u"Administrator", u"Users", u"4", markBoth);
  EXPECT_EQ(LoginRow(u"Ann"), "Ann|1|Guest|default");
  EXPECT_EQ(LoginRow(u"Ben"), "Ben|1|Guest|default");
  const std::string saved = folder_.Read("settings/TableLogins.sft");
  EXPECT_NE(saved.find("\r\nAnn\r\n"), std::string::npos);
  EXPECT_NE(saved.find("\r\nBen\r\n"), std::string::npos);
  EXPECT_TRUE(folder_.Exists("settings/TableRights.sft"));
  // The infobase's texts show as text.
  EXPECT_EQ(PageColumn(u"Users", u"FullName"), "Ann &lt;i&gt;Lee&lt;/i&gt;\nBen\n");
}

TEST_F(UsersPage, LoginsForMarkedUsers) {
  TableHolder users(NewValueTable(u"Name"));
  for (const char16_t* name : {u"Ann", u"Bob", u"a<b>", u"Administrator", u"Sub Administrator",
                               u"x/y", u" "}) {
    AppendTableRow(users)->SetSByName(u"Name", name);
  }
  Prepare(u"Administrator", u"Module", u"Users", u"4");
  // Bob exists with his own password and rights: he is reset.
  ValueTreeRow* bob = FindRowByText(context().TableLogins, u"Description", u"Bob");
  bob->SetSByName(u"ReadOnly", u"");
  const AStr administratorPassword =
      FindRowByText(context().TableLogins, u"Description", u"Administrator")->GetSByName(u"Password");

  // Nothing marked: nothing made, nothing saved.
  std::filesystem::remove(folder_.Native("settings/TableLogins.sft"));
  EXPECT_EQ(CreateLoginsForUsers(context(), users, {}), 0);
  EXPECT_FALSE(folder_.Exists("settings/TableLogins.sft"));

  // A mark as the page showed it (escaped) stands for the user's own name.
  EXPECT_EQ(CreateLoginsForUsers(context(), users, {u"Bob", u"a&lt;b&gt;"}), 2);
  EXPECT_EQ(LoginRow(u"Bob"), "Bob|1|Guest|default");
  EXPECT_EQ(LoginRow(u"a<b>"), "a<b>|1|Guest|default");
  EXPECT_EQ(ErrorRows(), "");

  // Every row: the names that must not be logins are skipped with a line each, the rest made.
  EXPECT_EQ(CreateLoginsForUsers(context(), users, {u"Ann", u"chall"}), 3);
  EXPECT_EQ(LoginRow(u"Ann"), "Ann|1|Guest|default");
  EXPECT_EQ(ErrorRows(),
            "No login is made for an infobase user named as an administrator - Administrator\n"
            "No login is made for an infobase user named as an administrator - Sub Administrator\n" +
                AStrToUtf8(UnsafeNameMessage(u"x/y")) + "\n"
                "An infobase user without a name gets no login\n");
  EXPECT_EQ(LoginRow(u"Sub Administrator"), "<absent>");
  EXPECT_EQ(FindRowByText(context().TableLogins, u"Description", u"Administrator")
                ->GetSByName(u"Password"),
            administratorPassword);
  EXPECT_NE(folder_.Read("settings/TableLogins.sft").find("\r\nAnn\r\n"), std::string::npos);

  // Only the administrator himself.
  context().ThisAdministrator = 2;
  EXPECT_EQ(CreateLoginsForUsers(context(), users, {u"Zoe"}), 0);
  EXPECT_EQ(LoginRow(u"Zoe"), "<absent>");
}

// The same pages of a 1C infobase: the question goes through the served base, the dispatcher,
// the data request and the main-module bridge to the fake main module.
class InfobaseUsers : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.ok());
    ModuleRegistry = &registry_;
    ServedBase = &base_;
    base_.SettingsFolder = folder_.Path("settings") + u"/";
    folder_.MakeFolder("settings");
    registry_.ConfigurationPath = folder_.Path("dump");
    folder_.Write("dump/Configuration.xml", "<MetaDataObject/>");
    folder_.Write("modules/MainModule.epf", "epf");
    base_.BaseKind = 1;
    base_.Path1C = u"/bases/trade";
    base_.ModulesFolder = folder_.Path("modules") + u"/";
    server_.world().onModuleMade = [](FakeMainModule& m) {
      m.methods[u"FillTableForListWithMeans1C"] = [&m](const AutomationArgs&) {
        const auto parameters = m.Table("TableParameterForListData");
        std::string service;
        for (size_t i = 0; i < parameters->rows.size(); ++i) {
          if (parameters->CellText(i, "Property") == "ServiceTable") {
            service = parameters->CellText(i, "Value");
          }
        }
        if (service == "Users") {
          auto list = m.NewTable("TableForListData", "Name,FullName");
          list->AddRow({Text("Ann"), Text("Ann Lee")});
          list->AddRow({Text("Ben"), Text("Ben Hur")});
        } else {
          auto list = m.NewTable("TableForListData", "Date,Event");
          list->AddRow({Text("2024-04-25 10:30:00"), Text("Login")});
        }
        return AutomationValue();
      };
    };
    base_.Connect(1);
    ASSERT_EQ(base_.Open, 1);
    // A new store's Administrator answers scrambled questions only; these questions are plain.
    SetCellByName(FindRowByText(context().TableLogins, u"Description", u"Administrator"), u"Deflate", u"");
  }
  void TearDown() override {
    base_.Connect(0);
    ServedBase = nullptr;
    ModuleRegistry = nullptr;
  }
  TWebContext& context() { return *CurrentWebContext; }
  void Ask(std::initializer_list<std::pair<const char16_t*, AStr>> pairs) {
    StringList question = {u"login", u"Administrator", u"pwd", DefaultAdministratorPassword};
    for (const auto& [name, value] : pairs) {
      question.push_back(name);
      question.push_back(value);
    }
    answer_.clear();
    base_.ProcessQuestion(question, answer_, u"101");
  }
  std::string Value(const std::string& name) const {
    for (size_t i = 0; i + 1 < answer_.size(); i += 2) {
      if (AStrToUtf8(answer_[i]) == name) return AStrToUtf8(answer_[i + 1]);
    }
    return "<absent>";
  }

  bool AnswerHolds(const std::string& text) const {
    for (size_t i = 1; i < answer_.size(); i += 2) {
      if (AStrToUtf8(answer_[i]) == text) return true;
    }
    return false;
  }

  TempFolder folder_;
  TModuleRegistry registry_;
  TDataBaseServer base_;
  Fake1CServer server_;
  StringList answer_;
};

TEST_F(InfobaseUsers, LoginsForTwoMarkedUsersAndTheLogsDateFilter) {
  Ask({{u"q", u"Module.Users"}});
  EXPECT_EQ(Value("a"), "Users IB");
  EXPECT_TRUE(AnswerHolds("Ann Lee"));
  EXPECT_TRUE(AnswerHolds("Determine logins for selected information security users based on data"));
  const AStr tab = Utf8ToAStr(Value("idps"));
  ValueTable* properties = context().GetTabPropertiesTable(u"101", tab);
  SetTabProperty(properties, u"Users", u"1", u"Ann", u"", u"");
  SetTabProperty(properties, u"Users", u"1", u"Ben", u"", u"");
  Ask({{u"q", u"Module.Users"}, {u"idps", tab}, {u"action", u"DefineLoginsForUsers"}});
  EXPECT_EQ(Value("e:c"), "<absent>");
  const std::string saved = folder_.Read("settings/TableLogins.sft");
  EXPECT_NE(saved.find("\r\nAnn\r\n"), std::string::npos);
  EXPECT_NE(saved.find("\r\nBen\r\n"), std::string::npos);

  Ask({{u"q", u"Module.EventLog"}});
  EXPECT_EQ(Value("a"), "Registration log");
  const auto filters = server_.world().LastModule()->Table("TableFiltersForListData");
  ASSERT_EQ(filters->rows.size(), 1u);
  EXPECT_EQ(filters->CellText(0, "Property"), "Date");
  EXPECT_EQ(filters->CellText(0, "Value"), AStrToUtf8(TodayText()));
  EXPECT_EQ(filters->CellText(0, "Type"), "Period");
}

}  // namespace
