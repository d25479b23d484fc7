// The relay client against the loopback test relay: the readiness check, the server's GETs, the
// posts byte by byte, each kind of reply, each injected fault with its code, and both sides of
// one question's road.
#include <gtest/gtest.h>

#include "datasource/php_exchange.h"
#include "datasource/relay_replies.h"
#include "runtime/exception.h"
#include "runtime/message_log.h"
#include "support/logged_texts.h"
#include "support/temp_folder.h"
#include "support/test_relay.h"

using namespace kovra;
using kovra::testing::ClientReplyMode;
using kovra::testing::JoinCrLf;
using kovra::testing::LoggedTexts;
using kovra::testing::RecordedRequest;
using kovra::testing::RelayFault;
using kovra::testing::TempFolder;
using kovra::testing::TestRelay;

namespace {

std::string Utf8(AStrView text) { return AStrToUtf8(text); }
AStr Text(const std::string& utf8) { return Utf8ToAStr(utf8); }

DateTimeParts FixedMoment(int second) {
  DateTimeParts parts;
  parts.year = 2024;
  parts.month = 3;
  parts.day = 7;
  parts.hour = 9;
  parts.minute = 5;
  parts.second = second;
  return parts;
}

constexpr char kBoundary[] = "2024-03-07 09:05:5902024-03-07 09:05:59";

class PhpExchangeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(relay.Running());
    LogClear();
    exchange.Timeouts.connectMs = 2000;
    exchange.Timeouts.totalMs = 3000;
    exchange.Clock = [] { return FixedMoment(59); };
    exchange.RelayAddress = Text(relay.RelayAddress());
  }
  void TearDown() override { LogClear(); }

  void Connect() {
    ASSERT_EQ(exchange.ConnectPhp(), 1);
    relay.ClearRequests();
    LogClear();
  }

  // The texts of the log lines after their time stamps.
  static std::vector<std::string> Logged() { return LoggedTexts(); }

  std::string Folder() const { return "/rdbs/" + TestRelay::RelayId() + "/"; }
  AStr CrUrl() const { return Text(relay.ScriptUrl("rb-cr.php")); }

  static StringList Lines(std::initializer_list<const char16_t*> lines) {
    StringList list;
    for (const char16_t* line : lines) list.emplace_back(line);
    return list;
  }

  TestRelay relay;
  TPhpExchange exchange;
};

}  // namespace

// The readiness check.

TEST_F(PhpExchangeTest, ReadyRelayConnects) {
  EXPECT_EQ(exchange.ConnectPhp(), 1);
  EXPECT_EQ(exchange.Status, 1);
  EXPECT_TRUE(exchange.HasSession());
  const auto requests = relay.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].target, Folder() + "rb-qa.php?action=check");
  EXPECT_EQ(Logged(), std::vector<std::string>{"Relay connection completed - " + relay.RelayAddress()});
}

TEST_F(PhpExchangeTest, RelayNotReady) {
  relay.SetReadinessText("down for maintenance");
  EXPECT_EQ(exchange.ConnectPhp(), kTransportNotReady);
  EXPECT_EQ(exchange.Status, kTransportNotReady);
  EXPECT_EQ(Logged(), std::vector<std::string>{"Site connection failed (" + relay.RelayAddress() + ")"});
  relay.SetReadinessText("kovra relay ready");
  EXPECT_EQ(exchange.ConnectPhp(), 1);
}

