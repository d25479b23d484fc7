// The program: hands its arguments to the entry, with the sample library it serves on its first
// run when it was built beside one, and the window views for a display.
#include <string>
#include <vector>

#include "runtime/heap_pages.h"
#include "server/program_entry.h"
#include "views/client_program.h"
#include "views/server_program.h"
#include "views/wx_desktop.h"
#include "views/wx_start.h"

int main(int argc, char** argv) {
  kovra::StartWithLargeHeapPages(argv);
  kovra::ProgramOptions options;
#ifdef KOVRA_SAMPLE_LIBRARY
  options.sampleLibrary = kovra::Utf8ToAStr(KOVRA_SAMPLE_LIBRARY);
#endif
  options.runClientOnDisplay = kovra::RunClientOnDisplay;
  options.runServerOnDisplay = kovra::RunServerOnDisplay;
  // With a display, what the program asks before any window shows (the first launch) is a dialog.
  kovra::WxDesktop desktop;
  if (kovra::HasDisplay()) kovra::SetCurrentDesktop(&desktop);
  const int code = kovra::RunProgram(std::vector<std::string>(argv, argv + argc), options);
  kovra::SetCurrentDesktop(nullptr);
  kovra::EndWx();
  return code;
}
