// The operator's log: one process-wide in-memory list of lines that every subsystem appends to
// and the server window drains. A time-stamped line is "yyyy-mm-dd hh:mm:ss (N) - text", where N
// is the whole seconds since the previous time-stamped line.
#pragma once
#include <functional>
#include <vector>

#include "runtime/astr.h"
#include "runtime/calendar.h"

namespace kovra {

extern std::vector<AStr>* MessageLog;
extern DateTimeParts LastLogMoment;  // local time of the last time-stamped line

void LogMessage(AStrView text);
void LogMessageDetail(AStrView text, AStrView detail);
void LogMessageNumber(AStrView text, int64_t number);
void LogMessageLines(const std::vector<AStr>& lines, bool raw);
void LogSeparator();
void DiscardMessage(AStrView text, AStrView detail);

// Bulk access for the readers and writers of the whole list.
int64_t LogCount();
AStr LogLine(int64_t index);
void LogAppendRaw(AStrView line);
void LogClear();

// When set, every line appended to the log is also written to this sink (the headless program
// prints its log on standard output through it).
using LogSink = void (*)(AStrView line);
void SetLogSink(LogSink sink);

// The daily log file (the server's debugging switch): while it is on, every line appended to the
// log is also appended, as UTF-8 and CR LF, to the file of the day in the settings file's folder,
// named DailyLogFileName(settings file name, kDailyLogWord, day) ("Kovra.ini" ->
// "Kovra-messages-2024-05-01.log"). The file is the owner's only, made through the beneath-folder
// opener (a link planted at its name is refused), begins with a byte order mark when new, and is
// appended to through the day; the first line of a new day goes to that day's file. A file that
// cannot be opened or written is said once on the log (not in the file) and the lines of that day
// go on to the in-memory log only. Off, nothing is written.
inline constexpr char16_t kDailyLogWord[] = u"messages";
void StartDailyLogFile(AStrView settingsPath);
void StopDailyLogFile();
// The path of the day's file ("yyyy-mm-dd") beside the settings file.
AStr DailyLogFilePath(AStrView settingsPath, AStrView day);
// For tests: the clock that tells the day of a line (local time unless one is set; null resets).
void SetDailyLogClock(std::function<DateTimeParts()> clock);

}  // namespace kovra
