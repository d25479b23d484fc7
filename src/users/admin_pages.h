// Small pieces shared by the two administration modules (logins and rights, list-form settings):
// link cells built from stored names, tables handed to the page that the page then owns, and
// the test whether the question may change the settings store.
#pragma once
#include "runtime/astr.h"
#include "runtime/collections.h"

namespace kovra {

class TWebContext;

// Link markup to the question target around the caption, the caption escaped as plain text. A
// target holding "[", "]", '"' or "&" would end the markup early or add question parameters:
// it gets no link, only the escaped caption.
AStr AdminLinkCell(AStrView target, AStrView caption);

// True when the question may change the settings store: an administrator's own question
// (ThisAdministrator exactly 1) on a page that is not read-only.
bool MayChangeStore(const TWebContext& context);

// A Table element bound to the data table (AddPropertyField), after which the page's form data
// owns the table: it is freed when the next page begins, after this page has been written.
ValueTreeRow* AddOwnedTableField(TWebContext& context, ValueTreeRow* parent, AStrView name,
                                 AStrView properties, ValueTable* table, AStrView columns,
                                 AStrView excluded);

// True when the cell of the column holds a filled value (a flag that is on).
bool FlagIsSet(const ValueTreeRow* row, AStrView column);

// The value of a check box posted into the tab: "0" (an unticked box) reads as empty.
AStr PostedCheckValue(AStrView value);

}  // namespace kovra
