// What a clearing of a folder meets on a user's machine, made for tests: a program started from a
// file of the folder that still runs, and a folder the user cannot enter (for a test run by the
// superuser, whose capabilities would pass any permission, this thread sets those aside for a
// while, so it meets the permissions as their owner does).
#pragma once
#include <linux/capability.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

extern char** environ;

namespace kovra::testing {

// A copy of a small program at the path, started and running until the object goes: while it
// runs, its file cannot be opened for writing ("Text file busy").
class BusyProgram {
 public:
  explicit BusyProgram(const std::string& path) {
    std::error_code error;
    std::filesystem::copy_file("/bin/sleep", path, std::filesystem::copy_options::overwrite_existing, error);
    if (error) return;
    std::string program = path;
    std::string seconds = "600";
    char* argv[] = {program.data(), seconds.data(), nullptr};
    if (posix_spawn(&pid_, path.c_str(), nullptr, nullptr, argv, environ) != 0) {
      pid_ = -1;
      return;
    }
    // Running once the process's own program is the copy.
    const std::string exe = "/proc/" + std::to_string(pid_) + "/exe";
    for (int i = 0; i < 500 && !running_; ++i) {
      running_ = std::filesystem::read_symlink(exe, error) == std::filesystem::path(path);
      if (!running_) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  ~BusyProgram() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  BusyProgram(const BusyProgram&) = delete;
  BusyProgram& operator=(const BusyProgram&) = delete;
  bool running() const { return running_; }

 private:
  pid_t pid_ = -1;
  bool running_ = false;
};

// While it lives, this thread meets file permissions as an ordinary owner does: the capabilities
// that pass them (reading, writing and searching any file, acting as any file's owner) are set
// aside from its effective set and put back afterwards. Nothing changes for a user who has none.
class OwnerPermissionsOnly {
 public:
  OwnerPermissionsOnly() {
    if (syscall(SYS_capget, &header_, saved_) != 0) return;
    __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
    lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER));
    lowered_ = syscall(SYS_capset, &header_, lowered) == 0;
  }
  ~OwnerPermissionsOnly() {
    if (lowered_) syscall(SYS_capset, &header_, saved_);
  }
  OwnerPermissionsOnly(const OwnerPermissionsOnly&) = delete;
  OwnerPermissionsOnly& operator=(const OwnerPermissionsOnly&) = delete;

 private:
  __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct saved_[2] = {};
  bool lowered_ = false;
};

}  // namespace kovra::testing
