// The Common information page and the full-text search page, over the base of the program's own
// kinds and over a 1C infobase of the fake 1C: the rows, the connection text without its
// password, and the index commands only for a login that may change data.
#include "pages/about_page.h"

#include "datasource/infobase_1c.h"

#include <gtest/gtest.h>

#include "pages_test_support.h"
#include "support/fake_1c.h"
#include "web/session_tab_store.h"

using namespace kovra;
using kovra::testing::Fake1CServer;
using kovra::testing::PagesTest;

namespace {

TEST(ConnectionText, PasswordPartsAreLeftOutAndAWebUserSeesNoServerPath) {
  const struct {
    const char16_t* text;
    const char* whole;  // without the password, as an administrator sees it
    const char* shown;  // as anyone else sees it
  } cases[] = {
      {u"/bases/trade", "/bases/trade", "trade"},
      {u"Srvr=\"srv\";Ref=\"trade\";", "Srvr=\"srv\";Ref=\"trade\";", "Srvr=\"srv\";Ref=\"trade\";"},
      {u"Srvr=\"srv\";Ref=\"trade\";Usr=\"Bob\";Pwd=\"secret\"", "Srvr=\"srv\";Ref=\"trade\";Usr=\"Bob\"",
       "Srvr=\"srv\";Ref=\"trade\";Usr=\"Bob\""},
      {u"PWD=x;Srvr=srv", "Srvr=srv", "Srvr=srv"},
      {u"Srvr=srv; pwd = \"a;b\";Ref=r", "Srvr=srv;Ref=r", "Srvr=srv;Ref=r"},
      {u"Srvr=srv;Pwd", "Srvr=srv;Pwd", "Srvr=srv;Pwd"},  // no value, no password
      {u"File=\"/srv/bases/a;b\"; Usr=\"Bob\"; Pwd=\"x\"", "File=\"/srv/bases/a;b\"; Usr=\"Bob\"",
       "File=\"a;b\"; Usr=\"Bob\""},
      {u"file = /srv/bases/trade/", "file = /srv/bases/trade/", "file =\"trade\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(AStrToUtf8(c.text));
    EXPECT_EQ(AStrToUtf8(ConnectionTextWithoutPassword(c.text)), c.whole);
    EXPECT_EQ(AStrToUtf8(ShownConnectionText(c.text)), c.shown);
  }
}

using AboutPage = PagesTest;

TEST_F(AboutPage, RowsOfTheServedBase) {
  ValueTreeRow* directory = AppendTableRow(context().FileLibraryDirectories);
  directory->SetSByName(u"Path", u"/films");
  directory->SetSByName(u"FilterByExtentions", u"*.mkv");
  AppendTableRow(context().FileLibraryDirectories)->SetSByName(u"Path", u"/books");
  Answer(As(u"Administrator", {{u"q", u"About"}}));
  EXPECT_EQ(Text(), "Common information");
  const std::string page = Lines();
  for (const char* row : {"Directory of external files", "/films (*.mkv)", "/books",
                          "Moment of the start of work", "Count logins", "String connection",
                          "Count of connections", "Active sessions", "TradeConfiguration"}) {
    EXPECT_NE(page.find(row), std::string::npos) << row;
  }
  EXPECT_EQ(page.find("Catalog of external modules"), std::string::npos);
  EXPECT_TRUE(AnswerMentions("q=TestAllLinks"));
  EXPECT_EQ(Value("g:0"), "Code configuration: CMS");
}

// The same pages over a 1C infobase whose location holds a password.
class InfobasePages : public PagesTest {
 protected:
  void SetUp() override {
    PagesTest::SetUp();
    base_.Connect(0);
    folder_.Write("dump/Configuration.xml", "<MetaDataObject/>");
    folder_.Write("modules/MainModule.epf", "epf");
    base_.BaseKind = 1;
    base_.Path1C = u"Srvr=\"srv\";Ref=\"trade\";Pwd=\"hidden\"";
    base_.ModulesFolder = folder_.Path("modules") + u"/";
    base_.Connect(1);
    ASSERT_EQ(base_.Open, 1);
    // The logins of the new context.
    context().TableLogins->DeleteAllRows();
    AddLogin(u"Administrator", u"adm", u"1", u"Administrator", u"");
    WriteProfile(u"Indexers", {{u"Module", u"FullTextSearch"}});
    AddLogin(u"Ivan", u"", u"1", u"Indexers", u"");
    WriteProfile(u"Viewers", {{u"Module", u"FullTextSearch"}}, u"1");
    AddLogin(u"Vera", u"", u"1", u"Viewers", u"");
  }
  void TearDown() override {
    base_.Connect(0);
    PagesTest::TearDown();
  }
  Fake1CServer server_;
};

TEST_F(InfobasePages, IndexCommandsOnlyForALoginThatMayChangeData) {
  // A read-only login sees the state; an action it posts is not run.
  Answer(As(u"Vera", {{u"q", u"Module.FullTextSearch"}, {u"action", u"UpdateIndex"}}));
  EXPECT_EQ(Text(), "Management full-text search");
  EXPECT_EQ(server_.world().fullTextCalls, std::vector<std::string>{"IndexTrue"});
  EXPECT_EQ(Lines("b:").find("UpdateIndex"), std::string::npos);
  EXPECT_EQ(Value("g:0"), "Moment of index relevance: 2024-04-25 10:30:00");
  EXPECT_EQ(Value("g:1"), "Index update is not required");
  EXPECT_EQ(Value("title"), "Full text search");

  server_.world().fullTextCalls.clear();
  server_.world().indexTrueResult = AutomationValue::FromBool(false);
  Answer(As(u"Ivan", {{u"q", u"Module.FullTextSearch"}, {u"action", u"UpdateIndex"}}));
  EXPECT_EQ(server_.world().fullTextCalls, (std::vector<std::string>{"UpdateIndex", "IndexTrue"}));
  EXPECT_NE(Lines("b:").find("=UpdateIndex\n"), std::string::npos);
  EXPECT_NE(Lines("b:").find("=ClearIndex\n"), std::string::npos);
  EXPECT_EQ(Value("g:1"), "Index update required");
  server_.world().fullTextCalls.clear();
  Answer(As(u"Ivan", {{u"q", u"Module.FullTextSearch"}, {u"action", u"ClearIndex"}}));
  EXPECT_EQ(server_.world().fullTextCalls, (std::vector<std::string>{"ClearIndex", "IndexTrue"}));

  // The connection text never shows the password; the count is the main module's.
  Answer(As(u"Administrator", {{u"q", u"About"}}));
  EXPECT_TRUE(AnswerMentions("Srvr=\"srv\";Ref=\"trade\""));
  EXPECT_FALSE(AnswerMentions("hidden"));
  EXPECT_FALSE(AnswerMentions("Pwd="));
}

// The location of a file infobase is a folder of the server: whole for an administrator, by its
// own name for anyone else.
TEST_F(InfobasePages, AFileInfobaseIsNamedByItsFolderForAnyoneButAnAdministrator) {
  AddLogin(u"Ann", u"", u"1", u"Viewers", u"AllFunctions=1");
  base_.Path1C = u"File=\"/srv/bases/trade\";Usr=\"Bob\";Pwd=\"hidden\"";
  Answer(As(u"Ann", {{u"q", u"About"}}));
  EXPECT_EQ(Text(), "Common information");
  EXPECT_TRUE(AnswerMentions("File=\"trade\";Usr=\"Bob\"")) << Lines();
  EXPECT_FALSE(AnswerMentions("/srv/bases"));
  EXPECT_FALSE(AnswerMentions("hidden"));
  Answer(As(u"Administrator", {{u"q", u"About"}}));
  EXPECT_TRUE(AnswerMentions("File=\"/srv/bases/trade\";Usr=\"Bob\"")) << Lines();
  EXPECT_FALSE(AnswerMentions("hidden"));
}

TEST_F(AboutPage, FullTextPageWithoutAnInfobase) {
  Answer(As(u"Administrator", {{u"q", u"Module.FullTextSearch"}, {u"action", u"UpdateIndex"}}));
  EXPECT_EQ(Text(), "Management full-text search");
  EXPECT_EQ(Value("e:0"), "<absent>");
  EXPECT_EQ(Value("g:0"), "Moment of index relevance: 0001-01-01 00:00:00");
  EXPECT_EQ(Value("g:1"), "Index update required");
}

}  // namespace
