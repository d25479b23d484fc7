// A failing or hostile relay against the running exchange: an address whose host is not the
// accepted one, a relay down at the start, a relay that trickles, a reply of hundreds of
// megabytes, failed requests logged once per change, many questions waiting, and a login
// attacked with wrong passwords while the others go on.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <map>
#include <thread>
#include <optional>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's count of the bytes allocated and not yet freed.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

#include "exchange_fixture.h"

using namespace kovra;
using namespace kovra::testing;

namespace {

const std::string kMark = "\xEF\xBB\xBF";

int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

#if !defined(__SANITIZE_ADDRESS__)
// A line of /proc/self/status in kilobytes ("VmRSS").
int64_t StatusKb(const std::string& key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(key + ":", 0) == 0) return std::stoll(line.substr(key.size() + 1));
  }
  return -1;
}
#endif

// The memory the process holds, in kilobytes: the resident size; under the address sanitizer the
// bytes allocated and not freed, since its quarantine keeps freed blocks resident on purpose.
int64_t HeldKb() {
#if defined(__SANITIZE_ADDRESS__)
  return static_cast<int64_t>(__sanitizer_get_current_allocated_bytes() / 1024);
#else
  return StatusKb("VmRSS");
#endif
}

// The largest HeldKb seen while it runs, sampled every few milliseconds.
class PeakSampler {
 public:
  PeakSampler() : thread_([this] {
      while (!stop_) {
        peak_ = std::max<int64_t>(peak_, HeldKb());
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    }) {}
  int64_t Stop() {
    stop_ = true;
    thread_.join();
    return std::max<int64_t>(peak_, HeldKb());
  }

 private:
  std::atomic<bool> stop_{false};
  std::atomic<int64_t> peak_{0};
  std::thread thread_;
};

// How many times the relay was asked for its list of questions, and for its readiness.
size_t AskedFor(const TestRelay& relay, const std::string& action) {
  size_t count = 0;
  for (const RecordedRequest& request : relay.RequestsTo("rb-qa.php")) count += request.Query("action") == action ? 1 : 0;
  return count;
}

class RelayFaultsTest : public ExchangeTest {
 protected:
  // A window over the test relay that also serves the shared folder "shared", started, with the
  // logins Bob (plain) and Carol (scrambled).
  TFormKovra& StartedWithSharedFolder() {
    folder_.MakeFolder("shared");
    TFormKovra& w = MakeForRelay();
    EditOf(u"EditPathPublicDir").SetText(folder_.Path("shared"));
    Start();
    EXPECT_TRUE(Running());
    AddLogin(u"Bob", u"bob", false);
    AddLogin(u"Carol", u"carol", true);
    return w;
  }
  // A shared-folder client's login question for the session.
  void LayLogin(const std::string& session) {
    std::string bytes = kMark;
    for (const AStr& line : LoginLines(u"Carol", u"carol", Utf8ToAStr(session))) bytes += AStrToUtf8(line) + "\r\n";
    folder_.Write("shared/" + session + ".idq", bytes);
  }
  // One exchange tick as the loop runs it, without waiting for the relay worker.
  void TickOnly() { loop_.Advance(form().Get<Timer>(u"Timer").Interval()); }
  int LinesWith(const std::string& part) const {
    int count = 0;
    for (const std::string& line : Logged()) count += line.find(part) != std::string::npos ? 1 : 0;
    return count;
  }
};

TEST_F(RelayFaultsTest, AnAddressWhoseHostIsNotAcceptedNeverGetsTheAccessKey) {
  MakeForRelay();
  const std::string port = std::to_string(relay_.Port());
  const std::string tail = "/rdbs/ID-1/index.php";
  struct Case {
    std::string address;
    std::string logged;  // the line logged: the user info hidden, never the host or port
  };
  const Case cases[] = {
      {"http://127.0.0.1@127.0.0.2:" + port + tail,
       "http://***@127.0.0.2:" + port + tail + " - the address carries a user name or a password"},
      {"http://127.0.0.1.evil.invalid:" + port + tail,
       "http://127.0.0.1.evil.invalid:" + port + tail + " - the host 127.0.0.1.evil.invalid is not one of the relay hosts"},
      // A "#" ends the host part for the HTTP library: the host is 127.0.0.2, and nothing is hidden.
      {"http://127.0.0.2:" + port + "#@127.0.0.1:" + port + tail,
       "http://127.0.0.2:" + port + "#@127.0.0.1:" + port + tail + " - the host 127.0.0.2 is not one of the relay hosts"},
      // A "\\" does not: what stands before the "@" is user info, hidden whole; host and port show.
      {"http://127.0.0.2:" + port + "\\@127.0.0.1:" + port + tail,
       "http://***@127.0.0.1:" + port + tail + " - the address carries a user name or a password"},
  };
  for (const Case& c : cases) {
    EditOf(u"EditPhpAddress").SetText(Utf8ToAStr(c.address));
    LogClear();
    Start();
    EXPECT_FALSE(Running()) << c.address;
    EXPECT_TRUE(LoggedPart("Wrong address Php! - " + c.logged)) << ::testing::PrintToString(Logged());
  }
  EXPECT_TRUE(relay_.Requests().empty());
}

TEST_F(RelayFaultsTest, ARelayDownAtTheStartIsTriedAgainAndTheQuestionAskedMeanwhileIsAnswered) {
  relay_.StopListening();
  TFormKovra& w = StartedWithSharedFolder();
  EXPECT_EQ(w.RelayLinkState(), TFormKovra::RelayState::Down);
  relay_.PutQuestion("7600001", PlainQuestion("Bob", "bob"));
  // The shared folder is served while the relay is down.
  LayLogin("4711");
  Tick();
  EXPECT_TRUE(folder_.Exists("shared/4711.ida"));
  ASSERT_EQ(w.Get<Timer>(u"Timer").Interval(), 500);
  for (int tick = 1; tick < 4; ++tick) Tick();  // two seconds later the relay is back
  relay_.Listen();
  for (int tick = 0; tick < 12 && !relay_.AnswerFor("7600001", ""); ++tick) Tick();
  const std::vector<std::string> answer = Answer("7600001");
  ASSERT_GE(answer.size(), 2u);
  EXPECT_EQ(answer[1], HomePage());
  EXPECT_EQ(LinesWith("Site connection failed ("), 1) << "logged once, not at every attempt";
  EXPECT_TRUE(LoggedPart("Relay connection completed - ")) << "and once when it is back";
}

TEST_F(RelayFaultsTest, TheChecksOfARelayThatStaysDownComeEverLessOften) {
  relay_.SetReadinessText("maintenance");
  TFormKovra& w = StartedWithSharedFolder();
  // Twenty seconds of ticks of half a second: the check of the start, then checks after pauses
  // of 1, 2, 4 and 8 seconds; the next would come after 16.
  ASSERT_EQ(w.Get<Timer>(u"Timer").Interval(), 500);
  for (int tick = 0; tick < 40; ++tick) Tick();
  EXPECT_EQ(relay_.RequestsTo("rb-qa.php").size(), 5u);
  EXPECT_EQ(LinesWith("Site connection failed ("), 1);
  EXPECT_TRUE(Running());
  EXPECT_EQ(w.RelayLinkState(), TFormKovra::RelayState::Down);
}

TEST_F(RelayFaultsTest, ASlowRelayDelaysNeitherTheSharedFolderNorTheStop) {
  TFormKovra& w = StartedWithSharedFolder();
  w.RelaySite.limits.totalSeconds = 2;
  // The limits apply from the next start: restart with them.
  CheckOf(u"CBConnect").SetChecked(false);
  Start();
  AddLogin(u"Carol", u"carol", true);
  relay_.SetTrickleMs(2000);
  relay_.InjectFault(RelayFault::Trickle, 1, "rb-qa.php");
  relay_.PutQuestion("7600002", PlainQuestion("Bob", "bob"));
  LayLogin("4712");
  int64_t started = NowMs();
  TickOnly();
  EXPECT_LT(NowMs() - started, 1000);
  EXPECT_TRUE(folder_.Exists("shared/4712.ida")) << "answered while the relay trickles";
  // The request's total limit ends it, and the failure is logged.
  EXPECT_TRUE(w.SettleRelay(6000));
  EXPECT_TRUE(LoggedPart("Error! the relay's list of questions failed - ")) << ::testing::PrintToString(Logged());

  // A stop while a request hangs ends within two seconds.
  w.RelaySite.limits.totalSeconds = 30;
  CheckOf(u"CBConnect").SetChecked(false);
  Start();
  relay_.InjectFault(RelayFault::Trickle, 1, "rb-qa.php");
  TickOnly();
  started = NowMs();
  CheckOf(u"CBConnect").SetChecked(false);
  EXPECT_LT(NowMs() - started, 2000);
  EXPECT_TRUE(LoggedLine("Shutdown completed."));
}

TEST_F(RelayFaultsTest, AHugeReplyIsRefusedBeforeItIsReadWhole) {
  TFormKovra& w = StartedOverRelay();
  relay_.SetHugeReplyBytes(300ull << 20);
  relay_.InjectFault(RelayFault::HugeReply, 1, "rb-qa.php");
  const int32_t answeredBefore = w.QuestionsAnswered;
  const int64_t before = HeldKb();
  PeakSampler sampler;
  EXPECT_EQ(Pass(), 0);
  const int64_t peak = sampler.Stop();
  EXPECT_LT(peak - before, 64 * 1024) << "kB held over what was held before the pass";
  EXPECT_EQ(w.QuestionsAnswered, answeredBefore);
  EXPECT_TRUE(LoggedPart("the reply is longer than the limit"));
}

TEST_F(RelayFaultsTest, OnePassAnswersABoundedNumberOfQuestionsAndLeavesTheRest) {
  MakeForRelay();
  form().RelaySite.limits.questionsPerPass = 3;
  Start();
  AddLogin(u"Bob", u"bob", false);
  for (int i = 0; i < 5; ++i) relay_.PutQuestion(std::to_string(7600100 + i), PlainQuestion("Bob", "bob"));
  EXPECT_EQ(Pass(), 1 + 3);
  EXPECT_EQ(relay_.WaitingCount(), 2u);
  EXPECT_EQ(Pass(), 1 + 2);
  EXPECT_EQ(relay_.WaitingCount(), 0u);
}

TEST_F(RelayFaultsTest, FailedRequestsAreLoggedOncePerChangeWithTheirCount) {
  TFormKovra& w = StartedOverRelay();
  for (int i = 0; i < 3; ++i) relay_.PutClientQuestion(std::to_string(7600200 + i), "2", PlainQuestion("Bob", "bob"));
  relay_.InjectFault(RelayFault::Dropped, 3, "rb-cr.php");
  LogClear();
  relay_.ClearRequests();
  Pass();
  EXPECT_EQ(LinesWith("Error! answers are not taken by the relay - "), 1);
  EXPECT_EQ(LinesWith("Error! in SendDataToCR = "), 1);
  EXPECT_EQ(relay_.RequestsTo("rb-cr.php").size(), 1u) << "the link failed: the other answers are held";
  EXPECT_EQ(relay_.WaitingCount(), 3u) << "the questions stay on the relay";
  // The pause of the answers holds the next list back: its questions could not be answered.
  // After each pause one answer tries the link; the others follow when it is taken.
  relay_.ClearRequests();
  for (int tick = 0; tick < 20 && relay_.WaitingCount() > 0; ++tick) Tick();
  EXPECT_EQ(relay_.WaitingCount(), 0u);
  EXPECT_EQ(relay_.RequestsTo("rb-cr.php").size(), 2u + 3u) << "two failed tries, then the three answers";
  EXPECT_EQ(AskedFor(relay_, "queries"), 0u) << "no list while the answers fail";
  EXPECT_EQ(w.QuestionsAnswered, 3) << "each question ran once";
  EXPECT_EQ(LinesWith("Error! answers are not taken by the relay - "), 1);
  EXPECT_TRUE(LoggedLine("Answers are taken by the relay again after 3 failures"));

  // A list that fails leaves the link up: the check is not asked again, only the list waits for
  // its own pause, and one line names the failure and the host.
  relay_.InjectFault(RelayFault::Http500, 2, "rb-qa.php", "queries");
  LogClear();
  relay_.ClearRequests();
  for (int tick = 0; tick < 7; ++tick) Tick();  // 3.5 seconds: the list at 0.5, 1.5 and 3.5 s
  EXPECT_EQ(LinesWith("Error! the relay's list of questions failed - HTTP status 500 (127.0.0.1:" +
                      std::to_string(relay_.Port()) + ")"),
            1)
      << ::testing::PrintToString(Logged());
  EXPECT_EQ(LinesWith("Site connection failed ("), 0);
  EXPECT_EQ(w.RelayLinkState(), TFormKovra::RelayState::Ready);
  EXPECT_TRUE(LoggedLine("The relay's list of questions came again after 2 failures"))
      << ::testing::PrintToString(Logged());
  EXPECT_EQ(relay_.RequestsTo("rb-qa.php").size(), 3u);
}

TEST_F(RelayFaultsTest, AHundredWrongPasswordsSlowTheirLoginDownWithoutLockingItsOwnerOut) {
  StartedOverRelay();
  AddLogin(u"Dave", u"dave", false);
  for (int i = 0; i < 100; ++i) relay_.PutQuestion(std::to_string(7600300 + i), PlainQuestion("Bob", "guess" + std::to_string(i)));
  Pass();
  const std::string pause = "Too many failed passwords for 'Bob': try again in ";
  int counted = 0;
  int paused = 0;
  for (int i = 0; i < 100; ++i) {
    const std::vector<std::string> lines = Answer(std::to_string(7600300 + i));
    ASSERT_GE(lines.size(), 2u) << i;
    if (lines[1].rfind(pause, 0) == 0) {
      ++paused;
    } else {
      EXPECT_EQ(lines[1], "Invalid password") << i;
      ++counted;
    }
  }
  EXPECT_GE(counted, 3);
  EXPECT_LE(counted, 8) << "the guesses of one pass mostly meet the pause";
  EXPECT_GT(paused, 0);

  // Another login is answered as on a fresh start; the owner is in once the pause is over.
  relay_.PutQuestion("7600400", PlainQuestion("Dave", "typo"));
  relay_.PutQuestion("7600401", PlainQuestion("Dave", "dave"));
  Pass();
  EXPECT_EQ(Answer("7600400").at(1), "Invalid password");
  EXPECT_EQ(Answer("7600401").at(1), HomePage());
  const int64_t started = NowMs();
  bool in = false;
  for (int attempt = 0; attempt < 20 && !in; ++attempt) {
    const std::string idq = std::to_string(7600500 + attempt);
    relay_.PutQuestion(idq, PlainQuestion("Bob", "bob"));
    Pass();
    const std::string answer = Answer(idq).at(1);
    in = answer == HomePage();
    if (!in) {
      EXPECT_EQ(answer.rfind(pause, 0), 0u) << answer;
      std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    }
  }
  EXPECT_TRUE(in);
  EXPECT_LT(NowMs() - started, 20000);
}

}  // namespace

