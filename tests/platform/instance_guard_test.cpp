// One program per settings file: the second start finds the lock, hands the "bring to front"
// message to the first, whose loop receives it; lock and socket never reach started programs.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <thread>

#include "platform/instance_guard.h"
#include "platform/shell.h"
#include "support/temp_folder.h"

using namespace kovra;
using kovra::testing::TempFolder;

namespace {

// Runs InstanceGuard objects on settings paths in a temporary folder and checks which one gets the
// lock and whether a later one's message reaches the first. Acquire comes before Listen or Send,
// because the state it returns decides which of the two a guard goes on to do. Listen ties the
// first guard to the fixture's PollLoop, so a message lands in received while the test turns that
// loop. The guards share one process, except in the test that forks.
struct InstanceGuardTest : ::testing::Test {
  TempFolder folder;
  PollLoop loop;
  std::vector<WindowMessage> received;

  AStr Settings(const std::string& name = "Kovra.ini") const { return folder.Path(name); }
  std::function<void(const WindowMessage&)> Record() {
    return [this](const WindowMessage& m) { received.push_back(m); };
  }
  // Runs the loop until a message arrives or five seconds pass.
  void RunUntilReceived(size_t count = 1) {
    // The deadline only ends the wait and reports nothing, so callers check received.size()
    // themselves.
    const int64_t until = loop.NowMs() + 5000;
    while (received.size() < count && loop.NowMs() < until) loop.RunOnce(100);
  }
};

bool CloseOnExec(int fd) { return (fcntl(fd, F_GETFD) & FD_CLOEXEC) != 0; }

TEST_F(InstanceGuardTest, TheSecondHandsOverAndTheFirstReceives) {
  InstanceGuard first(Settings());
  ASSERT_EQ(first.Acquire(), InstanceGuard::State::First);
  ASSERT_TRUE(first.Listen(loop, Record())) << AStrToUtf8(first.Error());
  EXPECT_TRUE(folder.Exists("Kovra.ini.lock"));

  InstanceGuard second(Settings());
  ASSERT_EQ(second.Acquire(), InstanceGuard::State::Running);
  ASSERT_TRUE(second.Send()) << AStrToUtf8(second.Error());
  // Send has returned true before the loop has turned, so its success does not mean the handler
  // has run; that happens in here.
  RunUntilReceived();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].number, 2031u);
  EXPECT_EQ(received[0].wParam, 0);
  EXPECT_EQ(received[0].lParam, 12004);

  // A negative wParam and an lParam wider than 32 bits show that neither field is narrowed on the
  // way.
  ASSERT_TRUE(second.Send(WindowMessage{17, -1, 1234567890123}));
  // The count is a total: the first message is still in received.
  RunUntilReceived(2);
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received[1].wParam, -1);
  EXPECT_EQ(received[1].lParam, 1234567890123);
}

TEST_F(InstanceGuardTest, AForkedSecondStartHandsOver) {
  InstanceGuard first(Settings());
  ASSERT_EQ(first.Acquire(), InstanceGuard::State::First);
  ASSERT_TRUE(first.Listen(loop, Record()));

  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    InstanceGuard second(Settings());
    const bool handedOver = second.Acquire() == InstanceGuard::State::Running && second.Send();
    // _exit runs no destructors, so the child's copies of folder and first do not clean up what
    // the parent still uses.
    _exit(handedOver ? 0 : 1);
  }
  // The loop must turn before waitpid: blocking there first would leave the parent unable to
  // receive while the child sends.
  RunUntilReceived();
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].number, 2031u);
  EXPECT_EQ(received[0].lParam, 12004);
}

TEST_F(InstanceGuardTest, TheSameFileByAnotherPathIsTheSameInstance) {
  folder.MakeFolder("sub");
  InstanceGuard first(Settings("sub/Kovra.ini"));
  ASSERT_EQ(first.Acquire(), InstanceGuard::State::First);
  ASSERT_TRUE(first.Listen(loop, Record()));
  ASSERT_EQ(symlink(folder.Native("sub").c_str(), folder.Native("link").c_str()), 0);

  InstanceGuard second(Settings("sub/../sub/./Kovra.ini"));
  EXPECT_EQ(second.Acquire(), InstanceGuard::State::Running);
  InstanceGuard third(Settings("link/Kovra.ini"));
  ASSERT_EQ(third.Acquire(), InstanceGuard::State::Running);
  EXPECT_TRUE(third.Send());
  RunUntilReceived();
  EXPECT_EQ(received.size(), 1u);

  InstanceGuard other(Settings("Other.ini"));  // another settings file runs its own server
  EXPECT_EQ(other.Acquire(), InstanceGuard::State::First);
}

TEST_F(InstanceGuardTest, TheLockGoesWithTheGuardAndNeverWithAStartedProgram) {
  // The optional lets the test destroy the guard halfway through with reset.
  std::optional<InstanceGuard> first(std::in_place, Settings());
  ASSERT_EQ(first->Acquire(), InstanceGuard::State::First);
  ASSERT_TRUE(first->Listen(loop, Record()));
  EXPECT_TRUE(CloseOnExec(first->LockDescriptor()));
  EXPECT_TRUE(CloseOnExec(first->SocketDescriptor()));

  // A program started while the lock is held outlives the guard without keeping the lock.
  ASSERT_TRUE(Shell::Start({u"sleep", u"2"}).started);
  first.reset();
  InstanceGuard next(Settings());
  EXPECT_EQ(next.Acquire(), InstanceGuard::State::First);
  EXPECT_TRUE(next.Listen(loop, Record()));  // the socket name is free again too
}

TEST_F(InstanceGuardTest, ASecondStartWaitsBrieflyForTheFirstToListen) {
  InstanceGuard first(Settings());
  ASSERT_EQ(first.Acquire(), InstanceGuard::State::First);
  InstanceGuard second(Settings());
  ASSERT_EQ(second.Acquire(), InstanceGuard::State::Running);
  EXPECT_FALSE(second.Send(kBringToFrontMessage, 100));  // nobody listens
  EXPECT_NE(second.Error().find(u"The running program is not reached"), AStr::npos);

  // The first starts listening while the second is still trying.
  std::thread late([&] {
    // The pause of 150 ms lets Send begin with nobody listening, and is well inside the 3000 it
    // may spend trying.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    first.Listen(loop, Record());
  });
  EXPECT_TRUE(second.Send(kBringToFrontMessage, 3000));
  // Listen uses the loop from the other thread, so that thread must end before this one turns the
  // loop.
  late.join();
  RunUntilReceived();
  EXPECT_EQ(received.size(), 1u);
}

TEST_F(InstanceGuardTest, ALockFileThatCannotBeMadeLeavesTheProgramUnguarded) {
  InstanceGuard guard(Settings("missing-folder/Kovra.ini"));
  EXPECT_EQ(guard.Acquire(), InstanceGuard::State::Unguarded);
  // rfind from position 0 compared with 0 is a prefix test; the text after the dash is left open.
  EXPECT_EQ(guard.Error().rfind(u"The lock file cannot be made - ", 0), 0u);
  EXPECT_FALSE(guard.Listen(loop, Record()));
}

}  // namespace