TEST_F(PhpExchangeTest, RefusedAddressesAskNothing) {
  const std::string port = std::to_string(relay.Port());
  struct Case {
    std::string address;
    std::string logged;
  };
  const Case cases[] = {
      {"", "Php address not set! - "},
      {"http://www.127.0.0.1:" + port + "/rdbs/A/index.php", "Wrong address Php! - http://www.127.0.0.1:" + port + "/rdbs/A/index.php"},
      {"http://x127.0.0.1:" + port + "/rdbs/A/index.php", "Wrong address Php! - http://x127.0.0.1:" + port + "/rdbs/A/index.php"},
      {"ftp://127.0.0.1:" + port + "/rdbs/A/index.php", "Wrong address Php! - ftp://127.0.0.1:" + port + "/rdbs/A/index.php"},
      {"http://relay.test/rdbs/127.0.0.1/index.php", "Wrong address Php! - http://relay.test/rdbs/127.0.0.1/index.php"},
      // The user info of an address is never logged.
      {"http://user:hunter2@127.0.0.1:" + port + "/rdbs/A/index.php",
       "Wrong address Php! - http://***@127.0.0.1:" + port + "/rdbs/A/index.php"},
  };
  for (const Case& c : cases) {
    LogClear();
    exchange.RelayAddress = Text(c.address);
    EXPECT_EQ(exchange.ConnectPhp(), 0) << c.address;
    EXPECT_EQ(Logged(), std::vector<std::string>{c.logged});
  }
  EXPECT_TRUE(relay.Requests().empty());
}

TEST_F(PhpExchangeTest, HttpsAddressStaysHttps) {
  // Accepted behind "https://" as behind "http://"; the loopback relay speaks plain HTTP, so the
  // TLS handshake fails and no script is reached over plain HTTP.
  const std::string https = "https://127.0.0.1:" + std::to_string(relay.Port()) + Folder() + "index.php";
  exchange.RelayAddress = Text(https);
  EXPECT_EQ(exchange.ConnectPhp(), kTransportNotReady);
  EXPECT_EQ(Utf8(exchange.RelayAddress), https);
  EXPECT_EQ(Logged(), std::vector<std::string>{"Site connection failed (" + https + ")"});
  for (const auto& request : relay.Requests()) EXPECT_NE(request.script, "rb-qa.php");
  // A post to an https script is made over TLS too.
  StringList result;
  EXPECT_EQ(exchange.SendDataToCR(u"5-1", u".q", Text("https://127.0.0.1:" + std::to_string(relay.Port()) + Folder() + "rb-cr.php"),
                                  Lines({u"q"}), result),
            kTransportConnectFailed);
  for (const auto& request : relay.Requests()) EXPECT_NE(request.script, "rb-cr.php");
}

TEST_F(PhpExchangeTest, CloseEndsTheSession) {
  Connect();
  exchange.ClosePhp();
  EXPECT_EQ(exchange.Status, 0);
  EXPECT_FALSE(exchange.HasSession());
  EXPECT_EQ(exchange.GetTextFromUrl(Text(relay.ScriptUrl("index.php"))), kTransportNoSession);
  EXPECT_TRUE(relay.Requests().empty());
}

// The server's GETs.

TEST_F(PhpExchangeTest, QueriesAreNotAskedBeforeTheRelayIsReady) {
  relay.PutQuestion("5550001", {"q", "Menu"});
  exchange.ResultText = u"old";
  EXPECT_EQ(exchange.GetQueries(), 0);
  EXPECT_EQ(exchange.ResultText, u"");
  EXPECT_EQ(exchange.GetQuery(u"5550001", u"1"), 0);
  EXPECT_EQ(exchange.GetIdqs(), 0);
  EXPECT_TRUE(relay.Requests().empty());
}

TEST_F(PhpExchangeTest, QueriesQueryAndIdqs) {
  Connect();
  EXPECT_EQ(exchange.GetQueries(), 0);  // nothing waiting: an empty reply
  relay.PutQuestion("5550001", {"login", "Ann", "pwd", "x", "q", "Menu"});
  relay.PutClientQuestion("5550002", "3", {"cryptcrc", "00000041", "0041"}, true);
  exchange.IdqList = Lines({u"stale"});
  EXPECT_EQ(exchange.GetQueries(), 1);
  EXPECT_TRUE(exchange.IdqList.empty());
  StringList reply;
  SetStringListText(reply, exchange.ResultText);
  std::vector<RelayGroup> groups;
  ASSERT_EQ(ParseRelayGroups(reply, groups), 2);
  EXPECT_EQ(groups[0].kind, RelayGroupKind::Lines);
  EXPECT_EQ(groups[0].q, u"Menu");
  EXPECT_EQ(groups[0].login, u"Ann");
  EXPECT_EQ(groups[1].kind, RelayGroupKind::Fetch);

  EXPECT_EQ(exchange.GetQuery(groups[1].idq, groups[1].num), 1);
  EXPECT_EQ(exchange.ResultText, u"cryptcrc\r\n00000041\r\n0041\r\n");
  EXPECT_EQ(exchange.GetQuery(u"5550002", u"9"), 0);

  EXPECT_EQ(exchange.GetIdqs(), 2);
  EXPECT_EQ(exchange.GetIdq(1), u"5550002");
  EXPECT_THROW(exchange.GetIdq(2), Exception);

  const auto requests = relay.Requests();
  std::vector<std::string> targets;
  for (const auto& request : requests) targets.push_back(request.target);
  const std::string qa = Folder() + "rb-qa.php?action=";
  EXPECT_EQ(targets, (std::vector<std::string>{qa + "queries", qa + "queries", qa + "query&idq=5550002&num=3",
                                               qa + "query&idq=5550002&num=9", qa + "idqs"}));
}

