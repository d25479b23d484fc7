// The program's EventLoop over the wxWidgets loop, for a program with a display: timers are
// wxTimers, posted callbacks run through CallAfter, watched descriptors are polled on a short
// timer.
#pragma once
#include <map>
#include <memory>
#include <vector>

#include "platform/event_loop.h"

class wxTimer;

namespace kovra {

class WxEventLoop : public EventLoop {
 public:
  WxEventLoop();
  ~WxEventLoop() override;
  TimerId AddTimer(std::function<void()> tick) override;
  void StartTimer(TimerId timer, int64_t intervalMs) override;
  void StopTimer(TimerId timer) override;
  void RemoveTimer(TimerId timer) override;
  void Post(std::function<void()> callback) override;
  void WatchDescriptor(int fd, std::function<void()> onReadable) override;
  void UnwatchDescriptor(int fd) override;
  void Run() override;
  void Quit() override;

 private:
  void PollDescriptors();
  TimerId next_ = 1;
  std::map<TimerId, std::unique_ptr<wxTimer>> timers_;
  std::map<int, std::function<void()>> watched_;
  TimerId pollTimer_ = 0;
  int ticking_ = 0;                                  // ticks running now
  std::vector<std::unique_ptr<wxTimer>> removed_;    // removed while a tick ran
};

}  // namespace kovra
