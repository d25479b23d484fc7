// Making, copying and removing logins and rights profiles of the settings store.
#include "users/logins_rights.h"

#include "datasource/data_base_server.h"
#include "runtime/builtins_strings.h"
#include "runtime/exception.h"
#include "runtime/file_system.h"
#include "runtime/message_log.h"
#include "runtime/password_digest.h"
#include "runtime/table_file.h"
#include "users/settings_store.h"
#include "users/store_names.h"
#include "web/session_bounds.h"
#include "web/web_context.h"

namespace kovra {

AStr DefaultAdministratorPassword = kDefaultAdministratorPasswordValue;

namespace {

constexpr int kFirstNameNumber = 2;
constexpr int kLastNameNumber = 99;

// The first of base + 2 .. base + 99 that no row of the table bears as Description; base + 99
// when all are taken.
AStr MakeFreeName(const ValueTable* table, AStrView base) {
  for (int n = kFirstNameNumber; n <= kLastNameNumber; ++n) {
    AStr candidate = AStr(base) + IntToString(n);
    if (FindRowByText(table, u"Description", candidate) == nullptr) return candidate;
  }
  return AStr(base) + IntToString(kLastNameNumber);
}

// The name a new login or profile gets: the trimmed name, or a free name made from the base.
AStr ResolveName(const ValueTable* table, AStrView name, AStrView model, AStrView defaultBase) {
  AStr trimmed = TrimAll(name);
  if (!trimmed.empty()) return trimmed;
  return MakeFreeName(table, model.empty() ? defaultBase : model);
}

// Takes the entry of a login or profile out of a cache; its table moves to the retired tables,
// which stay valid (a page may still hold them) until the store frees its caches, and are never
// saved. A retired sessions table no longer counts for the server's budget.
void RetireCachedTable(TWebContext& context, Map* cache, AStrView name) {
  if (cache == nullptr || context.RetiredLoginTables == nullptr) return;
  const int64_t index = cache->IndexOfKey(StoredTextValue(name));
  if (index < 0) return;
  const Type64 table = cache->values->values.GetL(index);
  if (cache == context.LoginSessionsCache) {
    ForgetLoginHolding(context, static_cast<const ValueTable*>(Type64ToObject(table)));
  }
  context.RetiredLoginTables->values.Add(table);
  cache->keys->values.Del(index);
  cache->values->values.Del(index);
}

// Files the cached table of one name under another; whatever the other name held is retired.
void MoveCachedTable(TWebContext& context, Map* cache, AStrView from, AStrView to) {
  if (cache == nullptr) return;
  RetireCachedTable(context, cache, to);
  const int64_t index = cache->IndexOfKey(StoredTextValue(from));
  if (index < 0) return;
  const Type64 table = cache->values->values.GetL(index);
  cache->keys->values.Del(index);
  cache->values->values.Del(index);
  cache->SetLByKey(StoredTextValue(to), table);
}

// The sessions of the served base logged in under the login: ended (an empty new name) or moved
// to the new name.
void MoveServedSessions(AStrView login, AStrView newName) {
  if (ServedBase == nullptr) return;
  auto& sessions = ServedBase->SessionLogins;
  for (auto at = sessions.begin(); at != sessions.end();) {
    if (at->second != login) {
      ++at;
    } else if (newName.empty()) {
      at = sessions.erase(at);
    } else {
      at->second = AStr(newName);
      ++at;
    }
  }
}

void RefuseUnsafeName(AStrView name) {
  if (!IsSafeStoreName(name)) throw Exception(UnsafeNameMessage(name));
}

}  // namespace

ValueTreeRow* CreateLogin(TWebContext& context, AStrView name, AStrView includ, AStrView model) {
  const AStr login = ResolveName(context.TableLogins, name, model, u"Login");
  if (ValueTreeRow* existing = FindRowByText(context.TableLogins, u"Description", login)) {
    return existing;
  }
  RefuseUnsafeName(login);
  ValueTreeRow* row = AppendTableRow(context.TableLogins);
  SetCellByName(row, u"Description", login);
  SetCellByName(row, u"Includ", includ);
  if (login == u"Administrator") {
    SetCellByName(row, u"Password", PasswordDigest(DefaultAdministratorPassword));
    SetCellByName(row, u"Properties", u"ShowNames=1");
  }
  if (!model.empty()) {
    if (const ValueTreeRow* source = FindRowByText(context.TableLogins, u"Description", model)) {
      row->CopyCellsFrom(source);
      SetCellByName(row, u"Description", login);
      SetCellByName(row, u"Password", u"");
    }
  }
  return row;
}

ValueTreeRow* CreateRightsProfile(TWebContext& context, AStrView name, AStrView model) {
  const AStr profile = ResolveName(context.TableRights, name, model, u"Browse");
  if (ValueTreeRow* existing = FindRowByText(context.TableRights, u"Description", profile)) {
    return existing;
  }
  RefuseUnsafeName(profile);
  ValueTreeRow* row = AppendTableRow(context.TableRights);
  SetCellByName(row, u"Description", profile);
  SetCellByName(row, kAccessForNewColumn, u"");
  SetCellByName(row, u"ReadOnly", u"1");
  // Objects cached or filed under the name belong to no profile of this store: a profile removed
  // before, or a file left by hand. The new profile has only what it is given.
  RetireCachedTable(context, context.RightsObjectsCache, profile);
  const ValueTreeRow* source =
      model.empty() ? nullptr : FindRowByText(context.TableRights, u"Description", model);
  if (source == nullptr) {
    const AStr objectsFile = AccessibleObjectsPath(context, profile);
    if (!objectsFile.empty()) DeleteFileIfExists(objectsFile);
    return row;
  }
  const AStr modelName = source->GetSByName(u"Description");
  row->CopyCellsFrom(source);
  SetCellByName(row, u"Description", profile);
  CopyAccessibleObjectsFile(context, modelName, profile);
  return row;
}

void CopyAccessibleObjectsFile(TWebContext& context, AStrView fromProfile, AStrView toProfile) {
  const AStr source = AccessibleObjectsPath(context, fromProfile);
  const AStr target = AccessibleObjectsPath(context, toProfile);
  if (source.empty() || target.empty() || source == target) return;
  if (!FileExists(source)) {
    // The copy of no objects is no objects: a file left under the target's name goes.
    DeleteFileIfExists(target);
    return;
  }
  // Read and written whole like every table file of the store, so the copy is never half a file.
  ValueTable* table = NewValueTable(u"");
  LoadTableFromFile(table, source, kAccessibleColumns);
  SaveTableToFile(table, target);
  DeleteObject1C(table);
}

bool RemoveLogin(TWebContext& context, AStrView name) {
  if (name.empty() || name == u"Administrator") return false;
  ValueTreeRow* row = FindRowByText(context.TableLogins, u"Description", name);
  if (row == nullptr) return false;
  // Everything of the login goes: its tables, favourites, form settings and history, so that a
  // login made later under the name sees none of it. Links inside are removed as links.
  const AStr folder = LoginFolderPath(context, name);
  if (!folder.empty()) DeletePathQuietly(folder);
  context.TableLogins->DeleteRow(row->index);
  // The removed login's sessions and variants are not written back by later saves.
  RetireCachedTable(context, context.LoginSessionsCache, name);
  RetireCachedTable(context, context.LoginVariantSettingsCache, name);
  MoveServedSessions(name, u"");
  return true;
}

void RenameLogin(TWebContext& context, ValueTreeRow* row, AStrView newName) {
  const AStr old = row->GetSByName(u"Description");
  SetCellByName(row, u"Description", newName);
  if (old == newName) return;
  const AStr from = LoginFolderPath(context, old);
  const AStr to = LoginFolderPath(context, newName);
  if (!from.empty() && !to.empty()) {
    // A folder under the new name belongs to no login of the store (one removed by hand, or by
    // an older program): it must not mix with this login's.
    DeletePathQuietly(to);
    if (DirectoryExists(from) && !RenameFileTo(from, to)) {
      LogMessageDetail(u"Error! The folder of the login cannot be renamed", from);
    }
  }
  MoveCachedTable(context, context.LoginSessionsCache, old, newName);
  MoveCachedTable(context, context.LoginVariantSettingsCache, old, newName);
  MoveServedSessions(old, newName);
  for (TWebContext::LongTextOwner& owner : context.LongTextOwners) {
    if (owner.login == old) owner.login = AStr(newName);
  }
  if (context.CurrrentLogin == old) context.CurrrentLogin = AStr(newName);
}

int RemoveRightsProfile(TWebContext& context, AStrView name) {
  if (name.empty() || name == u"Administrator" || name == u"Browse" || name == u"Guest") return 0;
  if (FindRowByText(context.TableLogins, u"Rights", name) != nullptr) return -1;
  ValueTreeRow* row = FindRowByText(context.TableRights, u"Description", name);
  if (row == nullptr) return 0;
  context.TableRights->DeleteRow(row->index);
  // The objects go with the profile, on disk and in memory, so that a profile made later under
  // the same name does not inherit them.
  const AStr objectsFile = AccessibleObjectsPath(context, name);
  if (!objectsFile.empty()) DeleteFileIfExists(objectsFile);
  RetireCachedTable(context, context.RightsObjectsCache, name);
  return 1;
}

int RenameRightsProfile(TWebContext& context, ValueTreeRow* row, AStrView newName) {
  const AStr old = row->GetSByName(u"Description");
  SetCellByName(row, u"Description", newName);
  if (old == newName) return 0;
  CopyAccessibleObjectsFile(context, old, newName);
  const AStr oldFile = AccessibleObjectsPath(context, old);
  if (!oldFile.empty()) DeleteFileIfExists(oldFile);
  // The new name loads the moved file when first asked; the old name keeps nothing.
  RetireCachedTable(context, context.RightsObjectsCache, old);
  RetireCachedTable(context, context.RightsObjectsCache, newName);
  int moved = 0;
  for (int64_t i = 0; i < context.TableLogins->RowCount(); ++i) {
    ValueTreeRow* login = (*context.TableLogins->rows)[static_cast<size_t>(i)];
    if (login->GetSByName(u"Rights") != old) continue;
    SetCellByName(login, u"Rights", newName);
    ++moved;
  }
  return moved;
}

}  // namespace kovra