TEST_F(PhpExchangeTest, FaultsOnQueriesLoseNoQuestion) {
  Connect();
  relay.SetSlowReplyMs(1500);
  relay.PutQuestion("5550001", {"q", "Menu"});
  const RelayFault faults[] = {RelayFault::Http500, RelayFault::EmptyReply, RelayFault::SlowReply};
  for (RelayFault fault : faults) {
    exchange.Timeouts.totalMs = fault == RelayFault::SlowReply ? 300 : 3000;
    relay.InjectFault(fault, 1, "rb-qa.php");
    EXPECT_EQ(exchange.GetQueries(), 0);
    EXPECT_EQ(exchange.ResultText, u"");
  }
  exchange.Timeouts.totalMs = 3000;
  relay.StopListening();
  EXPECT_EQ(exchange.GetQueries(), 0);
  ASSERT_TRUE(relay.Listen());
  relay.InjectFault(RelayFault::OneLineReply, 1, "rb-qa.php");
  EXPECT_EQ(exchange.GetQueries(), 1);  // a one-line reply is a reply; it holds no group
  EXPECT_EQ(exchange.ResultText, u"fault");
  EXPECT_EQ(relay.WaitingCount(), 1u);
  EXPECT_EQ(exchange.GetQueries(), 1);
  EXPECT_EQ(exchange.ResultText, u"4\r\n5550001\r\nq\r\nMenu\r\n");
}

TEST_F(PhpExchangeTest, DownloadsIntoTheStreamAndFiles) {
  relay.PutFile("cr7/pic.png", std::string("\x89PNG\0\xff", 6));
  EXPECT_FALSE(exchange.HasSession());
  EXPECT_EQ(exchange.LoadUrlToStream(Text(relay.Base() + "/cr7/pic.png")), 6);  // opens a session itself
  EXPECT_TRUE(exchange.HasSession());
  EXPECT_EQ(exchange.DownloadStream, std::string("\x89PNG\0\xff", 6));
  EXPECT_EQ(exchange.LoadUrlToStream(Text(relay.Base() + "/cr7/none.png")), kTransportUrlNotOpened);
  EXPECT_EQ(exchange.DownloadStream, "");

  TempFolder folder;
  ASSERT_TRUE(folder.ok());
  EXPECT_EQ(exchange.DownloadFile(Text(relay.Base() + "/cr7/pic.png"), folder.Path("a/b/pic.png")), 6);
  EXPECT_EQ(folder.Read("a/b/pic.png"), std::string("\x89PNG\0\xff", 6));
  // A missing file is not written, whatever the site's error page says.
  EXPECT_EQ(exchange.DownloadFile(Text(relay.Base() + "/cr7/none.png"), folder.Path("a/none.png")),
            kTransportUrlNotOpened);
  EXPECT_FALSE(folder.Exists("a/none.png"));
  // A file that cannot be written gives 0 and a log line.
  folder.Write("blocker", "x");
  LogClear();
  EXPECT_EQ(exchange.DownloadFile(Text(relay.Base() + "/cr7/pic.png"), folder.Path("blocker/pic.png")), 0);
  EXPECT_EQ(LogCount(), 1);
}

