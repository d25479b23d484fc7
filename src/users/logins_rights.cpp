// Making, copying and removing logins and rights profiles of the settings store.
#include "users/logins_rights.h"

#include "runtime/builtins_strings.h"
#include "runtime/exception.h"
#include "runtime/file_system.h"
#include "runtime/password_digest.h"
#include "runtime/table_file.h"
#include "users/settings_store.h"
#include "users/store_names.h"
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

// Takes the login's entry out of a cache; its table moves to the retired tables, which stay
// valid (a page may still hold them) until the store frees its caches, and are never saved.
void RetireCachedTable(TWebContext& context, Map* cache, AStrView login) {
  if (cache == nullptr || context.RetiredLoginTables == nullptr) return;
  const int64_t index = cache->IndexOfKey(StoredTextValue(login));
  if (index < 0) return;
  context.RetiredLoginTables->values.Add(cache->values->values.GetL(index));
  cache->keys->values.Del(index);
  cache->values->values.Del(index);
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
  if (!model.empty()) {
    if (const ValueTreeRow* source = FindRowByText(context.TableRights, u"Description", model)) {
      const AStr modelName = source->GetSByName(u"Description");
      row->CopyCellsFrom(source);
      SetCellByName(row, u"Description", profile);
      CopyAccessibleObjectsFile(context, modelName, profile);
    }
  }
  return row;
}

void CopyAccessibleObjectsFile(TWebContext& context, AStrView fromProfile, AStrView toProfile) {
  const AStr source = AccessibleObjectsPath(context, fromProfile);
  const AStr target = AccessibleObjectsPath(context, toProfile);
  if (source.empty() || target.empty() || source == target || !FileExists(source)) return;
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
  const AStr folder = LoginFolderPath(context, name);
  if (!folder.empty()) {
    StringList files;
    ListFolderFilesByExtension(folder, u".sft", files);
    for (const AStr& file : files) DeleteFileIfExists(folder + u"/" + file);
  }
  context.TableLogins->DeleteRow(row->index);
  // The removed login's sessions and variants are not written back by later saves.
  RetireCachedTable(context, context.LoginSessionsCache, name);
  RetireCachedTable(context, context.LoginVariantSettingsCache, name);
  return true;
}

int RemoveRightsProfile(TWebContext& context, AStrView name) {
  if (name.empty() || name == u"Administrator" || name == u"Browse" || name == u"Guest") return 0;
  if (FindRowByText(context.TableLogins, u"Rights", name) != nullptr) return -1;
  ValueTreeRow* row = FindRowByText(context.TableRights, u"Description", name);
  if (row == nullptr) return 0;
  context.TableRights->DeleteRow(row->index);
  // The objects go with the profile, so that a profile made later under the same name does not
  // inherit them.
  const AStr objectsFile = AccessibleObjectsPath(context, name);
  if (!objectsFile.empty()) DeleteFileIfExists(objectsFile);
  return 1;
}

}  // namespace kovra
