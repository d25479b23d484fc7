// History records: every answered question of a login is appended, with its answer, to a text
// file of the login's history folder ("qa-" or "er-" + day + ".ini"); the link test writes one
// file per tested link. The history page reads these files back.
//
// A record: "[" + start moment "yyyy-mm-dd-hh-mm-ss" + "]", "ie=" + seconds taken, the question
// parameters as name=value lines (login and pwd never written), "-", "a=" + answer text, the
// answer parameters as name=value lines (idps left out). Lines end with CR LF; a line break
// inside a name or a value is written as "<CRLF>" (a lone CR as "<CR>", a lone LF as "<LF>"),
// so no value can start a line of its own and a reader turns the markers back into breaks.
#pragma once
#include <cstdint>
#include <functional>

#include "runtime/astr.h"
#include "runtime/values.h"

namespace kovra {

class TWebContext;
class Utf8TextWriter;

// Number of characters of the dashed start moment that name the file of ordinary questions
// (one file per day).
inline constexpr int kHistoryDayLength = 10;

// A name or value as written into a record: CR LF, lone CR and lone LF replaced by the markers
// above; everything else unchanged.
AStr EscapeHistoryText(AStrView text);
// The reverse of EscapeHistoryText.
AStr UnescapeHistoryText(AStrView text);

// The file name (without the folder) of a record: fileName when not empty, otherwise "er-" (the
// question's ErrorsTable has rows) or "qa-" followed by the first dateLength characters of the
// dashed start moment; then ".ini". A "/" or "\" in fileName becomes "_", so the name always
// stays one element of the folder.
AStr HistoryFileName(const TWebContext& context, Type64 startMoment, int dateLength,
                     AStrView fileName);

// Appends one record to the file of the folder (both made when missing; a new file begins with
// the byte order mark): write gets the file open and writes the record's lines. Then keeps the
// folder within the bound (history_bound.h) when the bound is above 0. Failures go to the message
// log only.
void AppendHistoryRecord(AStrView folder, AStrView name, const std::function<void(Utf8TextWriter&)>& write,
                         int64_t bound);

// Appends one record of the context's question and answer to folder + "/" + HistoryFileName.
// The folder is made when missing. Failures (folder, file) go to the message log only. A record
// of a login's day file (no file name given) keeps the login's history within its bound.
void WriteHistoryRecord(TWebContext& context, Type64 startMoment, AStrView folder, int dateLength,
                        AStrView fileName);

}  // namespace kovra