TEST_F(PhpExchangeTest, TextIsTrimmedAndReadAsUtf8) {
  relay.PutFile("t.txt", "\xD0\x9C\xD0\xB5\xD0\xBD\xD1\x8E\r\n");
  Connect();
  EXPECT_EQ(exchange.GetTextFromUrl(Text("  " + relay.Base() + "/t.txt \t")), 1);
  EXPECT_EQ(exchange.ResultText, u"Меню\r\n");
  EXPECT_EQ(exchange.GetTextFromUrl(Text(relay.Base() + "/none.txt")), kTransportUrlNotOpened);
  EXPECT_EQ(exchange.ResultText, u"");
}

TEST_F(PhpExchangeTest, RepliesRefusedForTheirSizeAreLoggedOncePerChange) {
  relay.PutFile("big.txt", std::string(4096, 'x'));
  relay.PutFile("small.txt", "ok");
  exchange.Settings.limits.replyBytes = 1024;
  Connect();
  for (int poll = 0; poll < 5; ++poll) {
    EXPECT_EQ(exchange.GetTextFromUrl(Text(relay.Base() + "/big.txt")), kTransportUrlNotOpened);
    EXPECT_EQ(exchange.ResultText, u"");
  }
  EXPECT_EQ(Logged(), std::vector<std::string>{"The reply is longer than 1024 bytes and is refused - " + relay.Base() +
                                               "/big.txt"});
  LogClear();
  EXPECT_EQ(exchange.GetTextFromUrl(Text(relay.Base() + "/small.txt")), 1);
  EXPECT_EQ(exchange.GetTextFromUrl(Text(relay.Base() + "/small.txt")), 1);
  EXPECT_EQ(Logged(), std::vector<std::string>{"Replies are within 1024 bytes again after 5 refusals"});
}

// Posts to "rb-qa.php".

TEST_F(PhpExchangeTest, AnswerPostByteByByte) {
  Connect();
  exchange.AccessKey = u"k3y";
  exchange.AnswerLines = Lines({u"answer", u"Hi", u"title", u"Меню"});
  exchange.ResultText = u"result";
  ASSERT_EQ(exchange.AnswerSendData(u"1234567", u"", u"1234567.txt", kPostAnswerLines), 1);
  const std::string content = "answer\r\nHi\r\ntitle\r\n\xD0\x9C\xD0\xB5\xD0\xBD\xD1\x8E\r\n";
  const std::string dashes = std::string("--") + kBoundary;
  const std::string expected = dashes + "\r\n" +
                               "Content-Disposition: form-data; name=\"datafile\"; filename=\"1234567.txt\"\r\n"
                               "Content-Type: application/x-octet-stream\r\n"
                               "\r\n" +
                               content + "\r\n" +
                               dashes + "\r\nContent-disposition: form-data; name=\"action\"\r\n\r\nanswer\r\n" +
                               dashes + "\r\nContent-disposition: form-data; name=\"pwd\"\r\n\r\nk3y\r\n" +
                               dashes + "\r\nContent-disposition: form-data; name=\"idq\"\r\n\r\n1234567\r\n" +
                               dashes + "--\r\n";
  const auto requests = relay.Requests();
  ASSERT_EQ(requests.size(), 1u);
  const RecordedRequest& post = requests[0];
  EXPECT_EQ(post.method, "POST");
  EXPECT_EQ(post.target, Folder() + "rb-qa.php");
  EXPECT_EQ(post.body, expected);
  EXPECT_EQ(post.Header("Content-Type"), std::string("multipart/form-data; boundary=") + kBoundary);
  EXPECT_EQ(post.Header("Content-Length"), std::to_string(expected.size()));
  EXPECT_EQ(post.HeaderCount("Content-Length"), 1u);
  EXPECT_EQ(post.Header("Accept"), "*/*");
  EXPECT_EQ(post.Header("User-Agent"), "kovra");
  EXPECT_EQ(relay.AnswerFor("1234567", ""), content);
  EXPECT_EQ(exchange.BytesPosted, static_cast<int64_t>(expected.size() - dashes.size() - 4));
  EXPECT_EQ(exchange.RequestCounter, 1);
  EXPECT_EQ(exchange.RequestBody, "");
  EXPECT_EQ(exchange.ResultText, u"");  // kind 0 empties it
  EXPECT_EQ(exchange.PostReplyText, u"ok");
  EXPECT_TRUE(Logged().empty());
}

