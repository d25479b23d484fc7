// A new user at the client window on a real display, driven by synthetic input only (the
// display's test extension moves the pointer, clicks and types): the first-launch dialog is shown
// and filled, its check answers in the dialog, the typed base opens; a page shows the program's
// own pictograms (their pixels on the screen); a click on a download link fetches the file into
// Downloads/, while the page's own script clicking the same kind of link gets nothing.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>
#include <wx/webview.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "datasource/data_base_client.h"
#include "datasource/data_base_server.h"
#include "runtime/values.h"
#include "screen_capture.h"
#include "client_page_wait.h"
#include "support/temp_folder.h"
#include "views/client_props_dialog.h"
#include "views/client_window_view.h"
#include "views/wx_browser_view.h"
#include "views/wx_desktop.h"
#include "views/wx_event_loop.h"

namespace kovra::testing {
namespace {

template <class T>
void Collect(wxWindow* window, std::vector<T*>& found) {
  for (wxWindow* child : window->GetChildren()) {
    if (auto* typed = dynamic_cast<T*>(child); typed != nullptr && typed->IsShown()) found.push_back(typed);
    Collect(child, found);
  }
}

// The user's hand: the real pointer and keyboard of the display.
class User {
 public:
  void Click(wxWindow* window) { ClickAt(window->GetScreenRect().GetPosition() + window->GetSize() / 2); }
  void ClickAt(wxPoint point) {
    input_.MouseMove(point);
    Pump(50);
    input_.MouseClick();
    Pump(120);
  }
  // Replaces the text of a box: a click into it (again until the box has the keyboard),
  // everything chosen, the new text typed; true once the box shows it.
  bool Retype(wxTextCtrl* box, const char* text) {
    const bool focused = PumpUntil([&] {
      if (wxWindow::FindFocus() == box) return true;
      Click(box);
      return PumpUntil([&] { return wxWindow::FindFocus() == box; }, 2000);
    });
    if (!focused) return false;
    input_.Char('a', wxMOD_CONTROL);
    Pump(50);
    input_.Char(WXK_DELETE);
    if (*text != '\0') input_.Text(text);
    return PumpUntil([&] { return box->GetValue() == wxString::FromUTF8(text); });
  }

