// The constants page.
#include "pages/constants_page.h"

#include "datasource/module_registry.h"
#include "pages/command_catalogue.h"
#include "pages/page_tables.h"
#include "runtime/builtins_strings.h"
#include "runtime/builtins_values.h"
#include "runtime/unique_strings.h"
#include "web/dispatcher.h"
#include "web/element_properties.h"
#include "web/form_tree.h"
#include "web/markup_escape.h"
#include "web/page_helpers.h"
#include "web/session_tab_store.h"
#include "web/web_context.h"

namespace kovra {

namespace {

constexpr char16_t kFilterColumns[] = u"Property,Sign,Value,Type,Name,UI";
// A value longer than this that holds commas is wrapped after each comma.
constexpr size_t kLongValue = 30;

// The names of the constants the login's profile allows that match the search, joined by ",".
AStr AllowedConstantNames(TWebContext& c, const AStr& search, bool exact) {
  // A question without a login row goes on with an empty profile name.
  const AStr profile = c.LoginRow == nullptr ? AStr() : c.LoginRow->GetSByName(u"Rights");
  ValueTable* objects = NewValueTable(u"");
  c.FillObjectsOfKind(objects, profile, u"Constant", search, exact);
  AStr names;
  for (int64_t i = 0; i < objects->RowCount(); ++i) {
    // The comma goes before every name but the first, so two constants give "A,B" and none gives
    // "", which BuildConstantsPage takes as nothing to show.
    if (i > 0) names += u",";
    names += (*objects->rows)[static_cast<size_t>(i)]->GetSByName(u"Name");
  }
  DeleteObject1C(objects);
  return names;
}

// Turns the query's rows into page cells in place: drops the unfilled ones when asked to, makes
// the presentation a link and wraps long lists.
void ShapeRows(TWebContext& c, ValueTable* result) {
  // Runs from the last row up, so that deleting row i moves only rows already handled.
  for (int64_t i = result->RowCount() - 1; i >= 0; --i) {
    ValueTreeRow* row = (*result->rows)[static_cast<size_t>(i)];
    // The stored value is tested, before the code below can replace it with markup text.
    if (c.CurrentActions == u"ViewOnlyCount" && !ValueIsFilled(row->GetLByName(u"Value"))) {
      result->DeleteRow(i);
      continue;
    }
    // The presentation becomes markup inside the link, so its own text is escaped, while the link
    // target is built from the row's Name.
    row->SetSByName(u"Presentation",
                    MakeLinkMarkup(u"Constant." + row->GetSByName(u"Name"),
                                   EscapeMarkupText(row->GetSByName(u"Presentation"))));
    const AStr value = row->GetSByName(u"Value");
    // Both conditions must hold: a 31-character value with a comma is wrapped, one of exactly 30
    // or one without a comma stays as it is.
    if (value.size() > kLongValue && value.find(u',') != AStr::npos) {
      // The value becomes markup here, so its own text is escaped first.
      row->SetSByName(u"Value", StrReplace(EscapeMarkupText(value), u",", u",<br>"));
    }
  }
}

}  // namespace

AStr BuildConstantsPage(TWebContext& c) {
  const AStr search = c.DefineTabProperty(u"findstr", u"String", u"", false, false);
  c.CurrentFilterByString = search;
  // A capital letter makes the search exact: "Rate" differs from its lowered form "rate", while
  // "rate" and an empty search do not.
  const bool exact = search != Lower(search);
  c.PageTitle = u"Constants";
  const AStr answer = u"Constants (all available)";

  ValueTreeRow* root = c.RootFormRow;
  ValueTreeRow* group = AddFormElement(c, root, u"Group", u"StringSearch", u"Grouping=Horizontal");
  AddFormElement(c, group, u"Field", u"findstr", u"WidthColumn=50;Title=String search");
  AddFormElement(c, group, u"Button", u"Find", u"Action=Update");

  const bool administrator = c.ThisAdministrator == 1;
  const AStr names = administrator ? AStr() : AllowedConstantNames(c, search, exact);
  // An administrator's request carries empty Names. For another login empty Names means that
  // nothing is allowed, so the query must not run with them.
  if (administrator || !names.empty()) {
    OwnedStructure owned;
    Structure* request = owned.get();
    request->SetS(u"Names", names);
    request->SetS(u"CurrentTab", c.CurrentTab);
    ValueTable* filters = c.FilterConditions;
    // The table belongs to the context, so conditions left in it are removed before it goes to the
    // query.
    filters->DeleteAllRows();
    filters->AddMissingColumns(kFilterColumns);
    Array* columns = NewArray();
    for (const char16_t* column : {u"Name", u"Value", u"Presentation", u"Comment"}) {
      columns->AddS(column);
    }
    ValueTable* result = NewValueTable(u"");
    RunDataQuery(c, result, c.CurrentTabProperties, u"Constant", u"", columns, request, filters);
    FreeArray(columns);
    // The query reports a failure in the request structure itself, so the request must outlive the
    // call. The rows that did arrive are still shown.
    const AStr error = request->GetS(u"Error");
    if (!error.empty()) c.AddErrorRow(error, u"");
    ShapeRows(c, result);
    AStr shown = u"Presentation,Value,Comment";
    if (c.ShowNames != 0) shown += u",Name";
    // The table is handed to the page here and is therefore not deleted, unlike the column array
    // above.
    AddPageTable(c, root, u"List", u"WithoutMarked=1", result, shown);
    AddCommand(c, u"ViewOnlyCount", u"", u"");
  }
  c.SetAnswerParameter(u"q", u"Constant");
  c.AddAnswerParameter(u"img", GetKindCatalogue(u"Constant"));
  FinishFormPage(c, u"", u"", u"");
  return answer;
}

}  // namespace kovra
