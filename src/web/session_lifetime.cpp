// The end of sessions: the listed sessions ended ("quit", "ClearSessions", the shared-folder
// sessions whose folders are gone, the sessions ended to make room for others), and the sessions
// idle past the idle time ended.
#include <algorithm>
#include <limits>
#include <unordered_map>
#include <vector>

#include "datasource/data_base_server.h"
#include "runtime/builtins_strings.h"
#include "runtime/message_log.h"
#include "runtime/row_key_index.h"
#include "runtime/str_to_number.h"
#include "runtime/string_list.h"
#include "runtime/text_helpers.h"
#include "runtime/unique_strings.h"
#include "users/accessible_objects.h"
#include "web/session_bounds.h"
#include "web/session_tab_store.h"
#include "web/web_context.h"

namespace kovra {

namespace {

// The longest idle time taken, in hours (more than a century): its seconds stay far inside the
// range of moments.
constexpr int64_t kLongestIdleHours = 1000000;

// True when the session has rows in the sessions table (null: in any cached one) or a login the
// served base keeps for it.
bool HoldsSession(const TWebContext& context, const AStr& id, const ValueTable* sessions) {
  if (ServedBase != nullptr && ServedBase->SessionLogins.contains(id)) return true;
  if (sessions != nullptr) return HasSessionRows(sessions, id);
  for (const ValueTable* table : CachedLoginTables(context)) {
    if (HasSessionRows(table, id)) return true;
  }
  return false;
}

}  // namespace

std::vector<ValueTable*> CachedLoginTables(const TWebContext& context) {
  std::vector<ValueTable*> tables;
  const Map* cache = context.LoginSessionsCache;
  for (int64_t k = 0; cache != nullptr && k < cache->Count(); ++k) {
    auto* table = static_cast<ValueTable*>(Type64ToObject(cache->values->values.GetL(k)));
    if (table != nullptr) tables.push_back(table);
  }
  return tables;
}

int64_t PositiveGeneralParameter(const TWebContext& context, AStrView property, int64_t defaultValue) {
  const ValueTreeRow* setting = FindPropertyRow(context.TableGeneralParameters, property);
  if (setting == nullptr) return defaultValue;
  const int64_t value = StrToNumber(TrimAll(CellText(setting, names::Value)));
  return value <= 0 ? defaultValue : value;
}

int64_t MaxSessionsPerLogin(const TWebContext& context) {
  return PositiveGeneralParameter(context, kSessionLimitSetting, kDefaultSessionLimit);
}

int64_t SessionIdleSeconds(const TWebContext& context) {
  const int64_t hours = PositiveGeneralParameter(context, kSessionIdleSetting, kDefaultSessionIdleHours);
  return std::min(hours, kLongestIdleHours) * 3600;
}

std::vector<AStr> EndSessions(TWebContext& context, const std::vector<AStr>& sessionIds, ValueTable* sessions) {
  // Only the sessions that hold anything here are ended and reported: the relay lists every
  // session it knows, most of them never seen by this base.
  std::vector<AStr> held;
  for (const AStr& id : sessionIds) {
    if (HoldsSession(context, id, sessions)) held.push_back(id);
  }
  if (held.empty()) return held;
  for (const AStr& id : held) ForgetSessionLogin(id);
  // A session of the shared folder leaves it, so that its client logs in again.
  SharedSessionsEnded(held);
  // The rows of all the sessions go in one pass over each table.
  if (sessions != nullptr) {
    DeleteSessionRows(sessions, held);
  } else {
    for (ValueTable* table : CachedLoginTables(context)) DeleteSessionRows(table, held);
  }
  ForgetLongTexts(context, held);
  ForgetSessionHoldings(context, sessions, held);
  // The current tab's table may have gone with them; the next question sets it again.
  context.CurrentTabProperties = nullptr;
  return held;
}

int64_t EndIdleSessions(TWebContext& context, bool now, AStrView spared) {
  if (!context.SettingsLoaded()) return 0;
  // The summed lines of the bounds whose minute ended are written as time goes, questions or not.
  WriteDueBoundLogs(context, false);
  const int64_t idle = SessionIdleSeconds(context);
  const int64_t moment = MomentSeconds(context.SessionMoment());
  auto& expiry = context.SessionExpiry;
  if (expiry.idleSeconds != idle) expiry = {0, 0, idle};
  // No session held was used before the earliest moment less the idle time: none can be idle
  // past it yet, and sessions used since are used later.
  if (moment < expiry.earliest || (!now && moment < expiry.nextLook)) return 0;
  // Sessions that went idle in the meantime end together, the table's rows walked once for them.
  expiry.nextLook = moment + std::max(kIdleLookSeconds, idle / kIdleLooksPerIdleTime);

  Type64 sparedWord = 0;
  const bool sparing = !spared.empty() && LookupTextValue(spared, sparedWord);
  int64_t earliest = moment + idle;
  std::vector<AStr> ended;
  for (ValueTable* table : CachedLoginTables(context)) {
    const ValueTableColumn* column = table->ColumnByKey(names::Session);
    const ValueTableColumn* moments = table->ColumnByKey(names::MomentChange);
    if (column == nullptr || moments == nullptr) continue;
    // Each session's last use: the latest moment its rows were handed to a question or loaded.
    // A row the program wrote for no question has no moment; a session of such rows alone was
    // never used by a question and is not ended for idleness.
    std::unordered_map<Type64, int64_t> lastUse;
    lastUse.reserve(static_cast<size_t>(table->RowCount()));
    for (const ValueTreeRow* row : *table->rows) {
      const Type64 word = KeyWord(column->values.items[row->index]);
      const Type64 used = row->index < moments->values.count ? moments->values.items[row->index] : 0;
      if (word == EmptyString || (sparing && word == sparedWord) || !IsMomentValue(used)) continue;
      int64_t& last = lastUse[word];
      last = std::max(last, MomentSeconds(used));
    }
    std::vector<AStr> idleIds;
    for (const auto& [word, last] : lastUse) {
      if (moment - last >= idle) {
        idleIds.push_back(Type64ToStr(word));
      } else {
        earliest = std::min(earliest, last + idle);
      }
    }
    if (idleIds.empty()) continue;
    const std::vector<AStr> gone = EndSessions(context, idleIds, table);
    ended.insert(ended.end(), gone.begin(), gone.end());
  }
  expiry.earliest = earliest;
  LogEndedSessions(ended, u"no question for more than " + IntToAStr(idle / 3600) + u" hours");
  return static_cast<int64_t>(ended.size());
}

void LogEndedSessions(const std::vector<AStr>& sessionIds, AStrView why) {
  LogEndedSessions(sessionIds, static_cast<int64_t>(sessionIds.size()), why);
}

void LogEndedSessions(const std::vector<AStr>& named, int64_t count, AStrView why) {
  if (count == 0) return;
  const bool more = count > static_cast<int64_t>(std::min(named.size(), kNamedEndedSessions));
  LogMessage(u"Sessions ended, " + AStr(why) + u": " + IntToAStr(count) + u" (" +
             JoinStrings(named, u", ", kNamedEndedSessions) + (more ? u", ...)" : u")"));
}

int64_t SessionCount(const ValueTable* sessions) {
  const bool loginWide = sessions->FirstRowByKey(names::Session, EmptyString) != nullptr;
  return DistinctKeyCount(sessions, names::Session) - (loginWide ? 1 : 0);
}

}  // namespace kovra
