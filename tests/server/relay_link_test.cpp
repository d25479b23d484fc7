// The relay link telling one question's failure from the link's, against the loopback test relay
// on the exchange's own clock: an answer refused for good while other questions keep coming, every
// answer refused alike for two minutes, two answers refused for good while nothing else comes, a
// fetched question refused for good, the access key refused for a minute, an answer file the
// relay never took, a parking page in place of the list, a relay restarted without its state,
// and a failure that flaps.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "exchange_fixture.h"
#include "web/page_builder_hook.h"

using namespace kovra;
using namespace kovra::testing;

namespace {

class RelayLinkTest : public ExchangeTest {
 protected:
  void TearDown() override {
    PageBuilderHook = nullptr;
    ExchangeTest::TearDown();
  }
  int LinesWith(const std::string& part) const {
    int count = 0;
    for (const std::string& line : Logged()) count += line.find(part) != std::string::npos ? 1 : 0;
    return count;
  }
  std::string Host() const { return " (127.0.0.1:" + std::to_string(relay_.Port()) + ")"; }
  // The requests of the question's answer (its file S-N.a or S.txt) or of its fetch.
  size_t PostsOf(const std::string& name) const {
    size_t count = 0;
    for (const RecordedRequest& request : relay_.Requests()) {
      const RecordedPart* file = request.method == "POST" ? request.DataFile() : nullptr;
      count += file != nullptr && (file->fileName == name + ".a" || file->fileName == name + ".txt") ? 1 : 0;
    }
    return count;
  }
  size_t FetchesOf(const std::string& idq, const std::string& num) const {
    size_t count = 0;
    for (const RecordedRequest& request : relay_.RequestsTo("rb-qa.php")) {
      count += request.Query("action") == "query" && request.Query("idq") == idq && request.Query("num") == num ? 1 : 0;
    }
    return count;
  }
  size_t Asked(const std::string& action) const {
    size_t count = 0;
    for (const RecordedRequest& request : relay_.RequestsTo("rb-qa.php")) count += request.Query("action") == action ? 1 : 0;
    return count;
  }
  // The lines logged after the first `from` of Logged().
  std::vector<std::string> LoggedSince(size_t from) const {
    std::vector<std::string> lines = Logged();
    lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(std::min(from, lines.size())));
    return lines;
  }
  // Ticks until the exchange's clock has gone on by ms.
  void TickFor(int64_t ms) {
    const int64_t until = clock_.NowMs() + ms;
    while (clock_.NowMs() < until) Tick();
  }
};

// The relay refuses one question's answer for good, by a status of its own or by a refusal text:
// the answer is tried again on its own pause and given up with one line, the question runs once,
// and every other question is answered in the pass that brings it.
TEST_F(RelayLinkTest, AnAnswerRefusedForGoodIsGivenUpAndTheOthersAreAnsweredInTheirPass) {
  struct Case {
    const char* what;
    std::string idq;
    std::string num;  // "" for a browser's question, answered as S.txt through "rb-qa.php"
    int status;
    std::string text;
    std::string reason;
  };
  const Case cases[] = {
      {"a status of its own", "7700001", "", 413, "", "HTTP status 413"},
      {"a refusal text", "7700002", "2", 200, "error answer too large: 9 MB",
       "the relay refused it (\"error answer too large\")"},
  };
  TFormKovra& w = StartedOverRelay();
  int next = 7700100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = c.num.empty() ? c.idq : c.idq + "-" + c.num;
    relay_.RefuseAnswer(name, c.status, c.text);
    if (c.num.empty()) {
      relay_.PutQuestion(c.idq, PlainQuestion("Bob", "bob"));
    } else {
      relay_.PutClientQuestion(c.idq, c.num, PlainQuestion("Bob", "bob"));
    }
    LogClear();
    const int32_t ranBefore = w.QuestionsAnswered;
    // Ten seconds of the exchange's clock, a new question at every tick.
    for (int tick = 0; tick < 20; ++tick) {
      const std::string idq = std::to_string(next++);
      relay_.PutQuestion(idq, PlainQuestion("Bob", "bob"));
      Tick();
      ASSERT_EQ(Answer(idq).size() >= 2 ? Answer(idq)[1] : "", HomePage()) << "answered in its own pass, tick " << tick;
    }
    EXPECT_EQ(w.QuestionsAnswered - ranBefore, 1 + 20) << "the refused question ran once";
    EXPECT_EQ(PostsOf(name), 4u) << "tried four times in all";
    EXPECT_FALSE(relay_.AnswerFor(c.idq, c.num).has_value());
    // The relay keeps offering it (and the one refused before): it is left alone.
    EXPECT_EQ(relay_.WaitingCount(), static_cast<size_t>(&c - cases + 1));
    EXPECT_EQ(LinesWith(name), 1) << ::testing::PrintToString(Logged());
    EXPECT_TRUE(LoggedLine("Error! the relay refused the answer to " + name + " 4 times: it is given up - " + c.reason +
                           Host()))
        << ::testing::PrintToString(Logged());
    EXPECT_EQ(LinesWith("Error!"), 1) << "the answers of the link never paused";
    relay_.ClearRefusals();
  }
}