TEST_F(PhpExchangeTest, AnswerPostFieldsAndKinds) {
  Connect();
  int sequence = 0;  // the boundary reads the clock twice
  exchange.Clock = [&sequence] { return FixedMoment(sequence++ % 2 == 0 ? 59 : 58); };
  // An empty session id posts no idq, an empty key no pwd; of three extra pieces only the one
  // with a name and a value is posted.
  exchange.DownloadStream = std::string("\0\xff\r\n", 4);
  ASSERT_EQ(exchange.AnswerSendData(u"", u"folder=cr5&empty=&=novalue", u"pic.png", kPostDownloadStream), 1);
  exchange.SecondAnswerLines = Lines({u"a.png", u"b.png"});
  exchange.AnswerLines = Lines({u"not", u"this"});
  ASSERT_EQ(exchange.AnswerSendData(u"", u"", u"delfiles.ini", kPostSecondAnswer), 1);
  ASSERT_EQ(exchange.AnswerSendData(u"", u"", u"logins.ini", 7), 1);

  const auto requests = relay.Requests();
  ASSERT_EQ(requests.size(), 3u);
  std::vector<std::string> names;
  for (const auto& part : requests[0].parts) names.push_back(part.name);
  EXPECT_EQ(names, (std::vector<std::string>{"datafile", "action", "folder"}));
  EXPECT_TRUE(requests[0].multipartRead);
  EXPECT_EQ(requests[0].Field("folder"), "cr5");
  EXPECT_EQ(relay.File("cr5/pic.png"), std::string("\0\xff\r\n", 4));
  EXPECT_EQ(requests[0].Header("Content-Type"),
            "multipart/form-data; boundary=2024-03-07 09:05:5902024-03-07 09:05:58");
  EXPECT_EQ(relay.File("delfiles.ini"), "a.png\r\nb.png\r\n");
  EXPECT_EQ(relay.File("logins.ini"), "not\r\nthis\r\n");
  EXPECT_EQ(exchange.RequestCounter, 3);
}

TEST_F(PhpExchangeTest, RefusedKeyIsLoggedWithoutTheKey) {
  Connect();
  relay.SetAccessKey("right-key");
  exchange.AccessKey = u"wr0ng-k3y";
  exchange.AnswerLines = Lines({u"typedb", u"0"});
  EXPECT_EQ(exchange.AnswerSendData(u"", u"", u"infobase.ini", kPostAnswerLines), 1);
  EXPECT_EQ(exchange.PostReplyText, u"error key access: wr0ng-k3y");
  EXPECT_EQ(Logged(), std::vector<std::string>{"AnswerSendData - error key access: ***"});
  EXPECT_FALSE(relay.File("infobase.ini").has_value());
}

TEST_F(PhpExchangeTest, AnswerPostFaults) {
  exchange.AnswerLines = Lines({u"a", u"b"});
  EXPECT_EQ(exchange.AnswerSendData(u"1", u"", u"1.txt", 0), kTransportConnectFailed);  // no session yet
  EXPECT_TRUE(relay.Requests().empty());
  Connect();
  relay.SetSlowReplyMs(1500);
  relay.InjectFault(RelayFault::Http500);
  EXPECT_EQ(exchange.AnswerSendData(u"1", u"", u"1.txt", 0), kTransportNotSent);
  exchange.Timeouts.totalMs = 300;
  relay.InjectFault(RelayFault::SlowReply);
  EXPECT_EQ(exchange.AnswerSendData(u"1", u"", u"1.txt", 0), kTransportNotSent);
  exchange.Timeouts.totalMs = 3000;
  relay.StopListening();
  EXPECT_EQ(exchange.AnswerSendData(u"1", u"", u"1.txt", 0), kTransportConnectFailed);
  ASSERT_TRUE(relay.Listen());
  EXPECT_EQ(exchange.RequestBody, "");
  EXPECT_EQ(exchange.AnswerSendData(u"1", u"", u"1.txt", 0), 1);
  EXPECT_EQ(relay.AnswerFor("1", ""), "a\r\nb\r\n");
}

