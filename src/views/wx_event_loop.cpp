// The EventLoop of a program with a display, over wxWidgets' own loop.
#include "views/wx_event_loop.h"

#include <poll.h>
#include <wx/app.h>
#include <wx/timer.h>

namespace kovra {

namespace {

// Descriptors are looked at this often (milliseconds).
constexpr int kDescriptorPollMs = 50;

class CallbackTimer : public wxTimer {
 public:
  CallbackTimer(std::function<void()> tick, int& ticking) : tick_(std::move(tick)), ticking_(ticking) {}
  void Notify() override {
    const std::function<void()> tick = tick_;  // the tick may remove its own timer
    // This counts running ticks in the loop's own counter rather than setting a flag, because a
    // tick that runs a nested loop can let another timer fire: 1, 2, then back to 1. The decrement
    // reads a member after the tick returns, so this timer must outlive its own removal.
    ++ticking_;
    tick();
    --ticking_;
  }

 private:
  std::function<void()> tick_;
  int& ticking_;
};

}  // namespace

WxEventLoop::WxEventLoop() = default;
WxEventLoop::~WxEventLoop() {
  for (auto& [id, timer] : timers_) timer->Stop();
}

TimerId WxEventLoop::AddTimer(std::function<void()> tick) {
  const TimerId id = next_++;
  // Timers parked in removed_ during a tick are freed here or by a later RemoveTimer, not when the
  // tick ends.
  if (ticking_ == 0) removed_.clear();
  timers_[id] = std::make_unique<CallbackTimer>(std::move(tick), ticking_);
  return id;
}

void WxEventLoop::StartTimer(TimerId timer, int64_t intervalMs) {
  const auto found = timers_.find(timer);
  if (found == timers_.end()) return;
  // A zero or negative interval stops the timer but keeps its id usable.
  if (intervalMs <= 0) {
    found->second->Stop();
    return;
  }
  found->second->Start(static_cast<int>(intervalMs));
}

void WxEventLoop::StopTimer(TimerId timer) {
  const auto found = timers_.find(timer);
  if (found != timers_.end()) found->second->Stop();
}

void WxEventLoop::RemoveTimer(TimerId timer) {
  const auto found = timers_.find(timer);
  if (found == timers_.end()) return;
  found->second->Stop();
  // A timer removed inside a tick (maybe its own) is freed once no tick runs.
  removed_.push_back(std::move(found->second));
  timers_.erase(found);
  if (ticking_ == 0) removed_.clear();
}

void WxEventLoop::Post(std::function<void()> callback) {
  if (wxTheApp != nullptr) wxTheApp->CallAfter(std::move(callback));
}

void WxEventLoop::WatchDescriptor(int fd, std::function<void()> onReadable) {
  watched_[fd] = std::move(onReadable);
  // Ids start at 1, so 0 means the poll timer was not made yet. It is made once, then only stopped
  // and restarted.
  if (pollTimer_ == 0) pollTimer_ = AddTimer([this] { PollDescriptors(); });
  StartTimer(pollTimer_, kDescriptorPollMs);
}

void WxEventLoop::UnwatchDescriptor(int fd) {
  watched_.erase(fd);
  if (watched_.empty() && pollTimer_ != 0) StopTimer(pollTimer_);
}

void WxEventLoop::PollDescriptors() {
  std::vector<int> ready;
  for (const auto& [fd, callback] : watched_) {
    pollfd entry{fd, POLLIN, 0};
    // The zero timeout keeps the loop from blocking. A hang-up or error also counts as ready, so a
    // callback may find nothing to read.
    if (poll(&entry, 1, 0) > 0) ready.push_back(fd);
  }
  for (const int fd : ready) {
    const auto found = watched_.find(fd);
    // An earlier callback may have unwatched this one: with 5 and 7 ready, if 5's callback
    // unwatches 7, 7 is skipped.
    if (found == watched_.end()) continue;
    // The copy keeps the callback alive if it unwatches its own descriptor.
    const std::function<void()> callback = found->second;
    callback();
  }
}

void WxEventLoop::Run() {
  if (wxTheApp != nullptr) wxTheApp->MainLoop();
}

void WxEventLoop::Quit() {
  if (wxTheApp != nullptr) wxTheApp->ExitMainLoop();
}

}  // namespace kovra