// For two minutes of the exchange's clock the relay answers every post of an answer with the same
// refusal text, while browsers and clients ask a question every second and a half: it is the
// relay's trouble, not each question's. The answers back off together and are kept; when the
// relay takes answers again, every question is answered within the longest pause, each having
// run once, and nothing is given up.
TEST_F(RelayLinkTest, EveryAnswerRefusedAlikeForTwoMinutesIsKeptAndAnsweredWhenTheRelayTakesAnswersAgain) {
  TFormKovra& w = StartedOverRelay();
  const int64_t tick = w.Get<Timer>(u"Timer").Interval();
  relay_.RefuseAnswer("*", 200, "error database is locked");
  LogClear();
  relay_.ClearRequests();
  std::vector<std::pair<std::string, std::string>> asked;  // idq, num ("" for a browser's)
  const int64_t start = clock_.NowMs();
  for (int n = 0; clock_.NowMs() - start < 120000; ++n) {
    if ((clock_.NowMs() - start) % 1500 == 0) {
      const std::string idq = std::to_string(7706000 + asked.size());
      if (asked.size() % 2 == 0) {
        relay_.PutQuestion(idq, PlainQuestion("Bob", "bob"));
        asked.emplace_back(idq, "");
      } else {
        relay_.PutClientQuestion(idq, "2", PlainQuestion("Bob", "bob"));
        asked.emplace_back(idq, "2");
      }
    }
    Tick();
  }
  ASSERT_EQ(asked.size(), 80u);
  EXPECT_EQ(relay_.WaitingCount(), 80u) << "nothing was taken";
  EXPECT_FALSE(LoggedPart("given up")) << ::testing::PrintToString(Logged());
  EXPECT_LE(PostsOf("7706000"), 10u) << "the answers back off together";

  relay_.ClearRefusals();
  const int64_t recovered = clock_.NowMs();
  while (relay_.WaitingCount() > 0 && clock_.NowMs() - recovered <= kRelayLongestPauseMs + 2 * tick) Tick();
  for (const auto& [idq, num] : asked) {
    const std::vector<std::string> answer = Answer(idq, num);
    EXPECT_EQ(answer.size() >= 2 ? answer[1] : "<none>", HomePage()) << idq;
  }
  EXPECT_EQ(w.QuestionsAnswered, 80) << "each question ran once";
  EXPECT_FALSE(LoggedPart("given up")) << ::testing::PrintToString(Logged());
  EXPECT_EQ(LinesWith("Error! answers are not taken by the relay - "), 1) << ::testing::PrintToString(Logged());
  EXPECT_TRUE(LoggedPart(": the relay refused it (\"error database is locked\")" + Host()));
  EXPECT_EQ(LinesWith("Answers are taken by the relay again after "), 1) << ::testing::PrintToString(Logged());
}

// The relay refuses the answers of two questions for good, alike, while no other question comes:
// that cannot be told from the relay's trouble, so they are kept and nothing is given up. A
// question that comes meanwhile is answered in the pass that brings it, and once the relay takes
// other answers the two are given up, each with one line.
TEST_F(RelayLinkTest, TwoAnswersRefusedAlikeStallNoOneAndAreGivenUpOnceOthersAreTaken) {
  TFormKovra& w = StartedOverRelay();
  const std::vector<std::string> refused = {"7707001", "7707002"};
  for (const std::string& idq : refused) {
    relay_.RefuseAnswer(idq, 413);
    relay_.PutQuestion(idq, PlainQuestion("Bob", "bob"));
  }
  LogClear();
  TickFor(30000);
  EXPECT_FALSE(LoggedPart("given up")) << ::testing::PrintToString(Logged());
  EXPECT_EQ(relay_.WaitingCount(), 2u);

  for (int tick = 0; tick < 40; ++tick) {
    const std::string idq = std::to_string(7707100 + tick);
    relay_.PutQuestion(idq, PlainQuestion("Bob", "bob"));
    Tick();
    ASSERT_EQ(Answer(idq).size() >= 2 ? Answer(idq)[1] : "", HomePage()) << "answered in its own pass, tick " << tick;
  }
  EXPECT_EQ(w.QuestionsAnswered, 2 + 40) << "the refused questions ran once";
  EXPECT_TRUE(LoggedPart(" times: it is given up - HTTP status 413" + Host())) << ::testing::PrintToString(Logged());
  // Both were given up: a minute on, neither is posted or run again though the relay keeps
  // offering them.
  const size_t posts = PostsOf(refused[0]) + PostsOf(refused[1]);
  TickFor(60000);
  EXPECT_EQ(PostsOf(refused[0]) + PostsOf(refused[1]), posts);
  EXPECT_EQ(relay_.WaitingCount(), 2u);
  EXPECT_EQ(w.QuestionsAnswered, 2 + 40);
}