// Posts to "rb-cr.php".

TEST_F(PhpExchangeTest, AddressErrors) {
  StringList result = Lines({u"stale"});
  EXPECT_EQ(exchange.SendDataToCR(u"5-1", u".q", Text(relay.ScriptUrl("rb-qa.php")), {}, result), kTransportNoSession);
  EXPECT_EQ(result, StringList{Text("Address error - " + relay.ScriptUrl("rb-qa.php"))});
  EXPECT_EQ(exchange.SendDataToCR(u"5-1", u".q", u"relay/rb-cr.php", {}, result), kTransportNoSession);
  EXPECT_EQ(result, StringList{u"Address error - relay/rb-cr.php"});
  EXPECT_TRUE(relay.Requests().empty());
}

TEST_F(PhpExchangeTest, ServerAnswerPostByteByByte) {
  relay.PutClientQuestion("900", "2", {"cryptcrc", "00000041", "0041"});
  StringList result;
  ASSERT_EQ(exchange.SendDataToCR(u"900-2", u".a", CrUrl(), Lines({u"cryptcrc", u"00000042", u"0042"}), result), 1);
  EXPECT_EQ(result, StringList{u"900-2"});
  const auto requests = relay.Requests();
  ASSERT_EQ(requests.size(), 1u);
  const std::string dashes = std::string("--") + kBoundary;
  EXPECT_EQ(requests[0].body, dashes + "\r\n" +
                                  "Content-Disposition: form-data; name=\"datafile\"; filename=\"900-2.a\"\r\n"
                                  "Content-Type: application/x-octet-stream\r\n\r\n"
                                  "cryptcrc\r\n00000042\r\n0042\r\n\r\n" +
                                  dashes + "--\r\n");
  EXPECT_EQ(requests[0].target, Folder() + "rb-cr.php");
  EXPECT_EQ(relay.AnswerFor("900", "2"), "cryptcrc\r\n00000042\r\n0042\r\n");
  EXPECT_EQ(relay.WaitingCount(), 0u);
  EXPECT_EQ(exchange.BytesPosted, 0);  // only answer posts to "rb-qa.php" count
}

TEST_F(PhpExchangeTest, ClientQuestionReplies) {
  const StringList question = Lines({u"cryptcrc", u"00000041", u"0041"});
  const std::string answer = "cryptcrc\r\n00000042\r\n0042\r\n";
  const StringList answerLines = Lines({u"cryptcrc", u"00000042", u"0042"});
  StringList result;

  // Nothing prepared: the site asks the client to wait.
  ASSERT_EQ(exchange.SendDataToCR(u"900-1", u".q", CrUrl(), question, result), 1);
  EXPECT_EQ(result, StringList{u"WaitingAnswer"});

  // The echo of the name: the answer is fetched from <folder>/900/2.ab.
  relay.SetClientReplyMode(ClientReplyMode::Echo);
  relay.SetAnswer("900", "2", answer);
  relay.ClearRequests();
  ASSERT_EQ(exchange.SendDataToCR(u"900-2", u".q", CrUrl(), question, result), 1);
  EXPECT_EQ(result, answerLines);
  const auto requests = relay.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].method, "GET");
  EXPECT_EQ(requests[1].target, Folder() + "900/2.ab");

  // The echo, but the answer file cannot be fetched.
  relay.SetAnswer("900", "3", answer);
  relay.InjectFault(RelayFault::Http500, 1, "3.ab");
  EXPECT_EQ(exchange.SendDataToCR(u"900-3", u".q", CrUrl(), question, result), kTransportUrlNotOpened);
  EXPECT_EQ(result, (StringList{u"error load file", Text(relay.Base() + "/900/3.ab")}));

  // The answer lines themselves, read in code page 1251.
  relay.SetClientReplyMode(ClientReplyMode::Inline);
  relay.SetAnswer("900", "4", "a\r\n\xCC\xE5\xED\xFE\r\n");
  ASSERT_EQ(exchange.SendDataToCR(u"900-4", u".q", CrUrl(), question, result), 1);
  EXPECT_EQ(result, (StringList{u"a", u"Меню"}));

  // One line, and nothing.
  relay.InjectFault(RelayFault::OneLineReply);
  EXPECT_EQ(exchange.SendDataToCR(u"900-5", u".q", CrUrl(), question, result), 0);
  EXPECT_EQ(result, StringList{u"fault"});
  relay.InjectFault(RelayFault::EmptyReply);
  EXPECT_EQ(exchange.SendDataToCR(u"900-6", u".q", CrUrl(), question, result), 0);
  EXPECT_EQ(result, StringList{u"Error! SendDataToCR, SsResult->Count==0, getting size byte=0"});
}

