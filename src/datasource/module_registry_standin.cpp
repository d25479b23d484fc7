// Minimal stand-in for the module registry; replaced by the data-source subsystem.
#include "datasource/module_registry_standin.h"

#include "runtime/builtins_strings.h"
#include "runtime/text_helpers.h"
#include "runtime/unique_strings.h"
#include "users/settings_store.h"

namespace kovra {

// Keeps one objects tree per metadata collection and answers lookups by collection and object
// name. The free functions read the process-wide pointer below and give an empty or null result
// while it is null. GetKindTable and SetCollectionKind make a missing entry, while FindKindTable,
// and with it the Registry lookups and ObjectPresentation, leaves the registry as it is.
// CallFormContent works on an object row alone and needs no registry.
TModuleRegistry* ModuleRegistry = nullptr;

TModuleRegistry::~TModuleRegistry() {
  // The trees are held as raw pointers, so a table handed out earlier must not be used once the
  // registry is gone.
  for (KindEntry& entry : kinds_) DeleteObject1C(entry.table);
}

// The reference points into the vector and holds only until the next new collection is added; the
// table pointer inside the entry outlives such growth.
TModuleRegistry::KindEntry& TModuleRegistry::Entry(AStrView collectionName) {
  for (KindEntry& entry : kinds_) {
    if (entry.collection == collectionName) return entry;
  }
  kinds_.push_back(KindEntry{AStr(collectionName), AStr(), NewValueTree(kRegistryKindColumns)});
  return kinds_.back();
}

ValueTree* TModuleRegistry::GetKindTable(AStrView collectionName) {
  return Entry(collectionName).table;
}

void TModuleRegistry::SetCollectionKind(AStrView collectionName, AStrView kind) {
  Entry(collectionName).kind = AStr(kind);
}

Array* GetKindsWithObjects(int flag) {
  Array* kinds = NewArray();
  if (ModuleRegistry == nullptr) return kinds;
  for (const TModuleRegistry::KindEntry& entry : ModuleRegistry->Kinds()) {
    // A collection is skipped until SetCollectionKind has named its kind, even when its table has
    // rows.
    if (entry.kind.empty() || entry.table->RowCount() == 0) continue;
    if (flag == 0 && (entry.kind == u"Subsystem" || entry.kind == u"Module")) continue;
    kinds->AddS(entry.kind);
  }
  return kinds;
}

namespace {

// With "Catalog.Goods, Catalog.Goods,Report.Sales" the blanks are trimmed and the repeat is
// dropped, which leaves two rows: Catalog with Goods, and Report with Sales.
void AppendContent(ValueTable* workTable, const ValueTreeRow* row, std::vector<AStr>& seen) {
  std::vector<AStr> items;
  SplitToList(row->GetSByName(u"Content"), u",", items);
  for (const AStr& item : items) {
    const AStr object = TrimAll(item);
    if (object.empty()) continue;
    bool known = false;
    for (const AStr& done : seen) known = known || done == object;
    if (known) continue;
    seen.push_back(object);
    ValueTreeRow* added = AppendTableRow(workTable);
    SetCellByName(added, u"Type", TextBefore(object, u"."));
    SetCellByName(added, u"Name", TextAfter(object, u"."));
    SetCellByName(added, u"Presentation", TextAfter(object, u"."));
  }
}

}  // namespace

void CallFormContent(ValueTable* workTable, const ValueTreeRow* objectRow, int level) {
  if (workTable->ColumnCount() == 0) workTable->AddMissingColumns(u"Type,Name,Presentation");
  // Shared by the calls below, so an object listed by both the subsystem and a nested one gets a
  // single row; rows that were in the table before this call are not compared.
  std::vector<AStr> seen;
  AppendContent(workTable, objectRow, seen);
  if (level != 1) return;
  for (int64_t i = 0; i < objectRow->RowCount(); ++i) {
    const ValueTreeRow* group = (*objectRow->rows)[i];
    // Only the Content of rows directly under "Subsystems" is read; deeper levels are not walked.
    if (group->GetSByName(u"Name") != u"Subsystems") continue;
    for (int64_t j = 0; j < group->RowCount(); ++j) {
      AppendContent(workTable, (*group->rows)[j], seen);
    }
  }
}

AStr GetObjectPropertyText(const ValueTreeRow* objectRow, AStrView property) {
  return objectRow == nullptr ? AStr() : objectRow->GetSByName(property);
}

ValueTree* TModuleRegistry::FindKindTable(AStrView collectionName) const {
  for (const KindEntry& entry : kinds_) {
    if (entry.collection == collectionName) return entry.table;
  }
  return nullptr;
}

ValueTable* RegistryGetKindTable(AStrView collection) {
  return ModuleRegistry == nullptr ? nullptr : ModuleRegistry->FindKindTable(collection);
}

ValueTreeRow* RegistryFindObjectRow(AStrView collection, AStrView objectName) {
  const ValueTable* table = RegistryGetKindTable(collection);
  return table == nullptr ? nullptr : table->FindRowByS(objectName, names::Name);
}

AStr ObjectPresentation(AStrView collection, AStrView objectName) {
  const ValueTreeRow* row = RegistryFindObjectRow(collection, objectName);
  const AStr presentation = row == nullptr ? AStr() : row->GetSByName(u"Presentation");
  // An unknown object and an empty Presentation cell end the same way, with the name as it was
  // given.
  return presentation.empty() ? AStr(objectName) : presentation;
}

}  // namespace kovra
