// The client program on a display: wxWidgets started, the client window's frame shown, the loop
// run until the window closes.
#pragma once

namespace kovra {

// False (nothing started) when the process has no display.
bool RunClientOnDisplay();

}  // namespace kovra
