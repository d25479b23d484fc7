// The client window made low: the bottom pages give way so that the page keeps at least half of
// the height below the top panel, and take their own height back when the window grows again.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/notebook.h>
#include <wx/webview.h>

#include <memory>
#include <string>
#include <vector>

#include "client/form_client.h"
#include "client_page_wait.h"
#include "screen_capture.h"
#include "server_desktop_probe.h"
#include "views/client_window_view.h"
#include "views/wx_browser_view.h"

namespace kovra::testing {
namespace {

class ClientSmallWindow : public ::testing::Test {
 protected:
  // The window at the bounds ("x,y,width,height") on a base answered in this process, once its
  // first page shows.
  void Open(const std::string& bounds) {
    ASSERT_TRUE(folder_.ok());
    folder_.Write("bin/kovra-Client.ini",
                  "site\r\n[Setting]\r\nFormBounds=" + bounds + "\r\n[Bases]\r\nq=Menu,Guest,,0,,Local\r\n");
    window_ = std::make_unique<OwnClientWindow>(folder_);
    window_->Show();
    ASSERT_TRUE(ClientPageShown(*window_->View())) << AStrToUtf8(window_->Model().MemoInform.Text());
    ASSERT_TRUE(WindowPlaced(window_->View()));
  }

  TempFolder folder_;
  std::unique_ptr<OwnClientWindow> window_;
};

TEST_F(ClientSmallWindow, AtLowSizesThePageKeepsAtLeastHalfTheHeight) {
  ASSERT_NO_FATAL_FAILURE(Open("10,10,400,300"));
  ClientWindowView* view = window_->View();
  TFormClient& model = window_->Model();
  wxWebView* web = view->Browser().Web();
  auto* pages = dynamic_cast<wxNotebook*>(wxWindow::FindWindowByName("PageControlBottom", view));
  ASSERT_NE(pages, nullptr);
  const int bottomHeight = model.PanelBottom.Height();
  ASSERT_GT(bottomHeight, 100) << "the bottom panel's own height";

  const struct {
    int width, height;
  } sizes[] = {{400, 300}, {500, 260}, {1024, 700}, {400, 300}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
    view->SetSize(10, 10, size.width, size.height);
    // The page and the bottom pages share the room below the top panel.
    // Once the window takes the size, the page and the bottom pages share the room (at full
    // height, the bottom pages at their own height).
    const bool fits = PumpUntil([&] {
      const int page = web->GetParent()->GetSize().GetHeight();
      const int bottom = pages->GetSize().GetHeight();
      return view->GetSize().GetWidth() == size.width &&
             (size.height >= 700 ? bottom == bottomHeight && page > bottom : page >= bottom);
    });
    const int page = web->GetParent()->GetSize().GetHeight();
    const int bottom = pages->GetSize().GetHeight();
    EXPECT_TRUE(fits) << "page " << page << ", bottom pages " << bottom;
    EXPECT_GE(page, bottom);
    if (size.height >= 700) {
      EXPECT_EQ(bottom, bottomHeight) << "a high window shows the bottom pages at their height";
    }
    EXPECT_EQ(model.PanelBottom.Height(), bottomHeight) << "the height kept for the settings is the user's";
    EXPECT_TRUE(SaveScreenshot(CaptureWindow(view), "client_window_" + std::to_string(size.width) + "x" +
                                                       std::to_string(size.height) + ".png"));
  }
}

// The part of a window's screen rectangle that shows: inside each window it lies in.
wxRect ShownPart(wxWindow* window) {
  wxRect shown = window->GetScreenRect();
  for (wxWindow* parent = window->GetParent(); parent != nullptr && !shown.IsEmpty(); parent = parent->GetParent()) {
    shown.Intersect(wxRect(parent->ClientToScreen(wxPoint(0, 0)), parent->GetClientSize()));
    if (parent->IsTopLevel()) break;
  }
  return shown;
}

// At 800 x 600, and at 640 x 480 too, every button of the window shows its whole caption, on the
// Settings page as well (where the client's own data is cleared).
TEST_F(ClientSmallWindow, ButtonCaptionsFitAt800x600And640x480) {
  ASSERT_NO_FATAL_FAILURE(Open("10,10,800,600"));
  ClientWindowView* view = window_->View();
  TFormClient& model = window_->Model();
  model.PageControlBottom.SetActivePage(&model.TabSheetSetting);
  for (const wxSize size : {wxSize(800, 600), wxSize(640, 480)}) {
    view->SetSize(10, 10, size.x, size.y);
    // The window at the size, and the Settings page laid out in it.
    wxWindow* clearing = wxWindow::FindWindowByName("ButtonClearDataClient", view);
    ASSERT_NE(clearing, nullptr);
    ASSERT_TRUE(PumpUntil([&] {
      return view->GetSize().GetWidth() == size.x && clearing->IsShownOnScreen() &&
             view->GetScreenRect().Contains(clearing->GetScreenRect());
    }));
    const std::string name = std::to_string(size.x) + "x" + std::to_string(size.y);
    EXPECT_TRUE(SaveScreenshot(CaptureWindow(view), "client_settings_page_" + name + ".png"));
    std::vector<wxButton*> buttons;
    Collect(view, buttons);
    int checked = 0;
    for (wxButton* button : buttons) {
      if (!button->IsShownOnScreen()) continue;
      ++checked;
      const std::string caption = button->GetLabel().utf8_string();
      EXPECT_GE(button->GetSize().GetWidth(), button->GetBestSize().GetWidth()) << caption << " squeezed";
      EXPECT_EQ(ShownPart(button), button->GetScreenRect()) << caption << " cut off at " << name;
    }
    EXPECT_GE(checked, 6) << "the top buttons and the two of the Settings page";
  }
}

}  // namespace
}  // namespace kovra::testing