// The relay refuses one fetch group's question for good while the other fetches work.
TEST_F(RelayLinkTest, AFetchedQuestionRefusedForGoodIsGivenUpWithOneLine) {
  struct Case {
    const char* what;
    std::string idq;
    int status;
    std::string text;
    std::string reason;
  };
  const Case cases[] = {
      {"a status of its own", "7701001", 404, "", "HTTP status 404"},
      {"a refusal text", "7701002", 200, "error question not found", "the relay refused it (\"error question not found\")"},
  };
  StartedOverRelay();
  int next = 7701100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    relay_.RefuseFetch(c.idq + "-2", c.status, c.text);
    relay_.PutClientQuestion(c.idq, "2", PlainQuestion("Bob", "bob"), true);
    LogClear();
    for (int tick = 0; tick < 20; ++tick) {
      const std::string idq = std::to_string(next++);
      relay_.PutClientQuestion(idq, "2", PlainQuestion("Bob", "bob"), true);
      Tick();
      // A fetched question is answered without being run.
      ASSERT_EQ(Answer(idq, "2"), (std::vector<std::string>{"answer", "q=empty"})) << "tick " << tick;
    }
    EXPECT_EQ(FetchesOf(c.idq, "2"), 4u) << "asked four times in all, each after a pause of its own";
    EXPECT_EQ(relay_.WaitingCount(), static_cast<size_t>(&c - cases + 1));
    EXPECT_EQ(LinesWith(c.idq), 1) << ::testing::PrintToString(Logged());
    EXPECT_TRUE(LoggedLine("Error! the question " + c.idq + "-2 of the relay is given up: its fetch was refused 4 times - " +
                           c.reason + Host()))
        << ::testing::PrintToString(Logged());
    EXPECT_FALSE(LoggedPart("could not be fetched"));
    EXPECT_FALSE(LoggedPart("fetched again"));
    relay_.ClearRefusals();
  }
}

// The relay refuses the access key of the answer posts for a minute of the exchange's clock (the
// key changed on one side): the answers pause with their back-off, one line names the refusal,
// every question runs once, and the answers go when the key is back.
TEST_F(RelayLinkTest, ARefusedAccessKeyPausesTheAnswersAndNoQuestionRunsTwice) {
  TFormKovra& w = StartedOverRelay();
  relay_.SetAccessKey("a-changed-key");
  for (int i = 0; i < 5; ++i) relay_.PutQuestion(std::to_string(7702000 + i), PlainQuestion("Bob", "bob"));
  LogClear();
  relay_.ClearRequests();
  const size_t linesBefore = Logged().size();
  TickFor(60000);
  EXPECT_EQ(w.QuestionsAnswered, 5) << "each question ran once";
  EXPECT_EQ(relay_.WaitingCount(), 5u);
  EXPECT_LE(PostsOf("7702000"), 8u) << "a try after each pause";
  EXPECT_EQ(PostsOf("7702004"), 0u) << "one answer tries the link, the others wait for it";
  EXPECT_EQ(Asked("queries"), 1u) << "no list while the answers are refused";
  EXPECT_EQ(LinesWith("Error! answers are not taken by the relay - 7702000.txt: the relay refused the access key "
                      "(\"error key access\")" + Host()),
            1)
      << ::testing::PrintToString(Logged());
  EXPECT_EQ(Logged().size() - linesBefore, 1u) << ::testing::PrintToString(Logged());

  relay_.SetAccessKey(kRelayKey);
  for (int tick = 0; tick < 130 && relay_.WaitingCount() > 0; ++tick) Tick();
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Answer(std::to_string(7702000 + i)).at(1), HomePage()) << i;
  EXPECT_EQ(w.QuestionsAnswered, 5);
  EXPECT_EQ(LinesWith("Answers are taken by the relay again after "), 1);
  EXPECT_FALSE(LoggedPart("a-changed-key"));
  EXPECT_FALSE(LoggedPart(kRelayKey));
}

