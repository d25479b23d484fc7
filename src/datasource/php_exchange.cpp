// The relay client: readiness check, GETs of the relay scripts, multipart posts of answers and
// questions, and downloads, over the HTTP client of the platform layer.
#include "datasource/php_exchange.h"

#include <algorithm>

#include "datasource/relay_replies.h"
#include "platform/code_pages.h"
#include "runtime/builtins_strings.h"
#include "runtime/exception.h"
#include "runtime/file_system.h"
#include "runtime/message_log.h"
#include "runtime/paths.h"
#include "runtime/text_helpers.h"

namespace kovra {

namespace {

// Downloads stop after this many bytes: 100000 reads of the receive buffer the protocol names.
constexpr size_t kStreamCap = size_t{100000} * 10240;        // LoadUrlToStream
constexpr size_t kPostReplyCap = 1048575;                     // AnswerSendData: one read

// A host as compared: lower case, without the brackets of an IPv6 address.
std::string ComparableHost(std::string host) {
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  for (char& c : host) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return host;
}

}  // namespace

HttpTimeouts RelayLimits::Timeouts(long connectMs) const {
  HttpTimeouts timeouts;
  timeouts.connectMs = connectMs;
  timeouts.totalMs = totalSeconds > 0 ? static_cast<long>(totalSeconds) * 1000 : 0;
  timeouts.idleSeconds = lowSpeedSeconds;
  timeouts.lowSpeedBytes = lowSpeedBytes;
  return timeouts;
}

std::vector<RelayLimitKey> RelayLimitKeys(RelayLimits& limits) {
  return {{u"RelayTotalSeconds", &limits.totalSeconds},
          {u"RelayLowSpeedBytes", &limits.lowSpeedBytes},
          {u"RelayLowSpeedSeconds", &limits.lowSpeedSeconds},
          {u"RelayReplyLimit", &limits.replyBytes},
          {u"RelayQuestionsPerPass", &limits.questionsPerPass},
          {u"RelayPassReplyBytes", &limits.passReplyBytes},
          {u"SharedQuestionsPerSession", &limits.sessionShare}};
}

AStr RelayAddressRefusal(AStrView address, const std::vector<AStr>& acceptedHosts, AStr* normalized) {
  const HttpUrlParts parts = ParseHttpUrl(AStrToUtf8(address));
  if (!parts.valid) return u"the address cannot be read as an http or https address";
  if (parts.scheme != "http" && parts.scheme != "https") return u"only http and https addresses are spoken";
  if (parts.userInfo) return u"the address carries a user name or a password";
  if (parts.portNumber <= 0) return u"the address names no port a request can go to";
  const std::string host = ComparableHost(parts.host);
  if (host.empty()) return u"the address names no host";
  for (const AStr& name : acceptedHosts) {
    if (!name.empty() && ComparableHost(AStrToUtf8(name)) == host) {
      if (normalized != nullptr) *normalized = Utf8ToAStr(parts.url);
      return AStr();
    }
  }
  return u"the host " + QuoteOutsideText(Utf8ToAStr(parts.host)) + u" is not one of the relay hosts (\"RelayHosts\")";
}

bool IsAcceptedRelayAddress(AStrView address, const std::vector<AStr>& acceptedHosts) {
  return RelayAddressRefusal(address, acceptedHosts).empty();
}

AStr QuoteOutsideText(AStrView text) {
  AStr quoted;
  const size_t shown = std::min(text.size(), kLogQuoteLimit);
  for (size_t i = 0; i < shown; ++i) {
    const char16_t c = text[i];
    if (c == u'\\') {
      quoted += u"\\\\";
    } else if (c == u'\r') {
      quoted += u"\\r";
    } else if (c == u'\n') {
      quoted += u"\\n";
    } else if (c == u'\t') {
      quoted += u"\\t";
    } else if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0) || c == 0x2028 || c == 0x2029) {
      static constexpr char16_t kHex[] = u"0123456789ABCDEF";
      quoted += u"\\x";
      if (c > 0xFF) {
        quoted += kHex[(c >> 12) & 15];
        quoted += kHex[(c >> 8) & 15];
      }
      quoted += kHex[(c >> 4) & 15];
      quoted += kHex[c & 15];
    } else {
      quoted += c;
    }
  }
  if (text.size() > shown) quoted += u"... (" + IntToAStr(static_cast<int64_t>(text.size() - shown)) + u" more)";
  return quoted;
}

