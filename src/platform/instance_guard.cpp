// The settings lock (flock on settings path + ".lock") and the datagram socket that carries the
// "bring to front" message from a second start to the first.
#include "platform/instance_guard.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <utility>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/paths.h"

namespace kovra {

namespace {

// Holds an exclusive lock for a settings file and carries short messages from later processes to
// the lock holder. The constructor derives the lock path and the socket name; Acquire must give
// First before Listen opens the socket, while a process that got Running calls Send. Both sides
// build the same abstract address from socketName_, and the text FormatMessage writes is what
// ParseMessage reads back. The event loop calls Receive, which checks the sender and hands each
// accepted message to onMessage_.
AStr SystemError(AStrView what, const std::string& detail, int error) {
  return AStr(what) + u" - " + Utf8ToAStr(detail) + u" - " + Utf8ToAStr(std::strerror(error));
}

// The full path of the settings file with links resolved, as far as it exists, so every way of
// naming the same file gives the same socket.
std::string CanonicalPath(const std::string& path) {
  std::string full = path;
  if (full.empty() || full[0] != '/') {
    char cwd[PATH_MAX];
    if (getcwd(cwd, sizeof cwd) != nullptr) full = std::string(cwd) + "/" + full;
  }
  // realpath needs an existing file. Before the settings file is first written this fails, so the
  // steps below resolve its folder and put the file name back on.
  if (char* real = realpath(full.c_str(), nullptr)) {
    std::string result(real);
    std::free(real);
    return result;
  }
  const size_t slash = full.rfind('/');
  if (slash == std::string::npos) return full;
  const std::string folder = full.substr(0, slash == 0 ? 1 : slash);
  if (char* real = realpath(folder.c_str(), nullptr)) {
    std::string result(real);
    std::free(real);
    // A file in the root gives slash 0 and the folder "/", which is dropped here because the tail
    // already starts with one: "/a.ini" stays "/a.ini" and does not become "//a.ini".
    return (result == "/" ? "" : result) + full.substr(slash);
  }
  return full;
}

std::string HexSha256(const std::string& text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr);
  std::string hex;
  char pair[3];
  for (unsigned int i = 0; i < length; ++i) {
    std::snprintf(pair, sizeof pair, "%02x", digest[i]);
    hex += pair;
  }
  return hex;
}

// An abstract address: sun_path starts with a NUL and the name follows, without a terminator.
socklen_t AbstractAddress(const std::string& name, sockaddr_un& address) {
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path + 1, name.data(), name.size());
  // The length is part of an abstract name, so it must end with the last character; passing sizeof
  // address would add the zeros behind it. For user id 1000 the name has 15 + 4 + 1 + 32 = 52
  // bytes and the length is 2 + 1 + 52 = 55.
  return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
}

std::string FormatMessage(const WindowMessage& m) {
  return std::to_string(m.number) + " " + std::to_string(m.wParam) + " " + std::to_string(m.lParam);
}

// Three decimal numbers separated by single blanks; anything else is not a message.
bool ParseMessage(const std::string& text, WindowMessage& m) {
  unsigned long number = 0;
  long long wParam = 0;
  long long lParam = 0;
  int used = 0;
  if (std::sscanf(text.c_str(), "%lu %lld %lld%n", &number, &wParam, &lParam, &used) != 3) return false;
  // `used` is where scanning stopped. Comparing it with the full size turns away trailing text, as
  // in "2031 0 12004x" (12 against 13), and text with a NUL inside, where sscanf stops early.
  if (static_cast<size_t>(used) != text.size() || number > UINT32_MAX) return false;
  m = WindowMessage{static_cast<uint32_t>(number), wParam, lParam};
  return true;
}

}  // namespace

InstanceGuard::InstanceGuard(AStrView settingsPath) {
  const std::string native = PathToNative(settingsPath);
  lockPath_ = native + ".lock";
  // The digest is cut to 32 hex digits, its first 128 bits, so the name fits the 108 bytes of
  // sun_path however long the settings path is.
  socketName_ = "kovra-instance/" + std::to_string(geteuid()) + "/" + HexSha256(CanonicalPath(native)).substr(0, 32);
}

InstanceGuard::~InstanceGuard() {
  if (socketFd_ >= 0) {
    // The loop lets go of the descriptor before close, since the system may give the freed number
    // to something else.
    if (loop_ != nullptr) loop_->UnwatchDescriptor(socketFd_);
    close(socketFd_);
  }
  if (lockFd_ >= 0) close(lockFd_);  // gives the lock up; the file stays for the next start
}

void InstanceGuard::StopListening() {
  if (socketFd_ >= 0 && loop_ != nullptr) loop_->UnwatchDescriptor(socketFd_);
  // The socket stays open and bound until the destructor, which then finds loop_ null and does not
  // touch a loop that may be gone.
  loop_ = nullptr;
}