// The answer of a question names a file that the relay never takes: refused for good while the
// other answers are taken (the question is given up), or failing for the link until the answer
// was held ten minutes. The copy of the unchanged file is forgotten with the answer: the next
// question naming it sends it again, and the relay gets it.
TEST_F(RelayLinkTest, AnAnswerFileTheRelayNeverTookIsSentAgainByTheNextQuestion) {
  struct Case {
    const char* what;
    int status;
    std::string idq;
    std::function<void()> untilLetGo;  // ticks until the link lets the answer go
  };
  const std::string kPicture = std::string("\x89PNG\r\n\x1a\n", 8) + "a picture of the constants page, ";
  const Case cases[] = {
      {"refused for good", 413, "7708001",
       [this] {
         for (int tick = 0; tick < 60 && !LoggedPart("given up"); ++tick) {
           relay_.PutQuestion(std::to_string(7708100 + tick), PlainQuestion("Bob", "bob"));
           Tick();
         }
       }},
      {"not taken within ten minutes", 500, "7708002",
       [this] {
         const int64_t until = clock_.NowMs() + kRelayAnswerHoldMs + 60000;
         while (!LoggedPart("given up") && clock_.NowMs() < until) Tick();
       }},
  };
  StartedOverRelay();
  EditOf(u"EditTimerInterval").SetText(u"1000");
  SetCellByName(FindRowByText(CurrentWebContext->TableLogins, u"Description", u"Bob"), u"Properties",
                u"AllFunctions=1");
  const std::vector<std::string> constants = {"login", "Bob", "pwd", "bob", "q", "Constant"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A picture of its own: not one the site already holds.
    const std::string picture = kPicture + c.what;
    ConstantsPageNamesPicture(folder_, picture);
    relay_.RefuseAnswer("fs/pic.png", c.status);
    relay_.PutQuestion(c.idq, constants);
    LogClear();
    c.untilLetGo();
    ASSERT_TRUE(LoggedPart("Error! the ")) << ::testing::PrintToString(Logged());
    ASSERT_TRUE(LoggedPart("given up")) << ::testing::PrintToString(Logged());
    EXPECT_FALSE(relay_.File("fs/pic.png").has_value());

    relay_.ClearRefusals();
    const std::string next = c.idq + "9";
    relay_.PutQuestion(next, constants);
    for (int tick = 0; tick < 130 && !relay_.AnswerFor(next, ""); ++tick) Tick();
    EXPECT_EQ(Answer(next).size() >= 2 ? Answer(next)[1] : "<none>", "Constants");
    EXPECT_EQ(relay_.File("fs/pic.png").value_or("<none>"), picture) << "the unchanged file went again";
    relay_.ForgetAnswered();
  }
}

// A parked domain answers every script with its page: the list is no list, so it fails with
// its back-off and the site is checked again, which fails too; a few lines in a minute. The site
// back without its state gets its two files again and the waiting question is answered. An
// empty reply is an empty list, no failure.
TEST_F(RelayLinkTest, AParkingPageInPlaceOfTheListIsAFailureAndTheSiteIsCheckedAgain) {
  TFormKovra& w = StartedOverRelay();
  relay_.InjectFault(RelayFault::EmptyReply, 3, "rb-qa.php", "queries");
  size_t before = Logged().size();
  relay_.ClearRequests();
  for (int tick = 0; tick < 3; ++tick) Tick();
  EXPECT_EQ(Asked("queries"), 3u) << "an empty list is asked again at the next tick";
  EXPECT_EQ(Asked("check"), 0u);
  EXPECT_TRUE(LoggedSince(before).empty()) << ::testing::PrintToString(LoggedSince(before));

  relay_.InjectFault(RelayFault::ParkingPage, 1000000);
  relay_.PutQuestion("7703000", PlainQuestion("Bob", "bob"));
  relay_.ClearRequests();
  before = Logged().size();
  TickFor(60000);
  EXPECT_LE(relay_.Requests().size(), 10u) << "asked ever less often";
  EXPECT_EQ(w.RelayLinkState(), TFormKovra::RelayState::Down);
  EXPECT_EQ(w.QuestionsAnswered, 0);
  const std::vector<std::string> lines = LoggedSince(before);
  EXPECT_EQ(lines.size(), 3u) << ::testing::PrintToString(lines);
  EXPECT_EQ(LinesWith("Error! the relay's list of questions failed - the reply is no list of questions (Relay reply: "
                      "lines 1 to 4 skipped, not a group count)" + Host()),
            1);
  EXPECT_EQ(LinesWith("The relay is checked again and given its files again - its list of questions was no list" +
                      Host()),
            1);
  EXPECT_EQ(LinesWith("Site connection failed ("), 1);

  // The site comes back without its state.
  relay_.ClearFaults();
  ASSERT_TRUE(relay_.RestartWithoutState());
  relay_.PutQuestion("7703001", PlainQuestion("Bob", "bob"));
  for (int tick = 0; tick < 130 && !relay_.AnswerFor("7703001", ""); ++tick) Tick();
  EXPECT_EQ(Answer("7703001").at(1), HomePage());
  EXPECT_TRUE(relay_.File("infobase.ini").has_value());
  EXPECT_TRUE(relay_.File("logins.ini").has_value());
  EXPECT_TRUE(LoggedPart("Relay connection completed - "));
}

