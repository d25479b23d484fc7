// Minimal stand-in for the page builders' shared services; replaced by the page builders.
// It offers the two operations the form-tree operations call: adding a command with the
// captions of the command catalogue, and the main-menu links of the page of common information.
#pragma once
#include "runtime/astr.h"

namespace kovra {

class TWebContext;

// Appends one row (Name, Capt, Hint) to CommandsTable. Capt and Hint are trimmed; an empty Capt
// is taken from the command catalogue by the exact Name (with the catalogue's hint when it has
// one), or made by PresentationFromName for a name not in it.
void AddCommand(TWebContext& context, AStrView name, AStrView capt, AStrView hint);
// Appends the main-menu links to LinksTable: All functions, History, Favorites, and for an
// administrator (ThisAdministrator 1) the logins and the search-and-check module.
void BuildMainMenu(TWebContext& context);

}  // namespace kovra
