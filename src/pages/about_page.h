// Two small service pages: Common information (question kind "About": folders in use, whole for
// an administrator and by their own names for anyone else, the start of work, numbers of logins,
// sessions and connections, the connection text and the served configuration's properties) and
// the management of the 1C infobase's full-text index (kind "Module", name "FullTextSearch").
#pragma once
#include <cstdint>

#include "runtime/astr.h"
#include "runtime/collections.h"

namespace kovra {

class TWebContext;

// The number of distinct texts in the named column of the table ("" for a missing column).
int64_t CountDistinctValues(const ValueTable* table, AStrView column);

// Appends to a "Property,Value" table the connection rows ("String connection", "Count of
// connections", "Active sessions") and the configuration's properties.
void AddConnectionRows(TWebContext& context, ValueTable* table);

// The Common information page; returns "Common information".
AStr BuildAboutPage(TWebContext& context);

// The full-text search page: runs "UpdateIndex" or "ClearIndex" and offers them only to a login
// that may change data here (ReadOnly clear), then shows the index state. Without a 1C infobase
// the page shows what the served base reports: an index to update and the empty moment. Returns
// "Management full-text search".
AStr BuildFullTextSearchPage(TWebContext& context);

}  // namespace kovra