RelaySiteSettings DefaultRelaySiteSettings() {
  RelaySiteSettings settings;
  settings.acceptedHosts = {u"localhost", u"127.0.0.1", u"[::1]"};
  settings.readinessText = u"kovra relay ready";
  return settings;
}

TPhpExchange::TPhpExchange() : Clock(LocalNow) {}

TPhpExchange::~TPhpExchange() = default;

bool TPhpExchange::OpenSession() {
  if (!HttpClient::LibraryReady()) return false;
  session_ = std::make_unique<HttpClient>(kRelayAgentName);
  return true;
}

AStr TPhpExchange::ForLog(AStrView text) const {
  if (AccessKey.empty()) return AStr(text);
  return ReplaceAll(text, AccessKey, u"***");
}

AStr TPhpExchange::ScriptAddress(AStrView script) const { return ReplaceAll(RelayAddress, u"index.php", script); }

int TPhpExchange::ConnectPhp() {
  Status = CheckPhpReady();
  return Status;
}

int TPhpExchange::CheckPhpReady() {
  const AStr shown = ForLog(MaskAddressPassword(RelayAddress));
  if (RelayAddress.empty()) {
    LogMessage(u"Php address not set! - " + shown);
    return 0;
  }
  // The host the HTTP library would connect to must be one of the accepted hosts, whole: the
  // access key goes to it.
  if (!IsAcceptedRelayAddress(RelayAddress, Settings.acceptedHosts)) {
    LogMessage(u"Wrong address Php! - " + shown);
    return 0;
  }
  session_.reset();
  if (!OpenSession()) {
    LogMessage(u"No internet connection.");
    return 0;
  }
  Timeouts = Settings.limits.Timeouts(Timeouts.connectMs);
  GetTextFromUrl(ScriptAddress(u"rb-qa.php?action=check"));
  if (TextContains(ResultText, Settings.readinessText)) {
    LogMessage(u"Relay connection completed - " + shown);
    return 1;
  }
  LogMessage(u"Site connection failed (" + shown + u")");
  return kTransportNotReady;
}

void TPhpExchange::ClosePhp() {
  session_.reset();
  Status = 0;
}

int TPhpExchange::GetTextFromUrl(AStrView url) {
  if (!session_) return kTransportNoSession;
  const AStr address = TrimAll(url);
  ResultText.clear();
  session_->SetTimeouts(Timeouts);
  std::string bytes;
  const HttpResult result = session_->Get(AStrToUtf8(address), bytes, static_cast<size_t>(Settings.limits.replyBytes));
  if (result.cut) {
    LogMessage(u"The reply is longer than " + IntToAStr(Settings.limits.replyBytes) + u" bytes and is refused - " +
               QuoteOutsideText(ForLog(MaskAddressPassword(address))));
  }
  if (result.code != kTransportDone || result.cut) return kTransportUrlNotOpened;
  ResultText = Utf8ToAStr(bytes);
  return kTransportDone;
}

int TPhpExchange::LoadUrlToStream(AStrView url) {
  DownloadStream.clear();
  if (!session_ && !OpenSession()) return kTransportNoSession;
  session_->SetTimeouts(Timeouts);
  const HttpResult result = session_->Get(AStrToUtf8(url), DownloadStream, kStreamCap);
  if (result.code != kTransportDone) return kTransportUrlNotOpened;
  return static_cast<int>(DownloadStream.size());
}

int TPhpExchange::DownloadFile(AStrView url, AStrView localPath) {
  const int loaded = LoadUrlToStream(url);
  if (loaded <= 0) return loaded;
  try {
    const AStr folder = ExtractFolder(localPath);
    if (!folder.empty() && !EnsureDirectory(folder)) throw Exception(u"Unable to create directory " + folder);
    WriteFileAtomically(localPath, DownloadStream);
  } catch (const Exception& error) {
    // A download that could not be kept is no download: callers would take the file as there.
    LogMessageDetail(u"Error writing a downloaded file " + AStr(localPath), error.Message());
    return 0;
  }
  return loaded;
}

