// The session and tab property store: per login a TableParametersSessions of (Session, Tab)
// rows, each owning a TablePropertiesTab of named properties. A row whose Tab is empty belongs
// to the whole session, the row whose Session and Tab are both empty to the login across
// sessions. The operations of TWebContext are declared in web_context.h; this header holds the
// free operations on one properties table and the shapes of the two tables.
//
// Every cell holds the value the text-to-value rule gives for its text (StrToType64); cells
// never written read as "". Lookups turn the searched texts into values the same way, but
// without interning them: a text no table keeps is no cell's value, so a lookup of it finds
// nothing and leaves the process-wide tables as they were. Lookups by Session and Tab, and by
// Property and UI, go through the tables' keyed indexes (row_key_index.h) and give the first
// row in table order, as a walk from the top does.
//
// A tab keeps every property its pages define and every value, tick and link a question posts
// into it until the page's own rules clear them or the tab or its session goes; what a session
// holds in all its tabs together is bounded in bytes instead (session_bounds.h).
//
// A session keeps at most MaxTabsPerSession tabs (the general parameter kTabLimitSetting,
// default kDefaultTabLimit): opening one more drops the tab used longest ago with its long
// texts. A question that names a dropped tab later opens it as a new, empty tab.
#pragma once
#include <cstdint>
#include <vector>

#include "runtime/astr.h"
#include "runtime/collections.h"

namespace kovra {

// Columns of a login's sessions table and of one (session, tab) properties table, in order.
inline constexpr char16_t kSessionsTableColumns[] = u"Session,Tab,TablePropertiesTab,MomentChange";
inline constexpr char16_t kTabPropertiesColumns[] = u"Property,Value,Type,Name,UI,TypesForChoose";
// The saved (flat) form: one line per property row with its row's Session and Tab.
inline constexpr char16_t kSavedSessionsColumns[] =
    u"Session,Tab,Property,Value,Type,Name,UI,TypesForChoose";

// New empty tables of the two shapes.
ValueTable* NewSessionsTable();
ValueTable* NewTabPropertiesTable();

// Appends a table row (kind ValueTableRow) at the end.
ValueTreeRow* AppendTableRow(ValueTable* table);

// The value a text is stored as: the text-to-value rule (StrToType64), except that a text the
// rule refuses (moment- or UUID-shaped but no valid moment or UUID) is kept as a plain string,
// so that no posted text can fail a write or a lookup of the store.
Type64 StoredTextValue(AStrView text);
// The value a text is looked up as: StoredTextValue of the text, found without adding it to
// the process-wide tables (a never-written cell and "" both give the empty string). False when
// the text is held nowhere yet: then no cell holds it.
bool LookupTextValue(AStrView text, Type64& value);
// True when the set (an Array of values) holds the value of the text; asking interns nothing.
bool NameSetHolds(const Array* set, AStrView text);
// Writes a cell by column name key as StoredTextValue of the text; a missing column: nothing.
void SetCellText(ValueTreeRow* row, Type64 columnKey, AStrView text);

// Cell helpers by column name key: a missing column reads 0 (""), writes nothing.
Type64 CellValue(const ValueTreeRow* row, Type64 columnKey);
AStr CellText(const ValueTreeRow* row, Type64 columnKey);
// True when the cell holds the value of the text (a never-written cell counts as "").
bool CellEquals(const ValueTreeRow* row, Type64 columnKey, AStrView text);

// The first row whose Property is the text; null when none (or no table).
ValueTreeRow* FindPropertyRow(const ValueTable* table, AStrView property);
// The first row of the property, or a new row for it (Property set) at the end.
ValueTreeRow* FindOrAddPropertyRow(ValueTable* table, AStrView property);
// The types whose values live in the long-text store instead of the tab's table.
bool IsLongTextType(AStrView type);
// True when the sessions table has a row of the session (any tab).
bool HasSessionRows(const ValueTable* sessions, AStrView session);
// The properties table owned by a (session, tab) row; null when none.
ValueTable* RowPropertiesTable(const ValueTreeRow* sessionRow);
// The first (session, tab) row of a sessions table; null when none.
ValueTreeRow* FindSessionRow(const ValueTable* sessions, AStrView session, AStrView tab);
// The order of the last use of a tab row in this process: every row handed out by
// GetTabPropertiesTable is stamped (its useStamp) with the next one.
uint64_t LastTabUse();
// The properties table of the first (session, tab) row of a sessions table; null when none. Makes
// nothing.
ValueTable* SessionTabTable(const ValueTable* sessions, AStrView session, AStrView tab);

// The first row whose Property and UI equal the texts, or a new one with them; then Value, Type
// and Name are set. TypesForChoose is left alone. Null table: nothing.
void SetTabProperty(ValueTable* table, AStrView property, AStrView value, AStrView ui,
                    AStrView type, AStrView name);
// Value of the first row whose Property and UI equal the texts; "" when none.
AStr GetTabProperty(const ValueTable* table, AStrView property, AStrView ui);
// The first row named property, or a new one; then Value, Type, Name, UI and TypesForChoose are
// set in that order. Returns the row (null for a null table).
ValueTreeRow* SetTabPropertyRow(ValueTable* table, AStrView property, AStrView value,
                                AStrView ui, AStrView type, AStrView name, AStrView typesOffered);
// True when some row's Property is the text.
bool HasPropertyRow(const ValueTable* table, AStrView property);
// Every row whose Property is the text, in table order, found through the table's index.
std::vector<ValueTreeRow*> PropertyRows(const ValueTable* table, AStrView property);
// The first row whose Property and UI equal the texts; null when none.
ValueTreeRow* FindPropertyUiRow(const ValueTable* table, AStrView property, AStrView ui);

// Seconds after which a tab row not used is dropped at the save (7 days).
inline constexpr int64_t kTabRowLifetimeSeconds = 604800;

// The general parameter that sets how many tabs a session keeps, its default, and its lowest
// value: a tab that opens a chooser and the chooser tab must both stay.
inline constexpr char16_t kTabLimitSetting[] = u"MaxTabsPerSession";
inline constexpr int64_t kDefaultTabLimit = 200;
inline constexpr int64_t kLowestTabLimit = 2;

}  // namespace kovra
