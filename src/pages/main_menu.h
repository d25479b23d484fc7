// The main menu: the links every home page carries beside its page (All functions, History,
// Favorites), the configuration tools for logins with all functions, and the administration
// links for administrators.
#pragma once

namespace kovra {

class TWebContext;

// Appends the menu links to LinksTable, each with an empty hint: "q=AllFunctions",
// "q=History" and "q=Favorite" always; "q=Cf", "q=Module.Script" and "q=Module.ConsoleRequest"
// when the login's property "AllFunctions" is "1" and the base is neither search-and-check
// ("SAC") nor a file library ("FLB"); "q=Module.Logins" and "q=Module.SAC" for an administrator
// (ThisAdministrator exactly 1, so not for the server's own link test).
void BuildMainMenu(TWebContext& context);

}  // namespace kovra
