// The page of one object of the data.
#include "pages/object_form_page.h"

#include "pages/file_links.h"
#include "pages/page_tables.h"
#include "runtime/builtins_strings.h"
#include "runtime/unique_strings.h"
#include "users/accessible_objects.h"
#include "web/dispatcher.h"
#include "web/element_properties.h"
#include "web/form_tree.h"
#include "web/markup_escape.h"
#include "web/page_helpers.h"
#include "web/session_tab_store.h"
#include "web/web_context.h"

namespace kovra {

namespace {

// Answers the page of one object by filling a request and a filter table, letting RunDataQuery
// fill a result table, and shaping that table by the current view. The related views turn the
// Presentation cells into links that refer back to this object through a row stored in the tab,
// while the object's own view adds links to its list and subordinate views. The title and answer
// text need the request's Presentation, so they are composed after the query. The result table
// ends in AddPageTable or, for a printed form, is deleted.
constexpr char16_t kFilterColumns[] = u"Property,Sign,Value,Type,Name,UI";
// The request and the table's properties both carry this name, so that the data side and the page
// mean the same column.
constexpr char16_t kMarksColumn[] = u"UIForMarked";

// The print view's markup around the link of the printed file.
constexpr char16_t kAnchorStart[] = u"<a target=\"_blank\" href=\"";
constexpr char16_t kAnchorEnd[] = u"\">";
constexpr char16_t kEmbedStart[] = u"<embed src=\"";
constexpr char16_t kEmbedEnd[] = u"\" width=\"800\" height=\"800\" type=\"application/pdf\"/>";

void DeleteColumnNamed(ValueTable* table, AStrView name) {
  // Columns are deleted by key, so the name is looked up first; a table without the column stays
  // as it is.
  if (const ValueTableColumn* column = table->ColumnByNameText(name)) {
    table->DeleteColumn(column->nameKey);
  }
}

// True when an accessible object of the type is subordinate data the view shows.
bool FitsView(AStrView type, AStrView view) {
  // An information register fits two views, the other two registers only Motions. For a view not
  // named here no type fits, so AddRightsFilters adds no row for it.
  if (type == u"Catalog") return view == u"ChildItems";
  if (type == u"InformationRegister") return view == u"ChildInformations" || view == u"Motions";
  if (type == u"AccumulationRegister" || type == u"AccountingRegister") return view == u"Motions";
  return false;
}

// A login that is no administrator sees in the rights-limited views only the objects its
// profile reaches: one filter row per fitting accessible object.
void AddRightsFilters(TWebContext& c, ValueTable* filters) {
  const AStr profile = c.LoginRow == nullptr ? AStr() : c.LoginRow->GetSByName(u"Rights");
  const ValueTable* objects = GetRightsAccessibleObjects(c, profile);
  if (objects == nullptr) return;
  for (int64_t i = 0; i < objects->RowCount(); ++i) {
    const ValueTreeRow* object = (*objects->rows)[static_cast<size_t>(i)];
    const AStr type = object->GetSByName(u"Type");
    if (!FitsView(type, c.CurrrentView)) continue;
    // These rows select by Type and Name and leave Property and UI unset.
    ValueTreeRow* row = AppendTableRow(filters);
    row->SetSByName(u"Type", type);
    row->SetSByName(u"Name", object->GetSByName(u"Name"));
    row->SetSByName(u"Sign", u"=");
    row->SetSByName(u"Value", u"1");
  }
}

AStr SubordinateTitle(AStrView view) {
  if (view == u"ChildItems") return u"Subordinate elements";
  if (view == u"ChildInformations") return u"Subordinate information";
  if (view == u"Motions") return u"RegisterRecords";
  // Print has its own titles and does not come here, so this covers the remaining related views.
  return u"Subordination";
}

// Each row's Presentation becomes a link to target(row); the caption is the row's own text.
template <typename TargetOf>
void LinkPresentations(ValueTable* result, TargetOf targetOf) {
  // A result without this column has nothing to link and is left alone.
  if (result->ColumnByNameText(u"Presentation") == nullptr) return;
  for (int64_t i = 0; i < result->RowCount(); ++i) {
    ValueTreeRow* row = (*result->rows)[static_cast<size_t>(i)];
    // The target is built from other cells of the same row, so the columns it reads must still be
    // in the table at this point.
    row->SetSByName(u"Presentation",
                    MakeLinkMarkup(targetOf(row), EscapeMarkupText(row->GetSByName(u"Presentation"))));
  }
}

}  // namespace

AStr BuildObjectFormPage(TWebContext& c) {
  const AStr kind = c.QuestionKind;
  const AStr objectName = c.QuestionName;
  // This is a reference, so it would follow any change made to the context's CurrrentView while
  // the page is being built.
  const AStr& view = c.CurrrentView;
  const AStr templateName = c.GetQuestionParameter(u"Template");
  ValueTable* tab = c.CurrentTabProperties;

  // 1. The request.
  c.ObjectFormMode = 1;
  // A read only session gets an empty name, and the two tests below then keep the marks column out
  // of both the request and the table's properties.
  const AStr marksColumn = c.ReadOnly == 0 ? AStr(kMarksColumn) : AStr();
  OwnedStructure owned;
  Structure* request = owned.get();
  request->SetL(u"CountRowsPerOnePieceData", c.CountRowsPerOnePieceData);
  request->SetS(u"CurrentTab", c.CurrentTab);
  request->SetS(u"CurrrentView", view);
  request->SetS(u"TableName", u"Table");
  request->SetS(u"UI", c.CurrentUniqueIdentifier);
  if (!marksColumn.empty()) request->SetS(u"ColumnNameForMarked", marksColumn);
  // With a template the Print view asks for one printed file; without one it lists the print forms
  // to choose from.
  if (view == u"Print" && !templateName.empty()) {
    request->SetS(u"LayoutNamePrintForm", templateName);
  }
  ValueTable* filters = c.FilterConditions;
  // The filter table belongs to the context, so rows left in it would otherwise narrow this
  // object's query.
  filters->DeleteAllRows();
  filters->AddMissingColumns(kFilterColumns);

  // 2-3. Rights filters and the request.
  if (c.ThisAdministrator == 0 && NameSetHolds(c.RightsFilteredViews, view)) {
    AddRightsFilters(c, filters);
  }
  ValueTable* result = NewValueTable(u"");
  Array* columns = NewArray();
  RunDataQuery(c, result, tab, kind, objectName, columns, request, filters);
  const AStr error = request->GetS(u"Error");
  // An error does not end the page: it is reported as a row, and the rest is built from whatever
  // rows came back.
  if (!error.empty()) c.AddErrorRow(error, u"");

  // 4. The table's properties.
  AStr properties = u"WidthColumn=0;WithoutMarked=1";
  if (!marksColumn.empty()) properties += u";ColumnNameForMarked=" + marksColumn;
  if (kind == u"Constant") properties += u";WithoutHeader=1";

  ValueTreeRow* root = c.RootFormRow;
  AStr answer;
  if (NameSetHolds(c.RelatedListViews, view)) {
    // 5. The subordinate views: this object is remembered in the tab as a link row.
    const AStr filterProperty = view == u"Motions" ? u"filter_Recorder" : u"filter_Owner";
    const ValueTreeRow* link =
        c.AddTabLink(filterProperty, kind, objectName, c.CurrentUniqueIdentifier);
    // Names the stored row by tab and index: tab "5" and index 3 give "rt.5.3". Without a row the
    // index is written as 0.
    const AStr linkRef =
        u"rt." + c.CurrentTab + u"." + IntToString(link == nullptr ? 0 : link->index);
    if (view == u"Print") {
      c.PageTitle = u"Print";
      properties += u";WithoutHeader=1";
      if (!templateName.empty()) {
        // Only the first row is used as the file. When none came back, the title stays "Print" and
        // neither the link nor the embedded view is added.
        if (result->RowCount() > 0) {
          const ValueTreeRow* file = (*result->rows)[0];
          c.PageTitle = PresentationFromName(templateName);
          // The link goes into double-quoted attributes: a quote in it must not end them.
          const AStr href = EscapeQuotedAttributeValue(
              MakeFileLink(c, 0, 0, file->GetSByName(u"BaseName"),
                           file->GetSByName(u"Extension"), file->GetSByName(u"PathToFile")));
          AddFormElement(c, root, u"Decoration", u"Decoration2",
                         u"Title=" + AStr(kAnchorStart) + href + kAnchorEnd +
                             u"Download printable form</a>");
          AddFormElement(c, root, u"Decoration", u"Decoration3",
                         u"Title=" + AStr(kEmbedStart) + href + kEmbedEnd);
          // The pointer file leads into these rows, so they can go only after its last use.
          result->DeleteAllRows();
        }
      } else {
        LinkPresentations(result, [&](const ValueTreeRow* row) {
          return linkRef + u"&view=Print&Template=" + row->GetSByName(u"NameLayout");
        });
        if (c.ShowNames == 0) DeleteColumnNamed(result, u"NameLayout");
      }
    } else {
      // For a row of type Catalog named Units, the target becomes
      // "Catalog.Units&rt:filter_Owner=rt.5.3", a list filtered by this object.
      const AStr reference = u"&rt:" + filterProperty + u"=" + linkRef;
      LinkPresentations(result, [&](const ValueTreeRow* row) {
        return row->GetSByName(u"Type") + u"." + row->GetSByName(u"Name") + reference;
      });
      // The link targets have been built from these two columns, so they can be dropped only now;
      // with ShowNames set they stay visible.
      if (c.ShowNames == 0) {
        DeleteColumnNamed(result, u"Type");
        DeleteColumnNamed(result, u"Name");
      }
      c.PageTitle = SubordinateTitle(view);
    }
    answer = c.PageTitle + u" for " + kind + u" - " + objectName + u" - " +
             request->GetS(u"Presentation");
  } else {
    // 6. The object itself, with the links to its list and its subordinate views.
    c.AddLinkRow(u"q=" + kind + u"." + objectName, u"List", u"");
    const AStr object = kind + u"." + objectName + u"." + c.CurrentUniqueIdentifier;
    // No link row is stored in this branch, so the tab's own "q" value is passed on as the filter
    // in the ChildItems and Motions links.
    const AStr owner = GetTabProperty(tab, u"q", u"");
    // Any other kind, such as a constant, gets just the link to its list.
    if (kind == u"Catalog") {
      c.AddLinkRow(u"q=" + object + u"&view=ChildItems&rt:filter_Owner=" + owner,
                   u"Subordinates", u"");
      c.AddLinkRow(u"q=" + object + u"&view=ChildInformations", u"Informations", u"");
    } else if (kind == u"Document") {
      c.AddLinkRow(u"q=" + object + u"&view=Motions&rt:filter_Recorder=" + owner,
                   u"RegisterRecords", u"");
      c.AddLinkRow(u"q=" + object + u"&view=Subordination", u"Subordination", u"");
      c.AddLinkRow(u"q=" + object + u"&view=Print", u"Print", u"");
    }
    c.PageTitle = request->GetS(u"Presentation");
    answer = kind + u" - " + objectName + u" - " + c.PageTitle;
  }

  // 7-8. The table, unless a printed form was asked for.
  if (view == u"Print" && !templateName.empty()) {
    // A printed form has no table beside it, so the result is deleted here instead of being handed
    // to AddPageTable.
    DeleteObject1C(result);
  } else {
    AddPageTable(c, root, u"Table", properties, result, u"");
  }
  c.AddAnswerParameter(u"img", u"e");
  FinishFormPage(c, u"", u"", u"");
  FreeArray(columns);
  return answer;
}

}  // namespace kovra
