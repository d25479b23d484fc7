// The message log: time-stamped lines counting the seconds since the previous one.
#include "runtime/message_log.h"

#include <cstdlib>

#include "runtime/values.h"

namespace kovra {

std::vector<AStr>* MessageLog = nullptr;
DateTimeParts LastLogMoment;

namespace {
LogSink g_sink = nullptr;

void Append(AStrView line) {
  if (MessageLog == nullptr) return;  // appending before start-up is not supported
  MessageLog->emplace_back(line);
  if (g_sink) g_sink(line);
}
}  // namespace

void SetLogSink(LogSink sink) { g_sink = sink; }

void LogMessage(AStrView text) {
  const DateTimeParts now = LocalNow();
  const int64_t ms = std::llabs(PartsToMilliseconds(now) - PartsToMilliseconds(LastLogMoment));
  DateTimeParts stamp = now;
  stamp.millisecond = 0;
  Append(FormatMomentParts(stamp) + u" (" + IntToAStr(ms / 1000) + u") - " + AStr(text));
  LastLogMoment = now;
}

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
