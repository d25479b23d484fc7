// Accessible objects of rights profiles, the object lists they are chosen from, and the
// per-login sessions and variant-settings tables, each loaded once and cached.
#include "users/accessible_objects.h"

#include "runtime/builtins_strings.h"
#include "runtime/table_file.h"
#include "users/module_registry_standin.h"
#include "users/settings_save.h"
#include "users/settings_store.h"
#include "users/store_names.h"

namespace kovra {

namespace {

// The kinds every object of which a profile with access for new objects may see, with their
// collection names, in the order they are filled.
struct KindCollection {
  const char16_t* kind;
  const char16_t* collection;
};
constexpr KindCollection kFilledKinds[] = {
    {u"Subsystem", u"Subsystems"},
    {u"Dir", u"Directories"},
    {u"Module", u"Modules"},
    {u"Type", u"Types"},
};

// The built-in modules of a 1C base; a null presentation is made from the name.
struct BuiltInModule {
  const char16_t* name;
  const char16_t* presentation;
};
constexpr BuiltInModule kBuiltInModules[] = {
    {u"Users", u"Users"},
    {u"ActiveUsers", u"Active users"},
    {u"EventLog", u"Registration log"},
    {u"FullTextSearch", u"Management full-text search"},
    {u"SettingLogins", nullptr},
    {u"Script", nullptr},
    {u"ConsoleRequest", nullptr},
    {u"CodeConversion", nullptr},
    {u"SearchByFilesConfigurations", nullptr},
};

constexpr char16_t kObjectListColumns[] = u"Name,Presentation,Comment";

ValueTable* CachedTable(const Map* cache, AStrView key) {
  return static_cast<ValueTable*>(cache->GetV(key));
}

// True when the table has a row with that Type and Name, compared as texts.
bool HasObjectRow(const ValueTable* table, AStrView type, AStrView name) {
  for (int64_t i = 0; i < table->RowCount(); ++i) {
    const ValueTreeRow* row = (*table->rows)[i];
    if (row->GetSByName(u"Type") == type && row->GetSByName(u"Name") == name) return true;
  }
  return false;
}

void AppendObjectRow(ValueTable* table, AStrView type, AStrView name, AStrView readOnly) {
  ValueTreeRow* row = AppendTableRow(table);
  row->SetSByName(u"Type", type);
  row->SetSByName(u"Name", name);
  row->SetSByName(u"ReadOnly", readOnly);
}

void AppendListRow(ValueTable* list, AStrView name, AStrView presentation, AStrView comment) {
  ValueTreeRow* row = AppendTableRow(list);
  row->SetSByName(u"Name", name);
  row->SetSByName(u"Presentation", presentation);
  row->SetSByName(u"Comment", comment);
}

// The first top-level row of the registry table whose Name reads the text.
const ValueTreeRow* FindTopRow(const ValueTree* tree, AStrView name) {
  return FindRowByText(tree, u"Name", name);
}

}  // namespace

// ---- Rights profiles. ----

ValueTable* GetRightsAccessibleObjects(SettingsStore& store, AStrView profile) {
  if (!store.SettingsLoaded()) return nullptr;
  AStr name = TrimAll(profile);
  if (name.empty()) name = u"Guest";

  ValueTreeRow* profileRow = FindRowByText(store.TableRights, u"Description", name);
  if (profileRow == nullptr) {
    profileRow = AppendTableRow(store.TableRights);
    profileRow->SetSByName(u"Description", name);
  }
  if (ValueTable* cached = CachedTable(store.RightsObjectsCache, name)) return cached;

  ValueTable* table = NewValueTable(kAccessibleColumns);
  const AStr path = AccessibleObjectsPath(store, name);
  if (!path.empty()) LoadTableFromFile(table, path, kAccessibleColumns);
  store.RightsObjectsCache->SetV(name, table);

  const AStr readOnly = profileRow->GetSByName(u"ReadOnly");
  if (profileRow->GetSByName(kAccessForNewColumn) == u"1" && table->RowCount() == 0) {
    FillAllAccessibleObjects(store, table, readOnly);
  }
  AddSubsystemObjects(store, table, readOnly);
  return table;
}

void SaveAccessibleObjects(SettingsStore& store, const ValueTable* table, AStrView profile) {
  const AStr path = AccessibleObjectsPath(store, profile);
  if (!path.empty()) SaveTableToFile(table, path);
}

void FillAllAccessibleObjects(SettingsStore& store, ValueTable* table, AStrView readOnly) {
  for (const KindCollection& kind : kFilledKinds) {
    ValueTable* objects = TableObjectsOfKind(store, kind.collection);
    for (int64_t i = 0; i < objects->RowCount(); ++i) {
      const AStr name = (*objects->rows)[i]->GetSByName(u"Name");
      if (!HasObjectRow(table, kind.kind, name)) AppendObjectRow(table, kind.kind, name, readOnly);
    }
    DeleteObject1C(objects);
  }
}

void AddSubsystemObjects(SettingsStore& store, ValueTable* table, AStrView readOnly) {
  if (store.ConfigurationCode == u"SAC" || store.ConfigurationCode == u"FLB") return;
  if (table->RowCount() == 0 || ModuleRegistry == nullptr) return;
  const ValueTree* subsystems = ModuleRegistry->GetKindTable(u"Subsystems");
  ValueTable* work = NewValueTable(u"Type,Name,Presentation");
  for (int64_t i = 0; i < table->RowCount(); ++i) {
    const ValueTreeRow* row = (*table->rows)[i];
    if (row->GetSByName(u"Type") != u"Subsystem") continue;
    if (const ValueTreeRow* subsystem = FindTopRow(subsystems, row->GetSByName(u"Name"))) {
      CallFormContent(work, subsystem, 1);
    }
  }
  // Objects met more than once are added once: the check against the table covers both.
  for (int64_t i = 0; i < work->RowCount(); ++i) {
    const ValueTreeRow* object = (*work->rows)[i];
    const AStr type = object->GetSByName(u"Type");
    const AStr name = object->GetSByName(u"Name");
    if (!HasObjectRow(table, type, name)) AppendObjectRow(table, type, name, readOnly);
  }
  DeleteObject1C(work);
}

ValueTable* TableObjectsOfKind(SettingsStore& store, AStrView collectionName) {
  ValueTable* list = NewValueTable(kObjectListColumns);
  if (collectionName == u"Modules" && store.HeaderProg.find(u"1C ") != AStr::npos) {
    for (const BuiltInModule& module : kBuiltInModules) {
      AppendListRow(list, module.name,
                    module.presentation != nullptr ? AStr(module.presentation)
                                                   : PresentationFromName(module.name),
                    u"");
    }
    return list;
  }
  if (collectionName == u"Directories") {
    const ValueTable* directories = store.FileLibraryDirectories;
    for (int64_t i = 0; directories != nullptr && i < directories->RowCount(); ++i) {
      const ValueTreeRow* directory = (*directories->rows)[i];
      const AStr name = directory->GetSByName(u"Name");
      AppendListRow(list, name, PresentationFromName(name), directory->GetSByName(u"Path"));
    }
    return list;
  }
  if (collectionName == u"Types") {
    Array* kinds = GetKindsWithObjects(0);
    for (int64_t i = 0; i < kinds->values.count; ++i) {
      const AStr kind = Type64ToStr(kinds->values.items[i]);
      AppendListRow(list, kind, PresentationFromName(kind), u"");
    }
    FreeArray(kinds);
    return list;
  }
  if (ModuleRegistry == nullptr) return list;
  const bool subsystems = collectionName == u"Subsystems";
  if (subsystems) list->AddMissingColumns(u"IncludeInCommandInterface");
  const ValueTree* objects = ModuleRegistry->GetKindTable(collectionName);
  for (int64_t i = 0; i < objects->RowCount(); ++i) {
    const ValueTreeRow* object = (*objects->rows)[i];
    AppendListRow(list, object->GetSByName(u"Name"), object->GetSByName(u"Presentation"),
                  object->GetSByName(u"Comment"));
    if (subsystems) {
      const bool shown = GetObjectPropertyText(object, u"IncludeInCommandInterface") == u"1";
      (*list->rows)[i]->SetSByName(u"IncludeInCommandInterface", shown ? u"1" : u"");
    }
  }
  return list;
}

// ---- Per-login tables. ----

ValueTable* GetLoginSessionsTable(SettingsStore& store, AStrView login) {
  if (!store.SettingsLoaded()) return nullptr;
  if (ValueTable* cached = CachedTable(store.LoginSessionsCache, login)) return cached;

  ValueTable* sessions = NewValueTable(kSessionsTableColumns);
  ValueTable* flat = LoadLoginTable(store, login, kSessionsFileName, kSavedSessionsColumns);
  const Type64 loaded = CurrentMoment();
  for (int64_t i = 0; i < flat->RowCount(); ++i) {
    const ValueTreeRow* line = (*flat->rows)[i];
    const AStr session = line->GetSByName(u"Session");
    const AStr tab = line->GetSByName(u"Tab");
    ValueTreeRow* group = nullptr;
    for (int64_t k = 0; k < sessions->RowCount() && group == nullptr; ++k) {
      ValueTreeRow* row = (*sessions->rows)[k];
      if (row->GetSByName(u"Session") == session && row->GetSByName(u"Tab") == tab) group = row;
    }
    if (group == nullptr) {
      group = AppendTableRow(sessions);
      group->SetLByName(u"Session", line->GetLByName(u"Session"));
      group->SetLByName(u"Tab", line->GetLByName(u"Tab"));
      group->SetOByName(u"TablePropertiesTab", NewValueTable(kTabPropertiesColumns));
      group->SetLByName(u"MomentChange", loaded);
    }
    auto* properties = static_cast<ValueTable*>(group->GetVByName(u"TablePropertiesTab"));
    AppendTableRow(properties)->CopyCellsFrom(line);
  }
  DeleteObject1C(flat);
  store.LoginSessionsCache->SetV(login, sessions);
  return sessions;
}

ValueTable* GetLoginVariantSettings(SettingsStore& store, AStrView login) {
  if (!store.SettingsLoaded()) return nullptr;
  if (ValueTable* cached = CachedTable(store.LoginVariantSettingsCache, login)) return cached;
  ValueTable* table = LoadLoginTable(store, login, kVariantSettingsFileName, kVariantSettingsColumns);
  store.LoginVariantSettingsCache->SetV(login, table);
  return table;
}

}  // namespace kovra
