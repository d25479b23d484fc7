// The fixture of the views' tests that read pages in the client window on a real display: the
// window on the base "Local" (the in-process served base, as Administrator), driven by synthetic
// input, with the few acts such a test needs (a click, a question typed into the address box, an
// element found on the page).
#pragma once
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>
#include <wx/webview.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "client/form_client.h"
#include "client_page_wait.h"
#include "datasource/data_base_server.h"
#include "screen_capture.h"
#include "server_desktop_probe.h"
#include "support/temp_folder.h"
#include "views/client_window_view.h"
#include "views/wx_browser_view.h"
#include "views/wx_desktop.h"
#include "views/wx_event_loop.h"

namespace kovra::testing {

// The screen rectangle of the first element the selector finds whose text is at least minText
// characters long, scrolled into the middle of the view first; empty when there is none.
inline wxRect ElementOnScreen(wxWebView* web, const std::string& selector, int minText = 0) {
  wxString out;
  const std::string script =
      "(function(){var all=document.querySelectorAll('" + selector + "');for(var i=0;i<all.length;i++){var e=all[i];" +
      "if(e.textContent.trim().length<" + std::to_string(minText) +
      ")continue;e.scrollIntoView({block:'center'});var r=e.getBoundingClientRect();" +
      "return [Math.round(r.left),Math.round(r.top),Math.round(r.width),Math.round(r.height)].join(',');}return '';})()";
  if (!web->RunScript(script, &out) || out.empty()) return wxRect();
  int x = 0, y = 0, w = 0, h = 0;
  if (std::sscanf(out.utf8_string().c_str(), "%d,%d,%d,%d", &x, &y, &w, &h) != 4) return wxRect();
  return wxRect(web->GetScreenPosition() + wxPoint(x, y), wxSize(w, h));
}

class ClientServedWindow : public ::testing::Test {
 protected:
  // Opens the window at the bounds ("x,y,width,height") once the test has written what the served
  // base reads from folder_'s "settings" (search-and-check variants), and waits for its first page.
  void OpenWindow(const std::string& bounds) {
    ASSERT_TRUE(folder_.ok());
    setenv("XDG_CONFIG_HOME", folder_.Native("config").c_str(), 1);
    SetCurrentDesktop(&desktop_);
    folder_.Write("bin/kovra-Client.ini", "site\r\n[Setting]\r\nFormBounds=" + bounds +
                                              "\r\n[Bases]\r\nq=Menu,Administrator,admin,0,,Local\r\n");
    ClientWindowOptions options;
    options.programFile = folder_.Path("bin/kovra");
    view_ = new ClientWindowView(loop_, std::move(options));
    ASSERT_TRUE(view_->Browser().Created()) << "the web engine did not start";
    ASSERT_NE(ServedBase, nullptr);
    ServedBase->SettingsFolder = folder_.Path("settings") + u"/";
    PrepareServedBase();
    ServedBase->Connect(1);
    ASSERT_EQ(ServedBase->Open, 1);
    view_->Show();
    Model().Show();
    ASSERT_TRUE(PageShown()) << Messages();
    ASSERT_TRUE(WindowPlaced(view_));
  }
  void TearDown() override {
    if (ServedBase != nullptr) ServedBase->Connect(0);
    if (view_ != nullptr) {
      view_->Destroy();
      wxTheApp->Yield(true);
    }
    SetCurrentDesktop(nullptr);
    unsetenv("XDG_CONFIG_HOME");
  }

  // What a test sets on the served base before it opens (the folders of a file library).
  virtual void PrepareServedBase() {}

  TFormClient& Model() { return view_->Model(); }
  wxWebView* Web() { return view_->Browser().Web(); }
  std::string Messages() { return AStrToUtf8(Model().MemoInform.Text()); }
  std::string Source() { return Web()->GetPageSource().utf8_string(); }
  bool PageShown() { return ClientPageShown(*view_); }
  // Waits until the page on screen holds the text.
  bool PageHolds(const std::string& text) {
    return PumpUntil([&] { return PageShown() && Source().find(text) != std::string::npos; });
  }

  void Click(const wxPoint& point) {
    input_.MouseMove(point);
    Pump(50);
    input_.MouseClick();
    Pump(150);
  }
  // Types the question into the address box over its text and presses Enter.
  void AskInAddressBox(const std::string& question) {
    auto* box = dynamic_cast<wxTextCtrl*>(wxWindow::FindWindowByName("EditAddress", view_));
    ASSERT_NE(box, nullptr);
    // The keys go where the keyboard's focus is once the click is taken.
    ASSERT_TRUE(PumpUntil([&] {
      if (wxWindow::FindFocus() == box) return true;
      Click(box->GetScreenRect().GetPosition() + wxPoint(20, box->GetSize().GetHeight() / 2));
      return PumpUntil([&] { return wxWindow::FindFocus() == box; }, 2000);
    })) << "the address box never took the keyboard";
    input_.Char('a', wxMOD_CONTROL);
    Pump(50);
    input_.Text(question.c_str());
    ASSERT_TRUE(PumpUntil([&] { return box->GetValue().utf8_string() == question; }))
        << "the box holds what was typed: " << box->GetValue().utf8_string();
    input_.Char(WXK_RETURN);
    Pump(150);
  }

  TempFolder folder_;
  WxDesktop desktop_;
  WxEventLoop loop_;
  ClientWindowView* view_ = nullptr;
  wxUIActionSimulator input_;
};

}  // namespace kovra::testing
