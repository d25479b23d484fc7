// Writing the settings store's files and closing the store.
#include "users/settings_save.h"

#include "runtime/builtins_strings.h"
#include "runtime/exception.h"
#include "runtime/file_system.h"
#include "runtime/message_log.h"
#include "runtime/password_digest.h"
#include "runtime/table_file.h"
#include "users/settings_store.h"
#include "users/store_names.h"
#include "web/session_bounds.h"
#include "web/session_tab_store.h"
#include "web/web_context.h"

namespace kovra {

namespace {

bool IsLowerHexDigit(char16_t c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'); }

// The table a cache entry refers to; null when the value is no object.
ValueTable* CachedTableAt(const Map* cache, int64_t i) {
  return static_cast<ValueTable*>(Type64ToObject(cache->values->values.GetL(i)));
}

// Writes one table of the settings directory; false (and the message) when the write fails.
bool SaveStoreTable(const TWebContext& context, const ValueTable* table, AStrView file) {
  const AStr path = StoreFilePath(context, file);
  if (SaveTableToFile(table, path) == 1) return true;
  LogMessage(kCannotWriteMessage + path);
  return false;
}

// A sessions row is saved while its tab was used within the last 7 days; rows without a tab
// (session-wide and login-wide) and rows never stamped are always saved.
bool IsSessionRowSaved(const ValueTreeRow* row, int64_t limitSeconds) {
  if (row->GetSByName(u"Tab").empty()) return true;
  const Type64 changed = row->GetLByName(u"MomentChange");
  if (!IsMomentValue(changed) || changed == EmptyMoment) return true;
  return MomentSeconds(changed) > limitSeconds;
}

// The flat form of a login's sessions table: one line per property row with its Session and Tab.
ValueTable* FlattenSessionsTable(const ValueTable* sessions, int64_t limitSeconds) {
  ValueTable* flat = NewValueTable(kSavedSessionsColumns);
  for (int64_t i = 0; i < sessions->RowCount(); ++i) {
    const ValueTreeRow* sessionRow = (*sessions->rows)[i];
    if (!IsSessionRowSaved(sessionRow, limitSeconds)) continue;
    const ValueTable* properties = RowPropertiesTable(sessionRow);
    if (properties == nullptr) continue;
    for (int64_t j = 0; j < properties->RowCount(); ++j) {
      ValueTreeRow* line = AppendTableRow(flat);
      const ValueTreeRow* property = (*properties->rows)[j];
      line->CopyCellsFrom(property);
      if (IsPostedRow(property)) line->SetSByName(u"Posted", u"1");
      line->SetLByName(u"Session", sessionRow->GetLByName(u"Session"));
      line->SetLByName(u"Tab", sessionRow->GetLByName(u"Tab"));
    }
  }
  return flat;
}

}  // namespace

bool IsDigestShaped(AStrView text) {
  if (text.size() != 36) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash ? text[i] != u'-' : !IsLowerHexDigit(text[i])) return false;
  }
  return true;
}

void SaveLoginsTable(TWebContext& context) {
  if (context.CatalogExternalSettings.empty()) {
    LogMessage(kNoSettingsDirectoryMessage);
    return;
  }
  if (context.CatalogExternalSettings.back() != u'/') context.CatalogExternalSettings += u'/';
  try {
    EnsureDirectory(context.CatalogExternalSettings);
  } catch (const Exception& error) {
    LogMessage(error.Message());
    return;
  }
  for (int64_t i = 0; i < context.TableLogins->RowCount(); ++i) {
    ValueTreeRow* row = (*context.TableLogins->rows)[i];
    const AStr password = row->GetSByName(u"Password");
    const AStr trimmed = TrimAll(password);
    if (trimmed.empty() || IsDigestShaped(trimmed)) continue;
    SetCellByName(row, u"Password", PasswordDigest(password));
  }
  SaveStoreTable(context, context.TableLogins, kLoginsFile);
}

void SaveRightsTable(TWebContext& context) {
  if (context.CatalogExternalSettings.empty()) {
    LogMessage(kNoSettingsDirectoryMessage);
    return;
  }
  SaveStoreTable(context, context.TableRights, kRightsFile);
}

void SaveGeneralParametersTable(TWebContext& context) {
  if (context.CatalogExternalSettings.empty()) {
    LogMessage(kNoSettingsDirectoryMessage);
    return;
  }
  SaveStoreTable(context, context.TableGeneralParameters, kGeneralParametersFile);
}

