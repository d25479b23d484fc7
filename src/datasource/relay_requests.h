// The requests the program sends to the relay site, built as plain data: the multipart body of
// a post with its boundary and form fields, and the host, port and path a post goes to. Pure
// functions, so the byte layout can be checked without a network.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "runtime/astr.h"
#include "runtime/calendar.h"

namespace kovra {

// The boundary of a post: the local time as "yyyy-mm-dd hh:mm:ss", "0", and the local time read
// a second time in the same form. It holds blanks and colons and is written without quotes.
AStr RelayBoundary(const DateTimeParts& first, const DateTimeParts& second);

// One form field of a post.
struct FormField {
  AStr name;
  AStr value;
};

// The form fields of a fields text: split at every "&" (empty pieces dropped), each piece split
// at its first "="; a piece with no "=", or beginning with one, has an empty name and value.
// Only the pieces with a value are kept, in their order.
std::vector<FormField> SplitFormFields(AStrView text);

// The body of a post. Every line is UTF-8 followed by CR LF:
//   "--" boundary; the file part's Content-Disposition with the file name in double quotes;
//   "Content-Type: application/x-octet-stream"; an empty line; the content bytes as they are;
//   an empty line; per field "--" boundary, "Content-disposition: form-data; name=" and the
//   name in double quotes, an empty line, the value; finally "--" boundary "--".
// sizeBeforeClosing, when given, receives the size of the body without its closing line.
std::string BuildMultipartBody(AStrView boundary, AStrView fileName, std::string_view content,
                               const std::vector<FormField>& fields, size_t* sizeBeforeClosing = nullptr);

// The content of a post made of lines: each line in UTF-8 followed by CR LF.
std::string LinesContent(const std::vector<AStr>& lines);

// Where a post goes, read from its address.
struct PostAddress {
  bool https = false;  // the address began with "https://": the post is made over TLS
  AStr host;           // empty when the address names none
  int port = 80;
  AStr path;           // the rest of the address after the host part, query included
};

// The address read by the HTTP library (the reading the relay address was checked with): scheme,
// host (an IPv6 address in brackets), the port (the scheme's default when none is written) and
// the path with its query. No host when the library cannot read it as an http or https address.
PostAddress ParsePostAddress(AStrView url);
// The address a post is made to: scheme, host, ":" port and path (the path in code page 1251,
// as the relay site reads it).
std::string PostAddressUrl(const PostAddress& address);

}  // namespace kovra
