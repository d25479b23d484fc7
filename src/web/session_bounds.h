// What the session store keeps of sessions over a long run. The store's tables are passing
// holders (runtime/passing_strings.h): the texts their cells hold are freed by a sweep once no
// such table holds them, so what questions post does not stay after its tab or session is gone.
// The sweep runs when a question first asks for its tab and enough passing texts were made, and
// after sessions end.
//
// A session ends by its own end: "quit", the relay's list of sessions to delete
// ("ClearSessions"), the shared-folder pass finding its client's session folder gone, or no
// question of it for longer than the idle time (the general parameter kSessionIdleSetting, in
// hours, default kDefaultSessionIdleHours). Every ending goes through EndSessions. A login keeps
// at most MaxSessionsPerLogin sessions (the general parameter kSessionLimitSetting, default
// kDefaultSessionLimit): at that count a new session always opens, and the login's session used
// longest ago ends, one holding nothing a user posted first, and only when every session holds
// posted values the one of those used longest ago (its user's next question opens a new session
// as a new visitor's would).
//
// Posted is what a user brought: the values a question's fields set in its tab (a row the
// question makes or changes), under any name. The tab's own state that its page has (q, action,
// view, page, sort, and the piece state of the long tables its page shows) is the page's; a
// piece-state name of a table the tab does not have is posted like any other name. What the
// program writes itself (the values a page gives its own fields, such as a folder's name,
// defaults, the texts and tables it shows) is never posted.
//
// What the sessions hold has three budgets in bytes, each a general parameter with a default: a
// session's, in all its tabs together (kPostedBytesSetting), all the sessions of one login
// together (kLoginPostedBytesSetting) and the whole server (kServerPostedBytesSetting). The
// counts are exact and cost what a question changed: the store tallies each tab as it writes a
// row, a cell or a long text, or drops one (session_tab_store.h), those changes are added to the
// session, its login and the server, a login's count is made afresh when its table is loaded, and
// a session, a tab or a login that goes takes its count with it. The texts a page keeps to show
// again (module texts, long texts) count towards what a session holds but never make a question
// refused: they are left out of the room a question needs, and when a session, its login or the
// server holds more than its budget after a question, the tabs used longest ago give them up
// (they are made again when the tab is next shown). A bound refuses only growth:
//   - a question is refused only when what it brings would not fit: its session's kept bytes
//     (all but the shown texts) and what it brings above its session's budget, or the server's
//     above the server's; it is refused whole before anything of it is applied: no tab is made
//     or used, no value taken, no session changes. What the page then writes is counted as it
//     writes it;
//   - a question that the login's budget cannot take makes room from the login's other sessions
//     as the count bound does (those holding posts only for a question that posts); the login's
//     budget refuses no one;
//   - a question that posts nothing (a menu, a page, a list, a download link) is answered
//     whatever the budgets hold: room is made for it from sessions holding nothing posted, and
//     when there is none, the new session or tab it opened, holding nothing a user posted, is
//     not kept after its answer;
//   - an administrator's questions may carry the server past its budget by one login's budget at
//     most, however many administrators there are, so that at the server's budget an
//     administrator can still log in and make room (remove logins, clear sessions).
// Refusals log at most one line a minute for each login and budget, and the sessions a login
// ends to make room one line a minute for each login; the lines summed within a minute are
// written when it ends (at the next question or look for idle sessions) or at a stop.
#pragma once
#include <cstdint>
#include <vector>

#include "runtime/astr.h"
#include "runtime/collections.h"
#include "web/session_tab_store.h"

