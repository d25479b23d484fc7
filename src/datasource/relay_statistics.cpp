// Services of the relay client beside the protocol: one parameter of the question being
// processed, the statistics of relay sessions with their daily log, and the update of a local
// folder from a list of files published on a web site.
#include "datasource/relay_statistics.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>

#include "datasource/php_exchange.h"
#include "datasource/relay_file_list.h"
#include "platform/code_pages.h"
#include "runtime/beneath_files.h"
#include "runtime/date_text.h"
#include "runtime/exception.h"
#include "runtime/file_system.h"
#include "runtime/message_log.h"
#include "runtime/paths.h"
#include "runtime/text_files.h"
#include "runtime/text_helpers.h"
#include "runtime/unique_strings.h"

namespace kovra {

namespace {

constexpr char16_t kCrLf[] = u"\r\n";

AStr MomentText(Type64 moment) { return FormatMomentAs(moment, kFormYMDHMS); }

// The most of a day's log that an earlier run wrote and a new run keeps before its own lines.
constexpr int64_t kEarlierStatisticsLimit = int64_t(32) << 20;

// The lines an earlier run of the program wrote into the day's log, without its header: a
// restart on the same day writes them again before its own, so that nothing of the day is lost.
// A log past the limit is not kept, and the log says so.
std::string EarlierStatisticsLines(const BeneathRoot& root, AStrView name, const std::string& header) {
  try {
    if (!root.Stat(name).exists) return {};
    std::string bytes = root.ReadBytes(name, kEarlierStatisticsLimit);
    if (bytes.starts_with(header)) bytes.erase(0, header.size());
    if (!bytes.empty() && !bytes.ends_with("\r\n")) bytes += "\r\n";
    return bytes;
  } catch (const Exception& error) {
    LogMessageDetail(u"The statistics an earlier run wrote today are not kept - " + JoinPath(root.path(), name),
                     error.Message());
    return {};
  }
}

}  // namespace

// ---- The daily log's texts ----

AStr IdqStatisticsHeader() {
  return u"dt_beg" + AStr(14, u' ') + u"dt_end" + AStr(16, u' ') + u"idq" + AStr(7, u' ') + u"queries  max_ms  login";
}

AStr IdqStatisticsLine(const TIdqStatistics& record, Type64 now) {
  const Type64 end = record.endMoment == 0 ? now : record.endMoment;
  return MomentText(record.firstMoment) + u" " + MomentText(end) + u"   " + record.sessionId + u"  " +
         IntToAStr(record.count) + u"  " + IntToAStr(record.longestMs) + u" " + record.login;
}

AStr IdqStatisticsLogPath(AStrView settingsPath, AStrView day) {
  return DailyLogFileName(settingsPath, u"idqs", day);
}

// ---- Question parameter ----

AStr TPhpExchange::GetQueryParameter(AStrView name) const {
  AStr value;
  for (size_t i = 0; i + 1 < QuestionLines.size(); i += 2) {
    if (QuestionLines[i] == name) {
      value = QuestionLines[i + 1];
      break;
    }
  }
  if (name == u"login" && value.empty()) return u"Guest";
  return value;
}

// ---- Statistics ----

void TPhpExchange::AddIdqStatistics(AStrView sessionId, AStrView login, int endFlag, int milliseconds) {
  if (StatisticsFlag == 0) return;
  const Type64 now = PartsToMoment(Clock());
  TIdqStatistics* record = nullptr;
  for (TIdqStatistics& existing : IdqStatistics) {
    if (existing.sessionId == sessionId) {
      record = &existing;
      break;
    }
  }
  if (record == nullptr) {
    TIdqStatistics made;
    made.firstMoment = now;
    made.sessionId = AStr(sessionId);
    made.login = AStr(login);
    IdqStatistics.push_back(std::move(made));
    record = &IdqStatistics.back();
  }
  if (endFlag != 0) {
    record->endMoment = now;
    return;
  }
  ++record->count;
  if (milliseconds > record->longestMs) record->longestMs = milliseconds;
}

void TPhpExchange::SaveIdqStatistics(AStrView settingsPath) {
  if (StatisticsFlag == 0) return;
  const Type64 now = PartsToMoment(Clock());
  const AStr day = MomentText(now).substr(0, 10);
  AStr text;
  size_t kept = 0;
  for (size_t i = 0; i < IdqStatistics.size(); ++i) {
    const TIdqStatistics& record = IdqStatistics[i];
    // A session that ended before today is forgotten.
    if (record.endMoment != 0 && MomentText(record.endMoment) < day) continue;
    text += IdqStatisticsLine(record, now) + kCrLf;
    if (kept != i) IdqStatistics[kept] = std::move(IdqStatistics[i]);
    ++kept;
  }
  IdqStatistics.resize(kept);
  if (kept == 0 || settingsPath.empty()) return;
  const AStr path = IdqStatisticsLogPath(settingsPath, day);
  const std::string header = EncodeCodePage(IdqStatisticsHeader() + kCrLf, CodePage::Cp1251);
  const std::string lines = EncodeCodePage(text, CodePage::Cp1251);
  try {
    // It names logins and sessions: its owner's only, as the message log is, and written beneath
    // its folder, so that a link planted at its name is replaced, never written through.
    const AStr folder = ExtractFolder(path);
    const BeneathRoot root(folder.empty() ? AStr(u".") : folder);
    if (!root.ok()) throw Exception(u"Cannot open folder - " + folder);
    if (day != IdqStatisticsDay) {
      IdqStatisticsDay = day;
      IdqEarlierLines = EarlierStatisticsLines(root, FileNameOfPath(path), header);
    }
    root.PutFrom(FileNameOfPath(path), [&](int fd) {
      if (!WriteAllBytes(fd, header) || !WriteAllBytes(fd, IdqEarlierLines) || !WriteAllBytes(fd, lines)) {
        throw Exception(Utf8ToAStr(std::strerror(errno)));
      }
    }, true);
  } catch (const Exception& error) {
    LogMessageDetail(u"Can not write a file - " + path, error.Message());
  }
}

// ---- Remote file lists ----

int TPhpExchange::UpdateFilesFromList(AStrView siteFolderUrl, AStrView listName, AStrView localFolder,
                                      StringList& log) {
  const AStr listUrl = AStr(siteFolderUrl) + AStr(listName);
  // Several programs may share one program folder, and so its Temp folder: each fetch of a
  // list gets a file of its own, removed once the list is read.
  static std::atomic<unsigned> fetches{0};
  const AStr listPath = JoinPath(TempDir, u"temp-" + Utf8ToAStr(std::to_string(getpid())) + u"-" +
                                              Utf8ToAStr(std::to_string(++fetches)) + u".lst");
  struct RemoveList {
    const AStr& path;
    ~RemoveList() { DeleteFileIfExists(path); }
  } removeList{listPath};
  if (DownloadFile(listUrl, listPath) <= 0) {
    log.push_back(u"Error load file " + listUrl + u"->" + listPath);
    return static_cast<int>(log.size());
  }
  // Names are joined below the local folder: without one they would land in the current folder.
  bool folderReady = false;
  try {
    folderReady = !localFolder.empty() && EnsureDirectory(localFolder);
  } catch (const Exception&) {
    folderReady = false;
  }
  if (!folderReady) {
    log.push_back(u"Unable to create directory " + AStr(localFolder));
    return static_cast<int>(log.size());
  }

  std::string bytes;
  AStr error;
  if (!ReadFileBytes(listPath, bytes, error)) bytes.clear();
  const StringList lines = RemoteFileListLines(bytes);
  std::vector<RemoteFileEntry> entries;
  const int64_t badLine = ReadRemoteFileList(lines, localFolder, entries);

  for (const RemoteFileEntry& entry : entries) {
    const AStr source = AStr(siteFolderUrl) + NormalizeSeparators(entry.name);
    // File times are kept to even seconds: a listed moment is compared the same way, so a file
    // of the listed moment is never fetched again.
    const int64_t listed = MomentSeconds(entry.moment) & ~int64_t{1};
    if (MomentSeconds(GetFileMoment(entry.localPath)) < listed) {
      if (DownloadFile(source, entry.localPath) > 0) log.push_back(source + u"->" + entry.localPath);
    } else {
      log.push_back(u"Local file is newer in time: " + source + u"->" + entry.localPath);
    }
  }
  if (badLine >= 0) log.push_back(u"Error load file: " + listUrl + u"->" + lines[static_cast<size_t>(badLine)]);
  return static_cast<int>(log.size());
}

}  // namespace kovra
