// The session and tab property store: finding and making (session, tab) rows of a login's
// sessions table, reading and writing their properties, tab numbering and the binding of a
// question to its tab.
#include "web/session_tab_store.h"

#include "runtime/builtins_strings.h"
#include "runtime/exception.h"
#include "runtime/str_to_number.h"
#include "runtime/text_helpers.h"
#include "runtime/unique_strings.h"
#include "users/accessible_objects.h"
#include "web/web_context.h"

namespace kovra {

// ---- Free operations on tables ----

ValueTable* NewSessionsTable() { return NewValueTable(kSessionsTableColumns); }

ValueTable* NewTabPropertiesTable() { return NewValueTable(kTabPropertiesColumns); }

ValueTreeRow* AppendTableRow(ValueTable* table) {
  ValueTreeRow* row = table->AddRow(-1);
  row->kind = KindValueTableRow;
  return row;
}

Type64 StoredTextValue(AStrView text) {
  try {
    return StrToType64(text);
  } catch (const Exception&) {
    return StringValue(InternString(text));
  }
}

void SetCellText(ValueTreeRow* row, Type64 columnKey, AStrView text) {
  row->SetL(columnKey, StoredTextValue(text));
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

namespace {
// A never-written cell (0) stands for the empty text.
Type64 Normalized(Type64 value) { return value == 0 ? EmptyString : value; }
}  // namespace

bool CellEquals(const ValueTreeRow* row, Type64 columnKey, AStrView text) {
  return Normalized(CellValue(row, columnKey)) == Normalized(StoredTextValue(text));
}

ValueTreeRow* FindPropertyRow(const ValueTable* table, AStrView property) {
  if (table == nullptr) return nullptr;
  const Type64 wanted = Normalized(StoredTextValue(property));
  for (int64_t i = 0; i < table->RowCount(); ++i) {
    ValueTreeRow* row = (*table->rows)[static_cast<size_t>(i)];
    if (Normalized(CellValue(row, names::Property)) == wanted) return row;
  }
  return nullptr;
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
  if (table == nullptr) return nullptr;
  const Type64 wantedFirst = Normalized(StoredTextValue(first));
  const Type64 wantedSecond = Normalized(StoredTextValue(second));
  for (int64_t i = 0; i < table->RowCount(); ++i) {
    ValueTreeRow* row = (*table->rows)[static_cast<size_t>(i)];
    if (Normalized(CellValue(row, firstKey)) == wantedFirst &&
        Normalized(CellValue(row, secondKey)) == wantedSecond) {
      return row;
    }
  }
  return nullptr;
}

// The first row whose Property and UI equal the texts; null when none.
ValueTreeRow* FindPropertyUiRow(const ValueTable* table, AStrView property, AStrView ui) {
  return FindRowByTwoTexts(table, names::Property, property, names::UI, ui);
}

// The first (session, tab) row of a sessions table; null when none.
ValueTreeRow* FindSessionRow(const ValueTable* sessions, AStrView session, AStrView tab) {
  return FindRowByTwoTexts(sessions, names::Session, session, names::Tab, tab);
}

// A new (session, tab) row owning a new empty properties table.
ValueTreeRow* AddSessionRow(ValueTable* sessions, AStrView session, AStrView tab) {
  ValueTreeRow* row = AppendTableRow(sessions);
  SetCellText(row, names::Session, session);
  SetCellText(row, names::Tab, tab);
  row->SetO(names::TablePropertiesTab, NewTabPropertiesTable());
  return row;
}

// The properties table of a row, made when a loaded row lacks one.
ValueTable* EnsurePropertiesTable(ValueTreeRow* sessionRow) {
  ValueTable* table = RowPropertiesTable(sessionRow);
  if (table == nullptr) {
    table = NewTabPropertiesTable();
    sessionRow->SetO(names::TablePropertiesTab, table);
  }
  return table;
}

const AStr kMaxTab = u"MaxTab";

}  // namespace

void SetTabProperty(ValueTable* table, AStrView property, AStrView value, AStrView ui,
                    AStrView type, AStrView name) {
  if (table == nullptr) return;
  ValueTreeRow* row = FindPropertyUiRow(table, property, ui);
  if (row == nullptr) {
    row = AppendTableRow(table);
    SetCellText(row, names::Property, property);
    SetCellText(row, names::UI, ui);
  }
  SetCellText(row, names::Value, value);
  SetCellText(row, names::Type, type);
  SetCellText(row, names::Name, name);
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

// ---- Operations of the context ----

ValueTable* TWebContext::LoginTable(AStrView login) {
  if (login == CurrrentLogin && LoginSessionsTable != nullptr) return LoginSessionsTable;
  return GetLoginSessionsTable(*this, login);
}

Array* TWebContext::FindSessionTabRows(AStrView login, AStrView session, AStrView tab) {
  Array* found = NewArray();
  const ValueTable* sessions = LoginTable(login);
  if (sessions == nullptr) return found;
  const Type64 wantedSession = Normalized(StoredTextValue(session));
  const Type64 wantedTab = Normalized(StoredTextValue(tab));
  for (int64_t i = 0; i < sessions->RowCount(); ++i) {
    ValueTreeRow* row = (*sessions->rows)[static_cast<size_t>(i)];
    if (Normalized(CellValue(row, names::Session)) == wantedSession &&
        Normalized(CellValue(row, names::Tab)) == wantedTab) {
      found->values.Add(ObjectValueOf(row));
    }
  }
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
  ValueTreeRow* row = FindSessionRow(LoginSessionsTable, session, tab);
  if (row == nullptr) row = AddSessionRow(LoginSessionsTable, session, tab);
  row->SetL(names::MomentChange, CurrentMoment());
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
  const ValueTable* sessions = LoginTable(CurrrentLogin);
  if (sessions == nullptr) return 0;
  int64_t count = 0;
  for (int64_t i = 0; i < sessions->RowCount(); ++i) {
    const ValueTreeRow* row = (*sessions->rows)[static_cast<size_t>(i)];
    if (CellEquals(row, names::Session, session) &&
        HasPropertyRow(RowPropertiesTable(row), property)) {
      ++count;
    }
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
  // With the first flag the walk stops at the first candidate unless the current tab was
  // opened by an action of another tab.
  const bool stopAtFirst = first && GetTabProperty(CurrentTabProperties, u"ActionTabOwner", u"").empty();
  AStr result;
  for (int64_t i = 0; i < sessions->RowCount(); ++i) {
    const ValueTreeRow* row = (*sessions->rows)[static_cast<size_t>(i)];
    if (!CellEquals(row, names::Session, CurrentSession)) continue;
    const ValueTable* properties = RowPropertiesTable(row);
    if (properties == nullptr) continue;
    bool holds = false;
    for (int64_t k = 0; k < properties->RowCount() && !holds; ++k) {
      const ValueTreeRow* propertyRow = (*properties->rows)[static_cast<size_t>(k)];
      holds = CellEquals(propertyRow, names::Property, property) &&
              CellEquals(propertyRow, names::Value, value);
    }
    if (!holds) continue;
    result = CellText(row, names::Tab);
    if (stopAtFirst) break;
  }
  return result;
}

}  // namespace kovra
