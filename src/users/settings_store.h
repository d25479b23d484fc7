// The settings store of the web interface: its table files (names, folders, columns), the
// store's state while a base is open, its loading with the defaults of a first run, and the
// parameter and file-type rows that other parts read and add.
//
// Every file lives under the settings directory, which the load makes end with "/". Cells read
// back from a table file are texts, moments or UUIDs (a password digest has a UUID's shape), so
// the store reads every cell through its text.
#pragma once
#include <cstdint>

#include "runtime/astr.h"
#include "runtime/collections.h"
#include "runtime/values.h"

namespace kovra {

// ---- Files and their columns, in file order. ----
inline constexpr char16_t kLoginsFile[] = u"TableLogins.sft";
inline constexpr char16_t kLoginsColumns[] =
    u"Description,Password,Includ,HideInList,ReadOnly,Properties,MomentLastQuestion,Deflate,Rights";
inline constexpr char16_t kRightsFile[] = u"TableRights.sft";
inline constexpr char16_t kRightsColumns[] = u"Description,ДоступДляНовых,ReadOnly";
inline constexpr char16_t kGeneralParametersFile[] = u"TableGeneralParameters.sft";
inline constexpr char16_t kServiceParametersFile[] = u"TableServiceParameters.sft";
inline constexpr char16_t kParametersColumns[] = u"Property,Value,Type";
inline constexpr char16_t kTypesFilesFile[] = u"TableTypesFiles.sft";
inline constexpr char16_t kTypesFilesColumns[] = u"TypeFile,Similar,Presentation";
inline constexpr char16_t kFailedPasswordsFile[] = u"TableLoginsErrorPwd.sft";
inline constexpr char16_t kFailedPasswordsColumns[] = u"Description,TimeEntry";
// "Rights/" + profile + "-Accessible.sft".
inline constexpr char16_t kRightsFolder[] = u"Rights";
inline constexpr char16_t kAccessibleSuffix[] = u"-Accessible.sft";
inline constexpr char16_t kAccessibleColumns[] =
    u"Type,Name,ReadOnly,ListProperties,PropertiesUnavailable,PathDataProcessing";
// "Logins/" + login + "/" + name + ".sft".
inline constexpr char16_t kLoginsFolder[] = u"Logins";
inline constexpr char16_t kSessionsFileName[] = u"TableParametersSessions";
inline constexpr char16_t kVariantSettingsFileName[] = u"VariantSettings";
inline constexpr char16_t kVariantSettingsColumns[] = u"Type,Name,Description,Text,AddParameters";
// A login's sessions table in memory, one (session, tab) properties table, and the flat form
// in which the sessions table is saved: one line per property row with its Session and Tab.
inline constexpr char16_t kSessionsTableColumns[] = u"Session,Tab,TablePropertiesTab,MomentChange";
inline constexpr char16_t kTabPropertiesColumns[] = u"Property,Value,Type,Name,UI,TypesForChoose";
inline constexpr char16_t kSavedSessionsColumns[] =
    u"Session,Tab,Property,Value,Type,Name,UI,TypesForChoose";

// The column of TableRights telling that an empty objects list stands for all objects.
inline constexpr char16_t kAccessForNewColumn[] = u"ДоступДляНовых";

// ---- Fixed messages. ----
inline constexpr char16_t kNoSettingsDirectoryMessage[] = u"External settings directory is not set";
inline constexpr char16_t kCannotWriteMessage[] = u"Can not write a file - ";
inline constexpr char16_t kCannotDeleteMessage[] = u"Can not delete the file - ";

// The store's state while a base is open. The fields carry the names the web-interface context
// gives them. The store owns its five tables and the three caches with the tables they hold
// (keys: login or profile names, compared exactly); LoginSessionsTable is borrowed from the
// sessions cache. MessagesTable and ErrorsTable collect the rows meant for the current page.
struct SettingsStore {
  SettingsStore();
  ~SettingsStore();
  SettingsStore(const SettingsStore&) = delete;
  SettingsStore& operator=(const SettingsStore&) = delete;

