// What the session store keeps of sessions over a long run. The store's tables are passing
// holders (runtime/passing_strings.h): the texts their cells hold are freed by a sweep once no
// such table holds them, so what questions post does not stay after its tab or session is gone.
// The sweep runs when a question first asks for its tab and enough passing texts were made, and
// after "ClearSessions". A login keeps at most MaxSessionsPerLogin sessions (the general
// parameter kSessionLimitSetting, default kDefaultSessionLimit): a question that opens one more
// drops the session idle longest, with its tabs, long texts and scrambling login.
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

}  // namespace kovra
