// TWebContext: the one object through which the web answer engine works while a base is open.
// It holds the fixed name sets, the settings tables and per-login caches, the request context of
// the question being answered and the answer under construction. Page builders, built-in
// modules and writers read and write its fields directly; the request fields keep the names
// under which the program exchanges them (CurrrentLogin and CurrrentView with three r,
// CatalgModulesConfiguration without the o).
//
// Ownership: the context owns every collection it makes and every collection the settings
// start-up puts into it. The tables held in the four caches belong to the settings store, which
// frees them at close (FreeCachedTables). MainModule, ScriptInterpreter, LoginRow, RootFormRow,
// LoginSessionsTable and CurrentTabProperties are borrowed references and are never freed here.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <unordered_map>
#include <vector>

#include "runtime/astr.h"
#include "runtime/collections.h"
#include "runtime/values.h"

namespace kovra {

class TMainModule1C;       // the bridge to the main module of a 1C infobase
class TScriptInterpreter;  // the served base's interpreter

class TWebContext {
 public:
  TWebContext();
  ~TWebContext();
  TWebContext(const TWebContext&) = delete;
  TWebContext& operator=(const TWebContext&) = delete;

  // ---- Name sets: made by the constructor, never sorted, never changed afterwards. ----
  Array* ValueTypeNames = nullptr;          // kinds that carry a qualifier after "."
  Array* ReferenceKinds = nullptr;          // kinds whose values are references
  Array* NonDataKinds = nullptr;            // kinds without data
  Array* ServiceQuestionKeys = nullptr;     // question keys never taken as posted fields
  Array* ViewActions = nullptr;             // actions that become the view
  Array* QuestionActions = nullptr;         // actions that become the question
  Array* ListViewActions = nullptr;         // list actions that become the view
  Array* FreeKinds = nullptr;               // kinds open to every login
  Array* KindsInDevelopment = nullptr;      // kinds answered "In development - "
  Array* UnrecordedQuestionKeys = nullptr;  // question keys never written to the history
  Array* RightsFilteredViews = nullptr;     // object views filtered by the rights profile
  Array* RelatedListViews = nullptr;        // object views showing a related list or print form
  Array* DeletionMarkKinds = nullptr;       // kinds offered the deletion-mark commands