int TPhpExchange::GetQueries() {
  ResultText.clear();
  IdqList.clear();
  if (Status == 0) return 0;
  GetTextFromUrl(ScriptAddress(u"rb-qa.php") + u"?action=queries");
  return ResultText.empty() ? 0 : 1;
}

int TPhpExchange::GetQuery(AStrView idq, AStrView num) {
  ResultText.clear();
  if (Status == 0) return 0;
  GetTextFromUrl(ScriptAddress(u"rb-qa.php") + u"?action=query&idq=" + AStr(idq) + u"&num=" + AStr(num));
  return ResultText.empty() ? 0 : 1;
}

int TPhpExchange::GetIdqs() {
  ResultText.clear();
  IdqList.clear();
  if (Status != 0) {
    GetTextFromUrl(ScriptAddress(u"rb-qa.php") + u"?action=idqs");
    SetStringListText(IdqList, ResultText);
  }
  return static_cast<int>(IdqList.size());
}

AStr TPhpExchange::GetIdq(int index) const { return StringListGet(IdqList, index); }

RelayRequest TPhpExchange::PreparePost(AStrView url, AStrView fileName, std::string_view content,
                                       const std::vector<FormField>& fields, bool countBytes, size_t maxReply) {
  RelayRequest request;
  request.post = true;
  request.maxReply = maxReply;
  request.label = AStr(fileName);
  const PostAddress target = ParsePostAddress(url);
  if (target.host.empty()) return request;  // no address: the post cannot connect
  ++RequestCounter;
  const DateTimeParts first = Clock();
  const DateTimeParts second = Clock();
  const AStr boundary = RelayBoundary(first, second);
  size_t sizeBeforeClosing = 0;
  request.body = BuildMultipartBody(boundary, fileName, content, fields, &sizeBeforeClosing);
  if (countBytes) BytesPosted += static_cast<int64_t>(sizeBeforeClosing);
  request.headers = {
      "Accept: */*",
      "Content-Type: multipart/form-data; boundary=" + AStrToUtf8(boundary),
      "Content-Length: " + std::to_string(request.body.size()),
  };
  request.url = PostAddressUrl(target);
  return request;
}

RelayRequest TPhpExchange::PrepareAnswerPost(AStrView idq, AStrView extraFields, AStrView fileName, int kind) {
  AStr fieldsText = u"action=answer&pwd=" + AccessKey;
  if (!idq.empty()) fieldsText += u"&idq=" + AStr(idq);
  if (!extraFields.empty()) fieldsText += u"&" + AStr(extraFields);
  std::string content;
  if (kind == kPostDownloadStream) {
    content = DownloadStream;
  } else if (kind == kPostSecondAnswer) {
    content = LinesContent(SecondAnswerLines);
  } else {
    content = LinesContent(AnswerLines);
  }
  return PreparePost(ScriptAddress(u"rb-qa.php"), fileName, content, SplitFormFields(fieldsText), true, kPostReplyCap);
}

RelayRequest TPhpExchange::PrepareCrPost(AStrView name, AStrView extension, AStrView scriptUrl,
                                         const StringList& content) {
  return PreparePost(scriptUrl, AStr(name) + AStr(extension), LinesContent(content), {}, false,
                     static_cast<size_t>(Settings.limits.replyBytes));
}

RelayRequest TPhpExchange::PrepareGet(AStrView url, AStrView label) {
  RelayRequest request;
  request.url = AStrToUtf8(TrimAll(url));
  request.maxReply = static_cast<size_t>(Settings.limits.replyBytes);
  request.label = AStr(label);
  return request;
}

void TPhpExchange::TakeAnswerReply(std::string_view reply) {
  PostReplyText = Utf8ToAStr(reply);
  if (TextContains(PostReplyText, u"error")) LogMessageDetail(u"AnswerSendData", QuoteOutsideText(ForLog(PostReplyText)));
}

RelayWorker& TPhpExchange::Worker() {
  if (!worker_) worker_ = std::make_unique<RelayWorker>();
  return *worker_;
}

