// The include table of C++ sources: for one module and every local module it includes, directly
// or not, the include lines of its ".cpp" text and of its header and the classes it declares.
#pragma once
#include "runtime/astr.h"
#include "runtime/string_list.h"
#include "runtime/value_array.h"

namespace kovra {

class ClassRMT;
struct ValueTreeRow;

// A new table "ModuleName,IncludeInCpp,IncludeInH,Classes" for the module named like the item
// row (the caller frees it). Each module is listed once, so include cycles end.
ValueTreeRow* BuildIncludeTable(ClassRMT& analyser, const ValueTreeRow* itemRow);
// Adds the rows of the modules named name among the item rows, then those of the local modules
// they include.
void AddIncludeRows(ClassRMT& analyser, ValueTreeRow* table, ValueTreeRow* items, AStrView name);
// Appends the include and USEFORM lines of a word text to lines, and the base names of the
// quoted local files to localNames.
void ParseIncludes(ClassRMT& analyser, StringList& lines, StringList& localNames, const Array* text);
// Every negative entry of the Array becomes its absolute value.
void MakeEntriesNonNegative(Array* array);

}  // namespace kovra