namespace {

TEST_F(RelayFaultsTest, QuestionsOfThirtyMegabytesWaitForTheirPassWithinTheBudget) {
  TFormKovra& w = StartedOverRelay();
  ASSERT_EQ(w.RelaySite.limits.passReplyBytes, 64 << 20);
  for (int i = 0; i < 100; ++i) {
    relay_.PutClientQuestion(std::to_string(7601000 + i), "2", PlainQuestion("Bob", "bob"), true);
  }
  relay_.SetReplyPadding(30u << 20);  // each fetched question and each answer post's reply
  const int64_t before = HeldKb();
  PeakSampler sampler;
  int handled = 0;
  for (int pass = 0; pass < 4; ++pass) {
    const int count = Pass();
    EXPECT_GT(count, 1) << "every pass answers some";
    handled += std::max(count - 1, 0);
  }
  const int64_t peak = sampler.Stop();
  relay_.SetReplyPadding(0);
  EXPECT_LT(peak - before, (64 + 64) * 1024) << "kB held over what was held before the passes";
  EXPECT_EQ(relay_.WaitingCount(), static_cast<size_t>(100 - handled)) << "the others wait on the relay";
  EXPECT_LT(handled, 100);
  EXPECT_FALSE(LoggedPart("Error!")) << ::testing::PrintToString(Logged());
}

TEST_F(RelayFaultsTest, LongRepliesToAnswerPostsAreReadOnlyAsFarAsTheirStatus) {
  StartedOverRelay();
  for (int i = 0; i < 100; ++i) relay_.PutClientQuestion(std::to_string(7601200 + i), "2", PlainQuestion("Bob", "bob"));
  relay_.SetReplyPadding(30u << 20);
  const int64_t before = HeldKb();
  PeakSampler sampler;
  Pass();
  const int64_t peak = sampler.Stop();
  relay_.SetReplyPadding(0);
  EXPECT_LT(peak - before, 64 * 1024);
  EXPECT_EQ(relay_.WaitingCount(), 0u) << "every answer was taken";
  EXPECT_FALSE(LoggedPart("Error!")) << ::testing::PrintToString(Logged());
}

TEST_F(RelayFaultsTest, ARedirectIsAFailureLoggedWithItsHostAndTheAnswerIsPostedAgain) {
  TFormKovra& w = StartedOverRelay();
  // The list of questions answered with a redirect: logged, the list asked again, nothing lost.
  relay_.PutQuestion("7601300", PlainQuestion("Bob", "bob"));
  relay_.InjectFault(RelayFault::Redirect, 2, "rb-qa.php");  // the list, and the list again
  LogClear();
  Tick();
  EXPECT_EQ(LinesWith("Error! the relay's list of questions failed - HTTP status 301 to \"moved.example.org\""), 1)
      << ::testing::PrintToString(Logged());
  EXPECT_EQ(relay_.WaitingCount(), 1u) << "a redirect is no empty list";
  for (int tick = 0; tick < 12 && !relay_.AnswerFor("7601300", ""); ++tick) Tick();
  EXPECT_EQ(Answer("7601300").at(1), HomePage());
  EXPECT_EQ(w.RelayLinkState(), TFormKovra::RelayState::Ready);
  EXPECT_EQ(LinesWith("Site connection failed ("), 0);
  EXPECT_TRUE(LoggedLine("The relay's list of questions came again after 2 failures"));

  // An answer post answered with a redirect is not taken: posted again at the next pass.
  relay_.PutClientQuestion("7601301", "2", PlainQuestion("Bob", "bob"));
  relay_.InjectFault(RelayFault::Redirect, 1, "rb-cr.php");
  LogClear();
  Pass();
  EXPECT_EQ(LinesWith("Error! answers are not taken by the relay - 7601301-2: HTTP status 301 to \"moved.example.org\""),
            1)
      << ::testing::PrintToString(Logged());
  EXPECT_FALSE(relay_.AnswerFor("7601301", "2"));
  Tick();
  Tick();  // the pause of the answers
  EXPECT_EQ(Answer("7601301", "2").at(1), HomePage());
  EXPECT_TRUE(LoggedLine("Answers are taken by the relay again after 1 failure"));
}

TEST_F(RelayFaultsTest, TheAddressesTheHostCheckAcceptsAreTheAddressesAsked) {
  TestRelay relay6("::1");
  ASSERT_TRUE(relay6.Running());
  relay6.SetAccessKey(kRelayKey);
  const std::string port = std::to_string(relay_.Port());
  const std::string tail = "/rdbs/" + TestRelay::RelayId() + "/index.php";
  struct Case {
    std::string address;
    TestRelay* relay;
  };
  const Case cases[] = {
      {"HTTP://127.0.0.1:" + port + tail, &relay_},
      {"http:/127.0.0.1:" + port + tail, &relay_},
      {"http://127.0.0.1:0" + port + tail, &relay_},
      {"http://[::1]:" + std::to_string(relay6.Port()) + tail, &relay6},
      {" \thttp://127.0.0.1:" + port + tail + "  ", &relay_},  // blanks around the address
  };
  TFormKovra& w = MakeForRelay();
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    EditOf(u"EditPhpAddress").SetText(Utf8ToAStr(c.address));
    Start();
    ASSERT_TRUE(Running());
    AddLogin(u"Bob", u"bob", false);
    EXPECT_EQ(w.RelayLinkState(), TFormKovra::RelayState::Ready);
    EXPECT_TRUE(c.relay->File("logins.ini").has_value()) << "the files of the relay were taken";
    const std::string idq = std::to_string(7601400 + n++);
    c.relay->PutClientQuestion(idq, "2", PlainQuestion("Bob", "bob"));
    Pass();
    const std::optional<std::string> answer = c.relay->AnswerFor(idq, "2");
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(SplitCrLf(*answer).at(1), HomePage());
    CheckOf(u"CBConnect").SetChecked(false);
  }
  // An address the library reads otherwise than a person might is refused at the start, saying why.
  EditOf(u"EditPhpAddress").SetText(Utf8ToAStr("http://127.0.0.1:" + port + "x" + tail));
  LogClear();
  Start();
  EXPECT_FALSE(Running());
  EXPECT_TRUE(LoggedPart("Wrong address Php! - ")) << ::testing::PrintToString(Logged());
  EXPECT_TRUE(LoggedPart("cannot be read as an http or https address: the port \"" + port + "x\" is not a number"))
      << ::testing::PrintToString(Logged());
}

