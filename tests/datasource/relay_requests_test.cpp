// Builders of relay requests: the boundary, the form fields, the multipart body byte by byte, and
// the host, port and path of a post.
#include <gtest/gtest.h>

#include "datasource/relay_requests.h"

using namespace kovra;

namespace {

DateTimeParts At(int year, int month, int day, int hour, int minute, int second) {
  DateTimeParts parts;
  parts.year = year;
  parts.month = month;
  parts.day = day;
  parts.hour = hour;
  parts.minute = minute;
  parts.second = second;
  return parts;
}

}  // namespace

// The boundary is the first stamp, the digit 0 and the second stamp with nothing between them:
// "...09:05:59" + "0" + "2024-...". Single-digit months, days and hours are padded to two places.
// The two readings differ, so swapped arguments would show.
TEST(RelayBoundary, TwoReadingsOfTheClockAroundAZero) {
  EXPECT_EQ(RelayBoundary(At(2024, 3, 7, 9, 5, 59), At(2024, 3, 7, 9, 6, 0)), u"2024-03-07 09:05:5902024-03-07 09:06:00");
}

TEST(FormFields, PiecesWithoutAValueAreDropped) {
  // Pieces are cut at "&" and then at their first "=", which is why "folder=a=b" keeps "a=b" as
  // its value. An empty value, an empty piece, a missing name and a missing "=" all drop the
  // piece; the rest keep their order.
  const auto fields = SplitFormFields(u"action=answer&pwd=&idq=77&&folder=a=b&=x&novalue&last=1");
  std::vector<std::pair<std::string, std::string>> read;
  for (const FormField& field : fields) read.emplace_back(AStrToUtf8(field.name), AStrToUtf8(field.value));
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"action", "answer"}, {"idq", "77"}, {"folder", "a=b"}, {"last", "1"}};
  EXPECT_EQ(read, expected);
}

TEST(MultipartBody, LayoutByteByByte) {
  size_t beforeClosing = 0;
  // The content ends with its own line break and the builder adds another before the next
  // boundary, hence the blank line after "line2".
  const std::string body = BuildMultipartBody(u"B 1:2", u"77-1.a", "line1\r\nline2\r\n",
                                              {{u"action", u"answer"}, {u"idq", u"77"}}, &beforeClosing);
  // The comparison is exact to the byte, down to "Content-Disposition" for the file and
  // "Content-disposition" for the fields.
  const std::string expected =
      "--B 1:2\r\n"
      "Content-Disposition: form-data; name=\"datafile\"; filename=\"77-1.a\"\r\n"
      "Content-Type: application/x-octet-stream\r\n"
      "\r\n"
      "line1\r\nline2\r\n"
      "\r\n"
      "--B 1:2\r\n"
      "Content-disposition: form-data; name=\"action\"\r\n"
      "\r\n"
      "answer\r\n"
      "--B 1:2\r\n"
      "Content-disposition: form-data; name=\"idq\"\r\n"
      "\r\n"
      "77\r\n"
      "--B 1:2--\r\n";
  EXPECT_EQ(body, expected);
  // The offset points at the first byte of the closing boundary, here 11 bytes before the end.
  EXPECT_EQ(beforeClosing, expected.size() - std::string("--B 1:2--\r\n").size());
}

// An empty file still gets its part, and its closing line break comes straight after the blank
// line that ends the headers.
TEST(MultipartBody, EmptyContentAndNoFields) {
  EXPECT_EQ(BuildMultipartBody(u"b", u"x.q", "", {}),
            "--b\r\nContent-Disposition: form-data; name=\"datafile\"; filename=\"x.q\"\r\n"
            "Content-Type: application/x-octet-stream\r\n\r\n\r\n--b--\r\n");
}

TEST(MultipartBody, LinesAreUtf8WithCrLf) {
  // Each line is closed by CR LF, the last and the empty one included, but no lines at all give no
  // bytes.
  EXPECT_EQ(LinesContent({u"q", u"Меню", u""}), "q\r\n\xD0\x9C\xD0\xB5\xD0\xBD\xD1\x8E\r\n\r\n");
  EXPECT_EQ(LinesContent({}), "");
}

TEST(PostAddress, TheHttpLibrarysReadingOfTheAddress) {
  struct Case {
    const char16_t* url;
    const char* expected;  // "" when the address is refused (no host)
  };
  // The expected text always names the port, so a default one shows as 80 or 443, and a missing
  // path shows as "/". Port 70000 is refused because ports end at 65535.
  const Case cases[] = {
      {u"http://relay.test/rdbs/A/rb-qa.php", "http://relay.test:80/rdbs/A/rb-qa.php"},
      {u"http://relay.test:8080/rdbs/A/rb-cr.php", "http://relay.test:8080/rdbs/A/rb-cr.php"},
      {u"http://relay.test:/rdbs/A/rb-cr.php", "http://relay.test:80/rdbs/A/rb-cr.php"},
      // The spellings the host check reads as the same address go to that address.
      {u"HTTP://127.0.0.1:5000/rdbs/A/rb-cr.php", "http://127.0.0.1:5000/rdbs/A/rb-cr.php"},
      {u"http:/127.0.0.1:5000/rdbs/A/rb-cr.php", "http://127.0.0.1:5000/rdbs/A/rb-cr.php"},
      {u"http://127.0.0.1:05000/rdbs/A/rb-cr.php", "http://127.0.0.1:5000/rdbs/A/rb-cr.php"},
      {u"http://[::1]:5000/rdbs/A/rb-cr.php", "http://[::1]:5000/rdbs/A/rb-cr.php"},
      {u"http://www.relay.test/x", "http://www.relay.test:80/x"},
      // https stays https, on its own default port.
      {u"https://relay.test/rdbs/A/rb-cr.php", "https://relay.test:443/rdbs/A/rb-cr.php"},
      {u"https://relay.test:8443/x?a=1", "https://relay.test:8443/x?a=1"},
      {u"http://127.0.0.1:5000", "http://127.0.0.1:5000/"},
      // What the library cannot read goes nowhere.
      {u"http://relay.test:8o/rdbs/A/rb-cr.php", ""},
      {u"http://relay.test:70000/x", ""},
      {u"www.relay.test/x", ""},
      {u"ftp://relay.test/x", ""},
      {u"", ""},
  };
  for (const Case& c : cases) {
    const PostAddress address = ParsePostAddress(c.url);
    // An empty host is the sign of a refused address, so it is checked before the address is put
    // together again.
    EXPECT_EQ(address.host.empty() ? std::string() : PostAddressUrl(address), c.expected) << AStrToUtf8(c.url);
  }
}