// A relay restarted without its state while no question comes gets its two files again after
// the interval of the setting, logged once however often it happens.
TEST_F(RelayLinkTest, ARelayRestartedWithoutItsStateGetsItsFilesAgainWhileTheLinkIsIdle) {
  TFormKovra& w = StartedOverRelay();
  ASSERT_EQ(w.RelaySite.limits.recheckMinutes, 10);
  EditOf(u"EditTimerInterval").SetText(u"5000");  // fewer ticks for the same minutes
  ASSERT_TRUE(relay_.File("logins.ini").has_value());
  LogClear();
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(relay_.RestartWithoutState());
    relay_.ClearRequests();
    TickFor(9 * 60000);
    EXPECT_FALSE(relay_.File("logins.ini").has_value()) << "not yet";
    TickFor(60000 + 8000);
    EXPECT_TRUE(relay_.File("infobase.ini").has_value());
    EXPECT_TRUE(relay_.File("logins.ini").has_value());
    EXPECT_EQ(Asked("check"), 1u);
    EXPECT_EQ(w.RelayLinkState(), TFormKovra::RelayState::Ready);
  }
  EXPECT_EQ(LinesWith("The relay is checked again and given its files again - no question came for 10 minutes" +
                      Host()),
            1)
      << ::testing::PrintToString(Logged());
  // Questions reset the wait: a relay that is asked is not checked again.
  relay_.ClearRequests();
  for (int minute = 0; minute < 12; ++minute) {
    relay_.PutQuestion(std::to_string(7704000 + minute), PlainQuestion("Bob", "bob"));
    TickFor(60000);
  }
  EXPECT_EQ(Asked("check"), 0u);
}

// The list fails once every one to three seconds for five minutes of the exchange's clock: each
// minute holds at most a few lines of it, a line sums up the rest, and the waiting questions are
// still answered.
TEST_F(RelayLinkTest, AFailureThatFlapsWritesAFewLinesAMinute) {
  StartedOverRelay();
  std::mt19937 random(77);
  LogClear();
  int64_t nextFailure = clock_.NowMs() + 1000;
  std::vector<size_t> perMinute;
  int answered = 0;
  for (int minute = 0; minute < 5; ++minute) {
    const size_t before = Logged().size();
    const int64_t end = clock_.NowMs() + 60000;
    while (clock_.NowMs() < end) {
      if (clock_.NowMs() >= nextFailure) {
        relay_.InjectFault(RelayFault::Http500, 1, "rb-qa.php", "queries");
        nextFailure = clock_.NowMs() + 1000 + static_cast<int64_t>(random() % 2001);
      }
      if (clock_.NowMs() % 10000 == 0) {
        relay_.PutQuestion(std::to_string(7705000 + answered++), PlainQuestion("Bob", "bob"));
      }
      Tick();
    }
    perMinute.push_back(Logged().size() - before);
  }
  for (size_t count : perMinute) EXPECT_LE(count, 4u) << ::testing::PrintToString(perMinute);
  EXPECT_GE(LinesWith("The relay's list of questions: "), 3) << ::testing::PrintToString(Logged());
  EXPECT_TRUE(LoggedPart(" more lines within a minute not written one by one (")) << ::testing::PrintToString(Logged());
  for (int i = 0; i + 1 < answered; ++i) EXPECT_FALSE(Answer(std::to_string(7705000 + i)).empty()) << i;
}

}  // namespace
