// Runs the client window with its views on the display: its dialogs are wx dialogs, and SIGINT
// or SIGTERM ends it as closing the window does (settings written, temporary files handled).
#include "views/client_program.h"

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/weakref.h>

#include "platform/instance_guard.h"
#include "runtime/message_log.h"
#include "views/client_window_view.h"
#include "views/stop_signals.h"
#include "views/wx_desktop.h"
#include "views/wx_event_loop.h"
#include "views/wx_start.h"

namespace kovra {

namespace {

// Ends every modal dialog open now with Cancel, so a stop asked for while one waits for the user
// is not held up by it.
void CancelModalDialogs() {
  for (wxWindow* window : wxTopLevelWindows) {
    auto* dialog = dynamic_cast<wxDialog*>(window);
    if (dialog != nullptr && dialog->IsModal()) dialog->EndModal(wxID_CANCEL);
  }
}

}  // namespace

bool RunClientOnDisplay(InstanceGuard* guard) {
  if (!HasDisplay()) return false;
  if (!StartWx()) {
    LogMessage(u"The display can not be used: the client runs headless");
    return false;
  }
  WxDesktop desktop;
  SetCurrentDesktop(&desktop);
  {
    WxEventLoop loop;
    bool stopped = false;
    // A stop may come before the loop runs (while the first show's dialog waits), when quitting
    // the loop would not yet end it.
    const int signals = WatchStopSignals(loop, [&loop, &stopped] {
      stopped = true;
      CancelModalDialogs();
      loop.Quit();
    });
    auto* view = new ClientWindowView(loop, ClientWindowOptions{});
    // The frame destroys itself when it closes, and may be freed before the loop ends.
    wxWeakRef<ClientWindowView> frame(view);
    TFormClient& model = view->Model();
    bool closed = false;
    model.OnClose = [&model, &loop, &closed] {
      if (closed) return;
      closed = true;
      model.FormClose();
      loop.Quit();
    };
    if (guard != nullptr) {
      guard->ListenBringToFront(loop, [frame] {
        if (!frame) return;
        frame->Model().SetVisible(true);
        frame->Model().BringToFront();
      });
    }
    view->Show();
    model.Show();
    if (!stopped) loop.Run();
    if (signals >= 0) loop.UnwatchDescriptor(signals);
    if (guard != nullptr) guard->StopListening();
    if (!closed && frame) {
      closed = true;
      model.FormClose();
    }
    if (frame) frame->Destroy();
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
