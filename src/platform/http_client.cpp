// The HTTP client over libcurl: one easy handle per request, replies gathered into a byte
// string up to a cap, and the library's outcome turned into the system's transport codes.
#include "platform/http_client.h"

#include <curl/curl.h>
#include <curl/header.h>

#include <algorithm>
#include <charconv>
#include <memory>
#include <utility>

namespace kovra {

namespace {

// Where a transfer writes its reply: appended to the caller's string up to the cap.
struct ReplySink {
  std::string* out = nullptr;
  size_t maxBytes = 0;
  size_t taken = 0;
  bool cut = false;
  const std::atomic<bool>* cancel = nullptr;
  bool prefixOnly = false;  // a longer reply keeps its first maxBytes bytes and ends the transfer
};

// Grows the string so that `more` bytes fit, never past the cap: small replies double as usual,
// and a reply past a mebibyte takes its room up to the cap at once, so a large reply is never
// held twice over while a doubling copies it.
void MakeRoom(ReplySink& sink, size_t more) {
  constexpr size_t kDoublingLimit = 1 << 20;
  std::string& out = *sink.out;
  const size_t needed = out.size() + more;
  if (needed <= out.capacity()) return;
  const size_t cap = std::max(out.size() - sink.taken + sink.maxBytes, needed);
  out.reserve(needed > kDoublingLimit ? cap : std::min(std::max(needed, out.capacity() * 2), cap));
}

size_t WriteReply(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<ReplySink*>(user);
  const size_t offered = size * count;
  const size_t room = sink->maxBytes - sink->taken;
  if (offered > room) {
    MakeRoom(*sink, room);
    sink->out->append(data, room);
    sink->taken += room;
    sink->cut = true;
    return 0;  // stops the transfer: the rest is not wanted
  }
  MakeRoom(*sink, offered);
  sink->out->append(data, offered);
  sink->taken += offered;
  return offered;
}

// Called by the library during a transfer (about once a second while nothing moves): a nonzero
// answer stops the request.
int CheckCancel(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const auto* sink = static_cast<const ReplySink*>(user);
  return sink->cancel != nullptr && sink->cancel->load() ? 1 : 0;
}

// The easy handle of one request, cleaned up however the request ends.
class EasyHandle {
 public:
  EasyHandle() : handle_(curl_easy_init()) {}
  ~EasyHandle() {
    if (handle_ != nullptr) curl_easy_cleanup(handle_);
    if (headers_ != nullptr) curl_slist_free_all(headers_);
  }
  EasyHandle(const EasyHandle&) = delete;
  EasyHandle& operator=(const EasyHandle&) = delete;

  CURL* get() const { return handle_; }
  bool AddHeader(const std::string& line) {
    curl_slist* grown = curl_slist_append(headers_, line.c_str());
    if (grown == nullptr) return false;
    headers_ = grown;
    return true;
  }
  curl_slist* headers() const { return headers_; }

 private:
  CURL* handle_;
  curl_slist* headers_ = nullptr;
};

// The options every request shares. False when one cannot be set.
bool SetCommonOptions(CURL* curl, const std::string& url, const std::string& agent, const HttpTimeouts& timeouts,
                      ReplySink& sink) {
  bool ok = curl_easy_setopt(curl, CURLOPT_URL, url.c_str()) == CURLE_OK;
  ok = ok && curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK;
  ok = ok && curl_easy_setopt(curl, CURLOPT_USERAGENT, agent.c_str()) == CURLE_OK;
  ok = ok && curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L) == CURLE_OK;
  ok = ok && curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, 1L) == CURLE_OK;
  ok = ok && curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteReply) == CURLE_OK;
  ok = ok && curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink) == CURLE_OK;
  if (timeouts.connectMs > 0) ok = ok && curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, timeouts.connectMs) == CURLE_OK;
  if (timeouts.totalMs > 0) ok = ok && curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, timeouts.totalMs) == CURLE_OK;
  if (timeouts.idleSeconds > 0) {
    ok = ok && curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, std::max(1L, timeouts.lowSpeedBytes)) == CURLE_OK;
    ok = ok && curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, timeouts.idleSeconds) == CURLE_OK;
  }
  // A reply that announces more than the cap is refused before its body is read (unless only
  // its first bytes are wanted).
  if (!sink.prefixOnly) ok = ok && curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(sink.maxBytes)) == CURLE_OK;
  if (sink.cancel != nullptr) {
    ok = ok && curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L) == CURLE_OK;
    ok = ok && curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, CheckCancel) == CURLE_OK;
    ok = ok && curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &sink) == CURLE_OK;
  }
  return ok;
}

// Errors that mean the request itself could not be made from the address given.
bool IsSetupError(CURLcode code) {
  switch (code) {
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
    case CURLE_FAILED_INIT:
    case CURLE_NOT_BUILT_IN:
    case CURLE_BAD_FUNCTION_ARGUMENT:
    case CURLE_OUT_OF_MEMORY:
      return true;
    default:
      return false;
  }
}

