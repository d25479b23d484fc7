// The relay client: readiness check, GETs of the relay scripts, multipart posts of answers and
// questions, and downloads, over the HTTP client of the platform layer.
#include "datasource/php_exchange.h"

#include <algorithm>

#include "datasource/relay_replies.h"
#include "platform/code_pages.h"
#include "runtime/builtins_strings.h"
#include "runtime/case_mapping.h"
#include "runtime/exception.h"
#include "runtime/file_system.h"
#include "runtime/message_log.h"
#include "runtime/paths.h"
#include "runtime/text_helpers.h"

namespace kovra {

namespace {

// Talks to a relay site over HTTP: it checks the relay address, fetches questions as text, posts
// answers as multipart forms and downloads files. ConnectPhp comes first; it accepts the address,
// opens the session and sets Status, and a Status of 0 keeps the question requests from being
// sent. GETs leave their text in ResultText, downloads leave their bytes in DownloadStream. The
// Prepare methods only build a request, which is then sent at once or, for answers, queued in
// DeferredPosts. Addresses and replies pass through masking and escaping before they reach the
// log.
constexpr size_t kPostReplyCap = 1048575;                     // AnswerSendData: one read

// A host as compared: lower case, without the brackets of an IPv6 address.
std::string ComparableHost(std::string host) {
  // Both sides of a comparison go through here, so "[::1]" and "::1" match, as do "LocalHost" and
  // "localhost". Only ASCII letters are folded.
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  for (char& c : host) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return host;
}

}  // namespace

HttpTimeouts RelayLimits::Timeouts(long connectMs) const {
  HttpTimeouts timeouts;
  timeouts.connectMs = connectMs;
  // Seconds become milliseconds, so 30 gives 30000; zero and negative settings both give 0.
  timeouts.totalMs = totalSeconds > 0 ? static_cast<long>(totalSeconds) * 1000 : 0;
  timeouts.idleSeconds = lowSpeedSeconds;
  timeouts.lowSpeedBytes = lowSpeedBytes;
  return timeouts;
}

// Pairs each setting name with a pointer into the caller's limits, so a value written through the
// pointer lands there directly. The list must not be used after that object is gone.
std::vector<RelayLimitKey> RelayLimitKeys(RelayLimits& limits) {
  return {{u"RelayTotalSeconds", &limits.totalSeconds},
          {u"RelayLowSpeedBytes", &limits.lowSpeedBytes},
          {u"RelayLowSpeedSeconds", &limits.lowSpeedSeconds},
          {u"RelayReplyLimit", &limits.replyBytes},
          {u"RelayQuestionsPerPass", &limits.questionsPerPass},
          {u"RelayPassReplyBytes", &limits.passReplyBytes},
          {u"SharedQuestionsPerSession", &limits.sessionShare},
          {u"RelayRecheckMinutes", &limits.recheckMinutes}};
}

namespace {

// An address read as it is written, to name its parts in a refusal and to find its user info
// where the HTTP library cannot read it: the scheme before the first ":", the authority behind
// the slashes that follow it.
struct WrittenAddress {
  size_t start = 0;                     // the first character that is no blank
  size_t schemeEnd = AStr::npos;        // the ":" after the scheme; npos when none is written
  size_t authorityStart = AStr::npos;   // behind the slashes after the scheme
  size_t authorityEnd = AStr::npos;     // the first "/", "?" or "#" behind it, or the end
  // The last "@" before the first "/" or "?" behind the scheme: the end of the user info for a
  // reader that takes a "#" or "\" there as part of a password.
  size_t lastAt = AStr::npos;
  AStr scheme;
  AStr host;                            // the authority behind its user info, up to the port
  AStr port;                            // the text behind the host's ":"; empty when none
};

bool IsSchemeCharacter(char16_t c, bool first) {
  const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
  if (first) return letter;
  return letter || (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.';
}

WrittenAddress ReadWrittenAddress(AStrView address) {
  WrittenAddress written;
  while (written.start < address.size() && address[written.start] <= u' ') ++written.start;  // as TrimAll
  const size_t colon = address.find(u':', written.start);
  if (colon == AStrView::npos || colon == written.start) return written;
  for (size_t i = written.start; i < colon; ++i) {
    if (!IsSchemeCharacter(address[i], i == written.start)) return written;
  }
  written.schemeEnd = colon;
  written.scheme = AStr(address.substr(written.start, colon - written.start));
  size_t from = colon + 1;
  while (from < address.size() && (address[from] == u'/' || address[from] == u'\\')) ++from;
  written.authorityStart = from;
  // find_first_of gives npos when nothing is found, and npos is the largest size_t, so the minimum
  // falls back to the end of the text.
  written.authorityEnd = std::min(address.find_first_of(u"/?#", from), address.size());
  const size_t wide = std::min(address.find_first_of(u"/?", from), address.size());
  if (const size_t at = address.substr(from, wide - from).rfind(u'@'); at != AStrView::npos) written.lastAt = from + at;
  // The host and port as written (behind any user info).
  size_t hostStart = from;
  if (const size_t at = address.substr(from, written.authorityEnd - from).rfind(u'@'); at != AStrView::npos) {
    hostStart = from + at + 1;
  }
  const AStrView hostPort = address.substr(hostStart, written.authorityEnd - hostStart);
  size_t portColon = AStrView::npos;
  // An IPv6 host has colons of its own, so only one right after the "]" starts a port:
  // "[::1]:8080" gives "[::1]" and "8080". Other hosts are split at their last colon.
  if (!hostPort.empty() && hostPort.front() == u'[') {
    const size_t close = hostPort.find(u']');
    if (close != AStrView::npos && close + 1 < hostPort.size() && hostPort[close + 1] == u':') portColon = close + 1;
  } else {
    portColon = hostPort.rfind(u':');
  }
  // With no port colon the count is npos, and substr then takes the whole text as the host.
  written.host = AStr(hostPort.substr(0, portColon));
  if (portColon != AStrView::npos) written.port = AStr(hostPort.substr(portColon + 1));
  return written;
}

AStr Quoted(AStrView text) { return u"\"" + QuoteOutsideText(text) + u"\""; }

constexpr char16_t kUserInfoRefused[] = u"it carries a user name or a password (the text before \"@\")";

// What in an address the HTTP library cannot read, in words. Text that may be a password is
// never quoted.
AStr UnreadablePart(const WrittenAddress& written, const HttpUrlParts& parts) {
  if (written.lastAt != AStr::npos) return kUserInfoRefused;
  // Each text completes the sentence that RelayAddressRefusal begins with "the address cannot be
  // read as an http or https address: ".
  switch (parts.fault) {
    case UrlFault::Scheme:
      if (written.schemeEnd == AStr::npos) return u"it names no scheme (\"http://\" or \"https://\")";
      return u"the scheme " + Quoted(written.scheme) + u" (only http and https are spoken)";
    case UrlFault::Slashes:
      return u"the slashes after " + Quoted(written.scheme + u":");
    case UrlFault::UserInfo:
      return kUserInfoRefused;
    case UrlFault::Host:
      if (written.host.empty()) return u"it names no host";
      return u"the host " + Quoted(written.host);
    case UrlFault::Port:
      return u"the port " + Quoted(written.port) + u" is not a number from 1 to 65535";
    case UrlFault::Path:
      return u"the path";
    case UrlFault::Query:
      return u"the query (after \"?\")";
    case UrlFault::Fragment:
      return u"the text after \"#\"";
    default:
      // Faults without a case of their own keep the wording that came with the parse result.
      return Utf8ToAStr(parts.faultText);
  }
}

}  // namespace

// An empty result means the address is accepted; any other result is the reason for the refusal,
// in words. The checks run from the plain text to the parsed parts and end with the host list, so
// the first reason met is the one reported. The normalized address is written only on acceptance
// and stays untouched on a refusal.
AStr RelayAddressRefusal(AStrView written, const std::vector<AStr>& acceptedHosts, AStr* normalized) {
  // Blanks before and after an address are no part of it, as everywhere in the settings text.
  const AStr address = TrimAll(written);
  if (address.empty()) return u"the address is empty";
  const AStr unreadable = u"the address cannot be read as an http or https address: ";
  // The outer blanks are already gone, so a blank found here stands inside the address. Positions
  // are counted from 1 in the trimmed text.
  for (size_t i = 0; i < address.size(); ++i) {
    const char16_t c = address[i];
    const AStr where = u" at character " + IntToAStr(static_cast<int64_t>(i + 1));
    if (c == u' ') return unreadable + u"it holds a blank" + where;
    if (c < 0x20 || c == 0x7F) return unreadable + u"it holds the control character " + QuoteOutsideText(AStr(1, c)) + where;
  }
  const HttpUrlParts parts = ParseHttpUrl(AStrToUtf8(address));
  if (!parts.valid) return unreadable + UnreadablePart(ReadWrittenAddress(address), parts);
  if (parts.scheme != "http" && parts.scheme != "https") {
    return u"only http and https addresses are spoken, not " + Quoted(Utf8ToAStr(parts.scheme));
  }
  // Refused even when the host itself would be accepted; the message names the host that was
  // really read, since text before an "@" can look like one.
  if (parts.userInfo) {
    return u"the address carries a user name or a password (the text before \"@\"); its host reads " +
           Quoted(Utf8ToAStr(parts.host));
  }
  if (parts.portNumber <= 0) return u"the address names the port " + Quoted(Utf8ToAStr(parts.port)) + u", which no request can go to";
  const std::string host = ComparableHost(parts.host);
  if (host.empty()) return u"the address names no host";
  // Hosts must be equal as a whole, so an accepted "localhost" does not admit a longer name that
  // merely begins or ends with it. An empty list accepts nothing.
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

// Makes text from outside fit on one log line: line breaks and control characters become visible
// escapes, and the backslash is doubled so that a written "\n" differs from an escaped line break.
// The limit counts characters of the source, so the escaped result can be longer than
// kLogQuoteLimit.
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
      // Besides the ASCII controls this covers 0x80 to 0x9F and the Unicode line and paragraph
      // separators, which some viewers show as line breaks.
      quoted += u"\\t";
    } else if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0) || c == 0x2028 || c == 0x2029) {
      static constexpr char16_t kHex[] = u"0123456789ABCDEF";
      quoted += u"\\x";
      // Two hex digits are enough up to 0xFF, so 0x1B becomes \x1B; the two separators need four,
      // so 0x2028 becomes \x2028.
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
  // Tells how much was left out: a text five characters over the limit ends in "... (5 more)".
  if (text.size() > shown) quoted += u"... (" + IntToAStr(static_cast<int64_t>(text.size() - shown)) + u" more)";
  return quoted;
}

