// The desktop of a program with a display: message boxes, the input prompt, the file and folder
// dialogs, the clipboard, modal windows and the placing of windows on the screen over wxWidgets. A modal window with a view of its own
// (the debug window, the base properties dialog) is shown by that view; any other is run as the
// headless desktop runs it. The first dialog starts wxWidgets when nothing did yet; where it cannot
// start, every dialog takes the headless desktop's default answer.
#pragma once
#include "platform/desktop.h"
#include "runtime/window_bounds.h"

class wxButton;
class wxDialog;
class wxTopLevelWindow;

namespace kovra {

// Gives a top-level window that is about to be shown its saved bounds (its outer frame, the window
// manager's decorations included), kept inside the work area of the screen they lie on and never
// smaller than the window allows. A window manager places a new window where it likes; once it
// has, the window is moved back to those bounds. With `keepPlace` false only the size is given and
// the window stays where the window manager puts it (a window with no saved place).
void PlaceWindow(wxTopLevelWindow& window, const WindowBounds& bounds, bool keepPlace = true);
// The keys of a dialog as on any desktop: Esc presses the cancel button (closes the dialog when it
// has none, or that button is not shown), Enter presses the default button, unless the focus is on
// another button (which Enter presses itself) or in a text of several lines being edited.
void UseDialogKeys(wxDialog& dialog, wxButton* defaultButton, wxButton* cancelButton);

class WxDesktop : public HeadlessDesktop {
 public:
  // Once the toolkit runs, a close request that reaches one of its popup windows (a control's hint,
  // a menu) goes to the window the popup shows over: tools that close "the window of the program"
  // can find the hint first, and the toolkit would destroy its own hint window under it.
  WxDesktop();
  DialogResult MessageBox(AStrView text, AStrView caption, MessageButtons buttons, MessageIcon icon,
                          int defaultButton = 0) override;
  bool InputQuery(AStrView caption, AStrView prompt, AStr& value) override;
  AStr OpenFile(const FileDialogOptions& options) override;
  AStr SaveFile(const FileDialogOptions& options) override;
  AStr SelectFolder(AStrView title, AStrView startFolder) override;
  DialogResult RunModal(Window& window) override;
  void SetClipboardText(AStrView text) override;
  AStr ClipboardText() override;
  int ScreenPixelsPerInch() override;
};

}  // namespace kovra
