// Minimal stand-in for the page builders; replaced by the pages subsystem.
// It offers the operations the dispatcher calls on the page builders, each doing the least the
// dispatcher relies on: a page builder begins nothing new, adds one decoration saying that its
// page is not built yet, finishes the page and returns its title. Tests may install
// PageBuilderHook to answer any builder with a page of their own.
#pragma once
#include <functional>

#include "runtime/astr.h"
#include "runtime/collections.h"
#include "runtime/values.h"

namespace kovra {

class TWebContext;

// ---- Page builders. Each returns the answer text of its page. ----
AStr BuildPeriodPickerPage(TWebContext& context);
AStr BuildMomentPickerPage(TWebContext& context, AStrView kind);
AStr BuildHistoryPage(TWebContext& context);
AStr BuildFavoritesPage(TWebContext& context);
AStr BuildValueTypePage(TWebContext& context);
AStr BuildFullTextSearchPage(TWebContext& context);
AStr BuildAboutPage(TWebContext& context);
AStr BuildConstantsPage(TWebContext& context);
AStr BuildObjectFormPage(TWebContext& context);
AStr BuildUsersPage(TWebContext& context, AStrView name);
AStr BuildListFormPage(TWebContext& context);
// The batch actions on the marked rows of a list.
AStr ProcessMarkedObjects(TWebContext& context);

// ---- Choosers. ----
// Stores the type (value) chosen in the current chooser tab into the field of the owner tab;
// the stand-in copies the chooser tab's "p:Value" / "Value" property, when there is one, into
// the owner tab's property named by the chooser's NamePropertiesLikeSelection.
void ApplySelectType(TWebContext& context, AStrView ownerTab);
void ApplySelectValue(TWebContext& context, AStrView ownerTab);
// For the actions "select:" + field and "seltype:" + field: opens the field's chooser in a new
// tab (CurrentTab and CurrentTabProperties become the new tab's) whose TabOwner is the old tab,
// replaces kind and name by the chooser's ("Type" for "seltype:", else the field's Type text),
// sets NamePropertiesLikeSelection, FormListAsChoice 1, empties CurrentPage, CurrrentView,
// CurrentActions and CurrentUniqueIdentifier, and sets Question to kind + "." + name.
void OpenFieldSelection(TWebContext& context, AStr& kind, AStr& name);


// ---- Test hook. ----
// When set, every page builder above, and the stand-ins of the built-in modules, call it with
// their own name (as "BuildListFormPage", "Module:SettingLogins", ...) and a kind argument (""
// when they take none), and return what it returns instead of the stand-in page.
using PageBuilderHookFn = std::function<AStr(TWebContext&, AStrView builder, AStrView kind)>;
extern PageBuilderHookFn PageBuilderHook;

}  // namespace kovra
