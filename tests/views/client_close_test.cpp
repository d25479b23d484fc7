// Closing the client window as the program runs it (its own loop, the settings written once as
// the window closes): after random moves of the focus by Tab presses and clicks on fields, one
// close request of the desktop (the window manager's delete message) always closes the window.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/timer.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "client/form_client.h"
#include "client_page_wait.h"
#include "screen_capture.h"
#include "support/temp_folder.h"
#include "views/client_window_view.h"
#include "views/wx_desktop.h"
#include "views/wx_event_loop.h"

namespace kovra::testing {
namespace {

// The controls a user clicks into while moving about the window (with the bases panel shown).
const char* const kClickable[] = {"LEAddress",     "LELogin",     "LEPwd",          "CBFileCompression",
                                  "TreeViewFavs",  "TreeViewTabs", "EditStatusRight", "MemoInform"};

// Runs steps one after another inside the loop the window runs on, each once its condition
// holds; a step that waits longer than its time ends the loop as failed.
class Driver : public wxTimer {
 public:
  struct Step {
    std::function<bool()> ready;
    std::function<void()> act;
  };
  Driver(std::vector<Step> steps, std::function<void(const std::string&)> fail)
      : steps_(std::move(steps)), fail_(std::move(fail)) {
    Start(40);
  }
  void Notify() override {
    if (next_ >= steps_.size()) return;
    if (++waited_ > 750) {  // 30 s at one step
      Stop();
      fail_("step " + std::to_string(next_) + " never became ready");
      return;
    }
    if (steps_[next_].ready && !steps_[next_].ready()) return;
    waited_ = 0;
    steps_[next_++].act();
  }

 private:
  std::vector<Step> steps_;
  std::function<void(const std::string&)> fail_;
  size_t next_ = 0;
  int waited_ = 0;
};

TEST(ClientClose, EveryCloseRequestAfterRandomFocusMovesClosesTheWindowAndSavesOnce) {
  std::mt19937 random(20261217);
  wxUIActionSimulator input;
  for (int run = 0; run < 20; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    TempFolder folder;
    ASSERT_TRUE(folder.ok());
    setenv("XDG_CONFIG_HOME", folder.Native("config").c_str(), 1);
    folder.Write("bin/kovra-Client.ini",
                 "site\r\n[Setting]\r\nFormBounds=10,10,1024,700\r\n[Bases]\r\nq=Menu,Guest,,0,,Local\r\n");
    WxDesktop desktop;
    SetCurrentDesktop(&desktop);
    WxEventLoop loop;
    ClientWindowOptions options;
    options.programFile = folder.Path("bin/kovra");
    auto* view = new ClientWindowView(loop, std::move(options));
    wxWeakRef<ClientWindowView> alive(view);
    TFormClient& model = view->Model();
    // As the program wires its window: closing writes the settings and ends the loop.
    int saves = 0;
    model.OnClose = [&] {
      ++saves;
      model.FormClose();
      loop.Quit();
    };

    // The moves of this run: "Bases" first, then Tab presses and clicks on fields at random.
    std::vector<std::string> moves;
    std::string failure;
    std::vector<Driver::Step> steps;
    steps.push_back({[&] {
                       const TreeNode* node = model.TreeViewTabs.Selected();
                       return node != nullptr && model.ShownNode == node && model.NavigationState == 1 &&
                              !view->Browser().Web()->IsBusy();
                     },
                     [&] {
                       input.MouseMove(wxWindow::FindWindowByName("BitBtnFav", view)->GetScreenRect().GetPosition() +
                                       wxPoint(6, 6));
                       input.MouseClick();
                     }});
    steps.push_back({[&] { return model.PanelBases.Visible() && wxWindow::FindWindowByName("LELogin", view)->IsShownOnScreen(); },
                     [&] {
                       const wxRect field = wxWindow::FindWindowByName("LELogin", view)->GetScreenRect();
                       input.MouseMove(field.GetPosition() + wxPoint(field.width / 2, field.height / 2));
                       input.MouseClick();
                     }});
    const int count = 2 + static_cast<int>(random() % 5);
    for (int i = 0; i < count; ++i) {
      if (random() % 2 == 0) {
        const int tabs = 1 + static_cast<int>(random() % 15);
        moves.push_back(std::to_string(tabs) + " x Tab");
        steps.push_back({nullptr, [&input, tabs] {
                           for (int k = 0; k < tabs; ++k) input.Char(WXK_TAB);
                         }});
      } else {
        const char* name = kClickable[random() % std::size(kClickable)];
        moves.push_back(std::string("click ") + name);
        steps.push_back({nullptr, [&input, view, name] {
                           wxWindow* field = wxWindow::FindWindowByName(name, view);
                           if (field == nullptr || !field->IsShownOnScreen()) return;
                           const wxRect rect = field->GetScreenRect();
                           input.MouseMove(rect.GetPosition() + wxPoint(std::min(rect.width / 2, 40), rect.height / 2));
                           input.MouseClick();
                         }});
      }
    }
    // The settings file as the window found it is replaced, so that the close shows its writing.
    steps.push_back({nullptr, [&] { folder.Write("bin/kovra-Client.ini", "stale"); }});
    steps.push_back({nullptr, [&] { RequestClose(view); }});
    int ticksAfterRequest = 0;
    steps.push_back({[&] { return ++ticksAfterRequest > 250; },  // 10 s after the request
                     [&] {
                       failure = "the window stayed open after the close request";
                       loop.Quit();
                     }});
    Driver driver(std::move(steps), [&](const std::string& why) {
      failure = why;
      loop.Quit();
    });
    view->Show();
    model.Show();
    loop.Run();
    driver.Stop();
    std::string path;
    for (const std::string& move : moves) path += move + "; ";
    EXPECT_TRUE(failure.empty()) << failure << " after: " << path;
    EXPECT_EQ(saves, 1) << path;
    EXPECT_NE(folder.Read("bin/kovra-Client.ini").find("[Bases]\r\nq=Menu,Guest"), std::string::npos) << path;
    if (alive) alive->Destroy();
    ASSERT_TRUE(PumpUntil([&] { return !alive; }, 10000)) << "the window was not freed after: " << path;
    SetCurrentDesktop(nullptr);
    unsetenv("XDG_CONFIG_HOME");
  }
}

}  // namespace
}  // namespace kovra::testing
