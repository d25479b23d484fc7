// The client program on a display: wxWidgets started, the client window's frame shown, the loop
// run until the window closes; a later start for the same settings file brings it to the front.
#pragma once

namespace kovra {

class InstanceGuard;

// False (nothing started) when the process has no display. The guard (or null) holds the lock of
// the client's settings file; the window listens on it while it runs.
bool RunClientOnDisplay(InstanceGuard* guard);

}  // namespace kovra
