// The client window of a views test: made in a folder of the test's own, and waited for until it
// shows the page of its selected tab.
#pragma once
#include <wx/app.h>
#include <wx/weakref.h>
#include <wx/webview.h>

#include <cstdlib>
#include <string>

#include "client/form_client.h"
#include "screen_capture.h"
#include "support/temp_folder.h"
#include "views/client_window_view.h"
#include "views/wx_browser_view.h"
#include "views/wx_desktop.h"
#include "views/wx_event_loop.h"

namespace kovra::testing {

// True once the selected tab's page is loaded, its document whole, and the window takes input
// again (its "Refresh" enabled on the screen).
inline bool ClientPageShown(ClientWindowView& view) {
  TFormClient& model = view.Model();
  wxWebView* web = view.Browser().Web();
  return PumpUntil([&] {
    const TreeNode* node = model.TreeViewTabs.Selected();
    if (node == nullptr || model.ShownNode != node || model.NavigationState != 1 || web->IsBusy() ||
        web->GetCurrentURL().utf8_string().find(".html") == std::string::npos) {
      return false;
    }
    const wxWindow* refresh = wxWindow::FindWindowByName("BitBtnUpdate", &view);
    if (!model.BitBtnUpdate.Enabled() || (refresh != nullptr && !refresh->IsEnabled())) return false;
    wxString state;
    return web->RunScript("document.readyState", &state) && state == "complete";
  });
}

// A client window of the test's own, made on the folder: its "bin" is the program's folder (with
// the settings file the test wrote there, or none for a first launch) and its "config" the user's.
// The display's desktop and a loop of its own serve it. The window, if it did not free itself on
// closing, goes with the object, and the desktop and the environment are put back.
class OwnClientWindow {
 public:
  explicit OwnClientWindow(TempFolder& folder) {
    setenv("XDG_CONFIG_HOME", folder.Native("config").c_str(), 1);
    SetCurrentDesktop(&desktop_);
    ClientWindowOptions options;
    options.programFile = folder.Path("bin/kovra");
    view_ = new ClientWindowView(loop_, std::move(options));
  }
  ~OwnClientWindow() {
    if (view_) view_->Destroy();
    wxTheApp->Yield(true);
    PumpUntil([&] { return !view_; });
    SetCurrentDesktop(nullptr);
    unsetenv("XDG_CONFIG_HOME");
  }
  OwnClientWindow(const OwnClientWindow&) = delete;
  OwnClientWindow& operator=(const OwnClientWindow&) = delete;

  // Null once the window has freed itself.
  ClientWindowView* View() { return view_.get(); }
  TFormClient& Model() { return view_->Model(); }
  WxEventLoop& Loop() { return loop_; }
  // The window's first show (which runs the first launch's dialog, if any).
  void Show() {
    view_->Show();
    view_->Model().Show();
  }

 private:
  WxDesktop desktop_;
  WxEventLoop loop_;
  wxWeakRef<ClientWindowView> view_;
};

}  // namespace kovra::testing
