// The bound of a login's history: the count of what its folder holds, the removal of old day
// files and the cutting of the oldest records of a day file.
#include "web/history_bound.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "runtime/beneath_files.h"
#include "runtime/date_text.h"
#include "runtime/exception.h"
#include "runtime/file_system.h"
#include "runtime/message_log.h"
#include "runtime/paths.h"
#include "web/history_lines.h"
#include "web/session_bounds.h"

namespace kovra {

namespace {

// What is known of one history folder between records.
struct FolderState {
  bool counted = false;
  int64_t bytes = 0;             // the day files' bytes at the last count, plus the growth since
  int64_t changedSeconds = -1;   // the folder's modification time at the last count
  int64_t changedNanoseconds = -1;
  AStr loggedDay;                // the day the log last said that records were removed
  AStr failedDay;                // the day the log last said that they could not be
};

// One state per folder; the records are written on the thread that answers questions.
std::map<AStr, FolderState>& FolderStates() {
  static std::map<AStr, FolderState> states;
  return states;
}

// A history day file and what it holds.
struct DayFile {
  AStr name;
  AStr day;  // the text between the prefix and ".ini"
  int64_t size = 0;
};

// The day files of the folder, oldest day first (names in order within a day).
std::vector<DayFile> DayFiles(AStrView folder) {
  std::vector<DayFile> files;
  std::vector<FolderEntry> entries;
  if (!ReadFolderEntries(folder, entries)) return files;
  for (const FolderEntry& entry : entries) {
    if (entry.isDirectory || entry.isLink || entry.isSpecial || !IsHistoryDayFile(entry.name)) continue;
    files.push_back({entry.name, entry.name.substr(3, entry.name.size() - 7), entry.size});
  }
  std::stable_sort(files.begin(), files.end(), [](const DayFile& a, const DayFile& b) { return a.day < b.day; });
  return files;
}

bool FolderTime(AStrView folder, int64_t& seconds, int64_t& nanoseconds) {
  struct stat info {};
  if (stat(PathToNative(folder).c_str(), &info) != 0) return false;
  seconds = static_cast<int64_t>(info.st_mtim.tv_sec);
  nanoseconds = static_cast<int64_t>(info.st_mtim.tv_nsec);
  return true;
}

// The offset of the first record of the file that starts at or after the offset; the file's
// size when none does.
int64_t FirstRecordFrom(int fd, int64_t from, int64_t size) {
  HistoryLineReader reader;
  reader.Open(fd);
  HistoryLine line;
  while (reader.Next(line)) {
    if (line.offset >= from && line.text.starts_with('[')) return line.offset;
  }
  return size;
}

// Writes the file again without the records before the offset (its byte order mark stays); the
// bytes it lost.
int64_t CutRecordsBefore(const BeneathRoot& root, const AStr& name, int fd, int64_t markBytes, int64_t keepFrom,
                         int64_t size) {
  root.PutFrom(name, [&](int out) {
    std::string piece(kHistoryPieceBytes, '\0');
    if (markBytes > 0 && !WriteAllBytes(out, "\xEF\xBB\xBF")) throw Exception(u"Cannot write file - " + name);
    for (int64_t at = keepFrom; at < size;) {
      const ssize_t n = pread(fd, piece.data(), std::min<int64_t>(static_cast<int64_t>(piece.size()), size - at), at);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) throw Exception(u"Cannot read file - " + name);
      if (!WriteAllBytes(out, std::string_view(piece.data(), static_cast<size_t>(n)))) {
        throw Exception(u"Cannot write file - " + name);
      }
      at += n;
    }
  });
  return keepFrom - markBytes;
}

// Cuts at least the bytes from the start of the day file's records, whole records only; the
// bytes it lost.
int64_t CutOldestRecords(const BeneathRoot& root, const AStr& name, int64_t bytes) {
  int64_t size = 0;
  const int fd = root.OpenRegular(name, size);
  struct Closer {
    int fd;
    ~Closer() { close(fd); }
  } closer{fd};
  char mark[3] = {};
  const int64_t markBytes = pread(fd, mark, 3, 0) == 3 && std::string_view(mark, 3) == "\xEF\xBB\xBF" ? 3 : 0;
  const int64_t keepFrom = FirstRecordFrom(fd, markBytes + bytes, size);
  if (keepFrom <= markBytes) return 0;
  return CutRecordsBefore(root, name, fd, markBytes, keepFrom, size);
}

// Brings the folder's day files within the bound; whether anything was removed.
bool RemoveOldestRecords(AStrView folder, AStrView writtenName, int64_t bound) {
  std::vector<DayFile> files = DayFiles(folder);
  int64_t total = 0;
  for (const DayFile& file : files) total += file.size;
  if (total <= bound) return false;
  const BeneathRoot root(folder);
  if (!root.ok()) return false;
  const AStr writtenDay = IsHistoryDayFile(writtenName) ? AStr(writtenName.substr(3, writtenName.size() - 7)) : AStr();
  bool removed = false;
  // The days before the record's day, oldest first, whole.
  std::vector<DayFile> current;
  for (const DayFile& file : files) {
    if (file.day >= writtenDay) {
      current.push_back(file);
      continue;
    }
    if (total <= bound) continue;
    if (root.Delete(file.name)) {
      total -= file.size;
      removed = true;
    }
  }
  if (total <= bound) return removed;
  // The record's day alone passes the bound: the oldest records of its largest files.
  std::stable_sort(current.begin(), current.end(), [](const DayFile& a, const DayFile& b) { return a.size > b.size; });
  const int64_t target = bound - bound / 8;
  for (const DayFile& file : current) {
    if (total <= bound) break;
    const int64_t cut = CutOldestRecords(root, file.name, std::min(total - target, file.size));
    total -= cut;
    removed = removed || cut > 0;
  }
  return removed;
}

}  // namespace

