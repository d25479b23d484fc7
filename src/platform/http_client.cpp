// The HTTP client over libcurl: one easy handle per request, replies gathered into a byte
// string up to a cap, and the library's outcome turned into the system's transport codes.
#include "platform/http_client.h"

#include <curl/curl.h>

#include <utility>

namespace kovra {

namespace {

// Where a transfer writes its reply: appended to the caller's string up to the cap.
struct ReplySink {
  std::string* out = nullptr;
  size_t maxBytes = 0;
  size_t taken = 0;
  bool cut = false;
};

size_t WriteReply(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<ReplySink*>(user);
  const size_t offered = size * count;
  const size_t room = sink->maxBytes - sink->taken;
  if (offered > room) {
    sink->out->append(data, room);
    sink->taken += room;
    sink->cut = true;
    return 0;  // stops the transfer: the rest is not wanted
  }
  sink->out->append(data, offered);
  sink->taken += offered;
  return offered;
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

bool StartsWithHttps(std::string_view url) {
  if (url.size() < 8) return false;
  static constexpr std::string_view kHttps = "https://";
  for (size_t i = 0; i < kHttps.size(); ++i) {
    char c = url[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kHttps[i]) return false;
  }
  return true;
}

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
    ok = ok && curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L) == CURLE_OK;
    ok = ok && curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, timeouts.idleSeconds) == CURLE_OK;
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

// Runs a prepared request and classifies it; failureCode(curlcode) chooses the code of a failure.
template <typename Classify>
HttpResult Perform(CURL* curl, ReplySink& sink, Classify failureCode) {
  HttpResult result;
  const size_t before = sink.out->size();
  const CURLcode code = curl_easy_perform(curl);
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &result.status);
  result.cut = sink.cut;
  if (code != CURLE_OK && !(code == CURLE_WRITE_ERROR && sink.cut)) {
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
  ReplySink sink{&reply, maxBytes, 0, false};
  CURL* curl = easy.get();
  bool ok = SetCommonOptions(curl, address, agent_, timeouts_, sink);
  ok = ok && curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L) == CURLE_OK;
  ok = ok && curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK;
  ok = ok && curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L) == CURLE_OK;
  // An https address never falls back to plain http through a redirect.
  const char* redirects = StartsWithHttps(address) ? "https" : "http,https";
  ok = ok && curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, redirects) == CURLE_OK;
  if (!ok) return failed;
  return Perform(curl, sink, [](CURLcode) { return kTransportUrlNotOpened; });
}

HttpResult HttpClient::Post(std::string_view url, const std::vector<std::string>& headers, std::string_view body,
                            std::string& reply, size_t maxBytes) {
  HttpResult failed;
  failed.code = kTransportNotOpened;
  if (!LibraryReady()) return failed;
  EasyHandle easy;
  if (easy.get() == nullptr) return failed;
  const std::string address(url);
  ReplySink sink{&reply, maxBytes, 0, false};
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
