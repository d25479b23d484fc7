// Statistics of relay sessions: one record per session id of the questions the server answered
// through the relay, and the daily log written from them (a text file in code page 1251 beside
// the server settings file, its owner's only, one line per session alive or ended that day),
// written at every clearing of old connections and when the exchange stops. The record and the
// texts of the log are plain data and functions; TPhpExchange keeps the records and writes the
// log (relay_statistics.cpp).
#pragma once
#include <cstdint>

#include "runtime/astr.h"
#include "runtime/values.h"

namespace kovra {

struct TIdqStatistics {
  int32_t count = 0;           // questions of the session answered
  Type64 firstMoment = 0;      // when the record was made
  Type64 endMoment = 0;        // when the relay reported the session deleted; 0 while alive
  int32_t longestMs = 0;       // longest processing time of one question, milliseconds
  AStr sessionId;              // the relay's idq
  AStr login;                  // the login of the question that made the record
  AStr spare;                  // always empty
};

// The header line of the daily log (74 characters).
AStr IdqStatisticsHeader();
// The line of one record; a record without an end shows the moment now instead.
AStr IdqStatisticsLine(const TIdqStatistics& record, Type64 now);
// The log of the day ("yyyy-mm-dd") beside the settings file: every ".ini" of its path replaced
// by "-idqs-", then the day and ".log".
AStr IdqStatisticsLogPath(AStrView settingsPath, AStrView day);

}  // namespace kovra