// Errors that mean no usable connection was made (name, socket or TLS handshake).
bool IsConnectError(CURLcode code, CURL* curl) {
  switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
      return true;
    case CURLE_OPERATION_TIMEDOUT: {
      curl_off_t connected = 0;  // microseconds until the connection stood; 0 while it did not
      curl_easy_getinfo(curl, CURLINFO_CONNECT_TIME_T, &connected);
      return connected == 0;
    }
    default:
      return false;
  }
}

// The length the reply's last "Content-Length" header announced, as the library kept it (also
// for a reply refused for that length before its body was read); -1 when there is none or it is
// no plain decimal number.
int64_t AnnouncedLength(CURL* curl) {
  curl_header* header = nullptr;
  if (curl_easy_header(curl, "Content-Length", 0, CURLH_HEADER, -1, &header) != CURLHE_OK || header == nullptr ||
      header->value == nullptr) {
    return -1;
  }
  const std::string_view value(header->value);
  int64_t length = -1;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), length);
  return error == std::errc() && end == value.data() + value.size() && length >= 0 ? length : -1;
}

// Runs a prepared request and classifies it; failureCode(curlcode) chooses the code of a failure.
template <typename Classify>
HttpResult Perform(CURL* curl, ReplySink& sink, Classify failureCode) {
  HttpResult result;
  const size_t before = sink.out->size();
  CURLcode code = curl_easy_perform(curl);
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &result.status);
  result.announcedBytes = AnnouncedLength(curl);
  if (result.status >= 300 && result.status < 400) {
    char* location = nullptr;
    if (curl_easy_getinfo(curl, CURLINFO_REDIRECT_URL, &location) == CURLE_OK && location != nullptr) {
      const HttpUrlParts target = ParseHttpUrl(location);
      result.redirectHost = target.valid ? target.host : std::string("?");
    }
  }
  // Only the first bytes were wanted: the transfer that stopped after them is done.
  if (sink.cut && sink.prefixOnly && (code == CURLE_WRITE_ERROR || code == CURLE_OK)) {
    sink.cut = false;
    code = CURLE_OK;
  }
  result.cut = sink.cut || code == CURLE_FILESIZE_EXCEEDED;
  result.cancelled = code == CURLE_ABORTED_BY_CALLBACK;
  if (result.cut) {
    // Part of a reply is no reply: what came is dropped, and the request failed.
    sink.out->resize(before);
    sink.out->shrink_to_fit();
    result.code = failureCode(CURLE_FILESIZE_EXCEEDED);
    result.error = static_cast<int>(CURLE_FILESIZE_EXCEEDED);
    return result;
  }
  if (code != CURLE_OK) {
    sink.out->resize(before);
    result.code = failureCode(code);
    result.error = static_cast<int>(code);
    return result;
  }
  if (result.status >= 400) {
    sink.out->resize(before);
    result.cut = false;
    result.code = failureCode(CURLE_HTTP_RETURNED_ERROR);
    result.error = static_cast<int>(result.status);
    return result;
  }
  result.code = kTransportDone;
  return result;
}

}  // namespace

std::string HttpFailureText(const HttpResult& result) {
  if (result.cut) return "the reply is longer than the limit";
  if (result.cancelled) return "stopped";
  if (result.status != 0 && result.error == static_cast<int>(result.status)) {
    std::string text = "HTTP status " + std::to_string(result.status);
    if (!result.redirectHost.empty()) {
      // The host comes from the peer: shown quoted, printable ASCII only, shortened.
      std::string host;
      for (char c : result.redirectHost.substr(0, 200)) host += c > 0x20 && c < 0x7F && c != '"' ? c : '?';
      text += " to \"" + host + "\"";
    }
    return text;
  }
  if (result.error != 0) return curl_easy_strerror(static_cast<CURLcode>(result.error));
  return "transport code " + std::to_string(result.code);
}

namespace {

// The part of an address a refusal of the URL parser names.
UrlFault FaultOf(CURLUcode code) {
  switch (code) {
    case CURLUE_BAD_SCHEME:
    case CURLUE_UNSUPPORTED_SCHEME:
    case CURLUE_NO_SCHEME:
      return UrlFault::Scheme;
    case CURLUE_BAD_SLASHES:
      return UrlFault::Slashes;
    case CURLUE_BAD_LOGIN:
    case CURLUE_BAD_USER:
    case CURLUE_BAD_PASSWORD:
    case CURLUE_USER_NOT_ALLOWED:
      return UrlFault::UserInfo;
    case CURLUE_BAD_HOSTNAME:
    case CURLUE_BAD_IPV6:
    case CURLUE_NO_HOST:
    case CURLUE_LACKS_IDN:
      return UrlFault::Host;
    case CURLUE_BAD_PORT_NUMBER:
      return UrlFault::Port;
    case CURLUE_BAD_PATH:
      return UrlFault::Path;
    case CURLUE_BAD_QUERY:
      return UrlFault::Query;
    case CURLUE_BAD_FRAGMENT:
      return UrlFault::Fragment;
    default:
      return UrlFault::Other;
  }
}

}  // namespace

