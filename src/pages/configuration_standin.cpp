// Minimal stand-in for the pages' reading of the served configuration; replaced by the
// data-source and configuration-reading subsystems.
#include "pages/configuration_standin.h"

#include <map>

#include "datasource/module_registry_standin.h"
#include "runtime/str_to_number.h"
#include "runtime/unique_strings.h"
#include "web/session_tab_store.h"

namespace kovra::registry_standin {

namespace {

// One map serves the whole process, built on the first call. It is returned by reference, so
// SetRootProperty and ClearRootProperties change the same entries RootProperty reads.
std::map<AStr, AStr>& RootProperties() {
  static std::map<AStr, AStr> properties;
  return properties;
}

}  // namespace

AStr ObjectPropertyText(const ValueTreeRow* objectRow, AStrView property) {
  if (objectRow == nullptr) return AStr();
  AStr text = objectRow->GetSByName(property);
  // Only "Presentation" has a fallback: a row with an empty Synonym and the Name "Goods" yields
  // "Goods", while an empty "Comment" stays empty.
  if (property == u"Presentation") {
    if (text.empty()) text = objectRow->GetSByName(u"Synonym");
    if (text.empty()) text = objectRow->GetSByName(u"Name");
  }
  return text;
}

int64_t ObjectPropertyValue(const ValueTreeRow* objectRow, AStrView property) {
  return objectRow == nullptr ? 0 : StrToNumber(objectRow->GetSByName(property));
}

int64_t CountRowsWithName(const ValueTreeRow* row, AStrView name) {
  int64_t count = 0;
  // The null test stands in the loop condition, so a null row counts as one without children and
  // gives 0.
  for (int64_t i = 0; row != nullptr && i < row->RowCount(); ++i) {
    if ((*row->rows)[static_cast<size_t>(i)]->GetSByName(u"Name") == name) ++count;
  }
  return count;
}

std::vector<const ValueTreeRow*> ChildRowsOfName(const ValueTreeRow* row, AStrView name) {
  std::vector<const ValueTreeRow*> children;
  for (int64_t i = 0; row != nullptr && i < row->RowCount(); ++i) {
    const ValueTreeRow* group = (*row->rows)[static_cast<size_t>(i)];
    // Children of several groups with the same name are joined in row order. The pointers still
    // belong to the tree and hold only as long as its rows do.
    if (group->GetSByName(u"Name") != name) continue;
    for (int64_t j = 0; j < group->RowCount(); ++j) {
      children.push_back((*group->rows)[static_cast<size_t>(j)]);
    }
  }
  return children;
}

const ValueTreeRow* FindObjectRow(AStrView collection, AStrView name) {
  const ValueTable* table = RegistryGetKindTable(collection);
  Type64 wanted = 0;
  // The row is looked up by a key, not by comparing texts, so a name without a key ends here with
  // null, as a missing table does.
  if (table == nullptr || !LookupTextValue(name, wanted)) return nullptr;
  return table->FirstRowByKey(names::Name, wanted);
}

void SetRootProperty(AStrView name, AStrView value) { RootProperties()[AStr(name)] = AStr(value); }

AStr RootProperty(AStrView name) {
  // Looked up with find because operator[] would insert an empty entry for every unknown name
  // asked for.
  const auto found = RootProperties().find(AStr(name));
  return found == RootProperties().end() ? AStr() : found->second;
}

void ClearRootProperties() { RootProperties().clear(); }

AStr ConfigurationSynonym() {
  const AStr synonym = RootProperty(u"Synonym");
  return synonym.empty() ? RootProperty(u"Name") : synonym;
}

AStr ConfigurationVersion() { return RootProperty(u"Version"); }

}  // namespace kovra::registry_standin
