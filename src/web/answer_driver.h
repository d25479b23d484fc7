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

class TDataBaseServer;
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

// The stamp an answer file's copy by the road (1 the shared folder, 2 the relay site) is known by
// in the site file cache (CopyStampText); "" for a file that cannot be read.
AStr AnswerFileStamp(TWebContext& context, AStrView localPath, int road);
// True when the site file cache holds the copy of that stamp under the name on the site.
bool AnswerFileOnSite(TWebContext& context, AStrView siteName, AStrView stamp);
// Sends one answer file by the road (the served base's SendAnswerFile) and records its copy in
// the site file cache only once it went: its time, stamp, length and when it was sent, in the row
// of its name on the site (made when addRow, else only when the cache holds one). A copy that
// failed is forgotten, so that the next question naming the file sends it again. "" when sent,
// else the reason.
AStr SendRecordedAnswerFile(TDataBaseServer& base, TWebContext& context, AStrView localPath, AStrView siteName,
                            int road, bool addRow);
// Forgets the copy of an answer file recorded as sent under the name on the site (the relay never
// took it): the next question naming the file sends it again.
void ForgetSentCopy(TWebContext& context, AStrView siteName);

// The collection name of a metadata kind as words: "DataProcessor" gives "Data processors".
AStr KindListPresentation(AStrView kind);

}  // namespace kovra
