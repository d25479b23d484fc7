// Opening, creating, replacing, renaming and deleting names beneath a root folder, the walk of
// the root's tree on folder descriptors, and the served roots of offered downloads.
#include "runtime/beneath_files.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <set>
#include <utility>
#include <vector>

#include "runtime/exception.h"
#include "runtime/file_system.h"
#include "runtime/message_log.h"
#include "runtime/paths.h"
#include "runtime/text_files.h"

namespace kovra {

namespace {

// Links followed in one resolution by the walk, as the kernel allows.
constexpr int kMaxLinks = 40;

bool walkOnly = false;
bool kernelLacksOpenat2 = false;
BeneathOpenObserver openObserver;
std::vector<AStr> servedRoots;
constexpr size_t kMaxServedRoots = 256;

AStr Reason(int error) { return Utf8ToAStr(std::strerror(error)); }

// The refusal of a file past a reader's limit names the limit it met.
[[noreturn]] void ThrowTooLarge(AStrView name, int64_t limit) {
  throw Exception(AStr(kFileTooLarge) + u" - " + AStr(name) + u" (more than " + Utf8ToAStr(std::to_string(limit)) +
                  u" bytes)");
}

[[noreturn]] void ThrowRefused(AStrView name) { throw Exception(AStr(kLinkLeavesFolder) + u" - " + AStr(name)); }

[[noreturn]] void ThrowFailed(AStrView what, AStrView name, int error) {
  if (error == EXDEV || error == ELOOP) ThrowRefused(name);
  throw Exception(AStr(what) + u" \"" + AStr(name) + u"\". " + Reason(error));
}

// Closes a descriptor when it goes out of scope.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) close(fd_);
  }
  int get() const { return fd_; }
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

// The name as native bytes, taken as written ("\\" is a character of a name); raises when it
// could leave the root by its text alone (absolute, "..", U+0000). The empty name is the root
// itself.
std::string CheckedNative(AStrView relative) {
  if (relative.empty()) return std::string();
  bool safe = relative.front() != u'/' && relative.find(u'\0') == AStrView::npos;
  for (size_t start = 0; safe && start <= relative.size();) {
    const size_t slash = relative.find(u'/', start);
    const size_t end = slash == AStrView::npos ? relative.size() : slash;
    if (relative.substr(start, end - start) == u"..") safe = false;
    if (slash == AStrView::npos) break;
    start = slash + 1;
  }
  if (!safe) throw Exception(u"The name is not a path inside the served folder - " + AStr(relative));
  return PathToNative(relative);
}

std::vector<std::string> SplitElements(const std::string& path) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    const size_t slash = path.find('/', start);
    const size_t end = slash == std::string::npos ? path.size() : slash;
    if (end > start) parts.push_back(path.substr(start, end - start));
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return parts;
}

// The kernel's resolution; -1 with errno (ENOSYS where the call is missing).
int OpenBeneathByKernel(int rootFd, const std::string& path, int flags) {
  open_how how {};
  how.flags = static_cast<uint64_t>(flags | O_CLOEXEC);
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
  const char* name = path.empty() ? "." : path.c_str();
  for (int attempt = 0; attempt < 16; ++attempt) {
    const long fd = syscall(SYS_openat2, rootFd, name, &how, sizeof how);
    if (fd >= 0) return static_cast<int>(fd);
    // EAGAIN: a rename elsewhere raced the resolution of ".."; the kernel asks to try again.
    if (errno != EAGAIN) return -1;
  }
  return -1;
}

