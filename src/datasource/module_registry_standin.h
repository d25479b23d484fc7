// Minimal stand-in for the module registry; replaced by the data-source subsystem.
// It offers only what the settings store and the page helpers ask of the registry: the objects table of a metadata
// collection, the kinds that have objects, and the content of a subsystem. Object rows keep
// their properties as plain columns: "Content" holds the subsystem's objects as a comma list of
// kind + "." + name, and nested subsystems stand under a child row named "Subsystems".
#pragma once
#include <vector>

#include "runtime/astr.h"
#include "runtime/collections.h"

namespace kovra {

// Columns of the stand-in's objects tables.
inline constexpr char16_t kRegistryKindColumns[] =
    u"Name,Presentation,Synonym,Comment,Content,IncludeInCommandInterface";

class TModuleRegistry {
 public:
  TModuleRegistry() = default;
  ~TModuleRegistry();
  TModuleRegistry(const TModuleRegistry&) = delete;
  TModuleRegistry& operator=(const TModuleRegistry&) = delete;

  // The objects tree of a collection ("Catalogs", "Subsystems", ...), owned by the registry; an
  // unknown collection gets an empty entry first.
  ValueTree* GetKindTable(AStrView collectionName);
  // The objects tree of a collection, or null when the registry has no such collection.
  ValueTree* FindKindTable(AStrView collectionName) const;
  // Stand-in only: the kind name of a collection ("Catalog" for "Catalogs"), so that
  // GetKindsWithObjects can name it. Makes the entry when missing.
  void SetCollectionKind(AStrView collectionName, AStrView kind);

  struct KindEntry {
    AStr collection;
    AStr kind;
    ValueTree* table = nullptr;
  };
  const std::vector<KindEntry>& Kinds() const { return kinds_; }

 private:
  KindEntry& Entry(AStrView collectionName);
  std::vector<KindEntry> kinds_;
};

// The process-wide registry; null when none is made.
extern TModuleRegistry* ModuleRegistry;

// A new Array (owned by the caller) of the kind names that have objects, in the registry's
// order; flag 1 includes "Subsystem" and "Module", flag 0 leaves them out.
Array* GetKindsWithObjects(int flag);
// Appends to the work table (giving it "Type,Name,Presentation" when it has no columns) one row
// per object of the row's "Content", each object once per call; level 1 also takes the content
// of the directly nested subsystems.
void CallFormContent(ValueTable* workTable, const ValueTreeRow* objectRow, int level);
// A property of an object row as text; "" when absent.
AStr GetObjectPropertyText(const ValueTreeRow* objectRow, AStrView property);

// What the page helpers read: the objects table of a collection ("Catalogs", ...) of the
// process-wide registry, null when there is no registry or no such collection; the row of an
// object by name; and an object's presentation (its Presentation cell when filled, else its name).
ValueTable* RegistryGetKindTable(AStrView collection);
ValueTreeRow* RegistryFindObjectRow(AStrView collection, AStrView objectName);
AStr ObjectPresentation(AStrView collection, AStrView objectName);

}  // namespace kovra
