// Loading the settings store: its tables from the settings directory, the working state it
// gives the web interface, and the defaults written on a first run; the parameter and file-type
// rows.
#include "users/settings_store.h"

#include <sys/stat.h>
#include <unistd.h>

#include "datasource/main_module_1c.h"
#include "runtime/builtins_strings.h"
#include "runtime/file_system.h"
#include "runtime/message_log.h"
#include "runtime/paths.h"
#include "runtime/table_file.h"
#include "users/logins_rights.h"
#include "users/object_counts.h"
#include "users/settings_save.h"
#include "web/page_helpers.h"
#include "web/web_context.h"

namespace kovra {

namespace {

// The working numbers the store starts with; the general parameters of the same names default
// to them.
constexpr int64_t kDefaultRowsPerPiece = 100;
constexpr int64_t kDefaultRowsPerCell = 5;
constexpr int64_t kDefaultMaxDownloadFile = 31457280;       // 30 MiB
constexpr int64_t kDefaultMaxAllDownloadFiles = 943718400;  // 900 MiB

// One row of the rights table for a first run. The flags are texts because the store reads its
// cells through their text: "1" sets a flag and "" leaves it unset.
struct DefaultProfile {
  const char16_t* description;
  // Goes into kAccessForNewColumn, which tells that an empty objects list stands for all objects.
  // Administrator and Browse therefore start with all objects without listing any, and Guest does
  // not.
  const char16_t* accessForNew;
  const char16_t* readOnly;
};
constexpr DefaultProfile kDefaultProfiles[] = {
    {u"Administrator", u"1", u""},
    {u"Browse", u"1", u"1"},
    {u"Guest", u"", u"1"},
};

// Administrator, whose password is the built-in one until an administrator changes it, works
// only with scrambled questions: only the client program holding the key file reaches it, never
// a browser.
struct DefaultLogin {
  const char16_t* description;
  const char16_t* includ;
  // Must be the description of a row in kDefaultProfiles, since a login names its profile by text.
  const char16_t* rights;
  const char16_t* properties;
  const char16_t* deflate;
};
constexpr DefaultLogin kDefaultLogins[] = {
    {u"Administrator", u"1", u"Administrator", u"AllFunctions=1", u"1"},
    {u"Analyst", u"1", u"Browse", u"AllFunctions=1", u""},
    {u"Guest", u"", u"Guest", u"", u""},
};

// A main extension with a comma-separated list of the extensions grouped under it: "jpe" and
// "jpeg" belong to "jpg". The fields stand in another order than kTypesFilesColumns, which does no
// harm as the cells are set by column name.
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

// Kept in calendar order, because LoadSettingsStore copies the names into the context one after
// another.
constexpr const char16_t* kMonthNames[] = {u"January",   u"February", u"March",    u"April",
                                           u"May",       u"June",     u"July",     u"August",
                                           u"September", u"October",  u"November", u"December"};

Map* NewMap() {
  auto* map = new Map;
  InitMap(map);
  return map;
}

// A structure is built as a map and then retagged, so kind has to be set after InitMap has run.
Structure* NewStructure() {
  Structure* structure = NewMap();
  structure->kind = KindStructure;
  return structure;
}

// The row of a parameters table, set as SetGeneralParameter describes.
int SetParameterRow(ValueTable* table, AStrView property, AStrView value, AStrView type,
                    AStrView replace) {
  ValueTreeRow* row = FindRowByText(table, u"Property", property);
  // The replace flag counts only for a row that already exists. LoadSettingsStore passes "0": a
  // CountRowsPerOneCell of 20 read from the file stays 20, while a missing one is added as 5.
  if (row != nullptr && replace != u"1") return 0;
  if (row == nullptr) {
    row = AppendTableRow(table);
    SetCellByName(row, u"Property", property);
  }
  // Cells are compared by their text, because a loaded cell may hold a moment or a UUID that reads
  // the same. An equal cell is left alone, yet the result is still 1.
  if (row->GetSByName(u"Value") != value) SetCellByName(row, u"Value", value);
  if (row->GetSByName(u"Type") != type) SetCellByName(row, u"Type", type);
  return 1;
}

// A login without rights gets a profile by the beginning of its name (case-sensitive).
AStr DefaultRightsOfLogin(AStrView description) {
  // The names returned must match descriptions in kDefaultProfiles, as they go straight into the
  // Rights cell. "Administrator2" gets Administrator, while "administrator" falls through to
  // Guest.
  if (StrStartsWith(description, u"Administrator")) return u"Administrator";
  if (StrStartsWith(description, u"Тестер")) return u"Browse";
  return u"Guest";
}

void LoadStoreTable(TWebContext& context, ValueTable* table, AStrView file, AStrView columns) {
  LoadTableFromFile(table, StoreFilePath(context, file), columns);
}

}  // namespace

// ---- Helpers. ----

AStr StoreFilePath(const TWebContext& context, AStrView name) {
  // Callers that append to the result have to test for an empty directory themselves, as
  // LoginFolderPath does: "" + "/" + login would be a path at the root of the file system.
  if (context.CatalogExternalSettings.empty()) return AStr();
  return JoinPath(context.CatalogExternalSettings, name);
}

ValueTreeRow* FindRowByText(const ValueTable* table, AStrView column, AStrView text) {
  // The null test sits in the loop condition, so a null table gives null just as a table without a
  // match does. The scan is linear and the first match wins, so a later duplicate is not reached.
  for (int64_t i = 0; table != nullptr && i < table->RowCount(); ++i) {
    ValueTreeRow* row = (*table->rows)[i];
    if (row->GetSByName(column) == text) return row;
  }
  return nullptr;
}

void SetCellByName(ValueTreeRow* row, AStrView column, AStrView text) {
  // Column names are resolved through the owning table, so a row that belongs to none has nowhere
  // to write.
  if (row->owner == nullptr) return;
  if (const ValueTableColumn* found = row->owner->ColumnByNameText(column)) {
    row->SetL(found->nameKey, StoredTextValue(text));
  }
}

// The key has to pass through StoredTextValue here exactly as in CacheTable. A name that this
// conversion turns into something other than a plain string would otherwise be stored under one
// key and looked up under another.
ValueTable* CachedTable(const Map* cache, AStrView key) {
  const int64_t index = cache->IndexOfKey(StoredTextValue(key));
  if (index < 0) return nullptr;
  // The cast is unchecked, so a map given to this function may hold nothing but value tables.
  return static_cast<ValueTable*>(Type64ToObject(cache->values->values.GetL(index)));
}

void CacheTable(Map* cache, AStrView key, ValueTable* table) {
  cache->SetLByKey(StoredTextValue(key), ObjectValueOf(table));
}

// ---- Parameters and file types. ----

int SetGeneralParameter(TWebContext& context, AStrView property, AStrView value, AStrView type,
                        AStrView replace) {
  return SetParameterRow(context.TableGeneralParameters, property, value, type, replace);
}

int SetServiceParameter(TWebContext& context, AStrView property, AStrView value, AStrView type,
                        AStrView replace) {
  return SetParameterRow(context.TableServiceParameters, property, value, type, replace);
}

AStr GetServiceParameter(const TWebContext& context, AStrView property) {
  // A missing row and a row with an empty Value both read as "", so a caller can't tell them apart
  // by the result.
  const ValueTreeRow* row = FindRowByText(context.TableServiceParameters, u"Property", property);
  return row == nullptr ? AStr() : row->GetSByName(u"Value");
}

int AddFileType(TWebContext& context, AStrView typeFile, AStrView presentation, AStrView similar) {
  // A row already there is left whole, its Presentation and Similar included, so an edited file
  // type survives the defaults that each load offers.
  if (FindRowByText(context.TableTypesFiles, u"TypeFile", typeFile) != nullptr) return 0;
  ValueTreeRow* row = AppendTableRow(context.TableTypesFiles);
  SetCellByName(row, u"TypeFile", typeFile);
  SetCellByName(row, u"Presentation", presentation);
  SetCellByName(row, u"Similar", similar);
  return 1;
}

// ---- Defaults. ----

void CreateDefaultRights(TWebContext& context) {
  // Only the folder is made here, with no objects list in it; what a profile without a list may
  // reach follows from its kAccessForNewColumn cell.
  EnsureDirectory(StoreFilePath(context, kRightsFolder));
  for (const DefaultProfile& profile : kDefaultProfiles) {
    ValueTreeRow* row = AppendTableRow(context.TableRights);
    SetCellByName(row, u"Description", profile.description);
    SetCellByName(row, kAccessForNewColumn, profile.accessForNew);
    SetCellByName(row, u"ReadOnly", profile.readOnly);
  }
}

void CreateDefaultLogins(TWebContext& context) {
  for (const DefaultLogin& login : kDefaultLogins) {
    // CreateLogin appends the row and returns it; the cells set below are those it takes no
    // argument for. The profiles they name come from CreateDefaultRights, which LoadSettingsStore
    // runs first when the rights table is empty.
    ValueTreeRow* row = CreateLogin(context, login.description, login.includ, u"");
    SetCellByName(row, u"Rights", login.rights);
    SetCellByName(row, u"Properties", login.properties);
    SetCellByName(row, u"Deflate", login.deflate);
  }
}

void MakeSettingsFolderPrivate(AStrView folder) {
  if (folder.empty()) return;
  const std::string native = PathToNative(folder);
  struct stat info {};
  // A folder shared by design (sticky, as /tmp) or another user's is left as it is.
  if (stat(native.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || (info.st_mode & S_ISVTX) != 0 ||
      info.st_uid != geteuid()) {
    return;
  }
  // Only the owner's bits are kept: 0755 has 0055 set for group and others and becomes 0700, and
  // 0550 becomes 0500. A folder already at 0700 is not touched.
  if ((info.st_mode & 0077) != 0) chmod(native.c_str(), info.st_mode & 0700);
}

// ---- Loading. ----

void LoadSettingsStore(TWebContext& context) {
  // Tested before anything changes, so a context without a settings directory keeps the state it
  // had and gets no caches.
  if (context.CatalogExternalSettings.empty()) {
    LogMessage(kNoSettingsDirectoryMessage);
    return;
  }

  // Working state.
  context.CountRowsPerOneCell = kDefaultRowsPerCell;
  // These numbers must be set before the SetGeneralParameter calls near the end, which write them
  // out as the texts of the default rows.
  context.CountRowsPerOnePieceData = kDefaultRowsPerPiece;
  context.MaxSizeDownloadFile = kDefaultMaxDownloadFile;
  context.MaxSizeAllDownloadFiles = kDefaultMaxAllDownloadFiles;
  context.FailedPasswordCount = 0;
  // A context loaded again starts from nothing: its old caches and scratch objects go first.
  context.FreeCachedTables();
  context.FreeSettingsObjects();
  // The pointers below are overwritten without a look at their old values, so the two frees above
  // have to come first or the objects of an earlier load would leak.
  context.DistinctValues = NewArray();
  context.FormPropertiesScratch = NewStructure();
  context.FieldPropertiesScratch = NewStructure();
  context.ElementPropertiesScratch = NewStructure();
  context.SettingsLoadedMoment = CurrentMoment();
  // These maps start empty and are filled by login or profile name through CacheTable.
  context.LoginSessionsCache = NewMap();
  context.LoginVariantSettingsCache = NewMap();
  context.RightsObjectsCache = NewMap();
  context.LoginFormSettingsCache = NewMap();
  context.SpareMap = NewMap();
  context.RetiredLoginTables = NewArray();
  // The bridge of a 1C infobase, when one is open; the served base sets its interpreter itself.
  context.MainModule = GetMainModule1C(context.CatalogExternalModules, context.CatalogExternalSettings);
  context.ScriptInterpreter = nullptr;
  context.LongTextStore->Add(u"", u"");
  // These tables already exist in the context, so only absent columns are added; a second load
  // must not double them.
  context.CommandsTable->AddMissingColumns(u"Name,Capt,Hint");
  context.LinksTable->AddMissingColumns(u"Ref,Capt,Hint");
  context.MessagesTable->AddMissingColumns(u"Moment,Message");
  context.ErrorsTable->AddMissingColumns(u"Error");
  context.FileLibraryDirectories->AddMissingColumns(u"Path,Name,FilterByExtentions");
  context.FormTree->AddMissingColumns(u"Type,Name,Properties,Presentation");
  context.FormDataTable->AddMissingColumns(
      u"TypesForChoose,Property,Value,VariantsValues,VariantsPresentations");
  // Unlike the tables above, this one and FilterConditions are made anew on each load. The old
  // table is deleted before its pointer is replaced, as nothing would reach it afterwards.
  DeleteObject1C(context.SiteFileCache);
  context.SiteFileCache =
      NewValueTable(u"FileNameOnSite,PathToFile,MomentChange,Length,MomentUnloading");
  DeleteObject1C(context.FilterConditions);
  context.FilterConditions = NewValueTable(u"Property,Sign,Value,Type,Name,UI");

  // The settings directory ends with "/".
  context.CatalogExternalSettings =
      WithTrailingSeparator(NormalizeSeparators(context.CatalogExternalSettings));

  // All five tables are read before the row counts below are tested, because an empty rights or
  // logins table is what makes the load create defaults.
  LoadStoreTable(context, context.TableLogins, kLoginsFile, kLoginsColumns);
  LoadStoreTable(context, context.TableGeneralParameters, kGeneralParametersFile,
                 kParametersColumns);
  LoadStoreTable(context, context.TableServiceParameters, kServiceParametersFile,
                 kParametersColumns);
  LoadStoreTable(context, context.TableTypesFiles, kTypesFilesFile, kTypesFilesColumns);
  LoadStoreTable(context, context.TableRights, kRightsFile, kRightsColumns);

  // Profiles come before logins because the default logins refer to them. The loop serves a store
  // that has logins but no rights table; in a new store there are no logins yet and it does
  // nothing.
  if (context.TableRights->RowCount() == 0) {
    CreateDefaultRights(context);
    for (int64_t i = 0; i < context.TableLogins->RowCount(); ++i) {
      ValueTreeRow* login = (*context.TableLogins->rows)[i];
      // A Rights cell of blanks counts as no rights, while a profile already named is kept even if
      // it is not among the defaults.
      if (!TrimAll(login->GetSByName(u"Rights")).empty()) continue;
      SetCellByName(login, u"Rights", DefaultRightsOfLogin(login->GetSByName(u"Description")));
    }
  }

  if (context.TableLogins->RowCount() == 0) {
    // A new store: the password digests, the key file beside them and the history of questions
    // are its owner's alone.
    MakeSettingsFolderPrivate(context.CatalogExternalSettings);
    // Runs after the folder has been closed to others, so the files saved below are not written
    // into one still open to them.
    CreateDefaultLogins(context);
    UpdateObjectCounts(context);
    // Needed beside SaveSettingsTables, which does not write the logins table. It also replaces
    // typed passwords by their digests.
    SaveLoginsTable(context);
    SaveSettingsTables(context);
    LogMessage(AStr(u"By default, when the client connects for the first time through the shared folder: Login: ") +
               u"Administrator, Password: " + DefaultAdministratorPassword);
  }

  // Each "0" below lets a value read from the file win over the default. The rows are offered on
  // every load, so a store saved without one of them still gets it.
  SetGeneralParameter(context, u"CountRowsPerOnePieceData",
                      IntToString(context.CountRowsPerOnePieceData), u"Number.6", u"0");
  SetGeneralParameter(context, u"CountRowsPerOneCell", IntToString(context.CountRowsPerOneCell),
                      u"Number.6", u"0");
  SetGeneralParameter(context, u"MaxSizeDownloadFile", IntToString(context.MaxSizeDownloadFile),
                      u"Number.10", u"0");
  SetGeneralParameter(context, u"MaxSizeAllDownloadFiles",
                      IntToString(context.MaxSizeAllDownloadFiles), u"Number.10", u"0");

  // Runs on every load and not just the first, so a default type whose row was removed comes back
  // the next time the store is loaded.
  for (const DefaultFileType& type : kDefaultFileTypes) {
    AddFileType(context, type.typeFile, type.presentation, type.similar);
  }

  context.MonthNames = NewArray();
  for (const char16_t* month : kMonthNames) context.MonthNames->AddS(month);

  ValueTreeRow* directory = AppendTableRow(context.FileLibraryDirectories);
  SetCellByName(directory, u"Path", u"C:/Temp");
  SetCellByName(directory, u"Name", u"DirectoryForTest");
}

}  // namespace kovra