  // ---- Request, settings and answer fields, in the program's order. ----
  ValueTreeRow* LoginRow = nullptr;           // TableLogins row of the current login (borrowed)
  int ObjectAccessible = 0;                   // the current object or page may be shown
  AStr NamePropertiesLikeSelection;           // owner tab's property a list page is choosing
  int FormListAsChoice = 0;                   // 1 while a list page serves as a choice form
  int ObjectFormMode = 0;                     // 1 while the object page builds its form
  int ParametersTabsAlreadyDefined = 0;       // 1 once the current tab is known to the store
  TMainModule1C* MainModule = nullptr;        // process-wide main-module bridge (borrowed)
  TScriptInterpreter* ScriptInterpreter = nullptr;  // the served base's interpreter (borrowed)
  Type64 QuestionMoment = 0;                  // start of the question (later: last message)
  Map* LoginSessionsCache = nullptr;          // login -> TableParametersSessions
  Map* LoginVariantSettingsCache = nullptr;   // login -> variant-settings table
  Map* LoginFormSettingsCache = nullptr;      // login -> form-settings table
  Map* RightsObjectsCache = nullptr;          // rights profile -> accessible-objects table
  Map* SpareMap = nullptr;                    // made and freed with the caches; unused
  Array* RetiredLoginTables = nullptr;        // cached tables of removed or renamed logins and
                                              // profiles: never saved, freed with the caches
  Array* DistinctValues = nullptr;            // work array, emptied at each use
  Structure* FormPropertiesScratch = nullptr;     // root element's parsed Properties
  Structure* FieldPropertiesScratch = nullptr;    // Filters elements' parsed Properties
  Structure* ElementPropertiesScratch = nullptr;  // every written element's parsed Properties
  Array* MonthNames = nullptr;                // "January" .. "December"
  Type64 SettingsLoadedMoment = 0;            // when the settings store was loaded
  int TabDataChanged = 0;                     // the data selection of the tab changed
  AStr QuestionPassword;                      // the question's "pwd"
  int TestAllLinksMode = 0;                   // 1 while the link crawler asks
  AStr Question;                              // the question's "q": kind.name[.uuid]
  AStr AnswerText;                            // answer key "a"
  ValueList* QuestionParameters = nullptr;    // presentation = name, value = text
  ValueList* AnswerParameters = nullptr;      // presentation = key, value = text
  ValueList* AnswerFiles = nullptr;           // value = local path, presentation = site name
  AStr CatalogExternalModules;                // folder of the external modules
  AStr CatalogExternalSettings;               // settings directory, "/" at the end once loaded
  AStr CatalgModulesConfiguration;            // passed on to the main module; stays empty
  ValueTable* TableLogins = nullptr;          // "TableLogins.sft"
  ValueTable* TableRights = nullptr;          // "TableRights.sft"
  ValueTable* TableGeneralParameters = nullptr;  // "Property,Value,Type"
  ValueTable* TableServiceParameters = nullptr;  // "Property,Value,Type"
  ValueTable* CommandsTable = nullptr;        // "Name,Capt,Hint"
  ValueTable* LinksTable = nullptr;           // "Ref,Capt,Hint"
  ValueTable* MessagesTable = nullptr;        // "Moment,Message"
  ValueTable* ErrorsTable = nullptr;          // "Error"
  AStr CurrrentLogin;                         // login name of the question
  AStr CurrentSession;                        // session id ("idq")
  AStr CurrentTab;                            // tab id ("idps")
  int ReadOnly = 0;                           // the page is read-only for this login
  AStr go;                                    // a follow-up question answered at once
  AStr CurrentActions;                        // the question's "action"
  AStr CurrrentView;                          // the question's "view"
  AStr CurrentPage;                           // the question's "page"
  AStr PreviousPage;                          // the page the tab showed before this question
  AStr ConfigurationCode;                     // "FLB", "SAC", "CMS" or the 1C code
  AStr CurrentUniqueIdentifier;               // third part of Question
  AStr CurrentFilterByString;                 // the question's "findstr"
  int64_t CountRowsPerOnePieceData = 0;       // rows per piece of a long table
  int64_t CountRowsPerOneCell = 0;            // rows per cell of a table in a cell
  int64_t MaxSizeDownloadFile = 0;            // size limit of one offered file, bytes
  int64_t MaxSizeAllDownloadFiles = 0;        // limit of all files kept on the relay site
  int ThisAdministrator = 0;                  // 0, 1; 2 own question, 3 decoded scrambled one
  int ShowNames = 0;                          // the login sees internal names
  int CacheModules = 0;                       // the served base caches modules
  AStr PageTitle;                             // answer key "title"
  AStr HeaderProg;                            // answer key "prog"
  AStr HeaderConf;                            // answer key "conf"
  AStr HeaderOrg;                             // answer key "org"
  ValueTree* FormTree = nullptr;              // "Type,Name,Properties,Presentation"
  ValueTable* FormDataTable = nullptr;        // "TypesForChoose,Property,Value,VariantsValues,VariantsPresentations"
  AStr HeaderPath;                            // answer key "path"
  ValueList* LongTextStore = nullptr;         // value = long text, presentation = session id
  // Whose field each LongTextStore entry holds (login, tab and property; the session is the
  // entry's presentation), in step with the store, and the positions given back by tabs and
  // sessions that went, handed to the next new text (tab_properties.cpp). A tab reads only the
  // entries of its own fields, so a position that names another's text reads as "".
  // table and serial: the properties table of the tab (TabSerial), whose tally the text counts
  // in; shown: a text the tab's page wrote (not posted by a user).
  struct LongTextOwner {
    AStr login;
    AStr tab;
    AStr property;
    const ValueTable* table = nullptr;
    uint64_t serial = 0;
    bool shown = false;
  };
  std::vector<LongTextOwner> LongTextOwners;
  std::vector<int64_t> FreeLongTextPositions;
  // What the sessions hold, as counted by the budgets of session_bounds.h, by login (its
  // sessions table) and by session id ("" for the login-wide rows, which are no session). The
  // store tallies each tab as it writes (session_tab_store.h); what changed is added to its
  // session, its login and the server when a question is taken and after it (FoldTabChanges), so
  // the counts are exact and their cost is what changed. A login's count is made afresh when its
  // table is loaded. bytes: all they hold; shown: of those, the texts pages wrote to show, which
  // are given up to make room and refuse no one; posted: the rows a user posted (a session holds
  // posted values when it has one). lastUse: the order of the session's last question in this
  // process (0: none since it was loaded).
  struct SessionHolding {
    int64_t bytes = 0;
    int64_t shown = 0;
    int64_t posted = 0;
    uint64_t lastUse = 0;
  };
  // A kind of log line written at most once a minute (seconds of the session clock): the first
  // event after a quiet minute is written at once, the later ones are summed into one line
  // written when the minute ends or at a stop (session_budget.cpp).
  struct MinuteLog {
    int64_t lineAt = 0;   // when the last line was written
    bool written = false;  // a line was written (lineAt holds its moment)
    int64_t count = 0;    // events summed since, not written yet
    int64_t posted = 0;   // of the sessions ended among them, those that held posted values
    std::vector<AStr> named;  // the first few sessions of them
    AStr detail;          // what the last of them said
  };
  struct LoginHolding {
    AStr login;  // the name its log lines give
    int64_t bytes = 0;
    int64_t shown = 0;
    MinuteLog sessionRefusals;  // questions refused by their session's budget
    MinuteLog serverRefusals;   // questions refused by the server's budget
    MinuteLog roomEnded;        // sessions ended to make room
    std::unordered_map<AStr, SessionHolding> sessions;
  };
  std::unordered_map<const ValueTable*, LoginHolding> LoginHoldings;
  struct {
    int64_t bytes = 0;
    int64_t shown = 0;
  } ServerHolding;
  int64_t PendingBoundLines = 0;  // summed log lines of the bounds not written yet
  uint64_t SessionUses = 0;  // the last order given to a session's question (lastUse)
  // What the question being answered was taken with (AdmitQuestion), for the count made after
  // it: its login's table (null: no question taken), its session, whether it posts anything,
  // whether its session is new, and the properties table its tab had before it (null: none).
  struct {
    ValueTable* sessions = nullptr;
    AStr session;
    bool posts = false;
    bool newSession = false;
    const ValueTable* tab = nullptr;
  } Admitted;
  // The clock sessions are stamped and ended by (their rows' MomentChange, their idleness); the
  // local time unless a test sets another.
  std::function<Type64()> SessionClock;
  Type64 SessionMoment() const;
  // When held sessions may first be idle past the idle time (seconds of moments; 0: not known),
  // when the next look for them is due, and the idle time these were reckoned with
  // (session_lifetime.cpp).
  struct {
    int64_t earliest = 0;
    int64_t nextLook = 0;
    int64_t idleSeconds = 0;
  } SessionExpiry;
  ValueTable* TableTypesFiles = nullptr;      // "TypeFile,Similar,Presentation"
  ValueTable* FileLibraryDirectories = nullptr;  // "Path,Name,FilterByExtentions"
  int LoginDeflate = 0;                       // the current login's Deflate flag
  AStr SortText;                              // the question's "sort"
  AStr QuestionKind;                          // first part of Question
  AStr QuestionName;                          // second part of Question
  ValueTable* FilterConditions = nullptr;     // "Property,Sign,Value,Type,Name,UI"
  int64_t FailedPasswordCount = 0;            // failed passwords of the last hour
  // The runs of failed passwords of logins, whose checks pause after a few failures in a row
  // (users/password_check.cpp): read from the log at the first check, then kept up to date.
  struct PasswordLockState {
    struct Run {
      int64_t failures = 0;     // failures in a row
      int64_t nextSeconds = 0;  // the second from which the next check is taken
    };
    bool read = false;             // the log was read once for this context
    std::map<AStr, Run> logins;    // login (compared exactly) -> its run
  } PasswordLock;
  ValueTreeRow* RootFormRow = nullptr;        // root element of FormTree (borrowed)
  ValueTable* LoginSessionsTable = nullptr;   // current login's sessions table (borrowed)
  ValueTable* SiteFileCache = nullptr;        // files already on the relay site
  ValueTable* CurrentTabProperties = nullptr;  // current tab's properties (borrowed)