  AStr CatalogExternalSettings;                  // settings directory, "/" at the end once loaded
  ValueTable* TableLogins = nullptr;             // kLoginsColumns
  ValueTable* TableRights = nullptr;             // kRightsColumns
  ValueTable* TableGeneralParameters = nullptr;  // kParametersColumns
  ValueTable* TableServiceParameters = nullptr;  // kParametersColumns
  ValueTable* TableTypesFiles = nullptr;         // kTypesFilesColumns
  Map* LoginSessionsCache = nullptr;             // login -> sessions table
  Map* LoginVariantSettingsCache = nullptr;      // login -> variant-settings table
  Map* RightsObjectsCache = nullptr;             // profile -> accessible-objects table
  Array* RetiredLoginTables = nullptr;           // tables of removed logins, freed with the caches
  ValueTable* LoginSessionsTable = nullptr;      // current login's sessions table (borrowed)
  ValueTable* CurrentTabProperties = nullptr;    // current tab's properties (borrowed)
  ValueTable* MessagesTable = nullptr;           // "Moment,Message"
  ValueTable* ErrorsTable = nullptr;             // "Error"
  ValueTable* FileLibraryDirectories = nullptr;  // "Path,Name,FilterByExtentions"
  ValueTable* FilterConditions = nullptr;        // "Property,Sign,Value,Type,Name,UI"
  ValueList* AnswerFiles = nullptr;              // value = local path, presentation = site name
  ValueTable* SiteFileCache = nullptr;           // files already on the relay site
  Array* MonthNames = nullptr;                   // "January" .. "December"

  AStr CurrrentLogin;                            // login of the question being answered
  AStr CurrentSession;
  AStr CurrentTab;
  AStr ConfigurationCode;                        // "FLB", "SAC", "CMS" or the 1C code
  AStr HeaderProg;                               // program title; holds "1C " for a 1C base
  Type64 QuestionMoment = 0;                     // moment of the question being answered
  Type64 SettingsLoadedMoment = 0;               // when the store was loaded
  int64_t FailedPasswordCount = 0;
  int64_t CountRowsPerOnePieceData = 0;
  int64_t CountRowsPerOneCell = 0;
  int64_t MaxSizeDownloadFile = 0;
  int64_t MaxSizeAllDownloadFiles = 0;

  bool SettingsLoaded() const { return LoginSessionsCache != nullptr; }
  // A page message: moment now, the text, " - " and the detail when the detail is not empty.
  void AddMessageRow(AStrView text, AStrView detail);
  // A page error: the text, " - " and the detail when the detail is not empty.
  void AddErrorRow(AStrView text, AStrView detail);
  // Frees the tables held in the caches and the retired tables, and empties them (the maps stay).
  void FreeCachedTables();
};

// ---- Loading. ----
// Loads the store from the settings directory and fills the defaults of a first run. With no
// settings directory it only logs kNoSettingsDirectoryMessage.
void LoadSettingsStore(SettingsStore& store);
// Makes the folder "Rights" and appends the profiles Administrator, Browse and Guest.
void CreateDefaultRights(SettingsStore& store);
// Appends the logins Administrator, Analyst and Guest (through CreateLogin).
void CreateDefaultLogins(SettingsStore& store);

// ---- Parameters and file types. ----
// The row whose Property is the property: when it exists and replace is not "1", 0 and nothing
// changes; otherwise it is made when missing, its Value and Type set, and the result is 1.
int SetGeneralParameter(SettingsStore& store, AStrView property, AStrView value, AStrView type,
                        AStrView replace);
int SetServiceParameter(SettingsStore& store, AStrView property, AStrView value, AStrView type,
                        AStrView replace);
// The Value of the service parameter; "" when there is none.
AStr GetServiceParameter(const SettingsStore& store, AStrView property);
// Appends the file type when no row has that TypeFile: 1; else 0.
int AddFileType(SettingsStore& store, AStrView typeFile, AStrView presentation, AStrView similar);

// ---- Small shared helpers of the store. ----
// The settings directory + name ("" when the store has no settings directory).
AStr StoreFilePath(const SettingsStore& store, AStrView name);
// The first row whose cell in the column (by name) reads the text; null when none.
ValueTreeRow* FindRowByText(const ValueTable* table, AStrView column, AStrView text);
// Appends a row to a table (kind of a table row).
ValueTreeRow* AppendTableRow(ValueTable* table);

}  // namespace kovra
