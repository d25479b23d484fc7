// The one message loop of the program: timers, callbacks posted to run on the loop, and
// descriptors watched for input. Windows, the exchange and the single-instance guard run on it.
//
// `EventLoop` is the interface; `PollLoop` is the headless implementation over poll(2) and a
// clock. A display-backed loop implements the same interface over the toolkit's own loop.
// Everything runs on one thread: a callback never runs while another one is running.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

namespace kovra {

using TimerId = uint64_t;

class EventLoop {
 public:
  virtual ~EventLoop() = default;

  // A new timer, stopped. The tick runs on the loop each time the timer falls due.
  virtual TimerId AddTimer(std::function<void()> tick) = 0;
  // (Re)starts a timer: the first tick comes intervalMs from now, then every intervalMs counted
  // from the moment the previous tick began. An interval of 0 or less stops the timer.
  virtual void StartTimer(TimerId timer, int64_t intervalMs) = 0;
  virtual void StopTimer(TimerId timer) = 0;
  // Stops and forgets a timer; an unknown id is ignored.
  virtual void RemoveTimer(TimerId timer) = 0;

  // Runs the callback on the loop, after the current callback returns, in posting order.
  virtual void Post(std::function<void()> callback) = 0;

  // Calls onReadable on the loop whenever fd has input (or is closed or failed). One watch per
  // descriptor; watching it again replaces the callback. The loop never closes the descriptor.
  virtual void WatchDescriptor(int fd, std::function<void()> onReadable) = 0;
  virtual void UnwatchDescriptor(int fd) = 0;

  // Runs until Quit is called (from a callback of the loop).
  virtual void Run() = 0;
  virtual void Quit() = 0;
};

// Milliseconds on a clock that never goes back.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual int64_t NowMs() = 0;
};

// CLOCK_MONOTONIC.
class MonotonicClock : public Clock {
 public:
  int64_t NowMs() override;
};

// A clock that moves only when told to: for tests that drive timers step by step.
class ManualClock : public Clock {
 public:
  explicit ManualClock(int64_t start = 0) : now_(start) {}
  int64_t NowMs() override { return now_; }
  void Set(int64_t ms) { now_ = ms; }

 private:
  int64_t now_;
};

// The headless loop. It sleeps in poll(2) until the earliest timer falls due, a watched
// descriptor has input or a callback is posted; it never spins.
class PollLoop : public EventLoop {
 public:
  // With no clock the loop runs on the monotonic clock. A ManualClock is for tests: such a loop
  // is driven with RunOnce and Advance, never with Run.
  PollLoop();
  explicit PollLoop(ManualClock& clock);
  PollLoop(const PollLoop&) = delete;
  PollLoop& operator=(const PollLoop&) = delete;

  TimerId AddTimer(std::function<void()> tick) override;
  void StartTimer(TimerId timer, int64_t intervalMs) override;
  void StopTimer(TimerId timer) override;
  void RemoveTimer(TimerId timer) override;
  void Post(std::function<void()> callback) override;
  void WatchDescriptor(int fd, std::function<void()> onReadable) override;
  void UnwatchDescriptor(int fd) override;
  void Run() override;
  void Quit() override { quit_ = true; }

  // One round: waits at most maxWaitMs (less than 0: without limit; 0: not at all) for a watched
  // descriptor or the earliest timer, then runs the ready descriptors, the callbacks posted so far
  // and the timers due now. Gives the number of callbacks and ticks run.
  int RunOnce(int64_t maxWaitMs);

  // Manual clock only: moves the clock forward by ms, stopping at each timer's due moment to run
  // it (and what was posted), in the order the ticks fall due. Descriptors are not polled.
  // Gives the number of callbacks and ticks run.
  int Advance(int64_t ms);

  int64_t NowMs() { return clock_->NowMs(); }
  // Whether a timer is running and when it falls due next (for tests and diagnostics).
  bool TimerRunning(TimerId timer) const;
  int64_t TimerDue(TimerId timer) const;

 private:
  struct Timer {
    std::function<void()> tick;
    int64_t interval = 0;
    int64_t due = 0;
    bool running = false;
  };

  int RunPosted();
  int RunDueTimers(int64_t now);
  // The earliest due moment of a running timer; INT64_MAX when none runs.
  int64_t EarliestDue() const;

  MonotonicClock monotonic_;
  Clock* clock_;
  bool manual_;
  bool quit_ = false;
  TimerId nextTimer_ = 1;
  std::map<TimerId, Timer> timers_;
  std::vector<std::function<void()>> posted_;
  std::map<int, std::function<void()>> watches_;
};

}  // namespace kovra
