// The server's question processing: questions from outside end to end (relay lines and the
// in-process client through the answer engine to answer lines), the login tests and their
// refusals, the escapes of values, the session ids, answer files, the ini answers on the relay
// site, internal questions and the clearing of shared-folder sessions.
#include <gtest/gtest.h>

#include <filesystem>
#include <tuple>

#include "datasource/question_lines.h"
#include "datasource/relay_replies.h"
#include "runtime/date_text.h"
#include "runtime/exception.h"
#include "runtime/unique_strings.h"
#include "key_files.h"
#include "served_base_fixture.h"
#include "support/test_relay.h"
#include "web/page_builder_hook.h"

using namespace kovra;
using kovra::testing::KeyFiles;
using kovra::testing::ServedBaseTest;
using kovra::testing::TestRelay;

namespace {

using QuestionProcessing = ServedBaseTest;

StringList Lines(std::initializer_list<const char16_t*> lines) {
  StringList list;
  for (const char16_t* line : lines) list.emplace_back(line);
  return list;
}

// The answer text of the home page of the base the fixture opens: the configuration's name (the
// mode "SAC", it has no synonym), " - " and its version, the program's title.
std::string HomePage(const TDataBaseServer& base) {
  return "SAC - " + AStrToUtf8(base.ProgramTitleWithVersion());
}

// ---- End to end ----

TEST_F(QuestionProcessing, RelayQuestionOfACheckedLoginIsAnsweredWithTheMenu) {
  Open();
  // The lines as the relay hands them over: one group of "?action=queries".
  StringList reply = Lines({u"8", u"1234567", u"login", u"Bob", u"pwd", u"bob", u"q", u"Menu"});
  std::vector<RelayGroup> groups;
  ASSERT_EQ(ParseRelayGroups(reply, groups), 1);
  TPhpExchange& relay = *base_.PhpExchange;
  relay.QuestionLines = groups[0].lines;
  const AStr result = base_.ProcessQuestion(relay.QuestionLines, relay.AnswerLines, groups[0].idq);

  EXPECT_EQ(AStrToUtf8(result), HomePage(base_));
  EXPECT_EQ(PairValue(relay.AnswerLines, u"q"), "Menu");
  EXPECT_EQ(PairValue(relay.AnswerLines, u"a"), HomePage(base_));
  EXPECT_EQ(PairValue(relay.AnswerLines, u"img"), "Cf");
  EXPECT_NE(PairValue(relay.AnswerLines, u"idps"), "<none>");
  EXPECT_NE(PairValue(relay.AnswerLines, u"g:t"), "<none>");  // the page's form tree
  EXPECT_EQ(relay.AnswerLines.size() % 2, 0u);
  EXPECT_EQ(context().CurrrentLogin, u"Bob");
  EXPECT_EQ(context().CurrentSession, u"1234567");
  EXPECT_EQ(base_.LastQuestionKind, u"Menu");

  // The same question with a wrong password is answered by the engine's refusal.
  relay.QuestionLines[3] = u"wrong";
  EXPECT_EQ(AStrToUtf8(base_.ProcessQuestion(relay.QuestionLines, relay.AnswerLines, u"1234567")),
            "Invalid password");
}

TEST_F(QuestionProcessing, InProcessMenuIsAnsweredAndLeavesTheServedBaseAsItWas) {
  Open();
  base_.QuestionCompressed = 0;
  StringList question = Lines({u"q", u"Menu"});
  StringList answer = Lines({u"stale"});
  const AStr result = base_.RunInProcessQuestion(question, answer, u"1", 0);
  EXPECT_EQ(AStrToUtf8(result), HomePage(base_));
  EXPECT_EQ(PairValue(answer, u"a"), HomePage(base_));
  EXPECT_EQ(context().CurrrentLogin, u"Administrator");  // the program's own question
  EXPECT_EQ(base_.OwnQuestionMark, 0);

  // A scrambling client: its setting marks the menu's result, and stays the client's.
  const AStr shared = base_.SharedFolder;
  EXPECT_EQ(AStrToUtf8(base_.RunInProcessQuestion(question, answer, u"1", 1)),
            HomePage(base_) + ", Session=1");
  EXPECT_EQ(base_.QuestionCompressed, 0);
  EXPECT_EQ(base_.OwnQuestionMark, 0);
  EXPECT_EQ(base_.SharedFolder, shared);

  // Also when the question raises.
  StringList odd = Lines({u"q", u"Menu", u"login"});
  EXPECT_THROW(base_.RunInProcessQuestion(odd, answer, u"1", 1), Exception);
  EXPECT_EQ(base_.QuestionCompressed, 0);
  EXPECT_EQ(base_.OwnQuestionMark, 0);

  base_.Connect(0);
  EXPECT_EQ(AStrToUtf8(base_.RunInProcessQuestion(question, answer, u"1", 0)),
            "Error! Local DB not access");
  EXPECT_TRUE(answer.empty());
}

// ---- Login tests ----

TEST_F(QuestionProcessing, LoginRefusals) {
  Open();
  const std::vector<std::tuple<StringList, const char*>> cases = {
      {Lines({}), "Error! login empty"},
      {Lines({u"q"}), "Error! login empty"},
      {Lines({u"q", u"Menu"}), "Error! login empty"},
      {Lines({u"", u"Bob", u"q", u"Menu"}), "Error! login empty"},
      {Lines({u"login", u"Nobody", u"q", u"Menu"}), "Error! login not found"},
      {Lines({u"login", u"bob", u"q", u"Menu"}), "Error! login not found"},
      {Lines({u"login", u"Dave", u"pwd", u"dave", u"q", u"Menu"}), "Error! login disable"},
      {Lines({u"login", u"Carol", u"pwd", u"carol", u"q", u"Menu"}),
       "Error! file compression required"},
      {Lines({u"login", u"Bob", u"pwd", u"bob", u"q", u"MenuCry"}),
       "Error! file compression not required"},
  };
  for (auto [question, refusal] : cases) {
    StringList answer = Lines({u"stale"});
    EXPECT_EQ(AStrToUtf8(base_.ProcessQuestion(question, answer, u"1234567")), refusal);
    EXPECT_TRUE(answer.empty());
  }
}

TEST_F(QuestionProcessing, MenuCryOfAScramblingLoginGetsItsPairsInTheClear) {
  Open();
  StringList question = Lines({u"login", u"Carol", u"pwd", u"carol", u"q", u"MenuCry"});
  StringList answer;
  EXPECT_EQ(AStrToUtf8(base_.ProcessQuestion(question, answer, u"1234567")),
            HomePage(base_) + ", Session=1234567");
  EXPECT_EQ(PairValue(answer, u"q"), "Menu");
  ASSERT_GE(answer.size(), 4u);
  // The clear pairs are followed by the marker and the checksum of no scrambled text; without
  // key data the checksum line is the key error.
  EXPECT_EQ(answer[answer.size() - 2], u"cryptcrc");
  EXPECT_EQ(answer.back(), u"Error! DefineDataForCrypt");
  EXPECT_EQ(base_.QuestionCompressed, 1);
}

TEST_F(QuestionProcessing, ScrambledQuestionThatCannotBeDecodedIsRefused) {
  Open();
  StringList question = Lines({u"cryptcrc", u"000000DA", u"0061006200D000A0"});
  StringList answer;
  EXPECT_EQ(AStrToUtf8(base_.ProcessQuestion(question, answer, u"1234567")),
            "Error! DecryptStrings");
  EXPECT_EQ(answer, Lines({u"a", u"Error! DecryptStrings"}));
}

TEST_F(QuestionProcessing, FailedPasswordsAboveFiftyDoNotStopTheAnswering) {
  Open();
  StringList question = Lines({u"q", u"Menu"});
  StringList answer;
  context().FailedPasswordCount = 51;
  EXPECT_EQ(AStrToUtf8(base_.RunInProcessQuestion(question, answer, u"1", 0)), HomePage(base_));
  EXPECT_FALSE(answer.empty());
}

// ---- Question and answer lines ----

TEST_F(QuestionProcessing, QuestionPairsBecomeParametersAfterTheTransportsSessionWhichTheyCannotReplace) {
  Open();
  StringList question = Lines({u"login", u"Bob", u"pwd", u"bob", u"idq", u"999", u"q", u"Menu",
                               u"note", u"a<CRLF>b<AMPE>c", u"", u"skipped"});
  StringList answer;
  base_.ProcessQuestion(question, answer, u"1234567");
  const ValueList* parameters = context().QuestionParameters;
  ASSERT_GE(parameters->Count(), 5);
  EXPECT_EQ(parameters->presentations[0], u"idq");
  EXPECT_EQ(parameters->values[0], u"1234567");
  EXPECT_EQ(parameters->presentations[3], u"q");
  EXPECT_EQ(context().GetQuestionParameter(u"note"), u"a\r\nb&c");
  EXPECT_EQ(StringListIndexOf(parameters->values, u"skipped"), -1);
  // A posted session id never puts the question into another session, scrambled or not.
  EXPECT_EQ(StringListIndexOf(parameters->values, u"999"), -1);
  EXPECT_EQ(context().CurrentSession, u"1234567");
  base_.SetCompressionFile(KeyFiles::Get().Full());
  base_.SessionLogins[u"4711"] = u"Carol";
  StringList scrambled = {u"cryptcrc", u""};
  scrambled[1] = base_.EncryptStrings({u"idq", u"999", u"q", u"Menu"}, scrambled, u"4711");
  base_.ProcessQuestion(scrambled, answer, u"4711");
  EXPECT_EQ(StringListIndexOf(context().QuestionParameters->values, u"999"), -1);
  EXPECT_EQ(context().CurrentSession, u"4711");
  // A question of the program itself has no transport's session: it names its own.
  StringList own = Lines({u"idq", u"999", u"q", u"Menu"});
  base_.RunInProcessQuestion(own, answer, u"", 0);
  EXPECT_EQ(context().CurrentSession, u"999");
}

TEST_F(QuestionProcessing, NoLineBreakInsideAnAnswerValueShiftsThePairs) {
  Open();
  context().HeaderOrg = u"x\r\ny\nz\rw";
  context().HeaderConf = u"";  // an empty value is not transmitted
  StringList question = Lines({u"q", u"infobase.ini"});
  StringList answer;
  base_.RunInProcessQuestion(question, answer, u"1", 0);
  EXPECT_EQ(PairValue(answer, u"org"), "x<CRLF>y<CRLF>z<CRLF>w");
  EXPECT_EQ(PairValue(answer, u"conf"), "<none>");
  // Read back as the receivers read lines, every pair is still a pair.
  StringList read;
  SetStringListText(read, StringListText(answer));
  EXPECT_EQ(read, answer);
}

TEST_F(QuestionProcessing, OnlyDigitSessionIdsAreTaken) {
  Open();
  StringList question = Lines({u"login", u"Bob", u"pwd", u"bob", u"q", u"Menu"});
  for (const char16_t* id : {u"../1", u"12a", u"1 2", u"-1", u"1\r\n2", u"１２"}) {
    StringList answer = Lines({u"stale"});
    EXPECT_EQ(AStrToUtf8(base_.ProcessQuestion(question, answer, id)),
              "Error! session id is not a number");
    EXPECT_TRUE(answer.empty());
  }
  StringList answer;
  EXPECT_EQ(AStrToUtf8(base_.ProcessQuestion(question, answer, u"000123")), HomePage(base_));
}

TEST_F(QuestionProcessing, OddLinesRaiseTheListIndexError) {
  Open();
  StringList question = Lines({u"login", u"Bob", u"q"});
  StringList answer;
  try {
    base_.ProcessQuestion(question, answer, u"7");
    ADD_FAILURE() << "no exception";
  } catch (const Exception& error) {
    EXPECT_EQ(AStrToUtf8(error.Message()), "List index out of bounds (3)");
  }
}

TEST_F(QuestionProcessing, ClosedBaseAnswersNothing) {
  StringList question = Lines({u"q", u"Menu"});
  StringList answer;
  EXPECT_EQ(AStrToUtf8(base_.ProcessQuestion(question, answer, u"1")),
            "Error! Local DB not access");
  EXPECT_TRUE(answer.empty());
}

// ---- Answer files ----

class AnswerFiles : public ServedBaseTest {
 protected:
  void SetUp() override {
    ServedBaseTest::SetUp();
    ASSERT_TRUE(relay_.Running());
    folder_.Write("local/report.txt", "report bytes");
    folder_.Write("local/other.txt", "other bytes");
  }
  void TearDown() override {
    PageBuilderHook = nullptr;
    ServedBaseTest::TearDown();
  }
  void StartRelay() {
    TPhpExchange& relay = *base_.PhpExchange;
    relay.RelayAddress = Utf8ToAStr(relay_.RelayAddress());
    relay.Timeouts.connectMs = 2000;
    relay.Timeouts.totalMs = 3000;
    ASSERT_EQ(relay.ConnectPhp(), 1);
  }
  void PutFiles() {
    ValueList* files = context().AnswerFiles;
    files->Clear();
    files->Add(folder_.Path("local/report.txt"), u"file:dl/report.txt");  // never sent
    files->Add(folder_.Path("local/report.txt"), u"dl/report.txt");
    files->Add(folder_.Path("local/other.txt"), u"../escape.txt");  // outside the shared folder
    files->Add(folder_.Path("local/other.txt"), u"plain.txt");      // no folder: not sent
    files->Add(u"", u"old/gone.txt");                               // to delete
  }
  TestRelay relay_;
};

TEST_F(AnswerFiles, IntoTheSharedFolderNeverLeavingIt) {
  Open();
  PutFiles();
  base_.TransferAnswerFiles(1);
  EXPECT_EQ(folder_.Read("shared/dl/report.txt"), "report bytes");
  EXPECT_FALSE(folder_.Exists("escape.txt"));
  EXPECT_FALSE(folder_.Exists("shared/plain.txt"));
  EXPECT_FALSE(folder_.Exists("shared/file:dl"));
  EXPECT_TRUE(LoggedLine("not done DelFilesOnPublicDir=" + folder_.Native("shared/old/gone.txt")));
}

TEST_F(AnswerFiles, ToTheRelaySiteWithTheDeleteList) {
  Open();
  StartRelay();
  PutFiles();
  base_.TransferAnswerFiles(2);
  EXPECT_EQ(relay_.File("dl/report.txt").value_or("<none>"), "report bytes");
  EXPECT_EQ(relay_.File("delfiles.ini").value_or("<none>"), "old/gone.txt\r\n");
  EXPECT_FALSE(relay_.File("plain.txt").has_value());
}

TEST_F(AnswerFiles, TheSessionIdChoosesWhereTheFilesOfAnAnswerGo) {
  Open();
  StartRelay();
  const std::vector<std::pair<const char16_t*, std::string>> sessions = {
      {u"1", "one.txt"}, {u"123456", "six.txt"}, {u"1234567", "seven.txt"}};
  // The constants page (a page builder still standing in) is open to a login with all functions.
  SetCellByName(FindRowByText(context().TableLogins, u"Description", u"Bob"), u"Properties",
                u"AllFunctions=1");
  for (const auto& [session, name] : sessions) {
    folder_.Write("local/" + name, name);
    const AStr path = folder_.Path("local/" + name);
    const AStr siteName = u"dl/" + Utf8ToAStr(name);
    PageBuilderHook = [path, siteName](TWebContext& c, AStrView, AStrView) {
      c.AnswerFiles->Add(path, siteName);
      return AStr(u"page");
    };
    StringList question = Lines({u"login", u"Bob", u"pwd", u"bob", u"q", u"Constant"});
    StringList answer;
    base_.ProcessQuestion(question, answer, session);
  }
  EXPECT_FALSE(folder_.Exists("shared/dl/one.txt"));
  EXPECT_FALSE(relay_.File("dl/one.txt").has_value());
  EXPECT_EQ(folder_.Read("shared/dl/six.txt"), "six.txt");
  EXPECT_EQ(relay_.File("dl/seven.txt").value_or("<none>"), "seven.txt");
  EXPECT_FALSE(folder_.Exists("shared/dl/seven.txt"));
}

TEST_F(AnswerFiles, ClosingTheBaseSendsTheRelayItsDeleteList) {
  Open();
  StartRelay();
  ValueTreeRow* cached = AppendTableRow(context().SiteFileCache);
  SetCellByName(cached, u"FileNameOnSite", u"dl/kept.txt");
  base_.SessionLogins[u"77"] = u"Carol";
  base_.Connect(0);
  EXPECT_EQ(base_.Open, 0);
  EXPECT_EQ(CurrentWebContext, nullptr);
  EXPECT_TRUE(base_.SessionLogins.empty());
  EXPECT_EQ(relay_.File("delfiles.ini").value_or("<none>"), "dl/kept.txt\r\n");
  EXPECT_TRUE(folder_.Exists("settings/TableLogins.sft"));
  // Closing a closed base does nothing.
  relay_.ClearRequests();
  base_.Connect(0);
  EXPECT_TRUE(relay_.Requests().empty());
}

// ---- The ini answers on the relay site ----

TEST_F(AnswerFiles, IniAnswersArePostedOnlyWhileTheExchangeRuns) {
  Open();
  EXPECT_EQ(base_.UpdateIniFileOnSite(u"infobase.ini", u"Kovra"), 0);
  EXPECT_TRUE(LoggedLine("To update the ini files, you need to start the exchange."));

  StartRelay();
  context().HeaderPath = u"/bases/main";
  EXPECT_EQ(base_.UpdateIniFileOnSite(u"infobase.ini", u"Kovra"), 1);
  const std::string posted = relay_.File("infobase.ini").value_or("");
  EXPECT_EQ(posted.rfind("typedb\r\nKovra\r\nprog\r\n", 0), 0u) << posted;
  EXPECT_NE(posted.find("path\r\n/bases/main\r\n"), std::string::npos);
  EXPECT_EQ(base_.OwnQuestionMark, 0);

  // Logins offered for logging in: the enabled ones that need no scrambling.
  EXPECT_EQ(base_.UpdateIniFileOnSite(u"logins.ini", u""), 1);
  const std::string logins = relay_.File("logins.ini").value_or("");
  EXPECT_NE(logins.find("Bob\r\n"), std::string::npos);
  EXPECT_EQ(logins.find("Carol"), std::string::npos);

  // No login to offer is a valid list: nothing is posted.
  for (int64_t i = 0; i < context().TableLogins->RowCount(); ++i) {
    SetCellByName((*context().TableLogins->rows)[static_cast<size_t>(i)], u"Includ", u"");
  }
  relay_.ClearRequests();
  EXPECT_EQ(base_.UpdateIniFileOnSite(u"logins.ini", u""), 1);
  EXPECT_TRUE(relay_.Requests().empty());

  relay_.SetAccessKey("the key");
  base_.PhpExchange->AccessKey = u"another key";
  EXPECT_EQ(base_.UpdateIniFileOnSite(u"infobase.ini", u"Kovra"), 0);
}

// ---- Internal questions, the context's messages, shared-folder sessions ----

TEST_F(QuestionProcessing, InternalQuestionsAreLogged) {
  Open();
  context().HeaderProg = u"Kovra-test";
  base_.RunInternalQuestion(0, u"q=infobase.ini");
  EXPECT_TRUE(LoggedLine("Answer - "));
  LogClear();
  base_.RunInternalQuestion(1, u"q=infobase.ini&=x&plain");
  const std::vector<std::string> lines = Logged();
  ASSERT_GE(lines.size(), 5u);
  EXPECT_EQ(lines[0], "*******************");
  EXPECT_EQ(lines[1], "Validation Query - q=infobase.ini&=x&plain");
  EXPECT_EQ(lines[2], "Validation Anwswer - ");
  EXPECT_EQ(lines[3], "prog");
  EXPECT_EQ(lines[4], "Kovra-test");
  EXPECT_EQ(base_.OwnQuestionMark, 0);
  EXPECT_EQ(base_.InternalQuestionLines.lines,
            Lines({u"login", u"Administrator", u"q", u"infobase.ini", u"", u"", u"", u""}));
}

TEST_F(QuestionProcessing, MessagesOfTheContextCountTheirSeconds) {
  Open();
  ValueTable* messages = context().MessagesTable;
  const Type64 first = CurrentMoment();
  for (auto [moment, text] : {std::pair{first, u" first "}, std::pair{first + 5, u"second"},
                              std::pair{first + 5, u"third"}}) {
    ValueTreeRow* row = AppendTableRow(messages);
    row->SetL(names::Moment, moment);
    row->SetS(names::Message, text);
  }
  base_.CopyMessagesToLog();
  ASSERT_EQ(LogCount(), 3);
  const std::string stamp = AStrToUtf8(FormatMomentAs(first + 5, kFormYMDHMS));
  EXPECT_EQ(AStrToUtf8(LogLine(1)), stamp + " (5 s.) - second");
  EXPECT_EQ(AStrToUtf8(LogLine(2)), stamp + " - third");
  EXPECT_NE(AStrToUtf8(LogLine(0)).find(" - first"), std::string::npos);
}

TEST_F(QuestionProcessing, ClearingSharedFolderSessionsTouchesOnlySessionFiles) {
  Open();
  folder_.Write("keep.txt", "outside the shared folder");
  folder_.Write("shared/123.ida", "");
  folder_.Write("shared/123.idq", "Bob");
  folder_.Write("shared/123/1.qb", "question");
  folder_.Write("shared/...ida", "");   // would name the folder above
  folder_.Write("shared/x.ida", "");
  folder_.Write("shared/x/keep.txt", "");
  base_.SessionLogins[u"123"] = u"Bob";
  base_.SessionLogins[u"456"] = u"Carol";
  EXPECT_EQ(base_.ClearSessionFiles(), 1);
  EXPECT_FALSE(folder_.Exists("shared/123.ida"));
  EXPECT_FALSE(folder_.Exists("shared/123.idq"));
  EXPECT_FALSE(folder_.Exists("shared/123"));
  EXPECT_TRUE(folder_.Exists("keep.txt"));
  EXPECT_TRUE(folder_.Exists("shared/x/keep.txt"));
  EXPECT_TRUE(folder_.Exists("shared/...ida"));
  EXPECT_EQ(base_.SessionLogins.count(u"123"), 0u);
  EXPECT_EQ(base_.SessionLogins.count(u"456"), 1u);
  EXPECT_TRUE(LoggedLine("Clearing sessions in a directory " + folder_.Native("shared") + " - 1"));
}

}  // namespace
