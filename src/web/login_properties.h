// Login properties (the Properties text of a TableLogins row: "key=value" items separated by
// ";") and the settings texts of the file library's search, one per file-library directory.
// The variant settings of the current login are operations of TWebContext (web_context.h).
#pragma once
#include "runtime/astr.h"
#include "runtime/collections.h"

namespace kovra {

class TWebContext;

// The value of the first item of the row's Properties text that begins with key + "=": the text
// after the item's first "="; "" when there is none (or no row).
AStr GetLoginProperty(const ValueTreeRow* loginRow, AStrView key);
// Sets the key's item: an existing item is removed and, for a non-empty value, key + "=" + value
// appended at the end; an empty value removes the key. Nothing is escaped: a value must not hold
// ";". The context is not read.
void SetLoginProperty(TWebContext& context, ValueTreeRow* loginRow, AStrView key, AStrView value);

// Rewrites the folder CatalogExternalSettings + "SearchOnFiles": its "*.ini" files are deleted,
// then one "<Name>.ini" is written per row of FileLibraryDirectories with the lines
// "[ParametersCheckingModules]", "CatalogExternalFiles=" + Path and, when filled,
// "FilterByFileName=" + FilterByExtentions. A Name that cannot name a file of that folder is
// skipped with a log line. A file that cannot be written raises the file system's error. Without
// a settings directory nothing is done.
void WriteSearchOnFilesSettings(TWebContext& context);

}  // namespace kovra
