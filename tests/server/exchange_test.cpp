// Starting and stopping the exchange: the relay's access key, the readiness check and the files
// posted at the start, the shared folder and in-process modes, the key file, the autorun
// countdown, the stop, and the captions of "Connect to PHP" and "Only locally".
#include <gtest/gtest.h>

#include <functional>

#include "exchange_fixture.h"
#include "runtime/file_system.h"
#include "users/logins_rights.h"

using namespace kovra;
using namespace kovra::testing;

namespace {

// Start() returns only after the relay worker has settled, so the requests and posted files can be
// asserted at once without running a tick. The second half unchecks the box on the same window and
// expects each state set by the start to be turned back.
TEST_F(ExchangeTest, AStartOverTheRelayChecksItPostsTheBaseAndLoginsAndRunsTheTimer) {
  TFormKovra& w = MakeForRelay();
  Start();
  ASSERT_TRUE(Running());
  const TPhpExchange& relay = *w.Base()->PhpExchange;
  EXPECT_EQ(relay.Status, 1);
  EXPECT_EQ(relay.AccessKey, Utf8ToAStr(kRelayKey));
  // The list must be non-empty before front() is read. Only the first request to this script is
  // examined, which shows that the readiness check came ahead of any other question to it.
  const std::vector<RecordedRequest> checks = relay_.RequestsTo("rb-qa.php");
  ASSERT_FALSE(checks.empty());
  EXPECT_EQ(checks.front().Query("action"), "check");
  // What is served and who may log in, in this order, before any question.
  ASSERT_TRUE(relay_.File("infobase.ini").has_value());
  ASSERT_TRUE(relay_.File("logins.ini").has_value());
  EXPECT_EQ(SplitCrLf(*relay_.File("infobase.ini")).at(0), "typedb");
  EXPECT_TRUE(w.Get<Timer>(u"Timer").Enabled());
  EXPECT_TRUE(w.TrayHint.find(u"PHP: 127.0.0.1:") != AStr::npos) << AStrToUtf8(w.TrayHint);
  EXPECT_TRUE(w.TrayHint.find(u" - Connected\r\n") != AStr::npos) << AStrToUtf8(w.TrayHint);
  EXPECT_EQ(w.Get<TrayIcon>(u"TrayIconServer").Icon(), u"ImageTrayOn");
  // While it runs the connection settings cannot be edited, the client can be opened.
  EXPECT_TRUE(EditOf(u"EditPhpAddress").ReadOnly());
  EXPECT_TRUE(EditOf(u"EditPathPublicDir").ReadOnly());
  EXPECT_FALSE(w.Get<Button>(u"SBSelPath").Enabled());
  EXPECT_TRUE(w.Get<Button>(u"ButtonClient").Enabled());
  // The access key never reaches the log.
  w.FlushMessages(0);
  EXPECT_FALSE(LoggedPart(kRelayKey));

  // Unchecking the box stops the exchange within the call: the assertions below follow with no
  // tick in between. The reference taken from PhpExchange is read again afterwards, so the object
  // has to outlive the stop, with Status back at 0.
  CheckOf(u"CBConnect").SetChecked(false);
  EXPECT_TRUE(LoggedLine("Shutdown completed."));
  EXPECT_EQ(w.Base()->Open, 0);
  EXPECT_EQ(relay.Status, 0);
  EXPECT_FALSE(w.Get<Timer>(u"Timer").Enabled());
  EXPECT_FALSE(EditOf(u"EditPhpAddress").ReadOnly());
  EXPECT_FALSE(w.Get<Button>(u"ButtonClient").Enabled());
  EXPECT_EQ(w.TrayHint, w.Caption() + u" - The exchange is turned off");
}

// The rule is tried on both sides of its limit: five characters and none are refused, six are
// accepted. The default password is the one exception to the length.
TEST_F(ExchangeTest, TheAccessKeyMustHaveSixCharactersUnlessItIsTheDefaultPassword) {
  struct Case {
    AStr key;
    bool starts;
  };
  const Case cases[] = {
      {u"12345", false},
      {u"", false},
      {u"123456", true},
      {DefaultAdministratorPassword, true},  // shorter than six, accepted as it is
  };
  // Keeps the last row meaningful: with a default password of six characters or more, that row
  // would pass by its length and no longer exercise the exception.
  ASSERT_LT(DefaultAdministratorPassword.size(), 6u);
  for (const Case& c : cases) {
    relay_.SetAccessKey("");
    MakeForRelay();
    // MakeForRelay() has already typed kRelayKey into this field, so the case's key must be set
    // after it and before Start().
    EditOf(u"EditPhpPassword").SetText(c.key);
    // Without clearing, the refusal logged for "12345" would still be found when "123456" is
    // tried, where the line must be absent.
    LogClear();
    Start();
    EXPECT_EQ(Running(), c.starts) << AStrToUtf8(c.key);
    EXPECT_EQ(LoggedLine("The Php access key cannot be less than 6 characters!"), !c.starts) << AStrToUtf8(c.key);
    if (!c.starts) {
      EXPECT_EQ(form().Base()->Open, 0) << "nothing is opened";
    }
  }
}

// A relay failure does not undo the start: the box stays checked, the base open and the timer
// enabled, while the link state alone goes to Down. The timer is what brings the link back, so it
// must keep running.
TEST_F(ExchangeTest, ARelayThatFailsAtTheStartLeavesTheExchangeRunningAndIsTriedAgain) {
  struct Case {
    const char* what;
    std::function<void()> arrange;
  };
  // The lambdas are only stored here. Each runs inside the loop after the relay has been put in
  // good order, so a case carries exactly one kind of failure.
  const Case cases[] = {
      {"not ready", [this] { relay_.SetReadinessText("maintenance"); }},
      {"refused", [this] { relay_.StopListening(); }},
      {"key refused by the relay", [this] { relay_.SetAccessKey("another-key"); }},
  };
  for (const Case& c : cases) {
    TFormKovra& w = MakeForRelay();
    relay_.SetReadinessText("kovra relay ready");
    relay_.SetAccessKey(kRelayKey);
    relay_.Listen();
    c.arrange();
    LogClear();
    Start();
    EXPECT_TRUE(Running()) << c.what;
    EXPECT_TRUE(w.Get<Timer>(u"Timer").Enabled()) << c.what;
    EXPECT_EQ(w.RelayLinkState(), TFormKovra::RelayState::Down) << c.what;
    EXPECT_TRUE(LoggedPart("Site connection failed (")) << c.what;
    // Once the relay is well again the running exchange finds it by itself.
    relay_.SetReadinessText("kovra relay ready");
    relay_.SetAccessKey(kRelayKey);
    relay_.Listen();
    // Each Tick() advances the loop by one timer interval and waits for the relay worker. The loop
    // ends as soon as the link is Ready, and after three ticks at the latest, so a link that never
    // recovers fails the next check instead of hanging the test.
    for (int tick = 0; tick < 3 && w.RelayLinkState() != TFormKovra::RelayState::Ready; ++tick) Tick();
    EXPECT_EQ(w.RelayLinkState(), TFormKovra::RelayState::Ready) << c.what;
    EXPECT_EQ(w.Base()->PhpExchange->Status, 1) << c.what;
    EXPECT_TRUE(relay_.File("logins.ini").has_value()) << c.what;
    EXPECT_TRUE(LoggedPart("Relay connection completed - ")) << c.what;
    CheckOf(u"CBConnect").SetChecked(false);
    EXPECT_EQ(w.Base()->Open, 0) << c.what;
    EXPECT_EQ(w.RelayLinkState(), TFormKovra::RelayState::Off) << c.what;
  }
}

// The address replaces the one typed by MakeForRelay(). Comparing the whole string after the
// failed attempt shows that scheme, port and path all survive the start.
TEST_F(ExchangeTest, AnHttpsRelayAddressStaysHttps) {
  TFormKovra& w = MakeForRelay();
  EditOf(u"EditPhpAddress").SetText(u"https://127.0.0.1:1/rdbs/ID-1/index.php");
  Start();
  EXPECT_TRUE(Running()) << "the relay is tried again while the exchange runs";
  EXPECT_EQ(w.RelayLinkState(), TFormKovra::RelayState::Down);
  EXPECT_EQ(w.Base()->PhpExchange->RelayAddress, u"https://127.0.0.1:1/rdbs/ID-1/index.php");
}

TEST_F(ExchangeTest, WithoutTheRelayTheSharedFolderOrOnlyTheOwnProcessIsServed) {
  folder_.MakeFolder("share");
  struct Case {
    AStr shared;
    const char* logged;
    bool timer;
    const char* suffix;
  };
  // The root "/" exists as a folder yet is not shared: it gives the same in-app mode as a missing
  // path, but without the error line. Only the first row has a folder to poll, hence the only one
  // with the timer on.
  const Case cases[] = {
      {folder_.Path("share"), "Network sharing enabled (", true, " - Network connected"},
      {u"/", "Only in-app sharing is enabled, database type== Kovra", false, " - Connected locally"},
      {folder_.Path("missing"), "Only in-app sharing is enabled, database type== Kovra", false, " - Connected locally"},
  };
  for (const Case& c : cases) {
    TFormKovra& w = Make();
    EditOf(u"EditPathPublicDir").SetText(c.shared);
    LogClear();
    Start();
    ASSERT_TRUE(Running()) << AStrToUtf8(c.shared);
    EXPECT_TRUE(LoggedPart(c.logged)) << AStrToUtf8(c.shared);
    EXPECT_EQ(w.Get<Timer>(u"Timer").Enabled(), c.timer) << AStrToUtf8(c.shared);
    EXPECT_TRUE(w.TrayHint.find(Utf8ToAStr(c.suffix)) != AStr::npos) << AStrToUtf8(w.TrayHint);
    // Taken from the disk rather than from the table: false for "share" and "/", true for
    // "missing". It tells the two in-app rows apart.
    const bool missing = !DirectoryExists(c.shared);
    EXPECT_EQ(LoggedLine("Error! Network sharing path is not available"), missing) << AStrToUtf8(c.shared);
    if (missing) {
      EXPECT_EQ(w.Base()->SharedFolder, u"");
    }
  }
}

// The key file is looked for before the base is opened or the relay contacted, and a failure also
// takes the check mark off the box again.
TEST_F(ExchangeTest, AMissingKeyFileStopsTheStartBeforeAnythingOpens) {
  TFormKovra& w = MakeForRelay();
  const AStr missing = folder_.Path("nowhere.cry");
  EditOf(u"EditPfneCry").SetText(missing);
  Start();
  EXPECT_FALSE(CheckOf(u"CBConnect").Checked());
  EXPECT_TRUE(LoggedLine("File not found - " + AStrToUtf8(missing)));
  EXPECT_EQ(w.Base()->Open, 0);
  EXPECT_TRUE(relay_.Requests().empty()) << "the relay is not asked";
}

// The first window only saves the autorun setting; the second one reads it and begins with the box
// checked but the base closed. Here a checked box alone does not mean a running exchange.
TEST_F(ExchangeTest, TheAutorunCountsDownThreeTicksThenStarts) {
  {
    TFormKovra& first = Make();
    CheckOf(u"CBAutoStart").SetChecked(true);
    first.WriteSettings();
  }
  TFormKovra& w = Make();
  Timer& autorun = w.Get<Timer>(u"TimerStart");
  ASSERT_TRUE(autorun.Enabled());
  ASSERT_TRUE(CheckOf(u"CBConnect").Checked());
  EXPECT_EQ(w.Base()->Open, 0) << "checking the box during construction starts nothing";
  std::vector<AStr> panels;
  // The caption is read after each interval, giving 3, 2, 1. The third tick still leaves the base
  // closed; the start comes with the fourth, advanced separately below.
  for (int i = 0; i < 3; ++i) {
    loop_.Advance(autorun.Interval());
    panels.push_back(w.Get<Panel>(u"PanelTop").Caption());
  }
  EXPECT_EQ(panels, (std::vector<AStr>{u"Autorun of the exchange - 3", u"Autorun of the exchange - 2",
                                       u"Autorun of the exchange - 1"}));
  EXPECT_EQ(w.Base()->Open, 0);
  loop_.Advance(autorun.Interval());
  EXPECT_TRUE(Running());
  EXPECT_FALSE(autorun.Enabled());
  EXPECT_EQ(w.Get<Panel>(u"PanelTop").Caption(), w.Title);
}

// The box is unchecked after one tick, while the countdown is under way, and the outcome is
// examined after one more. The counter then holds 3, the number a countdown shows first.
TEST_F(ExchangeTest, UncheckingDuringTheCountdownCancelsTheAutorun) {
  {
    TFormKovra& first = Make();
    CheckOf(u"CBAutoStart").SetChecked(true);
    first.WriteSettings();
  }
  TFormKovra& w = Make();
  Timer& autorun = w.Get<Timer>(u"TimerStart");
  loop_.Advance(autorun.Interval());
  CheckOf(u"CBConnect").SetChecked(false);
  loop_.Advance(autorun.Interval());
  EXPECT_FALSE(autorun.Enabled());
  EXPECT_EQ(w.AutorunCounter, 3);
  EXPECT_EQ(w.Get<Panel>(u"PanelTop").Caption(), w.Title);
  // A full countdown takes four ticks, so ten intervals would be enough to expose one that was
  // still running.
  loop_.Advance(10 * autorun.Interval());
  EXPECT_EQ(w.Base()->Open, 0) << "the exchange never started";
  // The switch is live now.
  Start();
  EXPECT_TRUE(Running());
}

TEST_F(ExchangeTest, CaptionsFollowConnectToPhpAndOnlyLocally) {
  TFormKovra& w = Make();
  Page& php = w.Get<Page>(u"TabSheetSetPhp");
  CheckOf(u"CBConnectPhp").SetChecked(true);
  EXPECT_EQ(php.Caption(), u"Configuring PHP");
  // Going off, on and off again would show a suffix that piles up, or one that checking the box
  // fails to remove.
  CheckOf(u"CBConnectPhp").SetChecked(false);
  CheckOf(u"CBConnectPhp").SetChecked(true);
  CheckOf(u"CBConnectPhp").SetChecked(false);
  EXPECT_EQ(php.Caption(), u"Configuring PHP (disabled)") << "added once";
  CheckOf(u"CBOnlyLocal").SetChecked(true);
  EXPECT_EQ(CheckOf(u"CBConnect").Caption(), u"Launch an exchange (Only locally)");
  CheckOf(u"CBOnlyLocal").SetChecked(false);
  EXPECT_EQ(CheckOf(u"CBConnect").Caption(), u"Launch an exchange");
}

}  // namespace
