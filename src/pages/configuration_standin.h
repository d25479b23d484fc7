// Minimal stand-in for what the pages read of the served configuration beyond the module
// registry stand-in (datasource/module_registry_standin.h); replaced by the data-source and
// configuration-reading subsystems. Object rows of the registry stand-in keep their properties
// as plain columns, and nested subsystems stand under a child row named "Subsystems". The
// configuration's root properties ("Name", "Synonym", "Version") are kept here.
#pragma once
#include <cstdint>
#include <vector>

#include "runtime/astr.h"
#include "runtime/collections.h"

namespace kovra::registry_standin {

// A property of an object row as text; "Presentation" falls back to "Synonym", then to "Name".
// "" for a missing row or property.
AStr ObjectPropertyText(const ValueTreeRow* objectRow, AStrView property);
// A property of an object row as a number (IncludeInCommandInterface: 1 shown in the command
// interface); 0 when absent or no number.
int64_t ObjectPropertyValue(const ValueTreeRow* objectRow, AStrView property);
// The number of child rows of the row whose Name is the name.
int64_t CountRowsWithName(const ValueTreeRow* row, AStrView name);
// The children of the row's child rows named so (the nested subsystems under "Subsystems").
std::vector<const ValueTreeRow*> ChildRowsOfName(const ValueTreeRow* row, AStrView name);
// The top-level row of the registry's collection with that Name; null when none (or no
// registry).
const ValueTreeRow* FindObjectRow(AStrView collection, AStrView name);

// The configuration's root properties.
void SetRootProperty(AStrView name, AStrView value);
AStr RootProperty(AStrView name);
void ClearRootProperties();
// The configuration's Synonym, or its Name when the Synonym is empty.
AStr ConfigurationSynonym();
// The configuration's "Version" property text.
AStr ConfigurationVersion();

}  // namespace kovra::registry_standin
