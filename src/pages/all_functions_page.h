// The All functions page: the index of everything a login may open in the served base. For
// every kind of objects that has objects it shows one link to the kind's page with the number
// of objects the login may see, or, while the user searches, the matching objects with their
// numbers of records. The same builder serves the page of one kind ("q=Catalog"), which lists
// every object of the kind the login may see. It carries a search field, the commands that
// refresh the record counts and show only objects with records, and for administrators a link
// to the page of common information.
#pragma once
#include "runtime/astr.h"

namespace kovra {

class TWebContext;

// Builds the page of the kind (empty: the whole index) under the root of the begun page,
// finishes it and returns the answer text: the kind's collection in words + " (all)", or "All
// functions " + the configuration's synonym + " - " + its version. The search text is the tab
// property "findstr" without "*"; a text holding a capital letter is compared case-sensitively.
// An administrator sees every object and may recount ("UpdateAllCount", "ViewOnlyCount");
// another login sees only what its rights profile lets it see.
AStr BuildAllFunctionsPage(TWebContext& context, AStrView kind);

}  // namespace kovra