  // ---- Lifecycle helpers. ----
  // True once the settings start-up has made the caches (and until the store is closed).
  bool SettingsLoaded() const { return LoginSessionsCache != nullptr; }
  // Frees every table held in the four caches and in RetiredLoginTables and empties them, and
  // drops the references that point into those tables (LoginSessionsTable,
  // CurrentTabProperties). Used by the closing of the settings store and, for a store never
  // closed, by the destructor.
  void FreeCachedTables();
  // Frees the caches themselves with SpareMap and RetiredLoginTables, the work structures,
  // DistinctValues and MonthNames (after FreeCachedTables).
  void FreeSettingsObjects();

  // ---- Question and answer parameter lists. ----
  int SetQuestionParameter(AStrView name, AStrView value);
  AStr GetQuestionParameter(AStrView name) const;
  void DeleteQuestionParameter(AStrView name);
  void AddAnswerParameter(AStrView name, AStrView value);
  int SetAnswerParameter(AStrView name, AStrView value);
  int64_t GetAnswerParameterNumber(AStrView name) const;

  // ---- Session and tab property store (session_tab_store.cpp). ----
  // A new Array of the login table's rows (object values) of that session and tab; the caller
  // frees it (FreeArray).
  Array* FindSessionTabRows(AStrView login, AStrView session, AStrView tab);
  AStr GetSessionTabProperty(AStrView login, AStrView session, AStrView tab, AStrView property);
  AStr GetSessionTabPropertyAndType(AStrView login, AStrView session, AStrView tab,
                                    AStrView property, AStr& typeText);
  AStr GetSessionTabPropertyOrDefault(AStrView login, AStrView session, AStrView tab,
                                      AStrView property, AStrView defaultValue, bool useGeneral);
  int SetSessionTabProperty(AStrView login, AStrView session, AStrView tab, AStrView property,
                            AStrView value, AStrView type);
  AStr GetSessionWideProperty(AStrView property);
  AStr SetSessionWideProperty(AStrView property, AStrView value, AStrView type);
  AStr GetLoginWideProperty(AStrView property);
  AStr SetLoginWideProperty(AStrView property, AStrView type, AStrView value);
  AStr DefineLoginWideProperty(AStrView login, AStrView property, AStrView defaultValue,
                               bool useGeneral);
  // The properties table of (session, tab) in the current login table, made when missing;
  // null only when no settings store is loaded.
  ValueTable* GetTabPropertiesTable(AStrView session, AStrView tab);
  ValueTreeRow* AddTabLink(AStrView property, AStrView type, AStrView name, AStrView ui);
  ValueTreeRow* GetTabRow(AStrView session, AStrView tab, int64_t n);
  int64_t CountSessionTabsWithProperty(AStrView session, AStrView property);
  AStr NextTabNumberForProperty(AStrView property);
  AStr NewTabNumber();
  AStr DefineTab(bool force);
  AStr FindSessionTabByProperty(AStrView property, AStrView value, bool first);
  // The most tabs a session keeps: the general parameter "MaxTabsPerSession" when it holds a
  // positive number (raised to 2), else 200.
  int64_t MaxTabsPerSession() const;
  // The most bytes a session may hold of posted names and values in all its tabs together:
  // the general parameter "MaxPostedBytesPerSession" when it holds a positive number, else
  // 16 MiB (session_bounds.h).
  int64_t MaxPostedBytesPerSession() const;