 private:
  wxUIActionSimulator input_;
};

// The page's element found by the selector, as its rectangle on the screen; empty when absent.
wxRect ElementOnScreen(wxWebView* web, const std::string& selector) {
  wxString out;
  const std::string script = "(function(){var e=document.querySelector('" + selector +
                             "'); if(!e) return ''; var r=e.getBoundingClientRect(); return [Math.round(r.left),"
                             "Math.round(r.top),Math.round(r.width),Math.round(r.height)].join(',');})()";
  if (!web->RunScript(script, &out) || out.empty()) return wxRect();
  int x = 0, y = 0, w = 0, h = 0;
  if (std::sscanf(out.utf8_string().c_str(), "%d,%d,%d,%d", &x, &y, &w, &h) != 4) return wxRect();
  return wxRect(web->GetScreenPosition() + wxPoint(x, y), wxSize(w, h));
}

// The mean difference per colour channel between the picture file and the screen's pixels.
double MeanDifference(const wxImage& expected, const wxImage& shown) {
  if (!expected.IsOk() || !shown.IsOk() || expected.GetSize() != shown.GetSize()) return 255;
  const unsigned char* a = expected.GetData();
  const unsigned char* b = shown.GetData();
  const long channels = 3L * expected.GetWidth() * expected.GetHeight();
  long sum = 0;
  for (long i = 0; i < channels; ++i) sum += std::abs(static_cast<int>(a[i]) - static_cast<int>(b[i]));
  return static_cast<double>(sum) / static_cast<double>(channels);
}

TEST(ClientFirstLaunchTest, TheUserFillsTheFirstLaunchDialogSeesPictogramsAndDownloadsByAClick) {
  TempFolder folder;
  ASSERT_TRUE(folder.ok());
  folder.MakeFolder("bin");  // no settings file: the first launch
  folder.Write("lib/notes.txt", "some notes\n");
  folder.Write("shared/files/r.txt", "the file's own bytes");
  OwnClientWindow window(folder);
  ClientWindowView* view = window.View();
  ASSERT_TRUE(view->Browser().Created()) << "the web engine did not start";
  // However the test ends, the served base is closed before the window goes.
  struct Disconnect {
    ~Disconnect() {
      if (ServedBase != nullptr) ServedBase->Connect(0);
    }
  } disconnect;
  TFormClient& model = window.Model();
  ASSERT_TRUE(model.FirstLaunch);
  // The in-process base serves the folder "lib" as a file library.
  ASSERT_NE(ServedBase, nullptr);
  ServedBase->SharedFolder = folder.Path("shared");
  ValueTreeRow* directory = ServedBase->Directories->AddRow();
  directory->SetSByName(u"Path", folder.Path("lib"));
  directory->SetSByName(u"Name", u"Lib");
  ServedBase->Connect(1);
  ASSERT_EQ(ServedBase->Open, 1);

  // The user at the dialog, once it is on the screen.
  User user;
  std::string heading, refusal;
  bool dialogSeen = false, dialogShot = false;
  wxTimer driver;
  driver.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    ClientPropsDialog* dialog = nullptr;
    for (wxWindow* window : wxTopLevelWindows) {
      if (auto* d = dynamic_cast<ClientPropsDialog*>(window); d != nullptr && d->IsShownOnScreen()) dialog = d;
    }
    if (dialog == nullptr || dialogSeen) return;
    dialogSeen = true;
    driver.Stop();
    std::vector<wxStaticText*> labels;
    std::vector<wxTextCtrl*> boxes;  // name, address, login, password
    wxButton* ok = nullptr;
    // Its boxes and buttons on the screen, the window manager's focus given to it.
    PumpUntil([&] {
      labels.clear();
      boxes.clear();
      Collect(dialog, labels);
      Collect(dialog, boxes);
      std::vector<wxButton*> buttons;
      Collect(dialog, buttons);
      ok = nullptr;
      for (wxButton* button : buttons) {
        if (button->GetLabel() == "OK" && button->IsShownOnScreen()) ok = button;
      }
      return boxes.size() >= 4 && ok != nullptr && dialog->IsActive();
    });
    if (!labels.empty()) heading = labels.front()->GetLabel().utf8_string();
    if (boxes.size() < 4 || ok == nullptr) return;
    // OK with the name emptied is answered in the dialog, which stays open.
    if (!user.Retype(boxes[0], "")) return;
    user.Click(ok);
    PumpUntil([&] {
      for (wxStaticText* label : labels) {
        if (label->GetLabel().StartsWith("Required")) refusal = label->GetLabel().utf8_string();
      }
      return !refusal.empty();
    });
    if (!user.Retype(boxes[0], "library") || !user.Retype(boxes[1], "q=Menu")) return;
    dialogShot = SaveScreenshot(CaptureWindow(dialog), "client_first_launch_dialog.png");
    user.Click(ok);
  });
  driver.Start(100);

  window.Show();  // the first show runs the dialog until the user closes it
  driver.Stop();
  ASSERT_TRUE(dialogSeen) << "no dialog on the screen";
  EXPECT_EQ(heading, "First launch of the client");
  EXPECT_EQ(refusal, "Required to set Name:");
  EXPECT_TRUE(dialogShot);
  ASSERT_NE(model.CurrentBase, nullptr);
  EXPECT_EQ(model.CurrentBase->Name, u"library");
  EXPECT_EQ(model.CurrentBase->Address, u"q=Menu");
  EXPECT_EQ(model.CurrentBase->ModeConnection, kRoadInProcess);

