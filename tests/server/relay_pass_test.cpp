// The server's relay pass on loopback: a browser's plain question and a client's scrambled
// session answered by the exchange timer, the kinds of groups a relay reply holds, faults of the
// relay that lose no question, a login attacked with wrong passwords, the clearing of old
// connections and the check of the relay address, and the relay statistics log: its owner's only
// and written at every clearing and stop.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>

#include "exchange_fixture.h"
#include "runtime/string_list.h"
#include "users/logins_rights.h"
#include "users/password_check.h"

using namespace kovra;
using namespace kovra::testing;

namespace {

using RelayPassTest = ExchangeTest;

TEST_F(RelayPassTest, ThePlainAndTheScrambledQuestionsAreAnsweredByTheTimerLoop) {
  TFormKovra& w = StartedOverRelay();
  // A browser asks through the relay; a client opens a scrambled session and asks twice.
  relay_.PutQuestion("7000001", PlainQuestion("Bob", "bob"));
  const StringList login = LoginLines(u"Carol", u"carol", u"7000002");
  relay_.PutClientQuestion("7000002", "1", Utf8(login));
  relay_.PutClientQuestion("7000002", "2", Utf8(Scrambled({u"q", u"Menu", u"note", u"first"}, u"7000002")));
  ASSERT_EQ(relay_.WaitingCount(), 3u);

  Tick();

  const std::vector<std::string> plain = Answer("7000001");
  ASSERT_GE(plain.size(), 2u);
  EXPECT_EQ(plain[0], "answer");
  EXPECT_EQ(plain[1], HomePage());
  // The session's first answer is its main menu, scrambled for the session.
  const std::optional<std::string> menu = relay_.AnswerFor("7000002", "1");
  ASSERT_TRUE(menu.has_value());
  EXPECT_EQ(Pair(Decoded(*menu, u"7000002"), u"a"), HomePage());
  const std::optional<std::string> second = relay_.AnswerFor("7000002", "2");
  ASSERT_TRUE(second.has_value());
  const StringList decoded = Decoded(*second, u"7000002");
  EXPECT_EQ(Pair(decoded, u"a"), HomePage());
  EXPECT_EQ(Pair(decoded, u"q"), "Menu");
  EXPECT_EQ(relay_.WaitingCount(), 0u);

  EXPECT_EQ(StringListIndexOf(w.KnownSessions.lines, u"7000002"), 0);
  EXPECT_EQ(w.QuestionsAnswered, 3);
  EXPECT_EQ(w.Base()->IdleTicks, 0);
  EXPECT_EQ(w.Get<StatusBar>(u"StatusBar").PanelText(0), u"4 connections");
  EXPECT_EQ(w.Get<StatusBar>(u"StatusBar").PanelText(1), u"3 requests");
  EXPECT_NE(w.Get<StatusBar>(u"StatusBar").PanelText(5).find(u" (Last activity)"), AStr::npos);
  EXPECT_TRUE(Running());
  // Nothing more waits: the next pass finds an empty list.
  EXPECT_EQ(Pass(), 0);
}

TEST_F(RelayPassTest, EveryKindOfGroupIsAnsweredAsItsKindSays) {
  TFormKovra& w = StartedOverRelay();
  const std::vector<std::string> reply = {
      "x",                                                                   // not a count: skipped
      "1",                                                                   // below 2: skipped
      "8", "7100001-3", "login", "Bob", "pwd", "bob", "q", "Menu",           // lines, posted as .a
      "4", "7100003-1", "name", "value",                                     // nothing to run
      "3", "7100002-2", "cryptcrc",                                          // scrambled: run
      "8", "7100004", "login", "Bob", "pwd", "bob", "q", "Menu",             // no number: .txt
      "2", "7100005-4",                                                      // fetched
      "9", "7100006-1", "q",                                                 // runs past the end
  };
  relay_.SetQueriesReply(JoinCrLf(reply));
  LogClear();
  const int handled = Pass();
  EXPECT_EQ(handled, 1 + 5);
  EXPECT_EQ(w.QuestionsAnswered, 3) << "the lines groups and the scrambled one ran";

  const std::vector<std::string> lines = Answer("7100001", "3");
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], "answer");
  EXPECT_EQ(lines[1], HomePage());
  // Nothing run: the answer is its header alone, nothing of the answer before it.
  EXPECT_EQ(Answer("7100003", "1"), (std::vector<std::string>{"answer", "q=empty"}));
  EXPECT_TRUE(relay_.AnswerFor("7100002", "2").has_value());
  const std::vector<std::string> noNumber = Answer("7100004");
  ASSERT_GE(noNumber.size(), 2u);
  EXPECT_EQ(noNumber[1], HomePage());
  // The fetch group asks for its question and is answered without running it.
  const auto fetches = relay_.RequestsTo("rb-qa.php");
  EXPECT_TRUE(std::any_of(fetches.begin(), fetches.end(), [](const RecordedRequest& r) {
    return r.Query("action") == "query" && r.Query("idq") == "7100005" && r.Query("num") == "4";
  }));
  EXPECT_EQ(Answer("7100005", "4"), (std::vector<std::string>{"answer", "q=empty"}));
  EXPECT_FALSE(relay_.AnswerFor("7100006", "1").has_value());
  // Skipped lines are logged without their content, once while the lists hold lines that are no
  // groups: the first run names the fault.
  w.FlushMessages(0);
  EXPECT_TRUE(LoggedLine("Relay reply: lines 1 to 2 skipped, not a group count"));
  EXPECT_FALSE(LoggedPart("Relay reply: lines 28 to 30"));
  EXPECT_FALSE(LoggedPart("bob"));
}

