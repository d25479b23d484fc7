// The program's HTTP client: GET of an address into bytes and POST of a prepared body with
// given headers, over libcurl, reporting the system's transport codes. An "https://" address
// is spoken over TLS with the library's default certificate and host checks; only http and
// https are spoken at all.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kovra {

// Transport codes: 1 done, 0 nothing done, and negative numbers naming the failing stage.
inline constexpr int kTransportDone = 1;
inline constexpr int kTransportNothing = 0;
inline constexpr int kTransportNotReady = -3;        // the relay did not answer ready
inline constexpr int kTransportNoSession = -24;      // no session, or an address error
inline constexpr int kTransportConnectFailed = -25;  // the connection could not be made
inline constexpr int kTransportNotOpened = -26;      // the request could not be set up
inline constexpr int kTransportNotSent = -27;        // the request was not sent or not answered
inline constexpr int kTransportUrlNotOpened = -36;   // a GET address could not be opened

// Limits of one request. A limit of 0 is no limit.
struct HttpTimeouts {
  long connectMs = 30000;   // setting up the connection, TLS included
  long idleSeconds = 60;    // a transfer slower than lowSpeedBytes a second for this long fails
  long totalMs = 0;         // the whole request
  long lowSpeedBytes = 1;   // the speed (bytes a second) below which idleSeconds count
};

// The part of an address that kept the HTTP library from reading it.
enum class UrlFault { None, Scheme, Slashes, UserInfo, Host, Port, Path, Query, Fragment, Other };

// The parts of an address as the HTTP library reads it (its own URL parser, so the check and the
// request agree on where a request goes).
struct HttpUrlParts {
  bool valid = false;      // the library could read the address
  UrlFault fault = UrlFault::None;  // when it could not: the part it stopped at
  std::string faultText;   // ... and the library's words for it
  std::string scheme;      // lower case
  std::string host;        // as written; an IPv6 address keeps its brackets
  std::string port;        // as written; empty when none
  bool userInfo = false;   // the address carries a user name or a password ("user@host")
  int portNumber = 0;      // the port a request goes to (the scheme's default when none is written)
  std::string path;        // the path, "?" and the query when there is one
  std::string url;         // the whole address as the library writes it back (its one reading)
};
HttpUrlParts ParseHttpUrl(std::string_view url);

// The outcome of one request.
struct HttpResult {
  int code = kTransportNothing;  // kTransportDone or a negative transport code
  long status = 0;               // the HTTP status of the reply, 0 when none arrived
  int error = 0;                 // the library's error number, or the HTTP status of a refused reply
  bool cut = false;              // the reply was longer than the byte cap: refused, nothing kept
  bool cancelled = false;        // the cancel flag stopped the request
  std::string redirectHost;      // the host a redirect (status 3xx) named; empty when none
  int64_t announcedBytes = -1;   // the reply's announced length (Content-Length); -1 when none
};

// Why a request failed, in words ("HTTP status 500", "HTTP status 301 to \"host\"", the library's
// text of its error, "the reply is longer than the limit").
std::string HttpFailureText(const HttpResult& result);

// One session of the program with the web: the agent name and the limits that its requests
// use. Every request opens its own connection and closes it before returning; nothing (no
// cookie, no cache) is kept between requests. A reply with an HTTP status of 400 or more is a
// failure of the request, never a reply of the script asked.
class HttpClient {
 public:
  explicit HttpClient(std::string agent);
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // False when the HTTP library cannot be set up in this process.
  static bool LibraryReady();

  void SetTimeouts(const HttpTimeouts& timeouts) { timeouts_ = timeouts; }
  const HttpTimeouts& Timeouts() const { return timeouts_; }

  // While the flag (when given) is set, every request of this client stops within about a second.
  void SetCancelFlag(const std::atomic<bool>* flag) { cancel_ = flag; }

  // GET of the address; no redirect is followed (the host checked is the host asked).
  // Appends the reply to reply; a reply longer than maxBytes is refused (cut set, nothing
  // appended), one whose announced length is larger before its body is read.
  // Codes: 1 done, -36 the address could not be opened or answered with an error status.
  HttpResult Get(std::string_view url, std::string& reply, size_t maxBytes);

  // POST of the body to the address with the given header lines ("Name: value", no line
  // break), no redirect followed. Appends at most maxBytes bytes of the reply to reply: a longer
  // reply is refused (cut set, nothing appended), or with prefixOnly its first maxBytes bytes are
  // kept, the rest is not read and the request is done.
  // Codes: 1 done, -25 no connection, -26 the request could not be set up (a malformed or
  // unsupported address), -27 not sent, not answered, or answered with an error status.
  HttpResult Post(std::string_view url, const std::vector<std::string>& headers, std::string_view body,
                  std::string& reply, size_t maxBytes, bool prefixOnly = false);

 private:
  std::string agent_;
  HttpTimeouts timeouts_;
  const std::atomic<bool>* cancel_ = nullptr;
};

}  // namespace kovra