TEST_F(RelayFaultsTest, AFloodOfOneSharedFolderSessionDelaysNeitherAnotherSessionNorTheRelay) {
  TFormKovra& w = StartedWithSharedFolder();
  LayLogin("4721");
  LayLogin("4722");
  Tick();
  ASSERT_TRUE(folder_.Exists("shared/4721") && folder_.Exists("shared/4722"));
  std::map<std::string, std::string> question;  // session -> its question file
  for (const std::string session : {"4721", "4722"}) {
    question[session] = kMark;
    for (const AStr& line : Scrambled({u"q", u"Menu"}, Utf8ToAStr(session))) question[session] += AStrToUtf8(line) + "\r\n";
  }
  auto lay = [&](const std::string& session, const std::string& number) {
    folder_.Write("shared/" + session + "/" + number + ".qb", question[session]);
    folder_.Write("shared/" + session + "/" + number + ".qe", kMark);
  };
  for (int i = 2; i < 5002; ++i) lay("4721", std::to_string(i));
  lay("4722", "2");
  relay_.PutQuestion("7601500", PlainQuestion("Bob", "bob"));
  const int64_t started = NowMs();
  Tick();
  EXPECT_TRUE(folder_.Exists("shared/4722/2.ae")) << "the other session is answered in the first pass";
  EXPECT_EQ(Answer("7601500").at(1), HomePage()) << "and so is the relay";
  EXPECT_LT(NowMs() - started, 5000);
  int answered = 0;
  for (int i = 2; i < 5002; ++i) answered += folder_.Exists("shared/4721/" + std::to_string(i) + ".ae") ? 1 : 0;
  EXPECT_EQ(answered, w.RelaySite.limits.sessionShare) << "the flood is answered a share at a time";
  Tick();
  answered = 0;
  for (int i = 2; i < 5002; ++i) answered += folder_.Exists("shared/4721/" + std::to_string(i) + ".ae") ? 1 : 0;
  EXPECT_EQ(answered, 2 * w.RelaySite.limits.sessionShare) << "and goes on at the next pass";
}

