// Accessible objects of rights profiles, the object lists they are chosen from, and the
// per-login sessions and variant-settings tables, each loaded once and cached.
#include "users/accessible_objects.h"

#include <map>
#include <utility>

#include "datasource/module_registry.h"
#include "datasource/module_runner.h"
#include "runtime/builtins_strings.h"
#include "runtime/table_file.h"
#include "runtime/unique_strings.h"
#include "users/settings_save.h"
#include "users/settings_store.h"
#include "users/store_names.h"
#include "web/page_helpers.h"
#include "web/session_bounds.h"
#include "web/session_tab_store.h"
#include "web/web_context.h"

namespace kovra {

namespace {

// The kinds every object of which a profile with access for new objects may see, in the order
// they are filled.
constexpr const char16_t* kFilledKinds[] = {u"Subsystem", u"Dir", u"Module", u"Type"};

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

// True when the table has a row with that Type and Name, compared as texts.
bool HasObjectRow(const ValueTable* table, AStrView type, AStrView name) {
  // A walk over all rows on every call, so filling a table costs the product of its rows and the
  // objects offered.
  for (int64_t i = 0; i < table->RowCount(); ++i) {
    const ValueTreeRow* row = (*table->rows)[i];
    if (row->GetSByName(u"Type") == type && row->GetSByName(u"Name") == name) return true;
  }
  return false;
}

// Does not look for duplicates itself; both callers ask HasObjectRow first. Only three columns are
// written.
void AppendObjectRow(ValueTable* table, AStrView type, AStrView name, AStrView readOnly) {
  ValueTreeRow* row = AppendTableRow(table);
  SetCellByName(row, u"Type", type);
  SetCellByName(row, u"Name", name);
  SetCellByName(row, u"ReadOnly", readOnly);
}

void AppendListRow(ValueTable* list, AStrView name, AStrView presentation, AStrView comment) {
  ValueTreeRow* row = AppendTableRow(list);
  SetCellByName(row, u"Name", name);
  SetCellByName(row, u"Presentation", presentation);
  SetCellByName(row, u"Comment", comment);
}

// The first top-level row of the registry table whose Name reads the text.
const ValueTreeRow* FindTopRow(const ValueTree* tree, AStrView name) {
  return FindRowByText(tree, u"Name", name);
}

}  // namespace

// ---- Rights profiles. ----

ValueTable* GetRightsAccessibleObjects(TWebContext& context, AStrView profile) {
  if (!context.SettingsLoaded()) return nullptr;
  // The trimmed name is also the cache key and the name for the file path, so " Admin " and
  // "Admin" share one table, and blank text shares that of "Guest".
  AStr name = TrimAll(profile);
  if (name.empty()) name = u"Guest";

  // Done before the cache is asked, so the profile has its row in TableRights even when its
  // objects are already cached.
  ValueTreeRow* profileRow = FindRowByText(context.TableRights, u"Description", name);
  if (profileRow == nullptr) {
    profileRow = AppendTableRow(context.TableRights);
    SetCellByName(profileRow, u"Description", name);
  }
  // A hit returns here, so the filling below happens once per cached table; objects that appear
  // later are not added to it.
  if (ValueTable* cached = CachedTable(context.RightsObjectsCache, name)) return cached;

  ValueTable* table = NewValueTable(kAccessibleColumns);
  const AStr path = AccessibleObjectsPath(context, name);
  // With an empty path the table stays without rows but is still cached and filled like the
  // others.
  if (!path.empty()) LoadTableFromFile(table, path, kAccessibleColumns);
  CacheTable(context.RightsObjectsCache, name, table);

  const AStr readOnly = profileRow->GetSByName(u"ReadOnly");
  // Only a table without rows is filled: a profile with even one stored object keeps its own
  // choice. A profile row just added above has no flag set, so it is not filled either.
  if (profileRow->GetSByName(kAccessForNewColumn) == u"1" && table->RowCount() == 0) {
    FillAllAccessibleObjects(context, table, readOnly);
  }
  // Comes last because it starts from the Subsystem rows, whether they were loaded or just filled
  // in.
  AddSubsystemObjects(context, table, readOnly);
  return table;
}

void SaveAccessibleObjects(TWebContext& context, const ValueTable* table, AStrView profile) {
  // The profile goes on as given, without the trimming and the "Guest" default of
  // GetRightsAccessibleObjects, so pass the final name. Rows added by filling are saved like
  // chosen ones, and on the next load they keep the table from being filled again.
  const AStr path = AccessibleObjectsPath(context, profile);
  if (!path.empty()) SaveTableToFile(table, path);
}

void FillAllAccessibleObjects(TWebContext& context, ValueTable* table, AStrView readOnly) {
  for (const char16_t* kind : kFilledKinds) {
    // The list is asked for by collection name, while the rows added below carry the kind itself,
    // such as "Dir", in Type.
    ValueTable* objects = TableObjectsOfKind(context, KindToCollectionName(kind));
    for (int64_t i = 0; i < objects->RowCount(); ++i) {
      const AStr name = (*objects->rows)[i]->GetSByName(u"Name");
      // Type and Name together make an object: a Dir and a Module of the same name get a row each,
      // and rows already present keep their ReadOnly.
      if (!HasObjectRow(table, kind, name)) AppendObjectRow(table, kind, name, readOnly);
    }
    DeleteObject1C(objects);
  }
}

void AddSubsystemObjects(TWebContext& context, ValueTable* table, AStrView readOnly) {
  if (context.ConfigurationCode == u"SAC" || context.ConfigurationCode == u"FLB") return;
  if (table->RowCount() == 0 || ModuleRegistry == nullptr) return;
  const ValueTree* subsystems = ModuleRegistry->GetKindTable(u"Subsystems");
  // The contents are gathered apart and added after the walk. Appending to the table while walking
  // it would make the loop reach the new Subsystem rows and expand them too, level after level.
  ValueTable* work = NewValueTable(u"Type,Name,Presentation");
  for (int64_t i = 0; i < table->RowCount(); ++i) {
    const ValueTreeRow* row = (*table->rows)[i];
    if (row->GetSByName(u"Type") != u"Subsystem") continue;
    // A subsystem that is not a top-level row of the registry table adds nothing; its own row
    // stays in the table.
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

ValueTable* TableObjectsOfKind(TWebContext& context, AStrView collectionName) {
  ValueTable* list = NewValueTable(kObjectListColumns);
  // The built-in list replaces the registry's modules only when the program header contains "1C ";
  // otherwise "Modules" goes on to the registry below. This and the next two branches work without
  // a registry.
  if (collectionName == u"Modules" && context.HeaderProg.find(u"1C ") != AStr::npos) {
    for (const BuiltInModule& module : kBuiltInModules) {
      AppendListRow(list, module.name,
                    module.presentation != nullptr ? AStr(module.presentation)
                                                   : PresentationFromName(module.name),
                    u"");
    }
    return list;
  }
  if (collectionName == u"Directories") {
    const ValueTable* directories = context.FileLibraryDirectories;
    // Without a directories table the loop does not run and the list comes back empty. The
    // directory's path serves as the comment.
    for (int64_t i = 0; directories != nullptr && i < directories->RowCount(); ++i) {
      const ValueTreeRow* directory = (*directories->rows)[i];
      const AStr name = directory->GetSByName(u"Name");
      AppendListRow(list, name, PresentationFromName(name), directory->GetSByName(u"Path"));
    }
    return list;
  }
  if (collectionName == u"Types") {
    // The array is this function's to free; the kinds are turned into texts before that.
    Array* kinds = GetKindsWithObjects(0);
    for (int64_t i = 0; i < kinds->values.count; ++i) {
      const AStr kind = Type64ToStr(kinds->values.items[i]);
      AppendListRow(list, kind, PresentationFromName(kind), u"");
    }
    FreeArray(kinds);
    return list;
  }
  // Gives an empty list, not null, so callers such as FillAllAccessibleObjects can walk and free
  // the result without a check.
  if (ModuleRegistry == nullptr) return list;
  const bool subsystems = collectionName == u"Subsystems";
  // The extra column is added before any row, so that each row has the cell written in the loop.
  if (subsystems) list->AddMissingColumns(u"IncludeInCommandInterface");
  const ValueTree* objects = ModuleRegistry->GetKindTable(collectionName);
  for (int64_t i = 0; i < objects->RowCount(); ++i) {
    const ValueTreeRow* object = (*objects->rows)[i];
    AppendListRow(list, object->GetSByName(u"Name"), object->GetSByName(u"Presentation"),
                  object->GetSByName(u"Comment"));
    if (subsystems) {
      const bool shown = GetObjectPropertyText(object, u"IncludeInCommandInterface") == u"1";
      // Index i fits both tables because the list starts empty and gets exactly one row per
      // object. Skipping an object in this loop would put the flag on the wrong row.
      SetCellByName((*list->rows)[i], u"IncludeInCommandInterface", shown ? u"1" : u"");
    }
  }
  return list;
}

// ---- Per-login tables. ----

ValueTable* GetLoginSessionsTable(TWebContext& context, AStrView login) {
  if (!context.SettingsLoaded()) return nullptr;
  if (ValueTable* cached = CachedTable(context.LoginSessionsCache, login)) return cached;

  ValueTable* sessions = NewSessionsTable();
  // The file holds one line per property, with Session and Tab repeated on each. Lines (S1,T1,a),
  // (S1,T2,b), (S1,T1,c) become two rows: S1,T1 with a and c, then S1,T2 with b.
  ValueTable* flat = LoadLoginTable(context, login, kSessionsFileName, kSavedSessionsColumns);
  // Taken once before the loop, so all groups of this load carry the same MomentChange.
  const Type64 loaded = CurrentMoment();
  // The (Session, Tab) texts of the groups made so far, so that each line finds its group
  // without a walk over the groups.
  std::map<std::pair<AStr, AStr>, ValueTreeRow*> groups;
  for (int64_t i = 0; i < flat->RowCount(); ++i) {
    const ValueTreeRow* line = (*flat->rows)[i];
    const AStr session = line->GetSByName(u"Session");
    const AStr tab = line->GetSByName(u"Tab");
    // A new key puts a null pointer in the map, and the reference lets the assignment below store
    // the new row there. With a plain copy of the pointer, each line would start its own group.
    ValueTreeRow*& group = groups[{session, tab}];
    if (group == nullptr) {
      group = AppendTableRow(sessions);
      group->SetLByName(u"Session", line->GetLByName(u"Session"));
      group->SetLByName(u"Tab", line->GetLByName(u"Tab"));
      // The properties table has to be in place before RowPropertiesTable is asked for it below,
      // for the group's first line as for the later ones.
      group->SetO(names::TablePropertiesTab, NewTabPropertiesTable());
      group->SetLByName(u"MomentChange", loaded);
    }
    ValueTreeRow* property = AppendTableRow(RowPropertiesTable(group));
    property->CopyCellsFrom(line);
    // Marked after the copy, so the cells taken from the line can't overwrite the mark.
    if (line->GetSByName(u"Posted") == u"1") MarkPostedRow(property, true);
  }
  // The lines die with the flat table; the groups hold copies of their cells, not pointers to
  // them.
  DeleteObject1C(flat);
  CacheTable(context.LoginSessionsCache, login, sessions);
  // What the loaded sessions hold is counted before any question of them.
  CountLoginSessions(context, sessions);
  return sessions;
}

ValueTable* GetLoginVariantSettings(TWebContext& context, AStrView login) {
  if (!context.SettingsLoaded()) return nullptr;
  // The login is the key as given, without trimming. The file is read only on a miss, and the
  // table is cached even when it has no rows.
  if (ValueTable* cached = CachedTable(context.LoginVariantSettingsCache, login)) return cached;
  ValueTable* table =
      LoadLoginTable(context, login, kVariantSettingsFileName, kVariantSettingsColumns);
  CacheTable(context.LoginVariantSettingsCache, login, table);
  return table;
}

}  // namespace kovra
