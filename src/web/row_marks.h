// Marks of table rows: the rows of a tab's TablePropertiesTab that say which rows of a page's
// table the user ticked. A mark has Property = the mark group (the table's name), UI = the row
// key ("chall" for all rows; "|" stands for "." in keys) and Value "1" while set ("" once
// cleared). The operations on the current tab are those of TWebContext (web_context.h).
#pragma once
#include <cstdint>

#include "runtime/astr.h"
#include "runtime/collections.h"

namespace kovra {

// UI of the first set mark of the group, in table order; "" when none.
AStr GetMarkedPropertyUI(const ValueTable* tabTable, AStrView group);
// Clears the set marks (Value "1" with a filled UI, or the Property "chall") of the group, or of
// every group when the group is ""; returns how many were cleared.
int64_t ClearMarkProperties(ValueTable* tabTable, AStrView group);
// True when some row has both a filled UI and a filled Value.
bool HasMarkedRows(const ValueTable* tabTable);
// Turns the group's set marks into the flag column of the data table (added when missing): the
// flag is the number 1 on the row whose key column reads as the mark's UI; an all-rows mark
// flags every row and ends the walk. reset first empties every flag; addMode 1 appends a row for
// a mark matching none (2 also copies the mark's Type and Name); clear then empties the marks
// taken. True when an all-rows mark was met.
bool ApplyMarksToTable(ValueTable* tabTable, ValueTable* data, AStrView group,
                       AStrView keyColumn, AStrView flagColumn, int addMode, bool reset,
                       bool clear);

}  // namespace kovra
