// The program's window on the file system: folder listings, file masks, file times and sizes,
// folders made on demand, copy, rename, wipe and delete, whole-file writes through a temporary
// name, and the writer of value files.
//
// Rules that hold throughout: the current folder is never changed; listings are sorted by name
// (UTF-16 order) so that they are the same from run to run; dot-files are listed like any other
// file; an entry is a folder only when it is a real folder, so a symbolic link is listed, copied
// and deleted as a file and is never followed by a deletion or a wipe. Masks match names with
// "*" (any run) and "?" (one character), letters compared without regard to case.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/astr.h"
#include "runtime/string_list.h"
#include "runtime/value_array.h"
#include "runtime/values.h"

namespace kovra {

// One entry of a folder, as a listing sees it.
struct FolderEntry {
  AStr name;               // the entry's name as text
  std::string nativeName;  // the same name as the file system's bytes
  bool isDirectory = false;  // a real folder (a link to a folder is not one)
  int64_t size = 0;          // bytes; for a link to a regular file, the file's size
  Type64 moment = EmptyMoment;  // last-write time in the two-second form (FileTimeToMoment)
  bool isLink = false;       // a symbolic link (isDirectory is then false)
  bool isSpecial = false;    // neither a regular file, a folder nor a link: a FIFO, device or socket
  int64_t unixSeconds = 0;   // the same last-write time in seconds since 1970
};

// The entries of a folder other than "." and "..", sorted by name. The empty folder text means
// the current folder. False (and no entries) when the folder cannot be read.
bool ReadFolderEntries(AStrView folder, std::vector<FolderEntry>& entries);
// The same for a folder open as a descriptor (the descriptor stays open and is not moved);
// the entries are looked at with fstatat on it, so nothing is read by path.
bool ReadFolderEntriesAt(int folderFd, std::vector<FolderEntry>& entries);

// True when the name matches the mask: "*" any run of characters, "?" exactly one, letters
// compared without regard to case. A mask ending in ".*" also matches the name without an
// extension ("*.*" matches every name, "readme.*" matches "README").
bool MatchesFileMask(AStrView name, AStrView mask);

// A last-write time (seconds since 1970) as a local moment in the two-second form: whole
// seconds rounded down to an even second, years 1980 to 2107; the empty moment outside them.
Type64 FileTimeToMoment(int64_t unixSeconds);

// Listings into string lists: each clears the list, fills it with names sorted by name and
// returns their number; a folder that cannot be read gives 0. The empty folder text means the
// current folder.
// Files: every entry that is not a real folder (links included).
int ListFolderFiles(AStrView folder, StringList& list);
// Real folders only (links to folders are files here).
int ListSubfolders(AStrView folder, StringList& list);
// The files matching "*" + extension (the dot belongs to the extension); an empty extension
// lists every file.
int ListFolderFilesByExtension(AStrView folder, AStrView extension, StringList& list);
// The extensions text is split at ","; a file is listed once when it matches "*" + any of them.
// An empty text lists every file.
int ListFolderFilesByExtensions(AStrView folder, AStrView extensions, StringList& list);

// Single files and folders.
// The last-write moment of a file (links followed); the empty moment when there is no such
// file, it is a folder, or it cannot be opened for reading.
Type64 GetFileMoment(AStrView path);
// The size in bytes of a file (links followed); 0 when there is none (a folder counts as none).
int64_t FileSizeOf(AStrView path);
// True when the path names an existing file that is not a folder (links followed).
bool FileExists(AStrView path);
// True when the path names an existing folder (links followed).
bool DirectoryExists(AStrView path);
// True when the folder exists; otherwise makes it with every missing parent and tells whether
// that worked. The empty text raises "Unable to create directory".
bool EnsureDirectory(AStrView folder);
// Copies the file over an existing target; true on success. The copy is written as every whole
// file is (AtomicFileWriter): a link at the target is replaced by the copy, never written through,
// and a failed copy leaves the target as it was and no file beside it. The copy gets the source's
// permissions. A source that is no regular file, or that changes while it is copied, fails.
bool CopyFileTo(AStrView source, AStrView target);
// The same, with the reason of a failure (the file system's own, e.g. "No space left on device").
bool CopyFileTo(AStrView source, AStrView target, AStr& error);
// Renames or moves the file (also to another file system); false when the target exists or
// the move fails. The two names behave the same.
bool RenameFileTo(AStrView oldPath, AStrView newPath);
bool RenameFileTo2(AStrView oldPath, AStrView newPath);
// Overwrites the whole present length of a regular file with zero bytes, in blocks of 1048576,
// keeping its length, and returns that length; 0 when there is no such file. A symbolic link is
// not a file here: its target is never touched. Neither is a file with more than one link: its
// bytes are those of the other names too, so it is left as it is and gives 0. A read-only file is
// made writable through a descriptor of the file itself. Raises when the file cannot be written
// (a program started from it still runs, another writer holds it locked).
int64_t WipeFileContents(AStrView path);
// 0 when no such file exists (a folder is none), 1 when it was deleted, -1 when the deletion
// failed. A symbolic link is deleted as a link. Never raises.
int DeleteFileIfExists(AStrView path);

// An entry that a deletion left where it was, and why (the file system's reason, or
// kFileBeingWritten).
struct LeftEntry {
  AStr path;
  AStr reason;
};
using LeftEntries = std::vector<LeftEntry>;
// Why a file stays that another writer holds locked while it writes it (a whole-file write in
// the making, a log being written), by this program or another one.
inline constexpr char16_t kFileBeingWritten[] = u"Another program is writing the file";

// Deletes the folder's files that match the mask (every file for the empty mask), wiping each
// first when wipe is set (a file with another link is unlinked without wiping); does the same in
// every subfolder and removes the subfolders that end up empty when the mask is empty or "*".
// Links are deleted as links, never followed. Returns the number of files and folders removed; 0
// when the path is not a real folder.
//
// Never raises: what cannot be removed now stays and the walk goes on past it. A file that cannot
// be wiped (a program started from it still runs, another writer holds it locked, no permission)
// stays unwiped and undeleted; a folder that cannot be entered stays with what it holds; an entry
// that vanished meanwhile is simply gone. When left is given, each entry that stayed is added to
// it (a folder kept only because something inside it stayed is not added again).
int64_t DeleteFolderContents(AStrView folder, AStrView mask, bool wipe, LeftEntries* left = nullptr);
// A real folder: DeleteFolderContents, and with the empty mask the folder itself too. Anything
// else (a file, a link): wiped when asked, then deleted. Returns the number of entries removed.
// Whether the path is a folder is asked of the file system, so a folder whose name holds a dot
// is a folder. The empty path gives 0. Never raises; what stays is told in left as above.
int64_t DeletePath(AStrView path, AStrView mask, bool wipe, LeftEntries* left = nullptr);
// DeletePath(path, "", no wipe) with every error swallowed; true unless an error was raised.
bool DeletePathQuietly(AStrView path);

// Writes a whole file safely: the bytes go to a new file of an unguessable name in the same
// folder, made exclusively beneath the folder's descriptor, which is then renamed over the path,
// so a crash never leaves half a file; an existing file keeps its permissions. Whatever lies at
// the path (a link included) is replaced by the new file, never written through: a link planted
// at the path or at any temporary name neither redirects the write nor blocks it. The folder must
// exist. Raises an Exception with the file system's reason when that fails, or when another
// writer holds the file open (Utf8TextWriter). With ownerOnly the file is readable and writable
// by its owner only, from the first byte on, whatever it was before (for files that hold
// secrets).
void WriteFileAtomically(AStrView path, std::string_view bytes, bool ownerOnly = false);

// The same write for content that comes in pieces: Append each piece, then Commit, which syncs
// the temporary file and renames it over the target. A writer dropped without Commit (a failed
// read, an exception) removes its temporary file and leaves the target as it was, so a partial
// file is never taken for the whole. Open and Append raise on a failed write.
// The temporary file is held locked (flock) until it is renamed and closed, so a clearing of the
// folder leaves a file in the making as it is.
class AtomicFileWriter {
 public:
  AtomicFileWriter(AStrView path, bool ownerOnly = false);
  ~AtomicFileWriter();
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;
  void Append(std::string_view bytes);
  void Commit();
  // Gives the new file these permissions (not for an owner-only writer); call before Append.
  void SetPermissions(unsigned mode);