HttpUrlParts ParseHttpUrl(std::string_view url) {
  HttpUrlParts parts;
  if (!HttpClient::LibraryReady()) return parts;
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> handle(curl_url(), curl_url_cleanup);
  if (!handle) return parts;
  const std::string text(url);
  // No scheme is guessed: an address without one is no address of a peer.
  if (const CURLUcode refused = curl_url_set(handle.get(), CURLUPART_URL, text.c_str(), 0); refused != CURLUE_OK) {
    parts.fault = FaultOf(refused);
    parts.faultText = curl_url_strerror(refused);
    return parts;
  }
  auto take = [&handle](CURLUPart part, std::string& into) {
    char* value = nullptr;
    if (curl_url_get(handle.get(), part, &value, 0) != CURLUE_OK || value == nullptr) return false;
    into = value;
    curl_free(value);
    return true;
  };
  if (!take(CURLUPART_SCHEME, parts.scheme)) {
    parts.fault = UrlFault::Scheme;
    return parts;
  }
  if (!take(CURLUPART_HOST, parts.host)) {
    parts.fault = UrlFault::Host;
    return parts;
  }
  take(CURLUPART_PORT, parts.port);
  std::string number;
  char* value = nullptr;
  if (curl_url_get(handle.get(), CURLUPART_PORT, &value, CURLU_DEFAULT_PORT) == CURLUE_OK && value != nullptr) {
    number = value;
    curl_free(value);
  }
  parts.portNumber = number.empty() || number.size() > 5 ? 0 : std::stoi(number);
  take(CURLUPART_PATH, parts.path);
  if (std::string query; take(CURLUPART_QUERY, query)) parts.path += "?" + query;
  take(CURLUPART_URL, parts.url);
  std::string ignored;
  parts.userInfo = take(CURLUPART_USER, ignored) || take(CURLUPART_PASSWORD, ignored) ||
                   take(CURLUPART_OPTIONS, ignored);
  for (char& c : parts.scheme) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  parts.valid = true;
  return parts;
}

HttpClient::HttpClient(std::string agent) : agent_(std::move(agent)) {}

bool HttpClient::LibraryReady() {
  static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  return ready;
}

HttpResult HttpClient::Get(std::string_view url, std::string& reply, size_t maxBytes) {
  HttpResult failed;
  failed.code = kTransportUrlNotOpened;
  if (!LibraryReady()) return failed;
  EasyHandle easy;
  if (easy.get() == nullptr) return failed;
  const std::string address(url);
  ReplySink sink{&reply, maxBytes, 0, false, cancel_};
  CURL* curl = easy.get();
  bool ok = SetCommonOptions(curl, address, agent_, timeouts_, sink);
  ok = ok && curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L) == CURLE_OK;
  // A redirect would lead the request to a host nobody checked: it is not followed.
  ok = ok && curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L) == CURLE_OK;
  if (!ok) return failed;
  return Perform(curl, sink, [](CURLcode) { return kTransportUrlNotOpened; });
}

HttpResult HttpClient::Post(std::string_view url, const std::vector<std::string>& headers, std::string_view body,
                            std::string& reply, size_t maxBytes, bool prefixOnly) {
  HttpResult failed;
  failed.code = kTransportNotOpened;
  if (!LibraryReady()) return failed;
  EasyHandle easy;
  if (easy.get() == nullptr) return failed;
  const std::string address(url);
  ReplySink sink{&reply, maxBytes, 0, false, cancel_, prefixOnly};
  CURL* curl = easy.get();
  bool ok = SetCommonOptions(curl, address, agent_, timeouts_, sink);
  for (const std::string& line : headers) ok = ok && easy.AddHeader(line);
  // The body goes at once: no "Expect: 100-continue" round trip.
  ok = ok && easy.AddHeader("Expect:");
  ok = ok && curl_easy_setopt(curl, CURLOPT_HTTPHEADER, easy.headers()) == CURLE_OK;
  ok = ok && curl_easy_setopt(curl, CURLOPT_POST, 1L) == CURLE_OK;
  ok = ok && curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size())) == CURLE_OK;
  // A null pointer would make the library read the body from a callback instead.
  const char* bytes = body.empty() ? "" : body.data();
  ok = ok && curl_easy_setopt(curl, CURLOPT_POSTFIELDS, bytes) == CURLE_OK;
  if (!ok) return failed;
  return Perform(curl, sink, [curl](CURLcode code) {
    if (IsSetupError(code)) return kTransportNotOpened;
    if (IsConnectError(code, curl)) return kTransportConnectFailed;
    return kTransportNotSent;
  });
}

}  // namespace kovra
