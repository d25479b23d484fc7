// The relay worker: one thread, one job at a time, its own HTTP client with a cancel flag, and
// an eventfd that tells the event loop a result waits.
#include "datasource/relay_worker.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

#include "datasource/relay_replies.h"
#include "datasource/php_exchange.h"

namespace kovra {

RelayWorker::RelayWorker() : notify_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  thread_ = std::thread([this] { Run(); });
}

RelayWorker::~RelayWorker() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  cancel_ = true;
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
  if (notify_ >= 0) close(notify_);
}

bool RelayWorker::Busy() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return submitted_;
}

bool RelayWorker::Submit(RelayJob job) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (submitted_ || running_) return false;
  result_.reset();
  job_ = std::move(job);
  submitted_ = true;
  cancel_ = false;
  wake_.notify_all();
  return true;
}

std::optional<RelayJobResult> RelayWorker::TakeResult() {
  // The signal is taken first, whatever waits: a signal left behind would wake the loop forever.
  Drain();
  std::optional<RelayJobResult> taken;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!result_) return std::nullopt;
    taken = std::move(result_);
    result_.reset();
    submitted_ = false;
  }
  if (taken->cancelled) return std::nullopt;
  return taken;
}

bool RelayWorker::WaitFinished(int64_t timeoutMs) {
  std::unique_lock<std::mutex> lock(mutex_);
  return finished_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                            [this] { return !submitted_ || result_.has_value(); });
}

void RelayWorker::Cancel(int64_t timeoutMs) {
  cancel_ = true;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    job_.reset();
    finished_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return !running_; });
    result_.reset();
    submitted_ = false;
  }
  Drain();
}

void RelayWorker::Signal() {
  if (notify_ < 0) return;
  const uint64_t one = 1;
  [[maybe_unused]] const ssize_t n = write(notify_, &one, sizeof one);
}

void RelayWorker::Drain() {
  if (notify_ < 0) return;
  uint64_t count = 0;
  [[maybe_unused]] const ssize_t n = read(notify_, &count, sizeof count);
}

void RelayWorker::Run() {
  HttpClient client(kRelayAgentName);
  client.SetCancelFlag(&cancel_);
  for (;;) {
    RelayJob job;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || job_.has_value(); });
      if (stopping_) return;
      job = std::move(*job_);
      job_.reset();
      running_ = true;
    }
    client.SetTimeouts(job.timeouts);
    RelayJobResult result;
    result.kind = job.kind;
    for (size_t i = 0; i < job.requests.size(); ++i) {
      const RelayRequest& request = job.requests[i];
      RelayReply reply;
      bool dropped = cancel_ || (i > 0 && job.requests[i - 1].stopOnFailure &&
                                 result.replies.back().result.code != kTransportDone);
      if (i > 0 && job.stopAtLinkFailure && !dropped) {
        const RelayReply& last = result.replies.back();
        dropped = !last.made || JudgeRelayReply(last.result, last.bytes).outcome == RelayOutcome::LinkFailed;
      }
      if (!dropped) reply = Make(client, request);
      result.labels.push_back(request.label);
      result.purposes.push_back(request.purpose);
      result.replies.push_back(std::move(reply));
      if (i == 0 && !job.fetchQueryBase.empty() && result.replies[0].result.code == kTransportDone) {
        // The fetch groups of the list are asked for right away, in the same job.
        StringList lines;
        ReplyLines(result.replies[0].bytes, kRelayReplyMaxLines, lines);
        std::vector<RelayGroup> groups;
        RelayGroupsLeft left = job.left;
        ParseRelayGroups(lines, groups, job.maxGroups, false, nullptr, &left);
        lines.clear();
        lines.shrink_to_fit();
        size_t held = result.replies[0].bytes.size();
        for (const RelayGroup& group : groups) {
          if (group.kind != RelayGroupKind::Fetch || result.fetched.size() >= job.maxFetches || cancel_) continue;
          RelayRequest fetch;
          fetch.url = job.fetchQueryBase + AStrToUtf8(group.idq) + "&num=" + AStrToUtf8(group.num);
          fetch.maxReply = request.maxReply;
          const bool first = result.fetched.empty();
          if (job.passBytes != 0 && !first) {
            const size_t room = job.passBytes > held ? job.passBytes - held : 0;
            if (room == 0) {
              result.budgetReached = true;
              break;
            }
            fetch.maxReply = std::min(fetch.maxReply, room);
          }
          RelayReply reply = Make(client, fetch);
          // Cut at the room the budget left, not at the reply limit: the question waits.
          if (reply.result.cut && fetch.maxReply < request.maxReply) {
            result.budgetReached = true;
            break;
          }
          held += reply.bytes.size();
          const bool linkFailed = JudgeRelayReply(reply.result, reply.bytes).outcome == RelayOutcome::LinkFailed;
          result.fetched.emplace_back(AStrToUtf8(group.idq + u"-" + group.num), std::move(reply));
          if (linkFailed) break;
        }
      }
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      result.cancelled = cancel_.load();
      running_ = false;
      if (submitted_) result_ = std::move(result);
    }
    finished_.notify_all();
    Signal();
  }
}

RelayReply RelayWorker::Make(HttpClient& client, const RelayRequest& request) {
  RelayReply reply;
  reply.made = true;
  if (request.post) {
    reply.result =
        client.Post(request.url, request.headers, request.body, reply.bytes, request.maxReply, request.replyPrefixOnly);
  } else {
    reply.result = client.Get(request.url, reply.bytes, request.maxReply);
  }
  // The relay answers every request with 200: any other status (a redirect above all, which is
  // never followed) is a failure, so a list is not taken as empty nor an answer as delivered.
  if (reply.result.code == kTransportDone && reply.result.status != 200) {
    reply.result.code = request.post ? kTransportNotSent : kTransportUrlNotOpened;
    reply.result.error = static_cast<int>(reply.result.status);
    reply.bytes.clear();
  }
  // A reply over the limit is refused whole: half a list of questions is no list.
  if (reply.result.cut) {
    reply.result.code = request.post ? kTransportNotSent : kTransportUrlNotOpened;
    reply.bytes.clear();
    reply.bytes.shrink_to_fit();
  }
  return reply;
}

}  // namespace kovra