TEST_F(RelayPassTest, AFailedLoginIsAnsweredWithItsErrorAndTheNextSessionStillRuns) {
  TFormKovra& w = StartedOverRelay();
  StringList login = LoginLines(u"Carol", u"carol", u"7200001");
  login[1] = u"999";  // another key file
  std::vector<std::string> reply = {"5", "7200001-1"};
  for (const std::string& line : Utf8(login)) reply.push_back(line);
  for (const char* line : {"8", "7200002", "login", "Bob", "pwd", "bob", "q", "Menu"}) reply.push_back(line);
  relay_.SetQueriesReply(JoinCrLf(reply));
  EXPECT_EQ(Pass(), 3);
  EXPECT_EQ(Answer("7200001", "1"), (std::vector<std::string>{"Error! file compression other, see on server"}));
  EXPECT_EQ(StringListIndexOf(w.KnownSessions.lines, u"7200001"), -1);
  const std::vector<std::string> next = Answer("7200002");
  ASSERT_GE(next.size(), 2u);
  EXPECT_EQ(next[1], HomePage());
  EXPECT_EQ(w.QuestionsAnswered, 1) << "the failed login runs nothing";
}

TEST_F(RelayPassTest, FaultsOfTheRelayLeaveTheServerRunningAndLoseNoQuestion) {
  struct Case {
    const char* what;
    std::function<void(TestRelay&)> inject;
  };
  const Case cases[] = {
      {"error page", [](TestRelay& r) { r.InjectFault(RelayFault::Http500, 1, "rb-qa.php"); }},
      {"empty reply", [](TestRelay& r) { r.InjectFault(RelayFault::EmptyReply, 1, "rb-qa.php"); }},
      {"one line", [](TestRelay& r) { r.InjectFault(RelayFault::OneLineReply, 1, "rb-qa.php"); }},
      {"slow reply", [](TestRelay& r) {
         r.SetSlowReplyMs(300);
         r.InjectFault(RelayFault::SlowReply, 1, "rb-qa.php");
       }},
      {"refused", [](TestRelay& r) { r.StopListening(); }},
      {"answer post refused", [](TestRelay& r) { r.InjectFault(RelayFault::Http500, 1, "rb-cr.php"); }},
  };
  TFormKovra& w = StartedOverRelay();
  int n = 0;
  for (const Case& c : cases) {
    const std::string idq = "75000" + std::to_string(10 + n++);
    relay_.PutClientQuestion(idq, "2", PlainQuestion("Bob", "bob"));
    c.inject(relay_);
    Tick();
    if (std::string(c.what) != "slow reply") {
      EXPECT_FALSE(relay_.AnswerFor(idq, "2").has_value()) << c.what << ": the fault keeps the question waiting";
    }
    EXPECT_TRUE(Running()) << c.what;
    EXPECT_TRUE(w.Get<Timer>(u"Timer").Enabled()) << c.what;
    relay_.Listen();
    for (int tick = 0; tick < 3 && !relay_.AnswerFor(idq, "2"); ++tick) Tick();
    const std::vector<std::string> lines = Answer(idq, "2");
    ASSERT_GE(lines.size(), 2u) << c.what;
    EXPECT_EQ(lines[1], HomePage()) << c.what;
    EXPECT_EQ(relay_.WaitingCount(), 0u) << c.what;
  }
  EXPECT_TRUE(LoggedPart("Error! in SendDataToCR = 7500015-2, Answer== ")) << "the refused post is logged";
}