// The walk: one element at a time with O_NOFOLLOW, links read and walked in their place;
// -1 with errno, EXDEV for a name that would leave the root.
int OpenBeneathByWalk(int rootFd, const std::string& path, int flags, bool followLast) {
  std::vector<int> stack;  // the folders walked, the root first
  const auto closeAll = [&stack] {
    for (int fd : stack) close(fd);
    stack.clear();
  };
  const int root = fcntl(rootFd, F_DUPFD_CLOEXEC, 0);
  if (root < 0) return -1;
  stack.push_back(root);
  std::deque<std::string> parts;
  for (std::string& part : SplitElements(path)) parts.push_back(std::move(part));
  int links = 0;
  while (!parts.empty()) {
    const std::string part = std::move(parts.front());
    parts.pop_front();
    if (part == ".") continue;
    if (part == "..") {
      if (stack.size() == 1) {
        closeAll();
        errno = EXDEV;
        return -1;
      }
      close(stack.back());
      stack.pop_back();
      continue;
    }
    const bool last = parts.empty();
    const int top = stack.back();
    Fd entry(openat(top, part.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat info {};
    if (entry.get() < 0 || fstat(entry.get(), &info) != 0) {
      const int error = errno;
      closeAll();
      errno = error;
      return -1;
    }
    if (S_ISLNK(info.st_mode) && (!last || followLast)) {
      char target[4096];
      const ssize_t length = readlinkat(entry.get(), "", target, sizeof target);
      int error = 0;
      if (++links > kMaxLinks) error = ELOOP;
      else if (length <= 0 || length >= static_cast<ssize_t>(sizeof target)) error = ENOENT;
      else if (target[0] == '/') error = EXDEV;  // an absolute link leaves, as the kernel's beneath does
      if (error != 0) {
        closeAll();
        errno = error;
        return -1;
      }
      const std::vector<std::string> spliced = SplitElements(std::string(target, static_cast<size_t>(length)));
      parts.insert(parts.begin(), spliced.begin(), spliced.end());
      continue;
    }
    if (last) {
      // O_NOFOLLOW: a link put in its place since it was looked at is not followed.
      const int fd = openat(top, part.c_str(), flags | O_NOFOLLOW | O_CLOEXEC);
      const int error = errno;
      closeAll();
      errno = error;
      return fd;
    }
    if (!S_ISDIR(info.st_mode)) {
      closeAll();
      errno = ENOTDIR;
      return -1;
    }
    stack.push_back(entry.release());
  }
  const int fd = openat(stack.back(), ".", flags | O_CLOEXEC);
  const int error = errno;
  closeAll();
  errno = error;
  return fd;
}

void Observe(int fd, const AStr& root, AStrView relative) {
  if (openObserver) openObserver(fd, root, relative);
}

// The absolute path a descriptor stands for now.
std::string DescriptorPath(int fd) {
  char buffer[4096];
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t length = readlink(link.c_str(), buffer, sizeof buffer);
  return length <= 0 || length >= static_cast<ssize_t>(sizeof buffer) ? std::string()
                                                                         : std::string(buffer, static_cast<size_t>(length));
}

}  // namespace

BeneathPath::BeneathPath(AStrView fullPath) {
  const AStr slashed = NormalizeSeparators(fullPath);
  const size_t slash = slashed.rfind(u'/');
  if (slash == AStr::npos) {
    relative = slashed;
  } else {
    root = slash == 0 ? AStr(u"/") : slashed.substr(0, slash);
    relative = slashed.substr(slash + 1);
  }
}

AStr BeneathPath::Full() const { return relative.empty() ? root : root.empty() ? relative : JoinPath(root, relative); }

BeneathRoot::BeneathRoot(AStrView root) : path_(root) {
  const std::string native = PathToNative(root.empty() ? AStrView(u".") : root);
  fd_ = open(native.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

BeneathRoot::~BeneathRoot() {
  if (fd_ >= 0) close(fd_);
}

int BeneathRoot::OpenAt(AStrView relative, int flags, bool followLast) const {
  if (fd_ < 0) throw Exception(u"The served folder cannot be opened - " + path_);
  const std::string native = CheckedNative(relative);
  const int openFlags = followLast ? flags : flags | O_NOFOLLOW;
  int fd = -1;
  if (!walkOnly && !kernelLacksOpenat2) {
    fd = OpenBeneathByKernel(fd_, native, openFlags);
    if (fd < 0 && errno == ENOSYS) kernelLacksOpenat2 = true;
  }
  if (walkOnly || kernelLacksOpenat2) fd = OpenBeneathByWalk(fd_, native, flags, followLast);
  if (fd < 0) ThrowFailed(u"Cannot open file", relative, errno);
  Observe(fd, path_, relative);
  return fd;
}

int BeneathRoot::Open(AStrView relative, int flags) const {
  if ((flags & O_CREAT) != 0) throw Exception(u"Cannot open file \"" + AStr(relative) + u"\". Use CreateFile");
  return OpenAt(relative, flags, true);
}

int BeneathRoot::OpenParent(AStrView relative, std::string& last) const {
  const std::string native = CheckedNative(relative);
  const size_t slash = native.rfind('/');
  last = slash == std::string::npos ? native : native.substr(slash + 1);
  if (last.empty() || last == "." || last == "..") {
    throw Exception(u"The name is not a path inside the served folder - " + AStr(relative));
  }
  const AStr parent = slash == std::string::npos ? AStr() : Utf8ToAStr(native.substr(0, slash));
  return OpenAt(parent, O_PATH | O_DIRECTORY, true);
}

int BeneathRoot::OpenRegular(AStrView relative, int64_t& size) const {
  Fd fd(Open(relative, O_RDONLY | O_NONBLOCK | O_NOCTTY));
  struct stat info {};
  if (fstat(fd.get(), &info) != 0) ThrowFailed(u"Cannot read file", relative, errno);
  if (!S_ISREG(info.st_mode)) throw Exception(AStr(kNotRegularFile) + u" - " + AStr(relative));
  // Reads block again as on any regular file.
  fcntl(fd.get(), F_SETFL, fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
  size = static_cast<int64_t>(info.st_size);
  return fd.release();
}

int BeneathRoot::OpenAppend(AStrView relative, unsigned mode, bool& created) const {
  std::string last;
  Fd parent(OpenParent(relative, last));
  const int flags = O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  // O_EXCL never follows a link; without it, O_NOFOLLOW refuses a link at the name.
  int fd = openat(parent.get(), last.c_str(), flags | O_CREAT | O_EXCL, static_cast<mode_t>(mode));
  created = fd >= 0;
  if (fd < 0 && errno == EEXIST) fd = openat(parent.get(), last.c_str(), flags);
  if (fd < 0) ThrowFailed(u"Cannot open file", relative, errno);
  Fd file(fd);
  struct stat info {};
  if (fstat(fd, &info) != 0) ThrowFailed(u"Cannot open file", relative, errno);
  if (!S_ISREG(info.st_mode)) throw Exception(AStr(kNotRegularFile) + u" - " + AStr(relative));
  if ((info.st_mode & 07777 & ~static_cast<mode_t>(mode)) != 0 && fchmod(fd, info.st_mode & static_cast<mode_t>(mode)) != 0) {
    ThrowFailed(u"Cannot open file", relative, errno);
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  Observe(fd, path_, relative);
  return file.release();
}

std::string BeneathRoot::ReadBytes(AStrView relative, int64_t limit) const {
  int64_t size = 0;
  Fd fd(OpenRegular(relative, size));
  if (size > limit) ThrowTooLarge(relative, limit);
  std::string bytes;
  bytes.reserve(static_cast<size_t>(size));
  ReadDescriptorPieces(fd.get(), relative, size, [&bytes](std::string_view piece) { bytes.append(piece); }, limit);
  return bytes;
}

int64_t BeneathRoot::ReadPieces(AStrView relative, const PieceSink& sink, int64_t limit) const {
  int64_t size = 0;
  Fd fd(OpenRegular(relative, size));
  if (size > limit) ThrowTooLarge(relative, limit);
  return ReadDescriptorPieces(fd.get(), relative, size, sink, limit);
}

BeneathInfo BeneathRoot::Stat(AStrView relative) const {
  BeneathInfo result;
  int fd = -1;
  try {
    fd = OpenAt(relative, O_PATH, true);
  } catch (const Exception& error) {
    if (IsLeavingLinkRefusal(error.Message())) throw;
    return result;  // nothing there (or a dangling link)
  }
  struct stat info {};
  const bool got = fstat(fd, &info) == 0;
  close(fd);
  if (!got) return result;
  result.exists = true;
  result.isDirectory = S_ISDIR(info.st_mode);
  result.isSpecial = !result.isDirectory && !S_ISREG(info.st_mode);
  result.size = result.isDirectory ? 0 : static_cast<int64_t>(info.st_size);
  result.unixSeconds = static_cast<int64_t>(info.st_mtim.tv_sec);
  return result;
}

void BeneathRoot::ReplaceFrom(AStrView relative, const std::function<void(int fd)>& fill) const {
  std::string last;
  Fd parent(OpenParent(relative, last));
  struct stat info {};
  const bool exists = fstatat(parent.get(), last.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
  if (exists && S_ISLNK(info.st_mode)) {
    // A link inside the root: the file it names is replaced, in that file's own folder.
    Fd target(OpenAt(relative, O_PATH, true));
    const std::string real = DescriptorPath(target.get());
    const std::string rootReal = DescriptorPath(fd_);
    const std::string prefix = rootReal == "/" ? rootReal : rootReal + "/";
    if (real.empty() || rootReal.empty() || !real.starts_with(prefix)) ThrowRefused(relative);
    const AStr resolved = Utf8ToAStr(real.substr(prefix.size()));
    std::string resolvedLast;
    Fd resolvedParent(OpenParent(resolved, resolvedLast));
    struct stat resolvedInfo {};
    if (fstatat(resolvedParent.get(), resolvedLast.c_str(), &resolvedInfo, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(resolvedInfo.st_mode)) {
      ThrowRefused(relative);  // changed under us: no second link is followed
    }
    ReplaceFrom(resolved, fill);
    return;
  }
  if (exists && !S_ISREG(info.st_mode)) throw Exception(u"Not a file - " + AStr(relative));
  WriteAndRename(parent.get(), last, relative, exists ? static_cast<int>(info.st_mode & 07777) : -1, fill);
}

void BeneathRoot::PutFrom(AStrView relative, const std::function<void(int fd)>& fill, bool ownerOnly) const {
  std::string last;
  Fd parent(OpenParent(relative, last));
  struct stat info {};
  const bool exists = fstatat(parent.get(), last.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
  if (exists && S_ISDIR(info.st_mode)) throw Exception(u"Not a file - " + AStr(relative));
  WriteAndRename(parent.get(), last, relative, exists && S_ISREG(info.st_mode) ? static_cast<int>(info.st_mode & 07777) : -1,
                 fill, ownerOnly);
}

void BeneathRoot::WriteAndRename(int parent, const std::string& last, AStrView relative, int keptMode,
                                 const std::function<void(int fd)>& fill, bool ownerOnly) const {
  // An unguessable name made exclusively: a name planted beside the file neither takes the
  // write nor stops it.
  std::string temporary;
  const int fd = CreateUnguessableFile(parent, "." + last + ".tmp", ownerOnly ? 0600 : 0666, temporary);
  if (fd < 0) ThrowFailed(u"Cannot create file", relative, errno);
  Fd file(fd);
  Observe(fd, path_, relative);
  if (ownerOnly) {
    fchmod(fd, 0600);
  } else if (keptMode >= 0) {
    fchmod(fd, static_cast<mode_t>(keptMode));
  }
  try {
    fill(fd);
  } catch (...) {
    unlinkat(parent, temporary.c_str(), 0);
    throw;
  }
  // rename(2) replaces a link at the name as a link.
  if (fsync(fd) != 0 || renameat(parent, temporary.c_str(), parent, last.c_str()) != 0) {
    const int error = errno;
    unlinkat(parent, temporary.c_str(), 0);
    ThrowFailed(u"Cannot create file", relative, error);
  }
}

void BeneathRoot::Replace(AStrView relative, std::string_view bytes) const {
  ReplaceFrom(relative, [&](int fd) {
    if (!WriteAllBytes(fd, bytes)) ThrowFailed(u"Cannot create file", relative, errno);
  });
}

bool BeneathRoot::CreateFile(AStrView relative, std::string_view bytes) const {
  std::string last;
  Fd parent(OpenParent(relative, last));
  // O_EXCL never follows a link: a link of any kind at the name counts as existing.
  const int fd = openat(parent.get(), last.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) {
    if (errno == EEXIST) return false;
    ThrowFailed(u"Cannot create file", relative, errno);
  }
  Fd file(fd);
  Observe(fd, path_, relative);
  if (!WriteAllBytes(fd, bytes)) {
    const int error = errno;
    unlinkat(parent.get(), last.c_str(), 0);
    ThrowFailed(u"Cannot create file", relative, error);
  }
  return true;
}

bool BeneathRoot::CreateFolder(AStrView relative) const {
  std::string last;
  Fd parent(OpenParent(relative, last));
  if (mkdirat(parent.get(), last.c_str(), 0777) == 0) return true;
  if (errno == EEXIST) return false;
  ThrowFailed(u"Unable to create directory", relative, errno);
}

bool BeneathRoot::Rename(AStrView oldRelative, AStrView newRelative) const {
  std::string oldLast;
  std::string newLast;
  Fd from(OpenParent(oldRelative, oldLast));
  Fd to(OpenParent(newRelative, newLast));
  int result = renameat2(from.get(), oldLast.c_str(), to.get(), newLast.c_str(), RENAME_NOREPLACE);
  if (result != 0 && (errno == EINVAL || errno == ENOSYS)) {
    // A file system without the no-replace flag: look first, then rename.
    struct stat info {};
    if (fstatat(to.get(), newLast.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
      errno = EEXIST;
    } else {
      result = renameat(from.get(), oldLast.c_str(), to.get(), newLast.c_str());
    }
  }
  if (result == 0) return true;
  if (errno == EEXIST) return false;
  ThrowFailed(u"Not renamed", oldRelative, errno);
}

bool BeneathRoot::Delete(AStrView relative) const {
  std::string last;
  Fd parent(OpenParent(relative, last));
  if (unlinkat(parent.get(), last.c_str(), 0) == 0) return true;
  if (errno == EISDIR && unlinkat(parent.get(), last.c_str(), AT_REMOVEDIR) == 0) return true;
  if (errno == ENOENT) return false;
  ThrowFailed(u"Not deleted", relative, errno);
}

BeneathRoot::WalkResult BeneathRoot::Walk(const std::function<void(const BeneathEntry&)>& visit, int maxDepth) const {
  WalkResult result;
  if (fd_ < 0) return result;
  using FolderId = std::pair<dev_t, ino_t>;
  std::vector<FolderId> ancestors;    // the folders from the root down to the one walked
  std::set<FolderId> walkedByLink;    // folders entered through a link, each once
  const auto idOf = [](int fd, FolderId& id) {
    struct stat info {};
    if (fstat(fd, &info) != 0) return false;
    id = {info.st_dev, info.st_ino};
    return true;
  };
  std::function<void(int, const AStr&, int, bool)> walkFolder = [&](int folderFd, const AStr& folder, int depth,
                                                                     bool folderCarried) {
    std::vector<FolderEntry> entries;
    if (!ReadFolderEntriesAt(folderFd, entries)) return;
    std::vector<BeneathEntry> folders;  // real folders and links to folders, in name order
    for (const FolderEntry& found : entries) {
      BeneathEntry entry;
      entry.folder = folder;
      entry.name = found.name;
      entry.isLink = found.isLink;
      entry.nameCarried = folderCarried && IsCarriedName(found.nativeName);
      if (found.isDirectory) {
        entry.isDirectory = true;
        folders.push_back(std::move(entry));
        continue;
      }
      if (found.isLink) {
        const AStr relative = folder.empty() ? found.name : folder + u"/" + found.name;
        try {
          // A name that is no text of its own cannot be looked up by its text.
          if (!entry.nameCarried) throw Exception(AStr(kNotRegularFile));
          const BeneathInfo target = Stat(relative);
          entry.size = target.size;
          entry.unixSeconds = target.unixSeconds;
          entry.isSpecial = target.exists && target.isSpecial;
          if (target.isDirectory) {
            entry.linkToFolder = entry.isDirectory = true;
            folders.push_back(std::move(entry));
            continue;
          }
        } catch (const Exception& refused) {
          entry.leavesRoot = IsLeavingLinkRefusal(refused.Message()) || entry.nameCarried;
        }
      } else {
        entry.isSpecial = found.isSpecial;
        entry.size = found.size;
        entry.unixSeconds = found.unixSeconds;
      }
      visit(entry);
    }
    for (BeneathEntry& entry : folders) {
      if (depth >= maxDepth) {
        ++result.foldersLeftOut;
        continue;
      }
      const AStr relative = folder.empty() ? entry.name : folder + u"/" + entry.name;
      int subFd = -1;
      if (!entry.isLink) {
        const FolderEntry* found = nullptr;
        for (const FolderEntry& candidate : entries) {
          if (candidate.isDirectory && candidate.name == entry.name) found = &candidate;
        }
        if (found != nullptr) {
          subFd = openat(folderFd, found->nativeName.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        }
      } else {
        try {
          subFd = OpenAt(relative, O_RDONLY | O_DIRECTORY, true);
        } catch (const Exception&) {
          subFd = -1;  // swapped for a link out or removed since it was looked at
        }
      }
      Fd sub(subFd);
      if (sub.get() < 0) continue;  // replaced by a link or removed meanwhile
      FolderId id;
      if (!idOf(sub.get(), id)) continue;
      if (entry.isLink) {
        // A link to a folder above it would walk forever; a folder reached through two links
        // would be listed twice over.
        if (std::find(ancestors.begin(), ancestors.end(), id) != ancestors.end() || !walkedByLink.insert(id).second) {
          continue;
        }
      }
      if (!entry.isLink) Observe(sub.get(), path_, relative);
      visit(entry);
      ancestors.push_back(id);
      walkFolder(sub.get(), relative, depth + 1, entry.nameCarried);
      ancestors.pop_back();
    }
  };
  Fd top(openat(fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  FolderId rootId;
  if (top.get() < 0 || !idOf(top.get(), rootId)) return result;
  ancestors.push_back(rootId);
  walkFolder(top.get(), AStr(), 0, true);
  return result;
}

void LogRefusedName(AStrView login, AStrView page, AStrView refusal) {
  LogMessage(u"Refused to " + AStr(login) + u" on the page " + AStr(page) + u": " + AStr(refusal));
}

bool IsLeavingLinkRefusal(AStrView text) { return text.starts_with(kLinkLeavesFolder); }

void UseBeneathWalkOnly(bool only) { walkOnly = only; }

void SetBeneathOpenObserver(BeneathOpenObserver observer) { openObserver = std::move(observer); }

void RegisterServedRoot(AStrView root) {
  AStr trimmed(root);
  while (trimmed.size() > 1 && trimmed.back() == u'/') trimmed.pop_back();
  if (trimmed.empty() || std::find(servedRoots.begin(), servedRoots.end(), trimmed) != servedRoots.end()) return;
  if (servedRoots.size() >= kMaxServedRoots) servedRoots.erase(servedRoots.begin());
  servedRoots.push_back(std::move(trimmed));
}

AStr ServedRootOf(AStrView path) {
  const AStr slashed = NormalizeSeparators(path);
  AStr best;
  for (const AStr& root : servedRoots) {
    const bool below = slashed == root || (slashed.starts_with(root) && slashed.size() > root.size() &&
                                           (root.back() == u'/' || slashed[root.size()] == u'/'));
    if (below && root.size() > best.size()) best = root;
  }
  return best;
}

namespace {

// The served root of an offered path and the name below it, taken as written when the path
// begins with the root as it stands (a "\\" in a file's own name stays part of the name); ""
// when no registered root holds the path.
AStr OfferedRelative(AStrView path, AStr& root) {
  root = ServedRootOf(path);
  if (root.empty()) return AStr();
  const bool literal = path.starts_with(root);
  AStr relative = literal ? AStr(path.substr(root.size())) : NormalizeSeparators(path).substr(root.size());
  while (!relative.empty() && relative.front() == u'/') relative.erase(0, 1);
  return relative;
}

FileStamp StampOf(const struct stat& info) {
  FileStamp stamp;
  stamp.device = static_cast<uint64_t>(info.st_dev);
  stamp.inode = static_cast<uint64_t>(info.st_ino);
  stamp.size = static_cast<int64_t>(info.st_size);
  stamp.modifiedSeconds = static_cast<int64_t>(info.st_mtim.tv_sec);
  stamp.modifiedNanoseconds = static_cast<int64_t>(info.st_mtim.tv_nsec);
  stamp.changedSeconds = static_cast<int64_t>(info.st_ctim.tv_sec);
  stamp.changedNanoseconds = static_cast<int64_t>(info.st_ctim.tv_nsec);
  return stamp;
}

bool Later(const timespec& a, const timespec& b) {
  return a.tv_sec > b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec > b.tv_nsec);
}

}  // namespace

bool StampOfDescriptor(int fd, FileStamp& stamp) {
  struct stat info {};
  if (fstat(fd, &info) != 0) return false;
  stamp = StampOf(info);
  return true;
}

AStr FileStampText(AStrView path) {
  struct stat info {};
  if (path.empty() || stat(PathToNative(path).c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return AStr();
  const FileStamp s = StampOf(info);
  std::string text;
  for (const int64_t part : {static_cast<int64_t>(s.device), static_cast<int64_t>(s.inode), s.size, s.modifiedSeconds,
                             s.modifiedNanoseconds, s.changedSeconds, s.changedNanoseconds}) {
    if (!text.empty()) text += ':';
    text += std::to_string(part);
  }
  return Utf8ToAStr(text);
}

AStr CopyStampText(AStrView path, AStrView destination) {
  const AStr stamp = FileStampText(path);
  return stamp.empty() ? stamp : AStr(destination) + u"|" + stamp;
}

void WaitPastChangeTime(int fd) {
  struct stat info {};
  if (fstat(fd, &info) != 0) return;
  // A change time of a whole second may come from a file system that keeps whole seconds: the
  // tick is then the second.
  timespec settled = info.st_ctim;
  if (settled.tv_nsec == 0) settled.tv_nsec = 999999999;
  // Bounded: a change time ahead of the clock (a network file system's own clock) is not waited
  // for longer than a second and a little.
  for (int step = 0; step < 1100; ++step) {
    timespec now {};
    clock_gettime(CLOCK_REALTIME_COARSE, &now);
    if (Later(now, settled)) return;
    const timespec pause {0, 1000000};
    nanosleep(&pause, nullptr);
  }
}

int64_t ReadDescriptorPieces(int fd, AStrView name, int64_t size, const PieceSink& sink, int64_t limit) {
  FileStamp before;
  if (!StampOfDescriptor(fd, before)) ThrowFailed(u"Cannot read file", name, errno);
  std::vector<char> buffer(kFilePieceBytes);
  int64_t total = 0;
  for (;;) {
    const ssize_t got = read(fd, buffer.data(), buffer.size());
    if (got < 0) {
      if (errno == EINTR) continue;
      ThrowFailed(u"Cannot read file", name, errno);
    }
    if (got == 0) break;
    // Counted on the bytes read: a file that grew past the limit since it was listed or opened
    // stops here, and a file that grew at all is no copy of the file that was opened.
    if (total + got > limit) ThrowTooLarge(name, limit);
    if (total + got > size) throw Exception(AStr(kFileChanged) + u" - " + AStr(name));
    total += got;
    sink(std::string_view(buffer.data(), static_cast<size_t>(got)));
  }
  // A file cut short, or written over in place, while it was read is not taken for the file,
  // however the writer set its times afterwards.
  FileStamp after;
  if (total < size || !StampOfDescriptor(fd, after) || !(after == before)) {
    throw Exception(AStr(kFileChanged) + u" - " + AStr(name));
  }
  return total;
}

bool IsCarriedName(std::string_view nativeName) {
  for (const char c : nativeName) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) return false;
  }
  return IsValidUtf8(nativeName);
}

int OpenRegularFile(AStrView path, AStrView shown, int64_t& size) {
  const int fd = path.empty() ? -1 : open(PathToNative(path).c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) ThrowFailed(u"Cannot open file", shown, path.empty() ? ENOENT : errno);
  Fd file(fd);
  struct stat info {};
  if (fstat(fd, &info) != 0) ThrowFailed(u"Cannot read file", shown, errno);
  if (!S_ISREG(info.st_mode)) throw Exception(AStr(kNotRegularFile) + u" - " + AStr(shown));
  // Reads block again as on any regular file.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  size = static_cast<int64_t>(info.st_size);
  return file.release();
}

AStr ShownFileName(AStrView path) {
  AStr root;
  const AStr relative = OfferedRelative(path, root);
  return !root.empty() && !relative.empty() ? relative : FileNameOfPath(NormalizeSeparators(path));
}

void ObserveOpenedDescriptor(int fd, const AStr& root, AStrView relative) { Observe(fd, root, relative); }

int64_t ReadOfferedFilePieces(AStrView path, const PieceSink& sink, AStr& error, int64_t limit) {
  // The errors name the file as a web user may see it; the callers log the whole path.
  const AStr shown = ShownFileName(path);
  try {
    AStr root;
    const AStr relative = OfferedRelative(path, root);
    int64_t size = 0;
    int fd = -1;
    if (!root.empty()) {
      const BeneathRoot served(root);
      if (!served.ok()) ThrowFailed(u"Cannot open file", shown, ENOENT);
      fd = served.OpenRegular(relative, size);
    } else {
      // A file of no served folder (made by the program for the answer): a regular file only.
      fd = OpenRegularFile(path, shown, size);
    }
    Fd file(fd);
    if (size > limit) ThrowTooLarge(shown, limit);
    // A copy offered to a user must tell a write over the file however its times are set after.
    WaitPastChangeTime(fd);
    return ReadDescriptorPieces(fd, shown, size, sink, limit);
  } catch (const Exception& refused) {
    error = refused.Message();
    return -1;
  }
}

bool ReadOfferedFileBytes(AStrView path, std::string& bytes, AStr& error, int64_t limit) {
  bytes.clear();
  const int64_t read =
      ReadOfferedFilePieces(path, [&bytes](std::string_view piece) { bytes.append(piece); }, error, limit);
  if (read < 0) bytes.clear();
  return read >= 0;
}

}  // namespace kovra
