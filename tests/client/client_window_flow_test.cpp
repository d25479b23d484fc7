// The client window end to end, headless: an in-process base "q=Menu" shown in a recording
// browser, its page's buttons and links taken back as questions, child tabs and downloads.
#include <gtest/gtest.h>

#include "client/client_window_fixture.h"
#include "runtime/text_helpers.h"

namespace kovra::testing {
namespace {

class ClientWindowFlowTest : public ClientWindowTest {
 protected:
  // A settings file with one in-process base, selected at the first show.
  void StartWithLocalBase() {
    WriteSettings(
        "\xEF\xBB\xBFhttps://site\r\n[Setting]\r\nNameSelectBase=Local\r\n[Bases]\r\nq=Menu,Guest,,0,,Local\r\n");
    MakeWindow();
    OpenServedBase();
    window_->Show();
  }
  std::string PageFile() const { return "bin/kovra-Client/Temp/1.html"; }
};

TEST_F(ClientWindowFlowTest, FirstShowRendersTheMenuIntoThePageFileAndNavigatesThere) {
  StartWithLocalBase();
  TFormClient& window = *window_;
  ASSERT_NE(window.CurrentBase, nullptr);
  EXPECT_EQ(window.CurrentBase->ModeConnection, kRoadInProcess);
  ASSERT_EQ(window.TreeViewTabs.TopNodes().size(), 1u);
  EXPECT_EQ(window.TreeViewTabs.Selected(), window.TreeViewTabs.TopNodes()[0].get());
  EXPECT_EQ(U8(browser_->LastNavigation()), folder_.Native(PageFile()));
  const std::string page = folder_.Read(PageFile());
  EXPECT_NE(page.find("charset=utf-8"), std::string::npos) << page.substr(0, 300);
  EXPECT_NE(page.find("<form"), std::string::npos);
  EXPECT_EQ(window.NavigationState, 0);
  EXPECT_EQ(window.FirstShowState, 1);
}

TEST_F(ClientWindowFlowTest, APostedFormAsksTheTabWithItsPairsAndShowsTheNextPage) {
  StartWithLocalBase();
  TFormClient& window = *window_;
  TClientTab& tab = *TFormClient::TabOf(window.TreeViewTabs.Selected());
  const int32_t before = tab.RequestNumber;
  const size_t shown = browser_->navigations.size();
  // The browser starts on the page file (state 0 -> 1), then the user posts the form.
  browser_->FireNavigationStarting(browser_->LastNavigation());
  EXPECT_EQ(window.NavigationState, 1);
  const AStr uri = u"file://" + folder_.Path(PageFile()) + u"?q=Menu&view=&p:Name=a+b%26c";
  browser_->FireNavigationStarting(uri);
  EXPECT_EQ(U8(TabParameter(tab, u"p:Name")), "a b&c");
  EXPECT_EQ(U8(TabParameter(tab, u"q")), "Menu");
  EXPECT_GT(tab.RequestNumber, before);
  EXPECT_EQ(browser_->navigations.size(), shown + 1);  // the next page replaces the navigation
  EXPECT_FALSE(window.BitBtnUpdate.Enabled());         // locked until the navigation ends
  browser_->FireNavigationCompleted(true);
  EXPECT_TRUE(window.BitBtnUpdate.Enabled());
}

TEST_F(ClientWindowFlowTest, ANewWindowLinkToTheFormBecomesAChildTabAskedWithItsPairs) {
  StartWithLocalBase();
  TFormClient& window = *window_;
  TreeNode* top = window.TreeViewTabs.Selected();
  browser_->FireNavigationStarting(browser_->LastNavigation());
  const AStr uri = u"file://" + folder_.Path("bin/kovra-Client/Temp/rb-form.php") + u"?q=Favorite&idps=2";
  EXPECT_TRUE(browser_->FireNewWindowRequested(uri, true));
  ASSERT_EQ(top->Children().size(), 1u);
  TreeNode* child = top->Children()[0].get();
  EXPECT_EQ(window.TreeViewTabs.Selected(), child);
  const TClientTab& tab = *TFormClient::TabOf(child);
  EXPECT_EQ(U8(TabParameter(tab, u"q")), "Favorite");
  EXPECT_EQ(U8(TabParameter(tab, u"idps")), "2");
  EXPECT_NE(tab.StartMoment, 0);  // asked

  // The same link again reuses the child as a new request.
  const int32_t number = tab.RequestNumber;
  browser_->FireNavigationStarting(browser_->LastNavigation());
  window.TreeViewTabs.Select(top);
  browser_->FireNavigationStarting(browser_->LastNavigation());
  browser_->FireNewWindowRequested(uri, true);
  EXPECT_EQ(top->Children().size(), 1u);
  EXPECT_GT(TFormClient::TabOf(top->Children()[0].get())->RequestNumber, number);
}

TEST_F(ClientWindowFlowTest, ADownloadLinkNamingAFileOutsideTheDownloadsFolderWritesNothing) {
  StartWithLocalBase();
  folder_.Write("shared/report.txt", "data");
  window_->CurrentBase->ModeConnection = kRoadSharedFolder;
  window_->CurrentBase->Address = folder_.Path("shared");
  browser_->FireNavigationStarting(browser_->LastNavigation());
  const AStr link = u"file://" + folder_.Path("bin/kovra-Client/Temp/rb-form.php") + u"?q=loadfile&pfne=report.txt";
  for (const char16_t* name : {u"../x", u"..%2Fx", u"/tmp/x", u"a/../../x"}) {
    browser_->FireNewWindowRequested(link + u"&fne=" + name, true);
  }
  EXPECT_FALSE(folder_.Exists("bin/kovra-Client/x"));
  EXPECT_FALSE(folder_.Exists("bin/x"));
  EXPECT_TRUE(HasMessage("A file name that leaves the downloads folder is refused"));
  EXPECT_EQ(window_->TreeViewTabs.TopNodes()[0]->Children().size(), 0u);  // no tab made
}

}  // namespace
}  // namespace kovra::testing
