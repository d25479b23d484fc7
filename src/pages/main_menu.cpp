// The links of the main menu.
#include "pages/main_menu.h"

#include "web/login_properties.h"
#include "web/web_context.h"

namespace kovra {

// Adds the menu links in a fixed order and tests the configuration tools and the administration
// links independently, so an administrator without the AllFunctions property still gets the
// latter.
void BuildMainMenu(TWebContext& context) {
  context.AddLinkRow(u"q=AllFunctions", u"All functions", u"");
  context.AddLinkRow(u"q=History", u"History", u"");
  context.AddLinkRow(u"q=Favorite", u"Favorites", u"");
  const AStr& code = context.ConfigurationCode;
  if (GetLoginProperty(context.LoginRow, u"AllFunctions") == u"1" && code != u"SAC" &&
      code != u"FLB") {
    context.AddLinkRow(u"q=Cf", u"Structure", u"");
    context.AddLinkRow(u"q=Module.Script", u"Script", u"");
    context.AddLinkRow(u"q=Module.ConsoleRequest", u"Query", u"");
  }
  // The marked objects page takes any nonzero value for an administrator, so a value such as 2 has
  // full access there but gets neither of these links.
  if (context.ThisAdministrator == 1) {
    context.AddLinkRow(u"q=Module.Logins", u"Setting logins", u"");
    context.AddLinkRow(u"q=Module.SAC", u"Finding and checking modules", u"");
  }
}

}  // namespace kovra