namespace kovra {

class TWebContext;

// The sessions tables of the logins the settings store has cached.
std::vector<ValueTable*> CachedLoginTables(const TWebContext& context);

// The general parameter's value when it holds a positive number, else the default.
int64_t PositiveGeneralParameter(const TWebContext& context, AStrView property, int64_t defaultValue);

inline constexpr char16_t kSessionLimitSetting[] = u"MaxSessionsPerLogin";
inline constexpr int64_t kDefaultSessionLimit = 1000;

// The most sessions a login keeps: the general parameter when it holds a positive number, else
// kDefaultSessionLimit.
int64_t MaxSessionsPerLogin(const TWebContext& context);

// ---- The end of sessions (session_lifetime.cpp) ----
inline constexpr char16_t kSessionIdleSetting[] = u"SessionIdleHours";
inline constexpr int64_t kDefaultSessionIdleHours = 24;
// The idle time after which a session ends, in seconds.
int64_t SessionIdleSeconds(const TWebContext& context);
// Sessions idle past the time are looked for at most once in kIdleLookSeconds or a
// kIdleLooksPerIdleTime-th of the idle time, whichever is longer (seconds of the session clock),
// except when a login at its count bound opens a session: a session ends within that much after
// its idle time.
inline constexpr int64_t kIdleLookSeconds = 60;
inline constexpr int64_t kIdleLooksPerIdleTime = 16;

// Ends the listed sessions (ids as texts) in the sessions table, or in every cached login table
// when it is null: their rows, long texts, counted holdings and scrambling logins go, and the
// context's reference to the current tab is dropped. Returns the ids of the sessions that held
// rows or a login here.
std::vector<AStr> EndSessions(TWebContext& context, const std::vector<AStr>& sessionIds, ValueTable* sessions);
// Ends every session with no question for longer than the idle time, sparing the named one (the
// session of the question about to be answered). Looks at most as often as said above unless now
// is set, and never before the first held session can be idle past the time. Returns how
// many sessions ended; logs them (LogEndedSessions).
int64_t EndIdleSessions(TWebContext& context, bool now, AStrView spared = {});
// Logs one line naming how many sessions ended, why, and the first few of them; none: nothing.
void LogEndedSessions(const std::vector<AStr>& sessionIds, AStrView why);
// The same for count sessions of which the first few are named.
void LogEndedSessions(const std::vector<AStr>& named, int64_t count, AStrView why);
// The most sessions a line of LogEndedSessions names.
inline constexpr size_t kNamedEndedSessions = 10;
// The sessions a login's table holds; the login-wide rows ("" session) are no session.
int64_t SessionCount(const ValueTable* sessions);

// Frees the passing texts no table holds any more; when many went (kReturnedMemoryTexts), the
// memory they took is given back to the system.
void SweepPassingTexts();
inline constexpr int64_t kReturnedMemoryTexts = 16384;

// Deletes every row of the listed sessions (ids as texts) from a sessions table, in one pass over
// its rows whatever the number of sessions; returns how many rows went. Null table: 0.
int64_t DeleteSessionRows(ValueTable* sessions, const std::vector<AStr>& sessionIds);
// Empties the long texts (LongTextStore entries) of the listed sessions in one pass; the entries
// stay, their positions are given back for later texts (no row of a cleared session is left to
// name them, and a tab reads only the entries of its own fields).
void ForgetLongTexts(TWebContext& context, const std::vector<AStr>& sessionIds);

// ---- The budgets of posted names and values (session_budget.cpp) ----
inline constexpr char16_t kPostedBytesSetting[] = u"MaxPostedBytesPerSession";
inline constexpr int64_t kDefaultPostedBytes = 16777216;
inline constexpr char16_t kLoginPostedBytesSetting[] = u"MaxPostedBytesPerLogin";
inline constexpr int64_t kDefaultLoginPostedBytes = 67108864;
inline constexpr char16_t kServerPostedBytesSetting[] = u"MaxPostedBytesOnServer";
inline constexpr int64_t kDefaultServerPostedBytes = 268435456;
// The budgets of a login's sessions together and of the whole server.
int64_t MaxPostedBytesPerLogin(const TWebContext& context);
int64_t MaxPostedBytesOnServer(const TWebContext& context);
// The bytes are counted as the memory the store spends on them: each property row as
// kPropertyRowBytes (the row, its six cells and its entries in the table's indexes) and each text
// it holds as kTextBytes and four bytes a unit (the interned entry with its lookup copy). The
// figures are those the soak benchmark measures for rows of new names.
inline constexpr int64_t kPropertyRowBytes = 384;
inline constexpr int64_t kTextBytes = 96;
// The most a question's names of its tab's own state (q, view, page, ...) may add to its tab and
// still post nothing: a page's questions name far less; a question naming more posts as much as
// any other.
inline constexpr int64_t kPageStateBytes = 4096;
// The answer to a refused question.
inline constexpr char16_t kSessionBudgetRefusal[] = u"Error! the question is too large";
// Seconds between two log lines of one kind of a bound (MinuteLog).
inline constexpr int64_t kBoundLogSeconds = 60;

// The bytes a text is counted as ("" and the one-digit texts, held once by the process, cost
// nothing); a cell of a moment or an identifier costs nothing either.
int64_t CountedTextBytes(AStrView text);
// The bytes a cell holding the value is counted as (the text of a string value; others none).
int64_t CountedCellBytes(Type64 value);
// What one properties table holds, counted afresh from its rows, their texts, the long texts of
// its fields and the rows marked posted (what the store's tally of it must equal).
TabTally CountTab(const TWebContext& context, const ValueTable* table);
int64_t TabHeldBytes(const TWebContext& context, const ValueTable* table);
// The bytes the rows of one session hold in a sessions table, counted afresh: every property row
// of its tabs and of its session-wide row, with the long texts its fields hold.
int64_t SessionHeldBytes(const TWebContext& context, const ValueTable* sessions, AStrView session);
// The most bytes the question's parameters (QuestionParameters) would add to a tab's properties
// when they are taken in (TabHeldBytes after it is at most TabHeldBytes before it and this); a
// null tab is a new one. Found through the tab's index, so the cost is that of the question alone.
// posted: the part a user posts (values, ticks, links, names of its own, piece-state names of
// tables the tab does not have); state: the tab's own state that its page has.
struct PostedGrowth {
  int64_t posted = 0;
  int64_t state = 0;
};
PostedGrowth QuestionGrowth(TWebContext& context, const ValueTable* tab);
int64_t PostedGrowthBytes(TWebContext& context, const ValueTable* tab);
// Adds what the store's tallies changed since the last fold to the counts of their sessions,
// logins and the server.
void FoldTabChanges(TWebContext& context);
// Checks the question before anything of it is applied, against the count bound of its login's
// sessions and the budgets of its session, its login and the server (see above), and ends the
// sessions that make room for it: true when it may go on. Otherwise the answer text is the
// refusal naming the budget it would pass, logged as said above.
bool AdmitQuestion(TWebContext& context);
// After the question taken by AdmitQuestion was answered: what it changed is counted; the shown
// texts of the tabs used longest ago are given up while its session, its login or the server
// holds more than its budget; when it posted nothing and left a budget passed, the new session or
// tab it opened is not kept, if it holds nothing a user posted.
void SettleQuestion(TWebContext& context);
// Counts a login's sessions table just loaded (or made): every session it holds, into the
// login's and the server's counts, each tab's tally set from its count.
void CountLoginSessions(TWebContext& context, const ValueTable* sessions);
// A login's sessions table left the store (the login removed, or another renamed over it): what
// it held is no longer counted for the server.
void ForgetLoginHolding(TWebContext& context, const ValueTable* sessions);
// Forgets what was counted of sessions of the sessions table that went (null table: of every
// table); what they held is no longer counted for their login and the server.
void ForgetSessionHoldings(TWebContext& context, const ValueTable* sessions, const std::vector<AStr>& sessionIds);
// A tab of the session is about to go with what it held: no longer counted, its tally forgotten.
void ForgetTabHolding(TWebContext& context, const ValueTable* sessions, AStrView session, const ValueTable* tab);
// Writes the summed log lines of the bounds whose minute has ended, or all of them at a stop.
void WriteDueBoundLogs(TWebContext& context, bool stop);

}  // namespace kovra