TEST_F(PhpExchangeTest, ClientPostFaultsAndRecovery) {
  relay.SetSlowReplyMs(1500);
  StringList result;
  relay.InjectFault(RelayFault::Http500);
  EXPECT_EQ(exchange.SendDataToCR(u"900-1", u".q", CrUrl(), Lines({u"q"}), result), kTransportNotSent);
  EXPECT_EQ(result, (StringList{u"500", u"repeat refresh"}));
  exchange.Timeouts.totalMs = 300;
  relay.InjectFault(RelayFault::SlowReply);
  EXPECT_EQ(exchange.SendDataToCR(u"900-1", u".q", CrUrl(), Lines({u"q"}), result), kTransportNotSent);
  ASSERT_EQ(result.size(), 2u);
  EXPECT_EQ(result[1], u"repeat refresh");
  exchange.Timeouts.totalMs = 3000;
  relay.StopListening();
  EXPECT_EQ(exchange.SendDataToCR(u"900-1", u".q", CrUrl(), Lines({u"q"}), result), kTransportConnectFailed);
  EXPECT_TRUE(result.empty());
  ASSERT_TRUE(relay.Listen());
  EXPECT_EQ(exchange.SendDataToCR(u"900-1", u".q", CrUrl(), Lines({u"q"}), result), 1);
  EXPECT_EQ(result, StringList{u"WaitingAnswer"});
}

// Both sides of the protocol over one relay.

