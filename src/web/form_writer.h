// The form-tree writer: walks a page's form tree from an element and writes it, with its
// subtree, as answer parameters under a key made of the path to it (the grammar is in
// answer_keys.h), together with the page's commands and links and the filter fields of a Form.
// Tables are written by the table writer and fields by the field writer, both called from here.
#pragma once
#include <cstdint>

#include "runtime/astr.h"
#include "runtime/collections.h"
#include "web/answer_keys.h"

namespace kovra {

class TWebContext;

// Writes the element and its subtree under the key (blanks around the key removed). Returns 1.
// Side effects meant to last into the tab's next question: a Pages element sets an empty
// CurrentPage to its first page; a whole Table may be sorted in place and stores its piece
// state ("pda:", "pdn:", "pdsort:" + name) in CurrentTabProperties; a Buttons child of a Form
// leaves the log line "Old variant of adding buttons is to delete".
int WriteFormElement(TWebContext& context, const ValueTreeRow* element, AStrView key);

// The ColumnsTable of a Table element, which the table writer receives: columns "Name,
// Description,DataType,Format,WidthColumn,Align,ShowTotals,KindField,Values,ColumnVariantsList,
// ColumnTypeFieldEnter", one row per child of the element except the one named marksColumn, in
// order. The caller frees it.
ValueTable* NewColumnsTable(TWebContext& context, const ValueTreeRow* tableElement,
                            AStrView marksColumn);

// key = text, key:c = count unless "0", key:t = code, key:n = name, key:v = value, key:ht = hint,
// each only when not empty, in this order.
void WriteElementParameters(TWebContext& context, AStrView key, AStrView count, AStrView code,
                            AStrView name, AStrView value, AStrView text, AStrView hint);

// CommandsTable as "b:" + i (Capt), ":v" (Name), ":ht" (Hint), then "b:c" always.
void WriteCommandsToAnswer(TWebContext& context);
// LinksTable as "c:" + i (Capt), ":r" (Ref), ":ht" (Hint), then "c:c" when there is a link.
void WriteLinksToAnswer(TWebContext& context);

// Writes the children of a Filters element as fields under key + ":f:" + i with the layout code
// key + ":f:t" and the count key + ":f:c"; returns the number of filter fields.
int64_t WriteFiltersGroup(TWebContext& context, const ValueTreeRow* filters, AStrView key);

}  // namespace kovra
