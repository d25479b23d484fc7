// Folder listings, masks, file times, single-file operations, deletion of trees without
// following links, whole-file writes through a temporary name, and value files.
//
// Deletion works on folder descriptors (openat / unlinkat with O_NOFOLLOW): a folder that is
// replaced by a link while the walk runs is never entered, and a link is always removed as a
// link, so nothing outside the tree being deleted is touched.
#include "runtime/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "runtime/beneath_files.h"
#include "runtime/builtins_strings.h"
#include "runtime/exception.h"
#include "runtime/objects.h"
#include "runtime/paths.h"
#include "runtime/text_helpers.h"
#include "runtime/unique_strings.h"

namespace kovra {

namespace {

constexpr size_t kWipeBlock = 1048576;

AStr ErrnoText(int error) { return Utf8ToAStr(std::strerror(error)); }

[[noreturn]] void ThrowFileError(AStrView what, AStrView path, int error) {
  throw Exception(AStr(what) + u" \"" + AStr(path) + u"\". " + ErrnoText(error));
}

// Closes a descriptor when it goes out of scope.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) close(fd_);
  }
  int get() const { return fd_; }
  bool ok() const { return fd_ >= 0; }

 private:
  int fd_;
};

// The native path of a text; the empty text is the current folder.
std::string NativeFolder(AStrView folder) { return folder.empty() ? std::string(".") : PathToNative(folder); }

// A path with its trailing "/" removed (the root stays "/").
std::string WithoutTrailingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

}  // namespace

bool ReadFolderEntriesAt(int folderFd, std::vector<FolderEntry>& entries) {
  entries.clear();
  const int copy = dup(folderFd);
  if (copy < 0) return false;
  DIR* dir = fdopendir(copy);
  if (dir == nullptr) {
    close(copy);
    return false;
  }
  rewinddir(dir);
  while (const dirent* found = readdir(dir)) {
    const std::string name = found->d_name;
    if (name == "." || name == "..") continue;
    struct stat info {};
    if (fstatat(folderFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) continue;  // gone meanwhile
    FolderEntry entry;
    entry.nativeName = name;
    entry.name = Utf8ToAStr(name);
    entry.isDirectory = S_ISDIR(info.st_mode);
    entry.isLink = S_ISLNK(info.st_mode);
    entry.isSpecial = !entry.isDirectory && !entry.isLink && !S_ISREG(info.st_mode);
    if (entry.isLink) {
      // A link to a regular file shows that file's size and time; any other link its own.
      struct stat target {};
      if (fstatat(folderFd, name.c_str(), &target, 0) == 0 && S_ISREG(target.st_mode)) info = target;
    }
    if (!entry.isDirectory) {
      entry.size = static_cast<int64_t>(info.st_size);
      entry.unixSeconds = static_cast<int64_t>(info.st_mtim.tv_sec);
      entry.moment = FileTimeToMoment(entry.unixSeconds);
    }
    entries.push_back(std::move(entry));
  }
  closedir(dir);
  std::sort(entries.begin(), entries.end(), [](const FolderEntry& a, const FolderEntry& b) {
    return a.name != b.name ? a.name < b.name : a.nativeName < b.nativeName;
  });
  return true;
}

namespace {

// The listing behind ListFolderFiles and ListSubfolders.
int ListEntries(AStrView folder, StringList& list, bool directories, const StringList& masks) {
  list.clear();
  std::vector<FolderEntry> entries;
  if (!ReadFolderEntries(folder, entries)) return 0;
  for (const FolderEntry& entry : entries) {
    if (entry.isDirectory != directories) continue;
    if (!masks.empty() &&
        std::none_of(masks.begin(), masks.end(), [&](const AStr& mask) { return MatchesFileMask(entry.name, mask); })) {
      continue;
    }
    list.push_back(entry.name);
  }
  return static_cast<int>(list.size());
}

// Plain wildcard match of lower-cased texts, with backtracking to the last "*".
bool WildcardMatch(AStrView name, AStrView mask) {
  size_t i = 0, j = 0, star = AStrView::npos, mark = 0;
  while (i < name.size()) {
    if (j < mask.size() && (mask[j] == u'?' || mask[j] == name[i])) {
      ++i;
      ++j;
    } else if (j < mask.size() && mask[j] == u'*') {
      star = j++;
      mark = i;
    } else if (star != AStrView::npos) {
      j = star + 1;
      i = ++mark;
    } else {
      return false;
    }
  }
  while (j < mask.size() && mask[j] == u'*') ++j;
  return j == mask.size();
}

// Overwrites the whole length of an open regular file with zeros and returns that length. A file
// with another link (ln, a backup tool that links files) is left as it is and gives 0: its bytes
// live on under that other name, outside whatever is being cleared.
int64_t WipeOpenFile(int fd, AStrView path) {
  struct stat info {};
  if (fstat(fd, &info) != 0) ThrowFileError(u"Cannot open file", path, errno);
  if (!S_ISREG(info.st_mode) || info.st_nlink > 1) return 0;
  const auto length = static_cast<int64_t>(info.st_size);
  const std::string zeros(kWipeBlock, '\0');
  for (int64_t done = 0; done < length;) {
    const auto block = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(kWipeBlock), length - done));
    const ssize_t written = pwrite(fd, zeros.data(), block, static_cast<off_t>(done));
    if (written < 0) {
      if (errno == EINTR) continue;
      ThrowFileError(u"Cannot write file", path, errno);
    }
    done += written;
  }
  fdatasync(fd);  // the zeros must reach the disk before the file is unlinked
  return length;
}

