// Starting other programs and opening files, folders and addresses with the desktop's own
// handler. A program is always started from an argument vector, never through a command
// interpreter, so no text given to it can change what runs.
//
// A started program inherits only standard input, output and error: every other descriptor of
// this process (the settings lock, sockets, open files) is closed in it, whether or not it was
// opened close-on-exec. A program that is not waited for is never left as a zombie: it runs as
// a grandchild that the system adopts and reaps.
#pragma once
#include <functional>
#include <vector>

#include "runtime/astr.h"

namespace kovra {

struct ProgramRun {
  bool started = false;  // the program was found and started
  int exitCode = -1;     // when waited for: its exit code, or 128 + the signal that ended it
  AStr error;            // why it was not started (or not waited for)
};

class Shell {
 public:
  // Starts argv[0] (looked up on PATH when it holds no "/") with argv as its whole argument
  // vector. With waitForExit the call returns when the program ends, with its exit code.
  static ProgramRun Start(const std::vector<AStr>& argv, bool waitForExit = false);
  // Opens a file, folder or address with xdg-open, without waiting.
  static ProgramRun Open(AStrView target);

  // A stand-in for the system: while set, every Start (and so every Open) goes to it instead of
  // starting anything. Tests record what the program would start; null goes back to the system.
  using Recorder = std::function<ProgramRun(const std::vector<AStr>& argv, bool waitForExit)>;
  static void SetRecorder(Recorder recorder);
};

}  // namespace kovra
