// Starting and ending headless Chromium for the browser tests.
#include "support/headless_browser.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

extern char** environ;

namespace kovra::testing {

std::string HeadlessBrowser::FindChromium() {
  const char* path = std::getenv("PATH");
  const std::string folders = path != nullptr ? path : "/usr/bin:/bin";
  for (const char* name : {"chromium", "chromium-browser"}) {
    size_t at = 0;
    while (at <= folders.size()) {
      size_t end = folders.find(':', at);
      if (end == std::string::npos) end = folders.size();
      const std::string candidate = folders.substr(at, end - at) + "/" + name;
      if (end > at && access(candidate.c_str(), X_OK) == 0) return candidate;
      at = end + 1;
    }
  }
  return "";
}

HeadlessBrowser::HeadlessBrowser(const std::string& url) {
  const std::string program = FindChromium();
  if (program.empty()) {
    error_ = "chromium is not installed (scripts/install-deps installs it)";
    return;
  }
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/kovra-chromium-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) {
    error_ = std::string("cannot make a profile folder: ") + std::strerror(errno);
    return;
  }
  profile_ = pattern;
  const std::vector<std::string> arguments = {
      program,
      "--headless",
      "--no-sandbox",
      "--disable-gpu",
      "--disable-quic",
      "--no-first-run",
      "--no-default-browser-check",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
      "--disable-extensions",
      "--disable-dev-shm-usage",
      "--mute-audio",
      "--user-data-dir=" + profile_,
      url,
  };
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // A process group of its own, so the browser's helper processes end with it.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);
  // The browser's helper processes become this process's children when their parents end, so
  // the destructor can reap every one of them.
  prctl(PR_SET_CHILD_SUBREAPER, 1);
  pid_t pid = -1;
  const int failed = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) {
    error_ = "cannot start " + program + ": " + std::strerror(failed);
    return;
  }
  pid_ = pid;
}

bool HeadlessBrowser::Running() {
  if (pid_ <= 0 || reaped_) return false;
  int status = 0;
  if (waitpid(pid_, &status, WNOHANG) == pid_) {
    reaped_ = true;
    return false;
  }
  return true;
}

HeadlessBrowser::~HeadlessBrowser() {
  if (pid_ > 0) {
    // The group id is the browser's own pid: only the processes this test started.
    kill(-pid_, SIGKILL);
    // Reap the whole group: the browser, then its helpers as they come to this process.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      int status = 0;
      const pid_t reaped = waitpid(-pid_, &status, WNOHANG);
      if (reaped < 0) break;  // no child of the group is left
      if (reaped == 0) {
        kill(-pid_, SIGKILL);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    }
  }
  if (!profile_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(profile_, ignored);
  }
}

}  // namespace kovra::testing
