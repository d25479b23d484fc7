// Rights of access to the objects of the served base: what a rights profile may do with one
// object (a catalog, a document, a built-in module, a directory of the file library, ...) or
// with a whole kind of objects, read from the profile's accessible-objects table.
//
// The answer is 0 (no access), 1 (read only) or 2 (full access). It is reached through two flags
// of the request: the access flag (the object may be shown) and ReadOnly (it may not be
// changed). Both are read as the caller left them and updated, never reset first: the login's
// "AllFunctions=1" enters as an access flag of 1, a read-only profile as a ReadOnly of 1.
#pragma once
#include "runtime/astr.h"

namespace kovra {

class TWebContext;

// The access of the profile (empty: "Guest") to (kind, name) or, for an empty name, to the whole
// kind, from the flags accessFlag and readOnly, which it updates:
// - a whole kind with at least one row of that Type: both flags become 1 (a kind is never
//   granted in full);
// - an object with a row (Type, Name), else a row (Type, empty Name): the access flag becomes 1,
//   and a ReadOnly of 0 takes the number in the first such row's ReadOnly cell;
// - nothing found: ReadOnly becomes 1.
// Result: 0 when the access flag is 0, else 1 while ReadOnly is set, else 2. Kind and name are
// compared as the values the table's cells hold; looking them up adds nothing to the interned
// texts.
int RightsAccessWithFlags(TWebContext& context, AStrView kind, AStrView name, AStrView profile,
                          int& accessFlag, int& readOnly);

// RightsAccessWithFlags on the request's own flags (ObjectAccessible and ReadOnly).
int GetRightsAccess(TWebContext& context, AStrView kind, AStrView name, AStrView profile);

// True when the login of the question may open (kind, name): always for an administrator,
// otherwise when "AllFunctions=1" or its profile lists the object (or its whole kind). The
// request's flags are left as they are.
bool LoginMayOpen(TWebContext& context, AStrView kind, AStrView name);

}  // namespace kovra
