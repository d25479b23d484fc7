// The budgets of what sessions hold: counting a session's rows, the most a question would add to
// its tab, the admission of a question against the count bound and the budgets (with the
// sessions that end to make room for it), and the count made again after it.
#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "datasource/data_base_server.h"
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

namespace {

// The bytes a cell is counted as: the text of a string value; moments, identifiers and the empty
// text cost the cell nothing.
int64_t CountedCellBytes(Type64 value) {
  if (!IsStringValue(value)) return 0;
  const AStr* text = InternedText(StringNumberOf(value));
  return text == nullptr ? 0 : CountedTextBytes(*text);
}

}  // namespace

int64_t TabHeldBytes(const TWebContext& context, const ValueTable* table) {
  if (table == nullptr || table->Cols == nullptr) return 0;
  int64_t bytes = table->RowCount() * kPropertyRowBytes;
  for (const ValueTableColumn* column : *table->Cols) {
    for (int64_t i = 0; i < column->values.count; ++i) bytes += CountedCellBytes(column->values.items[i]);
  }
  // The long texts of the fields of type Text or HTML (cells compared as words: no text is made).
  const ValueList* store = context.LongTextStore;
  const ValueTableColumn* types = table->ColumnByKey(names::Type);
  const ValueTableColumn* values = table->ColumnByKey(names::Value);
  if (store == nullptr || types == nullptr || values == nullptr) return bytes;
  Type64 text = 0;
  Type64 html = 0;
  const bool anyText = LookupTextValue(u"Text", text);
  const bool anyHtml = LookupTextValue(u"HTML", html);
  if (!anyText && !anyHtml) return bytes;
  for (int64_t i = 0; i < types->values.count && i < values->values.count; ++i) {
    const Type64 type = KeyWord(types->values.items[i]);
    if ((!anyText || type != text) && (!anyHtml || type != html)) continue;
    const int64_t n = StrToNumber(Type64ToStr(values->values.items[i]));
    if (n > 0 && n < store->Count()) bytes += CountedTextBytes(store->values[static_cast<size_t>(n)]);
  }
  return bytes;
}

namespace {

// The names of a tab's own state: what a page's question names besides what a user posts, and
// the tab number of the session-wide row.
constexpr AStrView kTabStateNames[] = {u"q", u"action", u"view", u"page", u"sort", u"logincheck", u"MaxTab"};
constexpr AStrView kTabStatePrefixes[] = {u"pda:", u"pds:", u"pdn:", u"pdsort:"};

bool IsTabStateName(AStrView name) {
  for (const AStrView state : kTabStateNames) {
    if (name == state) return true;
  }
  for (const AStrView prefix : kTabStatePrefixes) {
    if (name.starts_with(prefix)) return true;
  }
  return false;
}

}  // namespace

bool TabHoldsPosted(const ValueTable* table) {
  if (table == nullptr) return false;
  const ValueTableColumn* values = table->ColumnByKey(names::Value);
  const ValueTableColumn* properties = table->ColumnByKey(names::Property);
  if (values == nullptr || properties == nullptr) return false;
  for (int64_t i = 0; i < values->values.count && i < properties->values.count; ++i) {
    if (KeyWord(values->values.items[i]) == EmptyString) continue;
    if (!IsTabStateName(Type64ToStr(properties->values.items[i]))) return true;
  }
  return false;
}

namespace {

// The growth of a value replaced by another. A "Number" row may first have been set to "0" by the
// same question (an ordinary question clears the ticked number boxes it does not post again).
int64_t ReplacedBytes(const ValueTreeRow* row, AStrView value) {
  if (CellEquals(row, names::Type, u"Number")) return CountedTextBytes(value);
  return std::max<int64_t>(0, CountedTextBytes(value) - CountedCellBytes(CellValue(row, names::Value)));
}

}  // namespace

int64_t CountedTextBytes(AStrView text) {
  // A tick's "1", a cleared box's "0" and the other digits are held once by the process.
  if (text.empty() || (text.size() == 1 && text[0] >= u'0' && text[0] <= u'9')) return 0;
  return kTextBytes + 4 * static_cast<int64_t>(text.size());
}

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
    bytes = IsTabStateName(name) ? &growth.state : &growth.posted;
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

// Changes what a session is counted to hold, and with it its login's and the server's count.
void AddHeld(TWebContext& c, LoginHolding& login, SessionHolding& session, int64_t delta) {
  session.bytes += delta;
  login.bytes += delta;
  c.ServerHolding.bytes += delta;
}

// The count of a login's table, made when the table was loaded; a table the store made some
// other way is counted at its first question.
LoginHolding& CountedLogin(TWebContext& c, const ValueTable* sessions) {
  if (!c.LoginHoldings.contains(sessions)) CountLoginSessions(c, sessions);
  return c.LoginHoldings[sessions];
}

