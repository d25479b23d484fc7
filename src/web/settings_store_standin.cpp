// Minimal stand-in for the settings store; replaced by the users subsystem.
// The settings start-up and closing of a context, the per-login sessions tables with their
// saved flat form, the variant settings, the rights profiles' accessible objects, the service
// parameters and the password check with its failed-password log.
#include "web/settings_store_standin.h"

#include <map>
#include <utility>

#include "runtime/exception.h"
#include "runtime/file_system.h"
#include "runtime/message_log.h"
#include "runtime/password_digest.h"
#include "runtime/paths.h"
#include "runtime/table_file.h"
#include "runtime/unique_strings.h"
#include "web/page_helpers.h"
#include "web/session_tab_store.h"
#include "web/web_context.h"

namespace kovra {

namespace {

// The column lists below go to LoadTableQuietly or NewValueTable. Code and saved files find cells
// by these names, so an odd spelling has to stay: a respelled name is another column, and the
// values kept under the old one would no longer be found.
constexpr char16_t kLoginsColumns[] =
    u"Description,Password,Includ,Deflate,Rights,MomentLastQuestion,Properties,HideInList";
constexpr char16_t kRightsColumns[] = u"Description,ReadOnly";
constexpr char16_t kParametersColumns[] = u"Property,Value,Type";
constexpr char16_t kTypesFilesColumns[] = u"TypeFile,Similar,Presentation";
constexpr char16_t kVariantSettingsColumns[] = u"Type,Name,Description,Text,AddParameters";
constexpr char16_t kAccessibleObjectsColumns[] = u"Type,Name,ReadOnly";
constexpr char16_t kErrorPwdColumns[] = u"Description,TimeEntry";
// Seconds counted from the newest entry of the failed-password log, not from the oldest, so each
// new failure starts the hour again.
constexpr int64_t kErrorPwdWindowSeconds = 3600;

Map* NewCache() {
  auto* map = new Map;
  InitMap(map);
  return map;
}

// A structure here is a map set up by InitMap that differs only in its kind mark, which is
// overwritten once InitMap has run.
Structure* NewStructure() {
  auto* structure = new Map;
  InitMap(structure);
  structure->kind = KindStructure;
  return structure;
}

// The folder of a login's files under the settings directory; "" for a login that cannot name a
// folder of its own (empty, or holding a path separator or ".." ), whose tables then live in
// memory only.
AStr LoginFolder(const TWebContext& context, AStrView login) {
  // The login becomes exactly one folder name, so "anna" gives Logins/anna under the settings
  // directory, while "a/b" would land inside the folder of login "a" and is refused. Callers must
  // test for the empty result before joining a file name to it; they then skip the disk
  // altogether.
  if (login.empty() || login.find(u'/') != AStrView::npos || login.find(u'\\') != AStrView::npos ||
      !IsSafeRelativePath(login)) {
    return AStr();
  }
  return JoinPath(JoinPath(context.CatalogExternalSettings, u"Logins"), login);
}

// Loads a table file into a table, logging instead of raising when the file cannot be read.
void LoadTableQuietly(ValueTable* table, AStrView path, AStrView columns) {
  // The columns are added on failure too, because callers such as CheckPassword pass a table made
  // without columns and address its cells by name straight afterwards.
  try {
    LoadTableFromFile(table, path, columns);
  } catch (const Exception& error) {
    LogMessage(error.Message());
    table->AddMissingColumns(columns);
  }
}

// Writes a table, creating its folder when missing; logs "Can not write a file - " + path on
// failure.
bool SaveTableCreatingFolder(const ValueTable* table, AStrView path) {
  try {
    EnsureDirectory(ExtractFolder(path));
  } catch (const Exception&) {
    // The write below fails and says so.
  }
  if (SaveTableToFile(table, path) == 1) return true;
  LogMessage(u"Can not write a file - " + AStr(path));
  return false;
}

// The cached table of a key, or null.
ValueTable* CachedTable(const Map* cache, AStrView key) {
  // The cast is unchecked, so a cache read through here may hold nothing but ValueTable objects.
  // Null tells the getters to make the table and put it in the cache.
  return static_cast<ValueTable*>(cache->GetV(key));
}

// Appends one flat line per property row of a (session, tab) row.
void AppendFlatLines(ValueTable* flat, const ValueTreeRow* sessionRow) {
  // A tab row with three properties gives three lines, all carrying the same Session and Tab. A
  // row with no properties table, or with an empty one, gives no line and so does not come back
  // after a save and a load.
  const ValueTable* properties = RowPropertiesTable(sessionRow);
  if (properties == nullptr) return;
  for (int64_t i = 0; i < properties->RowCount(); ++i) {
    const ValueTreeRow* property = (*properties->rows)[static_cast<size_t>(i)];
    ValueTreeRow* line = AppendTableRow(flat);
    line->SetL(names::Session, CellValue(sessionRow, names::Session));
    line->SetL(names::Tab, CellValue(sessionRow, names::Tab));
    line->CopyCellsFrom(property);
  }
}

// True when a (session, tab) row is kept by the save: used within the last 7 days, never
// fetched as a tab (no MomentChange), or without a tab.
bool KeptBySave(const ValueTreeRow* sessionRow, int64_t oldestKept) {
  // The tests for an unset or foreign value come first, so that MomentSeconds is only asked about
  // real moments.
  const Type64 moment = CellValue(sessionRow, names::MomentChange);
  if (moment == 0 || moment == EmptyMoment || !IsMomentValue(moment)) return true;
  // The comparison is strict. With the present at second 1000000 the limit is 1000000 - 604800 =
  // 395200: a tab last used at 395201 is kept and one used at 395200 is dropped, unless its Tab is
  // empty.
  if (MomentSeconds(moment) > oldestKept) return true;
  return CellText(sessionRow, names::Tab).empty();
}

}  // namespace

// Without a settings directory this returns before any cache is made, and the getters below answer
// null as long as their cache is null. Otherwise it frees what an earlier load left, builds empty
// caches and tables, and then reads the shared tables. The files of a single login are read later,
// when its table is first asked for.
void LoadSettingsStore(TWebContext& context) {
  if (context.CatalogExternalSettings.empty()) {
    LogMessage(u"External settings directory is not set");
    return;
  }
  context.CountRowsPerOneCell = 5;
  context.CountRowsPerOnePieceData = 100;
  context.MaxSizeDownloadFile = 31457280;
  context.MaxSizeAllDownloadFiles = 943718400;
  context.FailedPasswordCount = 0;
  // The old caches and settings objects are freed before the pointers are assigned anew below;
  // after the assignments the old ones could no longer be reached.
  context.FreeCachedTables();
  context.FreeSettingsObjects();
  context.DistinctValues = NewArray();
  context.FormPropertiesScratch = NewStructure();
  context.FieldPropertiesScratch = NewStructure();
  context.ElementPropertiesScratch = NewStructure();
  context.SettingsLoadedMoment = CurrentMoment();
  context.LoginSessionsCache = NewCache();
  context.LoginVariantSettingsCache = NewCache();
  context.RightsObjectsCache = NewCache();
  context.LoginFormSettingsCache = NewCache();
  context.SpareMap = NewCache();
  // No main-module bridge or interpreter exists yet: the served base sets them when it has one.
  context.MainModule = nullptr;
  context.ScriptInterpreter = nullptr;
  context.LongTextStore->Add(u"", u"");

  context.CommandsTable->AddMissingColumns(u"Name,Capt,Hint");
  context.LinksTable->AddMissingColumns(u"Ref,Capt,Hint");
  context.MessagesTable->AddMissingColumns(u"Moment,Message");
  context.ErrorsTable->AddMissingColumns(u"Error");
  context.FileLibraryDirectories->AddMissingColumns(u"Path,Name,FilterByExtentions");
  context.FormTree->AddMissingColumns(u"Type,Name,Properties,Presentation");
  context.FormDataTable->AddMissingColumns(
      u"TypesForChoose,Property,Value,VariantsValues,VariantsPresentations");
  // Unlike the tables around it, this one is replaced rather than given missing columns, so its
  // old rows go with the old object.
  DeleteObject1C(context.SiteFileCache);
  context.SiteFileCache =
      NewValueTable(u"FileNameOnSite,PathToFile,MomentChange,Length,MomentUnloading");
  context.FilterConditions->AddMissingColumns(u"Property,Sign,Value,Type,Name,UI");
  // The path is brought to its final form before the folder reference below is taken and the table
  // files are joined to it.
  context.CatalogExternalSettings =
      WithTrailingSeparator(NormalizeSeparators(context.CatalogExternalSettings));

  const AStr& folder = context.CatalogExternalSettings;
  LoadTableQuietly(context.TableLogins, JoinPath(folder, u"TableLogins.sft"), kLoginsColumns);
  LoadTableQuietly(context.TableGeneralParameters,
                   JoinPath(folder, u"TableGeneralParameters.sft"), kParametersColumns);
  LoadTableQuietly(context.TableServiceParameters,
                   JoinPath(folder, u"TableServiceParameters.sft"), kParametersColumns);
  LoadTableQuietly(context.TableTypesFiles, JoinPath(folder, u"TableTypesFiles.sft"),
                   kTypesFilesColumns);
  LoadTableQuietly(context.TableRights, JoinPath(folder, u"TableRights.sft"), kRightsColumns);

  const std::pair<const char16_t*, int64_t> numericDefaults[] = {
      {u"CountRowsPerOnePieceData", context.CountRowsPerOnePieceData},
      {u"CountRowsPerOneCell", context.CountRowsPerOneCell},
      {u"MaxSizeDownloadFile", context.MaxSizeDownloadFile},
      {u"MaxSizeAllDownloadFiles", context.MaxSizeAllDownloadFiles},
  };
  // Only a property with no row at all gets its default, so a value read from the file wins. If
  // CountRowsPerOneCell is missing, for example, a row with Value "5" and Type "Number" is added.
  for (const auto& [property, value] : numericDefaults) {
    if (FindPropertyRow(context.TableGeneralParameters, property) != nullptr) continue;
    ValueTreeRow* row = AppendTableRow(context.TableGeneralParameters);
    SetCellText(row, names::Property, property);
    SetCellText(row, names::Value, IntToAStr(value));
    SetCellText(row, names::Type, u"Number");
  }

  context.MonthNames = NewArray();
  for (const char16_t* month : {u"January", u"February", u"March", u"April", u"May", u"June",
                                u"July", u"August", u"September", u"October", u"November",
                                u"December"}) {
    context.MonthNames->AddS(month);
  }
}

void CloseSettingsStore(TWebContext& context) {
  if (context.SiteFileCache != nullptr) {
    for (int64_t i = 0; i < context.SiteFileCache->RowCount(); ++i) {
      const ValueTreeRow* row = (*context.SiteFileCache->rows)[static_cast<size_t>(i)];
      context.AnswerFiles->Add(u"", CellText(row, names::FileNameOnSite));
    }
  }
  context.RootFormRow = nullptr;
  context.FormTree->DeleteAllRows();
  context.FormDataTable->DeleteAllRows();
  context.CommandsTable->DeleteAllRows();
  context.LoginSessionsTable = nullptr;
  // The save reads the tables held in LoginSessionsCache, so it has to come before
  // FreeCachedTables.
  if (context.SettingsLoaded()) SaveSettingsTables(context);
  context.FreeCachedTables();
  context.ScriptInterpreter = nullptr;
  context.MainModule = nullptr;
}

// Writes one file per login in the cache. A login whose table was not asked for since the load is
// not in the cache, and its file stays as it is. The result is true when there was nothing to
// write, and false at the first file that fails, which leaves the logins after it unwritten.
bool SaveSettingsTables(TWebContext& context) {
  const Map* cache = context.LoginSessionsCache;
  if (cache == nullptr) return true;
  // The limit is taken once, so the tabs of every login are judged against the same moment.
  const int64_t oldestKept = MomentSeconds(CurrentMoment()) - kTabRowLifetimeSeconds;
  for (int64_t i = 0; i < cache->Count(); ++i) {
    const AStr login = Type64ToStr(cache->keys->values.GetL(i));
    const auto* sessions = static_cast<const ValueTable*>(Type64ToObject(cache->values->values.GetL(i)));
    const AStr loginFolder = LoginFolder(context, login);
    if (sessions == nullptr || loginFolder.empty()) continue;
    ValueTable* flat = NewValueTable(kSavedSessionsColumns);
    for (int64_t r = 0; r < sessions->RowCount(); ++r) {
      const ValueTreeRow* sessionRow = (*sessions->rows)[static_cast<size_t>(r)];
      if (KeptBySave(sessionRow, oldestKept)) AppendFlatLines(flat, sessionRow);
    }
    const AStr path = JoinPath(loginFolder, u"TableParametersSessions.sft");
    bool written = true;
    if (flat->RowCount() == 0) {
      // With no line left the old file must go, or the next load would bring back the rows that
      // were just dropped.
      DeleteFileIfExists(path);
    } else {
      written = SaveTableCreatingFolder(flat, path);
    }
    DeleteObject1C(flat);
    if (!written) return false;
  }
  return true;
}

// The first call for a login rebuilds its table from the flat file; later calls return the same
// object. The cache keeps the table, so callers must not delete it.
ValueTable* GetLoginSessionsTable(TWebContext& context, AStrView login) {
  Map* cache = context.LoginSessionsCache;
  if (cache == nullptr) return nullptr;
  if (ValueTable* cached = CachedTable(cache, login)) return cached;

  ValueTable* sessions = NewSessionsTable();
  const AStr loginFolder = LoginFolder(context, login);
  if (!loginFolder.empty()) {
    ValueTable* flat = NewValueTable(u"");
    LoadTableQuietly(flat, JoinPath(loginFolder, u"TableParametersSessions.sft"),
                     kSavedSessionsColumns);
    const Type64 loaded = CurrentMoment();
    // Lines of one tab need not stand together. Lines (s1,t1), (s1,t2), (s1,t1) make two rows, the
    // first holding two properties, and rows keep the order in which their pair first appears.
    std::map<std::pair<Type64, Type64>, ValueTreeRow*> groups;  // (Session, Tab) -> its row
    for (int64_t i = 0; i < flat->RowCount(); ++i) {
      const ValueTreeRow* line = (*flat->rows)[static_cast<size_t>(i)];
      const auto key = std::make_pair(CellValue(line, names::Session), CellValue(line, names::Tab));
      // A new pair yields a null pointer, and because this is a reference into the map, the row
      // made below is remembered for the later lines of the same pair.
      ValueTreeRow*& group = groups[key];
      if (group == nullptr) {
        group = AppendTableRow(sessions);
        group->SetL(names::Session, key.first);
        group->SetL(names::Tab, key.second);
        group->SetO(names::TablePropertiesTab, NewTabPropertiesTable());
        // The flat form has no MomentChange column, so the seven days of every loaded tab start
        // again at the load.
        group->SetL(names::MomentChange, loaded);
      }
      AppendTableRow(RowPropertiesTable(group))->CopyCellsFrom(line);
    }
    DeleteObject1C(flat);
  }
  // The table is cached even when nothing was read, which is what lets a login without a folder
  // keep its tabs in memory between calls.
  cache->SetV(login, sessions);
  return sessions;
}

ValueTable* GetLoginVariantSettings(TWebContext& context, AStrView login) {
  Map* cache = context.LoginVariantSettingsCache;
  if (cache == nullptr) return nullptr;
  if (ValueTable* cached = CachedTable(cache, login)) return cached;
  ValueTable* settings = NewValueTable(kVariantSettingsColumns);
  const AStr loginFolder = LoginFolder(context, login);
  if (!loginFolder.empty()) {
    LoadTableQuietly(settings, JoinPath(loginFolder, u"VariantSettings.sft"),
                     kVariantSettingsColumns);
  }
  cache->SetV(login, settings);
  return settings;
}

ValueTable* GetRightsAccessibleObjects(TWebContext& context, AStrView rightsProfile) {
  Map* cache = context.RightsObjectsCache;
  if (cache == nullptr) return nullptr;
  // An empty profile shares one cache entry, and so one table, with the profile named "Guest".
  const AStr profile = rightsProfile.empty() ? AStr(u"Guest") : AStr(rightsProfile);
  if (ValueTable* cached = CachedTable(cache, profile)) return cached;
  ValueTable* objects = NewValueTable(kAccessibleObjectsColumns);
  cache->SetV(profile, objects);
  return objects;
}

AStr GetServiceParameter(TWebContext& context, AStrView property) {
  return CellText(FindPropertyRow(context.TableServiceParameters, property), names::Value);
}

// Returns 1 on a match without touching the log or FailedPasswordCount. On a mismatch it adds an
// entry to the log, sets the count and returns 0.
int CheckPassword(TWebContext& context, AStrView storedDigest, AStrView typedPassword) {
  if (storedDigest == PasswordDigest(typedPassword)) return 1;
  const AStr path = JoinPath(context.CatalogExternalSettings, u"TableLoginsErrorPwd.sft");
  ValueTable* log = NewValueTable(u"");
  LoadTableQuietly(log, path, kErrorPwdColumns);
  const Type64 questionMoment = context.QuestionMoment != 0 ? context.QuestionMoment : CurrentMoment();
  int64_t newest = -1;
  // The largest moment is searched for, so the order of the rows does not matter, and cells that
  // hold no moment are passed over. With no usable entry newest stays -1 and the log is not
  // cleared.
  for (int64_t i = 0; i < log->RowCount(); ++i) {
    const Type64 entry = CellValue((*log->rows)[static_cast<size_t>(i)], names::TimeEntry);
    if (IsMomentValue(entry) && MomentSeconds(entry) > newest) newest = MomentSeconds(entry);
  }
  // With entries at seconds 1000 and 4000, a failure at 7600 is exactly 3600 after the newest, so
  // both stay and the count becomes 3. At 7601 the log is emptied first and the count becomes 1.
  if (newest >= 0 && MomentSeconds(questionMoment) - newest > kErrorPwdWindowSeconds) {
    log->DeleteAllRows();
  }
  ValueTreeRow* row = log->AddRow(0);
  row->kind = KindValueTableRow;
  SetCellText(row, names::Description, context.CurrrentLogin);
  row->SetL(names::TimeEntry, CurrentMoment());
  // Counted after the new row is added, so it is at least 1, and taken from the table in memory,
  // so it does not depend on the write that follows.
  context.FailedPasswordCount = log->RowCount();
  SaveTableCreatingFolder(log, path);
  DeleteObject1C(log);
  return 0;
}

}  // namespace kovra
