// The budget of what a session holds of posted names and values: counting a session's rows, the
// most a question would add to its tab, and the refusal of a question that would pass the budget
// before anything of it is applied.
#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "runtime/builtins_strings.h"
#include "runtime/message_log.h"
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
  const ValueTreeRow* setting = FindPropertyRow(TableGeneralParameters, kPostedBytesSetting);
  if (setting == nullptr) return kDefaultPostedBytes;
  const int64_t limit = StrToNumber(TrimAll(CellText(setting, names::Value)));
  return limit <= 0 ? kDefaultPostedBytes : limit;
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

bool AdmitPostedValues(TWebContext& c) {
  ValueTable* sessions = c.LoginSessionsTable;
  if (sessions == nullptr) return true;
  // The tab the question will be taken into; a new one (or one not held) starts empty.
  const ValueTable* tab = nullptr;
  if (!c.CurrentTab.empty() && c.Question != u"Menu") tab = SessionTabTable(sessions, c.CurrentSession, c.CurrentTab);
  const int64_t growth = PostedGrowthBytes(c, tab);
  if (growth == 0) return true;
  const int64_t budget = c.MaxPostedBytesPerSession();
  auto found = c.SessionHoldings.find(c.CurrentSession);
  if (found == c.SessionHoldings.end() || found->second.sessions != sessions) {
    TWebContext::SessionHolding first;
    first.sessions = sessions;
    first.bytes = SessionHeldBytes(c, sessions, c.CurrentSession);
    found = c.SessionHoldings.insert_or_assign(c.CurrentSession, first).first;
  }
  TWebContext::SessionHolding& holding = found->second;
  // The count is at least what the session holds: counted again only when it says the question
  // would not fit (rows of dropped tabs, values replaced by shorter ones give room back).
  if (holding.bytes + growth > budget) holding.bytes = SessionHeldBytes(c, sessions, c.CurrentSession);
  if (holding.bytes + growth <= budget) {
    holding.bytes += growth;
    holding.refusalLogged = false;
    return true;
  }
  const AStr reason = u"its session would hold more than " + IntToAStr(budget) +
                      u" bytes of posted names and values";
  if (!holding.refusalLogged) {
    holding.refusalLogged = true;
    LogMessage(u"Error! a question of the session " + c.CurrentSession + u" of the login " + c.CurrrentLogin +
               u" is refused: " + reason + u" (" + IntToAStr(holding.bytes) + u" held, " + IntToAStr(growth) +
               u" more posted)");
  }
  c.AnswerText = AStr(kSessionBudgetRefusal) + u": " + reason;
  return false;
}

void ForgetSessionHoldings(TWebContext& context, const std::vector<AStr>& sessionIds) {
  if (context.SessionHoldings.empty()) return;
  for (const AStr& id : sessionIds) context.SessionHoldings.erase(id);
}

}  // namespace kovra
