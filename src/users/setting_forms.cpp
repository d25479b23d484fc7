// The list-form settings module: loads the login's settings of the form, applies the marks of
// the page the tab showed and the question's action, and builds the settings page.
#include "users/setting_forms.h"

#include "pages/command_catalogue.h"
#include "pages/form_settings.h"
#include "runtime/builtins_strings.h"
#include "runtime/builtins_values.h"
#include "runtime/string_list.h"
#include "users/admin_pages.h"
#include "users/settings_store.h"
#include "web/form_tree.h"
#include "web/page_helpers.h"
#include "web/row_marks.h"
#include "web/web_context.h"

namespace kovra {

namespace {

// Answers a question about one login's settings of a list form. HandleQuestion finds the login's
// row; BuildListFormSettingsPage then loads the settings table, runs the action, applies the marks
// of the page shown before and describes the next page as form elements. Marks become stored flags
// through ApplyPageMarks, and a new row order is saved by ApplyFormAction. All of them use
// context_ and loginRow_, which HandleQuestion sets for each question, so it has to run first.
constexpr char16_t kMarkPrefix[] = u"FormList";
// These words are both page names and column names of the settings table, so a page name can be
// passed straight on as a column.
constexpr char16_t kVisible[] = u"Visible";
constexpr char16_t kPlacement[] = u"Placement";
constexpr char16_t kAccessibility[] = u"Accessibility";

AStr MarkProperty(AStrView page) { return kMarkPrefix + AStr(page); }

// On these two pages a mark is a value to store. On the Placement page it only picks the rows an
// action works on.
bool IsFlagPage(AStrView page) { return page == kVisible || page == kAccessibility; }

}  // namespace

AStr TSettingForms::HandleQuestion(AStr& result, TWebContext& context) {
  context_ = &context;
  login_ = context.CurrrentLogin;
  const AStr kind = context.QuestionKind;
  const AStr name = context.QuestionName;
  if (context.CurrrentView == u"Forms") context.CurrrentView = u"Forms.ListForm";
  // "Forms.ListForm" gives the form kind "ListForm"; a view without a dot gives an empty kind and
  // so an empty answer.
  const StringList parts = SplitAtChars(context.CurrrentView, u".", true);
  const AStr formKind = parts.size() > 1 ? parts[1] : AStr();

  loginRow_ = FindRowByText(context.TableLogins, u"Description", login_);
  if (loginRow_ == nullptr) {
    result = u"Login not found";
    return result;
  }
  result.clear();
  if (formKind == u"FormList" || formKind == u"ListForm") {
    result = BuildListFormSettingsPage(kind, name, u"FormList");
  }
  if (!result.empty()) context.CurrrentView = u"Forms.ListForm";
  return result;
}

void TSettingForms::ApplyPageMarks(ValueTable* table, AStrView page, AStrView kind,
                                   AStrView name, AStrView form) {
  TWebContext& c = *context_;
  // Only an administrator decides what a login may reach; a tab whose stored page says
  // "Accessibility" is not enough.
  if (page == kAccessibility && c.ThisAdministrator != 1) return;
  // Rows are matched by Name and the column named like the page is written; for Visible the marks
  // come from the tab property FormListVisible.
  ApplyMarksToTable(c.CurrentTabProperties, table, MarkProperty(page), u"Name", page, 0, true,
                    false);
  // Has to follow the marks: a row just marked visible loses the flag again if its Accessibility
  // cell is empty.
  if (page == kVisible) {
    for (int64_t i = 0; i < table->RowCount(); ++i) {
      ValueTreeRow* row = (*table->rows)[static_cast<size_t>(i)];
      if (row->GetSByName(kAccessibility).empty()) row->SetSByName(kVisible, u"");
    }
  }
  SaveFormSettings(c, loginRow_, kind, name, form, table);
}

AStr TSettingForms::BuildListFormSettingsPage(AStrView kind, AStrView name, AStrView form) {
  TWebContext& c = *context_;
  const AStr action = c.CurrentActions;
  // This method holds the table until it is handed to the form at the end, so both early returns
  // have to delete it.
  ValueTable* table =
      LoadFormSettings(c, loginRow_, kind, name, form, action == u"GenerateByDefault");
  c.PageTitle = u"Setting up the list form " + AStr(kind) + u"." + AStr(name) + u" for login " +
                login_;

  if (action == u"GenerateByDefault") {
    SaveFormSettings(c, loginRow_, kind, name, form, table);
    DeleteObject1C(table);
    return AStr();
  }
  if (action == u"List") {
    // Back to the list: the marks of the page being shown count as if a page had been named.
    const AStr page = c.CurrentPage.empty() ? AStr(kVisible) : c.CurrentPage;
    if (IsFlagPage(page)) {
      ApplyPageMarks(table, page, kind, name, form);
    } else if (c.PreviousPage == kPlacement) {
      ClearMarkProperties(c.CurrentTabProperties, MarkProperty(page));
    }
    DeleteObject1C(table);
    return AStr();
  }
  // The action runs before rows are dropped for display, because it saves the whole table and a
  // dropped row would be lost from the settings.
  if (!action.empty()) ApplyFormAction(table, kind, name, form);

  AddCommand(c, u"GenerateByDefault", u"By default", u"Set standard settings");
  AddCommand(c, u"List", u"List", u"Return to the list of objects with new settings");

  ValueTreeRow* pages = AddFormElement(c, c.RootFormRow, u"Pages", u"Pages", u"");
  AddFormElement(c, pages, u"Page", kVisible, u"");
  AddFormElement(c, pages, u"Page", kPlacement, u"");
  if (c.ThisAdministrator != 0) AddFormElement(c, pages, u"Page", kAccessibility, u"");

  ValueTreeRow* page = FindFormByName(c, pages, kVisible);
  const AStr pageName = page == nullptr ? AStr(kVisible) : page->GetSByName(u"Name");
  const AStr markProperty = MarkProperty(pageName);
  AStr columns = u"Name,Type,Presentation";

  // The marks belong to the page shown before, so they are applied before the new page reads the
  // table. An item just unmarked on Visible is thus already missing when Placement opens.
  const AStr previous = c.PreviousPage;
  if (!previous.empty()) {
    if (IsFlagPage(previous)) {
      ApplyPageMarks(table, previous, kind, name, form);
    } else if (previous == kPlacement && action != u"Up" && action != u"Down") {
      // Up and Down are excepted so that the mark stays and the same row can be moved several
      // steps.
      ClearMarkProperties(c.CurrentTabProperties, MarkProperty(kPlacement));
    }
  }

  // From here on the table is only trimmed for display. The saves are behind, so the rows dropped
  // here stay in the stored settings.
  if (pageName == kVisible) {
    DeleteRowsByValue(table, kAccessibility, u"");
  } else if (pageName == kPlacement) {
    DeleteRowsByValue(table, kVisible, u"");
    table->AddMissingColumns(u"Placement,Grouping");
    ValueTreeRow* group =
        AddFormElement(c, page, u"Group", u"КнопкиТаблицы", u"Grouping=Horizontal");
    AddFormElement(c, group, u"Button", u"Up", u"Picture=move_up;ToolTip=Move up");
    AddFormElement(c, group, u"Button", u"Down", u"Picture=move_down;ToolTip=Move down");
    AddFormElement(c, group, u"Button", u"Swap", u"ToolTip=Swap the shapes marked in the tree");
    AddFormElement(c, group, u"Button", u"MergeToGroup",
                   u"ToolTip=Combine marked ones into one group");
    AddFormElement(c, group, u"Button", u"RemoveFromGroup",
                   u"ToolTip=Exclude marked ones from group");
  } else if (pageName == kAccessibility) {
    columns = u"Name,Type,Presentation,Properties,CellAppearance,TextAppearance,AddParameters";
  }

  // When the same page is shown again the tab already holds its marks; only a change of page fills
  // them from the column.
  if (previous.empty() || previous != pageName) {
    c.MarkRowsFromColumn(table, markProperty, u"Name", pageName);
  }

  AddOwnedTableField(c, page, markProperty,
                     u"Kind=Tree;WidthColumn=0;ColumnUI=Name;ColumnNameForMarked=" + pageName,
                     table, columns + u"," + pageName, u"");
  return c.PageTitle;
}

int TSettingForms::ApplyFormAction(ValueTable* table, AStrView kind, AStrView name,
                                   AStrView form) {
  TWebContext& c = *context_;
  const AStr action = c.CurrentActions;
  const AStr group = MarkProperty(kPlacement);
  // An empty name means that nothing is marked, and then neither a move nor a swap takes place.
  const AStr first = c.GetNthMarkedRow(group, 1);
  // The step is -1 for Up and 1 for Down. The table is saved only when MoveRow reports success.
  if (action == u"Up" || action == u"Down") {
    if (!first.empty() && table->MoveRow(u"Name", first, action == u"Up" ? -1 : 1)) {
      SaveFormSettings(c, loginRow_, kind, name, form, table);
    }
  } else if (action == u"Swap") {
    const AStr second = c.GetNthMarkedRow(group, 2);
    if (!first.empty() && !second.empty() && table->SwapRows(u"Name", first, second)) {
      SaveFormSettings(c, loginRow_, kind, name, form, table);
    }
  } else if (action == u"MergeToGroup" || action == u"RemoveFromGroup") {
    c.AddMessageRow(u"In development - " + action, u"");
  } else if (action == u"ExpandProperty" || action == u"CollapseProperty") {
    if (!first.empty() && FindRowByText(table, u"Name", first) != nullptr) {
      Message(u"finish Return Names of Possible Details");
    }
  }
  return 1;
}

}  // namespace kovra
