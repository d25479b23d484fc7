// Minimal stand-in for the page builders; replaced by the pages subsystem.
// Every page builder adds one decoration saying that its page is not built yet and finishes the
// page; the choosers are reduced to what the dispatcher relies on.
#include "web/page_builders_standin.h"

#include "runtime/builtins_strings.h"
#include "runtime/text_helpers.h"
#include "runtime/unique_strings.h"
#include "web/form_tree.h"
#include "web/session_tab_store.h"
#include "web/web_context.h"

namespace kovra {

PageBuilderHookFn PageBuilderHook;

namespace {

// The page of a builder: the test hook's, else a page that says it is not built yet, whose
// answer text is the page's title.
AStr StandinPage(TWebContext& context, AStrView builder, AStrView kind, AStrView title) {
  if (PageBuilderHook) return PageBuilderHook(context, builder, kind);
  AddFormElement(context, context.RootFormRow, u"Decoration", u"NotBuilt",
                 u"Title=" + AStr(title) + u" - this page is not built yet");
  FinishFormPage(context, u"", kind, u"");
  return AStr(title);
}

// The chooser tab's own record of the field it chooses for.
constexpr char16_t kSelectionField[] = u"SelectionField";

// Copies the chooser tab's chosen "Value" into the owner tab's field (cell by column key).
void CopyChoiceToOwner(TWebContext& context, AStrView ownerTab, Type64 columnKey) {
  const AStr field = GetTabProperty(context.CurrentTabProperties, kSelectionField, u"");
  const AStr chosen = GetTabProperty(context.CurrentTabProperties, u"Value", u"");
  if (field.empty()) return;
  ValueTable* owner = context.GetTabPropertiesTable(context.CurrentSession, ownerTab);
  ValueTreeRow* row = FindPropertyRow(owner, field);
  if (row == nullptr) {
    row = AppendTableRow(owner);
    SetCellText(row, names::Property, field);
  }
  SetCellText(row, columnKey, chosen);
  context.TabDataChanged = 1;
}

}  // namespace

AStr BuildPeriodPickerPage(TWebContext& c) {
  return StandinPage(c, u"BuildPeriodPickerPage", u"", u"Period");
}
AStr BuildMomentPickerPage(TWebContext& c, AStrView kind) {
  return StandinPage(c, u"BuildMomentPickerPage", kind, u"Date");
}
AStr BuildHistoryPage(TWebContext& c) {
  return StandinPage(c, u"BuildHistoryPage", u"", u"History of questions and answers");
}
AStr BuildFavoritesPage(TWebContext& c) {
  return StandinPage(c, u"BuildFavoritesPage", u"", u"Favorites");
}
AStr BuildValueTypePage(TWebContext& c) {
  return StandinPage(c, u"BuildValueTypePage", u"", u"Select type");
}
AStr BuildFullTextSearchPage(TWebContext& c) {
  return StandinPage(c, u"BuildFullTextSearchPage", u"", u"Management full-text search");
}
AStr BuildAboutPage(TWebContext& c) {
  return StandinPage(c, u"BuildAboutPage", u"", u"Common information");
}
AStr BuildConstantsPage(TWebContext& c) {
  return StandinPage(c, u"BuildConstantsPage", u"", u"Constants");
}
AStr BuildObjectFormPage(TWebContext& c) {
  return StandinPage(c, u"BuildObjectFormPage", c.QuestionKind, u"Object");
}
AStr BuildUsersPage(TWebContext& c, AStrView name) {
  return StandinPage(c, u"BuildUsersPage", name, u"Users");
}
AStr BuildListFormPage(TWebContext& c) {
  return StandinPage(c, u"BuildListFormPage", c.QuestionKind, u"List");
}
AStr ProcessMarkedObjects(TWebContext& c) {
  return StandinPage(c, u"ProcessMarkedObjects", c.QuestionKind, u"Marked objects");
}

void ApplySelectType(TWebContext& context, AStrView ownerTab) {
  CopyChoiceToOwner(context, ownerTab, names::Type);
}

void ApplySelectValue(TWebContext& context, AStrView ownerTab) {
  CopyChoiceToOwner(context, ownerTab, names::Value);
}

void OpenFieldSelection(TWebContext& context, AStr& kind, AStr& name) {
  const bool chooseType = StrStartsWith(context.CurrentActions, u"seltype:");
  const AStr field = StrAfter(context.CurrentActions, u":");
  const ValueTreeRow* fieldRow = FindPropertyRow(context.CurrentTabProperties, field);
  if (chooseType) {
    kind = u"Type";
    name.clear();
  } else if (fieldRow != nullptr) {
    kind = CellText(fieldRow, names::Type);
    name = CellText(fieldRow, names::Name);
  }
  const AStr owner = context.CurrentTab;
  context.DefineTab(true);
  context.CurrentTabProperties =
      context.GetTabPropertiesTable(context.CurrentSession, context.CurrentTab);
  context.Question = kind + u"." + name;
  SetTabProperty(context.CurrentTabProperties, u"TabOwner", owner, u"", u"", u"");
  SetTabProperty(context.CurrentTabProperties, u"q", context.Question, u"", u"", u"");
  SetTabProperty(context.CurrentTabProperties, kSelectionField, field, u"", u"", u"");
  context.NamePropertiesLikeSelection = StrStartsWith(field, u"filter_") ? AStr() : field;
  context.FormListAsChoice = 1;
  context.CurrentPage.clear();
  context.CurrrentView.clear();
  context.CurrentActions.clear();
  context.CurrentUniqueIdentifier.clear();
}


}  // namespace kovra
