// The headless desktop: default answers, each said in the message log; and the current desktop.
#include "platform/desktop.h"

#include "platform/window.h"
#include "runtime/message_log.h"

namespace kovra {

// Stands in for a screen by answering at once and logging each answer. Message boxes take a button
// from the list built here, whose order gives the default button's index its meaning. Input and
// file questions come back as cancelled: false or an empty string. Callers reach whichever desktop
// is set through CurrentDesktop, with the headless one as the fallback.
std::vector<DialogResult> ButtonsOf(MessageButtons buttons) {
  using R = DialogResult;
  switch (buttons) {
    case MessageButtons::Ok: return {R::Ok};
    case MessageButtons::OkCancel: return {R::Ok, R::Cancel};
    case MessageButtons::YesNo: return {R::Yes, R::No};
    case MessageButtons::YesNoCancel: return {R::Yes, R::No, R::Cancel};
    case MessageButtons::RetryCancel: return {R::Retry, R::Cancel};
    case MessageButtons::AbortRetryIgnore: return {R::Abort, R::Retry, R::Ignore};
  }
  // Reached only by a value outside the enum; it keeps the list from being empty, so MessageBox
  // can index it.
  return {R::Ok};
}

AStr ResultName(DialogResult result) {
  switch (result) {
    case DialogResult::None: return u"None";
    case DialogResult::Ok: return u"OK";
    case DialogResult::Cancel: return u"Cancel";
    case DialogResult::Yes: return u"Yes";
    case DialogResult::No: return u"No";
    case DialogResult::Abort: return u"Abort";
    case DialogResult::Retry: return u"Retry";
    case DialogResult::Ignore: return u"Ignore";
  }
  return u"None";
}

DialogResult HeadlessDesktop::MessageBox(AStrView text, AStrView, MessageButtons buttons, MessageIcon,
                                         int defaultButton) {
  const std::vector<DialogResult> shown = ButtonsOf(buttons);
  // For YesNo, index 1 answers No, while 2 is out of range and falls back to the first button,
  // Yes.
  const bool valid = defaultButton >= 0 && defaultButton < static_cast<int>(shown.size());
  const DialogResult answer = shown[valid ? static_cast<size_t>(defaultButton) : 0];
  LogMessageDetail(u"No display, the message is answered " + ResultName(answer), text);
  return answer;
}

bool HeadlessDesktop::InputQuery(AStrView caption, AStrView prompt, AStr&) {
  LogMessageDetail(u"No display, the input is cancelled", AStr(caption) + u" " + AStr(prompt));
  return false;
}

AStr HeadlessDesktop::OpenFile(const FileDialogOptions& options) {
  LogMessageDetail(u"No display, the choice of a file is cancelled", options.title);
  return AStr();
}

AStr HeadlessDesktop::SaveFile(const FileDialogOptions& options) {
  LogMessageDetail(u"No display, the choice of a file to save is cancelled", options.title);
  return AStr();
}

AStr HeadlessDesktop::SelectFolder(AStrView title, AStrView) {
  LogMessageDetail(u"No display, the choice of a folder is cancelled", title);
  return AStr();
}

DialogResult HeadlessDesktop::RunModal(Window& window) {
  window.Show();
  // Nothing waits for input: the result is whatever the window holds once Show returns.
  DialogResult result = window.ModalResult();
  // Callers therefore never receive None from here.
  if (result == DialogResult::None) result = DialogResult::Cancel;
  window.Hide();
  LogMessageDetail(u"No display, the window is closed with " + ResultName(result), window.Caption());
  return result;
}

namespace {
HeadlessDesktop g_headless;
Desktop* g_current = &g_headless;
}  // namespace

Desktop& CurrentDesktop() { return *g_current; }

// Null restores the headless desktop, so g_current can be dereferenced unchecked. The desktop is
// not owned and must live until it is replaced.
void SetCurrentDesktop(Desktop* desktop) { g_current = desktop != nullptr ? desktop : &g_headless; }

}  // namespace kovra