TEST_F(RelayFaultsTest, AGroupOfferedTwiceIsAnsweredOnce) {
  StartedOverRelay();
  relay_.SetQueriesReply(JoinCrLf({"8", "7601600-2", "login", "Bob", "pwd", "bob", "q", "Menu",
                                   "8", "7601600-2", "login", "Bob", "pwd", "bob", "q", "Menu"}));
  relay_.ClearRequests();
  EXPECT_EQ(Pass(), 1 + 1);
  EXPECT_EQ(relay_.RequestsTo("rb-cr.php").size(), 1u) << "answered once";
}

// The list of questions answered 500 and then 302 for a minute while the check would still
// answer ready: the list is asked after pauses that double, each change is logged once, and the
// question that waited is answered within one pause of the relay mending. The minute is the
// exchange's own: ticks of the loop on its manual clock.
TEST_F(RelayFaultsTest, AListThatFailsForAMinuteIsAskedEverLessOftenAndLoggedOncePerChange) {
  TFormKovra& w = StartedOverRelay();
  ASSERT_EQ(w.Get<Timer>(u"Timer").Interval(), 500);
  const std::string host = " (127.0.0.1:" + std::to_string(relay_.Port()) + ")";
  relay_.PutQuestion("7601800", PlainQuestion("Bob", "bob"));
  relay_.InjectFault(RelayFault::Http500, 1000000, "rb-qa.php", "queries");
  relay_.ClearRequests();
  const size_t linesBefore = Logged().size();
  const int64_t start = clock_.NowMs();
  std::vector<int64_t> asked;  // the moments the list was asked, from the start
  auto tickUntil = [&](int64_t until) {
    while (clock_.NowMs() - start < until) {
      Tick();
      while (asked.size() < AskedFor(relay_, "queries")) asked.push_back(clock_.NowMs() - start);
    }
  };
  tickUntil(20000);
  // A kind of request that works meanwhile (the list of sessions) does not end the list's pause.
  Clear(0);
  ASSERT_EQ(relay_.RequestsTo("rb-cc.php").size(), 1u);
  tickUntil(30000);
  relay_.ClearFaults();
  relay_.InjectFault(RelayFault::Found, 1000000, "rb-qa.php", "queries");
  tickUntil(60000);

  EXPECT_LE(asked.size(), 10u);
  EXPECT_GE(asked.size(), 5u) << "the list is still asked";
  for (size_t i = 2; i < asked.size(); ++i) {
    EXPECT_GE(asked[i] - asked[i - 1], std::min<int64_t>(2 * (asked[i - 1] - asked[i - 2]), 60000))
        << "the pause doubles: " << ::testing::PrintToString(asked);
  }
  const std::vector<std::string> logged = Logged();
  EXPECT_LE(logged.size() - linesBefore, 4u) << ::testing::PrintToString(logged);
  EXPECT_EQ(LinesWith("Error! the relay's list of questions failed - HTTP status 500" + host), 1);
  EXPECT_EQ(LinesWith("Error! the relay's list of questions failed - HTTP status 302 to \"moved.example.org\"" + host), 1);
  EXPECT_EQ(AskedFor(relay_, "check"), 0u) << "the relay answers ready: the link stays";
  EXPECT_EQ(w.RelayLinkState(), TFormKovra::RelayState::Ready);
  EXPECT_EQ(relay_.WaitingCount(), 1u);

  // Mended: the question is answered at the end of the pause that runs.
  relay_.ClearFaults();
  const int64_t mended = clock_.NowMs() - start;
  const int64_t pause = std::min<int64_t>(2 * (asked.back() - asked[asked.size() - 2]), 60000);
  const size_t failures = asked.size();
  while (!relay_.AnswerFor("7601800", "") && clock_.NowMs() - start < mended + 2 * pause) Tick();
  ASSERT_TRUE(relay_.AnswerFor("7601800", ""));
  EXPECT_LE(clock_.NowMs() - start - mended, pause);
  EXPECT_EQ(Answer("7601800").at(1), HomePage());
  EXPECT_TRUE(LoggedLine("The relay's list of questions came again after " + std::to_string(failures) + " failures"))
      << ::testing::PrintToString(Logged());
}

