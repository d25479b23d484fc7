// Loading the settings store: its tables from the settings directory, the working state it
// gives the web interface, and the defaults written on a first run; the parameter and file-type
// rows.
#include "users/settings_store.h"

#include "runtime/builtins_strings.h"
#include "runtime/file_system.h"
#include "runtime/message_log.h"
#include "runtime/paths.h"
#include "runtime/table_file.h"
#include "users/logins_rights.h"
#include "users/object_counts.h"
#include "users/settings_save.h"

namespace kovra {

namespace {

// The working numbers the store starts with; the general parameters of the same names default
// to them.
constexpr int64_t kDefaultRowsPerPiece = 100;
constexpr int64_t kDefaultRowsPerCell = 5;
constexpr int64_t kDefaultMaxDownloadFile = 31457280;        // 30 MiB
constexpr int64_t kDefaultMaxAllDownloadFiles = 943718400;   // 900 MiB

struct DefaultProfile {
  const char16_t* description;
  const char16_t* accessForNew;
  const char16_t* readOnly;
};
constexpr DefaultProfile kDefaultProfiles[] = {
    {u"Administrator", u"1", u""},
    {u"Browse", u"1", u"1"},
    {u"Guest", u"", u"1"},
};

struct DefaultLogin {
  const char16_t* description;
  const char16_t* includ;
  const char16_t* rights;
  const char16_t* properties;
};
constexpr DefaultLogin kDefaultLogins[] = {
    {u"Administrator", u"1", u"Administrator", u"AllFunctions=1"},
    {u"Analyst", u"1", u"Browse", u"AllFunctions=1"},
    {u"Guest", u"", u"Guest", u""},
};

struct DefaultFileType {
  const char16_t* typeFile;
  const char16_t* presentation;
  const char16_t* similar;
};
constexpr DefaultFileType kDefaultFileTypes[] = {
    {u"txt", u"Text", u"ini,log,f1c,mlg,www,inf,cs,ins,srt,gitignore,oem,mht,als,m3u"},
    {u"jpg", u"Image", u"jpe,jpeg"},
    {u"ogg", u"Audio", u"mp3,wav"},
    {u"mkv", u"Video", u"avi,mp4"},
    {u"zip", u"Archive", u"rar"},
    {u"xml", u"XML", u"fb2"},
};

constexpr const char16_t* kMonthNames[] = {u"January", u"February", u"March",     u"April",
                                           u"May",     u"June",     u"July",      u"August",
                                           u"September", u"October", u"November", u"December"};

Map* NewMap() {
  auto* map = new Map;
  InitMap(map);
  return map;
}

void FreeMap(Map*& map) {
  if (map == nullptr) return;
  DestroyMap(map);
  delete map;
  map = nullptr;
}

void FreeTable(ValueTable*& table) {
  DeleteObject1C(table);
  table = nullptr;
}

// Frees every table a cache holds and empties the cache.
void FreeCacheTables(Map* cache) {
  if (cache == nullptr) return;
  for (int64_t i = 0; i < cache->Count(); ++i) {
    const Type64 value = cache->values->values.GetL(i);
    DeleteObject1C(Type64ToObject(value));
  }
  cache->keys->values.Clear();
  cache->values->values.Clear();
}

// The row of a parameters table, set as SetGeneralParameter describes.
int SetParameterRow(ValueTable* table, AStrView property, AStrView value, AStrView type,
                    AStrView replace) {
  ValueTreeRow* row = FindRowByText(table, u"Property", property);
  if (row != nullptr && replace != u"1") return 0;
  if (row == nullptr) {
    row = AppendTableRow(table);
    row->SetSByName(u"Property", property);
  }
  if (row->GetSByName(u"Value") != value) row->SetSByName(u"Value", value);
  if (row->GetSByName(u"Type") != type) row->SetSByName(u"Type", type);
  return 1;
}

// A login without rights gets a profile by the beginning of its name (case-sensitive).
AStr DefaultRightsOfLogin(AStrView description) {
  if (StrStartsWith(description, u"Administrator")) return u"Administrator";
  if (StrStartsWith(description, u"Тестер")) return u"Browse";
  return u"Guest";
}

void LoadStoreTable(SettingsStore& store, ValueTable* table, AStrView file, AStrView columns) {
  LoadTableFromFile(table, StoreFilePath(store, file), columns);
}

}  // namespace

// ---- The store object. ----

SettingsStore::SettingsStore() {
  TableLogins = NewValueTable(u"");
  TableRights = NewValueTable(u"");
  TableGeneralParameters = NewValueTable(u"");
  TableServiceParameters = NewValueTable(u"");
  TableTypesFiles = NewValueTable(u"");
  MessagesTable = NewValueTable(u"");
  ErrorsTable = NewValueTable(u"");
  FileLibraryDirectories = NewValueTable(u"");
  AnswerFiles = new ValueList;
  InitValueList(AnswerFiles);
}

SettingsStore::~SettingsStore() {
  FreeCachedTables();
  FreeMap(LoginSessionsCache);
  FreeMap(LoginVariantSettingsCache);
  FreeMap(RightsObjectsCache);
  if (RetiredLoginTables != nullptr) FreeArray(RetiredLoginTables);
  for (ValueTable** table : {&TableLogins, &TableRights, &TableGeneralParameters,
                             &TableServiceParameters, &TableTypesFiles, &MessagesTable,
                             &ErrorsTable, &FileLibraryDirectories, &FilterConditions,
                             &SiteFileCache}) {
    FreeTable(*table);
  }
  DestroyValueList(AnswerFiles);
  delete AnswerFiles;
  if (MonthNames != nullptr) FreeArray(MonthNames);
}

void SettingsStore::AddMessageRow(AStrView text, AStrView detail) {
  MessagesTable->AddMissingColumns(u"Moment,Message");
  ValueTreeRow* row = AppendTableRow(MessagesTable);
  row->SetLByName(u"Moment", CurrentMoment());
  row->SetSByName(u"Message", detail.empty() ? AStr(text) : AStr(text) + u" - " + AStr(detail));
}

void SettingsStore::AddErrorRow(AStrView text, AStrView detail) {
  ErrorsTable->AddMissingColumns(u"Error");
  ValueTreeRow* row = AppendTableRow(ErrorsTable);
  row->SetSByName(u"Error", detail.empty() ? AStr(text) : AStr(text) + u" - " + AStr(detail));
}

void SettingsStore::FreeCachedTables() {
  // The references into the cached tables go first: none may outlive them.
  LoginSessionsTable = nullptr;
  CurrentTabProperties = nullptr;
  FreeCacheTables(LoginSessionsCache);
  FreeCacheTables(LoginVariantSettingsCache);
  FreeCacheTables(RightsObjectsCache);
  if (RetiredLoginTables != nullptr) {
    for (int64_t i = 0; i < RetiredLoginTables->values.count; ++i) {
      DeleteObject1C(Type64ToObject(RetiredLoginTables->values.GetL(i)));
    }
    RetiredLoginTables->values.Clear();
  }
}

// ---- Helpers. ----

AStr StoreFilePath(const SettingsStore& store, AStrView name) {
  if (store.CatalogExternalSettings.empty()) return AStr();
  return JoinPath(store.CatalogExternalSettings, name);
}

ValueTreeRow* FindRowByText(const ValueTable* table, AStrView column, AStrView text) {
  for (int64_t i = 0; table != nullptr && i < table->RowCount(); ++i) {
    ValueTreeRow* row = (*table->rows)[i];
    if (row->GetSByName(column) == text) return row;
  }
  return nullptr;
}

ValueTreeRow* AppendTableRow(ValueTable* table) {
  ValueTreeRow* row = table->AddRow();
  row->kind = KindValueTableRow;
  return row;
}

// ---- Parameters and file types. ----

int SetGeneralParameter(SettingsStore& store, AStrView property, AStrView value, AStrView type,
                        AStrView replace) {
  return SetParameterRow(store.TableGeneralParameters, property, value, type, replace);
}

int SetServiceParameter(SettingsStore& store, AStrView property, AStrView value, AStrView type,
                        AStrView replace) {
  return SetParameterRow(store.TableServiceParameters, property, value, type, replace);
}

AStr GetServiceParameter(const SettingsStore& store, AStrView property) {
  const ValueTreeRow* row = FindRowByText(store.TableServiceParameters, u"Property", property);
  return row == nullptr ? AStr() : row->GetSByName(u"Value");
}

int AddFileType(SettingsStore& store, AStrView typeFile, AStrView presentation, AStrView similar) {
  if (FindRowByText(store.TableTypesFiles, u"TypeFile", typeFile) != nullptr) return 0;
  ValueTreeRow* row = AppendTableRow(store.TableTypesFiles);
  row->SetSByName(u"TypeFile", typeFile);
  row->SetSByName(u"Presentation", presentation);
  row->SetSByName(u"Similar", similar);
  return 1;
}

// ---- Defaults. ----

void CreateDefaultRights(SettingsStore& store) {
  EnsureDirectory(StoreFilePath(store, kRightsFolder));
  for (const DefaultProfile& profile : kDefaultProfiles) {
    ValueTreeRow* row = AppendTableRow(store.TableRights);
    row->SetSByName(u"Description", profile.description);
    row->SetSByName(kAccessForNewColumn, profile.accessForNew);
    row->SetSByName(u"ReadOnly", profile.readOnly);
  }
}

void CreateDefaultLogins(SettingsStore& store) {
  for (const DefaultLogin& login : kDefaultLogins) {
    ValueTreeRow* row = CreateLogin(store, login.description, login.includ, u"");
    row->SetSByName(u"Rights", login.rights);
    row->SetSByName(u"Properties", login.properties);
  }
}

// ---- Loading. ----

void LoadSettingsStore(SettingsStore& store) {
  if (store.CatalogExternalSettings.empty()) {
    LogMessage(kNoSettingsDirectoryMessage);
    return;
  }

  // Working state.
  store.CountRowsPerOneCell = kDefaultRowsPerCell;
  store.CountRowsPerOnePieceData = kDefaultRowsPerPiece;
  store.MaxSizeDownloadFile = kDefaultMaxDownloadFile;
  store.MaxSizeAllDownloadFiles = kDefaultMaxAllDownloadFiles;
  store.FailedPasswordCount = 0;
  for (Map** cache : {&store.LoginSessionsCache, &store.LoginVariantSettingsCache,
                      &store.RightsObjectsCache}) {
    if (*cache == nullptr) *cache = NewMap();
  }
  if (store.RetiredLoginTables == nullptr) store.RetiredLoginTables = NewArray();
  store.FreeCachedTables();
  store.SettingsLoadedMoment = CurrentMoment();
  store.MessagesTable->AddMissingColumns(u"Moment,Message");
  store.ErrorsTable->AddMissingColumns(u"Error");
  store.FileLibraryDirectories->AddMissingColumns(u"Path,Name,FilterByExtentions");
  FreeTable(store.SiteFileCache);
  store.SiteFileCache =
      NewValueTable(u"FileNameOnSite,PathToFile,MomentChange,Length,MomentUnloading");
  FreeTable(store.FilterConditions);
  store.FilterConditions = NewValueTable(u"Property,Sign,Value,Type,Name,UI");

  // The settings directory ends with "/".
  store.CatalogExternalSettings = NormalizeSeparators(store.CatalogExternalSettings);
  if (store.CatalogExternalSettings.back() != u'/') store.CatalogExternalSettings += u'/';

  LoadStoreTable(store, store.TableLogins, kLoginsFile, kLoginsColumns);
  LoadStoreTable(store, store.TableGeneralParameters, kGeneralParametersFile, kParametersColumns);
  LoadStoreTable(store, store.TableServiceParameters, kServiceParametersFile, kParametersColumns);
  LoadStoreTable(store, store.TableTypesFiles, kTypesFilesFile, kTypesFilesColumns);
  LoadStoreTable(store, store.TableRights, kRightsFile, kRightsColumns);

  if (store.TableRights->RowCount() == 0) {
    CreateDefaultRights(store);
    for (int64_t i = 0; i < store.TableLogins->RowCount(); ++i) {
      ValueTreeRow* login = (*store.TableLogins->rows)[i];
      if (!TrimAll(login->GetSByName(u"Rights")).empty()) continue;
      login->SetSByName(u"Rights", DefaultRightsOfLogin(login->GetSByName(u"Description")));
    }
  }

  if (store.TableLogins->RowCount() == 0) {
    CreateDefaultLogins(store);
    UpdateObjectCounts(store);
    SaveLoginsTable(store);
    SaveSettingsTables(store);
  }

  SetGeneralParameter(store, u"CountRowsPerOnePieceData", IntToString(store.CountRowsPerOnePieceData),
                      u"Number.6", u"0");
  SetGeneralParameter(store, u"CountRowsPerOneCell", IntToString(store.CountRowsPerOneCell),
                      u"Number.6", u"0");
  SetGeneralParameter(store, u"MaxSizeDownloadFile", IntToString(store.MaxSizeDownloadFile),
                      u"Number.10", u"0");
  SetGeneralParameter(store, u"MaxSizeAllDownloadFiles",
                      IntToString(store.MaxSizeAllDownloadFiles), u"Number.10", u"0");

  for (const DefaultFileType& type : kDefaultFileTypes) {
    AddFileType(store, type.typeFile, type.presentation, type.similar);
  }

  if (store.MonthNames != nullptr) FreeArray(store.MonthNames);
  store.MonthNames = NewArray();
  for (const char16_t* month : kMonthNames) store.MonthNames->AddS(month);

  ValueTreeRow* directory = AppendTableRow(store.FileLibraryDirectories);
  directory->SetSByName(u"Path", u"C:/Temp");
  directory->SetSByName(u"Name", u"DirectoryForTest");
}

}  // namespace kovra
