// A base whose key file cannot be used, as its user meets it in a client window of 1024 x 700
// with the bases panel open: the page of the failed logon names the file and the reason (a
// folder, a device, a named pipe, a short file, a missing file), wrapped within the view so that
// none of it is cut off at the right edge.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <wx/app.h>
#include <wx/uiaction.h>
#include <wx/webview.h>

#include <string>

#include "client/form_client.h"
#include "client_page_wait.h"
#include "screen_capture.h"
#include "server_desktop_probe.h"
#include "support/temp_folder.h"
#include "views/client_window_view.h"
#include "views/wx_browser_view.h"
#include "views/wx_desktop.h"
#include "views/wx_event_loop.h"

namespace kovra::testing {
namespace {

// The keys lie deep enough that a path alone fills half the view.
constexpr char kKeys[] = "keys/the key files of the shop base kept apart from all the others";

// The text of the page on the screen, and whether all of it lies within the view's width.
struct ShownPage {
  std::string text;
  bool whole = false;
};

ShownPage PageOf(wxWebView* web) {
  ShownPage page;
  wxString text;
  if (web->RunScript("document.body.innerText", &text)) page.text = text.utf8_string();
  wxString fits;
  web->RunScript(
      "(function(){var d=document.documentElement;var b=document.body.getBoundingClientRect();"
      "return (d.scrollWidth<=window.innerWidth&&b.right<=window.innerWidth)?'yes':'no';})()",
      &fits);
  page.whole = fits == "yes";
  return page;
}

TEST(ClientKeyFile, EachReasonAKeyFileIsRefusedIsShownWholeAt1024x700) {
  TempFolder folder;
  ASSERT_TRUE(folder.ok());
  setenv("XDG_CONFIG_HOME", folder.Native("config").c_str(), 1);
  folder.MakeFolder("shared");
  folder.MakeFolder(std::string(kKeys) + "/a folder.cry");
  folder.Write(std::string(kKeys) + "/short.cry", std::string(4096, 'k'));
  const std::string pipe = folder.Native(std::string(kKeys) + "/pipe.cry");
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  const struct {
    const char* name;
    std::string keyFile;
    const char* reason;
  } cases[] = {
      {"folder", folder.Native(std::string(kKeys) + "/a folder.cry"), "is a folder, not a file"},
      {"device", "/dev/zero", "is a device, not a file"},
      {"fifo", pipe, "is a named pipe (FIFO), not a file"},
      {"short", folder.Native(std::string(kKeys) + "/short.cry"), "is shorter than 8 MiB"},
      {"missing", folder.Native(std::string(kKeys) + "/missing.cry"), "Compression file not found - "},
  };
  WxDesktop desktop;
  SetCurrentDesktop(&desktop);
  wxUIActionSimulator input;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    folder.Write("bin/kovra-Client.ini", "site\r\n[Setting]\r\nFormBounds=0,0,1024,700\r\n[Bases]\r\n" +
                                             folder.Native("shared") + ",Carol,,1," + c.keyFile + ",Shop\r\n");
    WxEventLoop loop;
    ClientWindowOptions options;
    options.programFile = folder.Path("bin/kovra");
    auto* view = new ClientWindowView(loop, std::move(options));
    view->Show();
    view->Model().Show();
    ASSERT_TRUE(ClientPageShown(*view)) << AStrToUtf8(view->Model().MemoInform.Text());
    ASSERT_TRUE(WindowPlaced(view));
    // The bases panel takes its room from the page.
    wxWindow* bases = wxWindow::FindWindowByName("BitBtnFav", view);
    input.MouseMove(bases->GetScreenRect().GetPosition() + wxPoint(6, 6));
    input.MouseClick();
    ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindWindowByName("LELogin", view)->IsShownOnScreen(); }));
    wxWebView* web = view->Browser().Web();
    ShownPage page;
    // The page flows again at the narrower width.
    PumpUntil([&] {
      page = PageOf(web);
      return page.whole && page.text.find(c.reason) != std::string::npos && web->GetSize().GetWidth() < 800;
    });
    EXPECT_NE(page.text.find(c.keyFile), std::string::npos) << page.text;
    EXPECT_NE(page.text.find(c.reason), std::string::npos) << page.text;
    EXPECT_TRUE(page.whole) << page.text;
    EXPECT_LT(web->GetSize().GetWidth(), 800) << "the bases panel narrows the page";
    EXPECT_TRUE(view->GetScreenRect().Contains(web->GetScreenRect()));
    EXPECT_TRUE(SaveScreenshot(CaptureWindow(view), std::string("client_key_file_") + c.name + ".png"));
    view->Destroy();
    wxTheApp->Yield(true);
  }
  SetCurrentDesktop(nullptr);
  unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
}  // namespace kovra::testing
