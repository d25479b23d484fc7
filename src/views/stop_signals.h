// SIGINT and SIGTERM for a program on the display: each wakes the loop, which logs
// "Stop requested" and asks the window to end as its own exit would.
#pragma once
#include <functional>

#include "platform/event_loop.h"

namespace kovra {

// Catches the stop signals and watches them on the loop; onStop runs once per wake-up. Gives the
// descriptor watched (to unwatch once the loop is over), or -1 when the signals cannot be caught.
int WatchStopSignals(EventLoop& loop, std::function<void()> onStop);

}  // namespace kovra
