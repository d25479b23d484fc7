// Starting programs from argument vectors: exit codes, arguments passed untouched, no inherited
// descriptors, no zombies, and opening through xdg-open.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/shell.h"
#include "support/temp_folder.h"

using namespace kovra;
using kovra::testing::TempFolder;

namespace {

// Waits up to two seconds for a file to appear with content.
std::string WaitForFile(const TempFolder& folder, const std::string& name) {
  for (int i = 0; i < 200; ++i) {
    const std::string text = folder.Read(name);
    // The shell creates the output file before the command writes to it, so an empty file counts
    // as not ready yet.
    if (!text.empty()) return text;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return std::string();
}

AStr U(const std::string& text) { return Utf8ToAStr(text); }

TEST(Shell, WaitsForTheExitCode) {
  struct Case {
    const char* script;
    int exitCode;
  };
  // A program ended by a signal reports 128 plus the signal's number, as shells do: 128 + 15 = 143
  // for SIGTERM.
  const Case cases[] = {{"exit 0", 0}, {"exit 7", 7}, {"kill -TERM $$", 128 + SIGTERM}};
  for (const Case& c : cases) {
    const ProgramRun run = Shell::Start({u"sh", u"-c", U(c.script)}, true);
    EXPECT_TRUE(run.started) << c.script;
    EXPECT_EQ(run.exitCode, c.exitCode) << c.script;
  }
}

TEST(Shell, ArgumentsReachTheProgramAsTheyAre) {
  TempFolder folder;
  ASSERT_TRUE(folder.ok());
  const std::string out = folder.Native("args");
  // After the script, the second "sh" becomes $0 and the other four arguments become "$@"; printf
  // repeats its format, giving one line for each.
  const ProgramRun run = Shell::Start(
      {u"sh", u"-c", U("printf '%s\\n' \"$@\" > '" + out + "'"), u"sh", u"a b", u"$(touch injected)", u"'q'; ls",
       u"/P пароль"},
      true);
  ASSERT_TRUE(run.started) << AStrToUtf8(run.error);
  EXPECT_EQ(folder.Read("args"), "a b\n$(touch injected)\n'q'; ls\n/P пароль\n");
  EXPECT_FALSE(folder.Exists("injected"));
}

TEST(Shell, AMissingProgramIsReported) {
  // Without waiting, the failure still has to come back from the child to the caller, so both ways
  // are tried.
  for (bool wait : {true, false}) {
    const ProgramRun run = Shell::Start({u"kovra-no-such-program"}, wait);
    EXPECT_FALSE(run.started);
    EXPECT_EQ(run.error, u"The program is not started - kovra-no-such-program - No such file or directory");
  }
  EXPECT_EQ(Shell::Start({}).error, u"No program to start");
  // The explicit length keeps the zero character inside the string. A program's arguments end at
  // the first zero, so "a" alone would arrive; the start is refused instead.
  EXPECT_FALSE(Shell::Start({u"sh", AStr(u"a\0b", 3)}, true).started);
  EXPECT_EQ(Shell::Open(u"").error, u"Nothing to open");
}

TEST(Shell, AStartedProgramInheritsNoDescriptors) {
  // A descriptor opened without close-on-exec, as a library might.
  const int leaky = open("/dev/null", O_RDONLY);
  // Numbers 0 to 2 are the standard streams, which a started program does keep, so the probe needs
  // a higher one.
  ASSERT_GE(leaky, 3);
  const auto hasDescriptor = [](int fd) {
    // $$ is the process id of the started shell, so the path looks at that program's own
    // descriptors and not at this test's.
    const ProgramRun run = Shell::Start({u"sh", u"-c", u"test -e /proc/$$/fd/" + IntToAStr(fd)}, true);
    EXPECT_TRUE(run.started);
    return run.exitCode == 0;
  };
  // Finding descriptor 2 proves that the probe can succeed, which gives the false on the next line
  // its meaning.
  EXPECT_TRUE(hasDescriptor(2));
  EXPECT_FALSE(hasDescriptor(leaky));
  close(leaky);
}

TEST(Shell, ProgramsNotWaitedForLeaveNoZombie) {
  TempFolder folder;
  ASSERT_TRUE(folder.ok());
  const ProgramRun run = Shell::Start({u"sh", u"-c", U("echo ran > '" + folder.Native("done") + "'")});
  ASSERT_TRUE(run.started);
  // There is no exit code to give when the program is not waited for, and -1 stands for that.
  EXPECT_EQ(run.exitCode, -1);
  EXPECT_EQ(WaitForFile(folder, "done"), "ran\n");
  // Neither the intermediate child nor the program is left for this process to reap.
  int status = 0;
  // With WNOHANG, 0 would mean a child still running and a positive number one just reaped; -1
  // with ECHILD means this process has no children at all.
  EXPECT_EQ(waitpid(-1, &status, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

TEST(Shell, OpenPassesOneOperandToXdgOpen) {
  TempFolder folder;
  ASSERT_TRUE(folder.ok());
  // A stand-in xdg-open first on PATH records its arguments.
  folder.Write("bin/xdg-open", "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > \"$(dirname \"$0\")/../opened\"\n");
  ASSERT_EQ(chmod(folder.Native("bin/xdg-open").c_str(), 0700), 0);
  // The value is copied before setenv changes it, and is put back at the end because other tests
  // find sh through PATH.
  const std::string oldPath = std::getenv("PATH");
  setenv("PATH", (folder.Native("bin") + ":" + oldPath).c_str(), 1);

  EXPECT_TRUE(Shell::Open(u"/srv/files/My Films").started);
  // The script writes the argument count first, so "1|" shows that the space did not split the
  // path.
  EXPECT_EQ(WaitForFile(folder, "opened"), "1|/srv/files/My Films|");
  // The old record must go, or the next wait would return it at once.
  unlink(folder.Native("opened").c_str());
  EXPECT_TRUE(Shell::Open(u"--help").started);  // a name, never an option
  EXPECT_EQ(WaitForFile(folder, "opened"), "1|./--help|");

  setenv("PATH", oldPath.c_str(), 1);
}

}  // namespace
