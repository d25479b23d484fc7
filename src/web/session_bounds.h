// What the session store keeps of sessions over a long run. The store's tables are passing
// holders (runtime/passing_strings.h): the texts their cells hold are freed by a sweep once no
// such table holds them, so what questions post does not stay after its tab or session is gone.
// The sweep runs when a question first asks for its tab and enough passing texts were made, and
// after "ClearSessions". A login keeps at most MaxSessionsPerLogin sessions (the general
// parameter kSessionLimitSetting, default kDefaultSessionLimit): a question that opens one more
// drops the session idle longest, with its tabs, long texts and scrambling login.
//
// What a session holds of posted names and values, in all its tabs together, has a budget in
// bytes (the general parameter kPostedBytesSetting, default kDefaultPostedBytes). A question that
// would carry its session past it is refused whole before anything of it is applied: no tab is
// made or used, no value taken, and the session stays exactly as it was. Nothing a user set is
// dropped to make room; the session gets room back when its tabs or the session itself go.
#pragma once
#include <cstdint>
#include <vector>

#include "runtime/astr.h"
#include "runtime/collections.h"

namespace kovra {

class TWebContext;

inline constexpr char16_t kSessionLimitSetting[] = u"MaxSessionsPerLogin";
inline constexpr int64_t kDefaultSessionLimit = 1000;

// The most sessions a login keeps: the general parameter when it holds a positive number, else
// kDefaultSessionLimit.
int64_t MaxSessionsPerLogin(const TWebContext& context);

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

// ---- The budget of posted names and values of a session (session_budget.cpp) ----
inline constexpr char16_t kPostedBytesSetting[] = u"MaxPostedBytesPerSession";
inline constexpr int64_t kDefaultPostedBytes = 16777216;
// The bytes are counted as the memory the store spends on them: each property row as
// kPropertyRowBytes (the row, its six cells and its entries in the table's indexes) and each text
// it holds as kTextBytes and four bytes a unit (the interned entry with its lookup copy). The
// figures are those the soak benchmark measures for rows of new names.
inline constexpr int64_t kPropertyRowBytes = 384;
inline constexpr int64_t kTextBytes = 96;
// The answer to a refused question.
inline constexpr char16_t kSessionBudgetRefusal[] = u"Error! the question is too large";

// The bytes a text is counted as ("" and the one-digit texts, held once by the process, cost
// nothing); a cell of a moment or an identifier costs nothing either.
int64_t CountedTextBytes(AStrView text);
// The bytes one properties table holds: its rows, their texts and the long texts of its fields.
int64_t TabHeldBytes(const TWebContext& context, const ValueTable* table);
// The bytes the rows of one session hold in a sessions table: every property row of its tabs and
// of its session-wide row, with the long texts its fields hold. One walk over the session's rows.
int64_t SessionHeldBytes(const TWebContext& context, const ValueTable* sessions, AStrView session);
// The most bytes the question's parameters (QuestionParameters) would add to a tab's properties
// when they are taken in (TabHeldBytes after it is at most TabHeldBytes before it and this); a
// null tab is a new one. Found through the tab's index, so the cost is that of the question alone.
int64_t PostedGrowthBytes(TWebContext& context, const ValueTable* tab);
// Checks the question against its session's budget before anything of it is applied: true when
// it may go on. Otherwise the answer text is the refusal, the login is cleared (so the answer
// driver stops, as for a refused login) and the log gets one line for the session until a
// question of it is taken again.
bool AdmitPostedValues(TWebContext& context);
// Forgets what was counted of sessions that went.
void ForgetSessionHoldings(TWebContext& context, const std::vector<AStr>& sessionIds);

}  // namespace kovra
