// The program itself as a client, on the display and without one: SIGTERM, even while the
// first-launch dialog waits for the user, and SIGINT end it as closing its window does (the
// settings file written, the pages' temporary folder emptied), and the next start reads the
// settings written.
#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <thread>

#include "support/running_program.h"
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
    bool display;
    const char* name;
  } runs[] = {{SIGTERM, true, "SIGTERM at the first launch"},
              {SIGINT, true, "SIGINT"},
              {SIGTERM, false, "SIGTERM without a display"}};
  for (const auto& run : runs) {
    SCOPED_TRACE(run.name);
    folder.Write("Shop-Client/Temp/stale.html", "<p>a page of the last run</p>");
    Program program({folder.Native(settings)}, Program::Launch{KOVRA_PROGRAM, folder.Native("config"), run.display, {}});
    ASSERT_GT(program.pid(), 0);
    if (run.display) {
      ASSERT_TRUE(program.WaitUntil([&] { return ProcessShowsWindow(program.pid()); }, 90000)) << program.output();
      std::this_thread::sleep_for(std::chrono::milliseconds(1000));  // the first show (and its dialog) is up
    } else {
      ASSERT_TRUE(program.WaitUntil(
          [&] { return program.output().find("runs without a display") != std::string::npos; }, 30000))
          << program.output();
    }
    program.Signal(run.signal);
    ASSERT_TRUE(program.WaitForEnd(60000)) << program.output();
    EXPECT_TRUE(program.ExitedCleanly()) << program.output();
    EXPECT_NE(program.output().find("Stop requested"), std::string::npos) << program.output();
    ASSERT_TRUE(folder.Exists(settings));
    const std::string written = folder.Read(settings);
    EXPECT_NE(written.find("[Setting]\r\n"), std::string::npos) << written;
    EXPECT_NE(written.find("[Bases]\r\n"), std::string::npos) << written;
    EXPECT_FALSE(folder.Exists("Shop-Client/Temp/stale.html")) << "the temporary pages are removed as on close";
    if (&run == &runs[0]) {
      // The user's own edit of the file, which the next start must read and keep.
      const std::string edited = std::regex_replace(written, std::regex("EditZoomFactor=[0-9]*"), "EditZoomFactor=125");
      ASSERT_NE(edited, written);
      folder.Write(settings, edited);
    } else {
      EXPECT_NE(written.find("EditZoomFactor=125\r\n"), std::string::npos) << written;
    }
    EXPECT_FALSE(run.display && program.output().find("runs without a display") != std::string::npos)
        << program.output();
  }
}

// The client started on the display writes no toolkit warning while it lays out and shows its
// window and first page.
TEST(ClientProgramTest, StartingTheClientWritesNoToolkitWarning) {
  TempFolder folder;
  ASSERT_TRUE(folder.ok());
  folder.Write("Shop-Client.ini", "site\r\n[Bases]\r\nq=Menu,Guest,,0,,Local\r\n");
  Program program({folder.Native("Shop-Client.ini")}, Program::Launch{KOVRA_PROGRAM, folder.Native("config"), true, {}});
  ASSERT_GT(program.pid(), 0);
  ASSERT_TRUE(program.WaitUntil([&] { return ProcessShowsWindow(program.pid()); }, 90000)) << program.output();
  program.WaitUntil([] { return false; }, 3000);  // the first page is shown meanwhile
  program.Signal(SIGTERM);
  ASSERT_TRUE(program.WaitForEnd(60000)) << program.output();
  EXPECT_EQ(program.output().find("Gtk-CRITICAL"), std::string::npos) << program.output();
  EXPECT_EQ(program.output().find("Gtk-WARNING"), std::string::npos) << program.output();
}

}  // namespace
}  // namespace kovra::testing