  // ---- Bound tab properties (tab_properties.cpp). ----
  AStr DefineTabProperty(AStrView name, AStrView types, AStrView defaultValue, bool force,
                         bool keepOut);
  AStr SetTabPropertyValue(AStrView name, AStrView types, AStrView value);
  int64_t DefineTabPropertyNumber(AStrView name, AStrView types, AStrView defaultValue,
                                  bool force);
  void SetFormDataValue(AStrView property, AStrView types, AStrView value);
  AStr TypesToChoose(AStrView typeText) const;
  AStr ChoiceTypesAndKind(AStrView typeText, AStr& kind) const;
  // The long text of the current tab's field property: true with its position when the entry
  // at the position holds that field's text (same login, session, tab and property).
  bool OwnsLongText(AStrView property, int64_t position) const;
  // Keeps the text as the long text of the current tab's field property and returns its
  // position: the field's entry at held is replaced; without one, a position given back earlier
  // is taken, else the store grows by one. posted: a user brought the text; else the tab's page
  // wrote it to show (it may be given up to make room). The tab's tally changes by the text.
  int64_t KeepLongText(AStrView property, int64_t held, AStrView text, bool posted);
  // Empties the entry at the position and gives the position back for a later text (position 0
  // and positions outside the store: nothing); its tab's tally no longer counts it.
  void ReleaseLongText(int64_t position);
  // The bytes the long text at the position is counted as in the tally of the table, when the
  // entry holds the text of the table's field property; else 0.
  int64_t LongTextBytesOf(const ValueTable* table, AStrView property, int64_t position, bool& shown) const;

