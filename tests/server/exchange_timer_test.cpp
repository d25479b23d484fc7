// The exchange timer: idle ticks and standby, the return to the exchange interval when work
// comes, the seconds counter of the hourly clearing, "Only locally", the command file, and a
// timer that stays off once the exchange stopped.
#include <gtest/gtest.h>

#include "exchange_fixture.h"
#include "runtime/file_system.h"

using namespace kovra;
using namespace kovra::testing;

namespace {

class ExchangeTimerTest : public ExchangeTest {
 protected:
  // An exchange over the shared folder only: every tick runs, none finds work.
  TFormKovra& StartedOverSharedFolder() {
    folder_.MakeFolder("share");
    TFormKovra& w = Make();
    EditOf(u"EditPathPublicDir").SetText(folder_.Path("share"));
    SetExchangeInterval(u"1000");
    Start();
    EXPECT_TRUE(w.Get<Timer>(u"Timer").Enabled());
    return w;
  }
  // The field applied as the operator's change applies it.
  void SetExchangeInterval(AStrView text) {
    EditOf(u"EditTimerInterval").SetText(text);
    form().EditTimerIntervalChange();
  }
  AStr CommandFile() const { return folder_.Path("program/Kovra-Commands.ini"); }
};

TEST_F(ExchangeTimerTest, FiveIdleMinutesBringStandbyAndWorkEndsIt) {
  TFormKovra& w = MakeForRelay();
  SetExchangeInterval(u"1000");
  Start();
  ASSERT_TRUE(Running());
  Timer& timer = w.Get<Timer>(u"Timer");
  for (int i = 0; i < 300; ++i) Tick();
  EXPECT_EQ(timer.Interval(), 1000) << "300 idle ticks are not yet more than 300000 / 1000";
  EXPECT_EQ(w.Base()->IdleTicks, 300);
  Tick();
  EXPECT_EQ(timer.Interval(), w.StandbyInterval);
  EXPECT_EQ(w.Get<StatusBar>(u"StatusBar").PanelText(0), u"standby mode (" + IntToAStr(w.StandbyInterval) + u" ms.)");
  EXPECT_EQ(w.Get<TrayIcon>(u"TrayIconServer").Icon(), u"ImageTrayWait");
  EXPECT_TRUE(timer.Enabled());

  relay_.PutQuestion("7800001", {"login", "Administrator", "pwd", "admin", "q", "Menu"});
  Tick();
  EXPECT_TRUE(relay_.AnswerFor("7800001", "").has_value());
  EXPECT_EQ(timer.Interval(), 1000);
  EXPECT_EQ(w.Base()->IdleTicks, 0);
  EXPECT_EQ(w.Get<TrayIcon>(u"TrayIconServer").Icon(), u"ImageTrayOn");
}

TEST_F(ExchangeTimerTest, TheSecondsCounterClearsOldConnectionsAboutHourly) {
  struct Case {
    const char* interval;
    int32_t counterAfterOneTick;
    size_t clearings;  // requests to "rb-cc.php" in that tick
  };
  const Case cases[] = {
      {"1000", 1, 1},  // the first tick clears
      {"2000", 2, 0},  // counts 2, 4, 6 ...: the first clearing only past 3600
      {"500", 0, 0},   // below a second the counter never grows while serving
  };
  for (const Case& c : cases) {
    TFormKovra& w = MakeForRelay();
    SetExchangeInterval(Utf8ToAStr(c.interval));
    Start();
    ASSERT_TRUE(Running()) << c.interval;
    relay_.ClearRequests();
    Tick();
    EXPECT_EQ(w.SecondsCounter, c.counterAfterOneTick) << c.interval;
    EXPECT_EQ(relay_.RequestsTo("rb-cc.php").size(), c.clearings) << c.interval;
  }

  // An hour later the counter passes 3600 and the clearing runs again.
  TFormKovra& w = form();
  SetExchangeInterval(u"1000");
  w.SecondsCounter = 3600;
  relay_.ClearRequests();
  Tick();
  EXPECT_EQ(relay_.RequestsTo("rb-cc.php").size(), 1u);
  EXPECT_EQ(w.SecondsCounter, 1);
}

TEST_F(ExchangeTimerTest, OnlyLocallyTicksDoNothing) {
  TFormKovra& w = StartedOverSharedFolder();
  CheckOf(u"CBOnlyLocal").SetChecked(true);
  for (int i = 0; i < 5; ++i) Tick();
  EXPECT_EQ(w.Base()->IdleTicks, 0);
  EXPECT_EQ(w.SecondsCounter, 0);
  EXPECT_TRUE(w.Get<Timer>(u"Timer").Enabled());
  CheckOf(u"CBOnlyLocal").SetChecked(false);
  Tick();
  EXPECT_EQ(w.Base()->IdleTicks, 1);
}

TEST_F(ExchangeTimerTest, TheCommandFileIsReadOnlyInStandbyAndAlwaysDeleted) {
  struct Case {
    const char* text;
    bool exits;
  };
  const Case cases[] = {
      {"[RunNow]\r\nClose()\r\n", true},
      {"[runnow]\r\nClose() now\r\n[Other]\r\n", true},
      {"RunNow=Close()\r\n", false},
      {"[RunNow]\r\nOpen()\r\nClose()\r\n", false},
      {"[RunNow]\r\n", false},
  };
  for (const Case& c : cases) {
    TFormKovra& w = StartedOverSharedFolder();
    folder_.Write("program/Kovra-Commands.ini", c.text);
    // While serving the file is left alone.
    Tick();
    ASSERT_TRUE(FileExists(CommandFile())) << c.text;
    w.Base()->IdleTicks = 300;
    DeleteFileIfExists(DefaultSettings());
    Tick();
    EXPECT_FALSE(FileExists(CommandFile())) << c.text;
    EXPECT_EQ(w.ExitRequested, c.exits ? 1 : 0) << c.text;
    if (c.exits) {
      // The close stopped the exchange, wrote the settings and tore the window down.
      EXPECT_EQ(w.Base(), nullptr) << c.text;
      EXPECT_TRUE(FileExists(DefaultSettings())) << c.text;
      EXPECT_FALSE(w.Get<Timer>(u"Timer").Enabled()) << c.text;
      loop_.Advance(20000);
    } else {
      EXPECT_TRUE(Running()) << c.text;
      EXPECT_TRUE(w.Get<Timer>(u"Timer").Enabled()) << c.text;
    }
  }
}

TEST_F(ExchangeTimerTest, ATickAfterTheStopLeavesTheTimerOff) {
  TFormKovra& w = StartedOverSharedFolder();
  CheckOf(u"CBConnect").SetChecked(false);
  ASSERT_FALSE(w.Get<Timer>(u"Timer").Enabled());
  // A tick already due when the exchange stopped.
  w.TimerTimer();
  EXPECT_FALSE(w.Get<Timer>(u"Timer").Enabled());
  EXPECT_EQ(w.Base()->Open, 0);
}

}  // namespace