  // The menu page of the typed base, then the library's folder page by a click on its link.
  wxWebView* web = view->Browser().Web();
  const auto pageShown = [&] { return !web->IsBusy() && model.NavigationState == 1; };
  ASSERT_TRUE(PumpUntil([&] { return pageShown() && !ElementOnScreen(web, "a[href*=\"q=Dir.Lib\"]").IsEmpty(); }))
      << web->GetPageSource().utf8_string().substr(0, 3000);
  user.ClickAt(ElementOnScreen(web, "a[href*=\"q=Dir.Lib\"]").GetPosition() + wxPoint(4, 4));
  const char* const folderPicture = "img[src$=\"/images/Text.jpg\"]";
  ASSERT_TRUE(PumpUntil([&] { return pageShown() && !ElementOnScreen(web, folderPicture).IsEmpty(); }))
      << web->GetPageSource().utf8_string().substr(0, 3000);
  EXPECT_TRUE(SaveScreenshot(CaptureWindow(view), "client_page_pictograms.png"));
  const wxRect shownAt = ElementOnScreen(web, folderPicture);
  wxString loaded;
  ASSERT_TRUE(web->RunScript(std::string("document.querySelector('") + folderPicture + "').naturalWidth", &loaded));
  EXPECT_EQ(loaded, "16") << "the picture file is there and drawn, not a broken image";
  ASSERT_EQ(shownAt.GetSize(), wxSize(16, 16));
  const wxImage drawn(folder.Native("bin/images/Text.jpg"), wxBITMAP_TYPE_JPEG);
  const wxImage onScreen = CaptureSettled(shownAt);
  EXPECT_LT(MeanDifference(drawn, onScreen), 12.0) << "the screen shows the pictogram's own pixels";
  // The page's dark frame and its grey lines, not an empty square.
  int dark = 0, grey = 0;
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      const int red = onScreen.GetRed(x, y);
      if (red < 90) ++dark;
      if (red > 120 && red < 190) ++grey;
    }
  }
  EXPECT_GT(dark, 30);
  EXPECT_GT(grey, 10);

  // Downloads: the base's files come from a shared folder, and the page offers two of them.
  model.CurrentBase->ModeConnection = kRoadSharedFolder;
  model.CurrentBase->Address = folder.Path("shared");
  ASSERT_TRUE(web->RunScript(
      "document.body.insertAdjacentHTML('afterbegin', '<p><a id=\"mine\" target=\"_blank\" "
      "href=\"rb-form.php?q=loadfile&pfne=files%2Fr.txt&fne=report.txt\">Download</a> <a id=\"script\" "
      "target=\"_blank\" href=\"rb-form.php?q=loadfile&pfne=files%2Fr.txt&fne=unasked.txt\">Download</a></p>'); "
      "window.scrollTo(0, 0); 'ok'"));
  // The page's own script clicks one, well after anything the user did (a script the program
  // runs counts as the user's act, and a page's timer soon after one inherits it): nothing is
  // fetched, then or after the user's own click, which the window takes after it.
  ASSERT_TRUE(web->RunScript(
      "window.scriptClicked = false; setTimeout(function(){document.getElementById('script').click(); "
      "window.scriptClicked = true;}, 1100); 'ok'"));
  ASSERT_TRUE(PumpUntil([&] {
    wxString clicked;
    return web->RunScript("window.scriptClicked ? 'yes' : 'no'", &clicked) && clicked == "yes";
  }));
  EXPECT_FALSE(folder.Exists("bin/kovra-Client/Downloads/unasked.txt"));
  // The user clicks the other.
  wxRect link;
  ASSERT_TRUE(PumpUntil([&] { return !(link = ElementOnScreen(web, "#mine")).IsEmpty(); }));
  user.ClickAt(link.GetPosition() + wxPoint(link.width / 2, link.height / 2));
  ASSERT_TRUE(PumpUntil([&] {
    return folder.Exists("bin/kovra-Client/Downloads/report.txt") && model.ListViewDownloads.RowCount() > 0;
  })) << AStrToUtf8(model.MemoInform.Text());
  EXPECT_EQ(folder.Read("bin/kovra-Client/Downloads/report.txt"), "the file's own bytes");
  ASSERT_EQ(model.ListViewDownloads.RowCount(), 1);
  EXPECT_EQ(AStrToUtf8(model.ListViewDownloads.Row(0).Cell(1)), "report.txt");
  EXPECT_FALSE(folder.Exists("bin/kovra-Client/Downloads/unasked.txt"));
  EXPECT_TRUE(SaveScreenshot(CaptureWindow(view), "client_download_by_click.png"));
}

}  // namespace
}  // namespace kovra::testing
