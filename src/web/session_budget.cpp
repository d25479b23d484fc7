// The budget of what a session holds of posted names and values: counting a session's rows, the
// most a question would add to its tab, and the refusal of a question that would pass the budget
// before anything of it is applied.
#include <algorithm>
#include <unordered_map>
#include <unordered_set>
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
  const ValueList* store = context.LongTextStore;
  if (store == nullptr) return bytes;
  for (const ValueTreeRow* row : *table->rows) {
    if (!IsLongTextType(CellText(row, names::Type))) continue;
    const int64_t n = StrToNumber(CellText(row, names::Value));
    if (n > 0 && n < store->Count()) bytes += CountedTextBytes(store->values[static_cast<size_t>(n)]);
  }
  return bytes;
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

int64_t PostedGrowthBytes(TWebContext& context, const ValueTable* tab) {
  const ValueList* question = context.QuestionParameters;
  int64_t bytes = 0;
  // Rows this question makes (by property and key), each counted once however often it is
  // posted, a later value of the same row counted again; and how many it makes of each property,
  // all of which a later value of that name sets.
  std::unordered_set<AStr> made;
  std::unordered_map<AStr, int64_t> madeOf;
  made.reserve(static_cast<size_t>(question->Count()));
  madeOf.reserve(static_cast<size_t>(question->Count()));
  auto newRow = [&](const AStr& property, const AStr& key, int64_t nameBytes, int64_t valueBytes) {
    if (!made.insert(property + u'\n' + key).second) {
      bytes += valueBytes;
      return;
    }
    bytes += kPropertyRowBytes + nameBytes + valueBytes;
    ++madeOf[property];
  };
  for (int64_t i = 0; i < question->Count(); ++i) {
    const AStr& name = question->presentations[static_cast<size_t>(i)];
    const AStr& value = question->values[static_cast<size_t>(i)];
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
        bytes += CountedTextBytes(value);
      } else if (type == u"Time" || type == u"Date" || type == u"DateTime" || type == u"Moment") {
        bytes += CountedTextBytes(value) + 4 * 14;
      } else {
        bytes += ReplacedBytes(row, value);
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
        bytes += texts;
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
        bytes += tick;
      } else if (const ValueTreeRow* row = FindPropertyUiRow(tab, group, key)) {
        bytes += ReplacedBytes(row, value);
      } else {
        newRow(group, key, CountedTextBytes(group) + CountedTextBytes(key), tick);
      }
      continue;
    }
    if (NameSetHolds(context.ServiceQuestionKeys, name)) continue;
    // Every row of the name takes the value; a box left unticked makes no row.
    const std::vector<ValueTreeRow*> rows = PropertyRows(tab, name);
    for (const ValueTreeRow* row : rows) bytes += ReplacedBytes(row, value);
    if (const auto earlier = madeOf.find(name); earlier != madeOf.end()) {
      bytes += earlier->second * CountedTextBytes(value);
    }
    if (rows.empty() && !value.empty() && !StrStartsWith(name, u"ch:")) {
      newRow(name, AStr(), CountedTextBytes(name), CountedTextBytes(value));
    }
  }
  return bytes;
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

// Counts every session of a login's sessions table again, in one walk over its rows: the login's
// holdings are made anew from what its rows hold (the refusals logged are kept).
void CountLogin(TWebContext& c, const ValueTable* sessions, LoginHolding& login) {
  std::unordered_map<Type64, int64_t> bytesOf;
  const ValueTableColumn* column = sessions->ColumnByKey(names::Session);
  if (column != nullptr) {
    for (const ValueTreeRow* row : *sessions->rows) {
      bytesOf[KeyWord(column->values.items[row->index])] += TabHeldBytes(c, RowPropertiesTable(row));
    }
  }
  std::unordered_map<AStr, SessionHolding> counted;
  counted.reserve(bytesOf.size());
  int64_t total = 0;
  for (const auto& [word, bytes] : bytesOf) {
    const AStr id = Type64ToStr(word);
    SessionHolding& holding = counted[id];
    if (const auto earlier = login.sessions.find(id); earlier != login.sessions.end()) holding = earlier->second;
    holding.bytes = bytes;
    total += bytes;
  }
  login.sessions = std::move(counted);
  c.ServerHolding.bytes += total - login.bytes;
  login.bytes = total;
  login.unsettled = 0;
}