 private:
  AStr path_;
  bool ownerOnly_ = false;
  std::string last_;       // the target's name in its folder
  std::string temporary_;  // the temporary file's name in the same folder
  int folder_ = -1;        // the target's folder, held open
  int fd_ = -1;
};

// Makes a new file beneath the folder's descriptor under the name base + "." + 32 random
// hexadecimal digits (O_EXCL, no link followed), trying fresh names while one is taken: a name
// planted in advance can neither be guessed nor stop the write. The descriptor (open for
// writing) and the name made; -1 with errno when the folder refuses.
int CreateUnguessableFile(int folderFd, const std::string& base, unsigned mode, std::string& made);

// Writes all the bytes to a descriptor, going on after an interrupted write; false when the
// write fails.
bool WriteAllBytes(int fd, std::string_view bytes);

// Value files of the analyser's state.
// Writes nothing; its result means nothing.
bool SaveValueToFile(Type64 value, AStrView path);
// Gives no value (null) whatever the file holds.
void* LoadValueFromFile(AStrView path);
// Appends the record of an Array to the stream (its length, its object value and its item
// words), collecting the distinct strings and references among the items; returns the
// record's length in bytes.
int64_t WriteArrayRecord(const Array* array, std::string& stream, TInts64& texts, TInts64& references);
// Writes the value file of an Array (array record, one record per distinct string and per
// distinct UUID among its items, an end record, the total size) as a new file; returns its
// size, or -1 when the file cannot be written.
int64_t WriteValueFile(const Array* array, AStrView path);

}  // namespace kovra
