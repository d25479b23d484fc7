// Minimal stand-in for the page builders' shared services; replaced by the page builders.
#include "web/page_services_standin.h"

#include "runtime/builtins_strings.h"
#include "runtime/unique_strings.h"
#include "web/session_tab_store.h"
#include "web/web_context.h"

namespace kovra {

namespace {

// Fills the command and link tables of a context with captions and hints ready for display. The
// catalogue maps a command name to its default texts, and AddCommand consults it only when the
// caller gives no caption. BuildMainMenu writes fixed links through the context's AddLinkRow. Both
// only append, so a second call with the same arguments adds the same rows again.
struct CatalogueEntry {
  const char16_t* name;
  const char16_t* caption;
  const char16_t* hint;  // null: the caller's hint stays
};

// The command catalogue: default caption and, for some names, a default hint.
constexpr CatalogueEntry kCatalogue[] = {
    {u"Update", u"Refresh", nullptr},
    {u"Menu", u"Menu", nullptr},
    {u"List", u"List", nullptr},
    {u"Checked", u"Marked", u"Actions with marked objects"},
    {u"UnmarkDel", u"Remove the mark", u"Remove the mark for deletion"},
    {u"MarkDel", u"Mark to delete", nullptr},
    {u"Post", u"Post", nullptr},
    {u"Unpost", u"Cancel posting", nullptr},
    {u"Compare", u"Compare", nullptr},
    {u"Create", u"Create", u"Create new object"},
    {u"CreateGroup", u"Create folder", nullptr},
    {u"Duplicate", u"Duplicate", u"Create a new element by copying the marked one"},
    {u"Forms", u"Form", u"Setting form"},
    {u"Save", u"Write", nullptr},
    {u"SaveClose", u"Record and close", nullptr},
    {u"Close", u"Close", nullptr},
    {u"AllFunctions", u"All data and functions", nullptr},
    {u"History", u"History", nullptr},
    {u"Search", u"Search", nullptr},
    {u"Help", u"Help", nullptr},
    {u"Select", u"Select", nullptr},
    {u"SelectType", u"Select type", nullptr},
    {u"Cancel", u"Cancellation", nullptr},
    {u"ProcessChecked", u"Processed", u"Process marked objects"},
    {u"UnloadToZip", u"Upload to file zip", u"Upload the marked objects to file"},
    {u"UpdateAllCount", u"Update quantity data",
     u"Update data on the number of objects in the database"},
    {u"ViewOnlyCount", u"Show only with data",
     u"Update data on the number of objects in the database and show only with data"},
    {u"ClearHistory", u"Clear history", u"Clear history with the specified filters"},
    {u"VarSettings", u"Settings", u"Variants settings"},
    {u"VarSettingsNew", u"New", u"New variant settings"},
    {u"VarSettingsSet", u"Apply Settings", u"Apply marked variant settings"},
    {u"VarSettingsDel", u"Delete Settings", u"Delete the marked settings options"},
    {u"VarSettingsBack", u"Back", u"Leave the current settings option"},
};

}  // namespace

// A caption from the caller wins and keeps the caller's hint with it. The name is stored as given,
// while caption and hint are trimmed.
void AddCommand(TWebContext& context, AStrView name, AStrView capt, AStrView hint) {
  AStr caption = TrimAll(capt);
  AStr tooltip = TrimAll(hint);
  if (caption.empty()) {
    // The caption made from the name remains only for names the catalogue does not hold.
    caption = PresentationFromName(name);
    for (const CatalogueEntry& entry : kCatalogue) {
      if (name != entry.name) continue;
      caption = entry.caption;
      // A catalogue hint replaces even a hint the caller passed: "Create" without a caption gets
      // "Create new object". "Save" has no hint of its own, so it takes the caption "Write" and
      // keeps the caller's hint.
      if (entry.hint != nullptr) tooltip = entry.hint;
      break;
    }
  }
  ValueTreeRow* row = AppendTableRow(context.CommandsTable);
  row->SetS(names::Name, name);
  row->SetS(names::Capt, caption);
  row->SetS(names::Hint, tooltip);
}

void BuildMainMenu(TWebContext& context) {
  context.AddLinkRow(u"q=AllFunctions", u"All functions", u"");
  context.AddLinkRow(u"q=History", u"History", u"");
  context.AddLinkRow(u"q=Favorite", u"Favorites", u"");
  // The links to the two modules are added only when ThisAdministrator is exactly 1; other users
  // get the three general links. This decides what the menu shows, not what a user may open.
  if (context.ThisAdministrator == 1) {
    context.AddLinkRow(u"q=Module.Logins", u"Setting logins", u"");
    context.AddLinkRow(u"q=Module.SAC", u"Finding and checking modules", u"");
  }
}

}  // namespace kovra
