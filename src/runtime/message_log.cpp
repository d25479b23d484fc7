// The message log: time-stamped lines counting the seconds since the previous one.
#include "runtime/message_log.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "runtime/beneath_files.h"
#include "runtime/exception.h"
#include "runtime/file_system.h"
#include "runtime/paths.h"
#include "runtime/values.h"

namespace kovra {

std::vector<AStr>* MessageLog = nullptr;
DateTimeParts LastLogMoment;

namespace {
LogSink g_sink = nullptr;

// "yyyy-mm-dd hh:mm:ss (N) - text", N the whole seconds since the previous time-stamped line.
AStr StampedLine(AStrView text) {
  const DateTimeParts now = LocalNow();
  const int64_t ms = std::llabs(PartsToMilliseconds(now) - PartsToMilliseconds(LastLogMoment));
  DateTimeParts stamp = now;
  stamp.millisecond = 0;
  LastLogMoment = now;
  return FormatMomentParts(stamp) + u" (" + IntToAStr(ms / 1000) + u") - " + AStr(text);
}

// The daily log file while the debugging switch is on.
struct DailyLogFile {
  AStr folder;        // the settings file's folder; "" while off
  AStr settingsName;  // the settings file's own name
  AStr day;           // the day of the open file, or of the failure that closed it
  int fd = -1;
  bool failed = false;  // the day's file could not be opened or written: said once
  std::function<DateTimeParts()> clock;
};
DailyLogFile g_daily;

void CloseDailyFile() {
  if (g_daily.fd >= 0) close(g_daily.fd);
  g_daily.fd = -1;
}

AStr DayOf(const DateTimeParts& moment) { return FormatMomentParts(moment).substr(0, 10); }

// Said on the in-memory log only, so that the failure to write the file is not written to it.
void SayDailyFailure(AStrView name, AStrView reason) {
  g_daily.failed = true;
  CloseDailyFile();
  const AStr line = StampedLine(u"Can not write a file - " + JoinPath(g_daily.folder, name) + u" - " + AStr(reason));
  MessageLog->emplace_back(line);
  if (g_sink) g_sink(line);
}

void WriteDaily(AStrView line) {
  const AStr day = DayOf(g_daily.clock ? g_daily.clock() : LocalNow());
  if (day != g_daily.day) {
    CloseDailyFile();
    g_daily.day = day;
    g_daily.failed = false;
  }
  if (g_daily.failed) return;
  const AStr name = DailyLogFileName(g_daily.settingsName, kDailyLogWord, day);
  // A file removed meanwhile (by the operator, say) is made again rather than written unseen.
  struct stat info {};
  if (g_daily.fd >= 0 && fstat(g_daily.fd, &info) == 0 && info.st_nlink == 0) CloseDailyFile();
  if (g_daily.fd < 0) {
    try {
      const BeneathRoot root(g_daily.folder);
      if (!root.ok()) {
        SayDailyFailure(name, Utf8ToAStr(std::strerror(ENOENT)));
        return;
      }
      bool created = false;
      g_daily.fd = root.OpenAppend(name, 0600, created);
      if (created && !WriteAllBytes(g_daily.fd, "\xEF\xBB\xBF")) {
        SayDailyFailure(name, Utf8ToAStr(std::strerror(errno)));
        return;
      }
    } catch (const Exception& error) {
      SayDailyFailure(name, error.Message());
      return;
    }
  }
  if (!WriteAllBytes(g_daily.fd, AStrToUtf8(line) + "\r\n")) SayDailyFailure(name, Utf8ToAStr(std::strerror(errno)));
}

void Append(AStrView line) {
  if (MessageLog == nullptr) return;  // appending before start-up is not supported
  MessageLog->emplace_back(line);
  if (g_sink) g_sink(line);
  if (!g_daily.folder.empty()) WriteDaily(line);
}
}  // namespace

void StartDailyLogFile(AStrView settingsPath) {
  const AStr normal = NormalizeSeparators(settingsPath);
  AStr folder = ExtractFolder(normal);
  if (folder.empty()) folder = u".";
  const AStr name = FileNameOfPath(normal);
  if (folder == g_daily.folder && name == g_daily.settingsName) return;
  StopDailyLogFile();
  if (name.empty()) return;
  g_daily.folder = folder;
  g_daily.settingsName = name;
}

void StopDailyLogFile() {
  CloseDailyFile();
  g_daily.folder.clear();
  g_daily.settingsName.clear();
  g_daily.day.clear();
  g_daily.failed = false;
}

AStr DailyLogFilePath(AStrView settingsPath, AStrView day) {
  const AStr normal = NormalizeSeparators(settingsPath);
  const AStr folder = ExtractFolder(normal);
  const AStr name = DailyLogFileName(FileNameOfPath(normal), kDailyLogWord, day);
  return folder.empty() ? name : JoinPath(folder, name);
}

void SetDailyLogClock(std::function<DateTimeParts()> clock) { g_daily.clock = std::move(clock); }

void SetLogSink(LogSink sink) { g_sink = sink; }

void LogMessage(AStrView text) { Append(StampedLine(text)); }

void LogMessageDetail(AStrView text, AStrView detail) {
  LogMessage(AStr(text) + u" - " + AStr(detail));
}

void LogMessageNumber(AStrView text, int64_t number) {
  LogMessage(AStr(text) + u" - " + IntToAStr(number));
}

void LogMessageLines(const std::vector<AStr>& lines, bool raw) {
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i == 0 && !raw) LogMessage(lines[i]); else Append(lines[i]);
  }
}

void LogSeparator() {
  static const char16_t kSeparator[] = u"----------------";
  if (MessageLog && !MessageLog->empty() && MessageLog->back() == kSeparator) return;
  Append(kSeparator);
}

void DiscardMessage(AStrView, AStrView) {}

int64_t LogCount() { return MessageLog ? static_cast<int64_t>(MessageLog->size()) : 0; }

AStr LogLine(int64_t index) {
  if (!MessageLog || index < 0 || index >= LogCount()) return AStr();
  return (*MessageLog)[static_cast<size_t>(index)];
}

void LogAppendRaw(AStrView line) { Append(line); }

void LogClear() {
  if (MessageLog) MessageLog->clear();
}

}  // namespace kovra
