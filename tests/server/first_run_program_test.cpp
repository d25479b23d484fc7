// The road of a new user, with the real program: started twice from a fresh program folder (the
// second run changes none of the first run's files), then asked through its shared folder by a
// client window that reads the client settings file the first run wrote, scrambled as the client
// does: the menu, a folder page, a file page and a download into "Downloads/".
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>

#include "client/form_client.h"
#include "datasource/data_base_server.h"
#include "platform/application.h"
#include "platform/event_loop.h"
#include "support/running_program.h"
#include "runtime/message_log.h"
#include "runtime/unique_strings.h"
#include "support/recording_browser.h"
#include "support/temp_folder.h"

using namespace kovra;
using namespace kovra::testing;

namespace {

// The target of the first link of the page whose target or text holds the text, with "&amp;"
// read as "&"; "" when there is none.
std::string LinkHolding(const std::string& page, const std::string& text) {
  for (size_t at = page.find("href=\""); at != std::string::npos; at = page.find("href=\"", at + 1)) {
    const size_t end = page.find('"', at + 6);
    const size_t close = page.find("</a>", at);
    if (end == std::string::npos || close == std::string::npos) break;
    std::string link = page.substr(at + 6, end - at - 6);
    if (link.find(text) == std::string::npos && page.substr(end, close - end).find(text) == std::string::npos) continue;
    for (size_t amp = link.find("&amp;"); amp != std::string::npos; amp = link.find("&amp;", amp + 1)) {
      link.replace(amp, 5, "&");
    }
    return link;
  }
  return std::string();
}

class NewUserRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.ok());
    const char* config = std::getenv("XDG_CONFIG_HOME");
    hadConfig_ = config != nullptr;
    if (hadConfig_) savedConfig_ = config;
    savedSite_ = SiteAddress;  // a standalone client window sets the site to its own
    // The protection key of the runs and of the client stays in the test's folder.
    setenv("XDG_CONFIG_HOME", folder_.Native("config").c_str(), 1);
    // A fresh program folder: the program file alone (a link to the built one when it can be).
    folder_.MakeFolder("program");
    std::error_code error;
    std::filesystem::create_hard_link(KOVRA_PROGRAM, ProgramFile(), error);
    if (error) std::filesystem::copy_file(KOVRA_PROGRAM, ProgramFile(), error);
    ASSERT_FALSE(error) << error.message();
    LogClear();
  }
  void TearDown() override {
    window_.reset();
    ApplicationHint.clear();
    SiteAddress = savedSite_;
    if (hadConfig_) {
      setenv("XDG_CONFIG_HOME", savedConfig_.c_str(), 1);
    } else {
      unsetenv("XDG_CONFIG_HOME");
    }
    LogClear();
  }

  std::string ProgramFile() const { return folder_.Native("program/kovra"); }
  // The files the first run leaves for the user, with their bytes.
  std::map<std::string, std::string> FirstRunFiles() const {
    std::map<std::string, std::string> files;
    for (const char* name : {"program/kovra.ini", "program/kovra-Client.ini", "program/Data/Kovra.cry"}) {
      if (folder_.Exists(name)) files[name] = folder_.Read(name);
    }
    return files;
  }

  // The client window of the written client settings file, as the program starts it with that
  // file: it shows its selected base at once.
  TFormClient& OpenClient() {
    ApplicationHint = folder_.Path("program/kovra-Client.ini");
    auto browser = std::make_unique<RecordingBrowser>();
    browser_ = browser.get();
    ClientWindowOptions options;
    options.programFile = folder_.Path("program/kovra");
    options.browser = std::move(browser);
    window_ = std::make_unique<TFormClient>(loop_, std::move(options));
    window_->Show();
    AwaitAnswer();
    return *window_;
  }
  // Asks the shown tab again while its answer is awaited, as the waiting timer does.
  void AwaitAnswer() {
    for (int i = 0; i < 20; ++i) {
      TreeNode* node = window_->TreeViewTabs.Selected();
      if (node == nullptr || TFormClient::TabOf(node)->Waiting == 0) return;
      window_->TimerWaitingAnswerTimer();
    }
  }
  // The page the browser shows now.
  std::string ShownPage() const { return TempFolder::ReadNative(AStrToUtf8(browser_->LastNavigation())); }
  // The user clicks a link of the shown page that opens in a new tab.
  void Click(const std::string& link) {
    const AStr uri = u"file://" + folder_.Path("program/kovra-Client/Temp/") + Utf8ToAStr(link);
    browser_->FireNavigationStarting(browser_->LastNavigation());
    EXPECT_TRUE(browser_->FireNewWindowRequested(uri, true));
    AwaitAnswer();
  }

  TempFolder folder_;
  ManualClock clock_;
  PollLoop loop_{clock_};
  RecordingBrowser* browser_ = nullptr;
  std::unique_ptr<TFormClient> window_;
  AStr savedSite_;
  std::string savedConfig_;
  bool hadConfig_ = false;
};