TEST_F(RelayFaultsTest, PassesCutShortByTheReplyBudgetAreLoggedOnce) {
  MakeForRelay();
  form().RelaySite.limits.passReplyBytes = 3 << 20;
  Start();
  AddLogin(u"Bob", u"bob", false);
  for (int i = 0; i < 8; ++i) {
    relay_.PutClientQuestion(std::to_string(7601900 + i), "2", PlainQuestion("Bob", "bob"), true);
  }
  relay_.SetReplyPadding(1u << 20);  // each fetched question: two fit in one pass's budget
  LogClear();
  int passes = 0;
  while (relay_.WaitingCount() > 0 && passes < 10) {
    Pass();
    ++passes;
  }
  relay_.SetReplyPadding(0);
  EXPECT_EQ(relay_.WaitingCount(), 0u);
  EXPECT_EQ(passes, 4) << "two questions a pass";
  EXPECT_EQ(LinesWith("The questions of the relay passed the reply bytes one pass holds (3145728, \"RelayPassReplyBytes\")"),
            1)
      << ::testing::PrintToString(Logged());
  EXPECT_TRUE(LoggedLine("The questions of the relay fit one pass again after 3 passes cut short"))
      << ::testing::PrintToString(Logged());
}

TEST_F(RelayFaultsTest, AQuestionRefusedForItsSizeIsLoggedOnceHoweverOftenOneIsOffered) {
  MakeForRelay();
  form().RelaySite.limits.replyBytes = 1 << 20;
  Start();
  AddLogin(u"Bob", u"bob", false);
  relay_.SetReplyPadding(2u << 20);
  LogClear();
  for (int i = 0; i < 5; ++i) {
    const std::string idq = std::to_string(7602000 + i);
    relay_.PutClientQuestion(idq, "2", PlainQuestion("Bob", "bob"), true);
    EXPECT_EQ(Pass(), 1 + 1);
    EXPECT_EQ(Answer(idq, "2"), (std::vector<std::string>{"answer", "q=empty"})) << "answered, not run";
  }
  EXPECT_EQ(LinesWith("Error! a question of the relay is longer than 1048576 bytes (\"RelayReplyLimit\") and is refused - "
                      "7602000-2 (127.0.0.1:" + std::to_string(relay_.Port()) + ")"),
            1)
      << ::testing::PrintToString(Logged());
  EXPECT_EQ(LinesWith("and is refused"), 1);
  relay_.SetReplyPadding(0);
  relay_.PutClientQuestion("7602010", "2", PlainQuestion("Bob", "bob"), true);
  Pass();
  EXPECT_TRUE(LoggedLine("Questions of the relay are within the reply limit again after 5 refusals"))
      << ::testing::PrintToString(Logged());
}

