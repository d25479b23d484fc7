// The program: hands its arguments to the entry, with the sample library it serves on its first
// run when it was built beside one, and the window views for a display.
#include <string>
#include <vector>

#include "server/program_entry.h"
#include "views/client_program.h"
#include "views/server_program.h"

int main(int argc, char** argv) {
  kovra::ProgramOptions options;
#ifdef KOVRA_SAMPLE_LIBRARY
  options.sampleLibrary = kovra::Utf8ToAStr(KOVRA_SAMPLE_LIBRARY);
#endif
  options.runClientOnDisplay = kovra::RunClientOnDisplay;
  options.runServerOnDisplay = kovra::RunServerOnDisplay;
  return kovra::RunProgram(std::vector<std::string>(argv, argv + argc), options);
}
