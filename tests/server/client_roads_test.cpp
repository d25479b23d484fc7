// A client base asking the server of this process, end to end, by each road: in process, through
// a shared folder that the server's exchange pass serves, and through the test relay site. Each
// road brings the main menu and the files an answer names.
#include <gtest/gtest.h>

#include <string>

#include "datasource/data_base_client.h"
#include "datasource/key_files.h"
#include "datasource/login_question.h"
#include "runtime/password_digest.h"
#include "runtime/paths.h"
#include "users/settings_store.h"
#include "web/session_tab_store.h"
#include "server_fixture.h"
#include "support/test_relay.h"
#include "web/form_tree.h"
#include "web/page_builder_hook.h"
#include "web/web_context.h"

using namespace kovra;
using namespace kovra::testing;

namespace {

const std::string kPicture = std::string("\x89PNG\r\n\x1a\n", 8) + "the picture of the page";

class ClientRoadsTest : public ServerWindowTest {
 protected:
  void SetUp() override {
    ServerWindowTest::SetUp();
    base_ = ServeSharedFolder(Make(), folder_);
    ASSERT_FALSE(HasFailure());
    ValueTreeRow* row = AppendTableRow(CurrentWebContext->TableLogins);
    SetCellByName(row, u"Description", u"Carol");
    SetCellByName(row, u"Password", PasswordDigest(u"carol"));
    SetCellByName(row, u"Includ", u"1");
    SetCellByName(row, u"Deflate", u"1");
    SetCellByName(row, u"Rights", u"Administrator");
    SetCellByName(row, u"Properties", u"AllFunctions=1");
    // The constants page names a picture of the server as an answer file "fs/pic.png".
    ConstantsPageNamesPicture(folder_, kPicture);
  }
  void TearDown() override {
    PageBuilderHook = nullptr;
    ServerWindowTest::TearDown();
  }
  // A client of Carol's scrambled base at the address.
  void Scrambled(AStrView address) {
    client_.Scrambled = 1;
    client_.KeyFilePath = KeyFiles::Get().Full();
    client_.Login = u"Carol";
    client_.SetPassword(u"carol");
    client_.Name = u"Carol's base";
    client_.SetAddress(address);
  }
  AStr Ask(const StringList& question) {
    tab_.QuestionLines = question;
    tab_.RequestNumber = client_.NextRequestNumber();
    tab_.StartMoment = 0;
    return client_.ClientQuery(tab_);
  }
  std::string Pair(const std::u16string& name) const {
    for (size_t i = 0; i + 1 < tab_.AnswerLines.size(); i += 2) {
      if (tab_.AnswerLines[i] == name) return AStrToUtf8(tab_.AnswerLines[i + 1]);
    }
    return "<none>";
  }
  // The picture named by the constants page, fetched into the client's Temp folder.
  std::string FetchPicture() {
    client_.ClearFileItems();
    client_.AddFileItem(u"pic", u"fs/pic.png");
    client_.SetFileItemValue(u"pic", IntToAStr(static_cast<int64_t>(kPicture.size())));
    EXPECT_EQ(client_.LoadAnswerFiles(), u"");
    return TempFolder::ReadNative(PathToNative(base_->SettingsFolder + u"Temp/fs/pic.png"));
  }
  std::string HomePage() {
    return AStrToUtf8(EditOf(u"EditNameConf").Text() + u" - " + base_->ProgramTitleWithVersion());
  }

