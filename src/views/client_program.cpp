// Runs the client window with its views on the display.
#include "views/client_program.h"

#include <cstdlib>

#include <wx/app.h>
#include <wx/init.h>
#include <wx/image.h>

#include "runtime/message_log.h"
#include "views/client_window_view.h"
#include "views/wx_event_loop.h"

namespace kovra {

bool RunClientOnDisplay() {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if ((x11 == nullptr || *x11 == '\0') && (wayland == nullptr || *wayland == '\0')) return false;
  static int argc = 1;
  static char name[] = "kovra";
  static char* argv[] = {name, nullptr};
  wxApp::SetInstance(new wxApp());
  if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) {
    LogMessage(u"The display can not be used: the client runs headless");
    return false;
  }
  wxInitAllImageHandlers();
  {
    WxEventLoop loop;
    auto* view = new ClientWindowView(loop, ClientWindowOptions{});
    TFormClient& model = view->Model();
    model.OnClose = [&model, &loop] {
      model.FormClose();
      loop.Quit();
    };
    view->Show();
    model.Show();
    loop.Run();
    view->Destroy();
    wxTheApp->ProcessPendingEvents();
    // The frame is freed with the other objects awaiting deletion while the loop that its
    // model's timers run on still exists.
    wxTheApp->OnExit();
  }
  wxEntryCleanup();
  return true;
}

}  // namespace kovra
