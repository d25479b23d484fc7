// A small HTTP server on the loopback address for browser tests: it serves the pages a test
// gives it and records every request it receives (method, path, raw query, body), so a test can
// wait for the request a page makes and read exactly what the browser sent.
#pragma once
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kovra::testing {

struct LoopbackRequest {
  std::string method;
  std::string path;   // without the query
  std::string query;  // the raw text after "?", "" when there is none
  std::string body;
};

class LoopbackHttpServer {
 public:
  // Listens on 127.0.0.1 at a free port and serves from a thread of its own.
  LoopbackHttpServer();
  ~LoopbackHttpServer();
  LoopbackHttpServer(const LoopbackHttpServer&) = delete;
  LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

  // False when no port could be had.
  bool Listening() const { return port_ > 0; }
  int Port() const { return port_; }
  std::string Url(std::string_view path) const;

  // A GET of the path without a query answers the page (UTF-8 HTML); every other request
  // answers "ok" as plain text.
  void ServePage(const std::string& path, std::string html);

  // The first recorded request (from the start of the test) that matches, waiting up to the
  // time-out in slices while keepWaiting says so; nothing when none came.
  std::optional<LoopbackRequest> WaitFor(const std::function<bool(const LoopbackRequest&)>& match,
                                         std::chrono::milliseconds timeout,
                                         const std::function<bool()>& keepWaiting = {});
  std::vector<LoopbackRequest> Requests() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  int port_ = -1;
};

// The fields of a query or of a form-encoded body, decoded ("+" a blank, "%XX" a byte), in order.
std::vector<std::pair<std::string, std::string>> DecodeFormFields(std::string_view text);

}  // namespace kovra::testing
