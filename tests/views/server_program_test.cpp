// The program itself as a server on the display: started with a settings file, it shows its
// window, and a stop signal closes it in order (the exchange stopped, the settings written) and
// ends it cleanly, nothing used after the loop it ran on is gone.
#include <gtest/gtest.h>

#include "program_process.h"
#include "screen_capture.h"
#include "support/temp_folder.h"

namespace kovra::testing {
namespace {

TEST(ServerProgramTest, AStopSignalClosesTheShownWindowAndEndsTheProgramCleanly) {
  TempFolder folder;
  ASSERT_TRUE(folder.ok());
  folder.Write("server/Kovra.ini", "");
  ProgramProcess program({folder.Native("server/Kovra.ini")}, folder.Native("config"));
  ASSERT_GT(program.Pid(), 0);
  const bool shown = program.WaitFor([&] { return ProcessShowsWindow(program.Pid()); }, 90);
  EXPECT_TRUE(shown) << program.Output();
  program.Signal(SIGTERM);
  ASSERT_TRUE(program.WaitForEnd(90)) << program.Output();
  EXPECT_TRUE(program.ExitedCleanly()) << program.Output();
  EXPECT_NE(program.Output().find("Stop requested"), std::string::npos) << program.Output();
  EXPECT_NE(program.Output().find("Shutdown completed."), std::string::npos) << program.Output();
}

}  // namespace
}  // namespace kovra::testing
