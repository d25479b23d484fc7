// The headless loop: poll(2) over the watched descriptors, with the wait cut short by the
// earliest timer and by posted callbacks.
#include "platform/event_loop.h"

#include <poll.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <utility>

namespace kovra {

int64_t MonotonicClock::NowMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

PollLoop::PollLoop() : clock_(&monotonic_), manual_(false) {}

PollLoop::PollLoop(ManualClock& clock) : clock_(&clock), manual_(true) {}

TimerId PollLoop::AddTimer(std::function<void()> tick) {
  const TimerId id = nextTimer_++;
  timers_[id].tick = std::move(tick);
  return id;
}

void PollLoop::StartTimer(TimerId timer, int64_t intervalMs) {
  auto it = timers_.find(timer);
  if (it == timers_.end()) return;
  Timer& t = it->second;
  t.interval = intervalMs;
  t.running = intervalMs > 0;
  t.due = t.running ? clock_->NowMs() + intervalMs : 0;
}

void PollLoop::StopTimer(TimerId timer) {
  auto it = timers_.find(timer);
  if (it != timers_.end()) it->second.running = false;
}

void PollLoop::RemoveTimer(TimerId timer) { timers_.erase(timer); }

void PollLoop::Post(std::function<void()> callback) { posted_.push_back(std::move(callback)); }

void PollLoop::WatchDescriptor(int fd, std::function<void()> onReadable) { watches_[fd] = std::move(onReadable); }

void PollLoop::UnwatchDescriptor(int fd) { watches_.erase(fd); }

bool PollLoop::TimerRunning(TimerId timer) const {
  auto it = timers_.find(timer);
  return it != timers_.end() && it->second.running;
}

int64_t PollLoop::TimerDue(TimerId timer) const {
  auto it = timers_.find(timer);
  return it != timers_.end() && it->second.running ? it->second.due : 0;
}

int64_t PollLoop::EarliestDue() const {
  int64_t earliest = INT64_MAX;
  for (const auto& [id, t] : timers_) {
    if (t.running) earliest = std::min(earliest, t.due);
  }
  return earliest;
}

// Callbacks posted while these run wait for the next round, so a callback that posts itself
// again cannot starve the timers and descriptors.
int PollLoop::RunPosted() {
  std::vector<std::function<void()>> batch;
  batch.swap(posted_);
  for (auto& callback : batch) callback();
  return static_cast<int>(batch.size());
}

// Every timer due at `now` ticks once, earliest first (ties in the order the timers were made).
// The next due moment is set before the tick, so a tick that stops, restarts or removes its own
// timer (or another one) is obeyed.
int PollLoop::RunDueTimers(int64_t now) {
  std::vector<std::pair<int64_t, TimerId>> due;
  for (const auto& [id, t] : timers_) {
    if (t.running && t.due <= now) due.emplace_back(t.due, id);
  }
  std::sort(due.begin(), due.end());
  int ran = 0;
  for (const auto& [when, id] : due) {
    auto it = timers_.find(id);
    if (it == timers_.end() || !it->second.running || it->second.due != when) continue;
    it->second.due = now + it->second.interval;
    const std::function<void()> tick = it->second.tick;  // the tick may remove its timer
    if (tick) tick();
    ++ran;
  }
  return ran;
}

int PollLoop::RunOnce(int64_t maxWaitMs) {
  int64_t wait = maxWaitMs;
  if (!posted_.empty()) wait = 0;
  const int64_t earliest = EarliestDue();
  if (earliest != INT64_MAX && !manual_) {
    const int64_t untilDue = std::max<int64_t>(0, earliest - clock_->NowMs());
    wait = wait < 0 ? untilDue : std::min(wait, untilDue);
  }
  if (manual_ && wait < 0) wait = 0;  // simulated time does not pass while we sleep

  std::vector<pollfd> fds;
  for (const auto& [fd, callback] : watches_) fds.push_back(pollfd{fd, POLLIN, 0});
  const int timeout = wait < 0 ? -1 : static_cast<int>(std::min<int64_t>(wait, INT_MAX));
  int ran = 0;
  if (poll(fds.data(), fds.size(), timeout) > 0) {
    for (const pollfd& p : fds) {
      if (p.revents == 0) continue;
      auto it = watches_.find(p.fd);  // an earlier callback may have unwatched it
      if (it == watches_.end()) continue;
      const std::function<void()> callback = it->second;
      callback();
      ++ran;
    }
  }
  ran += RunPosted();
  ran += RunDueTimers(clock_->NowMs());
  return ran;
}

void PollLoop::Run() {
  while (!quit_) RunOnce(-1);
  quit_ = false;
}

int PollLoop::Advance(int64_t ms) {
  if (!manual_) return 0;
  auto* clock = static_cast<ManualClock*>(clock_);
  const int64_t target = clock->NowMs() + std::max<int64_t>(0, ms);
  int ran = RunPosted();
  for (;;) {
    const int64_t next = EarliestDue();
    if (next > target) break;
    clock->Set(std::max(next, clock->NowMs()));
    ran += RunDueTimers(clock->NowMs());
    ran += RunPosted();
  }
  clock->Set(std::max(target, clock->NowMs()));  // a tick may have moved the clock on
  return ran;
}

}  // namespace kovra
