// The server window on the display: wx started, its dialogs as the current desktop, the window's
// view over the wx loop, the instance messages and the stop signals, until the window closes.
#include "views/server_program.h"

#include <wx/app.h>

#include "platform/instance_guard.h"
#include "runtime/message_log.h"
#include "server/program_entry.h"
#include "views/server_window_view.h"
#include "views/stop_signals.h"
#include "views/wx_desktop.h"
#include "views/wx_event_loop.h"
#include "views/wx_start.h"

namespace kovra {

bool RunServerOnDisplay(InstanceGuard* guard, const ServerWindowOptions& start) {
  if (!StartWx()) {
    LogMessage(u"The display can not be used: the server runs headless");
    return false;
  }
  WxDesktop desktop;
  SetCurrentDesktop(&desktop);
  {
    WxEventLoop loop;
    auto* view = new ServerWindowView(loop, start);
    TFormKovra& model = view->Model();
    if (!model.UpdateMode()) {
      if (guard != nullptr) {
        guard->ListenBringToFront(loop, [&model] { model.BringToFront(); });
      }
      // SIGINT and SIGTERM close the window with the exit requested, as the tray menu's exit does.
      const int signals = WatchStopSignals(loop, [&model] { model.RequestExit(); });
      model.OnClose = [&loop] { loop.Quit(); };
      view->Show(model.Visible());
      loop.Run();
      if (signals >= 0) loop.UnwatchDescriptor(signals);
      // The guard lives on after this loop, with its lock.
      if (guard != nullptr) guard->StopListening();
    }
    view->Destroy();
    wxTheApp->ProcessPendingEvents();
    // The frame is freed with the other objects awaiting deletion while the loop that its
    // model's timers run on still exists.
    wxTheApp->OnExit();
  }
  SetCurrentDesktop(nullptr);
  EndWx();
  return true;
}

}  // namespace kovra
