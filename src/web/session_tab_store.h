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
// The store tallies what each tab holds as it writes: every properties table it makes has a
// tally (TabTally) that each row added or deleted, each cell written, each long text kept or
// given back and each row marked posted changes by what it added or gave back, so the count of a
// question costs what the question changed. A row is posted when a user brought its value (the
// posted-value step marks it, the saved form keeps the mark in its column "Posted"); a row a
// page wrote for itself never is.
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
// The saved (flat) form: one line per property row with its row's Session and Tab, and "1" in
// Posted for a row a user posted (a file saved before that column reads as holding none).
inline constexpr char16_t kSavedSessionsColumns[] =
    u"Session,Tab,Property,Value,Type,Name,UI,TypesForChoose,Posted";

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
// and Name are set. TypesForChoose is left alone. Returns the row; null table: nothing (null).
ValueTreeRow* SetTabProperty(ValueTable* table, AStrView property, AStrView value, AStrView ui,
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

// True when a question's parameter of that name sets the tab's own state that its page has: q,
// action, view, page, sort and logincheck (every tab's), or the piece state of a long table
// ("pda:", "pds:", "pdn:", "pdsort:" + its name) that the tab holds a row of. Any other name a
// question brings is posted by its user.
bool IsPageStateName(const ValueTable* tab, AStrView name);

// ---- The tallies of what tabs hold ----
// What one properties table holds: bytes as the budgets count them (session_bounds.h), of which
// shown are the long texts its pages wrote to show (given up when room is needed, made again
// when the page is next shown), and how many of its rows are posted.
struct TabTally {
  int64_t bytes = 0;
  int64_t shown = 0;
  int64_t posted = 0;
  TabTally& operator+=(const TabTally& other) {
    bytes += other.bytes;
    shown += other.shown;
    posted += other.posted;
    return *this;
  }
  TabTally operator-(const TabTally& other) const {
    return {bytes - other.bytes, shown - other.shown, posted - other.posted};
  }
  bool operator==(const TabTally&) const = default;
};
// The tally of a tab made by the store; null when the table is no tab of the store.
const TabTally* FindTabTally(const ValueTable* tab);
// The number the store gave the tab when it made it (0: no tab of the store); a table made
// later at the same address gets another, so that what names a tab that went never counts for it.
uint64_t TabSerial(const ValueTable* tab);
// The session the tab belongs to (sessions table and id), to which its changes are counted.
void AttachTab(const ValueTable* tab, const ValueTable* sessions, AStrView session);
// A long text of the tab (tab serial as given by TabSerial) kept (bytes > 0) or given back
// (bytes < 0); shown: a text its page wrote.
void TallyLongText(const ValueTable* tab, uint64_t serial, int64_t bytes, bool shown);
// True when a user posted the row's value; marking or unmarking a row changes its tab's tally.
bool IsPostedRow(const ValueTreeRow* row);
void MarkPostedRow(ValueTreeRow* row, bool posted);
// Deletes one property row of a tab with what it held (a long text it owns is the caller's).
void DeleteTabPropertyRow(ValueTable* tab, ValueTreeRow* row);
// What changed in each tab since the last call, with the session it belongs to; tabs whose
// tally went since are left out.
struct TabChange {
  const ValueTable* sessions = nullptr;
  AStr session;
  TabTally change;
};
std::vector<TabChange> TakeTabChanges();
// The tab's tally set from a count made afresh (counted: as counted by its session); a tab with
// no tally gets one.
void SetTabTally(const ValueTable* tab, const TabTally& counted);
// False when the store knows that no row of the tab is named "ch:" + a field (the check boxes
// in front of fields), so that the answer need not look for them.
bool TabMayHoldChecks(const ValueTable* tab);
// The tab went, or goes: its tally is forgotten; returns what its session counted of it.
TabTally ForgetTabTally(const ValueTable* tab);
// Every tally is forgotten (the store's tables are freed).
void ForgetAllTabTallies();

// Seconds after which a tab row not used is dropped at the save (7 days).
inline constexpr int64_t kTabRowLifetimeSeconds = 604800;

// The general parameter that sets how many tabs a session keeps, its default, and its lowest
// value: a tab that opens a chooser and the chooser tab must both stay.
inline constexpr char16_t kTabLimitSetting[] = u"MaxTabsPerSession";
inline constexpr int64_t kDefaultTabLimit = 200;
inline constexpr int64_t kLowestTabLimit = 2;

}  // namespace kovra