TEST_F(RelayPassTest, SixtyWrongPasswordsOfOneLoginLeaveEveryoneElseAnswered) {
  TFormKovra& w = StartedOverRelay();
  for (int i = 0; i < 60; ++i) relay_.PutQuestion(std::to_string(7300100 + i), PlainQuestion("Bob", "guess" + std::to_string(i)));
  Tick();
  int refused = 0;
  for (int i = 0; i < 60; ++i) {
    const std::vector<std::string> lines = Answer(std::to_string(7300100 + i));
    ASSERT_GE(lines.size(), 2u) << i;
    if (lines[1].rfind("Too many failed passwords for 'Bob': try again in ", 0) == 0) {
      ++refused;
    } else {
      EXPECT_EQ(lines[1], "Invalid password") << i;
    }
  }
  EXPECT_GT(refused, 0) << "the checks of the attacked login are refused in the end";
  EXPECT_TRUE(Running());

  // Other logins, plain and scrambled, are answered as before.
  AddLogin(u"Dave", u"dave", false);
  relay_.PutQuestion("7300200", PlainQuestion("Dave", "dave"));
  relay_.PutQuestion("7300201", PlainQuestion("Analyst", ""));
  relay_.PutClientQuestion("7300202", "1", Utf8(LoginLines(u"Carol", u"carol", u"7300202")));
  Tick();
  EXPECT_EQ(Answer("7300200").at(1), HomePage());
  EXPECT_EQ(Answer("7300201").at(1), HomePage());
  const std::optional<std::string> menu = relay_.AnswerFor("7300202", "1");
  ASSERT_TRUE(menu.has_value());
  EXPECT_EQ(Pair(Decoded(*menu, u"7300202"), u"a"), HomePage());
  // The guesses and the access key never reach the log.
  w.FlushMessages(0);
  EXPECT_FALSE(LoggedPart("guess"));
  EXPECT_FALSE(LoggedPart(kRelayKey));
}

TEST_F(RelayPassTest, DebuggingLinesNameTheQuestionAndTheAnswer) {
  TFormKovra& w = StartedOverRelay();
  CheckOf(u"CBDebug").SetChecked(true);
  relay_.PutClientQuestion("7600001", "4", {"login", "Bob", "pwd", "bob", "q", "Menu"});
  Tick();
  EXPECT_TRUE(LoggedPart("Question== Menu, Answer== " + HomePage() + ", Lines in the response== "));
  EXPECT_NE(w.Get<StatusBar>(u"StatusBar").PanelText(4).find(u" byte) in response"), AStr::npos);
  EXPECT_FALSE(LoggedPart("pwd"));
}

TEST_F(RelayPassTest, ClearingOldConnectionsCountsTheRelaysSessionsAndForgetsTheDropped) {
  TFormKovra& w = StartedOverRelay();
  CheckOf(u"CBKeepStatistic").SetChecked(true);
  relay_.PutQuestion("7400001", PlainQuestion("Bob", "bob"));
  Pass();
  ASSERT_EQ(w.Base()->PhpExchange->IdqStatistics.size(), 1u);
  relay_.SetSessionState("7400001", "active");
  relay_.SetSessionState("7400002", "delete");
  relay_.SetSessionState("../7400003", "delete");
  LogClear();
  Clear(1);
  EXPECT_TRUE(LoggedLine("Clearing old connections, deleted== 2, remained== 1"));
  // The engine answered the question as the server's own.
  EXPECT_EQ(w.Base()->PhpExchange->ResultText, u"1");
  EXPECT_NE(w.Get<StatusBar>(u"StatusBar").PanelText(5).find(u" (Last activity)"), AStr::npos);

  // A relay that does not answer gives no stale list.
  relay_.StopListening();
  LogClear();
  Clear(1);
  EXPECT_TRUE(LoggedLine("Clearing old connections, deleted== 0, remained== 0"));
  relay_.Listen();

  CheckOf(u"CBConnect").SetChecked(false);
  LogClear();
  Clear(1);
  EXPECT_TRUE(LoggedLine("Start the exchange first..."));
}

