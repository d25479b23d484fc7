// A client base asking a running exchange, the server's timer doing the serving: through the
// shared folder (the timer's ticks run the shared-folder pass) and through the test relay (the
// ticks run the relay pass). Each road brings the main menu and a file the answer names; a copy
// of that file into the shared folder that failed is made again.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "datasource/data_base_client.h"
#include "exchange_fixture.h"
#include "runtime/paths.h"
#include "web/form_tree.h"
#include "web/page_builder_hook.h"

using namespace kovra;
using namespace kovra::testing;

namespace {

const std::string kPicture = std::string("\x89PNG\r\n\x1a\n", 8) + "a picture of the constants page";

class ExchangeRoadsTest : public ExchangeTest {
 protected:
  void SetUp() override {
    ExchangeTest::SetUp();
    ConstantsPageNamesPicture(folder_, kPicture);
  }
  void TearDown() override {
    PageBuilderHook = nullptr;
    ExchangeTest::TearDown();
  }
  // Carol's scrambled base at the address; Carol may open every page.
  void CarolAt(AStrView address) {
    SetCellByName(FindRowByText(CurrentWebContext->TableLogins, u"Description", u"Carol"), u"Properties",
                  u"AllFunctions=1");
    client_.Scrambled = 1;
    client_.KeyFilePath = KeyFiles::Get().Full();
    client_.Login = u"Carol";
    client_.SetPassword(u"carol");
    client_.SetAddress(address);
  }
  // The exchange started over the shared folder "share", with Carol's client base there; the
  // client's waits are exchange ticks.
  void StartedOverTheSharedFolder() {
    folder_.MakeFolder("share");
    Make();
    EditOf(u"EditPathPublicDir").SetText(folder_.Path("share"));
    EditOf(u"EditPfneCry").SetText(KeyFiles::Get().Full());
    Start();
    ASSERT_TRUE(Running());
    AddLogin(u"Carol", u"carol", true);
    CarolAt(folder_.Path("share"));
    client_.Sleep = [this](int) { Tick(); };
  }
  // A new request of the tab; with the relay, the timer ticks and the tab is asked again until
  // the answer came (as the client window's waiting timer does).
  void Ask(const StringList& question) {
    tab_.QuestionLines = question;
    tab_.RequestNumber = client_.NextRequestNumber();
    tab_.StartMoment = 0;
    client_.ClientQuery(tab_);
    for (int i = 0; i < 5 && tab_.Waiting != 0; ++i) {
      Tick();
      client_.ClientQuery(tab_);
    }
  }
  std::string Answer(const std::u16string& name) const { return Pair(tab_.AnswerLines, name); }
  std::string FetchPicture() {
    client_.ClearFileItems();
    client_.AddFileItem(u"pic", u"fs/pic.png");
    client_.SetFileItemValue(u"pic", IntToAStr(static_cast<int64_t>(kPicture.size())));
    EXPECT_EQ(client_.LoadAnswerFiles(), u"");
    return TempFolder::ReadNative(PathToNative(form().Base()->SettingsFolder + u"Temp/fs/pic.png"));
  }

  // The login question, the menu and the constants page with its picture, each answered.
  void AskTheMenuAndTheConstantsPage() {
    Ask({});
    EXPECT_EQ(tab_.Waiting, 0);
    EXPECT_EQ(Answer(u"a"), HomePage());
    Ask({u"q", u"Menu"});
    EXPECT_EQ(Answer(u"a"), HomePage());
    Ask({u"q", u"Constant"});
    EXPECT_EQ(Answer(u"a"), "Constants");
    EXPECT_EQ(FetchPicture(), kPicture);
  }

  TDataBaseClient client_;
  TClientTab tab_;
};

TEST_F(ExchangeRoadsTest, TheSharedFolderServedByTheExchangeTimer) {
  StartedOverTheSharedFolder();
  AskTheMenuAndTheConstantsPage();
}

// The copy of the page's picture into the shared folder fails (a file stands where its folder
// goes): the picture is not there, and the next question naming it, the picture unchanged, makes
// the copy again.
TEST_F(ExchangeRoadsTest, AFailedCopyOfAnAnswerFileIsMadeAgainByTheNextQuestion) {
  StartedOverTheSharedFolder();
  Ask({});
  ASSERT_EQ(Answer(u"a"), HomePage());

  // A scrambling login's files go into the folder "cr" + their folder.
  folder_.Write("share/crfs", "in the way");
  Ask({u"q", u"Constant"});
  EXPECT_EQ(Answer(u"a"), "Constants");
  EXPECT_FALSE(folder_.Exists("share/crfs/pic.png"));
  std::filesystem::remove(folder_.Native("share/crfs"));
  Ask({u"q", u"Constant"});
  EXPECT_EQ(Answer(u"a"), "Constants");
  EXPECT_EQ(FetchPicture(), kPicture);
}

TEST_F(ExchangeRoadsTest, TheRelayServedByTheExchangeTimer) {
  StartedOverRelay();
  CarolAt(Utf8ToAStr(relay_.Base()));
  ASSERT_EQ(client_.ModeConnection, kRoadRelay);

  AskTheMenuAndTheConstantsPage();
}

}  // namespace
