// Closing the client window as the program runs it (its own loop, the settings written once as
// the window closes): after random moves of the focus by Tab presses and clicks on fields, and a
// link clicked in the page a moment before, one close request always ends the client. The request
// goes to the first window the process shows, as a tool that closes "the window of the program"
// finds it: where the pointer rests on a control with a hint, that is the hint's own window.
#include <gtest/gtest.h>
#include <unistd.h>
#include <wx/app.h>
#include <wx/timer.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>
#include <wx/webview.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "client/form_client.h"
#include "datasource/data_base_server.h"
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

// The controls a user clicks into while moving about the window (with the bases panel shown).
const char* const kClickable[] = {"LEAddress",     "LELogin",     "LEPwd",          "CBFileCompression",
                                  "TreeViewFavs",  "TreeViewTabs", "EditStatusRight", "MemoInform"};

// Runs steps one after another inside the loop the window runs on, each once its condition
// holds; a step that waits longer than kPatienceMs ends the loop as failed.
class Driver : public wxTimer {
 public:
  struct Step {
    std::function<bool()> ready;
    std::function<void()> act;
  };
  Driver(std::vector<Step> steps, std::function<void(const std::string&)> fail)
      : steps_(std::move(steps)), fail_(std::move(fail)) {
    Start(10);
  }
  void Notify() override {
    if (next_ >= steps_.size()) return;
    if (std::chrono::steady_clock::now() - since_ > std::chrono::milliseconds(kPatienceMs)) {
      Stop();
      fail_("step " + std::to_string(next_) + " never became ready");
      return;
    }
    if (steps_[next_].ready && !steps_[next_].ready()) return;
    since_ = std::chrono::steady_clock::now();
    steps_[next_++].act();
  }

 private:
  std::vector<Step> steps_;
  std::function<void(const std::string&)> fail_;
  size_t next_ = 0;
  std::chrono::steady_clock::time_point since_ = std::chrono::steady_clock::now();
};

// The screen point of the first link of the page that opens a new window, or (-1, -1).
wxPoint FirstNewWindowLink(wxWebView* web) {
  wxString out;
  const char* script =
      "(function(){var a=document.querySelectorAll('a[target=_blank]');for(var i=0;i<a.length;i++){"
      "var b=a[i].getBoundingClientRect();if(b.width>0&&b.top>=0&&b.bottom<=window.innerHeight)"
      "return Math.round(b.left+Math.min(b.width/2,20))+','+Math.round(b.top+b.height/2);}return '';})()";
  int x = 0, y = 0;
  if (!web->RunScript(script, &out) || std::sscanf(out.utf8_string().c_str(), "%d,%d", &x, &y) != 2) {
    return wxPoint(-1, -1);
  }
  return web->ClientToScreen(wxPoint(x, y));
}