using TabHolding = TWebContext::TabHolding;

// What a tab's properties table holds, counted from its cells.
TabHolding CountTab(const TWebContext& c, const ValueTable* tab) { return {TabHeldBytes(c, tab), TabHoldsPosted(tab)}; }

// Counts one session again from its rows: the tabs used since the use given (and the
// session-wide row, and the tabs not counted before) from their cells, the others as counted. A
// session left with no rows is no longer counted. Returns its holding, or null when it has none.
SessionHolding* CountSession(TWebContext& c, const ValueTable* sessions, LoginHolding& login, const AStr& session,
                             uint64_t usedSince) {
  std::vector<ValueTreeRow*> rows;
  Type64 word = 0;
  if (LookupTextValue(session, word)) sessions->RowsByKey(rows, names::Session, word);
  if (rows.empty()) {
    ForgetSessionHoldings(c, sessions, {session});
    return nullptr;
  }
  SessionHolding& holding = login.sessions[session];
  std::unordered_map<const ValueTable*, TabHolding> tabs;
  tabs.reserve(rows.size());
  int64_t bytes = 0;
  bool posted = false;
  for (const ValueTreeRow* row : rows) {
    const ValueTable* tab = RowPropertiesTable(row);
    if (tab == nullptr) continue;
    const auto counted = holding.tabs.find(tab);
    const bool sessionWide = KeyWord(CellValue(row, names::Tab)) == EmptyString;
    const TabHolding held = counted == holding.tabs.end() || sessionWide || row->useStamp > usedSince
                                ? CountTab(c, tab)
                                : counted->second;
    tabs.emplace(tab, held);
    bytes += held.bytes;
    posted = posted || held.posted;
  }
  holding.tabs = std::move(tabs);
  AddHeld(c, login, holding, bytes - holding.bytes);
  holding.posted = posted;
  return &holding;
}

// The refusal of a question by a budget: the answer, and one log line until the budget takes a
// question again.
bool Refuse(TWebContext& c, bool& logged, const AStr& whose, int64_t budget, int64_t held, int64_t growth) {
  const AStr reason = whose + u" would hold more than " + IntToAStr(budget) + u" bytes of posted names and values";
  if (!logged) {
    logged = true;
    LogMessage(u"Error! a question of the session " + c.CurrentSession + u" of the login " + c.CurrrentLogin +
               u" is refused: " + reason + u" (" + IntToAStr(held) + u" held, " + IntToAStr(growth) +
               u" more posted)");
  }
  c.AnswerText = AStr(kSessionBudgetRefusal) + u": " + reason;
  return false;
}

// The refusal of a new session of a login whose every session holds posted values.
bool RefuseSession(TWebContext& c, LoginHolding& login, int64_t count) {
  if (!login.sessionCountLogged) {
    login.sessionCountLogged = true;
    LogMessage(u"Error! a new session " + c.CurrentSession + u" of the login " + c.CurrrentLogin +
               u" is refused: the login keeps " + IntToAStr(count) +
               u" sessions, the most it may keep, and each holds posted values");
  }
  // The session is not opened: the login its login question proved goes with it.
  ForgetSessionLogin(c.CurrentSession);
  c.AnswerText = AStr(kTooManySessions) + u": the login " + c.CurrrentLogin + u" keeps " + IntToAStr(count) +
                 u" sessions, the most it may keep, and each holds posted values; a new session is opened once "
                 u"one of them ends";
  return false;
}

// Seconds between two lines of the sessions a login ended to make room.
constexpr int64_t kRoomLogSeconds = 60;

