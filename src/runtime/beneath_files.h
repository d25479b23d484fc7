// The one way to a file named by outside input: every open, creation, replacement, rename and
// deletion of a name below a root folder resolves the whole name beneath that root, so neither
// ".." nor a symbolic link can carry it out of the root.
//
// The kernel does the resolution where it can (openat2 with RESOLVE_BENEATH and
// RESOLVE_NO_MAGICLINKS on the root's descriptor). Where that call is missing the name is walked
// one element at a time with O_NOFOLLOW, and each link met is read and walked in its place; a
// link that climbs above the root or names an absolute path is refused, as the kernel refuses
// it. A link that stays inside the root is followed. A refused name raises an Exception whose
// text is kLinkLeavesFolder + " - " + the name, and nothing is read or written.
//
// Names are taken as the file system holds them: "/" separates elements and "\" is a character
// of a name like any other (a caller with a path from a settings text turns its "\" into "/"
// first, as BeneathPath of a whole path does).
//
// Files are read from a descriptor checked to be a regular file (a FIFO is opened without
// blocking and refused like a device or a folder), in pieces of a bounded buffer, and against a
// size cap: neither a device nor a file swapped for a huge one can grow the reader.
//
// Writes happen inside the resolved folder: a replacement writes a temporary file of an
// unguessable name, made exclusively beside the file it replaces (the file a link inside the
// root names, when the name is such a link), and renames it over that file; creations are
// exclusive; renames never replace; deletions remove a link as a link.
//
// Every read counts the bytes it really reads against its limit, whatever size was listed or
// seen when the file was opened, and a file that grows, shrinks or is written over while it is
// read fails the read. Written over is told by what a writer cannot put back, the change time and
// the file's identity, as well as by its size and last-write time.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "runtime/astr.h"

namespace kovra {

inline constexpr char16_t kLinkLeavesFolder[] = u"The link leaves the served folder";
// The refusal of a name that is no regular file (a folder, FIFO, device or socket).
inline constexpr char16_t kNotRegularFile[] = u"Not a file";
// The refusal of a file above the reader's size cap (followed by " - ", the name and the limit).
inline constexpr char16_t kFileTooLarge[] = u"The file is too large";
// The failure of a read of a file that grew, shrank or was written over while it was read.
inline constexpr char16_t kFileChanged[] = u"The file changed while it was read";

// Bytes read or copied in one piece.
inline constexpr size_t kFilePieceBytes = size_t(1) << 20;
// The default cap of a file read whole into memory.
inline constexpr int64_t kWholeReadLimit = int64_t(1) << 31;
// The size limit of one file offered to, or copied for, a local or shared-folder session (a
// relay session has the settings' own limit).
inline constexpr int64_t kSharedFolderFileLimit = 10000000000;
// The default depth to which a tree is walked (folders below the root).
inline constexpr int kDefaultWalkDepth = 256;

// Receives the pieces of a file read in pieces, in order; a sink that cannot take a piece raises.
using PieceSink = std::function<void(std::string_view piece)>;

// What tells one state of a file from another: its identity (device and inode), its size, and its
// last-write and change times to the nanosecond. A writer can put the size and the last-write
// time back (touch -r, tools that keep file times); the change time and the identity it cannot,
// so two equal stamps are the same bytes unless the file system's clock stood still.
struct FileStamp {
  uint64_t device = 0;
  uint64_t inode = 0;
  int64_t size = 0;
  int64_t modifiedSeconds = 0;
  int64_t modifiedNanoseconds = 0;
  int64_t changedSeconds = 0;
  int64_t changedNanoseconds = 0;
  bool operator==(const FileStamp&) const = default;
};
// The stamp of an open file; false when it cannot be read.
bool StampOfDescriptor(int fd, FileStamp& stamp);
// The stamp of the regular file at the path (links followed) as one text, the key of a cache of
// copies; "" when there is no regular file there.
AStr FileStampText(AStrView path);
// The key of a copy of the file made for a destination (a road, a folder): the destination and
// the file's stamp; "" when there is no regular file at the path.
AStr CopyStampText(AStrView path, AStrView destination);
// The column of a cache of copies (the answer files already on the relay site or in the shared
// folder) that holds the FileStampText of the file each copy was made from.
inline constexpr char16_t kCopyStampColumn[] = u"FileStamp";
// A file system stamps change times from a clock that moves in ticks (and some in whole
// seconds): a write within the tick of the file's last change leaves its change time as it was.
// A copy that must tell such a write waits, before it reads, until the clock has left the tick
// of the file's last change (a bounded wait, and none for a file not changed just now).
void WaitPastChangeTime(int fd);

// What a name beneath the root is, its links followed inside the root.
struct BeneathInfo {
  bool exists = false;
  bool isDirectory = false;
  bool isSpecial = false;  // a FIFO, device or socket
  int64_t size = 0;
  int64_t unixSeconds = 0;  // last-write time
};

// One entry met by WalkBeneath.
struct BeneathEntry {
  AStr folder;        // the relative folder ("" at the root), elements joined with "/"
  AStr name;          // the entry's own name
  bool isDirectory = false;  // a folder (the walk goes into it after its folder's files)
  bool isLink = false;       // a symbolic link; followed only for its size and kind
  bool leavesRoot = false;   // a link whose target lies outside the root (or cannot be reached)
  bool linkToFolder = false;  // a link inside the root that names a folder: listed as a folder
  bool isSpecial = false;    // a FIFO, device or socket, or a link inside to one: never read
  bool nameCarried = true;   // the name and its folders' names are UTF-8 without control
                             // characters, so the text names the file on disk again
  int64_t size = 0;          // bytes of a file, or of the file a link inside the root names
  int64_t unixSeconds = 0;   // last-write time of the same
};

// A name below a root, as the pages hand it from one service to the next.
struct BeneathPath {
  AStr root;      // the folder the name must stay beneath
  AStr relative;  // the name below it ("" for the root itself)