int64_t MaxHistoryBytesPerLogin(const TWebContext& context) {
  return PositiveGeneralParameter(context, kHistoryBytesSetting, kDefaultHistoryBytes);
}

bool IsHistoryDayFile(AStrView name) {
  return (name.starts_with(u"qa-") || name.starts_with(u"er-")) && name.size() > 7 && name.ends_with(u".ini");
}

int64_t HistoryFolderBytes(AStrView folder) {
  int64_t total = 0;
  for (const DayFile& file : DayFiles(folder)) total += file.size;
  return total;
}

void KeepHistoryWithinBound(AStrView folder, AStrView writtenName, int64_t grownBytes, int64_t bound) {
  FolderState& state = FolderStates()[AStr(folder)];
  int64_t seconds = 0;
  int64_t nanoseconds = 0;
  if (!FolderTime(folder, seconds, nanoseconds)) return;
  if (state.counted && seconds == state.changedSeconds && nanoseconds == state.changedNanoseconds) {
    state.bytes += grownBytes;
  } else {
    state.bytes = HistoryFolderBytes(folder);
    state.counted = true;
    state.changedSeconds = seconds;
    state.changedNanoseconds = nanoseconds;
  }
  if (state.bytes <= bound) return;

  const AStr today = FormatMomentAs(CurrentMoment(), kFormYMDHMS).substr(0, 10);
  bool removed = false;
  try {
    removed = RemoveOldestRecords(folder, writtenName, bound);
  } catch (const Exception& error) {
    // Tried again at the next record; said once a day.
    if (state.failedDay != today) {
      state.failedDay = today;
      LogMessage(u"The oldest records of the history could not be removed - " + AStr(folder) + u" - " +
                 error.Message());
    }
  }
  // Counted again whatever happened: a failure leaves the count as the folder is.
  state.counted = false;
  if (FolderTime(folder, state.changedSeconds, state.changedNanoseconds)) {
    state.bytes = HistoryFolderBytes(folder);
    state.counted = true;
  }
  if (removed && state.loggedDay != today) {
    state.loggedDay = today;
    LogMessage(u"The history passed its bound of " + IntToAStr(bound) +
               u" bytes: its oldest records were removed - " + AStr(folder));
  }
}

}  // namespace kovra