// The relay statistics log names logins and sessions: it is its owner's only, also over a file an
// older run left readable by others or a link planted at its name (which is replaced, never
// written through), and what the statistics hold is written at the clearing of old connections,
// at a stop of the exchange and at the program's end alike.
TEST_F(RelayPassTest, TheStatisticsLogIsTheOwnersOnlyAndWrittenAtEveryStop) {
  const struct {
    const char* what;
    const char* session;
    bool plantedLink;  // else a file of the day readable by others
    std::function<void()> write;
  } cases[] = {
      {"the clearing of old connections", "7500001", false, [this] { Clear(1); }},
      {"a stop of the exchange", "7500002", true, [this] { CheckOf(u"CBConnect").SetChecked(false); }},
      // As a stop signal ends the program.
      {"the program's end", "7500003", false, [this] { form().RequestExit(); }},
  };
  folder_.Write("outside.txt", "kept");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TFormKovra& w = StartedOverRelay();
    CheckOf(u"CBKeepStatistic").SetChecked(true);
    const std::string day = AStrToUtf8(FormatMomentParts(w.Base()->PhpExchange->Clock()).substr(0, 10));
    const std::string log = "program/Kovra-idqs-" + day + ".log";
    std::filesystem::remove(folder_.Native(log));
    if (c.plantedLink) {
      ASSERT_EQ(symlink(folder_.Native("outside.txt").c_str(), folder_.Native(log).c_str()), 0);
    } else {
      folder_.Write(log, "an older run's lines\r\n");
      ASSERT_EQ(chmod(folder_.Native(log).c_str(), 0644), 0);
    }
    relay_.PutQuestion(c.session, PlainQuestion("Bob", "bob"));
    Pass();
    c.write();

    struct stat info {};
    ASSERT_EQ(lstat(folder_.Native(log).c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    const std::string text = folder_.Read(log);
    EXPECT_TRUE(text.starts_with("dt_beg              dt_end                idq       queries  max_ms  login\r\n")) << text;
    EXPECT_NE(text.find(std::string("   ") + c.session + "  1  "), std::string::npos) << text;
    EXPECT_TRUE(text.ends_with(" Bob\r\n")) << text;
    EXPECT_EQ(folder_.Read("outside.txt"), "kept");
  }
}

TEST_F(RelayPassTest, TheAddressCheckGuardsTheClearingButton) {
  TFormKovra& w = StartedOverRelay();
  struct Case {
    AStr address;
    int accepted;
  };
  const Case cases[] = {
      {u"http://site/rdbs/ID-1/index.php", 1},
      {u"https://site/rdbs/ID-1/index.php", 1},
      {u"http://site/rdbs/XXX-XXX-XXX-XXX/index.php", 0},
      {u"http://site/relay/ID-1/index.php", 0},
      {u"ftp://site/rdbs/ID-1/index.php", 0},
      {u" \thttp://site/rdbs/ID-1/index.php ", 1},  // blanks around it are no part of it
  };
  for (const Case& c : cases) {
    EXPECT_EQ(w.CheckConnectionAddress(c.address), c.accepted) << AStrToUtf8(c.address);
    EXPECT_EQ(w.Get<Label>(u"LabelPhpError").Caption(),
              c.accepted ? u"" : u"Connection address is not set correctly!")
        << AStrToUtf8(c.address);
  }

  w.Base()->PhpExchange->RelayAddress = u"http://site/rdbs/XXX-XXX-XXX-XXX/index.php";
  relay_.ClearRequests();
  w.Get<Button>(u"ButtonClearOldConnnect").Click();
  EXPECT_EQ(w.Get<Label>(u"LabelPhpError").Caption(), u"Connection address is not set correctly!");
  EXPECT_TRUE(relay_.Requests().empty());

  w.Base()->PhpExchange->RelayAddress = Utf8ToAStr(relay_.RelayAddress());
  w.Get<Button>(u"ButtonClearOldConnnect").Click();
  EXPECT_TRUE(w.SettleRelay());
  EXPECT_EQ(relay_.RequestsTo("rb-cc.php").size(), 1u);
  EXPECT_TRUE(LoggedPart("Clearing old connections, deleted== "));
}

}  // namespace
