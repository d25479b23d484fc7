// The program itself as a client, on the display and without one: SIGTERM, even while the
// first-launch dialog waits for the user, and SIGINT end it as closing its window does (the
// settings file written, the pages' temporary folder emptied), and the next start reads the
// settings written.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "support/running_program.h"
#include "screen_capture.h"
#include "server_desktop_probe.h"
#include "support/temp_folder.h"

namespace kovra::testing {
namespace {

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

// True once the folder holds a page file (a page the client wrote to show).
bool HoldsPageFile(const std::string& folder) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    if (entry.path().extension() == ".html") return true;
  }
  return false;
}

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
      // The window and the dialog of its first show (the settings file lists no base).
      ASSERT_TRUE(program.WaitUntil([&] { return ShownWindowsOf(program.pid()).size() >= 2; }, kPatienceMs))
          << program.output();
    } else {
      ASSERT_TRUE(program.WaitUntil(
          [&] { return program.output().find("runs without a display") != std::string::npos; }, kPatienceMs))
          << program.output();
    }
    program.Signal(run.signal);
    ASSERT_TRUE(program.WaitForEnd(kPatienceMs)) << program.output();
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
  ASSERT_TRUE(program.WaitUntil([&] { return ProcessShowsWindow(program.pid()); }, kPatienceMs)) << program.output();
  // The first page written and the window drawn with it.
  ASSERT_TRUE(program.WaitUntil([&] { return HoldsPageFile(folder.Native("Shop-Client/Temp")); }, kPatienceMs))
      << program.output();
  const std::vector<unsigned long> shown = ShownWindowsOf(program.pid());
  ASSERT_FALSE(shown.empty());
  CaptureSettled(GeometryOf(shown.front()));
  program.Signal(SIGTERM);
  ASSERT_TRUE(program.WaitForEnd(kPatienceMs)) << program.output();
  EXPECT_EQ(program.output().find("Gtk-CRITICAL"), std::string::npos) << program.output();
  EXPECT_EQ(program.output().find("Gtk-WARNING"), std::string::npos) << program.output();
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
  ASSERT_TRUE(program.WaitUntil([&] { return ShownWindowsOf(program.pid()).size() == 2; }, kPatienceMs))
      << program.output();
  // The window and its dialog where the window manager leaves them: the dialog is the smaller one.
  std::vector<unsigned long> shown = ShownWindowsOf(program.pid());
  ASSERT_EQ(shown.size(), 2u);
  wxRect window, dialog;
  int alike = 0;
  ASSERT_TRUE(program.WaitUntil(
      [&] {
        const wxRect first = GeometryOf(shown[0]);
        const wxRect second = GeometryOf(shown[1]);
        alike = first == window && second == dialog && !first.IsEmpty() ? alike + 1 : 0;
        window = first;
        dialog = second;
        program.WaitUntil([] { return false; }, 100);
        return alike >= 3;
      },
      kPatienceMs));
  if (dialog.GetWidth() * dialog.GetHeight() > window.GetWidth() * window.GetHeight()) std::swap(window, dialog);
  unsigned long windowId = shown[0];
  if (GeometryOf(windowId) != window) windowId = shown[1];
  const wxRect area = wxRect(dialog).Intersect(window);
  ASSERT_FALSE(area.IsEmpty()) << "the dialog stands over the window";
  const wxImage dialogShown = CaptureSettled(area);

  XDo({"key", "Escape"});
  ASSERT_TRUE(program.WaitUntil([&] { return ShownWindowsOf(program.pid()).size() == 1; }, kPatienceMs))
      << "the dialog stayed";
  const wxImage left = CaptureSettled(area);
  SaveScreenshot(left, "client_program_first_launch_after_esc.png");
  // Laid out again (one pixel wider, then as it was), the window draws all of itself anew.
  for (const int width : {window.GetWidth() + 1, window.GetWidth()}) {
    XDo({"windowsize", std::to_string(windowId), std::to_string(width), std::to_string(window.GetHeight())});
    EXPECT_TRUE(program.WaitUntil([&] { return GeometryOf(windowId).GetWidth() == width; }, kPatienceMs));
  }
  const wxImage redrawn = CaptureSettled(area);
  EXPECT_LT(DifferingShare(left, redrawn), 0.01) << "parts of the dialog stay painted";
  EXPECT_GT(DifferingShare(dialogShown, redrawn), 0.2) << "the dialog was seen there";
  program.Signal(SIGTERM);
  ASSERT_TRUE(program.WaitForEnd(kPatienceMs)) << program.output();
}

}  // namespace
}  // namespace kovra::testing