// The sessions that may end to make room for the question: the login's sessions that hold
// nothing a user posted, sparing the question's own, taken one by one as they are needed, used
// longest ago first (loaded and not used since before the rest; among equals the ids keep the
// choice the same from run to run). None ends unless the question is taken.
class Room {
 public:
  Room(TWebContext& c, ValueTable* sessions, LoginHolding& login) : c_(c), sessions_(sessions), login_(login) {}
  // Takes the next session that may end; false when there is none.
  bool TakeOne() {
    if (!listed_) {
      for (const auto& [id, holding] : login_.sessions) {
        if (!holding.posted && !id.empty() && id != c_.CurrentSession) candidates_.emplace_back(holding.lastUse, &id);
      }
      listed_ = true;
    }
    while (taken_ < candidates_.size()) {
      // The one used longest ago of those left comes to the front of them.
      const auto first = candidates_.begin() + static_cast<std::ptrdiff_t>(taken_);
      std::iter_swap(first, std::min_element(first, candidates_.end(), [](const auto& a, const auto& b) {
                       return a.first != b.first ? a.first < b.first : *a.second < *b.second;
                     }));
      const AStr& id = *candidates_[taken_++].second;
      if (!HasSessionRows(sessions_, id)) continue;
      ids_.push_back(id);
      freed_ += login_.sessions.at(id).bytes;
      return true;
    }
    return false;
  }
  size_t Taken() const { return ids_.size(); }
  int64_t Freed() const { return freed_; }
  // Ends the sessions taken, with their rows, texts and logins.
  void End() {
    if (ids_.empty()) return;
    const std::vector<AStr> ended = EndSessions(c_, ids_, sessions_);
    // One line a minute at most sums up the sessions a login ended to make room.
    auto& log = login_.roomEnded;
    log.count += static_cast<int64_t>(ended.size());
    for (const AStr& id : ended) {
      if (log.named.size() < kNamedEndedSessions) log.named.push_back(id);
    }
    const int64_t now = MomentSeconds(c_.SessionMoment());
    if (now - log.loggedAt < kRoomLogSeconds) return;
    LogEndedSessions(log.named, log.count, u"holding nothing posted, to make room in the login " + c_.CurrrentLogin);
    log = {0, {}, now};
  }

 private:
  TWebContext& c_;
  ValueTable* sessions_;
  LoginHolding& login_;
  std::vector<std::pair<uint64_t, const AStr*>> candidates_;
  bool listed_ = false;
  size_t taken_ = 0;
  std::vector<AStr> ids_;
  int64_t freed_ = 0;
};

}  // namespace

void CountLoginSessions(TWebContext& c, const ValueTable* sessions) {
  if (sessions == nullptr) return;
  LoginHolding& login = c.LoginHoldings[sessions];
  c.ServerHolding.bytes -= login.bytes;
  login.bytes = 0;
  login.sessions.clear();
  // One walk over the rows: what each tab holds, summed for its session.
  const ValueTableColumn* column = sessions->ColumnByKey(names::Session);
  if (column != nullptr) {
    for (const ValueTreeRow* row : *sessions->rows) {
      SessionHolding& session = login.sessions[Type64ToStr(KeyWord(column->values.items[row->index]))];
      const ValueTable* tab = RowPropertiesTable(row);
      if (tab == nullptr) continue;
      const TabHolding held = CountTab(c, tab);
      session.tabs.emplace(tab, held);
      session.bytes += held.bytes;
      session.posted = session.posted || held.posted;
      login.bytes += held.bytes;
    }
  }
  c.ServerHolding.bytes += login.bytes;
}

void ForgetLoginHolding(TWebContext& c, const ValueTable* sessions) {
  const auto found = c.LoginHoldings.find(sessions);
  if (found == c.LoginHoldings.end()) return;
  c.ServerHolding.bytes -= found->second.bytes;
  c.LoginHoldings.erase(found);
}

bool AdmitQuestion(TWebContext& c) {
  ValueTable* sessions = c.LoginSessionsTable;
  if (sessions == nullptr) return true;
  LoginHolding& login = CountedLogin(c, sessions);
  Room room(c, sessions, login);

  // The count bound: a new session at the login's count ends one that holds nothing posted.
  const bool newSession = !c.CurrentSession.empty() && !HasSessionRows(sessions, c.CurrentSession);
  const int64_t limit = MaxSessionsPerLogin(c);
  if (newSession) {
    // Sessions idle past the idle time go first.
    if (SessionCount(sessions) >= limit) EndIdleSessions(c, true);
    const int64_t count = SessionCount(sessions);
    while (count - static_cast<int64_t>(room.Taken()) >= limit) {
      if (!room.TakeOne()) return RefuseSession(c, login, count);
    }
  }

  // The tab the question will be taken into; a new one (or one not held) starts empty.
  const ValueTable* tab = nullptr;
  if (!c.CurrentTab.empty() && c.Question != u"Menu") tab = SessionTabTable(sessions, c.CurrentSession, c.CurrentTab);
  const PostedGrowth growth = QuestionGrowth(c, tab);
  // A question that names more of its tab's state than a page does posts as much as any other.
  const bool posts = growth.posted > 0 || growth.state > kQuestionStoreBytes;
  const int64_t need = growth.posted + growth.state + kQuestionStoreBytes;
  const auto session = login.sessions.find(c.CurrentSession);
  const int64_t sessionHeld = session == login.sessions.end() ? 0 : session->second.bytes;
  const int64_t sessionBudget = c.MaxPostedBytesPerSession();
  const int64_t loginBudget = MaxPostedBytesPerLogin(c);
  const int64_t serverBudget = MaxPostedBytesOnServer(c);
  // An administrator is held to its session's and its login's budgets only.
  const bool serverBound = c.ThisAdministrator != 1;
  auto& server = c.ServerHolding;
  const auto loginFits = [&] { return login.bytes - room.Freed() + need <= loginBudget; };
  const auto serverFits = [&] { return !serverBound || server.bytes - room.Freed() + need <= serverBudget; };
  while (!loginFits() || !serverFits()) {
    if (!room.TakeOne()) break;
  }
  if (posts) {
    if (sessionHeld + need > sessionBudget) {
      // A session not counted yet logs under its login: a refused session leaves no holding.
      bool& logged = session == login.sessions.end() ? login.refusalLogged : session->second.refusalLogged;
      return Refuse(c, logged, u"its session", sessionBudget, sessionHeld, need);
    }
    if (!loginFits()) {
      return Refuse(c, login.refusalLogged, u"the sessions of its login", loginBudget, login.bytes, need);
    }
    if (!serverFits()) return Refuse(c, server.refusalLogged, u"the server", serverBudget, server.bytes, need);
    if (session != login.sessions.end()) session->second.refusalLogged = false;
    login.refusalLogged = server.refusalLogged = false;
  }
  if (newSession) login.sessionCountLogged = false;
  room.End();

  // What the count made after the question needs to know of it; a question answered again in the
  // same call (a redirect) keeps what the first found.
  auto& admitted = c.Admitted;
  if (admitted.sessions != sessions || admitted.session != c.CurrentSession) {
    admitted = {sessions, c.CurrentSession, posts, newSession, tab, LastTabUse()};
  } else {
    admitted.posts = admitted.posts || posts;
  }
  return true;
}

