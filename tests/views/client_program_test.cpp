// The program itself as a client, on the display and without one: SIGTERM, even while the
// first-launch dialog waits for the user, and SIGINT end it as closing its window does (the
// settings file written, the pages' temporary folder emptied), and the next start reads the
// settings written.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/running_program.h"
#include "screen_capture.h"
#include "server_desktop_probe.h"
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

// The screen rectangle of an X window (its frame left out), as xdotool reads it; empty when it
// cannot be read.
wxRect GeometryOf(unsigned long window) {
  const std::string text = XDo({"getwindowgeometry", std::to_string(window)});
  int x = 0, y = 0, width = 0, height = 0;
  const size_t position = text.find("Position: ");
  const size_t geometry = text.find("Geometry: ");
  if (position == std::string::npos || geometry == std::string::npos ||
      std::sscanf(text.c_str() + position, "Position: %d,%d", &x, &y) != 2 ||
      std::sscanf(text.c_str() + geometry, "Geometry: %dx%d", &width, &height) != 2) {
    return wxRect();
  }
  return wxRect(x, y, width, height);
}

// The first launch of the program on a display under a window manager, its web view drawing as
// it does for a user (composited, no switch of the tests' own): Esc on the dialog leaves nothing of
// the dialog painted; the area shows what the window draws when it lays itself out again.
TEST(ClientProgramTest, TheFirstLaunchDialogLeavesNothingPaintedAfterEsc) {
  TempFolder folder;
  ASSERT_TRUE(folder.ok());
  const char* compositing = std::getenv("WEBKIT_DISABLE_COMPOSITING_MODE");
  const std::string savedCompositing = compositing != nullptr ? compositing : "";
  unsetenv("WEBKIT_DISABLE_COMPOSITING_MODE");
  struct Restore {
    const char* had;
    std::string value;
    ~Restore() {
      if (had != nullptr) setenv("WEBKIT_DISABLE_COMPOSITING_MODE", value.c_str(), 1);
    }
  } restore{compositing, savedCompositing};
  Program program({folder.Native("Shop-Client.ini")}, Program::Launch{KOVRA_PROGRAM, folder.Native("config"), true, {}});
  ASSERT_GT(program.pid(), 0);
  ASSERT_TRUE(program.WaitUntil([&] { return ShownWindowsOf(program.pid()).size() == 2; }, 90000)) << program.output();
  program.WaitUntil([] { return false; }, 1500);  // both drawn
  // The window and its dialog: the dialog is the smaller one.
  std::vector<unsigned long> shown = ShownWindowsOf(program.pid());
  ASSERT_EQ(shown.size(), 2u);
  wxRect window = GeometryOf(shown[0]);
  wxRect dialog = GeometryOf(shown[1]);
  if (dialog.GetWidth() * dialog.GetHeight() > window.GetWidth() * window.GetHeight()) std::swap(window, dialog);
  unsigned long windowId = shown[0];
  if (GeometryOf(windowId) != window) windowId = shown[1];
  const wxRect area = wxRect(dialog).Intersect(window);
  ASSERT_FALSE(area.IsEmpty()) << "the dialog stands over the window";
  const wxImage dialogShown = CaptureScreen(area);

  XDo({"key", "Escape"});
  ASSERT_TRUE(program.WaitUntil([&] { return ShownWindowsOf(program.pid()).size() == 1; }, 10000)) << "the dialog stayed";
  program.WaitUntil([] { return false; }, 1500);
  const wxImage left = CaptureScreen(area);
  SaveScreenshot(left, "client_program_first_launch_after_esc.png");
  // Laid out again (one pixel wider, then as it was), the window draws all of itself anew.
  XDo({"windowsize", std::to_string(windowId), std::to_string(window.GetWidth() + 1), std::to_string(window.GetHeight())});
  program.WaitUntil([] { return false; }, 700);
  XDo({"windowsize", std::to_string(windowId), std::to_string(window.GetWidth()), std::to_string(window.GetHeight())});
  program.WaitUntil([] { return false; }, 1500);
  const wxImage redrawn = CaptureScreen(area);
  EXPECT_LT(DifferingShare(left, redrawn), 0.01) << "parts of the dialog stay painted";
  EXPECT_GT(DifferingShare(dialogShown, redrawn), 0.2) << "the dialog was seen there";
  program.Signal(SIGTERM);
  ASSERT_TRUE(program.WaitForEnd(60000)) << program.output();
}

}  // namespace
}  // namespace kovra::testing