TEST_F(PhpExchangeTest, OneQuestionsRoadThroughTheRelay) {
  TPhpExchange server;
  server.Timeouts = exchange.Timeouts;
  server.RelayAddress = Text(relay.RelayAddress());
  server.AccessKey = u"k3y";
  relay.SetAccessKey("k3y");
  ASSERT_EQ(server.ConnectPhp(), 1);

  // A client opens a session (the login question) and asks a scrambled question.
  TPhpExchange& client = exchange;
  const AStr base = Text(relay.Base());
  StringList result;
  ASSERT_EQ(client.SendDataToCR(u"4200001-1", u".q", base + u"/rb-cr.php", Lines({u"Ann", u"123456", u"0000ABCD"}),
                                result),
            1);
  EXPECT_EQ(result, StringList{u"WaitingAnswer"});
  ASSERT_EQ(client.SendDataToCR(u"4200001-2", u".q", base + u"/rb-cr.php", Lines({u"cryptcrc", u"00000041", u"0041"}),
                                result),
            1);
  // A browser asks a plain question.
  relay.PutQuestion("7777777", {"login", "Bob", "q", "Menu"});

  // The server's pass: three groups.
  ASSERT_EQ(server.GetQueries(), 1);
  StringList reply;
  SetStringListText(reply, server.ResultText);
  std::vector<RelayGroup> groups;
  ASSERT_EQ(ParseRelayGroups(reply, groups), 3);
  EXPECT_EQ(groups[0].kind, RelayGroupKind::Login);
  EXPECT_EQ(groups[0].lines, (StringList{u"Ann", u"123456", u"0000ABCD"}));
  EXPECT_EQ(groups[1].kind, RelayGroupKind::Lines);
  EXPECT_TRUE(groups[1].scrambled);
  EXPECT_EQ(groups[2].num, u"");
  EXPECT_EQ(groups[2].q, u"Menu");

  // Answers go back: by "rb-cr.php" for numbered requests, by "rb-qa.php" for the browser.
  const AStr cr = server.ScriptAddress(u"rb-cr.php");
  for (int i = 0; i < 2; ++i) {
    StringList sent;
    const AStr name = groups[i].idq + u"-" + groups[i].num;
    const StringList answer = {u"cryptcrc", u"0000004" + IntToAStr(i), u"004" + IntToAStr(i)};
    ASSERT_EQ(server.SendDataToCR(name, u".a", cr, answer, sent), 1);
    EXPECT_EQ(sent, StringList{name});
  }
  server.AnswerLines = Lines({u"title", u"Menu"});
  InsertAnswerHeader(server.AnswerLines, u"Main menu");
  ASSERT_EQ(server.AnswerSendData(groups[2].idq, u"", groups[2].idq + u".txt", kPostAnswerLines), 1);
  EXPECT_EQ(relay.AnswerFor("7777777", ""), "answer\r\nMain menu\r\ntitle\r\nMenu\r\n");
  EXPECT_EQ(relay.WaitingCount(), 0u);
  ASSERT_EQ(server.GetQueries(), 0);

  // The client polls for its answer.
  ASSERT_EQ(client.GetTextFromUrl(base + u"/rb-cr.php?action=ga&idq=4200001&num=2"), 1);
  EXPECT_EQ(client.ResultText, u"cryptcrc\r\n00000041\r\n0041\r\n");
  ASSERT_EQ(client.GetTextFromUrl(base + u"/rb-cr.php?action=ga&idq=4200001&num=3"), 1);
  EXPECT_EQ(client.ResultText, u"WaitingAnswer");

  // The server clears old connections.
  relay.SetSessionState("4200001", "delete");
  ASSERT_EQ(server.GetTextFromUrl(server.ScriptAddress(u"rb-cc.php")), 1);
  SetStringListText(server.QuestionLines, server.ResultText);
  std::vector<RelaySessionState> states;
  int active = 0;
  int deleted = 0;
  ParseSessionStates(server.QuestionLines, states, active, deleted);
  EXPECT_EQ(deleted, 1);
  EXPECT_EQ(active, 1);
  for (const std::string& line : Logged()) EXPECT_EQ(line.find("k3y"), std::string::npos) << line;
}

// Small text operations.

TEST(PhpExchangeTexts, RelayIdFromAddress) {
  const std::pair<const char16_t*, const char16_t*> cases[] = {
      {u"http://relay.test/rdbs/ABC-DEF/index.php", u"ABC-DEF"},
      {u"rdbs/index.php", u"rdbs"},
      {u"index.php", u""},
      {u"/index.php", u""},
      {u"", u""},
  };
  TPhpExchange exchange;
  for (const auto& [address, id] : cases) {
    exchange.RelayAddress = address;
    EXPECT_EQ(exchange.RelayIdFromAddress(), id) << AStrToUtf8(address);
  }
}

TEST(PhpExchangeTexts, EscapeSpacesDots) {
  EXPECT_EQ(EscapeSpacesDots(u"a b.c d"), u"a_space_b_dot_c_space_d");
  EXPECT_EQ(UnescapeSpacesDots(u"a_space_b_dot_c"), u"a b.c");
  EXPECT_EQ(UnescapeSpacesDots(EscapeSpacesDots(u" . ")), u" . ");
}

TEST(PhpExchangeTexts, MaskAddressUserInfo) {
  EXPECT_EQ(MaskAddressUserInfo(u"http://u:p@h/x@y"), u"http://***@h/x@y");
  EXPECT_EQ(MaskAddressUserInfo(u"http://u@h/x"), u"http://***@h/x");
  EXPECT_EQ(MaskAddressUserInfo(u"http://h/a:b@c"), u"http://h/a:b@c");
  EXPECT_EQ(MaskAddressUserInfo(u"no address"), u"no address");
}
