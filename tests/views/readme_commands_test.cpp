// The README's two commands as a new user types them in the repository's folder: "./run.sh" starts
// the server headless on its first run, and "./run.sh build/release/kovra-Client.ini" starts the
// client on the file that run wrote, named by a path relative to that folder. The program lies in
// build/release/ as run.sh builds it and starts in the folder the command was typed in; the
// client window, on the display, shows the server's menu page through the shared folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <wx/gdicmn.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "screen_capture.h"
#include "support/running_program.h"
#include "support/temp_folder.h"

namespace kovra::testing {
namespace {

// The text of every page file in the folder (the pages the client has written and shows).
std::string PageFiles(const std::string& folder) {
  std::string pages;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    if (entry.path().extension() != ".html") continue;
    std::ifstream file(entry.path(), std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    pages += text.str();
  }
  return pages;
}

TEST(ReadmeCommands, TheClientCommandWithItsRelativePathReachesTheMenu) {
  TempFolder folder;
  ASSERT_TRUE(folder.ok());
  // The repository's folder, with the program where run.sh builds it (a link to the built one
  // when the file system allows one).
  folder.MakeFolder("repo/build/release");
  const std::string repo = folder.Native("repo");
  const std::string program = folder.Native("repo/build/release/kovra");
  std::error_code error;
  std::filesystem::create_hard_link(KOVRA_PROGRAM, program, error);
  if (error) std::filesystem::copy_file(KOVRA_PROGRAM, program, error);
  ASSERT_FALSE(error) << error.message();
  const std::string config = folder.Native("config");

  // "./run.sh": the server, headless, on its first run.
  Program server({}, Program::Launch{program, config, false, repo});
  ASSERT_TRUE(server.WaitFor(kServingText, kPatienceMs)) << server.output();
  EXPECT_EQ(server.output().find("right-click"), std::string::npos) << "no window hints in a headless log";
  ASSERT_TRUE(folder.Exists("repo/build/release/kovra-Client.ini")) << server.output();

  // "./run.sh build/release/kovra-Client.ini", on the display.
  Program client({"build/release/kovra-Client.ini"}, Program::Launch{program, config, true, repo});
  ASSERT_GT(client.pid(), 0);
  const std::string pages = folder.Native("repo/build/release/kovra-Client/Temp");
  std::string shown;
  const bool menu = client.WaitUntil(
      [&] {
        shown = PageFiles(pages);
        return shown.find("q=Dir.") != std::string::npos;
      },
      kPatienceMs);
  EXPECT_TRUE(menu) << client.output() << "\n" << server.output();
  EXPECT_TRUE(client.WaitUntil([&] { return ProcessShowsWindow(client.pid()); }, kPatienceMs));
  // What the display shows once it is drawn: the client window with the menu page.
  EXPECT_TRUE(SaveScreenshot(CaptureSettled(wxRect(wxPoint(0, 0), wxGetDisplaySize())), "readme_client_command.png"));
  // The file named was the one read: no first launch, no file beside the program's folder.
  EXPECT_EQ(client.output().find("First launch"), std::string::npos) << client.output();
  EXPECT_FALSE(folder.Exists("repo/build/release/build"));

  client.Signal(SIGTERM);
  EXPECT_TRUE(client.WaitForEnd(kPatienceMs)) << client.output();
  EXPECT_TRUE(client.ExitedCleanly()) << client.output();
  server.Signal(SIGTERM);
  EXPECT_TRUE(server.WaitForEnd(kPatienceMs)) << server.output();
  EXPECT_TRUE(server.ExitedCleanly()) << server.output();
}

}  // namespace
}  // namespace kovra::testing