  BeneathPath() = default;
  BeneathPath(AStrView rootFolder, AStrView name) : root(rootFolder), relative(name) {}
  // A whole path taken as its last element beneath its own folder: nothing of it is followed
  // out of that folder. For callers that know no wider root.
  BeneathPath(AStrView fullPath);  // NOLINT: a path converts on purpose
  BeneathPath(const AStr& fullPath) : BeneathPath(AStrView(fullPath)) {}
  BeneathPath(const char16_t* fullPath) : BeneathPath(AStrView(fullPath)) {}
  // root + "/" + relative (the root alone for the empty name).
  AStr Full() const;
};

// A root folder, held open by its descriptor for as long as the object lives.
class BeneathRoot {
 public:
  // Opens the root; ok() is false when it is not a folder that can be opened.
  explicit BeneathRoot(AStrView root);
  ~BeneathRoot();
  BeneathRoot(const BeneathRoot&) = delete;
  BeneathRoot& operator=(const BeneathRoot&) = delete;

  bool ok() const { return fd_ >= 0; }
  const AStr& path() const { return path_; }

  // Opens the name (flags of open(2); O_CREAT is refused here, use CreateFile) and returns the
  // descriptor, which the caller closes. Raises on a refused name or when the open fails.
  int Open(AStrView relative, int flags) const;
  // Opens a regular file for reading (a link inside the root followed) and gives its size; the
  // caller closes the descriptor. A folder, FIFO, device or socket raises kNotRegularFile +
  // " - " + the name without anything read (a FIFO is opened without blocking).
  int OpenRegular(AStrView relative, int64_t& size) const;
  // The whole content of a regular file, at most limit bytes (more raises kFileTooLarge).
  std::string ReadBytes(AStrView relative, int64_t limit = kWholeReadLimit) const;
  // The content of a regular file handed to the sink in pieces of at most kFilePieceBytes; the
  // bytes read. Raises, after the pieces given so far, on a read error, a file above the limit or
  // one that shrank while it was read.
  int64_t ReadPieces(AStrView relative, const PieceSink& sink, int64_t limit) const;
  // The kind, size and time of the name; exists false when there is nothing (raises on a
  // refused name).
  BeneathInfo Stat(AStrView relative) const;
  // Replaces the content of an existing regular file (or of the file a link inside the root
  // names) through a temporary file in its folder, keeping its permissions.
  void Replace(AStrView relative, std::string_view bytes) const;
  // The same with content written by fill into the temporary file's descriptor (fill raises on
  // failure; the temporary file then goes and the old file stays).
  void ReplaceFrom(AStrView relative, const std::function<void(int fd)>& fill) const;
  // Writes a file of our own at the name, whatever lies there: the content goes to an unguessable
  // temporary name beside it and is renamed over the name, so a link or file planted at the name
  // (or at any temporary name) is replaced as a name, never written through, and cannot stop the
  // write. A folder at the name raises. fill raises on failure; the old name then stays. The new
  // file keeps the permissions of a regular file it replaces; with ownerOnly it is its owner's
  // only from its first byte on, whatever the old one was.
  void PutFrom(AStrView relative, const std::function<void(int fd)>& fill, bool ownerOnly = false) const;
  // Opens a file of our own to be written at its end: made with the mode when missing (created
  // true), else the regular file there (a link at the name is refused, never written through;
  // a FIFO, device or folder raises kNotRegularFile), its permissions narrowed to the mode. The
  // caller closes the descriptor.
  int OpenAppend(AStrView relative, unsigned mode, bool& created) const;
  // Makes a new file with the bytes, or a new folder; false when something exists there already.
  bool CreateFile(AStrView relative, std::string_view bytes) const;
  bool CreateFolder(AStrView relative) const;
  // Renames without replacing: false when something exists at the new name.
  bool Rename(AStrView oldRelative, AStrView newRelative) const;
  // Deletes the file or link (a link is never followed), or an empty folder; false when there
  // was nothing.
  bool Delete(AStrView relative) const;