  TDataBaseServer* base_ = nullptr;
  TDataBaseClient client_;
  TClientTab tab_;
};

TEST_F(ClientRoadsTest, InProcess) {
  client_.Name = u"Local";
  client_.SetAddress(u"");
  EXPECT_EQ(AStrToUtf8(Ask({u"login", u"Administrator", u"q", u"Menu"})), HomePage());
  EXPECT_EQ(Pair(u"a"), HomePage());
  EXPECT_EQ(base_->OwnQuestionMark, 0);
  EXPECT_GT(tab_.Bytes, 0);

  EXPECT_EQ(Ask({u"login", u"Administrator", u"q", u"Constant"}), u"Constants");
  EXPECT_EQ(FetchPicture(), kPicture);
}

TEST_F(ClientRoadsTest, ThroughTheSharedFolderServedByTheExchangePass) {
  Scrambled(folder_.Path("shared"));
  int passes = 0;
  // The client's pauses are the server's exchange ticks.
  client_.Sleep = [&](int) {
    ++passes;
    form().SharedFolderPass();
  };
  Ask({});
  EXPECT_EQ(tab_.Waiting, 0);
  EXPECT_EQ(passes, 1);
  EXPECT_EQ(Pair(u"a"), HomePage());
  const std::string s = AStrToUtf8(client_.SessionId);
  EXPECT_FALSE(folder_.Exists("shared/" + s + ".idq"));

  Ask({u"q", u"Menu", u"idps", u"t1"});
  EXPECT_EQ(Pair(u"a").rfind(HomePage(), 0), 0u) << Pair(u"a");

  Ask({u"q", u"Constant"});
  EXPECT_EQ(Pair(u"a"), "Constants");
  EXPECT_EQ(FetchPicture(), kPicture);
  // The next question: the server sees the receipt and drops its answer, then the client's
  // following question drops the client's files.
  Ask({u"q", u"Menu"});
  EXPECT_FALSE(folder_.Exists("shared/" + s + "/3.ab"));
  EXPECT_FALSE(folder_.Exists("shared/" + s + "/3.ae"));
  Ask({u"q", u"Menu"});
  EXPECT_FALSE(folder_.Exists("shared/" + s + "/3.qb"));
  EXPECT_FALSE(folder_.Exists("shared/" + s + "/3.ar"));
  EXPECT_EQ(Pair(u"a").rfind(HomePage(), 0), 0u);
}

// The relay site plays its part; the server's side of the relay is taken by the test: it reads
// the question the client posted, answers it through the server window and posts the answer.
TEST_F(ClientRoadsTest, ThroughTheRelaySite) {
  TestRelay relay;
  ASSERT_TRUE(relay.Running());
  Scrambled(Utf8ToAStr(relay.Base()));
  ASSERT_EQ(client_.ModeConnection, kRoadRelay);
  const AStr s = client_.SessionId;
  const AStr crUrl = Utf8ToAStr(relay.ScriptUrl("rb-cr.php"));

  const auto serve = [&](const AStr& number) {
    const std::vector<RecordedRequest> posts = relay.RequestsTo("rb-cr.php");
    ASSERT_FALSE(posts.empty());
    const RecordedPart* file = posts.back().DataFile();
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->fileName, AStrToUtf8(s + u"-" + number) + ".q");
    StringList question;
    for (const std::string& line : SplitCrLf(file->content)) question.push_back(Utf8ToAStr(line));
    StringList answer;
    if (number == u"1") {
      ASSERT_TRUE(base_->CheckFirstSessionQuery(question, 0, s)) << AStrToUtf8(base_->LogErrorText);
      StringList menu = {u"login", question[0], u"idq", s, u"q", u"Menu"};
      question = {u"cryptcrc", u""};
      question[1] = base_->EncryptStrings(menu, question, s);
    }
    form().LocalQuery(question, answer, s);
    StringList result;
    EXPECT_EQ(base_->PhpExchange->SendDataToCR(s + u"-" + number, u".a", crUrl, answer, result), 1);
  };

  Ask({});
  EXPECT_EQ(tab_.Waiting, 1);
  EXPECT_EQ(AStrToUtf8(tab_.AnswerLines.at(0)).rfind("Waiting for server response (", 0), 0u);
  serve(u"1");
  client_.ClientQuery(tab_);  // the waiting timer's re-ask
  EXPECT_EQ(tab_.Waiting, 0);
  EXPECT_EQ(Pair(u"a"), HomePage());

  Ask({u"q", u"Menu", u"idps", u"t1"});
  serve(u"2");
  client_.ClientQuery(tab_);
  EXPECT_EQ(Pair(u"a").rfind(HomePage(), 0), 0u) << Pair(u"a");
  const std::vector<RecordedRequest> asks = relay.RequestsTo("rb-cr.php");
  EXPECT_EQ(asks.back().Query("action"), "ga");
  EXPECT_EQ(asks.back().Query("num"), "2");

  // The server posts the answer's files to the relay site; the client fetches them from there.
  base_->PhpExchange->RelayAddress = Utf8ToAStr(relay.RelayAddress());
  Ask({u"q", u"Constant"});
  serve(u"3");
  client_.ClientQuery(tab_);
  EXPECT_EQ(Pair(u"a"), "Constants");
  EXPECT_EQ(FetchPicture(), kPicture);
  EXPECT_FALSE(relay.File("crcrfs/pic.png").has_value()) << "the scrambled folder is marked once";
}

}  // namespace
