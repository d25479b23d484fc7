// One running server per settings file. The first program started for a settings file takes a
// lock on a file beside it (settings path + ".lock") and listens on a local socket named after
// the settings file; a second one finds the lock taken, sends the first the "bring to front"
// message (number 2031, parameters 0 and 12004) and ends.
//
// The lock and the socket are close-on-exec and tied to this process: a program the server
// starts never holds them, and they go when the process ends, however it ends. The socket is in
// the abstract namespace (no file to leave behind), named from the user id and a digest of the
// settings file's full path; only messages from the same user are taken.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "platform/event_loop.h"
#include "runtime/astr.h"

namespace kovra {

struct WindowMessage {
  uint32_t number = 0;
  int64_t wParam = 0;
  int64_t lParam = 0;
};

constexpr WindowMessage kBringToFrontMessage{2031, 0, 12004};

class InstanceGuard {
 public:
  enum class State {
    First,      // this program holds the lock
    Running,    // another program holds it
    Unguarded,  // the lock file could not be made: nothing stops a second program
  };

  explicit InstanceGuard(AStrView settingsPath);
  InstanceGuard(const InstanceGuard&) = delete;
  InstanceGuard& operator=(const InstanceGuard&) = delete;
  // Stops listening and gives the lock up.
  ~InstanceGuard();

  // Tries the lock once; may be called again after Running or Unguarded.
  State Acquire();
  // Why the state is Unguarded, or why listening or sending failed.
  const AStr& Error() const { return error_; }

  // First only: opens the socket and calls onMessage on the loop for each message that
  // arrives. False (with Error) when the socket cannot be opened; the lock still holds. The
  // loop must outlive the guard.
  bool Listen(EventLoop& loop, std::function<void(const WindowMessage&)> onMessage);
  // Listen for the "bring to front" message only: bringToFront runs for each one that arrives.
  bool ListenBringToFront(EventLoop& loop, std::function<void()> bringToFront);
  // Takes the socket off the loop (messages are no longer read), so the loop may end before the
  // guard; the lock still holds.
  void StopListening();

  // Running only: sends the message to the program holding the lock, trying for up to
  // waitMs while that program is still starting and not yet listening. Gives whether it was
  // delivered.
  bool Send(const WindowMessage& message = kBringToFrontMessage, int waitMs = 2000);

  const std::string& LockPath() const { return lockPath_; }
  int LockDescriptor() const { return lockFd_; }
  int SocketDescriptor() const { return socketFd_; }

 private:
  void Receive();

  std::string lockPath_;
  std::string socketName_;  // abstract: without the leading NUL
  int lockFd_ = -1;
  int socketFd_ = -1;
  EventLoop* loop_ = nullptr;
  std::function<void(const WindowMessage&)> onMessage_;
  AStr error_;
};

}  // namespace kovra