// Counts every cached login table again; the holdings of tables no longer cached go.
void CountServer(TWebContext& c) {
  std::unordered_map<const ValueTable*, LoginHolding> counted;
  for (const ValueTable* sessions : CachedLoginTables(c)) {
    LoginHolding& login = counted[sessions];
    if (const auto earlier = c.LoginHoldings.find(sessions); earlier != c.LoginHoldings.end()) {
      login = std::move(earlier->second);
    }
    CountLogin(c, sessions, login);
  }
  c.LoginHoldings = std::move(counted);
  int64_t total = 0;
  for (const auto& [sessions, login] : c.LoginHoldings) total += login.bytes;
  c.ServerHolding.bytes = total;
  c.ServerHolding.unsettled = 0;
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

}  // namespace

bool AdmitPostedValues(TWebContext& c) {
  ValueTable* sessions = c.LoginSessionsTable;
  if (sessions == nullptr) return true;
  // The tab the question will be taken into; a new one (or one not held) starts empty.
  const ValueTable* tab = nullptr;
  if (!c.CurrentTab.empty() && c.Question != u"Menu") tab = SessionTabTable(sessions, c.CurrentSession, c.CurrentTab);
  const int64_t growth = PostedGrowthBytes(c, tab);
  if (growth == 0) return true;

  LoginHolding& login = c.LoginHoldings[sessions];
  auto found = login.sessions.find(c.CurrentSession);
  if (found == login.sessions.end()) {
    found = login.sessions.emplace(c.CurrentSession, SessionHolding()).first;
    AddHeld(c, login, found->second, SessionHeldBytes(c, sessions, c.CurrentSession));
  }
  // The session's count is counted again only when it says the question would not fit (rows of
  // dropped tabs, values replaced by shorter ones give room back).
  const int64_t sessionBudget = c.MaxPostedBytesPerSession();
  if (found->second.bytes + growth > sessionBudget) {
    AddHeld(c, login, found->second, SessionHeldBytes(c, sessions, c.CurrentSession) - found->second.bytes);
  }
  if (found->second.bytes + growth > sessionBudget) {
    return Refuse(c, found->second.refusalLogged, u"its session", sessionBudget, found->second.bytes, growth);
  }
  // The login's and the server's counts are counted again only when what was posted since their
  // last count could make room enough: a count finds no less than that.
  const int64_t loginBudget = MaxPostedBytesPerLogin(c);
  if (login.bytes + growth > loginBudget && login.bytes - login.unsettled + growth <= loginBudget) {
    CountLogin(c, sessions, login);
  }
  if (login.bytes + growth > loginBudget) {
    return Refuse(c, login.refusalLogged, u"the sessions of its login", loginBudget, login.bytes, growth);
  }
  auto& server = c.ServerHolding;
  const int64_t serverBudget = MaxPostedBytesOnServer(c);
  if (server.bytes + growth > serverBudget && server.bytes - server.unsettled + growth <= serverBudget) {
    CountServer(c);
  }
  if (server.bytes + growth > serverBudget) {
    return Refuse(c, server.refusalLogged, u"the server", serverBudget, server.bytes, growth);
  }
  // Counting again made the holdings anew: the session's is looked up again.
  LoginHolding& taker = c.LoginHoldings[sessions];
  SessionHolding& session = taker.sessions[c.CurrentSession];
  AddHeld(c, taker, session, growth);
  taker.unsettled += growth;
  server.unsettled += growth;
  session.refusalLogged = taker.refusalLogged = server.refusalLogged = false;
  return true;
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

void ForgetTabHolding(TWebContext& context, const ValueTable* sessions, AStrView session, int64_t bytes) {
  const auto login = context.LoginHoldings.find(sessions);
  if (login == context.LoginHoldings.end()) return;
  const auto found = login->second.sessions.find(AStr(session));
  if (found == login->second.sessions.end()) return;
  AddHeld(context, login->second, found->second, -std::min(bytes, found->second.bytes));
}

}  // namespace kovra
