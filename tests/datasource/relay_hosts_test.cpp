// The relay address check: the host the HTTP library would connect to, compared whole with the
// accepted hosts; and the quoting of outside text in log lines.
#include <gtest/gtest.h>

#include "datasource/php_exchange.h"
#include "runtime/message_log.h"

using namespace kovra;

namespace {

TEST(RelayHosts, OnlyTheWholeHostOfAnAddressWithoutUserInfoIsAccepted) {
  const std::vector<AStr> hosts = {u"localhost", u"127.0.0.1", u"[::1]", u"relay.example.org"};
  struct Case {
    const char16_t* address;
    bool accepted;
  };
  const Case cases[] = {
      {u"http://127.0.0.1:18712/rdbs/ID-1/index.php", true},
      {u"http://localhost/rdbs/ID-1/index.php", true},
      {u"https://relay.example.org/rdbs/ID-1/index.php", true},
      {u"HTTP://LocalHost:80/rdbs/ID-1/index.php", true},         // letter case
      {u"http://[::1]:8080/rdbs/ID-1/index.php", true},           // IPv6 in brackets
      {u"http://[0:0:0:0:0:0:0:1]/rdbs/ID-1/index.php", true},    // the library's spelling of [::1]
      {u"http:/127.0.0.1:18712/rdbs/ID-1/index.php", true},       // one slash: the library reads it
      {u"http://127.0.0.1:018712/rdbs/ID-1/index.php", true},     // a leading zero of the port
      {u"http://127.0.0.1@127.0.0.2:18712/rdbs/ID-1/index.php", false},  // user info: the host is 127.0.0.2
      {u"http://user:secret@localhost/rdbs/ID-1/index.php", false},
      {u"http://localhost:@evil.invalid/rdbs/ID-1/index.php", false},
      {u"http://127.0.0.1.evil.invalid/rdbs/ID-1/index.php", false},     // accepted host as a prefix
      {u"http://evil127.0.0.1/rdbs/ID-1/index.php", false},             // as a suffix
      {u"http://www.localhost/rdbs/ID-1/index.php", false},
      {u"http://sub.relay.example.org/rdbs/ID-1/index.php", false},
      {u"http://localhost./rdbs/ID-1/index.php", false},                 // trailing dot
      {u"http://localhost:99999/rdbs/ID-1/index.php", false},            // no such port
      {u"http://localhost:80x/rdbs/ID-1/index.php", false},
      {u"ftp://localhost/rdbs/ID-1/index.php", false},
      {u"localhost/rdbs/ID-1/index.php", false},
      {u"http:///rdbs/ID-1/index.php", false},
      {u"", false},
      {u" \thttp://127.0.0.1:18712/rdbs/ID-1/index.php  ", true},          // blanks around it
      {u"http://127.0.0.1:18712/rdbs/ID-1/ index.php", false},             // a blank inside
      {u"http://127.0.0.2:18712\\@127.0.0.1:18712/rdbs/ID-1/index.php", false},  // user info "127.0.0.2:18712\\"
      {u"http://127.0.0.2:18712#@127.0.0.1:18712/rdbs/ID-1/index.php", false},   // the host is 127.0.0.2
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsAcceptedRelayAddress(c.address, hosts), c.accepted) << AStrToUtf8(c.address);
  }
  EXPECT_FALSE(IsAcceptedRelayAddress(u"http://localhost/rdbs/ID-1/index.php", {}));
  EXPECT_TRUE(IsAcceptedRelayAddress(u"http://[::1]/rdbs/ID-1/index.php", {u"::1"})) << "brackets or not";
}

