// The per-login settings of an object's form: which attributes a list shows as columns, which it
// offers as filters, with which titles and in which order. One ".sft" table per login, object and
// form under "Logins/<login>/Forms/", completed on every reading by the data side with the rows
// the object's form or attributes call for.
#pragma once
#include "runtime/astr.h"
#include "runtime/collections.h"

namespace kovra {

class TWebContext;

// The columns of a settings file, in file order.
inline constexpr char16_t kFormSettingsColumns[] =
    u"Visible,Name,Type,Properties,Presentation,AddParameters,CellAppearance,TextAppearance,"
    u"VariantSelection,Accessibility";
// The folder of the files under a login's folder.
inline constexpr char16_t kFormSettingsFolder[] = u"Forms";

// settings directory + "Logins/" + login + "/Forms/" + kind + "." + objectName + "." + formName +
// ".sft"; "" when the login cannot name a folder or kind, object or form name holds "/", "\" or
// U+0000 (such a name would lead out of the folder, so no file is read or written for it).
AStr FormSettingsPath(const TWebContext& context, AStrView login, AStrView kind,
                      AStrView objectName, AStrView formName);

// A new table (owned by the caller) of the login's settings of the form, in the ten columns in
// their order: the file's rows (none with clearFirst), then the rows the data side appends for
// items the table does not name yet. A name that gives no path reads no file and adds an error
// line to the page; an "Error" of the data side becomes an error line too. fileRead, when given,
// tells whether a settings file was read.
ValueTable* LoadFormSettings(TWebContext& context, const ValueTreeRow* loginRow, AStrView kind,
                             AStrView objectName, AStrView formName, bool clearFirst,
                             bool* fileRead = nullptr);

// Writes the table as the login's settings of the form, making the folder when missing: 1
// written, -1 not (an unusable name adds an error line to the page and writes nothing).
int SaveFormSettings(TWebContext& context, const ValueTreeRow* loginRow, AStrView kind,
                     AStrView objectName, AStrView formName, const ValueTable* table);

}  // namespace kovra
