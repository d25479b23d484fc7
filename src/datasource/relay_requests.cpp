// Builders of the relay requests: boundary, form fields, multipart body and post address.
#include "datasource/relay_requests.h"

#include "platform/code_pages.h"
#include "platform/http_client.h"
#include "runtime/string_list.h"
#include "runtime/text_helpers.h"
#include "runtime/values.h"

namespace kovra {

AStr RelayBoundary(const DateTimeParts& first, const DateTimeParts& second) {
  static constexpr char16_t kForm[] = u"yyyy-mm-dd hh:mm:ss";
  // With four-digit years this makes 19 + 1 + 19 = 39 characters; two readings within the same
  // second simply repeat the same text around the "0".
  return FormatMomentPattern(first, kForm) + u"0" + FormatMomentPattern(second, kForm);
}

std::vector<FormField> SplitFormFields(AStrView text) {
  std::vector<FormField> fields;
  for (const AStr& piece : SplitAtChars(text, u"&", false)) {
    FormField field;
    // The call returns the name and fills the value through its second argument, so
    // "a=1&b=&c&d=x=y" keeps a with "1" and d with "x=y", while b and c drop out below.
    field.name = SplitNameValue(piece, field.value);
    if (!field.value.empty()) fields.push_back(std::move(field));
  }
  return fields;
}

std::string BuildMultipartBody(AStrView boundary, AStrView fileName, std::string_view content,
                               const std::vector<FormField>& fields, size_t* sizeBeforeClosing) {
  const std::string dashes = "--" + AStrToUtf8(boundary);
  std::string body;
  body.reserve(content.size() + 512);
  auto line = [&body](std::string_view text) {
    body.append(text);
    body.append("\r\n");
  };
  line(dashes);
  line("Content-Disposition: form-data; name=\"datafile\"; filename=\"" + AStrToUtf8(fileName) + "\"");
  line("Content-Type: application/x-octet-stream");
  line("");
  // Appended without the helper because the bytes may be binary; the empty line after it supplies
  // the CR LF that must stand before the next boundary.
  body.append(content);
  line("");
  for (const FormField& field : fields) {
    line(dashes);
    line("Content-disposition: form-data; name=\"" + AStrToUtf8(field.name) + "\"");
    line("");
    line(AStrToUtf8(field.value));
  }
  // Taken before the closing line, which for a 39-character ASCII boundary adds 2 + 39 + 2 + 2 =
  // 45 bytes.
  if (sizeBeforeClosing != nullptr) *sizeBeforeClosing = body.size();
  line(dashes + "--");
  return body;
}

std::string LinesContent(const std::vector<AStr>& lines) { return AStrToUtf8(StringListText(lines)); }

PostAddress ParsePostAddress(AStrView url) {
  // The HTTP library's own reading, the one the relay address was checked with.
  PostAddress address;
  const HttpUrlParts parts = ParseHttpUrl(AStrToUtf8(url));
  // A rejected address returns the defaults, port 80 included, so only the empty host tells a
  // caller that reading failed.
  if (!parts.valid || (parts.scheme != "http" && parts.scheme != "https") || parts.portNumber <= 0) return address;
  address.https = parts.scheme == "https";
  address.host = Utf8ToAStr(parts.host);
  address.port = parts.portNumber;
  address.path = Utf8ToAStr(parts.path);
  return address;
}

std::string PostAddressUrl(const PostAddress& address) {
  std::string url = address.https ? "https://" : "http://";
  url += AStrToUtf8(address.host);
  url += ":" + std::to_string(address.port);
  url += EncodeCodePage(address.path, CodePage::Cp1251);
  return url;
}

}  // namespace kovra
