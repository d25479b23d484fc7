// The program links of a folder page shown in the client window on a real display, with the real
// web engine, clicked by the user's pointer as soon as the page has loaded: each column header
// (sorting) and each piece of a long table is answered in its tab, and the browser never goes to
// the link itself (it would show its file error for "rb-form.php" beside the page file). The page
// is asked first by Enter in the address box, then by the menu's link.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/webview.h>

#include <string>
#include <vector>

#include "client/form_client.h"
#include "client_page_wait.h"
#include "client_served_window.h"
#include "datasource/data_base_server.h"
#include "runtime/value_tree.h"
#include "web/session_tab_store.h"

namespace kovra::testing {
namespace {

std::string Native(const AStr& text) { return AStrToUtf8(text); }

class ClientProgramLinks : public ClientServedWindow {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.ok());
    // More files than one piece of a table holds (100), of growing lengths.
    for (int i = 0; i < 105; ++i) {
      folder_.Write("library/file" + std::to_string(1000 + i) + ".txt", std::string(10 * i + 1, 'x'));
    }
    ASSERT_NO_FATAL_FAILURE(OpenWindow("10,10,1024,700"));
    // Every navigation the engine reports, and whether the window kept the engine from it.
    const auto modelHandler = view_->Browser().OnNavigationStarting;
    view_->Browser().OnNavigationStarting = [this, modelHandler](AStrView uri, bool& cancel) {
      modelHandler(uri, cancel);
      if (!cancel && Native(AStr(uri)).find("rb-form.php") != std::string::npos) {
        leftToTheEngine_.push_back(Native(AStr(uri)));
      }
    };
  }
  void PrepareServedBase() override {
    ValueTreeRow* row = AppendTableRow(ServedBase->Directories);
    row->SetSByName(u"Path", folder_.Path("library"));
    row->SetSByName(u"Name", u"library");
    row->SetSByName(u"FilterByExtentions", u"");
  }

  // The selected tab's page is loaded (no settling time after it) and holds the text.
  bool LoadedWith(const std::string& text) {
    return PumpUntil(
        [&] {
          const TreeNode* node = Model().TreeViewTabs.Selected();
          return node != nullptr && Model().ShownNode == node && Model().NavigationState == 1 && !Web()->IsBusy() &&
                 Web()->GetCurrentURL().utf8_string().find(".html") != std::string::npos &&
                 Source().find(text) != std::string::npos;
        });
  }
  // Clicks the first element the selector finds at once, then waits for the answer's page (a new
  // request of the tab, or another tab) that holds the text, watching that the engine shows nothing
  // but a page file meanwhile.
  void ClickAndAwait(const std::string& selector, const std::string& answered) {
    const TreeNode* before = Model().TreeViewTabs.Selected();
    ASSERT_NE(before, nullptr);
    const int32_t number = TFormClient::TabOf(before)->RequestNumber;
    const wxRect element = ElementOnScreen(Web(), selector);
    ASSERT_FALSE(element.IsEmpty()) << selector;
    input_.MouseMove(element.GetPosition() + wxPoint(std::min(element.GetWidth() / 2, 20), element.GetHeight() / 2));
    input_.MouseClick();
    std::string strayed;
    const bool shown = PumpUntil(
        [&] {
          const std::string url = Web()->GetCurrentURL().utf8_string();
          if (url.find(".html") == std::string::npos && strayed.empty()) strayed = url;
          const TreeNode* now = Model().TreeViewTabs.Selected();
          return now != nullptr && (now != before || TFormClient::TabOf(now)->RequestNumber > number) &&
                 Model().ShownNode == now && Model().NavigationState == 1 && !Web()->IsBusy() &&
                 url.find(".html") != std::string::npos && Source().find(answered) != std::string::npos;
        });
    EXPECT_TRUE(shown) << selector << " not answered: " << Web()->GetCurrentURL().utf8_string() << "\n"
                       << Source().substr(0, 600);
    EXPECT_EQ(strayed, "") << "the browser went to the link itself";
    EXPECT_EQ(Source().find("Error opening file"), std::string::npos);
  }
  // The question of the selected tab.
  std::string Asked(const char16_t* name) { return Native(TabParameter(*TFormClient::TabOf(Model().TreeViewTabs.Selected()), name)); }

  std::vector<std::string> leftToTheEngine_;
};

TEST_F(ClientProgramLinks, EachHeaderAndPieceClickedAtOnceIsAnsweredInItsTab) {
  TFormClient& model = Model();
  // The columns clicked in turn, the sort each click asks (a second click turns the order; sizes
  // and moments are first sorted from the largest) and the header the answer shows.
  const struct {
    const char* column;
    const char* sort;
    const char* header;
  } clicks[] = {{"Description", "Description", ">Description &darr;<"},
                {"Description", "Description-", ">Description &uarr;<"},
                {"Length", "Length-", ">Length &uarr;<"},
                {"Extension", "Extension", ">Extension &darr;<"},
                {"MomentChange", "MomentChange-", ">Moment change &uarr;<"},
                {"Length", "Length-", ">Length &uarr;<"},
                {"Length", "Length", ">Length &darr;<"},
                {"Description", "Description", ">Description &darr;<"}};
  const struct {
    const char* how;
    std::function<void()> ask;
  } starts[] = {
      {"Enter in the address box", [&] { AskInAddressBox("q=Dir.library"); }},
      {"the menu's link",
       [&] {
         ASSERT_NO_FATAL_FAILURE(AskInAddressBox("q=Menu"));
         ASSERT_TRUE(LoadedWith("Dir.library"));
         ClickAndAwait("a[target=_blank][href*=\"q=Dir.library\"]", "sort=Description");
       }},
  };
  for (const auto& start : starts) {
    SCOPED_TRACE(start.how);
    ASSERT_NO_FATAL_FAILURE(start.ask());
    ASSERT_TRUE(LoadedWith("sort=Description")) << Source().substr(0, 600);
    const TreeNode* tab = model.TreeViewTabs.Selected();
    for (const auto& click : clicks) {
      SCOPED_TRACE(click.sort);
      ASSERT_NO_FATAL_FAILURE(
          ClickAndAwait(std::string("th a[href*=\"sort=") + click.column + "\"]", click.header));
      EXPECT_EQ(model.TreeViewTabs.Selected(), tab) << "answered in its own tab";
      EXPECT_EQ(Asked(u"sort"), click.sort);
      EXPECT_EQ(Asked(u"q"), "Dir.library");
    }
    // The second piece of the long table, then the first again.
    ASSERT_NO_FATAL_FAILURE(ClickAndAwait("button[name=\"pdn:TableFiles\"][value=\"1\"]",
                                          "class=\"button_page_act\" form=\"data\" name=\"pdn:TableFiles\" value=\"1\""));
    EXPECT_EQ(Asked(u"pdn:TableFiles"), "1");
    ASSERT_NO_FATAL_FAILURE(ClickAndAwait("button[name=\"pdn:TableFiles\"][value=\"0\"]",
                                          "class=\"button_page_act\" form=\"data\" name=\"pdn:TableFiles\" value=\"0\""));
    EXPECT_EQ(Asked(u"pdn:TableFiles"), "0");
  }
  EXPECT_TRUE(leftToTheEngine_.empty()) << leftToTheEngine_.front();
  EXPECT_TRUE(SaveScreenshot(CaptureWindow(view_), "client_folder_sorted.png"));
}

}  // namespace
}  // namespace kovra::testing
