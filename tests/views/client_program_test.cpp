// The program itself as a client on the display: SIGTERM, even while the first-launch dialog waits
// for the user, and SIGINT end it as closing its window does (the settings file written, the
// pages' temporary folder emptied), and the next start reads the settings written.
#include <gtest/gtest.h>

#include <regex>

#include "program_process.h"
#include "screen_capture.h"
#include "support/temp_folder.h"

namespace kovra::testing {
namespace {

TEST(ClientProgramTest, StopSignalsEndTheWindowedClientWithItsSettingsWrittenAndReadAgain) {
  TempFolder folder;
  ASSERT_TRUE(folder.ok());
  const std::string settings = "Shop-Client.ini";
  const struct {
    int signal;
    const char* name;
  } runs[] = {{SIGTERM, "SIGTERM at the first launch"}, {SIGINT, "SIGINT"}};
  for (const auto& run : runs) {
    SCOPED_TRACE(run.name);
    folder.Write("Shop-Client/Temp/stale.html", "<p>a page of the last run</p>");
    ProgramProcess program({folder.Native(settings)}, folder.Native("config"));
    ASSERT_GT(program.Pid(), 0);
    ASSERT_TRUE(program.WaitFor([&] { return ProcessShowsWindow(program.Pid()); }, 90)) << program.Output();
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // the first show (and its dialog) is up
    program.Signal(run.signal);
    ASSERT_TRUE(program.WaitForEnd(60)) << program.Output();
    EXPECT_TRUE(program.ExitedCleanly()) << program.Output();
    EXPECT_NE(program.Output().find("Stop requested"), std::string::npos) << program.Output();
    ASSERT_TRUE(folder.Exists(settings));
    const std::string written = folder.Read(settings);
    EXPECT_NE(written.find("[Setting]\r\n"), std::string::npos) << written;
    EXPECT_NE(written.find("[Bases]\r\n"), std::string::npos) << written;
    EXPECT_FALSE(folder.Exists("Shop-Client/Temp/stale.html")) << "the temporary pages are removed as on close";
    if (run.signal == SIGTERM) {
      // The user's own edit of the file, which the next start must read and keep.
      const std::string edited = std::regex_replace(written, std::regex("EditZoomFactor=[0-9]*"), "EditZoomFactor=125");
      ASSERT_NE(edited, written);
      folder.Write(settings, edited);
    } else {
      EXPECT_NE(written.find("EditZoomFactor=125\r\n"), std::string::npos) << written;
    }
  }
}

}  // namespace
}  // namespace kovra::testing
