// The real program started as a child process, by default without a display, its standard output
// (and standard error) read as it comes; killed when the test ends before it does.
#pragma once
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

namespace kovra::testing {

// The program started with arguments, its standard output read line by line.
class Program {
 public:
  // How the program is started: which file, the folder of the user's configuration (the
  // environment's when empty) and whether it sees the test's display.
  struct Launch {
    std::string program = KOVRA_PROGRAM;
    std::string configHome;
    bool display = false;
    // The folder the program starts in (the test's own when empty).
    std::string workingFolder;
  };

  explicit Program(const std::vector<std::string>& arguments, std::string program = KOVRA_PROGRAM)
      : Program(arguments, Launch{std::move(program), {}, false, {}}) {}
  Program(const std::vector<std::string>& arguments, Launch launch) {
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], STDOUT_FILENO);
      dup2(out[1], STDERR_FILENO);
      std::vector<char*> argv;
      argv.push_back(launch.program.data());
      std::vector<std::string> copies = arguments;
      for (std::string& argument : copies) argv.push_back(argument.data());
      argv.push_back(nullptr);
      if (!launch.workingFolder.empty() && chdir(launch.workingFolder.c_str()) != 0) _exit(126);
      if (!launch.configHome.empty()) setenv("XDG_CONFIG_HOME", launch.configHome.c_str(), 1);
      if (!launch.display) {
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
      }
      execv(launch.program.c_str(), argv.data());
      _exit(127);
    }
    close(out[1]);
    out_ = out[0];
  }
  ~Program() {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) close(out_);
  }
  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  const std::string& output() const { return output_; }

  // Reads until the output holds the text or the time is over.
  bool WaitFor(const std::string& text, int ms = 60000) {
    const int64_t until = NowMs() + ms;
    while (output_.find(text) == std::string::npos) {
      const int64_t left = until - NowMs();
      if (left <= 0 || !ReadSome(static_cast<int>(left))) return false;
    }
    return true;
  }
  // Reads the output until the program ends and gives its exit code (-1 when it does not end in
  // time). Helpers the program started may keep the output open, so the end is the process's own.
  int Wait(int ms = 60000) {
    const int64_t until = NowMs() + ms;
    for (;;) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        exited_ = true;
        while (ReadSome(0)) {
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      const int64_t left = until - NowMs();
      if (left <= 0) return -1;
      if (!ReadSome(static_cast<int>(left < 50 ? left : 50))) usleep(20000);
    }
  }
  // Reads the output until the condition holds or the time is over; true when it held.
  bool WaitUntil(const std::function<bool()>& condition, int ms = 60000) {
    const int64_t until = NowMs() + ms;
    while (!condition()) {
      const int64_t left = until - NowMs();
      if (left <= 0) return false;
      if (!ReadSome(static_cast<int>(left < 50 ? left : 50))) usleep(20000);
    }
    return true;
  }
  bool Signal(int number) { return pid_ > 0 && kill(pid_, number) == 0; }
  // Waits for the end; true when the program ended in time (then ExitedCleanly tells how).
  bool WaitForEnd(int ms = 60000) {
    status_ = Wait(ms);
    return exited_;
  }
  bool ExitedCleanly() const { return exited_ && status_ == 0; }

 private:
  static int64_t NowMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
  }
  // False at the end of the output or when nothing came in time.
  bool ReadSome(int ms) {
    pollfd watch{out_, POLLIN, 0};
    if (poll(&watch, 1, ms) <= 0) return false;
    char buffer[4096];
    const ssize_t n = read(out_, buffer, sizeof buffer);
    if (n <= 0) return false;
    output_.append(buffer, static_cast<size_t>(n));
    return true;
  }

  pid_t pid_ = -1;
  int out_ = -1;
  bool exited_ = false;
  int status_ = -1;
  std::string output_;
};

// What the program's log says once it serves.
inline constexpr char kServingText[] = "Questions are answered in this process";

// The built program as the file "program/kovra" of the folder (a link to it where one can be
// made), started with the folder's "config" as the user's configuration folder, once, so that
// it writes its settings file "program/kovra.ini", and stopped when it serves. Why it failed is
// said in why ("" when it went well).
inline Program::Launch ProgramRunOnceInFolder(const std::string& folder, std::string& why) {
  std::error_code error;
  std::filesystem::create_directories(folder + "/program", error);
  Program::Launch launch;
  launch.program = folder + "/program/kovra";
  launch.configHome = folder + "/config";
  std::filesystem::create_hard_link(KOVRA_PROGRAM, launch.program, error);
  if (error) std::filesystem::copy_file(KOVRA_PROGRAM, launch.program, error);
  if (error) {
    why = error.message();
    return launch;
  }
  Program first({}, launch);
  if (!first.WaitFor(kServingText)) {
    why = first.output();
  } else if (!first.Signal(SIGTERM) || !first.WaitForEnd()) {
    why = "the first run did not end";
  }
  return launch;
}

}  // namespace kovra::testing
