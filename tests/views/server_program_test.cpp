// The program itself as a server on the display: started with a settings file, it shows its
// window, and a stop signal closes it in order (the exchange stopped, the settings written) and
// ends it cleanly, nothing used after the loop it ran on is gone; neither its start nor the
// exchange launched from its window writes a toolkit warning or debug line.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wx/display.h>

#include <string>
#include <vector>

#include "support/running_program.h"
#include "screen_capture.h"
#include "server_desktop_probe.h"
#include "support/temp_folder.h"

namespace kovra::testing {
namespace {

TEST(ServerProgramTest, AStopSignalClosesTheShownWindowAndEndsTheProgramCleanly) {
  TempFolder folder;
  ASSERT_TRUE(folder.ok());
  folder.Write("server/Kovra.ini", "");
  Program program({folder.Native("server/Kovra.ini")}, Program::Launch{KOVRA_PROGRAM, folder.Native("config"), true, {}});
  ASSERT_GT(program.pid(), 0);
  const bool shown = program.WaitUntil([&] { return ProcessShowsWindow(program.pid()); }, kPatienceMs);
  EXPECT_TRUE(shown) << program.output();
  program.Signal(SIGTERM);
  ASSERT_TRUE(program.WaitForEnd(kPatienceMs)) << program.output();
  EXPECT_TRUE(program.ExitedCleanly()) << program.output();
  EXPECT_NE(program.output().find("Stop requested"), std::string::npos) << program.output();
  EXPECT_NE(program.output().find("Shutdown completed."), std::string::npos) << program.output();
}

// The lines of the output that the toolkit or the widget library writes for its developers.
std::string ToolkitLines(const std::string& output) {
  return ToolkitWarnings(output) + LinesHolding(output, {"Debug:"});
}

// The window of the first run opens, the user launches the exchange from the keyboard (the
// check box stands before the pages) and sizes the window down to its least and up again;
// nothing of it is a toolkit warning or a debug line.
TEST(ServerProgramTest, TheWindowOpensAndLaunchesTheExchangeWithoutToolkitWarningsOrDebugLines) {
  TempFolder folder;
  ASSERT_TRUE(folder.ok());
  folder.Write("server/Kovra.ini", "");
  Program program({folder.Native("server/Kovra.ini")}, Program::Launch{KOVRA_PROGRAM, folder.Native("config"), true, {}});
  ASSERT_GT(program.pid(), 0);
  std::string window;
  ASSERT_TRUE(program.WaitUntil(
      [&] {
        window = XDo({"search", "--onlyvisible", "--pid", std::to_string(program.pid())});
        return !window.empty();
      },
      kPatienceMs))
      << program.output();
  window = window.substr(0, window.find('\n'));
  // The keys go to the window under the pointer, which also holds the keyboard focus.
  const std::string shape = XDo({"getwindowgeometry", "--shell", window});
  int x = 0, y = 0;
  ASSERT_EQ(sscanf(shape.c_str() + shape.find("X="), "X=%d\nY=%d", &x, &y), 2) << shape;
  XDo({"mousemove", std::to_string(x + 400), std::to_string(y + 300)});
  const std::string started = "Only in-app sharing is enabled";
  EXPECT_EQ(program.output().find(started), std::string::npos) << "the exchange waits for the user";
  // Shift+Tab from the pages reaches "Launch an exchange"; Space ticks it. A machine slow to
  // give the window its focus gets the keys again until the exchange starts.
  const bool launched = program.WaitUntil(
      [&] {
        XDo({"windowfocus", window});
        XDo({"key", "shift+Tab", "space"});
        return program.WaitUntil([&] { return program.output().find(started) != std::string::npos; }, 10000);
      },
      kPatienceMs);
  EXPECT_TRUE(launched) << program.output();
  // Made as small as the window manager lets it (the window's least size), then 800x600.
  for (const auto& [width, height] : {std::pair{"300", "200"}, std::pair{"800", "600"}}) {
    const std::string before = XDo({"getwindowgeometry", window});
    XDo({"windowsize", window, width, height});
    EXPECT_TRUE(program.WaitUntil([&] { return XDo({"getwindowgeometry", window}) != before; }, kPatienceMs)) << before;
  }
  // What the last size brings is drawn (and any warning of it written).
  CaptureSettled(FrameOnScreen(std::stoul(window)));
  program.Signal(SIGTERM);
  ASSERT_TRUE(program.WaitForEnd(kPatienceMs)) << program.output();
  EXPECT_TRUE(program.ExitedCleanly()) << program.output();
  EXPECT_EQ(ToolkitLines(program.output()), "") << program.output();
}

// On a screen of 640 x 480 under a window manager the window opens on the screen, title bar and
// all, and a user's tool makes it 600 pixels wide: it takes that width.
TEST(ServerProgramOn640x480Screen, TheWindowFitsTheScreenAndIsMadeNarrowerThanIt) {
  const wxRect screen = wxDisplay(0U).GetGeometry();
  if (screen != wxRect(0, 0, 640, 480)) GTEST_SKIP() << "not a 640x480 screen";
  TempFolder folder;
  ASSERT_TRUE(folder.ok());
  folder.Write("server/Kovra.ini", "");
  Program program({folder.Native("server/Kovra.ini")}, Program::Launch{KOVRA_PROGRAM, folder.Native("config"), true, {}});
  ASSERT_GT(program.pid(), 0);
  std::string found;
  ASSERT_TRUE(program.WaitUntil(
      [&] {
        found = XDo({"search", "--onlyvisible", "--pid", std::to_string(program.pid())});
        return !found.empty() && !FrameOnScreen(std::stoul(found)).IsEmpty();
      },
      kPatienceMs))
      << program.output();
  const unsigned long window = std::stoul(found);
  // Where the window manager leaves it once it has placed it.
  const wxRect opened = FrameSettled(window);
  EXPECT_TRUE(screen.Contains(opened)) << "opened beyond the screen: " << opened.x << "," << opened.y << ","
                                       << opened.width << "," << opened.height;
  // Asked again until it is taken: the window may still be placing itself where it opens.
  wxRect frame;
  EXPECT_TRUE(program.WaitUntil(
      [&] {
        XDo({"windowsize", std::to_string(window), "600", "420"});
        program.WaitUntil([] { return false; }, 200);
        frame = FrameOnScreen(window);
        return XDo({"getwindowgeometry", std::to_string(window)}).find("Geometry: 600x") != std::string::npos;
      },
      kPatienceMs))
      << XDo({"getwindowgeometry", std::to_string(window)});
  EXPECT_LE(frame.width, 640);
  EXPECT_TRUE(screen.Contains(frame)) << frame.x << "," << frame.y << "," << frame.width << "," << frame.height;
  program.Signal(SIGTERM);
  ASSERT_TRUE(program.WaitForEnd(kPatienceMs)) << program.output();
  EXPECT_TRUE(program.ExitedCleanly()) << program.output();
}

}  // namespace
}  // namespace kovra::testing
