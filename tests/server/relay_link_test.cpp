// The relay link telling one question's failure from the link's, against the loopback test relay
// on the exchange's own clock: an answer refused for good while other questions keep coming, a
// fetched question refused for good, the access key refused for a minute, a parking page in
// place of the list, a relay restarted without its state, and a failure that flaps.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "exchange_fixture.h"

using namespace kovra;
using namespace kovra::testing;

namespace {

class RelayLinkTest : public ExchangeTest {
 protected:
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
