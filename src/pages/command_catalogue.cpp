// The command catalogue and the one operation that adds a command to a page.
#include "pages/command_catalogue.h"

#include "runtime/builtins_strings.h"
#include "runtime/unique_strings.h"
#include "web/session_tab_store.h"
#include "web/web_context.h"

namespace kovra {

namespace {

struct CatalogueEntry {
  const char16_t* name;
  const char16_t* caption;
  const char16_t* hint;  // null: the caller's hint stays
};

// The catalogue, in the program's order: name, default caption and, for some names, the hint
// that replaces the caller's.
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

const CatalogueEntry* FindEntry(AStrView name) {
  for (const CatalogueEntry& entry : kCatalogue) {
    if (name == entry.name) return &entry;
  }
  return nullptr;
}

// The hint of "Forms": on a list page (no object open) it names the list form.
AStr FormsHint(const TWebContext& context, AStrView hint) {
  if (!context.CurrentUniqueIdentifier.empty()) return AStr(hint);
  return AStr(hint) + u" списка";
}

// The hint of "VarSettings": the description of the settings variant the tab uses, when the
// tab is tied to a tab kept across sessions that has one.
AStr VariantSettingsHint(TWebContext& context, AStrView hint) {
  const AStr tab = context.GetQuestionParameter(u"idps");
  if (tab.empty()) return AStr(hint);
  const AStr keptTab = context.GetSessionTabProperty(context.CurrrentLogin, context.CurrentSession,
                                                     tab, u"NumberTabWithoutSession");
  if (keptTab.empty()) return AStr(hint);
  const AStr description = context.GetSessionTabProperty(context.CurrrentLogin, u"", keptTab,
                                                         u"DescriptionVariantsSettings");
  if (description.empty()) return AStr(hint);
  return u"Current settings option: " + description;
}

}  // namespace

void AddCommand(TWebContext& context, AStrView name, AStrView capt, AStrView hint) {
  AStr caption = TrimAll(capt);
  AStr tooltip = TrimAll(hint);
  if (caption.empty()) {
    if (const CatalogueEntry* entry = FindEntry(name)) {
      caption = entry->caption;
      if (entry->hint != nullptr) tooltip = entry->hint;
      if (name == u"Forms") tooltip = FormsHint(context, tooltip);
      if (name == u"VarSettings") tooltip = VariantSettingsHint(context, tooltip);
    } else {
      caption = PresentationFromName(name);
    }
  }
  ValueTreeRow* row = AppendTableRow(context.CommandsTable);
  row->SetS(names::Name, name);
  row->SetS(names::Capt, caption);
  row->SetS(names::Hint, tooltip);
}

}  // namespace kovra
