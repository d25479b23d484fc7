// The answer driver: turns the question that the served base has placed in the web-interface
// context into the answer held in the same context. It answers the server's special questions
// itself ("infobase.ini", "logins.ini", "ClearSessions", "quit", "RereadAllAgain",
// "RereadAllChanges", "TestAllLinks"), hands every other question to the dispatcher, follows
// one redirect, writes the header, message and error parameters, keeps the answer within 10000
// parameters, reconciles the answer's files with those already on the relay site, resets shown
// row marks and records the question in the login's history.
#pragma once
#include <cstdint>

#include "runtime/astr.h"
#include "runtime/value_tree.h"

namespace kovra {

class TWebContext;

// The most answer parameters an answer may hold; a longer answer is cut and explained.
inline constexpr int64_t kMaxAnswerParameters = 10000;

// Answers the question of the context; the caller reads AnswerText, AnswerParameters,
// AnswerFiles and FailedPasswordCount afterwards.
void AnswerQuestion(TWebContext& context);

// Empties AnswerParameters, the rows of CommandsTable, LinksTable, MessagesTable and
// ErrorsTable, and AnswerFiles; empties the answer text and the title; forgets the current
// tab's properties table.
void ClearAnswer(TWebContext& context);

// The answer parameters prog, conf, path and org from the base description; returns "".
AStr WriteInfobaseAnswer(TWebContext& context);

// "login:" + n (from 0) = trimmed Description of every enabled login that does not have to
// scramble its questions, in table order; returns their number.
int64_t WriteLoginList(TWebContext& context);

// Deletes the data of every session id that the question lists with a value beginning
// "delete": its rows in the cached sessions tables, its long texts (emptied, the entries stay)
// and the login the served base recorded for it. A question of the program itself
// (ThisAdministrator 2) may name any session; any other question only its own session (the one
// it came in, when its login's sessions table holds rows of it). Returns 1.
int DeleteSessionData(TWebContext& context);

// Records in a row of the site file cache the copy of the file just sent: its time, the stamp its
// copy was made by (CopyStampText), its length and when it was sent.
void RecordSentCopy(ValueTreeRow* row, AStrView localPath, Type64 moment, AStrView stamp);

// The collection name of a metadata kind as words: "DataProcessor" gives "Data processors".
AStr KindListPresentation(AStrView kind);

}  // namespace kovra
