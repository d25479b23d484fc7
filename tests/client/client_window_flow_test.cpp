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
  EXPECT_TRUE(browser_->FireNavigationStarting(uri)) << "the browser does not go there itself";
  EXPECT_EQ(U8(TabParameter(tab, u"p:Name")), "a b&c");
  EXPECT_EQ(U8(TabParameter(tab, u"q")), "Menu");
  EXPECT_GT(tab.RequestNumber, before);
  EXPECT_EQ(browser_->navigations.size(), shown + 1);  // the next page replaces the navigation
  EXPECT_FALSE(window.BitBtnUpdate.Enabled());         // locked until the navigation ends
  browser_->FireNavigationCompleted(true);
  EXPECT_TRUE(window.BitBtnUpdate.Enabled());
}

// Every program link of a shown page is the window's to answer: the browser is told not to go
// there (it would only show its file error for "rb-form.php" beside the page), and the tab is
// asked with the link's pairs, also when the link comes before the browser has reported the load
// of the page file the window just sent it to. The window's own loads, and a web tab's pages, the
// browser loads itself.
TEST_F(ClientWindowFlowTest, EveryProgramLinkIsCancelledInTheBrowserAndAnsweredInTheTab) {
  const AStr form = u"file://" + folder_.Path("bin/kovra-Client/Temp/rb-form.php");
  const struct Row {
    const char* what;
    bool pageLoadSeen;  // the browser reported the load of the page file first
    bool newWindow;
    AStr uri;           // "" the page file itself
    bool cancelled;     // the browser must not go there
    const char* sort;   // the tab's question then holds sort= this ("" not asked)
  } rows[] = {
      {"a column header, the page shown", true, false, form + u"?q=Menu&idps=2&sort=Description-", true,
       "Description-"},
      {"a column header at once, before the page's load was reported", false, false,
       form + u"?q=Menu&idps=2&sort=Name", true, "Name"},
      {"the next piece of a table", true, false, form + u"?q=Menu&idps=2&pdn:Table=2", true, ""},
      {"a posted form at once", false, false, u"file://" + folder_.Path(PageFile()) + u"?q=Menu&view=", true, ""},
      {"the window's own load of the page file", false, false, u"", false, nullptr},
      {"a link opening a tab at once", false, true, form + u"?q=Menu&idps=2&sort=Length-", true, "Length-"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    StartWithLocalBase();
    TFormClient& window = *window_;
    TreeNode* top = window.TreeViewTabs.Selected();
    ASSERT_NE(top, nullptr);
    const AStr page = browser_->LastNavigation();
    if (row.pageLoadSeen) {
      EXPECT_FALSE(browser_->FireNavigationStarting(page));
    }
    const size_t loads = browser_->navigations.size();
    const AStr uri = row.uri.empty() ? page : row.uri;
    const bool cancelled =
        row.newWindow ? browser_->FireNewWindowRequested(uri, true) : browser_->FireNavigationStarting(uri);
    EXPECT_EQ(cancelled, row.cancelled);
    if (row.sort == nullptr) {
      EXPECT_EQ(window.NavigationState, 1);
      EXPECT_EQ(browser_->navigations.size(), loads) << "nothing asked";
    } else {
      EXPECT_EQ(browser_->navigations.size(), loads + 1) << "the answer's page is loaded";
      TreeNode* asked = row.newWindow ? top->Children().at(0).get() : top;
      EXPECT_EQ(window.TreeViewTabs.Selected(), asked);
      const TClientTab& tab = *TFormClient::TabOf(asked);
      EXPECT_EQ(U8(TabParameter(tab, u"sort")), row.sort);
      EXPECT_EQ(U8(TabParameter(tab, u"q")), "Menu");
      // The answer's own load follows; the browser loads it.
      EXPECT_EQ(window.NavigationState, 0);
      EXPECT_FALSE(browser_->FireNavigationStarting(browser_->LastNavigation()));
      EXPECT_EQ(window.NavigationState, 1);
    }
    CloseWindow();
  }
}

// Without a tab to answer it in, a program link is still kept from the browser, which would only
// show its file error; nothing navigates, so the controls are not left locked.
TEST_F(ClientWindowFlowTest, AProgramLinkWithNoTabSelectedIsCancelledAndLeavesNothingLocked) {
  StartWithLocalBase();
  TFormClient& window = *window_;
  browser_->FireNavigationStarting(browser_->LastNavigation());
  window.TreeViewTabs.Select(nullptr);
  const size_t loads = browser_->navigations.size();
  EXPECT_TRUE(browser_->FireNavigationStarting(u"file://" + folder_.Path("bin/kovra-Client/Temp/rb-form.php") +
                                               u"?q=Menu&sort=Name"));
  EXPECT_EQ(browser_->navigations.size(), loads);
  EXPECT_TRUE(window.BitBtnUpdate.Enabled());
  // A web address is no program link: the browser goes there itself.
  EXPECT_FALSE(browser_->FireNavigationStarting(u"https://example.org/page"));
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
