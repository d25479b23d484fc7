// posix_spawnp with a clean child: descriptors from 3 up closed, signal mask and dispositions
// reset. Programs not waited for are started by a short-lived intermediate child, so the
// program itself is adopted by the system and reaped there.
#include "platform/shell.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

extern char** environ;

namespace kovra {

namespace {

// The argument vector as C strings, and the clean start of the child.
class Spawn {
 public:
  explicit Spawn(const std::vector<AStr>& argv) {
    for (const AStr& arg : argv) args_.push_back(AStrToUtf8(arg));
    for (std::string& arg : args_) pointers_.push_back(arg.data());
    pointers_.push_back(nullptr);
    posix_spawn_file_actions_init(&actions_);
    posix_spawn_file_actions_addclosefrom_np(&actions_, 3);
    posix_spawnattr_init(&attributes_);
    sigset_t all;
    sigset_t none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes_, &all);
    posix_spawnattr_setsigmask(&attributes_, &none);
    posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  }
  Spawn(const Spawn&) = delete;
  Spawn& operator=(const Spawn&) = delete;
  ~Spawn() {
    posix_spawn_file_actions_destroy(&actions_);
    posix_spawnattr_destroy(&attributes_);
  }

  // 0, or the errno of the failed start.
  int Run(pid_t* pid) { return posix_spawnp(pid, pointers_[0], &actions_, &attributes_, pointers_.data(), environ); }

 private:
  std::vector<std::string> args_;
  std::vector<char*> pointers_;
  posix_spawn_file_actions_t actions_;
  posix_spawnattr_t attributes_;
};

// The status of a child, waiting through signals; false when it cannot be waited for.
bool WaitFor(pid_t pid, int* status) {
  for (;;) {
    if (waitpid(pid, status, 0) == pid) return true;
    if (errno != EINTR) return false;
  }
}

Shell::Recorder& CurrentRecorder() {
  static Shell::Recorder recorder;
  return recorder;
}

AStr NotStarted(AStrView program, int error) {
  return u"The program is not started - " + AStr(program) + u" - " + Utf8ToAStr(std::strerror(error));
}

}  // namespace

void Shell::SetRecorder(Recorder recorder) { CurrentRecorder() = std::move(recorder); }

ProgramRun Shell::Start(const std::vector<AStr>& argv, bool waitForExit) {
  if (CurrentRecorder()) return CurrentRecorder()(argv, waitForExit);
  ProgramRun run;
  if (argv.empty() || argv[0].empty()) {
    run.error = u"No program to start";
    return run;
  }
  for (const AStr& arg : argv) {
    if (arg.find(u'\0') != AStr::npos) {  // would cut the argument short
      run.error = NotStarted(argv[0], EINVAL);
      return run;
    }
  }
  Spawn spawn(argv);
  int status = 0;

  if (waitForExit) {
    pid_t pid = 0;
    if (const int error = spawn.Run(&pid); error != 0) {
      run.error = NotStarted(argv[0], error);
      return run;
    }
    run.started = true;
    if (!WaitFor(pid, &status)) {
      run.error = u"The end of the program is not known - " + argv[0];
      return run;
    }
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
  }

  // The intermediate child only starts the program and ends with 0 or the errno of the start.
  const pid_t child = fork();
  if (child < 0) {
    run.error = NotStarted(argv[0], errno);
    return run;
  }
  if (child == 0) {
    pid_t program = 0;
    _exit(spawn.Run(&program));
  }
  if (!WaitFor(child, &status) || !WIFEXITED(status)) {
    run.error = NotStarted(argv[0], ECHILD);
    return run;
  }
  if (WEXITSTATUS(status) != 0) {
    run.error = NotStarted(argv[0], WEXITSTATUS(status));
    return run;
  }
  run.started = true;
  return run;
}

ProgramRun Shell::Open(AStrView target) {
  if (target.empty()) {
    ProgramRun run;
    run.error = u"Nothing to open";
    return run;
  }
  // A name beginning with "-" would be read as an option of xdg-open.
  const AStr operand = target[0] == u'-' ? u"./" + AStr(target) : AStr(target);
  return Shell::Start({u"xdg-open", operand});
}

}  // namespace kovra
