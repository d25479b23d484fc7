// The budgets of what sessions hold: counting a tab afresh, the most a question would add to its
// tab, the store's tallies added to the counts of sessions, logins and the server, the admission
// of a question against the count bound and the budgets (with the sessions that end to make room
// for it), the shown texts given up after it, and the log lines of the bounds.
#include <algorithm>
#include <functional>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "runtime/builtins_strings.h"
#include "runtime/message_log.h"
#include "runtime/row_key_index.h"
#include "runtime/builtins_values.h"
#include "runtime/str_to_number.h"
#include "runtime/string_list.h"
#include "runtime/text_helpers.h"
#include "runtime/unique_strings.h"
#include "web/session_bounds.h"
#include "web/session_tab_store.h"
#include "web/web_context.h"

namespace kovra {

int64_t CountedCellBytes(Type64 value) {
  if (!IsStringValue(value)) return 0;
  const AStr* text = InternedText(StringNumberOf(value));
  return text == nullptr ? 0 : CountedTextBytes(*text);
}

int64_t CountedTextBytes(AStrView text) {
  // A tick's "1", a cleared box's "0" and the other digits are held once by the process.
  if (text.empty() || (text.size() == 1 && text[0] >= u'0' && text[0] <= u'9')) return 0;
  return kTextBytes + 4 * static_cast<int64_t>(text.size());
}

TabTally CountTab(const TWebContext& context, const ValueTable* table) {
  TabTally tally;
  if (table == nullptr || table->Cols == nullptr) return tally;
  tally.bytes = table->RowCount() * kPropertyRowBytes;
  for (const ValueTableColumn* column : *table->Cols) {
    for (int64_t i = 0; i < column->values.count; ++i) tally.bytes += CountedCellBytes(column->values.items[i]);
  }
  if (table->rows == nullptr) return tally;
  for (const ValueTreeRow* row : *table->rows) {
    if (IsPostedRow(row)) ++tally.posted;
  }
  // The long texts the tab owns in the store (kept for its fields of type Text or HTML), also one
  // whose row took another value since: it stays in the store until the tab or session goes.
  const ValueList* store = context.LongTextStore;
  const uint64_t serial = TabSerial(table);
  if (store == nullptr || serial == 0) return tally;
  const auto count = std::min(context.LongTextOwners.size(), static_cast<size_t>(store->Count()));
  for (size_t k = 1; k < count; ++k) {
    const TWebContext::LongTextOwner& owner = context.LongTextOwners[k];
    if (owner.table != table || owner.serial != serial) continue;
    const int64_t bytes = CountedTextBytes(store->values[k]);
    tally.bytes += bytes;
    if (owner.shown) tally.shown += bytes;
  }
  return tally;
}

int64_t TabHeldBytes(const TWebContext& context, const ValueTable* table) { return CountTab(context, table).bytes; }

namespace {

// The growth of a value replaced by another. A "Number" row may first have been set to "0" by the
// same question (an ordinary question clears the ticked number boxes it does not post again).
int64_t ReplacedBytes(const ValueTreeRow* row, AStrView value) {
  if (CellEquals(row, names::Type, u"Number")) return CountedTextBytes(value);
  return std::max<int64_t>(0, CountedTextBytes(value) - CountedCellBytes(CellValue(row, names::Value)));
}

}  // namespace

int64_t TWebContext::MaxPostedBytesPerSession() const {
  return PositiveGeneralParameter(*this, kPostedBytesSetting, kDefaultPostedBytes);
}

int64_t MaxPostedBytesPerLogin(const TWebContext& context) {
  return PositiveGeneralParameter(context, kLoginPostedBytesSetting, kDefaultLoginPostedBytes);
}

int64_t MaxPostedBytesOnServer(const TWebContext& context) {
  return PositiveGeneralParameter(context, kServerPostedBytesSetting, kDefaultServerPostedBytes);
}

int64_t SessionHeldBytes(const TWebContext& context, const ValueTable* sessions, AStrView session) {
  Type64 word = 0;
  if (sessions == nullptr || !LookupTextValue(session, word)) return 0;
  std::vector<ValueTreeRow*> rows;
  sessions->RowsByKey(rows, names::Session, word);
  int64_t bytes = 0;
  for (const ValueTreeRow* row : rows) bytes += TabHeldBytes(context, RowPropertiesTable(row));
  return bytes;
}

PostedGrowth QuestionGrowth(TWebContext& context, const ValueTable* tab) {
  const ValueList* question = context.QuestionParameters;
  PostedGrowth growth;
  // Where the growth of the parameter in hand goes: the tab's own state or what a user posts.
  int64_t* bytes = &growth.posted;
  // Rows this question makes (by property and key), each counted once however often it is
  // posted, a later value of the same row counted again; and how many it makes of each property,
  // all of which a later value of that name sets.
  std::unordered_set<AStr> made;
  std::unordered_map<AStr, int64_t> madeOf;
  made.reserve(static_cast<size_t>(question->Count()));
  madeOf.reserve(static_cast<size_t>(question->Count()));
  auto newRow = [&](const AStr& property, const AStr& key, int64_t nameBytes, int64_t valueBytes) {
    if (!made.insert(property + u'\n' + key).second) {
      *bytes += valueBytes;
      return;
    }
    *bytes += kPropertyRowBytes + nameBytes + valueBytes;
    ++madeOf[property];
  };
  for (int64_t i = 0; i < question->Count(); ++i) {
    const AStr& name = question->presentations[static_cast<size_t>(i)];
    const AStr& value = question->values[static_cast<size_t>(i)];
    bytes = IsPageStateName(tab, name) ? &growth.state : &growth.posted;
    if (StrStartsWith(name, u"p:")) {
      // A field value; a moment or time is stored in a form of up to 14 digits.
      const AStr property = TextAfter(name, u":");
      const ValueTreeRow* row = FindPropertyRow(tab, property);
      if (row == nullptr) {
        newRow(property, AStr(), CountedTextBytes(property), CountedTextBytes(value));
        continue;
      }
      const AStr type = CellText(row, names::Type);
      if (IsLongTextType(type)) {
        *bytes += CountedTextBytes(value);
      } else if (type == u"Time" || type == u"Date" || type == u"DateTime" || type == u"Moment") {
        *bytes += CountedTextBytes(value) + 4 * 14;
      } else {
        *bytes += ReplacedBytes(row, value);
      }
      continue;
    }
    if (StrStartsWith(name, u"rt:")) {
      // A link: its type, name and key come from the value or from the tab row it names.
      const AStr property = TextAfter(name, u":");
      const StringList parts = SplitAtChars(value, u".", true);
      if (parts.size() < 3) continue;
      int64_t texts = CountedTextBytes(u"-");
      if (IsUUIDString(parts[2])) {
        texts += CountedTextBytes(parts[0]) + CountedTextBytes(parts[1]) + CountedTextBytes(parts[2]);
      } else if (const ValueTreeRow* target =
                     context.GetTabRow(context.CurrentSession, parts[1], StrToNumber(parts[2]))) {
        for (const Type64 column : {names::Type, names::Name, names::UI}) {
          texts += CountedCellBytes(CellValue(target, column));
        }
      }
      if (FindPropertyRow(tab, property) == nullptr) {
        newRow(property, AStr(), CountedTextBytes(property), texts);
      } else {
        *bytes += texts;
      }
      continue;
    }
    if (StrStartsWith(name, u"ch:") && value == u"1") {
      // A tick makes or sets a mark of (group, key).
      const AStr rest = TextAfter(name, u":");
      if (rest.find(u':') == AStr::npos) continue;
      const AStr group = TextBefore(rest, u":");
      AStr key = TextAfter(rest, u":");
      if (key == u"all") key = u"chall";
      if (key.empty()) continue;
      const int64_t tick = CountedTextBytes(value);
      if (group == u"List") {
        *bytes += tick;
      } else if (const ValueTreeRow* row = FindPropertyUiRow(tab, group, key)) {
        *bytes += ReplacedBytes(row, value);
      } else {
        newRow(group, key, CountedTextBytes(group) + CountedTextBytes(key), tick);
      }
      continue;
    }
    if (NameSetHolds(context.ServiceQuestionKeys, name)) continue;
    // Every row of the name takes the value; a box left unticked makes no row.
    const std::vector<ValueTreeRow*> rows = PropertyRows(tab, name);
    for (const ValueTreeRow* row : rows) *bytes += ReplacedBytes(row, value);
    if (const auto earlier = madeOf.find(name); earlier != madeOf.end()) {
      *bytes += earlier->second * CountedTextBytes(value);
    }
    if (rows.empty() && !value.empty() && !StrStartsWith(name, u"ch:")) {
      newRow(name, AStr(), CountedTextBytes(name), CountedTextBytes(value));
    }
  }
  return growth;
}

int64_t PostedGrowthBytes(TWebContext& context, const ValueTable* tab) {
  const PostedGrowth growth = QuestionGrowth(context, tab);
  return growth.posted + growth.state;
}

namespace {

using SessionHolding = TWebContext::SessionHolding;
using LoginHolding = TWebContext::LoginHolding;
using MinuteLog = TWebContext::MinuteLog;

// Changes what a session is counted to hold, and with it its login's and the server's count.
void AddHeld(TWebContext& c, LoginHolding& login, SessionHolding& session, const TabTally& change) {
  session.bytes += change.bytes;
  session.shown += change.shown;
  session.posted += change.posted;
  login.bytes += change.bytes;
  login.shown += change.shown;
  c.ServerHolding.bytes += change.bytes;
  c.ServerHolding.shown += change.shown;
}

TabTally HeldOf(const SessionHolding& session) { return {session.bytes, session.shown, session.posted}; }

// What counts against a budget: all that is held but the shown texts, which are given up instead.
int64_t Kept(int64_t bytes, int64_t shown) { return bytes - shown; }

// The count of a login's table, made when the table was loaded; a table the store made some
// other way is counted at its first question.
LoginHolding& CountedLogin(TWebContext& c, const ValueTable* sessions) {
  if (!c.LoginHoldings.contains(sessions)) CountLoginSessions(c, sessions);
  return c.LoginHoldings[sessions];
}

int64_t ClockSeconds(const TWebContext& c) { return MomentSeconds(c.SessionMoment()); }

// The server's budget as it holds for the question's asker: administrators together may pass it
// by one login's budget.
int64_t ServerBudgetOfAsker(const TWebContext& c, int64_t loginBudget) {
  return MaxPostedBytesOnServer(c) + (c.ThisAdministrator == 1 ? loginBudget : 0);
}

// ---- Log lines at most once a minute ----

// An event of a minute log: true when its line is to be written now (no line in the last
// minute); else it is summed for the line written when the minute ends.
bool LogNow(TWebContext& c, MinuteLog& log) {
  const int64_t now = ClockSeconds(c);
  if (!log.written || now - log.lineAt >= kBoundLogSeconds) {
    log.written = true;
    log.lineAt = now;
    return true;
  }
  if (log.count++ == 0) ++c.PendingBoundLines;
  return false;
}

// The summed line of a minute log is due when its minute has ended, or at a stop: the events it
// sums are taken out of it (none: 0).
int64_t TakeDueSum(TWebContext& c, MinuteLog& log, bool stop) {
  if (log.count == 0) return 0;
  const int64_t now = ClockSeconds(c);
  if (!stop && now - log.lineAt < kBoundLogSeconds) return 0;
  log.lineAt = now;
  --c.PendingBoundLines;
  return std::exchange(log.count, 0);
}

AStr RefusalReason(AStrView whose, int64_t budget) {
  return AStr(whose) + u" would hold more than " + IntToAStr(budget) + u" bytes of posted names and values";
}

// The refusal of a question by a budget: the answer, and a log line at most once a minute for the
// login and the budget.
bool Refuse(TWebContext& c, MinuteLog& log, AStrView whose, int64_t budget, int64_t held, int64_t growth) {
  const AStr reason = RefusalReason(whose, budget);
  if (LogNow(c, log)) {
    LogMessage(u"Error! a question of the session " + c.CurrentSession + u" of the login " + c.CurrrentLogin +
               u" is refused: " + reason + u" (" + IntToAStr(held) + u" held, " + IntToAStr(growth) +
               u" more posted)");
  } else {
    log.detail = reason;
  }
  c.AnswerText = AStr(kSessionBudgetRefusal) + u": " + reason;
  return false;
}

void WriteRefusalSum(const LoginHolding& login, int64_t count, const AStr& detail) {
  LogMessage(u"Error! " + IntToAStr(count) + u" more questions of the login " + login.login +
             u" were refused within a minute: " + detail);
}

AStr RoomWhy(const AStr& login, int64_t posted) {
  return u"to make room in the login " + login + u", " + IntToAStr(posted) + u" of them holding posted values";
}

// Sessions a login ended to make room: one line a minute at most sums them up.
void LogRoomEnded(TWebContext& c, LoginHolding& login, const std::vector<AStr>& ended, int64_t posted) {
  if (ended.empty()) return;
  MinuteLog& log = login.roomEnded;
  if (LogNow(c, log)) {
    LogEndedSessions(ended, RoomWhy(login.login, posted));
    return;
  }
  // LogNow counted this event as one: the count is of sessions.
  log.count += static_cast<int64_t>(ended.size()) - 1;
  log.posted += posted;
  for (const AStr& id : ended) {
    if (log.named.size() < kNamedEndedSessions) log.named.push_back(id);
  }
}

// ---- Making room ----

// The sessions that may end to make room for the question: the login's sessions other than the
// question's own, taken one by one as they are needed: those holding nothing a user posted first,
// each group used longest ago first (loaded and not used since before the rest; among equals the
// ids keep the choice the same from run to run). None ends unless the question is taken.
class Room {
 public:
  Room(TWebContext& c, ValueTable* sessions, LoginHolding& login) : c_(c), sessions_(sessions), login_(login) {}
  // Takes the next session that may end (one holding posted values only when posts is set);
  // false when there is none.
  bool TakeOne(bool posts) {
    if (!listed_) {
      for (const auto& [id, holding] : login_.sessions) {
        if (!id.empty() && id != c_.CurrentSession) candidates_.push_back({holding.posted > 0, holding.lastUse, &id});
      }
      listed_ = true;
    }
    while (taken_ < candidates_.size()) {
      // The one to end first of those left comes to the front of them.
      const auto first = candidates_.begin() + static_cast<std::ptrdiff_t>(taken_);
      std::iter_swap(first, std::min_element(first, candidates_.end(), [](const Candidate& a, const Candidate& b) {
                       if (a.posted != b.posted) return !a.posted;
                       return a.lastUse != b.lastUse ? a.lastUse < b.lastUse : *a.id < *b.id;
                     }));
      if (first->posted && !posts) return false;
      const AStr& id = *candidates_[taken_++].id;
      if (!HasSessionRows(sessions_, id)) continue;
      const SessionHolding& holding = login_.sessions.at(id);
      ids_.push_back(id);
      freed_ += Kept(holding.bytes, holding.shown);
      if (holding.posted > 0) ++posted_;
      return true;
    }
    return false;
  }
  size_t Taken() const { return ids_.size(); }
  // The kept bytes of the sessions taken.
  int64_t Freed() const { return freed_; }
  // Ends the sessions taken, with their rows, texts and logins.
  void End() {
    if (ids_.empty()) return;
    const std::vector<AStr> ended = EndSessions(c_, ids_, sessions_);
    LogRoomEnded(c_, login_, ended, posted_);
  }