void SaveTypesFilesTable(TWebContext& context) {
  if (context.CatalogExternalSettings.empty()) {
    LogMessage(kNoSettingsDirectoryMessage);
    return;
  }
  SaveStoreTable(context, context.TableTypesFiles, kTypesFilesFile);
}

bool SaveSettingsTables(TWebContext& context) {
  // A store never loaded (no settings directory) has nothing to save.
  if (context.CatalogExternalSettings.empty() || !context.SettingsLoaded()) return true;
  if (!SaveStoreTable(context, context.TableGeneralParameters, kGeneralParametersFile) ||
      !SaveStoreTable(context, context.TableServiceParameters, kServiceParametersFile) ||
      !SaveStoreTable(context, context.TableTypesFiles, kTypesFilesFile)) {
    return false;
  }

  const int64_t limit = MomentSeconds(CurrentMoment()) - kTabRowLifetimeSeconds;
  if (const Map* sessions = context.LoginSessionsCache) {
    for (int64_t i = 0; i < sessions->Count(); ++i) {
      const AStr login = Type64ToStr(sessions->keys->values.GetL(i));
      const ValueTable* table = CachedTableAt(sessions, i);
      // A login whose name cannot be a folder keeps its tables in memory only.
      if (table == nullptr || !IsSafeStoreName(login)) continue;
      // A login without any sessions row has no file.
      ValueTable* flat = table->RowCount() == 0 ? nullptr : FlattenSessionsTable(table, limit);
      const int written = SaveLoginTable(context, flat, login, kSessionsFileName);
      DeleteObject1C(flat);
      if (written == -1) return false;
    }
  }
  if (const Map* variants = context.LoginVariantSettingsCache) {
    for (int64_t i = 0; i < variants->Count(); ++i) {
      const AStr login = Type64ToStr(variants->keys->values.GetL(i));
      const ValueTable* table = CachedTableAt(variants, i);
      if (table == nullptr || !IsSafeStoreName(login)) continue;
      if (SaveLoginTable(context, table, login, kVariantSettingsFileName) == -1) return false;
    }
  }
  return true;
}

int SaveLoginTable(TWebContext& context, const ValueTable* table, AStrView login, AStrView name) {
  const AStr folder = LoginFolderPath(context, login);
  const AStr path = LoginTablePath(context, login, name);
  if (folder.empty() || path.empty()) {
    context.AddMessageRow(UnsafeNameMessage(AStr(login) + u"/" + AStr(name)), u"");
    return -1;
  }
  try {
    EnsureDirectory(folder);
  } catch (const Exception&) {
    return -1;
  }
  if (table != nullptr) {
    if (SaveTableToFile(table, path) == 1) return 1;
    context.AddMessageRow(kCannotWriteMessage + path, u"");
    return -1;
  }
  if (DeleteFileIfExists(path) != -1) return 1;
  context.AddMessageRow(kCannotDeleteMessage + path, u"");
  return -1;
}

ValueTable* LoadLoginTable(TWebContext& context, AStrView login, AStrView name, AStrView columns) {
  ValueTable* table = NewValueTable(columns);
  const AStr path = LoginTablePath(context, login, name);
  if (!path.empty()) LoadTableFromFile(table, path, columns);
  return table;
}

void CloseSettingsStore(TWebContext& context) {
  // The summed lines of the sessions' bounds are written at a stop.
  WriteDueBoundLogs(context, true);
  // The relay site drops every file it holds for this base.
  context.AnswerFiles->Clear();
  for (int64_t i = 0; context.SiteFileCache != nullptr && i < context.SiteFileCache->RowCount();
       ++i) {
    context.AnswerFiles->Add(u"", (*context.SiteFileCache->rows)[i]->GetSByName(u"FileNameOnSite"));
  }
  context.RootFormRow = nullptr;
  context.FormTree->DeleteAllRows();
  context.FormDataTable->DeleteAllRows();
  context.CommandsTable->DeleteAllRows();
  context.LoginSessionsTable = nullptr;
  SaveSettingsTables(context);
  context.FreeCachedTables();
  // Both belong to the served base.
  context.ScriptInterpreter = nullptr;
  context.MainModule = nullptr;
}

}  // namespace kovra
