// Minimal stand-in for the module registry and the object presentation of the page builders;
// replaced by those subsystems. It keeps, per collection name, an objects table registered by
// its owner (columns Name, Presentation, Comment), which is all the page helpers read.
#pragma once
#include "runtime/astr.h"
#include "runtime/collections.h"

namespace kovra {

// The objects table of a collection ("Catalogs", ...); null when none is registered.
ValueTable* RegistryGetKindTable(AStrView collection);
// The row of the collection's table whose Name is the object name; null when none.
ValueTreeRow* RegistryFindObjectRow(AStrView collection, AStrView objectName);
// The presentation of an object: its Presentation cell when filled, else its name.
AStr ObjectPresentation(AStrView collection, AStrView objectName);
// Registers (or, with null, forgets) the objects table of a collection; the caller keeps
// ownership of the table.
void RegistrySetKindTable(AStrView collection, ValueTable* table);

}  // namespace kovra
