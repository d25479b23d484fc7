// The service pages of a 1C infobase's own data: its users ("Users"), the sessions now connected
// ("ActiveUsers") and the registration log over a period ("EventLog"); on the users page an
// administrator turns marked infobase users into web logins.
#pragma once
#include "runtime/astr.h"
#include "runtime/collections.h"
#include "runtime/string_list.h"

namespace kovra {

class TWebContext;

// Builds the page of the module name; returns "Users IB", "Active users" or "Registration log"
// ("" for any other name). The rows come from the data side (RunDataQuery, kind "User").
AStr BuildUsersPage(TWebContext& context, AStrView moduleName);

// For the administrator (ThisAdministrator 1 only): one web login per marked infobase user name
// ("chall" stands for every Name of the users table), made or reset to read-only, the default
// password and the rights "Guest"; then the logins and rights tables are saved. A name holding
// "Administrator" (an administrator by the dispatcher's rule) is skipped with an error line, so
// is a name the logins refuse (with their message), and a blank name; the others are made.
// Returns the number of logins made or reset.
int CreateLoginsForUsers(TWebContext& context, const ValueTable* users, const StringList& marked);

}  // namespace kovra
