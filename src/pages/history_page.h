// The History page (question kind "History"): the records of answered questions that the answer
// engine appends to each login's history files, read back for a period and shown as a table
// (when, which login, a link that asks the question again, the title, the execution time, the
// size of the record and the last error). An administrator may filter by login and delete the
// files of the period; any other login sees only its own history.
#pragma once
#include <cstdint>

#include "runtime/astr.h"
#include "runtime/collections.h"

namespace kovra {

class TWebContext;

// The columns of the page's table, in order.
inline constexpr char16_t kHistoryColumns[] =
    u"Moment,Login,Query,Question,Answer,IntervalExecution,LinesInAnswer,Error";

// Reads one history file into the table (columns kHistoryColumns): one row per record whose
// bracketed moment begins with the period text, for the login. Values lose the line-break
// escapes of the record writer; the texts shown (Question, Answer, Error) are escaped as plain
// text, and Query links the question again only when it holds none of "&", "[", "]" and a
// double quote. Returns the number of rows added.
int64_t ReadHistoryFile(ValueTable* table, AStrView path, AStrView period, AStrView login);

// Answers the page into the context and returns its text.
AStr BuildHistoryPage(TWebContext& context);

}  // namespace kovra