TEST(ClientClose, EveryCloseRequestShortlyAfterALinkClickEndsTheClientAndSavesOnce) {
  // The moment of the request after the link click, and whether the pointer then rests on a
  // control with a hint, as rows the runs go round.
  const struct {
    int delayMs;
    bool hint;
  } rows[] = {{0, false}, {150, false}, {400, false}, {0, true}, {150, true}, {400, true}};
  std::mt19937 random(20261217);
  wxUIActionSimulator input;
  StandardErrorCapture errors;
  for (int run = 0; run < 20; ++run) {
    const auto& row = rows[run % std::size(rows)];
    SCOPED_TRACE("run " + std::to_string(run) + ", " + std::to_string(row.delayMs) + " ms after the click" +
                 (row.hint ? ", a hint shown" : ""));
    TempFolder folder;
    ASSERT_TRUE(folder.ok());
    folder.Write("bin/kovra-Client.ini", "site\r\n[Setting]\r\nFormBounds=10,10,1024,700\r\n[Bases]\r\n"
                                         "q=Menu,Administrator,admin,0,,Local\r\n");
    auto window = std::make_unique<OwnClientWindow>(folder);
    ClientWindowView* view = window->View();
    TFormClient& model = window->Model();
    WxEventLoop& loop = window->Loop();
    ASSERT_NE(ServedBase, nullptr);
    ServedBase->SettingsFolder = folder.Path("settings") + u"/";
    ServedBase->Connect(1);
    // As the program wires its window: closing writes the settings and ends the loop.
    int saves = 0;
    model.OnClose = [&] {
      ++saves;
      model.FormClose();
      loop.Quit();
    };
    wxWebView* web = view->Browser().Web();
    const auto pageShown = [&] {
      const TreeNode* node = model.TreeViewTabs.Selected();
      return node != nullptr && model.ShownNode == node && model.NavigationState == 1 && !web->IsBusy();
    };
    const auto clickAt = [&input](const wxPoint& point) {
      input.MouseMove(point);
      input.MouseClick();
    };

    // The moves of this run: "Bases" first, then Tab presses and clicks on fields at random.
    std::vector<std::string> moves;
    std::string failure;
    std::vector<Driver::Step> steps;
    // The page shown in the window, which the window manager has put on the screen.
    const auto placed = [&] { return pageShown() && ViewableOnScreen(view) && !FrameOnScreen(view).IsEmpty(); };
    steps.push_back({placed, [&] {
                       clickAt(wxWindow::FindWindowByName("BitBtnFav", view)->GetScreenRect().GetPosition() + wxPoint(6, 6));
                     }});
    steps.push_back({[&] { return model.PanelBases.Visible() && wxWindow::FindWindowByName("LELogin", view)->IsShownOnScreen(); },
                     [&] {
                       const wxRect field = wxWindow::FindWindowByName("LELogin", view)->GetScreenRect();
                       clickAt(field.GetPosition() + wxPoint(field.width / 2, field.height / 2));
                     }});
    const int count = 2 + static_cast<int>(random() % 5);
    for (int i = 0; i < count; ++i) {
      if (random() % 2 == 0) {
        const int tabs = 1 + static_cast<int>(random() % 15);
        moves.push_back(std::to_string(tabs) + " x Tab");
        steps.push_back({nullptr, [tabs] {
                           // All at once, as fast as a key held down repeats them.
                           std::vector<std::string> keys{"key", "--delay", "0"};
                           keys.insert(keys.end(), static_cast<size_t>(tabs), "Tab");
                           XDo(keys);
                         }});
      } else {
        const char* name = kClickable[random() % std::size(kClickable)];
        moves.push_back(std::string("click ") + name);
        steps.push_back({nullptr, [&clickAt, view, name] {
                           wxWindow* field = wxWindow::FindWindowByName(name, view);
                           if (field == nullptr || !field->IsShownOnScreen()) return;
                           const wxRect rect = field->GetScreenRect();
                           clickAt(rect.GetPosition() + wxPoint(std::min(rect.width / 2, 40), rect.height / 2));
                         }});
      }
    }
    // A link of the page opens its tab.
    auto clicked = std::chrono::steady_clock::now();
    steps.push_back({pageShown, [&] {
                       const wxPoint link = FirstNewWindowLink(web);
                       if (link.x < 0) failure = "the page shows no link";
                       clickAt(link);
                       clicked = std::chrono::steady_clock::now();
                     }});
    if (row.hint) {
      // The pointer moves onto "+" and rests there until its hint shows.
      steps.push_back({nullptr, [&] {
                         input.MouseMove(wxWindow::FindWindowByName("BBAdd", view)->GetScreenRect().GetPosition() +
                                         wxPoint(8, 8));
                       }});
      steps.push_back({[&] { return ShownWindowsOf(getpid()).size() >= 2; }, [] {}});
    }
    // The settings file as the window found it is replaced, so that the close shows its writing.
    auto requested = std::chrono::steady_clock::now();
    steps.push_back({[&] { return std::chrono::steady_clock::now() - clicked >= std::chrono::milliseconds(row.delayMs); },
                     [&] {
                       folder.Write("bin/kovra-Client.ini", "stale");
                       const std::vector<unsigned long> shown = ShownWindowsOf(getpid());
                       if (!shown.empty()) RequestClose(shown.front());
                       requested = std::chrono::steady_clock::now();
                     }});
    steps.push_back({[&] { return std::chrono::steady_clock::now() - requested > std::chrono::milliseconds(kPatienceMs); },
                     [&] {
                       failure = "the client did not end after the close request";
                       loop.Quit();
                     }});
    Driver driver(std::move(steps), [&](const std::string& why) {
      failure = why;
      loop.Quit();
    });
    window->Show();
    loop.Run();
    driver.Stop();
    std::string path;
    for (const std::string& move : moves) path += move + "; ";
    EXPECT_TRUE(failure.empty()) << failure << " after: " << path;
    EXPECT_EQ(saves, 1) << path;
    EXPECT_NE(folder.Read("bin/kovra-Client.ini").find("[Bases]\r\nq=Menu,Administrator"), std::string::npos) << path;
    window.reset();
  }
  EXPECT_EQ(ToolkitWarnings(errors.Text()), "");
}

}  // namespace
}  // namespace kovra::testing
