// The desktop of a program with a display: message boxes, the input prompt, the file and folder
// dialogs, the clipboard and modal windows over wxWidgets. A modal window with a view of its own
// (the debug window, the base properties dialog) is shown by that view; any other is run as the
// headless desktop runs it. The first dialog starts wxWidgets when nothing did yet; where it cannot
// start, every dialog takes the headless desktop's default answer.
#pragma once
#include "platform/desktop.h"

namespace kovra {

class WxDesktop : public HeadlessDesktop {
 public:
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