int TPhpExchange::AnswerSendData(AStrView idq, AStrView extraFields, AStrView fileName, int kind) {
  if (kind == kPostAnswerLines) ResultText.clear();
  if (DeferredPosts != nullptr) {
    DeferredPosts->push_back(PrepareAnswerPost(idq, extraFields, fileName, kind));
    DeferredPosts->back().purpose = kind;
    PostReplyText.clear();
    return kTransportDone;
  }
  if (!session_) return kTransportConnectFailed;
  const RelayRequest request = PrepareAnswerPost(idq, extraFields, fileName, kind);
  if (request.url.empty()) return kTransportConnectFailed;
  std::string reply;
  session_->SetTimeouts(Timeouts);
  const HttpResult result = session_->Post(request.url, request.headers, request.body, reply, request.maxReply);
  if (result.code != kTransportDone) return result.code;
  TakeAnswerReply(reply);
  return kTransportDone;
}

int TPhpExchange::SendDataToCR(AStrView name, AStrView extension, AStrView scriptUrl, const StringList& content,
                               StringList& result) {
  result.clear();
  if (!TextContains(scriptUrl, u"rb-cr.php") || UrlHostPart(scriptUrl).empty()) {
    result.push_back(u"Address error - " + AStr(scriptUrl));
    return kTransportNoSession;
  }
  if (!session_ && !OpenSession()) return kTransportNoSession;
  const RelayRequest request = PrepareCrPost(name, extension, scriptUrl, content);
  if (request.url.empty()) return kTransportConnectFailed;
  std::string reply;
  session_->SetTimeouts(Timeouts);
  HttpResult sent = session_->Post(request.url, request.headers, request.body, reply, request.maxReply);
  if (sent.cut) sent.code = kTransportNotSent;
  const int code = sent.code;
  if (code == kTransportNotSent) {
    result.push_back(IntToAStr(sent.error));
    result.push_back(u"repeat refresh");
  }
  if (code != kTransportDone) return code;
  const AStr text = DecodeCodePage(reply, CodePage::Cp1251);
  const CrReplyKind kind = InterpretCrReply(text, name, extension, result);
  if (kind == CrReplyKind::AnswerFile) {
    // The answer waits on the site as <relay folder>/<session id>/<request number>.ab.
    const AStr fileUrl = ReplaceAll(scriptUrl, u"rb-cr.php", u"") + ReplaceAll(name, u"-", u"/") + u".ab";
    const int loaded = LoadUrlToStream(fileUrl);
    if (loaded > 0) {
      SetStringListText(result, Utf8ToAStr(DownloadStream));
      return kTransportDone;
    }
    result = {u"error load file", fileUrl};
    return loaded;
  }
  return kind == CrReplyKind::Done ? kTransportDone : kTransportNothing;
}

AStr TPhpExchange::RelayIdFromAddress() const {
  const size_t last = RelayAddress.rfind(u'/');
  if (last == AStr::npos) return AStr();
  const size_t before = last == 0 ? AStr::npos : RelayAddress.rfind(u'/', last - 1);
  const size_t start = before == AStr::npos ? 0 : before + 1;
  return RelayAddress.substr(start, last - start);
}

AStr EscapeSpacesDots(AStrView text) { return ReplaceAll(ReplaceAll(text, u" ", u"_space_"), u".", u"_dot_"); }

AStr UnescapeSpacesDots(AStrView text) { return ReplaceAll(ReplaceAll(text, u"_space_", u" "), u"_dot_", u"."); }

AStr MaskAddressPassword(AStrView address) {
  const size_t scheme = address.find(u"://");
  if (scheme == AStrView::npos) return AStr(address);
  const size_t start = scheme + 3;
  const size_t end = std::min(address.find(u'/', start), address.size());
  const size_t at = address.substr(start, end - start).rfind(u'@');
  if (at == AStrView::npos) return AStr(address);
  const size_t colon = address.substr(start, at).find(u':');
  if (colon == AStrView::npos) return AStr(address);
  return AStr(address.substr(0, start + colon + 1)) + u"***" + AStr(address.substr(start + at));
}

}  // namespace kovra
