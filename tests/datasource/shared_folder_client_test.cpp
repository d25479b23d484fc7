// The client's road through the shared folder, against a server played by the test between the
// client's pauses: the login file and its answer, questions and their markers, the waits, the
// receipts and the deletion of old request files, a terminated session, the encodings of the
// question files, and two clients that start in the same second.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "datasource/data_base_client.h"
#include "datasource/key_files.h"
#include "runtime/text_files.h"
#include "served_base_fixture.h"

using namespace kovra;
using namespace kovra::testing;

namespace {

constexpr int64_t kNow = 1765000123;
const std::string kMark = "\xEF\xBB\xBF";

class SharedFolderClientTest : public ServedBaseTest {
 protected:
  void SetUp() override {
    ServedBaseTest::SetUp();
    client_ = MakeClient(1);
  }
  TDataBaseClient MakeClient(int scrambled) {
    TDataBaseClient client;
    client.UnixTime = [] { return kNow; };
    client.Sleep = [this](int ms) {
      ++pauses_;
      slept_ += ms;
      if (server_) server_();
    };
    client.Scrambled = scrambled;
    client.KeyFilePath = KeyFiles::Get().Full();
    client.Login = u"Carol";
    client.SetPassword(u"carol");
    client.SetAddress(folder_.Path("shared"));
    return client;
  }
  std::string S() const { return AStrToUtf8(client_.SessionId); }
  std::string In(const std::string& name) const { return "shared/" + name; }
  // Asks the next request of the tab.
  void Ask(const StringList& question) {
    tab_.QuestionLines = question;
    tab_.RequestNumber = client_.NextRequestNumber();
    tab_.Waiting = 0;
    client_.ClientQuery(tab_);
  }

