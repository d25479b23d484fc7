// The loopback test server on cpp-httplib: one catch-all handler that records and answers.
#include "support/loopback_http_server.h"

#include <httplib.h>

#include <condition_variable>
#include <thread>

namespace kovra::testing {

// Requests are handled on the server's threads while the test asks from its own, so one mutex
// guards both the recorded requests and the pages. Handle records a request and then wakes WaitFor
// through the condition variable; ServePage and Requests take the same mutex. The constructor
// registers the handlers, binds a port and only then starts the thread, which the destructor stops
// and joins. DecodeFormFields uses none of this state and works on the raw query or body of a
// recorded request.
struct LoopbackHttpServer::Impl {
  httplib::Server server;
  std::thread thread;
  mutable std::mutex mutex;
  std::condition_variable arrived;
  std::vector<LoopbackRequest> requests;
  std::map<std::string, std::string> pages;

  void Handle(const httplib::Request& request, httplib::Response& response) {
    LoopbackRequest recorded;
    recorded.method = request.method;
    // The target "/a?b=1" gives the path "/a" and the query "b=1". Without a "?" the position is
    // npos and substr takes the whole target.
    const size_t question = request.target.find('?');
    recorded.path = request.target.substr(0, question);
    if (question != std::string::npos) recorded.query = request.target.substr(question + 1);
    recorded.body = request.body;
    std::string page;
    bool isPage = false;
    {
      std::lock_guard<std::mutex> lock(mutex);
      if (recorded.method == "GET" && question == std::string::npos) {
        const auto found = pages.find(recorded.path);
        if (found != pages.end()) {
          // The page is copied under the lock, so a ServePage call meanwhile cannot change it
          // while the response is filled.
          page = found->second;
          isPage = true;
        }
      }
      // The move empties the record, so it has to follow the page lookup, which reads its path.
      requests.push_back(std::move(recorded));
    }
    // The request is recorded before its answer is sent, so a test that has seen the answer finds
    // the request in the list.
    arrived.notify_all();
    if (isPage) {
      response.set_content(page, "text/html; charset=utf-8");
    } else {
      response.set_content("ok", "text/plain");
    }
  }
};

LoopbackHttpServer::LoopbackHttpServer() : impl_(std::make_unique<Impl>()) {
  auto handler = [this](const httplib::Request& request, httplib::Response& response) {
    impl_->Handle(request, response);
  };
  impl_->server.Get(".*", handler);
  impl_->server.Post(".*", handler);
  // Without a port the result is not positive: no thread starts and Listening() stays false.
  port_ = impl_->server.bind_to_any_port("127.0.0.1");
  // The socket listens from here on: a browser may connect before the thread accepts.
  if (port_ > 0) impl_->thread = std::thread([this] { impl_->server.listen_after_bind(); });
}

LoopbackHttpServer::~LoopbackHttpServer() {
  // stop() makes listen_after_bind return, without which the join would wait forever. The join
  // comes before impl_ is destroyed because the handlers use it.
  impl_->server.stop();
  if (impl_->thread.joinable()) impl_->thread.join();
}

std::string LoopbackHttpServer::Url(std::string_view path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

void LoopbackHttpServer::ServePage(const std::string& path, std::string html) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->pages[path] = std::move(html);
}

// Each round scans the list from its start and returns a copy. The match function runs with the
// mutex held, so it must not call this server's methods that lock it.
std::optional<LoopbackRequest> LoopbackHttpServer::WaitFor(
    const std::function<bool(const LoopbackRequest&)>& match, std::chrono::milliseconds timeout,
    const std::function<bool()>& keepWaiting) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::unique_lock<std::mutex> lock(impl_->mutex);
  for (;;) {
    for (const LoopbackRequest& request : impl_->requests) {
      if (match(request)) return request;
    }
    // The time is checked after the scan, so even a zero time-out finds a request already
    // recorded.
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    if (keepWaiting) {
      // The mutex is let go so that requests can be recorded during the call and keepWaiting may
      // itself call Requests().
      lock.unlock();
      const bool more = keepWaiting();
      lock.lock();
      if (!more) {
        // A request may have come in while the mutex was free, for instance just before the
        // browser ended, so the list is scanned once more before giving up.
        for (const LoopbackRequest& request : impl_->requests) {
          if (match(request)) return request;
        }
        return std::nullopt;
      }
    }
    // The slice lets keepWaiting be asked again when nothing arrives, and bounds the delay when a
    // notification came while the mutex was free.
    impl_->arrived.wait_for(lock, std::chrono::milliseconds(100));
  }
}

std::vector<LoopbackRequest> LoopbackHttpServer::Requests() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->requests;
}

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A "%" without two hex digits after it stays as it is: "a%20b+%4" gives "a b %4".
std::string DecodeFormPart(std::string_view part) {
  std::string out;
  for (size_t i = 0; i < part.size(); ++i) {
    if (part[i] == '+') {
      out += ' ';
    } else if (part[i] == '%' && i + 2 < part.size() && HexDigit(part[i + 1]) >= 0 && HexDigit(part[i + 2]) >= 0) {
      out += static_cast<char>(HexDigit(part[i + 1]) * 16 + HexDigit(part[i + 2]));
      i += 2;
    } else {
      out += part[i];
    }
  }
  return out;
}

}  // namespace

// The text is split before it is decoded, so an escaped "&" or "=" stays inside its field:
// "a=1&&b=x%3Dy&c" gives a with "1", b with "x=y" and c with "". Repeated names are all kept.
std::vector<std::pair<std::string, std::string>> DecodeFormFields(std::string_view text) {
  std::vector<std::pair<std::string, std::string>> fields;
  size_t at = 0;
  // After the last field the position is one past the size, which ends the loop; a trailing "&"
  // leaves it at the size and gives one empty field, which is skipped.
  while (at <= text.size() && !text.empty()) {
    size_t end = text.find('&', at);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view field = text.substr(at, end - at);
    if (!field.empty()) {
      const size_t equals = field.find('=');
      if (equals == std::string_view::npos) {
        fields.emplace_back(DecodeFormPart(field), "");
      } else {
        fields.emplace_back(DecodeFormPart(field.substr(0, equals)), DecodeFormPart(field.substr(equals + 1)));
      }
    }
    at = end + 1;
  }
  return fields;
}

}  // namespace kovra::testing