 private:
  struct Candidate {
    bool posted;
    uint64_t lastUse;
    const AStr* id;
  };
  TWebContext& c_;
  ValueTable* sessions_;
  LoginHolding& login_;
  std::vector<Candidate> candidates_;
  bool listed_ = false;
  size_t taken_ = 0;
  std::vector<AStr> ids_;
  int64_t freed_ = 0;
  int64_t posted_ = 0;
};

// ---- Giving up the shown texts ----

// The texts the tab's pages wrote to show go with their rows (the page makes both again when it
// is shown next); what a user posted stays.
void GiveUpTabTexts(TWebContext& c, ValueTable* tab) {
  if (tab == nullptr) return;
  for (int64_t i = tab->RowCount() - 1; i >= 0; --i) {
    ValueTreeRow* row = (*tab->rows)[static_cast<size_t>(i)];
    if (IsPostedRow(row) || !IsLongTextType(CellText(row, names::Type))) continue;
    const int64_t position = StrToNumber(CellText(row, names::Value));
    bool shown = false;
    if (c.LongTextBytesOf(tab, CellText(row, names::Property), position, shown) == 0 || !shown) continue;
    c.ReleaseLongText(position);
    DeleteTabPropertyRow(tab, row);
  }
}

// Gives up the shown texts of the session's tabs, used longest ago first, while over() holds.
void GiveUpSessionTexts(TWebContext& c, const ValueTable* sessions, const AStr& session,
                        const std::function<bool()>& over) {
  Type64 word = 0;
  if (!LookupTextValue(session, word)) return;
  std::vector<ValueTreeRow*> rows;
  sessions->RowsByKey(rows, names::Session, word);
  std::erase_if(rows, [](const ValueTreeRow* row) {
    const TabTally* tally = FindTabTally(RowPropertiesTable(row));
    return tally == nullptr || tally->shown == 0;
  });
  std::sort(rows.begin(), rows.end(), [](const ValueTreeRow* a, const ValueTreeRow* b) { return a->useStamp < b->useStamp; });
  for (const ValueTreeRow* row : rows) {
    GiveUpTabTexts(c, RowPropertiesTable(row));
    FoldTabChanges(c);
    if (!over()) return;
  }
}

// Gives up the shown texts of the sessions of the listed logins (null: every login), sessions
// used longest ago first, while over() holds.
void GiveUpTexts(TWebContext& c, const ValueTable* only, const std::function<bool()>& over) {
  struct Held {
    uint64_t lastUse;
    const ValueTable* sessions;
    AStr session;
  };
  std::vector<Held> holding;
  for (const auto& [table, login] : c.LoginHoldings) {
    if (only != nullptr && table != only) continue;
    for (const auto& [id, session] : login.sessions) {
      if (session.shown > 0) holding.push_back({session.lastUse, table, id});
    }
  }
  std::sort(holding.begin(), holding.end(), [](const Held& a, const Held& b) { return a.lastUse < b.lastUse; });
  for (const Held& held : holding) {
    if (!over()) return;
    GiveUpSessionTexts(c, held.sessions, held.session, over);
  }
}

}  // namespace

void FoldTabChanges(TWebContext& c) {
  for (const TabChange& change : TakeTabChanges()) {
    // A login not counted yet is counted afresh, with this change, when first asked.
    const auto login = c.LoginHoldings.find(change.sessions);
    if (login == c.LoginHoldings.end()) continue;
    AddHeld(c, login->second, login->second.sessions[change.session], change.change);
  }
}

void CountLoginSessions(TWebContext& c, const ValueTable* sessions) {
  if (sessions == nullptr) return;
  LoginHolding& login = c.LoginHoldings[sessions];
  c.ServerHolding.bytes -= login.bytes;
  c.ServerHolding.shown -= login.shown;
  login.bytes = login.shown = 0;
  login.sessions.clear();
  // One walk over the rows: what each tab holds, summed for its session.
  const ValueTableColumn* column = sessions->ColumnByKey(names::Session);
  if (column != nullptr) {
    for (const ValueTreeRow* row : *sessions->rows) {
      const AStr id = Type64ToStr(KeyWord(column->values.items[row->index]));
      SessionHolding& session = login.sessions[id];
      const ValueTable* tab = RowPropertiesTable(row);
      if (tab == nullptr) continue;
      const TabTally held = CountTab(c, tab);
      SetTabTally(tab, held);
      AttachTab(tab, sessions, id);
      AddHeld(c, login, session, held);
    }
  }
}

void ForgetLoginHolding(TWebContext& c, const ValueTable* sessions) {
  const auto found = c.LoginHoldings.find(sessions);
  if (found == c.LoginHoldings.end()) return;
  // Its summed log lines are written before it goes.
  WriteDueBoundLogs(c, true);
  c.ServerHolding.bytes -= found->second.bytes;
  c.ServerHolding.shown -= found->second.shown;
  c.LoginHoldings.erase(found);
}

bool AdmitQuestion(TWebContext& c) {
  // What changed since the last question (outside any question) is counted first.
  FoldTabChanges(c);
  WriteDueBoundLogs(c, false);
  ValueTable* sessions = c.LoginSessionsTable;
  if (sessions == nullptr) return true;
  LoginHolding& login = CountedLogin(c, sessions);
  login.login = c.CurrrentLogin;
  Room room(c, sessions, login);

  // The count bound: a new session at the login's count ends the session used longest ago, one
  // holding nothing posted first; a new session always opens.
  const bool newSession = !c.CurrentSession.empty() && !HasSessionRows(sessions, c.CurrentSession);
  if (newSession) {
    const int64_t limit = MaxSessionsPerLogin(c);
    // Sessions idle past the idle time go first.
    if (SessionCount(sessions) >= limit) EndIdleSessions(c, true);
    const int64_t count = SessionCount(sessions);
    while (count - static_cast<int64_t>(room.Taken()) >= limit && room.TakeOne(true)) {
    }
  }

  // The tab the question will be taken into; a new one (or one not held) starts empty.
  const ValueTable* tab = nullptr;
  if (!c.CurrentTab.empty() && c.Question != u"Menu") tab = SessionTabTable(sessions, c.CurrentSession, c.CurrentTab);
  const PostedGrowth growth = QuestionGrowth(c, tab);
  // A question that names more of its tab's state than a page does posts as much as any other.
  const bool posts = growth.posted > 0 || growth.state > kPageStateBytes;
  const int64_t need = growth.posted + growth.state;
  const auto session = login.sessions.find(c.CurrentSession);
  const int64_t sessionKept = session == login.sessions.end() ? 0 : Kept(session->second.bytes, session->second.shown);
  const int64_t sessionBudget = c.MaxPostedBytesPerSession();
  const int64_t loginBudget = MaxPostedBytesPerLogin(c);
  const int64_t serverBudget = ServerBudgetOfAsker(c, loginBudget);
  auto& server = c.ServerHolding;
  const auto loginFits = [&] { return Kept(login.bytes, login.shown) - room.Freed() + need <= loginBudget; };
  const auto serverFits = [&] { return Kept(server.bytes, server.shown) - room.Freed() + need <= serverBudget; };
  if (posts && sessionKept + need > sessionBudget) {
    return Refuse(c, login.sessionRefusals, u"its session", sessionBudget, sessionKept, need);
  }
  // The login's other sessions make room; those holding posts only for a question that posts.
  while (!loginFits() && room.TakeOne(posts)) {
  }
  while (!serverFits() && room.TakeOne(false)) {
  }
  if (posts && !serverFits()) {
    return Refuse(c, login.serverRefusals, u"the server", serverBudget, Kept(server.bytes, server.shown), need);
  }
  room.End();

  // What the count made after the question needs to know of it; a question answered again in the
  // same call (a redirect) keeps what the first found.
  auto& admitted = c.Admitted;
  if (admitted.sessions != sessions || admitted.session != c.CurrentSession) {
    admitted = {sessions, c.CurrentSession, posts, newSession, tab};
  } else {
    admitted.posts = admitted.posts || posts;
  }
  return true;
}

void SettleQuestion(TWebContext& c) {
  const auto admitted = c.Admitted;
  c.Admitted = {};
  FoldTabChanges(c);
  ValueTable* sessions = admitted.sessions;
  // The login may have gone in the question (removed, or another renamed over it).
  const auto found = c.LoginHoldings.find(sessions);
  if (sessions == nullptr || found == c.LoginHoldings.end()) return;
  LoginHolding& login = found->second;
  const auto held = login.sessions.find(admitted.session);
  if (held == login.sessions.end() || !HasSessionRows(sessions, admitted.session)) {
    if (held != login.sessions.end() && HeldOf(held->second) == TabTally{}) login.sessions.erase(held);
    return;
  }
  SessionHolding& session = held->second;
  session.lastUse = ++c.SessionUses;

  // The texts pages wrote to show make room: the session's, the login's, the server's.
  const int64_t sessionBudget = c.MaxPostedBytesPerSession();
  const int64_t loginBudget = MaxPostedBytesPerLogin(c);
  const int64_t serverBudget = ServerBudgetOfAsker(c, loginBudget);
  auto& server = c.ServerHolding;
  if (session.bytes > sessionBudget) {
    GiveUpSessionTexts(c, sessions, admitted.session, [&] { return session.bytes > sessionBudget; });
  }
  if (login.bytes > loginBudget) GiveUpTexts(c, sessions, [&] { return login.bytes > loginBudget; });
  if (server.bytes > serverBudget) GiveUpTexts(c, nullptr, [&] { return server.bytes > serverBudget; });

  if (admitted.posts) return;
  const bool over = Kept(session.bytes, session.shown) > sessionBudget ||
                    Kept(login.bytes, login.shown) > loginBudget || Kept(server.bytes, server.shown) > serverBudget;
  if (!over) return;
  // A question that posted nothing and found no room: what it opened is not kept when it holds
  // nothing a user posted. The session's login stays, so that its client goes on.
  if (admitted.newSession) {
    if (session.posted > 0) return;
    const std::vector<AStr> ids = {admitted.session};
    DeleteSessionRows(sessions, ids);
    ForgetLongTexts(c, ids);
    ForgetSessionHoldings(c, sessions, ids);
    c.CurrentTabProperties = nullptr;
    return;
  }
  ValueTable* tab = c.CurrentTabProperties;
  const TabTally* tally = FindTabTally(tab);
  if (tab == nullptr || tab == admitted.tab || (tally != nullptr && tally->posted > 0)) return;
  ValueTreeRow* row = FindSessionRow(sessions, admitted.session, c.CurrentTab);
  if (row == nullptr || RowPropertiesTable(row) != tab) return;
  c.DropTabRow(sessions, row);
  c.CurrentTabProperties = nullptr;
}

void ForgetSessionHoldings(TWebContext& context, const ValueTable* sessions, const std::vector<AStr>& sessionIds) {
  for (auto& [table, login] : context.LoginHoldings) {
    if (sessions != nullptr && table != sessions) continue;
    if (login.sessions.empty()) continue;
    for (const AStr& id : sessionIds) {
      const auto found = login.sessions.find(id);
      if (found == login.sessions.end()) continue;
      AddHeld(context, login, found->second, TabTally{} - HeldOf(found->second));
      login.sessions.erase(found);
    }
  }
}

void ForgetTabHolding(TWebContext& context, const ValueTable* sessions, AStrView session, const ValueTable* tab) {
  // What the session counted of the tab; what changed since was not counted yet.
  const TabTally counted = ForgetTabTally(tab);
  const auto login = context.LoginHoldings.find(sessions);
  if (login == context.LoginHoldings.end()) return;
  const auto found = login->second.sessions.find(AStr(session));
  if (found == login->second.sessions.end()) return;
  AddHeld(context, login->second, found->second, TabTally{} - counted);
}

void WriteDueBoundLogs(TWebContext& c, bool stop) {
  if (c.PendingBoundLines <= 0) return;
  for (auto& [table, login] : c.LoginHoldings) {
    for (MinuteLog* log : {&login.sessionRefusals, &login.serverRefusals}) {
      if (const int64_t count = TakeDueSum(c, *log, stop)) WriteRefusalSum(login, count, log->detail);
    }
    MinuteLog& room = login.roomEnded;
    if (const int64_t count = TakeDueSum(c, room, stop)) {
      LogEndedSessions(room.named, count, RoomWhy(login.login, room.posted));
      room.named.clear();
      room.posted = 0;
    }
  }
}

}  // namespace kovra