  TDataBaseClient client_;
  TClientTab tab_;
  std::function<void()> server_;
  int pauses_ = 0;
  int slept_ = 0;
};

TEST_F(SharedFolderClientTest, TheLoginIsWrittenOnceAndItsAnswerRead) {
  const std::string s = S();
  int rounds = 0;
  std::string seen;
  server_ = [&] {
    if (++rounds < 2) return;
    seen = folder_.Read(In(s + ".idq"));
    folder_.Write(In(s + ".ida"), kMark + "Error! login not found: \r\n");
  };
  Ask({});
  ASSERT_EQ(seen.rfind(kMark + "Carol\r\n", 0), 0u) << "the login question, UTF-8 with its mark";
  EXPECT_EQ(std::count(seen.begin(), seen.end(), '\n'), 3);
  EXPECT_EQ(tab_.AnswerLines, StringList{u"Error! login not found: "});
  EXPECT_EQ(tab_.Waiting, 0);
  EXPECT_EQ(pauses_, 2);
  EXPECT_FALSE(folder_.Exists(In(s + ".idq"))) << "the client deletes its login file once answered";
}

TEST_F(SharedFolderClientTest, NoAnswerWithinThreeSecondsLeavesTheTabWaitingAndTheFilesInPlace) {
  const std::string s = S();
  Ask({});
  EXPECT_EQ(pauses_, 6);
  EXPECT_EQ(slept_, 3000);
  EXPECT_EQ(tab_.Waiting, 1);
  EXPECT_EQ(tab_.AnswerLines, StringList{u"Waiting for server response (3 s.)"});
  const std::string written = folder_.Read(In(s + ".idq"));

  // A re-ask looks once, without pausing, and does not write the login file again.
  folder_.Write(In(s + ".idq"), written + "touched");
  client_.ClientQuery(tab_);
  EXPECT_EQ(pauses_, 6);
  EXPECT_EQ(tab_.Waiting, 1);
  EXPECT_EQ(folder_.Read(In(s + ".idq")), written + "touched");

  folder_.Write(In(s + ".ida"), kMark + "a\r\nMenu\r\n");
  client_.ClientQuery(tab_);
  EXPECT_EQ(tab_.Waiting, 0);
  EXPECT_EQ(tab_.AnswerLines, (StringList{u"a", u"Menu"}));
}

TEST_F(SharedFolderClientTest, ARequestWritesItsQuestionBeforeItsMarkerAndReceiptsTheAnswer) {
  const std::string s = S();
  client_.NextRequestNumber();  // the login is done
  folder_.MakeFolder(In(s));
  const std::string dir = In(s + "/");
  bool questionBeforeMarker = false;
  server_ = [&] {
    if (!folder_.Exists(dir + "2.qe")) return;
    questionBeforeMarker = folder_.Exists(dir + "2.qb") && folder_.Read(dir + "2.qe") == kMark;
    // The server's answer: not scrambled, so the client reports it as such.
    folder_.Write(dir + "2.ab", kMark + "a\r\nx\r\nb\r\ny\r\n");
    folder_.Write(dir + "2.ae", kMark);
  };
  Ask({u"q", u"Menu"});
  EXPECT_TRUE(questionBeforeMarker);
  EXPECT_EQ(folder_.Read(dir + "2.qb").rfind(kMark + "cryptcrc\r\n", 0), 0u) << "scrambled, UTF-8 with its mark";
  EXPECT_EQ(tab_.AnswerLines, StringList{u"not found string cryptcrc"});
  EXPECT_TRUE(folder_.Exists(dir + "2.ar"));
  EXPECT_EQ(client_.PendingRequests.lines, StringList{u"2"});

  // While the server has not seen the receipt (its marker is there), the client's files stay:
  // without the question's marker the server would never drop its answer.
  server_ = nullptr;
  Ask({u"q", u"Menu"});
  for (const char* name : {"2.qe", "2.qb", "2.ar"}) EXPECT_TRUE(folder_.Exists(dir + name)) << name;
  EXPECT_EQ(client_.PendingRequests.lines, StringList{u"2"});
  EXPECT_TRUE(folder_.Exists(dir + "3.qe"));

  // Once the server dropped its answer, the next question deletes the client's files.
  std::filesystem::remove(folder_.Native(dir + "2.ae"));
  std::filesystem::remove(folder_.Native(dir + "2.ab"));
  tab_.Waiting = 0;
  client_.ClientQuery(tab_);
  for (const char* name : {"2.qe", "2.qb", "2.ar"}) EXPECT_FALSE(folder_.Exists(dir + name)) << name;
  EXPECT_TRUE(client_.PendingRequests.lines.empty());
  EXPECT_TRUE(folder_.Exists(dir + "3.qe")) << "the question waiting for its answer stays";
}

TEST_F(SharedFolderClientTest, AReAskDoesNotWriteTheQuestionAgain) {
  const std::string s = S();
  client_.NextRequestNumber();
  folder_.MakeFolder(In(s));
  Ask({u"q", u"Menu"});
  ASSERT_EQ(tab_.Waiting, 1);
  folder_.Write(In(s + "/2.qb"), "kept");
  tab_.Waiting = 0;  // even a tab that no longer waits: the marker is there
  client_.ClientQuery(tab_);
  EXPECT_EQ(folder_.Read(In(s + "/2.qb")), "kept");
}

TEST_F(SharedFolderClientTest, AMissingSessionFolderEndsTheSession) {
  const std::string s = S();
  client_.NextRequestNumber();
  client_.PendingRequests.lines = {u"1"};
  Ask({u"q", u"Menu"});
  EXPECT_EQ(tab_.AnswerLines, StringList{u"Session was terminated by the server, try restarting the application"});
  EXPECT_EQ(tab_.Waiting, 0);
  EXPECT_EQ(pauses_, 0);
  EXPECT_EQ(client_.PendingRequests.lines, StringList{u"1"}) << "pending numbers wait for the folder";
  EXPECT_FALSE(folder_.Exists(In(s)));
}

TEST_F(SharedFolderClientTest, APlainBaseWritesItsQuestionInCodePage1251) {
  client_ = MakeClient(0);
  const std::string s = S();
  client_.NextRequestNumber();
  folder_.MakeFolder(In(s));
  Ask({u"q", u"Меню"});
  EXPECT_EQ(folder_.Read(In(s + "/2.qb")), "q\r\n\xCC\xE5\xED\xFE\r\n");
  EXPECT_EQ(folder_.Read(In(s + "/2.qe")), kMark) << "markers are UTF-8 whatever the base";
}

TEST_F(SharedFolderClientTest, TwoClientsOfTheSameSecondDoNotShareASession) {
  TDataBaseClient other = MakeClient(1);
  other.Login = u"Bob";
  ASSERT_EQ(other.SessionId, client_.SessionId) << "the same second gives the same id at first";

  Ask({});  // Carol's login waits
  const std::string carol = S();
  const std::string carolLogin = folder_.Read(In(carol + ".idq"));

  TClientTab otherTab;
  otherTab.RequestNumber = other.NextRequestNumber();
  other.ClientQuery(otherTab);
  const std::string bob = AStrToUtf8(other.SessionId);
  EXPECT_NE(bob, carol);
  EXPECT_EQ(folder_.Read(In(carol + ".idq")), carolLogin) << "Carol's login file is untouched";
  EXPECT_EQ(folder_.Read(In(bob + ".idq")).rfind(kMark + "Bob\r\n", 0), 0u);

  // The server answers Carol's session only; Bob does not read Carol's answer.
  folder_.Write(In(carol + ".ida"), kMark + "carol's\r\n");
  other.ClientQuery(otherTab);
  EXPECT_EQ(otherTab.Waiting, 1);
  client_.ClientQuery(tab_);
  EXPECT_EQ(tab_.AnswerLines, StringList{u"carol's"});
}

}  // namespace