TEST_F(NewUserRoad, FirstRunSecondRunThenTheMenuAFolderAFileAndADownloadThroughTheSharedFolder) {
  const std::string clientFile = folder_.Native("program/kovra-Client.ini");
  {
    Program first({}, ProgramFile());
    ASSERT_TRUE(first.WaitFor(kServingText)) << first.output();
    const std::string& log = first.output();
    EXPECT_NE(log.find("By default, when the client connects for the first time through the shared folder: Login: "
                       "Administrator, Password: admin"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Client settings file, opened by starting the program with it - " + clientFile),
              std::string::npos)
        << log;
    ASSERT_EQ(kill(first.pid(), SIGTERM), 0);
    EXPECT_EQ(first.Wait(), 0) << first.output();
  }
  const std::map<std::string, std::string> written = FirstRunFiles();
  ASSERT_TRUE(written.count("program/kovra.ini") == 1 && written.count("program/kovra-Client.ini") == 1);
  for (const auto& [name, bytes] : written) {
    struct stat info {};
    ASSERT_EQ(stat(folder_.Native(name).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u) << name;
  }

  Program second({}, ProgramFile());
  ASSERT_TRUE(second.WaitFor(kServingText)) << second.output();
  EXPECT_EQ(second.output().find("By default, when the client connects for the first time"), std::string::npos);
  EXPECT_EQ(second.output().find("A new file has been created"), std::string::npos);

  // The client of the written file: the menu of the served library.
  folder_.MakeFolder("program/css");  // the client's own style files are there: nothing is fetched
  TFormClient& client = OpenClient();
  ASSERT_NE(client.CurrentBase, nullptr);
  EXPECT_EQ(client.CurrentBase->ModeConnection, kRoadSharedFolder);
  EXPECT_EQ(client.CurrentBase->Scrambled, 1);
  const std::string menu = ShownPage();
  ASSERT_NE(menu.find(" - Kovra"), std::string::npos) << menu.substr(0, 2000) << "\n" << second.output();

  EXPECT_FALSE(LinkHolding(menu, ">Setting logins").empty()) << menu;  // Administrator's own menu

  const std::string folderLink = LinkHolding(menu, "q=Dir.");
  ASSERT_FALSE(folderLink.empty()) << menu;
  Click(folderLink);
  const std::string folderPage = ShownPage();
  const std::string fileLink = LinkHolding(folderPage, ">README");
  ASSERT_FALSE(fileLink.empty()) << folderPage;
  Click(fileLink);
  const std::string filePage = ShownPage();
  EXPECT_NE(filePage.find("A small sample library that the server serves"), std::string::npos) << filePage;

  // "Download file", then the link of the download page: the file lands in "Downloads/".
  const std::string offerLink = LinkHolding(filePage, "view=LoadFile");
  ASSERT_FALSE(offerLink.empty()) << filePage;
  Click(offerLink);
  const std::string downloadPage = ShownPage();
  const std::string downloadLink = LinkHolding(downloadPage, "q=loadfile");
  ASSERT_FALSE(downloadLink.empty()) << downloadPage;
  Click(downloadLink);
  EXPECT_EQ(folder_.Read("program/kovra-Client/Downloads/README.txt"),
            TempFolder::ReadNative(std::string(KOVRA_FIXTURES) + "/../../samples/library/README.txt"));

  window_.reset();
  ASSERT_EQ(kill(second.pid(), SIGTERM), 0);
  EXPECT_EQ(second.Wait(), 0) << second.output();
  EXPECT_TRUE(FirstRunFiles() == written);
}

}  // namespace
