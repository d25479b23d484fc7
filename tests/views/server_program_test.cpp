// The program itself as a server on the display: started with a settings file, it shows its
// window, and a stop signal closes it in order (the exchange stopped, the settings written) and
// ends it cleanly, nothing used after the loop it ran on is gone.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "screen_capture.h"
#include "support/temp_folder.h"

namespace kovra::testing {
namespace {

// The program's output so far, read without waiting.
void ReadAvailable(int fd, std::string& into) {
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) return;
    into.append(buffer, static_cast<size_t>(n));
  }
}

TEST(ServerProgramTest, AStopSignalClosesTheShownWindowAndEndsTheProgramCleanly) {
  TempFolder folder;
  ASSERT_TRUE(folder.ok());
  folder.Write("server/Kovra.ini", "");
  const std::string settings = folder.Native("server/Kovra.ini");
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    dup2(out[1], STDOUT_FILENO);
    dup2(out[1], STDERR_FILENO);
    close(out[0]);
    setenv("XDG_CONFIG_HOME", folder.Native("config").c_str(), 1);
    std::string program = KOVRA_PROGRAM;
    std::string path = settings;
    char* argv[] = {program.data(), path.data(), nullptr};
    execv(program.c_str(), argv);
    _exit(127);
  }
  close(out[1]);
  fcntl(out[0], F_SETFL, O_NONBLOCK);
  std::string output;
  const auto waitFor = [&](const std::function<bool()>& condition, int seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
      ReadAvailable(out[0], output);
      if (condition()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return condition();
  };

  const bool shown = waitFor([&] { return ProcessShowsWindow(pid); }, 90);
  EXPECT_TRUE(shown) << output;
  kill(pid, SIGTERM);
  int status = -1;
  const bool ended = waitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 90);
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  ReadAvailable(out[0], output);
  close(out[0]);
  ASSERT_TRUE(ended) << output;
  EXPECT_TRUE(WIFEXITED(status)) << output;
  EXPECT_EQ(WEXITSTATUS(status), 0) << output;
  EXPECT_NE(output.find("Stop requested"), std::string::npos) << output;
  EXPECT_NE(output.find("Shutdown completed."), std::string::npos) << output;
}

}  // namespace
}  // namespace kovra::testing
