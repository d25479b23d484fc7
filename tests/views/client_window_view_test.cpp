// The client window on a real display with the real web engine: the in-process menu page is
// shown, a button pressed by a script in the page comes back as the tab's next question, and a
// screenshot of the window is saved.
#include <gtest/gtest.h>
#include <unistd.h>
#include <wx/app.h>
#include <wx/utils.h>
#include <wx/webview.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>

#include "datasource/data_base_server.h"
#include "client_page_wait.h"
#include "screen_capture.h"
#include "support/temp_folder.h"
#include "views/client_window_view.h"
#include "views/wx_browser_view.h"
#include "views/wx_event_loop.h"

namespace kovra::testing {
namespace {

std::string Native(const AStr& text) { return AStrToUtf8(text); }

TEST(ClientWindowViewTest, TheMenuPageIsShownAndAButtonPressedInItAsksTheTab) {
  TempFolder folder;
  ASSERT_TRUE(folder.ok());
  setenv("XDG_CONFIG_HOME", folder.Native("config").c_str(), 1);
  folder.MakeFolder("bin/css");
  folder.Write("bin/kovra-Client.ini", "site\r\n[Bases]\r\nq=Menu,Guest,,0,,Local\r\n");
  folder.MakeFolder("shared");

  WxEventLoop loop;
  ClientWindowOptions options;
  options.programFile = folder.Path("bin/kovra");
  auto* view = new ClientWindowView(loop, std::move(options));
  ASSERT_TRUE(view->Browser().Created()) << "the web engine did not start";
  TFormClient& model = view->Model();
  ASSERT_NE(ServedBase, nullptr);
  ServedBase->SharedFolder = folder.Path("shared");
  ServedBase->Connect(1);
  ASSERT_EQ(ServedBase->Open, 1);

  // The URIs of the navigations the page starts.
  std::vector<AStr> starts;
  const auto modelHandler = view->Browser().OnNavigationStarting;
  view->Browser().OnNavigationStarting = [&](AStrView uri, bool& cancel) {
    starts.emplace_back(uri);
    modelHandler(uri, cancel);
  };

  view->Show();
  model.Show();
  wxWebView* web = view->Browser().Web();
  const std::string page = Native(model.PageFilePath());
  ASSERT_TRUE(PumpUntil([&] {
    return !web->IsBusy() && web->GetCurrentURL().utf8_string().find("1.html") != std::string::npos &&
           model.NavigationState == 1;
  })) << web->GetCurrentURL().utf8_string();
  // The page whole, its button there to be pressed.
  ASSERT_TRUE(PumpUntil([&] {
    wxString ready;
    return web->RunScript("document.readyState === 'complete' && document.querySelector('button[name=action]') "
                          "? 'yes' : 'no'",
                          &ready) &&
           ready == "yes";
  }));

  TreeNode* top = model.TreeViewTabs.Selected();
  ASSERT_NE(top, nullptr);
  const TClientTab& tab = *TFormClient::TabOf(top);
  const int32_t before = tab.RequestNumber;
  // The page's own hidden fields, as the server numbered them.
  const std::string shown = folder.ReadNative(page);
  const std::string needle = "name=\"idps\" value=\"";
  const size_t idpsAt = shown.find(needle);
  ASSERT_NE(idpsAt, std::string::npos);
  const size_t from = idpsAt + needle.size();
  const std::string idps = shown.substr(from, shown.find('"', from) - from);
  web->RunScriptAsync("document.querySelector('button[name=action]').click();");
  ASSERT_TRUE(PumpUntil([&] { return tab.RequestNumber > before; })) << "the button's question never came";
  // Our own loads of the page file and the form's post: the page is asked once before the click.
  ASSERT_EQ(starts.size(), 2u);
  EXPECT_EQ(Native(starts.back()), "file://" + page + "?q=Menu&idps=" + idps + "&page=Modules&action=Update");
  EXPECT_EQ(Native(TabParameter(tab, u"action")), "Update");
  EXPECT_EQ(Native(TabParameter(tab, u"idps")), idps);
  ASSERT_TRUE(ClientPageShown(*view));

  // A screenshot of the window as it shows the page.
  EXPECT_TRUE(SaveScreenshot(CaptureWindow(view), "client_window_view.png")) << "the screenshot is one colour";

  ServedBase->Connect(0);
  view->Destroy();
  wxTheApp->Yield(true);
  unsetenv("XDG_CONFIG_HOME");
}

// The package that owns the web engine's library loaded in this process; "" when it cannot be told.
std::string LoadedWebEnginePackage() {
  std::ifstream maps("/proc/self/maps");
  std::string line, library;
  while (library.empty() && std::getline(maps, line)) {
    const size_t at = line.find('/');
    if (at != std::string::npos && line.find("libwebkit2gtk", at) != std::string::npos) library = line.substr(at);
  }
  if (library.empty()) return "";
  FILE* query = popen(("dpkg-query -S '" + library + "' 2>/dev/null").c_str(), "r");
  if (query == nullptr) return "";
  char buffer[512] = {};
  const std::string owner = fgets(buffer, sizeof buffer, query) != nullptr ? buffer : "";
  pclose(query);
  return owner.substr(0, owner.find_first_of(":, "));
}

TEST(ClientWindowViewTest, TheDescriptionNamesTheWebEnginePackageTheProgramRuns) {
  const std::string package = LoadedWebEnginePackage();
  if (package.empty()) GTEST_SKIP() << "no package database tells the web engine's package";
  TempFolder folder;
  ASSERT_TRUE(folder.ok());
  folder.Write("bin/kovra-Client.ini", "site\r\n[Bases]\r\nq=Menu,Guest,,0,,Local\r\n");
  WxEventLoop loop;
  ClientWindowOptions options;
  options.programFile = folder.Path("bin/kovra");
  TFormClient model(loop, std::move(options));
  EXPECT_NE(Native(model.MemoAbout.Text()).find("package " + package + " "), std::string::npos)
      << package << "\n" << Native(model.MemoAbout.Text());
}

}  // namespace
}  // namespace kovra::testing
