// Running a question on the server: the in-process entry, the error record of a failed question
// (never the password), a lost 1C link and other failures of a 1C base, debugging on the site,
// and a login attacked with wrong passwords while everyone else is answered.
#include <gtest/gtest.h>

#include <algorithm>

#include "datasource/main_module_1c.h"
#include "runtime/date_text.h"
#include "runtime/password_digest.h"
#include "runtime/text_files.h"
#include "server_fixture.h"
#include "support/fake_1c.h"
#include "users/password_check.h"
#include "users/settings_store.h"
#include "web/session_tab_store.h"
#include "web/web_context.h"

using namespace kovra;
using namespace kovra::testing;

namespace {

// Asks questions through the window's in-process entry or by filling the relay client's question
// lines, and reads back what a failure leaves on disk.
class RunQuestionTest : public ServerWindowTest {
 protected:
  // A window over the program's own base, opened (search and check: no directories).
  TFormKovra& Opened() {
    TFormKovra& w = Make();
    // EXPECT and not ASSERT, since a fatal assertion of GoogleTest can stand only in a function
    // that returns void.
    EXPECT_EQ(w.ApplyModuleParameters(), 1);
    return w;
  }
  // Adds a row straight to the logins table of the current web context, so the base must be open
  // before this is called. The password goes in as its digest, the form the check compares with.
  void AddLogin(AStrView name, AStrView password) {
    ValueTreeRow* row = AppendTableRow(CurrentWebContext->TableLogins);
    SetCellByName(row, u"Description", name);
    SetCellByName(row, u"Password", PasswordDigest(password));
    SetCellByName(row, u"Includ", u"1");
    SetCellByName(row, u"Rights", u"Administrator");
  }
  // The lines of today's error record of a login (or session).
  StringList Record(const std::string& who) {
    // The first ten characters of the moment are its date, so all failures of one day go to the
    // same file and a second one is appended to the first.
    const AStr day = FormatMomentAs(CurrentMoment(), kFormYMDHMS).substr(0, 10);
    EncodedStringList list;
    list.defaultEncoding = TextEncoding::Utf8;
    LoadStringsFromFile(list, folder_.Path("program/Data/Logins/" + who + "/History/er-" + AStrToUtf8(day) + ".ini"));
    return list.lines;
  }
  static AStr Answer(const StringList& lines, AStrView name) {
    for (size_t i = 0; i + 1 < lines.size(); i += 2) {
      if (lines[i] == name) return lines[i + 1];
    }
    return u"<none>";
  }
  // The home page text: the description as the configuration's synonym, " - ", the title.
  AStr HomePage() { return EditOf(u"EditNameConf").Text() + u" - " + form().Base()->ProgramTitleWithVersion(); }
};

TEST_F(RunQuestionTest, TheInProcessEntryAnswersThroughTheRelayClientsLines) {
  TFormKovra& w = Opened();
  StringList answer;
  const AStr result = w.LocalQuery({u"login", u"Analyst", u"pwd", u"", u"q", u"Menu"}, answer, u"1");
  EXPECT_EQ(result, HomePage());
  EXPECT_EQ(Answer(answer, u"a"), HomePage());
  const TPhpExchange& relay = *w.Base()->PhpExchange;
  EXPECT_EQ(relay.AnswerLines, answer);
  EXPECT_EQ(relay.QuestionLines.size(), 6u) << "the question stays for the debug page";
  // The question lines left by the call above are run once more without being filled again.
  EXPECT_EQ(w.RunQuestion(u"1"), 3);
}

TEST_F(RunQuestionTest, AFailedQuestionIsRecordedWithoutThePassword) {
  TFormKovra& w = Opened();
  const TWebContext* context = CurrentWebContext;
  TPhpExchange& relay = *w.Base()->PhpExchange;
  // Nine lines make four pairs and one name too many: "action" is at index 8, so reading its value
  // at index 9 fails with "List index out of bounds (9)". The pair with the empty name is there to
  // show that the record leaves it out.
  relay.QuestionLines = {u"login", u"Bob", u"pwd", u"secret", u"", u"nameless", u"q", u"Menu", u"action"};
  EXPECT_EQ(w.RunQuestion(u"7"), -1);
  EXPECT_EQ(relay.ResultText, u"error: the server could not answer this question") << "the client is told plainly";
  EXPECT_TRUE(LoggedPart("List index out of bounds (9)")) << "the log keeps the reason";
  EXPECT_TRUE(relay.AnswerLines.empty());
  // Nothing reached the relay pass's login yet: the record goes to the folder "0".
  StringList record = Record("0");
  // One record is five lines: the moment in brackets, the login, the question, a dash and the
  // error. The counts of 10 and 5 further down rest on this.
  ASSERT_EQ(record.size(), 5u);
  // The moment takes 19 characters, and the two brackets make 21.
  EXPECT_EQ(record[0].size(), 21u);
  EXPECT_EQ(record[0].front(), u'[');
  EXPECT_EQ(record[0].back(), u']');
  // Three things of the question are missing here: the password pair, the pair without a name and
  // the "action" that had no value.
  EXPECT_EQ((StringList(record.begin() + 1, record.end())),
            (StringList{u"login=Bob", u"q=Menu", u"-", u"error=List index out of bounds (9)"}));
  EXPECT_EQ(CurrentWebContext, context) << "a base of the program's own kinds keeps its context";

  // The login of the relay question names the folder; a second failure is appended.
  w.CurrentLogin = u"Bob";
  w.RunQuestion(u"7");
  w.RunQuestion(u"7");
  // Two failures of five lines each; a file written anew each time would hold only 5.
  EXPECT_EQ(Record("Bob").size(), 10u);
  for (const AStr& line : Record("Bob")) EXPECT_EQ(line.find(u"secret"), AStr::npos);
  // Without a login the session names it; a name that would leave its folder writes nothing.
  w.CurrentLogin.clear();
  w.RunQuestion(u"8");
  EXPECT_EQ(Record("8").size(), 5u);
  // Taken as a folder below program/Data/Logins this name would lead two levels up, to
  // program/escape, which is the place checked below.
  w.CurrentLogin = u"../../escape";
  w.RunQuestion(u"8");
  EXPECT_TRUE(LoggedPart("The error record is not written: The name can not be used in a file path - ../../escape"));
  EXPECT_FALSE(folder_.Exists("program/escape"));
}

TEST_F(RunQuestionTest, AnswersOfTheLoginBeingDebuggedOnTheSiteEndWithTheDebugLines) {
  TFormKovra& w = Opened();
  CheckOf(u"CBDebugOnSite").SetChecked(true);
  EditOf(u"EditLoginDebugOnSite").SetText(u"Administrator");
  StringList answer;
  w.LocalQuery({u"login", u"Administrator", u"pwd", u"admin", u"q", u"Menu"}, answer, u"1");
  // Two lines must be there before the last two are compared, otherwise end() - 2 would point
  // before the start of the list.
  ASSERT_GE(answer.size(), 2u);
  EXPECT_EQ((StringList(answer.end() - 2, answer.end())), (StringList{u"debug", u"1"}));
  w.LocalQuery({u"login", u"", u"q", u"Menu"}, answer, u"1");  // a Guest question
  // A Guest question has an empty login, which differs from "Administrator", so the debug lines
  // must not follow it.
  EXPECT_EQ(std::find(answer.begin(), answer.end(), u"debug"), answer.end());
  // An empty name in this field matches the empty login of a Guest, so the same question that was
  // answered without debug lines now gets them.
  EditOf(u"EditLoginDebugOnSite").SetText(u"");
  w.LocalQuery({u"login", u"", u"q", u"Menu"}, answer, u"1");
  ASSERT_GE(answer.size(), 2u);
  EXPECT_EQ((StringList(answer.end() - 2, answer.end())), (StringList{u"debug", u"1"}));
}

TEST_F(RunQuestionTest, WrongPasswordsOfOneLoginNeverStopTheServerForEveryoneElse) {
  // The exchange runs (the base opened by its start), then Bob gets a login.
  TFormKovra& w = Make();
  CheckOf(u"CBConnect").SetChecked(true);
  ASSERT_EQ(w.Base()->Open, 1);
  // The login is added after the exchange has started, since starting opens the base and with it
  // the context whose table takes the row.
  AddLogin(u"Bob", u"bob");
  int refused = 0;
  int counted = 0;
  // Only the start of the message is compared, as the time left to wait follows it and changes.
  const AStr pause = u"Too many failed passwords for 'Bob': try again in ";
  for (int i = 0; i < 60; ++i) {
    StringList answer;
    const AStr result = w.LocalQuery({u"login", u"Bob", u"pwd", u"guess" + IntToAStr(i), u"q", u"Menu"}, answer, u"1");
    // An attempt has two possible outcomes. During a pause it is refused with the pause message;
    // otherwise the password is checked and found wrong.
    if (result.starts_with(pause)) {
      ++refused;
    } else {
      EXPECT_EQ(result, u"Invalid password") << i;
      ++counted;
    }
  }
  EXPECT_GE(counted, 3) << "three failures in a row are taken as they come";
  EXPECT_GT(refused, 0) << "then the login's checks pause";
  // Refused attempts add nothing to the failure count: it equals the number of passwords that were
  // really checked, not the 60 that were sent.
  EXPECT_EQ(CurrentWebContext->FailedPasswordCount, counted);
  StringList answer;
  // Even the right password is refused during the pause, so the pause is decided before the
  // password is looked at. The next question shows that it holds for Bob alone.
  EXPECT_TRUE(w.LocalQuery({u"login", u"Bob", u"pwd", u"bob", u"q", u"Menu"}, answer, u"1").starts_with(pause));
  EXPECT_EQ(w.LocalQuery({u"login", u"Analyst", u"pwd", u"", u"q", u"Menu"}, answer, u"1"), HomePage());
  EXPECT_EQ(w.Base()->Open, 1);
  EXPECT_TRUE(CheckOf(u"CBConnect").Checked());
  EXPECT_TRUE(LoggedPart("Error! max errors pwd - the checks of 'Bob' pause after every further failure"));
}

// ---- A 1C infobase ----

class RunQuestion1C : public RunQuestionTest {
 protected:
  // The folders and the settings file are written before the window is made, because the window
  // reads its settings while it is being made. Com1C83 in the file gives base kind 1.
  TFormKovra& Opened1C() {
    folder_.Write("dump/Configuration.xml", "<MetaDataObject/>");
    folder_.Write("modules/MainModule.epf", "epf");
    folder_.Write("program/Kovra.ini", "[Setting]\r\nCBTypeBase=Com1C83\r\nEditPathCms=" +
                                           folder_.Native("dump") + "\r\nEdit1CPath=/bases/trade\r\n"
                                           "Edit1CPathModules=" + folder_.Native("modules") + "\r\n");
    TFormKovra& w = Make();
    EXPECT_EQ(w.Base()->BaseKind, 1);
    EXPECT_EQ(w.ApplyModuleParameters(), 1);
    EXPECT_TRUE(LoggedLine("Catalog of external modules  - " + folder_.Native("modules") + "/"));
    // The in-process client's question: no login check.
    w.Base()->OwnQuestionMark = 2;
    return w;
  }
  // The mark is taken back while the window still exists, since the fixture's own TearDown
  // destroys it. The check for null covers a test that failed before it had a window.
  void TearDown() override {
    if (form_ && form_->Base()) form_->Base()->OwnQuestionMark = 0;
    RunQuestionTest::TearDown();
  }
  // Answering this question calls ReturnNameTSByNumber in the 1C module, which is where both tests
  // plant their failure.
  const StringList kClose = {u"login", u"Administrator", u"q", u"Document.Sale.id-1:2-x", u"action", u"Close"};
  // TearDown destroys the window before the members of the fixture go, so the fake server is still
  // there while the window closes its base.
  Fake1CServer server_;
};

TEST_F(RunQuestion1C, ALostLinkClosesTheBaseAndStopsTheExchange) {
  TFormKovra& w = Opened1C();
  CheckOf(u"CBConnect").SetChecked(true);
  // The failure is planted in the module made last, the one the opened base uses, so this must
  // come after the opening.
  server_.world().LastModule()->failing[u"ReturnNameTSByNumber"] = kLostLink1C;
  StringList answer;
  EXPECT_EQ(w.LocalQuery(kClose, answer, u"1"), u"error: the server could not answer this question");
  EXPECT_EQ(w.Base()->Open, 0);
  EXPECT_EQ(CurrentWebContext, nullptr);
  EXPECT_FALSE(CheckOf(u"CBConnect").Checked());
  EXPECT_TRUE(LoggedLine("Connection with 1C is lost."));
  EXPECT_EQ(Record("0").back(), u"error=Failure when calling a procedure remotely");
}

TEST_F(RunQuestion1C, AnotherFailureOpensAFreshMainModule) {
  TFormKovra& w = Opened1C();
  CheckOf(u"CBConnect").SetChecked(true);
  server_.world().LastModule()->failing[u"ReturnNameTSByNumber"] = u"Ошибка\r\nв модуле";
  // Counted after the opening, so the difference of 1 below is the fresh module alone and not the
  // one the base was opened with.
  const int made = FakeMainModule::made;
  StringList answer;
  EXPECT_EQ(w.LocalQuery(kClose, answer, u"1"), u"error: the server could not answer this question");
  EXPECT_EQ(FakeMainModule::made, made + 1);
  EXPECT_EQ(w.Base()->Open, 1);
  EXPECT_NE(CurrentMainModule1C, nullptr);
  EXPECT_TRUE(CheckOf(u"CBConnect").Checked());
  // The line break in the error text is written as "<CRLF>", which keeps the error on one line of
  // a record that is read line by line.
  EXPECT_EQ(Record("0").back(), u"error=Ошибка<CRLF>в модуле");
}

}  // namespace