RelaySiteSettings DefaultRelaySiteSettings() {
  RelaySiteSettings settings;
  // Only the local machine is accepted until the settings name other hosts.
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

// Replaces the access key wherever it occurs in the text; an empty key leaves nothing to hide. It
// must run before QuoteOutsideText, whose escapes could change the key's characters so that it
// would no longer be found.
AStr TPhpExchange::ForLog(AStrView text) const {
  if (AccessKey.empty()) return AStr(text);
  return ReplaceAll(text, AccessKey, u"***");
}

// The script takes the place of "index.php", so ".../index.php" becomes ".../rb-qa.php". An
// address without "index.php" comes back unchanged.
AStr TPhpExchange::ScriptAddress(AStrView script) const { return ReplaceAll(RelayAddress, u"index.php", script); }

int TPhpExchange::ConnectPhp() {
  Status = CheckPhpReady();
  return Status;
}

// Returns 1 when the relay answered with the readiness text, 0 when the address was refused or no
// session could be opened, and kTransportNotReady when the site did not give the expected reply.
// ConnectPhp stores this value as Status.
int TPhpExchange::CheckPhpReady() {
  // Blanks around the address are no part of it.
  RelayAddress = TrimAll(RelayAddress);
  // Masked before the first check, so that the messages about a refused address show neither its
  // user info nor the access key.
  const AStr shown = ForLog(MaskAddressUserInfo(RelayAddress));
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
  // The old session goes first, so a failed open leaves none behind and later requests stop at
  // their session check.
  session_.reset();
  if (!OpenSession()) {
    LogMessage(u"No internet connection.");
    return 0;
  }
  // Takes the limits from the settings again at each check and carries over only the connect time
  // already set.
  Timeouts = Settings.limits.Timeouts(Timeouts.connectMs);
  // The return code is not needed: ResultText is emptied before the request and filled only by a
  // complete reply, so after a failure there is no readiness text to find.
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
  // With Status at 0, GetQueries, GetQuery and GetIdqs return 0 without sending a request.
  Status = 0;
}

int TPhpExchange::GetTextFromUrl(AStrView url) {
  // Leaves before ResultText is cleared, so without a session the earlier text stays; GetQueries,
  // GetQuery and GetIdqs therefore clear it themselves.
  if (!session_) return kTransportNoSession;
  const AStr address = TrimAll(url);
  ResultText.clear();
  session_->SetTimeouts(Timeouts);
  std::string bytes;
  const HttpResult result = session_->Get(AStrToUtf8(address), bytes, static_cast<size_t>(Settings.limits.replyBytes));
  // A reply refused for its size is logged when replies begin to be refused, and when one is
  // taken again; not at every request (a client polls).
  if (result.cut && refusedReplies_++ == 0) {
    LogMessage(u"The reply is longer than " + IntToAStr(Settings.limits.replyBytes) + u" bytes and is refused - " +
               QuoteOutsideText(ForLog(MaskAddressUserInfo(address))));
  }
  // A reply cut at the limit counts as a failure, so ResultText never holds the first part of a
  // longer text.
  if (result.code != kTransportDone || result.cut) return kTransportUrlNotOpened;
  // Only a complete reply ends a run of refusals; other failures leave the count alone. Three
  // oversized replies in a row give one message at the first and one with "after 3 refusals" at
  // the next good reply.
  if (refusedReplies_ != 0) {
    LogMessage(u"Replies are within " + IntToAStr(Settings.limits.replyBytes) + u" bytes again after " +
               IntToAStr(refusedReplies_) + (refusedReplies_ == 1 ? u" refusal" : u" refusals"));
    refusedReplies_ = 0;
  }
  ResultText = Utf8ToAStr(bytes);
  return kTransportDone;
}

// Returns the number of bytes loaded, which is 0 for an empty file, or a transport code on
// failure. LastDownload keeps the full outcome for the caller. A session is opened here when there
// is none, so ConnectPhp is not required first.
int TPhpExchange::LoadUrlToStream(AStrView url) {
  DownloadStream.clear();
  LastDownload = HttpResult();
  if (!session_ && !OpenSession()) return kTransportNoSession;
  session_->SetTimeouts(Timeouts);
  // A negative limit is raised to 0 first, because the conversion to size_t would turn it into a
  // huge number.
  LastDownload = session_->Get(AStrToUtf8(url), DownloadStream, static_cast<size_t>(std::max<int64_t>(DownloadLimit, 0)));
  if (LastDownload.code != kTransportDone) return kTransportUrlNotOpened;
  return static_cast<int>(DownloadStream.size());
}

int TPhpExchange::DownloadFile(AStrView url, AStrView localPath) {
  const int loaded = LoadUrlToStream(url);
  // An empty download is passed back as 0 as well, and neither a folder nor a file is made for it.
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

// Returns 1 when text arrived in ResultText, else 0. It also empties IdqList, so ids read earlier
// by GetIdqs are gone after this call.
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

// Splits the reply into IdqList and returns the number of ids; GetIdq then reads them by index.
// With Status 0 or a failed request the list is empty and the result is 0.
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

// Builds a complete multipart request without sending it. When the address has no host, the url
// stays empty, and that is how AnswerSendData and SendDataToCR learn that the post cannot be made;
// the request is then not counted either.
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
  // Counts the body up to its closing part, and only for answers; the Content-Length below is
  // taken from the whole body.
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
  // An idq of 7 and extra fields "num=2" add "&idq=7&num=2" behind the action and the key. Empty
  // parts are left out, so no stray "&" appears.
  AStr fieldsText = u"action=answer&pwd=" + AccessKey;
  if (!idq.empty()) fieldsText += u"&idq=" + AStr(idq);
  if (!extraFields.empty()) fieldsText += u"&" + AStr(extraFields);
  std::string content;
  if (kind == kPostDownloadStream) {
    content = DownloadStream;
  } else if (kind == kPostSecondAnswer) {
    content = LinesContent(SecondAnswerLines);
  } else {
    // Any kind other than the two above posts the answer lines.
    content = LinesContent(AnswerLines);
  }
  return PreparePost(ScriptAddress(u"rb-qa.php"), fileName, content, SplitFormFields(fieldsText), true, kPostReplyCap);
}

RelayRequest TPhpExchange::PrepareCrPost(AStrView name, AStrView extension, AStrView scriptUrl,
                                         const StringList& content) {
  // Carries no form fields, is not added to BytesPosted, and takes its reply limit from the
  // settings, not from kPostReplyCap.
  return PreparePost(scriptUrl, AStr(name) + AStr(extension), LinesContent(content), {}, false,
                     static_cast<size_t>(Settings.limits.replyBytes));
}

// Uses the same trimming and reply limit as GetTextFromUrl, but leaves the sending to the caller.
RelayRequest TPhpExchange::PrepareGet(AStrView url, AStrView label) {
  RelayRequest request;
  request.url = AStrToUtf8(TrimAll(url));
  request.maxReply = static_cast<size_t>(Settings.limits.replyBytes);
  request.label = AStr(label);
  return request;
}

// Keeps the reply in PostReplyText whatever it says; one that contains "error" is also logged,
// with the key hidden before the text is escaped.
void TPhpExchange::TakeAnswerReply(std::string_view reply) {
  PostReplyText = Utf8ToAStr(reply);
  if (TextContains(PostReplyText, u"error")) LogMessageDetail(u"AnswerSendData", QuoteOutsideText(ForLog(PostReplyText)));
}

// Made on the first call and owned by the exchange, so the reference must not outlive it.
RelayWorker& TPhpExchange::Worker() {
  if (!worker_) worker_ = std::make_unique<RelayWorker>();
  return *worker_;
}

int TPhpExchange::AnswerSendData(AStrView idq, AStrView extraFields, AStrView fileName, int kind) {
  if (kind == kPostAnswerLines) ResultText.clear();
  // With a queue set, the request is built now, from the lines or stream as they stand, and sent
  // by whoever empties the queue. No session is needed here, and kTransportDone means only that
  // the post was queued.
  if (DeferredPosts != nullptr) {
    DeferredPosts->push_back(PrepareAnswerPost(idq, extraFields, fileName, kind));
    // Keeps the kind with the request, so that the sender of the queue can tell the posts apart.
    DeferredPosts->back().purpose = kind;
    PostReplyText.clear();
    return kTransportDone;
  }
  // No session is opened here, unlike in SendDataToCR; ConnectPhp must have made one.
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
  // Only an address that contains "rb-cr.php" and names a host is posted to; the file address
  // further down is derived by removing that script name.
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
  // A reply cut at the limit is handled like a post that was not sent: the result gets the error
  // number and "repeat refresh", and the partial text is not interpreted.
  if (sent.cut) sent.code = kTransportNotSent;
  const int code = sent.code;
  if (code == kTransportNotSent) {
    result.push_back(IntToAStr(sent.error));
    result.push_back(u"repeat refresh");
  }
  if (code != kTransportDone) return code;
  // The direct reply is read as Windows-1251, while an answer file fetched below is read as UTF-8.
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
    // Replaces whatever InterpretCrReply put into the result. An empty file ends here too, with
    // the return value 0.
    result = {u"error load file", fileUrl};
    return loaded;
  }
  return kind == CrReplyKind::Done ? kTransportDone : kTransportNothing;
}

