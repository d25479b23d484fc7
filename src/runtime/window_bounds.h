// Saving and restoring a window's bounds as a settings text: "wsMaximized" or
// "left,top,width,height". Windows are plain data here; the screen is a fixed setting.
#pragma once

#include "runtime/astr.h"

namespace kovra {

// Position and size of a window in pixels, and whether it is maximised.
struct WindowBounds {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  bool maximized = false;
};

// Width in pixels of the one screen that windows are kept on; 0 or less: no screen, and
// RestoreFormBounds changes nothing.
extern int ScreenWidth;

// "wsMaximized" for a maximised window, else left, top, width and height joined by ",".
AStr FormBoundsToString(const WindowBounds& window);
// Applies a FormBoundsToString text. "wsMaximized" maximises; otherwise the first four
// comma-separated parts set left, top, width and height, a part that is no whole number keeping
// the current value. A negative left, or one at which the window would pass the screen's right
// edge, becomes 10; the top is never corrected. An empty text changes nothing.
void RestoreFormBounds(AStrView text, WindowBounds& window);

}  // namespace kovra
