// wxWidgets started once for the process: by the first dialog asked for on the display (the
// program's first-launch question comes before any window) or by the window that runs first.
#pragma once

namespace kovra {

// True when the process has a display to show windows on.
bool HasDisplay();
// Starts wxWidgets when it does not run yet; true when it runs.
bool StartWx();
// Ends wxWidgets once the program's windows are gone (a later StartWx starts it again).
void EndWx();

}  // namespace kovra
