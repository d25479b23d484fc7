// The page of marked objects and its batch actions.
#include "pages/marked_objects.h"

#include "pages/command_catalogue.h"
#include "pages/page_tables.h"
#include "pages/rights_access.h"
#include "runtime/collections.h"
#include "runtime/unique_strings.h"
#include "users/settings_store.h"
#include "web/dispatcher.h"
#include "web/element_properties.h"
#include "web/form_tree.h"
#include "web/login_properties.h"
#include "web/page_builders_standin.h"
#include "web/row_marks.h"
#include "web/session_tab_store.h"
#include "web/web_context.h"

namespace kovra {

namespace {

constexpr char16_t kFilterColumns[] = u"Property,Sign,Value,Type,Name,UI";

AStr AnswerListPage(TWebContext& context) {
  context.CurrentActions.clear();
  context.CurrrentView.clear();
  return BuildListFormPage(context);
}

// The access of the login to (kind, name) from its rights profile alone, as the dispatcher
// judges a page: 2 when it may change the objects, 1 read only, 0 none. An administrator may
// change everything.
int LoginAccess(TWebContext& context, AStrView kind, AStrView name) {
  if (context.ThisAdministrator != 0) return 2;
  const AStr profile =
      context.LoginRow == nullptr ? AStr() : context.LoginRow->GetSByName(u"Rights");
  const ValueTreeRow* rights = FindRowByText(context.TableRights, u"Description", profile);
  int readOnly = rights == nullptr || rights->GetSByName(u"ReadOnly") == u"1" ? 1 : 0;
  int accessFlag = GetLoginProperty(context.LoginRow, u"AllFunctions") == u"1" ? 1 : 0;
  return RightsAccessWithFlags(context, kind, name, profile, accessFlag, readOnly);
}

// Keeps the marked objects the login may reach: every object it may read, and for an action
// only those it may change and whose own kind takes the action. A mark without a kind or name of
// its own stands for an object of the list. Returns the rows left.
int64_t KeepReachableMarks(TWebContext& context, ValueTable* filters, AStrView action) {
  for (int64_t i = filters->RowCount() - 1; i >= 0; --i) {
    const ValueTreeRow* row = (*filters->rows)[static_cast<size_t>(i)];
    AStr kind = row->GetSByName(u"Type");
    AStr name = row->GetSByName(u"Name");
    if (kind.empty()) kind = context.QuestionKind;
    if (name.empty()) name = context.QuestionName;
    const int access = LoginAccess(context, kind, name);
    const bool kept = action.empty() ? access != 0
                                     : access == 2 && KindAllowsBatchAction(kind, action);
    if (!kept) filters->DeleteRow(i);
  }
  return filters->RowCount();
}

AStr MessageOfAction(AStrView action) {
  if (action == u"MarkDel") return u"Objects marked for deletion:";
  if (action == u"UnmarkDel") return u"Objects removed from deletion:";
  if (action == u"Post") return u"Documents posted:";
  if (action == u"Unpost") return u"Documents withdrawn from posted:";
  return u"Selected objects:";
}

}  // namespace

bool IsBatchAction(AStrView action) {
  return action == u"MarkDel" || action == u"UnmarkDel" || action == u"Post" ||
         action == u"Unpost";
}

bool KindAllowsBatchAction(AStrView kind, AStrView action) {
  if (action == u"MarkDel" || action == u"UnmarkDel") {
    return kind == u"Catalog" || kind == u"Document";
  }
  if (action == u"Post" || action == u"Unpost") return kind == u"Document";
  return false;
}

AStr ProcessMarkedObjects(TWebContext& context) {
  if (context.CurrentActions == u"List") return AnswerListPage(context);

  ValueTable* filters = context.FilterConditions;
  filters->DeleteAllRows();
  filters->AddMissingColumns(kFilterColumns);
  const bool all = ApplyMarksToTable(context.CurrentTabProperties, filters, u"List", u"UI",
                                     u"Value", 2, false, false);
  if (!all && filters->RowCount() == 0) return AnswerListPage(context);

  // Only the four actions, only where the page offers them, only for a login that may change
  // data here.
  const AStr& kind = context.QuestionKind;
  AStr action = context.CurrentActions;
  if (!IsBatchAction(action) || context.ReadOnly != 0 || !KindAllowsBatchAction(kind, action)) {
    action.clear();
  }

  OwnedStructure owned;
  Structure* request = owned.get();
  request->SetS(u"CurrentTab", context.CurrentTab);
  request->SetS(u"CurrrentView", context.CurrrentView);
  request->SetS(u"CurrentActions", action);
  Array* columns = NewArray();
  columns->AddS(u"DeletionMark");
  context.PageTitle.clear();
  ValueTable* result = NewValueTable(u"");

  AStr message;
  if (all) {
    message = u"All objects marked (...)";
  } else if (KeepReachableMarks(context, filters, action) == 0) {
    // Nothing the login may reach is marked: no request at all, since a request without
    // filters would select every object of the list.
    message = MessageOfAction(u"");
  } else {
    for (int64_t i = 0; i < filters->RowCount(); ++i) {
      ValueTreeRow* row = (*filters->rows)[static_cast<size_t>(i)];
      row->SetSByName(u"Property", u"UI");
      row->SetSByName(u"Sign", u"=");
    }
    RunDataQuery(context, result, context.CurrentTabProperties, kind, context.QuestionName,
                 columns, request, filters);
    const AStr error = request->GetS(u"Error");
    if (!error.empty()) context.AddErrorRow(error, u"");
    context.PageTitle = request->GetS(u"Presentation");
    message = MessageOfAction(action);
  }
  FreeArray(columns);

  const AStr text = u"Batch processing - " + kind + u" - " + context.QuestionName + u" - " +
                    context.PageTitle;
  ValueTreeRow* root = context.RootFormRow;
  AddFormElement(context, root, u"Decoration", u"Decoration", u"Title=" + message);
  AddCommand(context, u"List", u"", u"");
  if (context.ReadOnly == 0 && KindAllowsBatchAction(kind, u"MarkDel")) {
    AddCommand(context, u"MarkDel", u"", u"");
    AddCommand(context, u"UnmarkDel", u"", u"");
  }
  if (context.ReadOnly == 0 && KindAllowsBatchAction(kind, u"Post")) {
    AddCommand(context, u"Post", u"", u"");
    AddCommand(context, u"Unpost", u"", u"");
  }
  if (result->RowCount() >= 1 && result->RowCount() <= 5) AddCommand(context, u"Compare", u"", u"");
  if (all) {
    DeleteObject1C(result);
  } else {
    AddPageTable(context, root, u"Marked", u"WithoutMarked=1", result, u"");
  }
  FinishFormPage(context, u"FormMarked", u"", u"");
  context.CurrrentView = u"Checked";
  return text;
}

}  // namespace kovra
