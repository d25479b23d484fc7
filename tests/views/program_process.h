// The program itself started by a views test on the virtual display: its output read as it
// comes, waits with a limit, signals, and its end.
#pragma once
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace kovra::testing {

class ProgramProcess {
 public:
  // Starts the program with the arguments; its user configuration lives in configHome. Without
  // display it runs as on a machine that has none.
  ProgramProcess(const std::vector<std::string>& arguments, const std::string& configHome, bool display = true) {
    int out[2];
    if (pipe(out) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], STDOUT_FILENO);
      dup2(out[1], STDERR_FILENO);
      close(out[0]);
      setenv("XDG_CONFIG_HOME", configHome.c_str(), 1);
      if (!display) {
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
      }
      std::vector<std::string> words{KOVRA_PROGRAM};
      words.insert(words.end(), arguments.begin(), arguments.end());
      std::vector<char*> argv;
      for (std::string& word : words) argv.push_back(word.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(out[1]);
    out_ = out[0];
    fcntl(out_, F_SETFL, O_NONBLOCK);
  }
  ~ProgramProcess() {
    if (pid_ > 0 && !ended_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status_, 0);
    }
    if (out_ >= 0) close(out_);
  }

  pid_t Pid() const { return pid_; }
  // The output so far.
  const std::string& Output() {
    Read();
    return output_;
  }
  // Waits until the condition holds, reading the output meanwhile; true when it held.
  bool WaitFor(const std::function<bool()>& condition, int seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
      Read();
      if (condition()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    Read();
    return condition();
  }
  bool Signal(int number) { return pid_ > 0 && kill(pid_, number) == 0; }
  // Waits for the end; true when the program ended by itself in time (then ExitedCleanly tells how).
  bool WaitForEnd(int seconds) {
    ended_ = WaitFor([this] { return waitpid(pid_, &status_, WNOHANG) == pid_; }, seconds);
    return ended_;
  }
  bool ExitedCleanly() const { return ended_ && WIFEXITED(status_) && WEXITSTATUS(status_) == 0; }

 private:
  void Read() {
    char buffer[4096];
    for (;;) {
      const ssize_t n = out_ >= 0 ? read(out_, buffer, sizeof buffer) : -1;
      if (n <= 0) return;
      output_.append(buffer, static_cast<size_t>(n));
    }
  }

  pid_t pid_ = -1;
  int out_ = -1;
  int status_ = -1;
  bool ended_ = false;
  std::string output_;
};

}  // namespace kovra::testing
