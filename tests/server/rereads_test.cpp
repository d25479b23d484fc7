// Rereading modules and data from the server window: the labels and tray captions it leaves,
// the balloon of a slow reread, the base opened only for the reread, and the timed reread that
// drops its own log lines and no others.
#include <gtest/gtest.h>

#include <deque>

#include "runtime/message_log.h"
#include "runtime/values.h"
#include "server_fixture.h"

using namespace kovra;
using namespace kovra::testing;

namespace {

// Works out how long a reread took through the window's replaceable clock, so the balloon limits
// can be tested to the second without waiting. Each test makes its own window and calls the
// handlers directly or clicks the controls, then reads the result from the labels, the tray menu
// and the tray icon.
class Rereads : public ServerWindowTest {
 protected:
  // A clock that gives the start, then the start plus `seconds`, for every reread.
  void TakeSeconds(TFormKovra& w, int64_t seconds) {
    // The counter is held by a shared pointer because the clock outlives this call, and because a
    // lambda that is not mutable may still change what the pointer points to.
    auto calls = std::make_shared<int>(0);
    w.Now = [calls, seconds] {
      const int64_t base = 63800000000;  // a moment in 2022
      // Even calls give the start and odd calls the end: with seconds = 31 the calls give base,
      // base + 31, base, base + 31. This relies on a reread asking the time in pairs; one more
      // reading in between would swap start and end.
      return MomentValue(base + ((*calls)++ % 2 == 0 ? 0 : seconds));
    };
  }
  const TrayIcon& Tray() { return form().Get<TrayIcon>(u"TrayIconServer"); }
};

TEST_F(Rereads, AFullRereadShowsABalloonOnlyAfterMoreThan30Seconds) {
  // The two values stand on both sides of the limit: 30 seconds is still quiet, 31 is not. Each
  // round makes a new window, so a balloon of the round before can not be taken for this one's.
  for (const auto& [seconds, balloon] : {std::pair{30, false}, std::pair{31, true}}) {
    SCOPED_TRACE(seconds);
    TFormKovra& w = Make();
    TakeSeconds(w, seconds);
    const AStr hint = w.TrayHint;
    w.Get<Button>(u"ButtonRereadAll").SetEnabled(true);
    w.Get<Button>(u"ButtonRereadAll").Click();
    const AStr label = w.Get<Label>(u"LabelAllReread").Caption();
    EXPECT_TRUE(label.starts_with(u" - completed in ")) << AStrToUtf8(label);
    EXPECT_TRUE(label.ends_with(u" behind " + IntToAStr(seconds) + u" sec")) << AStrToUtf8(label);
    EXPECT_EQ(w.Get<Label>(u"LabelLastReread").Caption(), u"Reread changes");
    const AStr item = w.Get<Menu>(u"PMServer").Find(u"PMServerRereadAll")->Caption();
    // The label starts with " - ", so the menu item is the plain caption with the label put after
    // it, as in "Reread all data - completed in ... behind 31 sec".
    EXPECT_EQ(item, u"Reread all data" + label);
    EXPECT_EQ(!Tray().BalloonText().empty(), balloon);
    if (balloon) {
      EXPECT_EQ(Tray().BalloonTitle(), w.Caption());
      EXPECT_EQ(Tray().BalloonText(), item);
    }
    // Opened only for the reread; the buttons and the hint come back.
    EXPECT_EQ(w.Base()->Open, 0);
    EXPECT_EQ(w.TrayHint, hint);
    EXPECT_TRUE(w.Get<Button>(u"ButtonRereadOnlyChanges").Enabled());
    EXPECT_TRUE(w.Get<Button>(u"ButtonClient").Enabled());
  }
}

TEST_F(Rereads, ARereadOfChangesShowsABalloonOnlyAfterMoreThan60Seconds) {
  // A reread of changes has a higher limit than a full one: 60 seconds is quiet and 61 shows the
  // balloon.
  for (const auto& [seconds, balloon] : {std::pair{60, false}, std::pair{61, true}}) {
    SCOPED_TRACE(seconds);
    TFormKovra& w = Make();
    TakeSeconds(w, seconds);
    w.ButtonRereadOnlyChangesClick(true);
    const AStr label = w.Get<Label>(u"LabelLastReread").Caption();
    EXPECT_TRUE(label.ends_with(u" behind " + IntToAStr(seconds) + u" sec")) << AStrToUtf8(label);
    EXPECT_EQ(w.Get<Menu>(u"PMServer").Find(u"PMServerRereadChanges")->Caption(), u"Reread changes" + label);
    EXPECT_EQ(!Tray().BalloonText().empty(), balloon);
    EXPECT_EQ(w.Base()->Open, 0);
  }
}

TEST_F(Rereads, AClickedRereadKeepsItsLinesForTheMessagesPage) {
  TFormKovra& w = Make();
  // Flushing moves the waiting log lines to the Messages page, which is then cleared. Whatever is
  // found after the click therefore comes from the click.
  w.FlushMessages(0);
  w.Get<Memo>(u"MemoInform").Clear();
  w.Get<Menu>(u"PMServer").Find(u"PMServerRereadChanges")->Click();
  EXPECT_TRUE(LoggedLine("q=RereadAllChanges"));
  w.FlushMessages(0);
  // The second flush has emptied the log into the page, so the lines must now be on the page and
  // the log count must be 0.
  EXPECT_GT(w.Get<Memo>(u"MemoInform").LineCount(), 0);
  EXPECT_EQ(LogCount(), 0);
}

TEST_F(Rereads, ATimedRereadDropsOnlyItsOwnLines) {
  TFormKovra& w = Make();
  // The timed reread needs an open base, and this call opens it. With the base closed the handler
  // returns at once, and the unchanged line count below would prove nothing about dropped lines.
  ASSERT_EQ(w.ApplyModuleParameters(), 1);
  w.FlushMessages(0);
  // This line waits in the log when the timer fires. It must survive, which shows that the reread
  // removes what it added itself and does not clear the log.
  LogMessage(u"logged before the reread");
  const int64_t before = LogCount();
  w.TimerIntervalRereadModulesTimer();
  EXPECT_EQ(LogCount(), before);
  EXPECT_TRUE(LoggedLine("logged before the reread"));
  EXPECT_TRUE(w.Get<Label>(u"LabelLastReread").Caption().starts_with(u" - completed in "));
  // The base was open before the timed reread, so it stays open, unlike in the clicked rereads
  // above, which open it for themselves and close it again.
  EXPECT_EQ(w.Base()->Open, 1);
}

TEST_F(Rereads, ATimedRereadFindingNewErrorsSaysSoAndShowsABalloonWithoutItsLines) {
  TFormKovra& w = Make();
  ASSERT_EQ(w.ApplyModuleParameters(), 1);
  // Five seconds is far below the limit of 60, so the balloon expected below can come from the new
  // errors and not from the duration.
  TakeSeconds(w, 5);
  // The analysers count 7 errors in all, 2 of them new.
  w.CountErrors = [](int newFlag) -> int64_t { return newFlag == 1 ? 2 : 7; };
  w.FlushMessages(0);
  w.Get<Memo>(u"MemoInform").Clear();
  w.TimerIntervalRereadModulesTimer();

  const AStr label = w.Get<Label>(u"LabelLastReread").Caption();
  // A timed reread reports the count given for flag 1, the 2 new errors, and not the 7 errors in
  // all.
  EXPECT_TRUE(label.starts_with(u" - new bugs== 2 - completed in ")) << AStrToUtf8(label);
  EXPECT_TRUE(label.ends_with(u" behind 5 sec")) << AStrToUtf8(label);
  const AStr item = w.Get<Menu>(u"PMServer").Find(u"PMServerRereadChanges")->Caption();
  EXPECT_EQ(item, u"Reread changes" + label);
  EXPECT_EQ(Tray().BalloonTitle(), w.Caption());
  EXPECT_EQ(Tray().BalloonText(), item);
  // None of the reread's lines reach the Messages page.
  w.FlushMessages(0);
  EXPECT_EQ(w.Get<Memo>(u"MemoInform").LineCount(), 0);
}

TEST_F(Rereads, AFullRereadCountsEveryErrorAndShowsABalloonForThem) {
  TFormKovra& w = Make();
  // One second is below the limit of 30 for a full reread, so here too the errors alone call for
  // the balloon.
  TakeSeconds(w, 1);
  w.CountErrors = [](int newFlag) -> int64_t { return newFlag == 1 ? 2 : 7; };
  w.ButtonRereadAllClick();
  const AStr label = w.Get<Label>(u"LabelAllReread").Caption();
  // The full reread shows the total of 7 under "errors==", where the timed one shows 2 under "new
  // bugs==".
  EXPECT_TRUE(label.starts_with(u" - errors== 7 - completed in ")) << AStrToUtf8(label);
  EXPECT_EQ(Tray().BalloonText(), u"Reread all data" + label);
}

TEST_F(Rereads, TheRereadTimerDoesNothingWhileTheBaseIsClosed) {
  TFormKovra& w = Make();
  // A marker text: the handler writes this label when it rereads, so finding the marker afterwards
  // shows that it returned before doing so.
  w.Get<Label>(u"LabelLastReread").SetCaption(u"untouched");
  w.TimerIntervalRereadModulesTimer();
  EXPECT_EQ(w.Get<Label>(u"LabelLastReread").Caption(), u"untouched");
  EXPECT_EQ(w.Base()->Open, 0);
}

TEST_F(Rereads, AnIntervalOf0LeavesTheRereadTimerOff) {
  TFormKovra& w = Make();
  EditOf(u"EditTimerIntervalRereadModules").SetText(u"0");
  w.EditTimerIntervalRereadModulesChange();
  EXPECT_FALSE(w.Get<Timer>(u"TimerIntervalRereadModules").Enabled());
}

}  // namespace
