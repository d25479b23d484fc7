// Template tables: the fixed reference tables built into the program (resources/
// template_tables.txt), one section per table in the ".sft" line layout (table_file.h), found by
// section name.
#pragma once

#include "runtime/astr.h"
#include "runtime/string_list.h"
#include "runtime/value_tree.h"

namespace kovra {

// The lines of the section named "[" + name + "]" (the name compared ignoring case): every line
// after the section line up to the next line beginning with "[" or the end, empty lines
// included. A missing section (or a section line that is the last line) logs
// "Error in GetTemplate, not found template " with the name as detail and gives no lines.
StringList GetTemplate(AStrView sectionName);

// A new ValueTable (the caller frees it) filled from the lines by LoadTableFromLines; its columns
// are named "Field1" to "FieldN" by the section. No lines give a table without columns.
ValueTreeRow* TableFromTemplate(const StringList& lines);

}  // namespace kovra