// The path under which the kernel reopens the very file a descriptor holds (never what a name
// names now).
std::string OpenedFilePath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// What became of an entry that was to be wiped.
enum class WipeOutcome {
  Wiped,    // a regular file of one link, now zeros
  AsItIs,   // no such file (a link, FIFO, device, socket, or a file with other links): unlinked as it is
  Gone,     // it vanished meanwhile: nothing left to do
  Stays,    // it cannot be wiped now (a running program, another writer, no permission): left
};

// Wipes the entry name of an open folder. The name is opened once, without following a link, and
// everything after that goes through that descriptor: the check of its kind, the change of a
// read-only file's mode, and the descriptor the zeros are written through (the same file reopened
// through the first descriptor), so a name swapped meanwhile for a link or another file changes
// nothing outside. A file another writer holds locked (a download or page being written, by this
// program or another one on the same folder) stays as it is. shown names the entry in the reason.
WipeOutcome WipeEntryAt(int folderFd, const char* name, AStrView shown, AStr& reason) {
  const Descriptor entry(openat(folderFd, name, O_PATH | O_NOFOLLOW | O_CLOEXEC));
  if (!entry.ok()) {
    if (errno == ENOENT) return WipeOutcome::Gone;
    reason = ErrnoText(errno);
    return WipeOutcome::Stays;
  }
  ObserveOpenedDescriptor(entry.get(), ExtractFolder(shown), FileNameOfPath(shown));
  struct stat info {};
  if (fstat(entry.get(), &info) != 0) {
    reason = ErrnoText(errno);
    return WipeOutcome::Stays;
  }
  if (!S_ISREG(info.st_mode) || info.st_nlink != 1) return WipeOutcome::AsItIs;
  const std::string opened = OpenedFilePath(entry.get());
  if ((info.st_mode & S_IWUSR) == 0 && chmod(opened.c_str(), (info.st_mode & 07777) | S_IWUSR) != 0) {
    reason = ErrnoText(errno);
    return WipeOutcome::Stays;
  }
  const Descriptor file(open(opened.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
  if (!file.ok()) {
    reason = ErrnoText(errno);  // "Text file busy": a program started from it still runs
    return WipeOutcome::Stays;
  }
  if (flock(file.get(), LOCK_EX | LOCK_NB) != 0) {
    reason = errno == EWOULDBLOCK ? AStr(kFileBeingWritten) : ErrnoText(errno);
    return WipeOutcome::Stays;
  }
  // The lock is free once a writer has renamed its file into place and closed it: a file no longer
  // at this name is not the one listed and is left alone.
  struct stat now {};
  if (fstatat(folderFd, name, &now, AT_SYMLINK_NOFOLLOW) != 0 || now.st_dev != info.st_dev || now.st_ino != info.st_ino) {
    return WipeOutcome::Gone;
  }
  try {
    WipeOpenFile(file.get(), shown);
  } catch (const Exception& error) {
    reason = error.Message();
    return WipeOutcome::Stays;
  }
  return WipeOutcome::Wiped;
}

// Opens the folder a path (native, without a trailing "/") lies in as a path descriptor, and gives
// the path's last element; -1 when the folder cannot be opened.
int OpenFolderOf(const std::string& native, std::string& name) {
  const size_t slash = native.rfind('/');
  name = slash == std::string::npos ? native : native.substr(slash + 1);
  const std::string folder = slash == std::string::npos ? std::string(".") : native.substr(0, slash == 0 ? 1 : slash);
  return open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

// Notes an entry that stayed, when the caller asked to hear of them.
void NoteLeft(LeftEntries* left, AStrView path, AStrView reason) {
  if (left != nullptr) left->push_back(LeftEntry{AStr(path), AStr(reason)});
}

// Removes one entry of an open folder that is no folder, wiped first when wipe is set; true when
// it was removed. What cannot be removed (or wiped) stays and is noted; what vanished meanwhile is
// neither.
bool RemoveEntryAt(int folderFd, const char* name, const AStr& path, bool wipe, LeftEntries* left) {
  if (wipe) {
    AStr reason;
    switch (WipeEntryAt(folderFd, name, path, reason)) {
      case WipeOutcome::Gone: return false;
      case WipeOutcome::Stays: NoteLeft(left, path, reason); return false;
      case WipeOutcome::Wiped:
      case WipeOutcome::AsItIs: break;
    }
  }
  if (unlinkat(folderFd, name, 0) == 0) return true;
  if (errno != ENOENT) NoteLeft(left, path, ErrnoText(errno));
  return false;
}

// Removes a folder of an open folder once its entries are gone; true when it was removed. A folder
// kept by an entry that stayed inside (noted after the first `noted` entries of left) is not noted
// again.
bool RemoveEmptiedFolderAt(int folderFd, const char* name, const AStr& path, size_t noted, LeftEntries* left) {
  if (unlinkat(folderFd, name, AT_REMOVEDIR) == 0) return true;
  if (errno != ENOENT && !(errno == ENOTEMPTY && left != nullptr && left->size() > noted)) {
    NoteLeft(left, path, ErrnoText(errno));
  }
  return false;
}

// Deletes the matching files below an open folder (see DeleteFolderContents); path names the
// folder in what is noted.
int64_t DeleteContentsAt(int folderFd, const AStr& path, AStrView mask, bool wipe, LeftEntries* left) {
  std::vector<FolderEntry> entries;
  if (!ReadFolderEntriesAt(folderFd, entries)) {
    NoteLeft(left, path, ErrnoText(errno));
    return 0;
  }
  int64_t removed = 0;
  for (const FolderEntry& entry : entries) {
    if (entry.isDirectory) continue;
    if (!mask.empty() && !MatchesFileMask(entry.name, mask)) continue;
    if (RemoveEntryAt(folderFd, entry.nativeName.c_str(), JoinPath(path, entry.name), wipe, left)) ++removed;
  }
  const bool removeFolders = mask.empty() || mask == u"*";
  for (const FolderEntry& entry : entries) {
    if (!entry.isDirectory) continue;
    const char* name = entry.nativeName.c_str();
    const AStr subPath = JoinPath(path, entry.name);
    const size_t noted = left != nullptr ? left->size() : 0;
    {
      const Descriptor sub(openat(folderFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      if (sub.ok()) {
        removed += DeleteContentsAt(sub.get(), subPath, mask, wipe, left);
      } else if (errno == ENOTDIR || errno == ELOOP) {
        // Swapped meanwhile for a file or a link: removed as such, never entered.
        if (mask.empty() || MatchesFileMask(entry.name, mask)) removed += RemoveEntryAt(folderFd, name, subPath, wipe, left);
        continue;
      } else if (errno == ENOENT) {
        continue;
      } else {
        NoteLeft(left, subPath, ErrnoText(errno));  // a folder it cannot enter
        continue;
      }
    }
    if (removeFolders && RemoveEmptiedFolderAt(folderFd, name, subPath, noted, left)) ++removed;
  }
  return removed;
}

// lstat of a path given as text, its trailing "/" ignored; false when there is no such entry.
bool EntryStatus(AStrView path, struct stat& info) {
  if (path.empty()) return false;
  return lstat(WithoutTrailingSlash(PathToNative(path)).c_str(), &info) == 0;
}

// Writes all the bytes to a descriptor.
bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

void PutWord(std::string& stream, int64_t word) {
  for (int k = 0; k < 8; ++k) stream.push_back(static_cast<char>((static_cast<uint64_t>(word) >> (8 * k)) & 0xFF));
}

}  // namespace

// ---- Listings ----

bool ReadFolderEntries(AStrView folder, std::vector<FolderEntry>& entries) {
  entries.clear();
  const Descriptor dir(open(NativeFolder(folder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  return dir.ok() && ReadFolderEntriesAt(dir.get(), entries);
}

bool MatchesFileMask(AStrView name, AStrView mask) {
  const AStr lowerName = Lower(name);
  const AStr lowerMask = Lower(mask);
  if (WildcardMatch(lowerName, lowerMask)) return true;
  // "name.*" also stands for the name without any extension, and "*.*" for every name.
  if (lowerMask.ends_with(u".*")) {
    return lowerName.find(u'.') == AStr::npos &&
           WildcardMatch(lowerName, AStrView(lowerMask).substr(0, lowerMask.size() - 2));
  }
  return false;
}

Type64 FileTimeToMoment(int64_t unixSeconds) {
  const auto seconds = static_cast<time_t>(unixSeconds);
  struct tm local {};
  if (localtime_r(&seconds, &local) == nullptr) return EmptyMoment;
  DateTimeParts parts;
  parts.year = local.tm_year + 1900;
  if (parts.year < 1980 || parts.year > 2107) return EmptyMoment;
  parts.month = local.tm_mon + 1;
  parts.day = local.tm_mday;
  parts.hour = local.tm_hour;
  parts.minute = local.tm_min;
  parts.second = std::min(local.tm_sec, 59) & ~1;  // a leap second counts as 59, then even
  return PartsToMoment(parts);
}

int ListFolderFiles(AStrView folder, StringList& list) { return ListEntries(folder, list, false, {}); }

int ListSubfolders(AStrView folder, StringList& list) { return ListEntries(folder, list, true, {}); }

int ListFolderFilesByExtension(AStrView folder, AStrView extension, StringList& list) {
  if (extension.empty()) return ListFolderFiles(folder, list);
  return ListEntries(folder, list, false, {u"*" + AStr(extension)});
}

int ListFolderFilesByExtensions(AStrView folder, AStrView extensions, StringList& list) {
  StringList masks;
  SplitToList(extensions, u",", masks);
  if (masks.empty()) return ListFolderFiles(folder, list);
  for (AStr& mask : masks) mask.insert(0, u"*");
  return ListEntries(folder, list, false, masks);
}

// ---- Single files and folders ----

Type64 GetFileMoment(AStrView path) {
  if (path.empty()) return EmptyMoment;
  const Descriptor file(open(PathToNative(path).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));  // a FIFO must not block
  struct stat info {};
  if (!file.ok() || fstat(file.get(), &info) != 0 || S_ISDIR(info.st_mode)) return EmptyMoment;
  return FileTimeToMoment(static_cast<int64_t>(info.st_mtim.tv_sec));
}

int64_t FileSizeOf(AStrView path) {
  struct stat info {};
  if (path.empty() || stat(PathToNative(path).c_str(), &info) != 0 || S_ISDIR(info.st_mode)) return 0;
  return static_cast<int64_t>(info.st_size);
}

bool FileExists(AStrView path) {
  struct stat info {};
  return !path.empty() && stat(PathToNative(path).c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

bool DirectoryExists(AStrView path) {
  struct stat info {};
  return !path.empty() && stat(PathToNative(path).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool EnsureDirectory(AStrView folder) {
  if (folder.empty()) throw Exception(u"Unable to create directory");
  if (DirectoryExists(folder)) return true;
  std::error_code error;
  std::filesystem::create_directories(std::filesystem::path(PathToNative(folder)), error);
  return DirectoryExists(folder);
}

bool CopyFileTo(AStrView source, AStrView target) {
  AStr error;
  return CopyFileTo(source, target, error);
}

bool CopyFileTo(AStrView source, AStrView target, AStr& error) {
  error.clear();
  if (source.empty() || target.empty()) {
    error = u"No file to copy";
    return false;
  }
  try {
    int64_t size = 0;
    const Descriptor from(OpenRegularFile(source, source, size));
    struct stat info {};
    if (fstat(from.get(), &info) != 0) ThrowFileError(u"Cannot read file", source, errno);
    if (size > kSharedFolderFileLimit) {
      throw Exception(AStr(kFileTooLarge) + u" - " + AStr(source));
    }
    // The copy is a new file of our own renamed over the target: a link at the target is
    // replaced, never written through, and a failed copy leaves the target as it was.
    AtomicFileWriter writer(target);
    writer.SetPermissions(info.st_mode & 0777);
    WaitPastChangeTime(from.get());
    ReadDescriptorPieces(from.get(), source, size, [&writer](std::string_view piece) { writer.Append(piece); },
                         kSharedFolderFileLimit);
    writer.Commit();
    return true;
  } catch (const Exception& failed) {
    error = failed.Message();
    return false;
  }
}

bool RenameFileTo(AStrView oldPath, AStrView newPath) {
  struct stat info {};
  if (oldPath.empty() || newPath.empty() || EntryStatus(newPath, info)) return false;
  const std::string from = PathToNative(oldPath);
  const std::string to = PathToNative(newPath);
  if (rename(from.c_str(), to.c_str()) == 0) return true;
  if (errno != EXDEV || lstat(from.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  // Another file system: copy the file, then remove the old one.
  std::error_code error;
  if (!std::filesystem::copy_file(from, to, error) || error) return false;
  if (unlink(from.c_str()) == 0) return true;
  unlink(to.c_str());
  return false;
}

bool RenameFileTo2(AStrView oldPath, AStrView newPath) { return RenameFileTo(oldPath, newPath); }

int64_t WipeFileContents(AStrView path) {
  struct stat info {};
  if (!EntryStatus(path, info) || !S_ISREG(info.st_mode) || info.st_nlink > 1) return 0;
  std::string name;
  const Descriptor folder(OpenFolderOf(WithoutTrailingSlash(PathToNative(path)), name));
  if (!folder.ok()) ThrowFileError(u"Cannot open file", path, errno);
  AStr reason;
  switch (WipeEntryAt(folder.get(), name.c_str(), path, reason)) {
    case WipeOutcome::Wiped: return static_cast<int64_t>(info.st_size);
    case WipeOutcome::Stays: throw Exception(u"Cannot write file \"" + AStr(path) + u"\". " + reason);
    default: return 0;
  }
}

int DeleteFileIfExists(AStrView path) {
  struct stat info {};
  if (!EntryStatus(path, info) || S_ISDIR(info.st_mode)) return 0;
  return unlink(WithoutTrailingSlash(PathToNative(path)).c_str()) == 0 ? 1 : -1;
}

int64_t DeleteFolderContents(AStrView folder, AStrView mask, bool wipe, LeftEntries* left) {
  struct stat info {};
  if (!EntryStatus(folder, info) || !S_ISDIR(info.st_mode)) return 0;
  const Descriptor dir(open(WithoutTrailingSlash(PathToNative(folder)).c_str(),
                            O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!dir.ok()) {
    if (errno != ENOENT) NoteLeft(left, folder, ErrnoText(errno));
    return 0;
  }
  return DeleteContentsAt(dir.get(), AStr(folder), mask, wipe, left);
}

int64_t DeletePath(AStrView path, AStrView mask, bool wipe, LeftEntries* left) {
  struct stat info {};
  if (!EntryStatus(path, info)) return 0;
  std::string name;
  const Descriptor folder(OpenFolderOf(WithoutTrailingSlash(PathToNative(path)), name));
  if (!folder.ok()) {
    NoteLeft(left, path, ErrnoText(errno));
    return 0;
  }
  if (!S_ISDIR(info.st_mode)) return RemoveEntryAt(folder.get(), name.c_str(), AStr(path), wipe, left) ? 1 : 0;
  const size_t noted = left != nullptr ? left->size() : 0;
  int64_t removed = DeleteFolderContents(path, mask, wipe, left);
  if (mask.empty() && RemoveEmptiedFolderAt(folder.get(), name.c_str(), AStr(path), noted, left)) ++removed;
  return removed;
}

bool DeletePathQuietly(AStrView path) {
  try {
    DeletePath(path, u"", false);
    return true;
  } catch (...) {
    return false;
  }
}

// ---- File values ----

Type64 File::ModificationTime() const { return GetFileMoment(FullName); }

int64_t File::Size() const { return FileSizeOf(FullName); }

int64_t File::IsDirectory() const { return directory; }

int64_t File::IsFile() const { return 1 - directory; }

// ---- Whole-file writes ----

int CreateUnguessableFile(int folderFd, const std::string& base, unsigned mode, std::string& made) {
  static constexpr char kDigits[] = "0123456789abcdef";
  // A short stem keeps the name within the file system's length of a name.
  const std::string stem = (base.size() > 160 ? base.substr(0, 160) : base) + ".";
  for (int attempt = 0; attempt < 64; ++attempt) {
    unsigned char random[16];
    size_t got = 0;
    while (got < sizeof random) {
      const ssize_t n = getrandom(random + got, sizeof random - got, 0);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return -1;
      got += static_cast<size_t>(n);
    }
    made = stem;
    for (const unsigned char byte : random) {
      made += kDigits[byte >> 4];
      made += kDigits[byte & 15];
    }
    const int fd = openat(folderFd, made.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          static_cast<mode_t>(mode));
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

AtomicFileWriter::AtomicFileWriter(AStrView path, bool ownerOnly) : path_(path) {
  const std::string target = PathToNative(path);
  // Every step below works beneath this descriptor: a folder renamed or swapped meanwhile does
  // not move the write elsewhere.
  folder_ = OpenFolderOf(target, last_);
  if (last_.empty() || last_ == "." || last_ == "..") {
    if (folder_ >= 0) close(folder_);
    folder_ = -1;
    ThrowFileError(u"Cannot create file", path, EISDIR);
  }
  if (folder_ < 0) ThrowFileError(u"Cannot create file", path, errno);
  struct stat info {};
  // The name itself, never what a link there names.
  const bool exists = fstatat(folder_, last_.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode);
  if (exists) {
    // A writer that holds the file open keeps it: the whole-file write is refused, as an open
    // for writing would be.
    const Descriptor current(openat(folder_, last_.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
    if (current.ok() && flock(current.get(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
      close(folder_);
      folder_ = -1;
      ThrowFileError(u"Cannot create file", path, EBUSY);
    }
  }
  fd_ = CreateUnguessableFile(folder_, "." + last_ + ".tmp", ownerOnly ? 0600 : 0666, temporary_);
  if (fd_ < 0) {
    const int error = errno;
    close(folder_);
    folder_ = -1;
    ThrowFileError(u"Cannot create file", path, error);
  }
  // Held while the file is written: a clearing of the folder (by this program or another one on
  // the same folder) leaves a file in the making as it is. Only a clearing can hold the lock of a
  // file this new, which it then wipes and removes: the write is given up at once, never renamed
  // into place after part of it was wiped.
  if (flock(fd_, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
    close(fd_);
    fd_ = -1;
    unlinkat(folder_, temporary_.c_str(), 0);
    close(folder_);
    folder_ = -1;
    ThrowFileError(u"Cannot create file", path, EBUSY);
  }
  ownerOnly_ = ownerOnly;
  if (ownerOnly) {
    fchmod(fd_, 0600);
  } else if (exists) {
    fchmod(fd_, info.st_mode & 07777);
  }
  ObserveOpenedDescriptor(fd_, AStr(ExtractFolder(path)), FileNameOfPath(path));
}

void AtomicFileWriter::SetPermissions(unsigned mode) {
  if (fd_ >= 0 && !ownerOnly_) fchmod(fd_, static_cast<mode_t>(mode));
}

AtomicFileWriter::~AtomicFileWriter() {
  if (fd_ >= 0) {
    close(fd_);
    unlinkat(folder_, temporary_.c_str(), 0);
  }
  if (folder_ >= 0) close(folder_);
}

void AtomicFileWriter::Append(std::string_view bytes) {
  if (fd_ < 0) ThrowFileError(u"Cannot create file", path_, EBADF);
  if (!WriteAll(fd_, bytes)) ThrowFileError(u"Cannot write file", path_, errno);
}

void AtomicFileWriter::Commit() {
  if (fd_ < 0) ThrowFileError(u"Cannot create file", path_, EBADF);
  // rename(2) replaces a link at the name as a link: the file it named stays as it was.
  const bool done = fsync(fd_) == 0 && renameat(folder_, temporary_.c_str(), folder_, last_.c_str()) == 0;
  const int error = errno;
  close(fd_);
  fd_ = -1;
  if (!done) {
    unlinkat(folder_, temporary_.c_str(), 0);
    ThrowFileError(u"Cannot create file", path_, error);
  }
}

void WriteFileAtomically(AStrView path, std::string_view bytes, bool ownerOnly) {
  AtomicFileWriter writer(path, ownerOnly);
  writer.Append(bytes);
  writer.Commit();
}

bool WriteAllBytes(int fd, std::string_view bytes) { return WriteAll(fd, bytes); }

// ---- Value files ----

bool SaveValueToFile(Type64, AStrView) { return false; }

void* LoadValueFromFile(AStrView) { return nullptr; }

int64_t WriteArrayRecord(const Array* array, std::string& stream, TInts64& texts, TInts64& references) {
  const int64_t length = 16 + 8 * array->values.count;
  PutWord(stream, length);
  PutWord(stream, ObjectValueOf(array));
  array->values.WriteCollecting(stream, texts, references);
  return length;
}

int64_t WriteValueFile(const Array* array, AStrView path) {
  if (array == nullptr) return -1;
  std::string stream;
  TInts64 texts;
  TInts64 references;
  WriteArrayRecord(array, stream, texts, references);
  // The collected words also hold negative integers (with the strings) and types (with the
  // UUIDs); only strings and UUIDs get records.
  for (int64_t k = 0; k < texts.count; ++k) {
    const Type64 value = texts.items[k];
    if (!IsStringValue(value)) continue;
    const AStr text = Type64ToStr(value);
    PutWord(stream, static_cast<int64_t>(16 + 2 * text.size()));
    PutWord(stream, value);
    for (char16_t unit : text) {
      stream.push_back(static_cast<char>(unit & 0xFF));
      stream.push_back(static_cast<char>(unit >> 8));
    }
  }
  for (int64_t k = 0; k < references.count; ++k) {
    const Type64 value = references.items[k];
    if (!IsUuidValue(value) || UuidTable == nullptr) continue;
    const auto index = static_cast<int64_t>(PayloadOf(value));
    if (index + 1 >= UuidTable->count) continue;
    PutWord(stream, 32);
    PutWord(stream, value);
    PutWord(stream, UuidTable->items[index + 1]);
    PutWord(stream, UuidTable->items[index]);
  }
  PutWord(stream, 24);
  PutWord(stream, 0);
  PutWord(stream, static_cast<int64_t>(stream.size() + 8));
  try {
    WriteFileAtomically(path, stream);
  } catch (const Exception&) {
    return -1;
  }
  return static_cast<int64_t>(stream.size());
}

}  // namespace kovra
