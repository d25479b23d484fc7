// The session and tab property store: finding and making (session, tab) rows of a login's
// sessions table by key, reading and writing their properties, tab numbering, the binding of a
// question to its tab, and the limit of tabs a session keeps.
#include "web/session_tab_store.h"

#include <malloc.h>

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "runtime/builtins_strings.h"
#include "runtime/exception.h"
#include "runtime/passing_strings.h"
#include "runtime/row_key_index.h"
#include "runtime/str_to_number.h"
#include "runtime/table_operations.h"
#include "runtime/text_helpers.h"
#include "runtime/unique_strings.h"
#include "users/accessible_objects.h"
#include "web/dispatcher.h"
#include "web/session_bounds.h"
#include "web/web_context.h"

namespace kovra {

// ---- The tallies of what tabs hold ----

namespace {

// A tab's tally, what its session counted of it, the session, and whether it is listed as
// changed.
struct TabRecord {
  TabTally now;
  TabTally folded;
  int64_t checks = 0;  // rows whose property begins with "ch:"
  const ValueTable* sessions = nullptr;
  AStr session;
  uint64_t serial = 0;
  bool listed = false;
};

std::unordered_map<const ValueTable*, TabRecord> tabRecords;
// The tabs changed since the last TakeTabChanges (a tab forgotten since is skipped: not listed).
std::vector<const ValueTable*> changedTabs;
uint64_t lastTabSerial = 0;

TabRecord* RecordOf(const ValueTable* tab) {
  if (tab == nullptr || tabRecords.empty()) return nullptr;
  const auto found = tabRecords.find(tab);
  return found == tabRecords.end() ? nullptr : &found->second;
}

void Tally(TabRecord& record, const ValueTable* tab, const TabTally& change) {
  record.now += change;
  if (!record.listed) {
    record.listed = true;
    changedTabs.push_back(tab);
  }
}

// True when the cell's value is a text beginning with "ch:".
bool IsCheckName(Type64 value) {
  if (!IsStringValue(value)) return false;
  const AStr* text = InternedText(StringNumberOf(value));
  return text != nullptr && text->starts_with(u"ch:");
}

// The bytes a row holds in its cells.
int64_t RowCellBytes(const ValueTreeRow* row) {
  int64_t bytes = 0;
  const ValueTreeRow* table = row->owner;
  if (table == nullptr || table->Cols == nullptr) return 0;
  for (const ValueTableColumn* column : *table->Cols) {
    if (row->index >= 0 && row->index < column->values.count) bytes += CountedCellBytes(column->values.items[row->index]);
  }
  return bytes;
}

constexpr uint32_t kPostedMark = 1;

}  // namespace

const TabTally* FindTabTally(const ValueTable* tab) {
  const TabRecord* record = RecordOf(tab);
  return record == nullptr ? nullptr : &record->now;
}

uint64_t TabSerial(const ValueTable* tab) {
  const TabRecord* record = RecordOf(tab);
  return record == nullptr ? 0 : record->serial;
}

void AttachTab(const ValueTable* tab, const ValueTable* sessions, AStrView session) {
  if (TabRecord* record = RecordOf(tab)) {
    record->sessions = sessions;
    record->session = AStr(session);
  }
}

void TallyLongText(const ValueTable* tab, uint64_t serial, int64_t bytes, bool shown) {
  TabRecord* record = RecordOf(tab);
  if (record == nullptr || record->serial != serial || bytes == 0) return;
  Tally(*record, tab, {bytes, shown ? bytes : 0, 0});
}

bool IsPostedRow(const ValueTreeRow* row) { return row != nullptr && (row->storeMarks & kPostedMark) != 0; }

void MarkPostedRow(ValueTreeRow* row, bool posted) {
  if (row == nullptr || IsPostedRow(row) == posted) return;
  row->storeMarks = posted ? row->storeMarks | kPostedMark : row->storeMarks & ~kPostedMark;
  if (TabRecord* record = RecordOf(row->owner)) Tally(*record, row->owner, {0, 0, posted ? 1 : -1});
}

void DeleteTabPropertyRow(ValueTable* tab, ValueTreeRow* row) {
  if (TabRecord* record = RecordOf(tab)) {
    if (IsCheckName(CellValue(row, names::Property))) --record->checks;
    Tally(*record, tab, {-(kPropertyRowBytes + RowCellBytes(row)), 0, IsPostedRow(row) ? -1 : 0});
  }
  tab->DeleteRow(row->index);
}

std::vector<TabChange> TakeTabChanges() {
  std::vector<TabChange> changes;
  changes.reserve(changedTabs.size());
  for (const ValueTable* tab : changedTabs) {
    TabRecord* record = RecordOf(tab);
    if (record == nullptr || !record->listed) continue;
    record->listed = false;
    const TabTally change = record->now - record->folded;
    record->folded = record->now;
    if (change == TabTally{}) continue;
    changes.push_back({record->sessions, record->session, change});
  }
  changedTabs.clear();
  return changes;
}

void SetTabTally(const ValueTable* tab, const TabTally& counted) {
  TabRecord& record = tabRecords[tab];
  if (record.serial == 0) record.serial = ++lastTabSerial;
  record.now = record.folded = counted;
  record.checks = 0;
  for (int64_t i = 0; i < tab->RowCount(); ++i) {
    record.checks += IsCheckName(CellValue((*tab->rows)[static_cast<size_t>(i)], names::Property)) ? 1 : 0;
  }
}

bool TabMayHoldChecks(const ValueTable* tab) {
  const TabRecord* record = RecordOf(tab);
  return record == nullptr || record->checks > 0;
}

TabTally ForgetTabTally(const ValueTable* tab) {
  const auto found = tabRecords.find(tab);
  if (found == tabRecords.end()) return {};
  const TabTally folded = found->second.folded;
  tabRecords.erase(found);
  return folded;
}

void ForgetAllTabTallies() {
  tabRecords.clear();
  changedTabs.clear();
}

// ---- Free operations on tables ----


ValueTreeRow* AppendTableRow(ValueTable* table) {
  ValueTreeRow* row = table->AddRow(-1);
  row->kind = KindValueTableRow;
  if (TabRecord* record = RecordOf(table)) Tally(*record, table, {kPropertyRowBytes, 0, 0});
  return row;
}

ValueTable* NewSessionsTable() {
  ValueTable* table = NewValueTable(kSessionsTableColumns);
  HoldPassingTexts(table);
  return table;
}

ValueTable* NewTabPropertiesTable() {
  ValueTable* table = NewValueTable(kTabPropertiesColumns);
  HoldPassingTexts(table);
  // A table made at the address of one that went starts a tally of its own.
  TabRecord& record = tabRecords[table];
  record = TabRecord();
  record.serial = ++lastTabSerial;
  return table;
}

Type64 StoredTextValue(AStrView text) {
  try {
    return StrToType64(text);
  } catch (const Exception&) {
    return StringValue(InternString(text));
  }
}

void SetCellText(ValueTreeRow* row, Type64 columnKey, AStrView text) {
  if (row->owner == nullptr || !IsPassingHolder(row->owner)) {
    row->SetL(columnKey, StoredTextValue(text));
    return;
  }
  // A store table keeps what questions post as passing texts, freed by a later sweep once no
  // store table holds them.
  Type64 value = 0;
  try {
    value = StrToPassingType64(text);
  } catch (const Exception&) {
    value = StringValue(InternPassingString(text));
  }
  if (TabRecord* record = RecordOf(row->owner); record != nullptr && row->owner->ColumnByKey(columnKey) != nullptr) {
    // The tab's tally changes by what the cell adds or gives back; a posted row whose value is
    // emptied holds nothing posted any more.
    const Type64 old = CellValue(row, columnKey);
    const int64_t change = CountedCellBytes(value) - CountedCellBytes(old);
    if (change != 0) Tally(*record, row->owner, {change, 0, 0});
    if (columnKey == names::Property) record->checks += (IsCheckName(value) ? 1 : 0) - (IsCheckName(old) ? 1 : 0);
    if (columnKey == names::Value && text.empty()) MarkPostedRow(row, false);
  }
  row->SetL(columnKey, value);
}

bool LookupTextValue(AStrView text, Type64& value) {
  try {
    if (!FindExistingValue(text, value)) return false;
  } catch (const Exception&) {
    // StoredTextValue keeps such a text as a plain string.
    const int64_t number = FindInternedNumber(text);
    if (number == 0) return false;
    value = StringValue(number);
  }
  value = KeyWord(value);
  return true;
}

bool NameSetHolds(const Array* set, AStrView text) {
  Type64 value = 0;
  return set != nullptr && LookupTextValue(text, value) && set->Find(value) >= 0;
}

Type64 CellValue(const ValueTreeRow* row, Type64 columnKey) {
  if (row == nullptr || row->owner == nullptr) return 0;
  const ValueTableColumn* column = row->owner->ColumnByKey(columnKey);
  if (column == nullptr || row->index < 0 || row->index >= column->values.count) return 0;
  return column->values.items[row->index];
}

AStr CellText(const ValueTreeRow* row, Type64 columnKey) {
  return Type64ToStr(CellValue(row, columnKey));
}

bool CellEquals(const ValueTreeRow* row, Type64 columnKey, AStrView text) {
  Type64 wanted = 0;
  return LookupTextValue(text, wanted) && KeyWord(CellValue(row, columnKey)) == wanted;
}

ValueTreeRow* FindPropertyRow(const ValueTable* table, AStrView property) {
  Type64 wanted = 0;
  if (table == nullptr || !LookupTextValue(property, wanted)) return nullptr;
  return table->FirstRowByKey(names::Property, wanted);
}

bool HasSessionRows(const ValueTable* sessions, AStrView session) {
  Type64 wanted = 0;
  return sessions != nullptr && LookupTextValue(session, wanted) &&
         sessions->FirstRowByKey(names::Session, wanted) != nullptr;
}

ValueTable* RowPropertiesTable(const ValueTreeRow* sessionRow) {
  const Type64 cell = CellValue(sessionRow, names::TablePropertiesTab);
  void* object = Type64ToObject(cell);
  return KindOfObject(object) == KindValueTable ? static_cast<ValueTable*>(object) : nullptr;
}

namespace {

// The first row whose cells in the two columns equal the two texts; null when none.
ValueTreeRow* FindRowByTwoTexts(const ValueTable* table, Type64 firstKey, AStrView first,
                                Type64 secondKey, AStrView second) {
  Type64 wantedFirst = 0;
  Type64 wantedSecond = 0;
  if (table == nullptr || !LookupTextValue(first, wantedFirst) ||
      !LookupTextValue(second, wantedSecond)) {
    return nullptr;
  }
  return table->FirstRowByKey(firstKey, wantedFirst, secondKey, wantedSecond);
}

// The rows of a table whose key column holds the text, in table order; none when no row can
// (the text was never interned).
std::vector<ValueTreeRow*> RowsByText(const ValueTable* table, Type64 key, AStrView text) {
  std::vector<ValueTreeRow*> rows;
  Type64 wanted = 0;
  if (table != nullptr && LookupTextValue(text, wanted)) table->RowsByKey(rows, key, wanted);
  return rows;
}

// The rows of one session in a sessions table, in table order (the session-wide row included).
std::vector<ValueTreeRow*> SessionRows(const ValueTable* sessions, AStrView session) {
  return RowsByText(sessions, names::Session, session);
}

// The properties table of a row, made when a loaded row lacks one.
ValueTable* EnsurePropertiesTable(ValueTreeRow* sessionRow) {
  ValueTable* table = RowPropertiesTable(sessionRow);
  if (table == nullptr) {
    table = NewTabPropertiesTable();
    sessionRow->SetO(names::TablePropertiesTab, table);
    AttachTab(table, sessionRow->owner, CellText(sessionRow, names::Session));
  }
  return table;
}

// The order of the last use of tab rows in this process: every row handed out by
// GetTabPropertiesTable gets the next number.
uint64_t lastTabUse = 0;

// True when tab row a was used longer ago than tab row b. Rows not used since the process
// started (loaded, or made by SetSessionTabProperty) come first, by MomentChange and then by
// their place in the table.
bool UsedLongerAgo(const ValueTreeRow* a, const ValueTreeRow* b) {
  if ((a->useStamp == 0) != (b->useStamp == 0)) return a->useStamp == 0;
  if (a->useStamp != 0) return a->useStamp < b->useStamp;
  const int64_t momentA = MomentSeconds(CellValue(a, names::MomentChange));
  const int64_t momentB = MomentSeconds(CellValue(b, names::MomentChange));
  if (momentA != momentB) return momentA < momentB;
  return a->index < b->index;
}

const AStr kMaxTab = u"MaxTab";

}  // namespace

ValueTreeRow* FindSessionRow(const ValueTable* sessions, AStrView session, AStrView tab) {
  return FindRowByTwoTexts(sessions, names::Session, session, names::Tab, tab);
}

uint64_t LastTabUse() { return lastTabUse; }

ValueTable* SessionTabTable(const ValueTable* sessions, AStrView session, AStrView tab) {
  return RowPropertiesTable(FindSessionRow(sessions, session, tab));
}

ValueTreeRow* FindPropertyUiRow(const ValueTable* table, AStrView property, AStrView ui) {
  return FindRowByTwoTexts(table, names::Property, property, names::UI, ui);
}

std::vector<ValueTreeRow*> PropertyRows(const ValueTable* table, AStrView property) {
  return RowsByText(table, names::Property, property);
}

ValueTreeRow* SetTabProperty(ValueTable* table, AStrView property, AStrView value, AStrView ui,
                             AStrView type, AStrView name) {
  if (table == nullptr) return nullptr;
  ValueTreeRow* row = FindPropertyUiRow(table, property, ui);
  if (row == nullptr) {
    row = AppendTableRow(table);
    SetCellText(row, names::Property, property);
    SetCellText(row, names::UI, ui);
  }
  SetCellText(row, names::Value, value);
  SetCellText(row, names::Type, type);
  SetCellText(row, names::Name, name);
  return row;
}

bool IsPageStateName(const ValueTable* tab, AStrView name) {
  for (const AStrView state : {u"q", u"action", u"view", u"page", u"sort", u"logincheck"}) {
    if (name == state) return true;
  }
  for (const AStrView prefix : {u"pda:", u"pds:", u"pdn:", u"pdsort:"}) {
    if (name.starts_with(prefix)) return FindPropertyRow(tab, name) != nullptr;
  }
  return false;
}

ValueTreeRow* FindOrAddPropertyRow(ValueTable* table, AStrView property) {
  ValueTreeRow* row = FindPropertyRow(table, property);
  if (row == nullptr) {
    row = AppendTableRow(table);
    SetCellText(row, names::Property, property);
  }
  return row;
}

bool IsLongTextType(AStrView type) { return type == u"Text" || type == u"HTML"; }

AStr GetTabProperty(const ValueTable* table, AStrView property, AStrView ui) {
  return CellText(FindPropertyUiRow(table, property, ui), names::Value);
}

ValueTreeRow* SetTabPropertyRow(ValueTable* table, AStrView property, AStrView value,
                                AStrView ui, AStrView type, AStrView name, AStrView typesOffered) {
  if (table == nullptr) return nullptr;
  ValueTreeRow* row = FindOrAddPropertyRow(table, property);
  SetCellText(row, names::Value, value);
  SetCellText(row, names::Type, type);
  SetCellText(row, names::Name, name);
  SetCellText(row, names::UI, ui);
  SetCellText(row, names::TypesForChoose, typesOffered);
  return row;
}

bool HasPropertyRow(const ValueTable* table, AStrView property) {
  return FindPropertyRow(table, property) != nullptr;
}

namespace {

// The most rows of a sessions table deleted one by one.
constexpr size_t kRowsDeletedOneByOne = 16;

// The words of the sessions (ids as texts) that some cell may hold; texts held nowhere are left
// out, since no row can be of them.
std::unordered_set<Type64> SessionWords(const std::vector<AStr>& sessionIds) {
  std::unordered_set<Type64> words;
  for (const AStr& id : sessionIds) {
    Type64 word = 0;
    if (LookupTextValue(id, word)) words.insert(word);
  }
  return words;
}

}  // namespace

void SweepPassingTexts() {
  // After many texts went, the freed memory goes back to the system: it lies scattered through
  // the heap, where a plain free never returns it.
  if (SweepPassingStrings() >= kReturnedMemoryTexts) malloc_trim(0);
}

int64_t DeleteSessionRows(ValueTable* sessions, const std::vector<AStr>& sessionIds) {
  if (sessions == nullptr || sessions->RowCount() == 0 || sessionIds.empty()) return 0;
  const std::unordered_set<Type64> words = SessionWords(sessionIds);
  if (words.empty()) return 0;
  const ValueTableColumn* column = sessions->ColumnByKey(names::Session);
  if (column == nullptr) return 0;
  std::vector<bool> doomed(static_cast<size_t>(sessions->RowCount()), false);
  bool any = false;
  int64_t properties = 0;
  for (int64_t i = 0; i < column->values.count; ++i) {
    if (!words.contains(KeyWord(column->values.items[i]))) continue;
    doomed[static_cast<size_t>(i)] = any = true;
    if (const ValueTable* table = RowPropertiesTable((*sessions->rows)[static_cast<size_t>(i)])) {
      properties += table->RowCount();
      // The tab goes with its row; its session's count is forgotten whole by the caller.
      ForgetTabTally(table);
    }
  }
  if (!any) return 0;
  // The texts only those rows held go at the next sweep.
  NotePassingRowsGone(properties + 1);
  // The rows of a session or two go one by one, which keeps the table's indexes in step (one
  // session ended to make room for another, in every question of a busy login); many go in one
  // pass, the indexes made again at the next lookup.
  std::vector<int64_t> positions;
  for (size_t i = 0; i < doomed.size() && positions.size() <= kRowsDeletedOneByOne; ++i) {
    if (doomed[i]) positions.push_back(static_cast<int64_t>(i));
  }
  if (positions.size() > kRowsDeletedOneByOne) return DeleteRows(sessions, doomed);
  for (auto at = positions.rbegin(); at != positions.rend(); ++at) sessions->DeleteRow(*at);
  return static_cast<int64_t>(positions.size());
}

void ForgetLongTexts(TWebContext& context, const std::vector<AStr>& sessionIds) {
  const ValueList* store = context.LongTextStore;
  if (store == nullptr || store->Count() == 0 || sessionIds.empty()) return;
  // The sessions the store holds texts of are few next to the ids a clearing may list.
  std::unordered_set<AStrView> holding;
  for (int64_t k = 1; k < store->Count(); ++k) {
    const AStr& session = store->presentations[static_cast<size_t>(k)];
    if (!session.empty()) holding.insert(session);
  }
  if (holding.empty()) return;
  std::unordered_set<AStr> ids;
  for (const AStr& id : sessionIds) {
    if (holding.contains(id)) ids.insert(id);
  }
  if (ids.empty()) return;
  for (int64_t k = 1; k < store->Count(); ++k) {
    const AStr& session = store->presentations[static_cast<size_t>(k)];
    if (!session.empty() && ids.contains(session)) context.ReleaseLongText(k);
  }
}

// ---- Operations of the context ----

ValueTable* TWebContext::LoginTable(AStrView login) {
  if (login == CurrrentLogin && LoginSessionsTable != nullptr) return LoginSessionsTable;
  return GetLoginSessionsTable(*this, login);
}

Array* TWebContext::FindSessionTabRows(AStrView login, AStrView session, AStrView tab) {
  Array* found = NewArray();
  const ValueTable* sessions = LoginTable(login);
  Type64 wantedSession = 0;
  Type64 wantedTab = 0;
  if (sessions == nullptr || !LookupTextValue(session, wantedSession) ||
      !LookupTextValue(tab, wantedTab)) {
    return found;
  }
  std::vector<ValueTreeRow*> rows;
  sessions->RowsByKey(rows, names::Session, wantedSession, names::Tab, wantedTab);
  for (ValueTreeRow* row : rows) found->values.Add(ObjectValueOf(row));
  return found;
}

AStr TWebContext::GetSessionTabProperty(AStrView login, AStrView session, AStrView tab,
                                        AStrView property) {
  const ValueTreeRow* sessionRow = FindSessionRow(LoginTable(login), session, tab);
  return CellText(FindPropertyRow(RowPropertiesTable(sessionRow), property), names::Value);
}

AStr TWebContext::GetSessionTabPropertyAndType(AStrView login, AStrView session, AStrView tab,
                                               AStrView property, AStr& typeText) {
  const ValueTreeRow* sessionRow = FindSessionRow(LoginTable(login), session, tab);
  const ValueTreeRow* row = FindPropertyRow(RowPropertiesTable(sessionRow), property);
  if (row == nullptr) return AStr();
  typeText = CellText(row, names::Type);
  const AStr name = CellText(row, names::Name);
  if (!name.empty()) typeText += u"." + name;
  return CellText(row, names::Value);
}

AStr TWebContext::GetSessionTabPropertyOrDefault(AStrView login, AStrView session, AStrView tab,
                                                 AStrView property, AStrView defaultValue,
                                                 bool useGeneral) {
  const ValueTreeRow* sessionRow = FindSessionRow(LoginTable(login), session, tab);
  const ValueTreeRow* row = FindPropertyRow(RowPropertiesTable(sessionRow), property);
  if (row != nullptr) return CellText(row, names::Value);
  if (useGeneral && !login.empty()) {
    const ValueTreeRow* general = FindPropertyRow(TableGeneralParameters, property);
    if (general != nullptr) return CellText(general, names::Value);
  }
  return AStr(defaultValue);
}

int TWebContext::SetSessionTabProperty(AStrView login, AStrView session, AStrView tab,
                                       AStrView property, AStrView value, AStrView type) {
  ValueTable* sessions = LoginTable(login);
  if (sessions == nullptr) return 1;
  ValueTreeRow* sessionRow = FindSessionRow(sessions, session, tab);
  if (sessionRow == nullptr) sessionRow = AddSessionRow(sessions, session, tab);
  ValueTable* properties = EnsurePropertiesTable(sessionRow);
  ValueTreeRow* row = FindPropertyRow(properties, property);
  if (row == nullptr) {
    row = AppendTableRow(properties);
    SetCellText(row, names::Property, property);
  }
  SetCellText(row, names::Value, value);
  SetCellText(row, names::Type, type);
  return 1;
}

AStr TWebContext::GetSessionWideProperty(AStrView property) {
  return GetSessionTabProperty(CurrrentLogin, CurrentSession, u"", property);
}

AStr TWebContext::SetSessionWideProperty(AStrView property, AStrView value, AStrView type) {
  SetSessionTabProperty(CurrrentLogin, CurrentSession, u"", property, value, type);
  return u"1";
}

AStr TWebContext::GetLoginWideProperty(AStrView property) {
  return GetSessionTabProperty(CurrrentLogin, u"", u"", property);
}

AStr TWebContext::SetLoginWideProperty(AStrView property, AStrView type, AStrView value) {
  SetSessionTabProperty(CurrrentLogin, u"", u"", property, value, type);
  return u"1";
}

AStr TWebContext::DefineLoginWideProperty(AStrView login, AStrView property,
                                          AStrView defaultValue, bool useGeneral) {
  AStr value = GetSessionTabPropertyOrDefault(login, u"", u"", property, defaultValue, useGeneral);
  if (value.empty() && !defaultValue.empty()) {
    SetSessionTabProperty(login, u"", u"", property, defaultValue, u"");
    return TrimAll(defaultValue);
  }
  return value;
}

ValueTable* TWebContext::GetTabPropertiesTable(AStrView session, AStrView tab) {
  if (LoginSessionsTable == nullptr) {
    LoginSessionsTable = GetLoginSessionsTable(*this, u"Administrator");
  }
  if (LoginSessionsTable == nullptr) return nullptr;
  // The first tab asked for by a question (no current tab yet): no text of this question is in
  // hand, so the passing texts no store table holds any more may go.
  if (CurrentTabProperties == nullptr && PassingSweepDue()) SweepPassingTexts();
  ValueTreeRow* row = FindSessionRow(LoginSessionsTable, session, tab);
  if (row == nullptr) row = AddSessionRow(LoginSessionsTable, session, tab);
  row->SetL(names::MomentChange, SessionMoment());
  row->useStamp = ++lastTabUse;
  return EnsurePropertiesTable(row);
}

ValueTreeRow* TWebContext::AddTabLink(AStrView property, AStrView type, AStrView name,
                                      AStrView ui) {
  ValueTable* table = CurrentTabProperties;
  if (table == nullptr) return nullptr;
  ValueTreeRow* row = FindOrAddPropertyRow(table, property);
  SetCellText(row, names::Type, type);
  SetCellText(row, names::Name, name);
  SetCellText(row, names::UI, ui);
  SetCellText(row, names::Value, u"-");
  return row;
}

ValueTreeRow* TWebContext::GetTabRow(AStrView session, AStrView tab, int64_t n) {
  const ValueTable* table = RowPropertiesTable(FindSessionRow(LoginTable(CurrrentLogin), session, tab));
  if (table == nullptr || n < 0 || n >= table->RowCount()) return nullptr;
  return (*table->rows)[static_cast<size_t>(n)];
}

int64_t TWebContext::CountSessionTabsWithProperty(AStrView session, AStrView property) {
  int64_t count = 0;
  for (const ValueTreeRow* row : SessionRows(LoginTable(CurrrentLogin), session)) {
    if (HasPropertyRow(RowPropertiesTable(row), property)) ++count;
  }
  return count;
}

AStr TWebContext::NextTabNumberForProperty(AStrView property) {
  return IntToAStr(CountSessionTabsWithProperty(CurrentSession, property) + 1);
}

AStr TWebContext::NewTabNumber() {
  const int64_t last = StrToNumber(GetSessionTabProperty(CurrrentLogin, CurrentSession, u"", kMaxTab));
  const AStr next = IntToAStr(last + 1);
  SetSessionTabProperty(CurrrentLogin, CurrentSession, u"", kMaxTab, next, u"Number");
  return next;
}

AStr TWebContext::DefineTab(bool force) {
  AStr tab = GetQuestionParameter(u"idps");
  if (force || tab.empty()) tab = NewTabNumber();
  SetQuestionParameter(u"idps", tab);
  SetAnswerParameter(u"idps", tab);
  CurrentTab = tab;
  if (FindSessionRow(LoginTable(CurrrentLogin), CurrentSession, CurrentTab) != nullptr) {
    ParametersTabsAlreadyDefined = 1;
  }
  return tab;
}

AStr TWebContext::FindSessionTabByProperty(AStrView property, AStrView value, bool first) {
  const ValueTable* sessions = LoginTable(CurrrentLogin);
  if (sessions == nullptr) return AStr();
  Type64 wantedProperty = 0;
  Type64 wantedValue = 0;
  if (!LookupTextValue(property, wantedProperty) || !LookupTextValue(value, wantedValue)) {
    return AStr();
  }
  // With the first flag the walk stops at the first candidate unless the current tab was
  // opened by an action of another tab.
  const bool stopAtFirst =
      first && GetTabProperty(CurrentTabProperties, u"ActionTabOwner", u"").empty();
  AStr result;
  for (const ValueTreeRow* row : SessionRows(sessions, CurrentSession)) {
    const ValueTable* properties = RowPropertiesTable(row);
    if (properties == nullptr ||
        properties->FirstRowByKey(names::Property, wantedProperty, names::Value, wantedValue) ==
            nullptr) {
      continue;
    }
    result = CellText(row, names::Tab);
    if (stopAtFirst) break;
  }
  return result;
}

// ---- The tab limit of a session ----

int64_t TWebContext::MaxTabsPerSession() const {
  return std::max(kLowestTabLimit, PositiveGeneralParameter(*this, kTabLimitSetting, kDefaultTabLimit));
}

ValueTreeRow* TWebContext::AddSessionRow(ValueTable* sessions, AStrView session, AStrView tab) {
  const bool newSession = !session.empty() && !HasSessionRows(sessions, session);
  ValueTreeRow* row = AppendTableRow(sessions);
  SetCellText(row, names::Session, session);
  SetCellText(row, names::Tab, tab);
  ValueTable* properties = NewTabPropertiesTable();
  row->SetO(names::TablePropertiesTab, properties);
  AttachTab(properties, sessions, session);
  // A new session was admitted by the count bound before the question made it (AdmitNewSession).
  if (!newSession && !tab.empty()) DropTabsAboveLimit(sessions, session, row);
  return row;
}


void TWebContext::DropTabsAboveLimit(ValueTable* sessions, AStrView session,
                                     const ValueTreeRow* added) {
  std::vector<ValueTreeRow*> tabs;
  for (ValueTreeRow* row : SessionRows(sessions, session)) {
    if (!CellEquals(row, names::Tab, u"")) tabs.push_back(row);
  }
  const auto limit = static_cast<size_t>(MaxTabsPerSession());
  while (tabs.size() > limit) {
    // The tab just opened and the tab the question works in are never dropped.
    auto oldest = tabs.end();
    for (auto it = tabs.begin(); it != tabs.end(); ++it) {
      if (*it == added || RowPropertiesTable(*it) == CurrentTabProperties) continue;
      if (oldest == tabs.end() || UsedLongerAgo(*it, *oldest)) oldest = it;
    }
    if (oldest == tabs.end()) return;
    DropTabRow(sessions, *oldest);
    tabs.erase(oldest);
  }
}

void TWebContext::DropTabRow(ValueTable* sessions, ValueTreeRow* row) {
  const AStr session = CellText(row, names::Session);
  const AStr tab = CellText(row, names::Tab);
  // The long texts of the tab's fields go with it: their positions are given back for later
  // texts (no row refers to them any more). What it held is no longer counted for its session.
  if (const ValueTable* properties = RowPropertiesTable(row); properties != nullptr) {
    ForgetTabHolding(*this, sessions, session, properties);
    for (const ValueTreeRow* property : *properties->rows) {
      if (!IsLongTextType(CellText(property, names::Type))) continue;
      const int64_t n = StrToNumber(CellText(property, names::Value));
      if (n <= 0 || n >= LongTextStore->Count()) continue;
      const auto at = static_cast<size_t>(n);
      if (LongTextStore->presentations[at] != session) continue;
      if (at < LongTextOwners.size() && (LongTextOwners[at].tab != tab ||
                                         LongTextOwners[at].property !=
                                             CellText(property, names::Property))) {
        continue;
      }
      ReleaseLongText(n);
    }
  }
  // What the dispatcher remembered in the session-wide row about a chooser opened as this tab.
  if (ValueTable* sessionWide = RowPropertiesTable(FindSessionRow(sessions, session, u""))) {
    for (const AStr& name : {kGrantedTabOwnerPrefix + tab, kGrantedChoicePrefix + tab}) {
      while (ValueTreeRow* granted = FindPropertyRow(sessionWide, name)) DeleteTabPropertyRow(sessionWide, granted);
    }
  }
  // The texts only the tab's rows held go at the next sweep.
  if (const ValueTable* properties = RowPropertiesTable(row)) NotePassingRowsGone(properties->RowCount() + 1);
  sessions->DeleteRow(row->index);
}

}  // namespace kovra