  // ---- Page helpers on the context (page_helpers.cpp). ----
  bool IsValueTypeName(AStrView text) const;
  bool IsReferenceKind(AStrView text) const;
  bool IsNonDataKind(AStrView text) const;
  bool IsReferenceOrCompositeType(AStrView typeText) const;
  AStr SplitTypeQualifier(AStrView typeText, AStr& qualifier) const;
  AStr TypeWithoutQualifier(AStrView typeText) const;
  void AddMessageRow(AStrView text, AStrView detail);
  void AppendMessages(const ValueTable* table);
  void AddLinkRow(AStrView target, AStrView caption, AStrView hint);
  void AddErrorRow(AStrView text, AStrView detail);
  void ClearTabMarks();
  int SortTableByRequest(ValueTable* table);
  int64_t FillObjectsOfKind(ValueTable* table, AStrView rightsProfile, AStrView kind,
                            AStrView searchText, bool exact);
  int64_t GetObjectCount(AStrView tableName, int folderFlag);
  bool FileExists(AStrView path) const;

  // ---- Periods (periods.cpp). ----
  // The tab property of type "Period" (default: today) and its two moments: begin and end are
  // set to 0, then to what PeriodToMoments (periods.h) gives for the text. Returns the text.
  AStr DefinePeriodProperty(AStrView name, Type64& begin, Type64& end);

  // ---- Variant settings of the current login (login_properties.cpp). ----
  // The first row of the login's variant settings with that Type, Name and Description; null
  // when none (or no settings store).
  ValueTreeRow* FindVariantSetting(AStrView type, AStrView name, AStrView description);
  // Finds the row (appending it when missing) and sets its Text and AddParameters. The table is
  // saved with the other per-login tables by the settings store.
  void SetVariantSetting(AStrView type, AStrView name, AStrView description, AStrView text,
                         AStrView addParameters);
  // Called by the logins administration before it changes a column of a login row; nothing.
  void OnLoginPropertyChanged(AStrView oldValue, AStrView newValue);

  // ---- Marks of table rows in the current tab (row_marks.cpp). ----
  // Marks (group, row key) for every data row whose flag column holds a filled value; marks of
  // other rows are left as they are.
  void MarkRowsFromColumn(const ValueTable* data, AStrView group, AStrView keyColumn,
                          AStrView flagColumn);
  // The row keys of the group's set marks in table order, "|" read as "."; an all-rows mark
  // gives "chall". Empty without a current tab.
  StringList ListMarkedRows(AStrView group);
  // The n-th (from 1) of those keys, the all-rows mark skipped; "" when there are fewer.
  AStr GetNthMarkedRow(AStrView group, int64_t n);

  // ---- Pieces of long tables (table_pieces.cpp). ----
  // The rows of the current piece of the named table of totalRows rows: firstRow and the
  // returned last row are 0-based and both included (the last is below the first for a piece
  // past the end). Keeps the piece state "pda:", "pds:", "pdn:" + name in the current tab.
  int64_t DefineDataTablePiece(AStrView tableName, int64_t totalRows, int64_t& firstRow);

  // ---- Posted form values (posted_values.cpp). ----
  // Takes the question's posted values, marks, links and piece state into the current tab's
  // properties and sets Question, CurrrentView, CurrentPage and FormListAsChoice from the tab.
  // flag 1 (an ordinary question) first resets the tab's "Number" rows holding "1". Returns 1.
  int ApplyPostedValues(int flag);

  // Deletes a tab row with its properties, empties its long texts in LongTextStore and removes
  // the session-wide chooser records of the tab; what it held is no longer counted.
  void DropTabRow(ValueTable* sessions, ValueTreeRow* row);

 private:
  // The login's TableParametersSessions: the current one for CurrrentLogin, otherwise the
  // settings store's; null when no settings store is loaded.
  ValueTable* LoginTable(AStrView login);
  // A new (session, tab) row owning a new empty properties table; a new tab beyond the
  // session's limit drops the tabs used longest ago.
  ValueTreeRow* AddSessionRow(ValueTable* sessions, AStrView session, AStrView tab);
  // Drops the session's tabs used longest ago until it has no more than MaxTabsPerSession; the
  // added row and the current tab stay.
  void DropTabsAboveLimit(ValueTable* sessions, AStrView session, const ValueTreeRow* added);
};

// Removes entry i (name and value) of a parameter or file list; the later entries move up and
// keep their texts.
void DeleteParameterEntry(ValueList* list, int64_t i);

// The process-wide context of the open base; null while no base is open.
extern TWebContext* CurrentWebContext;

// Opening a base: a new context becomes the process-wide one, takes the modules folder, the
// settings directory and the module-caching flag, and loads the settings store.
TWebContext* OpenWebContext(AStrView modulesFolder, AStrView settingsFolder, int cacheModules);
// Closing it: the settings store is closed (the served base then sends the context's last
// answer files) and DestroyWebContext frees the context and clears the process-wide reference.
void DestroyWebContext();

}  // namespace kovra