InstanceGuard::State InstanceGuard::Acquire() {
  if (lockFd_ >= 0) return State::First;
  int fd = open(lockPath_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  // flock also works on a read-only descriptor, so an existing lock file that this user may read
  // but not write still serves.
  if (fd < 0 && (errno == EACCES || errno == EROFS)) fd = open(lockPath_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error_ = SystemError(u"The lock file cannot be made", lockPath_, errno);
    return State::Unguarded;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
    lockFd_ = fd;
    error_.clear();
    return State::First;
  }
  const int error = errno;
  close(fd);
  if (error == EWOULDBLOCK) return State::Running;
  error_ = SystemError(u"The settings file cannot be locked", lockPath_, error);
  return State::Unguarded;
}

bool InstanceGuard::ListenBringToFront(EventLoop& loop, std::function<void()> bringToFront) {
  return Listen(loop, [bringToFront = std::move(bringToFront)](const WindowMessage& message) {
    if (message.number == kBringToFrontMessage.number) bringToFront();
  });
}

bool InstanceGuard::Listen(EventLoop& loop, std::function<void(const WindowMessage&)> onMessage) {
  if (lockFd_ < 0 || socketFd_ >= 0) return socketFd_ >= 0;
  const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) {
    error_ = SystemError(u"The instance socket cannot be made", socketName_, errno);
    return false;
  }
  const int on = 1;
  sockaddr_un address;
  const socklen_t length = AbstractAddress(socketName_, address);
  // SO_PASSCRED makes the kernel attach the sender's user id. It is set before bind, so no
  // datagram can come in without the id that Receive asks for.
  if (setsockopt(fd, SOL_SOCKET, SO_PASSCRED, &on, sizeof on) != 0 ||
      bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0) {
    error_ = SystemError(u"The instance socket cannot be opened", socketName_, errno);
    close(fd);
    return false;
  }
  socketFd_ = fd;
  loop_ = &loop;
  onMessage_ = std::move(onMessage);
  // The fields are set first because Receive reads them. The callback keeps `this`, so the guard
  // must live as long as it is watched.
  loop.WatchDescriptor(fd, [this] { Receive(); });
  return true;
}

// Takes every datagram waiting; one that is not from this user or is not a message is dropped.
void InstanceGuard::Receive() {
  for (;;) {
    char data[64];
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(ucred))];
    iovec part{data, sizeof data - 1};
    msghdr header{};
    header.msg_iov = &part;
    header.msg_iovlen = 1;
    header.msg_control = control;
    header.msg_controllen = sizeof control;
    const ssize_t size = recvmsg(socketFd_, &header, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
    if (size < 0) {
      if (errno == EINTR) continue;
      return;  // nothing more waiting
    }
    bool sameUser = false;
    for (cmsghdr* c = CMSG_FIRSTHDR(&header); c != nullptr; c = CMSG_NXTHDR(&header, c)) {
      if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_CREDENTIALS) {
        ucred sender;
        std::memcpy(&sender, CMSG_DATA(c), sizeof sender);
        sameUser = sender.uid == geteuid();
      }
    }
    WindowMessage message;
    // The longest text FormatMessage gives has 10 + 1 + 20 + 1 + 20 = 52 bytes and fits the 63
    // read here, so a truncated datagram cannot be one of its messages.
    if (!sameUser || (header.msg_flags & MSG_TRUNC) != 0 ||
        !ParseMessage(std::string(data, static_cast<size_t>(size)), message)) {
      continue;
    }
    if (onMessage_) onMessage_(message);
  }
}

bool InstanceGuard::Send(const WindowMessage& message, int waitMs) {
  const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    error_ = SystemError(u"The instance socket cannot be made", socketName_, errno);
    return false;
  }
  sockaddr_un address;
  const socklen_t length = AbstractAddress(socketName_, address);
  const std::string text = FormatMessage(message);
  // The first program may hold the lock and not listen yet: it is still starting.
  const timespec pause{0, 50 * 1000000};
  // With waitMs 2000 and no listener, it sends at waited 0, 50 and so on up to 2000: 41 tries with
  // 40 pauses between them. With waitMs 0 there is one try and no pause.
  for (int waited = 0;; waited += 50) {
    if (sendto(fd, text.data(), text.size(), 0, reinterpret_cast<sockaddr*>(&address), length) >= 0) {
      close(fd);
      return true;
    }
    const int error = errno;
    if (error == EINTR) continue;
    if ((error != ECONNREFUSED && error != ENOENT && error != EAGAIN) || waited >= waitMs) {
      error_ = SystemError(u"The running program is not reached", socketName_, error);
      close(fd);
      return false;
    }
    nanosleep(&pause, nullptr);
  }
}

}  // namespace kovra
