// The operator's log: one process-wide in-memory list of lines that every subsystem appends to
// and the server window drains. A time-stamped line is "yyyy-mm-dd hh:mm:ss (N) - text", where N
// is the whole seconds since the previous time-stamped line.
#pragma once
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

}  // namespace kovra
