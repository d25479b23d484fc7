// The stop signals watched on the loop of a program with a display.
#include "views/stop_signals.h"

#include <unistd.h>

#include "runtime/message_log.h"
#include "server/program_entry.h"

namespace kovra {

int WatchStopSignals(EventLoop& loop, std::function<void()> onStop) {
  const int signals = CatchStopSignals();
  if (signals < 0) return -1;
  loop.WatchDescriptor(signals, [signals, onStop = std::move(onStop)] {
    char bytes[16];
    while (read(signals, bytes, sizeof bytes) > 0) {
    }
    LogMessage(u"Stop requested");
    onStop();
  });
  return signals;
}

}  // namespace kovra
