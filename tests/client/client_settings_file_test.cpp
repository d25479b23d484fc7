// The client settings file: the settings path, the keys read back, the bases lines in their
// forms, the password kept protected at rest, and the first-start list.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "client/client_window_fixture.h"
#include "platform/protected_text.h"
#include "runtime/unique_strings.h"

namespace kovra::testing {
namespace {

using ClientSettingsTest = ClientWindowTest;

TEST_F(ClientSettingsTest, TheSettingsPathComesFromTheProgramOrAHintNamingAnIniFile) {
  struct Case {
    const char16_t* hint;
    std::string expected;  // below the temporary folder; "" means the hint itself
    const char16_t* hintAfter;
  };
  const std::string absolute = folder_.Native("elsewhere/my.ini");
  const Case cases[] = {
      {u"", "bin/kovra-Client.ini", u""},
      {u"other.ini", "bin/other.ini", u""},
      {u"sub/client-Client.ini", "bin/sub/client-Client.ini", u""},
      {u"no-settings.txt", "bin/kovra-Client.ini", u"no-settings.txt"},  // ignored and kept
  };
  for (const Case& c : cases) {
    ApplicationHint = c.hint;
    MakeWindow();
    EXPECT_EQ(U8(window_->SettingsPath), folder_.Native(c.expected)) << U8(c.hint);
    EXPECT_EQ(U8(ApplicationHint), U8(c.hintAfter));
    CloseWindow();
  }
  ApplicationHint = Utf8ToAStr(absolute);
  MakeWindow();
  EXPECT_EQ(U8(window_->SettingsPath), absolute);
  // Only the final ".ini" is cut for the settings folder.
  EXPECT_EQ(U8(window_->SettingsFolder()), folder_.Native("elsewhere/my/"));
  EXPECT_TRUE(folder_.Exists("elsewhere/my/Temp"));
  EXPECT_TRUE(folder_.Exists("elsewhere/my.ini"));  // the first-start list is written at once
}

TEST_F(ClientSettingsTest, SettingKeysAreReadAndBadNumbersFallBackToTheirDefaults) {
  WriteSettings(
      "\xEF\xBB\xBFignored\r\n[SETTING]\r\nformbounds=10,20,800,600\r\nPageControlBottom.Height=211\r\n"
      "EditIntervalWait=500\r\nEditZoomFactor=abc\r\nCBClearDataOnClose=2\r\nNameBases=Servers\r\n"
      "NameSelectBase=Two\r\n[Bases]\r\nq=Menu,Guest,,0,,One\r\nq=Menu,Guest,,0,,Two\r\n");
  TFormClient& window = MakeWindow();
  EXPECT_EQ(window.Bounds.left, 10);
  EXPECT_EQ(window.Bounds.width, 800);
  EXPECT_EQ(window.PageControlBottom.Height(), 211);
  EXPECT_EQ(U8(window.EditIntervalWait.Text()), "3000");
  EXPECT_EQ(window.TimerWaitingAnswer.Interval(), 3000);
  EXPECT_EQ(U8(window.EditZoomFactor.Text()), "100");
  EXPECT_TRUE(window.CBClearDataOnClose.Checked());
  EXPECT_EQ(U8(window.BasesCaption), "Servers");
  EXPECT_EQ(U8(window.BitBtnFav.Caption()), "Servers");
  EXPECT_EQ(U8(window.SelectedBaseName), "Two");
  EXPECT_FALSE(window.FirstLaunch);
  window.Show();
  EXPECT_EQ(U8(window.TreeViewFavs.Selected()->Caption()), "Two");
}

TEST_F(ClientSettingsTest, TheSelectedBaseNameSurvivesASaveBeforeTheFirstShow) {
  WriteSettings("site\r\n[Setting]\r\nNameSelectBase=Two\r\n[Bases]\r\nq=Menu,Guest,,0,,One\r\nq=Menu,Guest,,0,,Two\r\n");
  MakeWindow().SaveSettings();  // nothing is selected before the window shows
  EXPECT_NE(folder_.Read(SettingsFile()).find("\r\nNameSelectBase=Two\r\n"), std::string::npos);
  CloseWindow();
  TFormClient& window = MakeWindow();
  EXPECT_EQ(U8(window.SelectedBaseName), "Two");
  window.Show();
  EXPECT_EQ(U8(window.TreeViewFavs.Selected()->Caption()), "Two");
  // Once a base is selected, the selection is what is saved.
  window.TreeViewFavs.Select(window.TreeViewFavs.AllNodes()[1]);
  window.SaveSettings();
  EXPECT_NE(folder_.Read(SettingsFile()).find("\r\nNameSelectBase=One\r\n"), std::string::npos);
}

TEST_F(ClientSettingsTest, BaseLinesInTheirFormsBecomeBaseNodes) {
  WriteSettings(
      "site\r\n[Bases]\r\n"
      "q=Menu,Ann,pw,key.cry,Five\r\n"             // five parts: no compression part
      "q=Menu,Bob,,1,k.cry,Seven,extra\r\n"        // the seventh part is ignored
      "q=Menu,Cy,,0,,Name,with comma\r\n"          // a name holding "," keeps its first part
      "q=Menu,Dan\r\n"                             // too short: skipped without a message
      "q=Menu,Old,,0,,Five\r\n"                    // same address and name: updates the first
      "q=Menu,Eve,secret,x,,Bad\r\n");             // compression is no number
  TFormClient& window = MakeWindow();
  std::vector<std::string> names;
  for (TreeNode* node : window.TreeViewFavs.AllNodes()) {
    if (TFormClient::BaseOf(node) != nullptr) names.push_back(U8(node->Caption()));
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Five", "Seven", "Name"}));
  const TDataBaseClient* five = TFormClient::BaseOf(window.TreeViewFavs.AllNodes()[1]);
  EXPECT_EQ(U8(five->Login), "Old");
  EXPECT_EQ(five->Scrambled, 0);
  EXPECT_EQ(U8(five->KeyFilePath), "");
  const TDataBaseClient* seven = TFormClient::BaseOf(window.TreeViewFavs.AllNodes()[2]);
  EXPECT_EQ(seven->Scrambled, 1);
  EXPECT_EQ(U8(seven->KeyFilePath), "k.cry");
  // The bad line is reported by its number, never by its text (it may hold a password).
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_NE(Messages()[0].find("line 8"), std::string::npos) << Messages()[0];
  EXPECT_EQ(Messages()[0].find("secret"), std::string::npos);
}

TEST_F(ClientSettingsTest, ACompressionNumberPastTheIntegerRangeStaysOnAndReadsBack) {
  // Found by fuzzing: the number was cut to a negative integer, written so, and the next
  // reading skipped the base as a line without a number.
  WriteSettings("site\r\n[Bases]\r\nhttp://a,u,,0999999999999999,,Big\r\n");
  TFormClient& window = MakeWindow();
  for (int reading = 0; reading < 2; ++reading) {
    std::vector<std::string> names;
    for (TreeNode* node : window.TreeViewFavs.AllNodes()) {
      if (const TDataBaseClient* base = TFormClient::BaseOf(node)) {
        names.push_back(U8(node->Caption()));
        EXPECT_GT(base->Scrambled, 0);
      }
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Big"})) << "reading " << reading;
    window.SaveSettings();
    window.LoadSettings();
  }
  EXPECT_TRUE(Messages().empty());
}

TEST_F(ClientSettingsTest, NoUsableBaseGivesTheDemoBaseWrittenAtOnce) {
  ClientSiteAddress = u"https://127.0.0.1:9";
  WriteSettings("site\r\n[Setting]\r\nEditZoomFactor=120\r\n[Bases]\r\n");
  TFormClient& window = MakeWindow();
  EXPECT_TRUE(window.FirstLaunch);
  ASSERT_EQ(window.TreeViewFavs.AllNodes().size(), 2u);
  const TDataBaseClient* demo = TFormClient::BaseOf(window.TreeViewFavs.AllNodes()[1]);
  EXPECT_EQ(U8(demo->Name), "Demo");
  EXPECT_EQ(U8(demo->Login), "Guest");
  EXPECT_EQ(U8(demo->Address), "https://127.0.0.1:9/rdbs/" + U8(DemoBaseRelayId));
  const std::string file = folder_.Read(SettingsFile());
  EXPECT_NE(file.find("EditZoomFactor=120\r\n"), std::string::npos);
  EXPECT_NE(file.find(",Guest,"), std::string::npos);
  // The first show opens the properties dialog of the base (headless: cancelled). Cancelling it
  // keeps no base: nothing is asked, and the file holds no base either.
  window.Show();
  EXPECT_FALSE(window.FirstLaunch);
  ASSERT_NE(window.PropsDialog(), nullptr);
  EXPECT_EQ(U8(window.PropsDialog()->PanelTop.Caption()), "First launch of the client");
  EXPECT_EQ(window.TreeViewFavs.AllNodes().size(), 1u) << "only the root of the bases";
  EXPECT_EQ(window.CurrentBase, nullptr);
  EXPECT_TRUE(window.TreeViewTabs.TopNodes().empty());
  const std::string after = folder_.Read(SettingsFile());
  EXPECT_EQ(after.find(",Guest,"), std::string::npos) << after;
  EXPECT_NE(after.find("[Bases]\r\n"), std::string::npos) << after;
}

TEST_F(ClientSettingsTest, ARoundTripKeepsNoClearPasswordAndReadsOldPlainFiles) {
  // An older file with a plain password.
  WriteSettings("site\r\n[Bases]\r\nhttp://relay/rdbs/AB12,Ann,plain-secret,0,,Plain\r\n");
  MakeWindow();
  const TDataBaseClient* base = TFormClient::BaseOf(window_->TreeViewFavs.AllNodes()[1]);
  EXPECT_EQ(U8(base->Password), "plain-secret");
  window_->SaveSettings();
  const std::string file = folder_.Read(SettingsFile());
  EXPECT_EQ(file.find("plain-secret"), std::string::npos) << file;
  EXPECT_NE(file.find("http://relay/rdbs/AB12,Ann,enc1:"), std::string::npos);
  EXPECT_EQ(file.substr(0, 3), "\xEF\xBB\xBF");
  struct stat info {};
  ASSERT_EQ(stat(folder_.Native(SettingsFile()).c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  CloseWindow();
  MakeWindow();
  EXPECT_EQ(U8(TFormClient::BaseOf(window_->TreeViewFavs.AllNodes()[1])->Password), "plain-secret");
}

TEST_F(ClientSettingsTest, TheOpenBaseSectionRecordsItsTabsUnlessDataIsClearedOnClose) {
  WriteSettings("site\r\n[Setting]\r\nNameSelectBase=Local\r\n[Bases]\r\nq=Menu,Guest,,0,,Local\r\n");
  TFormClient& window = MakeWindow();
  window.Show();
  TreeNode* top = window.TreeViewTabs.TopNodes()[0].get();
  // Three tabs, the second with one subordinate tab.
  window.NavigationState = 1;
  TreeNode* first = window.FindOrAddTab(top, u"q=A");
  TreeNode* second = window.FindOrAddTab(top, u"q=B");
  window.FindOrAddTab(second, u"q=B1");
  window.FindOrAddTab(top, u"q=C");
  TFormClient::TabOf(first)->QuestionLines = {u"q", u"A"};
  window.SaveSettings();
  std::string file = folder_.Read(SettingsFile());
  const size_t section = file.find("[Local]\r\nq=Menu,Guest,,0,,Local\r\n");
  ASSERT_NE(section, std::string::npos) << file;
  const std::string tabs = file.substr(section);
  EXPECT_NE(tabs.find("[-q=A]\r\nq=A\r\n"), std::string::npos) << tabs;
  EXPECT_NE(tabs.find("\r\nq\r\nA\r\n[-q=B]\r\nq=B\r\n"), std::string::npos) << tabs;
  EXPECT_NE(tabs.find("[--q=B1]\r\nq=B1\r\n"), std::string::npos);
  EXPECT_LT(tabs.find("[--q=B1]"), tabs.find("[-q=C]"));
  window.CBClearDataOnClose.SetChecked(true);
  window.SaveSettings();
  file = folder_.Read(SettingsFile());
  EXPECT_NE(file.find("[Local]\r\n"), std::string::npos);
  EXPECT_EQ(file.find("[-q="), std::string::npos);
}

}  // namespace
}  // namespace kovra::testing