TEST_F(RelayFaultsTest, TheLimitsTheUpdateSiteAndTheQrServiceAreSettingsWithTheShippedDefaults) {
  Make().WriteSettings();
  std::string bytes = folder_.Read("program/Kovra.ini");
  for (const char* key : {"RelayTotalSeconds", "RelayReplyLimit", "RelayRecheckMinutes", "UpdateSiteAddress", "QrCodeService"}) {
    EXPECT_EQ(bytes.find(key), std::string::npos) << key << ": the shipped value writes no key";
  }
  EXPECT_EQ(form().RelaySite.limits.replyBytes, 33554432);
  EXPECT_EQ(form().RelaySite.limits.totalSeconds, 30);
  EXPECT_EQ(form().RelaySite.limits.recheckMinutes, 10);

  folder_.Write("program/Kovra.ini",
                "//localhost\r\n[Setting]\r\nRelayTotalSeconds=12\r\nRelayLowSpeedBytes=2048\r\nRelayReplyLimit=1000\r\n"
                "RelayRecheckMinutes=3\r\n"
                "RelayQuestionsPerPass=x\r\nUpdateSiteAddress=https://updates.example.org/\r\n"
                "QrCodeService=https://qr.example.org/make\r\n");
  TFormKovra& w = Make();
  EXPECT_EQ(w.RelaySite.limits.totalSeconds, 12);
  EXPECT_EQ(w.RelaySite.limits.lowSpeedBytes, 2048);
  EXPECT_EQ(w.RelaySite.limits.replyBytes, 1000);
  EXPECT_EQ(w.RelaySite.limits.questionsPerPass, 100) << "no number keeps the default";
  EXPECT_EQ(w.RelaySite.limits.recheckMinutes, 3);
  EXPECT_EQ(ServerSiteAddress(), u"https://updates.example.org/");
  EXPECT_EQ(QrCodeServiceAddress, u"https://qr.example.org/make");
  w.WriteSettings();
  bytes = folder_.Read("program/Kovra.ini");
  for (const char* line : {"\r\nRelayTotalSeconds=12\r\n", "\r\nRelayReplyLimit=1000\r\n", "\r\nRelayRecheckMinutes=3\r\n",
                           "\r\nUpdateSiteAddress=https://updates.example.org/\r\n",
                           "\r\nQrCodeService=https://qr.example.org/make\r\n"}) {
    EXPECT_NE(bytes.find(line), std::string::npos) << line;
  }
  SiteAddress = BrandSiteAddress = kDefaultSiteAddress;
  QrCodeServiceAddress = kDefaultQrCodeService;
}

}  // namespace
