// The program itself as a server on the display: started with a settings file, it shows its
// window, and a stop signal closes it in order (the exchange stopped, the settings written) and
// ends it cleanly, nothing used after the loop it ran on is gone.
#include <gtest/gtest.h>

#include "support/running_program.h"
#include "screen_capture.h"
#include "support/temp_folder.h"

namespace kovra::testing {
namespace {

TEST(ServerProgramTest, AStopSignalClosesTheShownWindowAndEndsTheProgramCleanly) {
  TempFolder folder;
  ASSERT_TRUE(folder.ok());
  folder.Write("server/Kovra.ini", "");
  Program program({folder.Native("server/Kovra.ini")}, Program::Launch{KOVRA_PROGRAM, folder.Native("config"), true, {}});
  ASSERT_GT(program.pid(), 0);
  const bool shown = program.WaitUntil([&] { return ProcessShowsWindow(program.pid()); }, 90000);
  EXPECT_TRUE(shown) << program.output();
  program.Signal(SIGTERM);
  ASSERT_TRUE(program.WaitForEnd(90000)) << program.output();
  EXPECT_TRUE(program.ExitedCleanly()) << program.output();
  EXPECT_NE(program.output().find("Stop requested"), std::string::npos) << program.output();
  EXPECT_NE(program.output().find("Shutdown completed."), std::string::npos) << program.output();
}

}  // namespace
}  // namespace kovra::testing