void SettleQuestion(TWebContext& c) {
  const auto admitted = c.Admitted;
  c.Admitted = {};
  ValueTable* sessions = admitted.sessions;
  // The login may have gone in the question (removed, or another renamed over it).
  const auto found = c.LoginHoldings.find(sessions);
  if (sessions == nullptr || found == c.LoginHoldings.end()) return;
  LoginHolding& login = found->second;
  CountSession(c, sessions, login, AStr(), admitted.tabUse);
  SessionHolding* session = CountSession(c, sessions, login, admitted.session, admitted.tabUse);
  if (session == nullptr) return;
  session->lastUse = ++c.SessionUses;
  if (admitted.posts) return;
  const bool over = session->bytes > c.MaxPostedBytesPerSession() || login.bytes > MaxPostedBytesPerLogin(c) ||
                    (c.ThisAdministrator != 1 && c.ServerHolding.bytes > MaxPostedBytesOnServer(c));
  if (!over) return;
  // A question that posted nothing and found no room: what it opened is not kept when it holds
  // nothing a user posted. The session's login stays, so that its client goes on.
  if (admitted.newSession) {
    if (session->posted) return;
    const std::vector<AStr> ids = {admitted.session};
    DeleteSessionRows(sessions, ids);
    ForgetLongTexts(c, ids);
    ForgetSessionHoldings(c, sessions, ids);
    c.CurrentTabProperties = nullptr;
    return;
  }
  ValueTable* tab = c.CurrentTabProperties;
  if (tab == nullptr || tab == admitted.tab || TabHoldsPosted(tab)) return;
  ValueTreeRow* row = FindSessionRow(sessions, admitted.session, c.CurrentTab);
  if (row == nullptr || RowPropertiesTable(row) != tab) return;
  c.DropTabRow(sessions, row);
  c.CurrentTabProperties = nullptr;
  CountSession(c, sessions, login, admitted.session, admitted.tabUse);
}

void ForgetSessionHoldings(TWebContext& context, const ValueTable* sessions, const std::vector<AStr>& sessionIds) {
  for (auto& [table, login] : context.LoginHoldings) {
    if (sessions != nullptr && table != sessions) continue;
    if (login.sessions.empty()) continue;
    for (const AStr& id : sessionIds) {
      const auto found = login.sessions.find(id);
      if (found == login.sessions.end()) continue;
      AddHeld(context, login, found->second, -found->second.bytes);
      login.sessions.erase(found);
    }
  }
}

void ForgetTabHolding(TWebContext& context, const ValueTable* sessions, AStrView session, const ValueTable* tab) {
  const auto login = context.LoginHoldings.find(sessions);
  if (login == context.LoginHoldings.end()) return;
  const auto found = login->second.sessions.find(AStr(session));
  if (found == login->second.sessions.end()) return;
  SessionHolding& holding = found->second;
  const auto counted = holding.tabs.find(tab);
  const int64_t bytes = counted == holding.tabs.end() ? TabHeldBytes(context, tab) : counted->second.bytes;
  if (counted != holding.tabs.end()) holding.tabs.erase(counted);
  AddHeld(context, login->second, holding, -std::min(bytes, holding.bytes));
}

}  // namespace kovra
