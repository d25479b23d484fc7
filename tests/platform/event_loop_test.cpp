// The poll loop: timers on a simulated clock, posted callbacks, watched descriptors, and real
// waits that sleep instead of spinning.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/controls.h"
#include "platform/event_loop.h"

using namespace kovra;

namespace {

struct SimulatedLoop : ::testing::Test {
  ManualClock clock;
  PollLoop loop{clock};
  std::vector<std::string> ticks;  // "name@ms"

  TimerId Recording(const std::string& name) {
    return loop.AddTimer([this, name] { ticks.push_back(name + "@" + std::to_string(clock.NowMs())); });
  }
};

TEST_F(SimulatedLoop, TimersTickEveryIntervalInDueOrder) {
  const TimerId a = Recording("a");
  const TimerId b = Recording("b");
  loop.StartTimer(a, 1000);
  loop.StartTimer(b, 1500);
  EXPECT_EQ(loop.Advance(3500), 5);
  EXPECT_EQ(ticks, (std::vector<std::string>{"a@1000", "b@1500", "a@2000", "a@3000", "b@3000"}));
  EXPECT_EQ(clock.NowMs(), 3500);

  ticks.clear();
  loop.StopTimer(a);
  loop.RemoveTimer(b);
  loop.RemoveTimer(b);  // an unknown id is ignored
  EXPECT_EQ(loop.Advance(5000), 0);
  EXPECT_TRUE(ticks.empty());
  loop.StartTimer(a, 0);  // no interval: stays stopped
  EXPECT_FALSE(loop.TimerRunning(a));
}

TEST_F(SimulatedLoop, RestartCountsFromNowAndTicksMayChangeTimers) {
  const TimerId a = Recording("a");
  loop.StartTimer(a, 1000);
  loop.Advance(500);
  loop.StartTimer(a, 300);  // a new interval starts the count again
  loop.Advance(700);
  EXPECT_EQ(ticks, (std::vector<std::string>{"a@800", "a@1100"}));

  // A tick that stops its timer, works for 250 ms and starts it again: the next tick comes a
  // whole interval after the tick ended, never overlapping.
  ticks.clear();
  TimerId slow = 0;
  slow = loop.AddTimer([&] {
    ticks.push_back("slow@" + std::to_string(clock.NowMs()));
    loop.StopTimer(slow);
    clock.Set(clock.NowMs() + 250);
    loop.StartTimer(slow, 1000);
  });
  loop.StopTimer(a);
  loop.StartTimer(slow, 1000);  // now 1200
  loop.Advance(2500);
  EXPECT_EQ(ticks, (std::vector<std::string>{"slow@2200", "slow@3450"}));
}

TEST_F(SimulatedLoop, ATickMayRemoveATimerDueAtTheSameMoment) {
  TimerId second = 0;
  TimerId first = loop.AddTimer([&] {
    ticks.push_back("first");
    loop.RemoveTimer(second);
    loop.RemoveTimer(first);  // and itself
  });
  second = Recording("second");
  // The same due moment: the timer made first ticks first.
  loop.StartTimer(first, 100);
  loop.StartTimer(second, 100);
  loop.Advance(1000);
  EXPECT_EQ(ticks, (std::vector<std::string>{"first"}));
}

TEST_F(SimulatedLoop, PostedCallbacksRunInOrderAndCannotStarveTheLoop) {
  std::vector<int> order;
  int reposts = 0;
  std::function<void()> again = [&] {
    order.push_back(9);
    if (++reposts < 3) loop.Post(again);
  };
  loop.Post([&] { order.push_back(1); });
  loop.Post(again);
  loop.Post([&] { order.push_back(2); });
  EXPECT_EQ(loop.RunOnce(0), 3);  // what was posted during the round waits for the next one
  EXPECT_EQ(order, (std::vector<int>{1, 9, 2}));
  loop.RunOnce(0);
  loop.RunOnce(0);
  EXPECT_EQ(order, (std::vector<int>{1, 9, 2, 9, 9}));
  EXPECT_EQ(loop.RunOnce(0), 0);
}

TEST(PollLoop, WatchedDescriptorsWakeTheLoop) {
  PollLoop loop;
  int fds[2];
  ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
  std::string got;
  loop.WatchDescriptor(fds[0], [&] {
    char c;
    if (read(fds[0], &c, 1) == 1) got += c;
  });
  ASSERT_EQ(write(fds[1], "x", 1), 1);
  EXPECT_EQ(loop.RunOnce(5000), 1);
  EXPECT_EQ(got, "x");

  loop.UnwatchDescriptor(fds[0]);
  ASSERT_EQ(write(fds[1], "y", 1), 1);
  EXPECT_EQ(loop.RunOnce(0), 0);
  EXPECT_EQ(got, "x");
  close(fds[0]);
  close(fds[1]);
}

TEST(PollLoop, WaitsForTheTimerInOneSleep) {
  PollLoop loop;
  int ticks = 0;
  const TimerId timer = loop.AddTimer([&] { ++ticks; });
  loop.StartTimer(timer, 40);
  const int64_t start = loop.NowMs();
  EXPECT_EQ(loop.RunOnce(0), 0);  // not due yet, and no waiting
  EXPECT_EQ(loop.RunOnce(-1), 1);  // one round sleeps until it is due
  EXPECT_EQ(ticks, 1);
  EXPECT_GE(loop.NowMs() - start, 40);
}

TEST(PollLoop, RunsUntilQuit) {
  PollLoop loop;
  int ticks = 0;
  const TimerId timer = loop.AddTimer([&] {
    if (++ticks == 3) loop.Quit();
  });
  loop.StartTimer(timer, 5);
  loop.Run();
  EXPECT_EQ(ticks, 3);
  loop.StopTimer(timer);
  loop.Post([&] { loop.Quit(); });
  loop.Run();  // a second run works as the first
  EXPECT_EQ(ticks, 3);
}

TEST_F(SimulatedLoop, TimerControlFollowsEnabledAndInterval) {
  Timer timer(u"Timer", loop);
  int ticks = 0;
  timer.OnTimer = [&] { ++ticks; };
  EXPECT_FALSE(timer.Enabled());
  EXPECT_EQ(timer.Interval(), 1000);
  loop.Advance(5000);
  EXPECT_EQ(ticks, 0);

  timer.SetInterval(500);
  timer.SetEnabled(true);  // now 5000
  loop.Advance(1200);
  EXPECT_EQ(ticks, 2);  // 5500, 6000
  timer.SetInterval(500);  // no real change: the count goes on
  loop.Advance(300);
  EXPECT_EQ(ticks, 3);  // 6500
  timer.SetInterval(2000);  // restarts at 6500
  loop.Advance(1999);
  EXPECT_EQ(ticks, 3);
  loop.Advance(1);
  EXPECT_EQ(ticks, 4);

  // Off for the length of the tick and on again at its end, as the exchange does.
  timer.OnTimer = [&] {
    ++ticks;
    timer.SetEnabled(false);
    clock.Set(clock.NowMs() + 700);
    timer.SetEnabled(true);
  };
  loop.Advance(2000);  // tick at 10500, ends at 11200
  EXPECT_EQ(ticks, 5);
  EXPECT_EQ(clock.NowMs(), 11200);
  loop.Advance(1999);
  EXPECT_EQ(ticks, 5);  // next at 13200
  loop.Advance(1);
  EXPECT_EQ(ticks, 6);

  timer.SetInterval(0);  // no interval: no ticks
  loop.Advance(100000);
  EXPECT_EQ(ticks, 6);
}

}  // namespace