TEST(RelayHosts, AnAcceptedAddressIsUsedAsTheLibraryReadsItARefusalSaysWhyAndTheLogHidesOnlyUserInfo) {
  const std::vector<AStr> hosts = {u"localhost", u"127.0.0.1", u"[::1]"};
  struct Case {
    const char16_t* address;
    const char16_t* used;    // the address the requests use; "" when refused
    const char16_t* reason;  // a part of the refusal
    const char16_t* shown;   // the address as the log shows it; null: as written
  };
  const Case cases[] = {
      {u"HTTP://127.0.0.1:5000/rdbs/A/index.php", u"http://127.0.0.1:5000/rdbs/A/index.php", u"", nullptr},
      {u"http:/127.0.0.1:5000/rdbs/A/index.php", u"http://127.0.0.1:5000/rdbs/A/index.php", u"", nullptr},
      {u"http://127.0.0.1:05000/rdbs/A/index.php", u"http://127.0.0.1:5000/rdbs/A/index.php", u"", nullptr},
      {u"http://[::1]:5000/rdbs/A/index.php", u"http://[::1]:5000/rdbs/A/index.php", u"", nullptr},
      {u"  http://127.0.0.1:5000/rdbs/A/index.php \t", u"http://127.0.0.1:5000/rdbs/A/index.php", u"", nullptr},
      {u"http://relay.invalid/rdbs/A/index.php", u"", u"the host relay.invalid is not one of the relay hosts", nullptr},
      {u"ftp://localhost/rdbs/A/index.php", u"", u"only http and https addresses are spoken, not \"ftp\"", nullptr},
      {u"http://u:s3cret@localhost/rdbs/A/index.php", u"", u"user name or a password (the text before \"@\"); its host reads \"localhost\"",
       u"http://***@localhost/rdbs/A/index.php"},
      {u"http://localhost:8o/rdbs/A/index.php", u"", u"cannot be read as an http or https address: the port \"8o\" is not a number",
       nullptr},
      {u"http://127.0.0.1:5000/rdbs/A /index.php", u"", u"cannot be read as an http or https address: it holds a blank at character 29",
       nullptr},
      {u"http://127.0.0.1:5000/rdbs/A/\x01index.php", u"", u"it holds the control character \\x01 at character 30", nullptr},
      {u"localhost/rdbs/A/index.php", u"", u"it names no scheme", nullptr},
      {u"http://[::1/rdbs/A/index.php", u"", u"the host \"[::1\"", nullptr},
      // For the HTTP library a "\\" is part of user info and a "#" ends the host part: the log
      // hides the user info it reads, and shows the host and port of either.
      {u"http://127.0.0.2:5000\\@127.0.0.1:5000/rdbs/A/index.php", u"", u"its host reads \"127.0.0.1\"",
       u"http://***@127.0.0.1:5000/rdbs/A/index.php"},
      {u"http://127.0.0.2:5000#@127.0.0.1:5000/rdbs/A/index.php", u"", u"the host 127.0.0.2 is not one of the relay hosts",
       nullptr},
      {u"http://user:s3cr\\t@127.0.0.1:5000/rdbs/A/index.php", u"", u"user name or a password",
       u"http://***@127.0.0.1:5000/rdbs/A/index.php"},
      // An address the library cannot read: all that could be user info is hidden, and the refusal
      // quotes none of it.
      {u"http://us\\er:s3cr#t@127.0.0.1:5000/rdbs/A/index.php", u"",
       u"cannot be read as an http or https address: it carries a user name or a password",
       u"http://***@127.0.0.1:5000/rdbs/A/index.php"},
      {u"http://user:s3cr#t:@localhost:5000/rdbs/A/index.php", u"", u"it carries a user name or a password",
       u"http://***@localhost:5000/rdbs/A/index.php"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(AStrToUtf8(c.address));
    AStr used;
    const AStr refusal = RelayAddressRefusal(c.address, hosts, &used);
    EXPECT_EQ(used, AStr(c.used));
    EXPECT_NE(refusal.find(c.reason), AStr::npos) << AStrToUtf8(refusal);
    EXPECT_EQ(refusal.empty(), *c.used != u'\0');
    EXPECT_EQ(refusal.find(u"s3cr"), AStr::npos) << "no password is quoted";
    const AStr shown = MaskAddressUserInfo(c.address);
    EXPECT_EQ(shown, AStr(c.shown != nullptr ? c.shown : c.address));
    EXPECT_EQ(shown.find(u"s3cr"), AStr::npos);
  }
}

TEST(RelayHosts, TheReadinessCheckAsksNoHostThatIsNotAccepted) {
  TPhpExchange relay;
  relay.Settings.acceptedHosts = {u"localhost", u"127.0.0.1"};
  relay.RelayAddress = u"http://127.0.0.1@127.0.0.2:1/rdbs/ID-1/index.php";
  LogClear();
  EXPECT_EQ(relay.ConnectPhp(), 0);
  EXPECT_FALSE(relay.HasSession()) << "no request was set up";
  ASSERT_EQ(LogCount(), 1);
  EXPECT_NE(LogLine(0).find(u"Wrong address Php! - "), AStr::npos);
  LogClear();
}

TEST(RelayHosts, OutsideTextIsQuotedShortAndEscaped) {
  EXPECT_EQ(QuoteOutsideText(u"plain text"), u"plain text");
  EXPECT_EQ(QuoteOutsideText(u"a\r\nb\tc\\d\x01\x7F"), u"a\\r\\nb\\tc\\\\d\\x01\\x7F");
  const AStr flood(1023, u'x');
  const AStr quoted = QuoteOutsideText(flood + u"\n");
  EXPECT_EQ(quoted, AStr(200, u'x') + u"... (824 more)");
  // Escapes never let a line break through, however long the text.
  EXPECT_EQ(QuoteOutsideText(AStr(300, u'\n')).find(u'\n'), AStr::npos);
  EXPECT_LE(QuoteOutsideText(AStr(300, u'\n')).size(), 200u * 2 + 20);
}

}  // namespace
