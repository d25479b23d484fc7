// The commands of a page (the buttons of its command bar) and the fixed catalogue of well-known
// command names that supplies their captions and tooltips, so that a command reads the same on
// every page.
#pragma once
#include "runtime/astr.h"

namespace kovra {

class TWebContext;

// Appends one row (Name, Capt, Hint) to CommandsTable; never merges with an earlier row of the
// same name. Capt and Hint are trimmed; Name is kept as given. When the trimmed Capt is empty the
// caption comes from the catalogue by the exact, case-sensitive Name (together with the
// catalogue's hint when it has one, which replaces the caller's), or from PresentationFromName
// for a name the catalogue does not hold. The hints of "Forms" and "VarSettings" depend on the
// question: the first names the list form on a list page, the second the settings variant in
// use by the tab.
void AddCommand(TWebContext& context, AStrView name, AStrView capt, AStrView hint);

}  // namespace kovra
