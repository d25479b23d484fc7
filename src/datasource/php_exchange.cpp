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

// Reads stop after this many bytes: 100000 reads of the receive buffers the protocol names.
constexpr size_t kTextReplyCap = size_t{100000} * 1048576;   // GetTextFromUrl, SendDataToCR
constexpr size_t kStreamCap = size_t{100000} * 10240;        // LoadUrlToStream
constexpr size_t kPostReplyCap = 1048575;                     // AnswerSendData: one read

}  // namespace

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
  // The host name must stand right behind the scheme: a "www." or anything else before it is
  // refused, and so is a name that first occurs further on.
  const AStr host = UrlHostPart(RelayAddress);
  bool accepted = false;
  for (const AStr& name : Settings.acceptedHosts) {
    if (name.empty()) continue;
    const size_t at = host.find(name);
    if ((at == 7 && host.starts_with(u"http://")) || (at == 8 && host.starts_with(u"https://"))) accepted = true;
  }
  if (!accepted) {
    LogMessage(u"Wrong address Php! - " + shown);
    return 0;
  }
  session_.reset();
  if (!OpenSession()) {
    LogMessage(u"No internet connection.");
    return 0;
  }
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
  const HttpResult result = session_->Get(AStrToUtf8(address), bytes, kTextReplyCap);
  if (result.code != kTransportDone) return kTransportUrlNotOpened;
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

int TPhpExchange::PostBody(AStrView url, AStrView fileName, std::string_view content,
                           const std::vector<FormField>& fields, bool countBytes, std::string& reply,
                           size_t maxReply, HttpResult& result) {
  const PostAddress target = ParsePostAddress(url);
  if (target.host.empty()) return kTransportConnectFailed;
  ++RequestCounter;
  const DateTimeParts first = Clock();
  const DateTimeParts second = Clock();
  const AStr boundary = RelayBoundary(first, second);
  size_t sizeBeforeClosing = 0;
  RequestBody = BuildMultipartBody(boundary, fileName, content, fields, &sizeBeforeClosing);
  if (countBytes) BytesPosted += static_cast<int64_t>(sizeBeforeClosing);
  const std::vector<std::string> headers = {
      "Accept: */*",
      "Content-Type: multipart/form-data; boundary=" + AStrToUtf8(boundary),
      "Content-Length: " + std::to_string(RequestBody.size()),
  };
  session_->SetTimeouts(Timeouts);
  result = session_->Post(PostAddressUrl(target), headers, RequestBody, reply, maxReply);
  RequestBody.clear();
  return result.code;
}

int TPhpExchange::AnswerSendData(AStrView idq, AStrView extraFields, AStrView fileName, int kind) {
  if (kind == kPostAnswerLines) ResultText.clear();
  if (!session_) return kTransportConnectFailed;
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
  std::string reply;
  HttpResult result;
  const int code = PostBody(ScriptAddress(u"rb-qa.php"), fileName, content, SplitFormFields(fieldsText), true, reply,
                            kPostReplyCap, result);
  if (code != kTransportDone) return code;
  PostReplyText = Utf8ToAStr(reply);
  if (TextContains(PostReplyText, u"error")) LogMessageDetail(u"AnswerSendData", ForLog(PostReplyText));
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
  std::string reply;
  HttpResult sent;
  const int code = PostBody(scriptUrl, AStr(name) + AStr(extension), LinesContent(content), {}, false, reply,
                            kTextReplyCap, sent);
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
