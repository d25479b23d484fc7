// Minimal stand-in for the module registry and the object presentation of the page builders;
// replaced by those subsystems.
#include "web/registry_standin.h"

#include <map>

#include "runtime/unique_strings.h"

namespace kovra {

namespace {
// Collection name -> objects table (not owned).
std::map<AStr, ValueTable*>& KindTables() {
  static std::map<AStr, ValueTable*> tables;
  return tables;
}
}  // namespace

ValueTable* RegistryGetKindTable(AStrView collection) {
  const auto it = KindTables().find(AStr(collection));
  return it == KindTables().end() ? nullptr : it->second;
}

ValueTreeRow* RegistryFindObjectRow(AStrView collection, AStrView objectName) {
  const ValueTable* table = RegistryGetKindTable(collection);
  return table == nullptr ? nullptr : table->FindRowByS(objectName, names::Name);
}

AStr ObjectPresentation(AStrView collection, AStrView objectName) {
  const ValueTreeRow* row = RegistryFindObjectRow(collection, objectName);
  const AStr presentation = row == nullptr ? AStr() : row->GetSByName(u"Presentation");
  return presentation.empty() ? AStr(objectName) : presentation;
}

void RegistrySetKindTable(AStrView collection, ValueTable* table) {
  if (table == nullptr) {
    KindTables().erase(AStr(collection));
  } else {
    KindTables()[AStr(collection)] = table;
  }
}

}  // namespace kovra
