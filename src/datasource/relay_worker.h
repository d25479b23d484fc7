// The relay's requests made off the window thread: a worker thread takes one job at a time (a
// list of prepared requests), makes them in order with its own HTTP client and hands the replies
// back. The window thread never waits for the relay: it submits a job, goes on serving the shared
// folder and the window, and takes the result when the worker says it is done (a descriptor the
// event loop watches becomes readable). Everything the worker touches is in the job; it reads no
// object of the window thread and writes no log line.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "datasource/relay_replies.h"
#include "platform/http_client.h"
#include "runtime/astr.h"

namespace kovra {

// One request, prepared on the window thread.
struct RelayRequest {
  bool post = false;                 // POST of the body with the headers; else GET
  std::string url;
  std::vector<std::string> headers;
  std::string body;
  size_t maxReply = 0;               // replies longer than this are refused ...
  bool replyPrefixOnly = false;      // ... or, when set, read only up to it (a post's status reply)
  AStr label;                        // what the request is, for the log ("answer 7501-2")
  AStr answerFile;                   // the answer file the post copies, by its name on the site
  int purpose = 0;                   // what the window does with the reply (RelayRequestPurpose)
  bool stopOnFailure = false;        // the job's later requests are dropped when this one fails
};

// What came back of one request.
struct RelayReply {
  HttpResult result;                 // code 1 done, or a transport code
  std::string bytes;                 // the reply; empty after a failure
  bool made = false;                 // false when the request was dropped (an earlier failure)
};

// The most bytes of the reply to an answer post that are read: it carries a short status.
inline constexpr size_t kPostStatusReplyCap = 65536;

// A job: requests made in order. When fetchQueryBase is not empty the first request is the list
// of waiting questions: every fetch group of its reply (count 2) is then asked for with
// fetchQueryBase + session id + "&num=" + number, at most maxFetches of them, until one fails
// for the link (JudgeRelayReply): the groups after it wait for the next pass, so a link that
// fails costs one request, not one a group.
struct RelayJob {
  int kind = 0;                      // the window's name for the job (RelayJobKind)
  std::vector<RelayRequest> requests;
  // When set, a request that fails for the link (JudgeRelayReply) drops the job's later requests:
  // after a pause one request tries the link, and the rest follow only when it works.
  bool stopAtLinkFailure = false;
  std::string fetchQueryBase;
  size_t maxFetches = 0;
  size_t maxGroups = 0;              // groups read from the list when looking for fetch groups
  RelayGroupsLeft left;              // groups of the list not fetched and not counted (see ParseRelayGroups)
  // Reply bytes the job holds at once, the list's included: a fetch that would pass it is not
  // made (or, cut at the room left, dropped) and its group waits for the next pass. The first
  // fetch always gets the whole reply limit. 0: no budget.
  size_t passBytes = 0;
  HttpTimeouts timeouts;
};

struct RelayJobResult {
  int kind = 0;
  std::vector<RelayReply> replies;   // one per request of the job, in order
  std::vector<AStr> labels;          // the labels and purposes of the job's requests, in order
  std::vector<int> purposes;
  // Fetched questions: "S-N" and the reply of its "?action=query". A fetch group of the list
  // that is not here was not fetched (the budget, a stop) and waits for the next pass.
  std::vector<std::pair<std::string, RelayReply>> fetched;
  bool budgetReached = false;        // fetch groups were left for the next pass by the budget
  bool cancelled = false;            // the worker was stopped during the job
};

class RelayWorker {
 public:
  RelayWorker();
  // Stops the current request (within about a second) and ends the thread.
  ~RelayWorker();
  RelayWorker(const RelayWorker&) = delete;
  RelayWorker& operator=(const RelayWorker&) = delete;

  // Readable while a result waits to be taken; the event loop watches it. -1 when none could be
  // made (the window then takes results at its timer ticks).
  int NotifyDescriptor() const { return notify_; }

  // True from a Submit until its result is taken.
  bool Busy() const;
  // Starts the job; false while another is not yet taken.
  bool Submit(RelayJob job);
  // The result of the finished job, once; nothing while it runs or when none was submitted.
  std::optional<RelayJobResult> TakeResult();
  // Waits until the submitted job is finished (its result not yet taken): false after the time.
  bool WaitFinished(int64_t timeoutMs);
  // Stops the current request and drops the job: its result, when it comes, says cancelled and
  // is thrown away by the next Submit or TakeResult. Returns once the worker is idle again or
  // after timeoutMs.
  void Cancel(int64_t timeoutMs);

 private:
  void Run();
  RelayJobResult RunJob(const RelayJob& job);
  RelayReply Make(HttpClient& client, const RelayRequest& request);
  void Signal();
  void Drain();

  mutable std::mutex mutex_;
  std::condition_variable wake_;       // the worker waits for a job or the end
  std::condition_variable finished_;   // waiters for the end of a job
  std::optional<RelayJob> job_;        // submitted, not yet started
  std::optional<RelayJobResult> result_;
  bool running_ = false;               // a job is being made
  bool submitted_ = false;             // a job was submitted and its result not taken
  bool stopping_ = false;
  std::atomic<bool> cancel_{false};
  int notify_ = -1;
  std::thread thread_;
};

}  // namespace kovra