  // Lists the tree below the root: each folder's entries sorted by name, its files and links
  // first, then each sub-folder's entry followed by the sub-folder's own walk. Folders are read
  // on descriptors (openat, fstatat); a folder replaced by a link meanwhile is not entered. A
  // link to a folder inside the root is listed as a folder and walked through the link, unless
  // it names a folder above it (a loop) or a folder already walked through a link; the entries
  // below it carry the link's name in their folder. Folders deeper than maxDepth levels below
  // the root are left out: the result counts them (one descriptor is held per level walked).
  struct WalkResult {
    int64_t foldersLeftOut = 0;  // folders below the depth bound, not entered
  };
  WalkResult Walk(const std::function<void(const BeneathEntry&)>& visit, int maxDepth = kDefaultWalkDepth) const;

 private:
  int OpenAt(AStrView relative, int flags, bool followLast) const;
  int OpenParent(AStrView relative, std::string& last) const;
  // Fills a new file of an unguessable name in the parent folder and renames it over last
  // (keptMode: the permissions to keep, or -1; ownerOnly: made and kept 0600).
  void WriteAndRename(int parent, const std::string& last, AStrView relative, int keptMode,
                      const std::function<void(int fd)>& fill, bool ownerOnly = false) const;
  AStr path_;
  int fd_ = -1;
};

// The log line of a refused name: the login, the page and the refusal's text (which names the
// name); never anything of the target.
void LogRefusedName(AStrView login, AStrView page, AStrView refusal);
// True for the text of a refused link (kLinkLeavesFolder + " - " + name).
bool IsLeavingLinkRefusal(AStrView text);

// For tests and the fuzz target: the resolution by walking is used even where the kernel can
// resolve beneath a root.
void UseBeneathWalkOnly(bool walkOnly);
// For tests and the fuzz target: called with every descriptor the opener opens on a name (the
// descriptor, the root and the relative name), before the descriptor is used.
using BeneathOpenObserver = std::function<void(int fd, const AStr& root, AStrView relative)>;
void SetBeneathOpenObserver(BeneathOpenObserver observer);

// The root of the folder a path lies in when that root was registered as served (the longest
// registered root that is the path or a folder above it); "" otherwise. Pages register the
// roots whose files they offer for download, so that the copy to the shared folder or the post
// to the relay reads the file beneath its root again.
void RegisterServedRoot(AStrView root);
AStr ServedRootOf(AStrView path);
// The content of a file offered for download: read beneath its served root when it has one,
// else by its path; a regular file only, at most limit bytes. False and the reason when it
// cannot be read or is refused.
bool ReadOfferedFileBytes(AStrView path, std::string& bytes, AStr& error, int64_t limit = kWholeReadLimit);
// The same read handed to the sink in pieces of at most kFilePieceBytes; the bytes read, or -1
// and the reason. A failure after some pieces gives -1 too: the receiver drops what it got.
int64_t ReadOfferedFilePieces(AStrView path, const PieceSink& sink, AStr& error, int64_t limit);
// Reads an open regular file (size its size when opened) to the sink in pieces; the bytes read.
// The limit is counted on the bytes read. Raises with the name on a read error, past the limit
// (kFileTooLarge), or when the file changed while it was read (kFileChanged: other than size
// bytes came, or its stamp at the end is not its stamp at the start).
int64_t ReadDescriptorPieces(int fd, AStrView name, int64_t size, const PieceSink& sink, int64_t limit);
// Opens the regular file at the path (links followed) for reading and gives its size; the caller
// closes the descriptor. A FIFO is opened without blocking and, like a folder or a device, raises
// kNotRegularFile + " - " + shown; a failed open raises with shown, the name the error gives.
int OpenRegularFile(AStrView path, AStrView shown, int64_t& size);
// How an answer to a web user names a file it offers: by its name below its served root when it
// has one, else by its own name; never by a path of the server (the log keeps the whole path).
AStr ShownFileName(AStrView path);
// For tests and the fuzz target: the opener's observer, also called by the other writers of
// whole files (AtomicFileWriter) with their temporary file's descriptor.
void ObserveOpenedDescriptor(int fd, const AStr& root, AStrView relative);
// True when a file name can travel as text: valid UTF-8 without control characters.
bool IsCarriedName(std::string_view nativeName);

}  // namespace kovra
