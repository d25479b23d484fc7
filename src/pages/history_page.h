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

// Answers the page into the context and returns its text. The page shows one piece of the
// period's records (the table's pieces, newest first) and reads only the records of that piece
// whole: the files are read in pieces, and what the page holds does not grow with them. Values
// lose the line-break escapes of the record writer; the texts shown (Question, Answer, Error) are
// escaped as plain text, and Query links the question again only when it holds none of "&", "[",
// "]" and a double quote.
AStr BuildHistoryPage(TWebContext& context);

}  // namespace kovra
