// What the windows ask of the desktop: message boxes, the input prompt, the file and folder
// dialogs, modal runs of a window, the clipboard and the screen's resolution.
//
// `Desktop` is the interface; the program has one current desktop. Until a display-backed one
// is set, the current desktop is the headless one: every dialog takes its default answer and
// says so in the message log, so a program without a display never waits for a user.
#pragma once
#include "platform/controls.h"

namespace kovra {

class Window;

enum class MessageButtons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel, AbortRetryIgnore };
enum class MessageIcon { None, Information, Warning, Error, Question };

// The buttons of a message box in the order they are shown.
std::vector<DialogResult> ButtonsOf(MessageButtons buttons);
// The English caption of a result's button ("OK", "Cancel", "Yes" ...).
AStr ResultName(DialogResult result);

struct FileDialogOptions {
  AStr title;
  AStr folder;    // where the dialog starts
  AStr fileName;  // the name filled in
  // Pairs of a caption and a mask joined by "|": "(*.cry)|*.cry|(*.*)|*.*".
  AStr filter;
};

class Desktop {
 public:
  virtual ~Desktop() = default;

  // A message box; defaultButton is the position (from 0) of the button Enter presses.
  virtual DialogResult MessageBox(AStrView text, AStrView caption, MessageButtons buttons, MessageIcon icon,
                                  int defaultButton = 0) = 0;
  // A prompt for one line of text, filled with `value`. True (and the typed text in `value`) on
  // OK; false, with `value` unchanged, on cancel.
  virtual bool InputQuery(AStrView caption, AStrView prompt, AStr& value) = 0;
  // The full path chosen; empty when cancelled.
  virtual AStr OpenFile(const FileDialogOptions& options) = 0;
  virtual AStr SaveFile(const FileDialogOptions& options) = 0;
  // The folder chosen; empty when cancelled.
  virtual AStr SelectFolder(AStrView title, AStrView startFolder) = 0;
  // Shows the window and waits until its modal result is set; hides it again and gives the
  // result. Called by Window::ShowModal.
  virtual DialogResult RunModal(Window& window) = 0;
  virtual void SetClipboardText(AStrView text) = 0;
  virtual AStr ClipboardText() = 0;
  // Pixels per inch of the first monitor; 0 when there is no monitor.
  virtual int ScreenPixelsPerInch() = 0;
};

// The desktop of a program without a display.
// - A message box answers with its default button.
// - The input prompt, the file dialogs and the folder dialog are cancelled.
// - A modal window is shown (its OnShow runs, and may set the result), then closed with the
//   result it has by then, or Cancel.
// Each logs one line saying what was asked and what it answered. The clipboard is kept in memory;
// there is no monitor.
class HeadlessDesktop : public Desktop {
 public:
  DialogResult MessageBox(AStrView text, AStrView caption, MessageButtons buttons, MessageIcon icon,
                          int defaultButton = 0) override;
  bool InputQuery(AStrView caption, AStrView prompt, AStr& value) override;
  AStr OpenFile(const FileDialogOptions& options) override;
  AStr SaveFile(const FileDialogOptions& options) override;
  AStr SelectFolder(AStrView title, AStrView startFolder) override;
  DialogResult RunModal(Window& window) override;
  void SetClipboardText(AStrView text) override { clipboard_ = AStr(text); }
  AStr ClipboardText() override { return clipboard_; }
  int ScreenPixelsPerInch() override { return 0; }

 private:
  AStr clipboard_;
};

// The current desktop (the headless one until another is set). Setting nullptr goes back to
// the headless one. The caller keeps the desktop it sets alive while it is current.
Desktop& CurrentDesktop();
void SetCurrentDesktop(Desktop* desktop);

}  // namespace kovra