AStr TPhpExchange::RelayIdFromAddress() const {
  const size_t last = RelayAddress.rfind(u'/');
  if (last == AStr::npos) return AStr();
  // With the last slash at 0, last - 1 would wrap around to npos and the search would cover the
  // whole text, so that case is set apart and gives an empty id.
  const size_t before = last == 0 ? AStr::npos : RelayAddress.rfind(u'/', last - 1);
  const size_t start = before == AStr::npos ? 0 : before + 1;
  return RelayAddress.substr(start, last - start);
}

// "a b.c" becomes "a_space_b_dot_c", and UnescapeSpacesDots turns it back. The round trip holds
// only for text that does not already contain "_space_" or "_dot_".
AStr EscapeSpacesDots(AStrView text) { return ReplaceAll(ReplaceAll(text, u" ", u"_space_"), u".", u"_dot_"); }

AStr UnescapeSpacesDots(AStrView text) { return ReplaceAll(ReplaceAll(text, u"_space_", u" "), u"_dot_", u"."); }

AStr MaskAddressUserInfo(AStrView address) {
  const WrittenAddress written = ReadWrittenAddress(address);
  const HttpUrlParts parts = ParseHttpUrl(AStrToUtf8(TrimAll(address)));
  size_t from = written.authorityStart;
  size_t at = AStr::npos;
  if (parts.valid) {
    // The user info the library reads: up to the first "@" of the authority.
    if (!parts.userInfo) return AStr(address);
    if (from == AStr::npos) from = written.start;
    at = address.find(u'@', from);
  } else {
    // An address the library cannot read has no reading to go by: the user info is taken as
    // long as a reader could take it (up to the last "@" before the path), so no password
    // shows; without a scheme everything before that "@" is hidden.
    const bool http = SameTextIgnoringCase(written.scheme, u"http") || SameTextIgnoringCase(written.scheme, u"https");
    at = written.lastAt;
    // Without an http scheme, the part before the colon may be a user name. If the library cannot
    // read "user:pw@host/x", "user" was taken as the scheme, so hiding starts at the first
    // character and gives "***@host/x".
    if (from == AStr::npos || !http) {
      from = written.start;
      // When no scheme was recognised, lastAt was never set, so the last "@" before the path is
      // looked for here.
      if (at == AStr::npos) {
        const size_t end = std::min(address.find_first_of(u"/?", from), address.size());
        const size_t last = address.substr(from, end - from).rfind(u'@');
        if (last != AStrView::npos) at = from + last;
      }
    }
  }
  if (at == AStr::npos) return AStr(address);
  // The "@" itself is kept, so the log still shows that user info was written there.
  return AStr(address.substr(0, from)) + u"***" + AStr(address.substr(at));
}

}  // namespace kovra
