// The list page of one object of the data.
#include "pages/list_form_page.h"

#include <limits>

#include "datasource/module_registry.h"
#include "pages/command_catalogue.h"
#include "pages/form_settings.h"
#include "pages/page_tables.h"
#include "runtime/builtins_strings.h"
#include "runtime/builtins_values.h"
#include "runtime/str_to_number.h"
#include "runtime/unique_strings.h"
#include "web/dispatcher.h"
#include "web/element_properties.h"
#include "web/form_tree.h"
#include "web/page_helpers.h"
#include "web/session_tab_store.h"
#include "web/web_context.h"

namespace kovra {

namespace {

// Turns an object's list settings into column names, filter conditions and filter fields, passes
// them with a request structure to RunDataQuery, and lays the result out as a form page. Tab
// properties carry the state from one question to the next: filter values, search string, row
// total, piece size, piece number and last sort. The order of steps matters: the settings give the
// column names, the sort is checked against those names, and the checked sort decides whether the
// remembered totals still hold. The request carries values both ways, so the title, error, comment
// and totals are read from it after the query.
constexpr char16_t kListTable[] = u"List";
constexpr char16_t kTotalRows[] = u"pda:List";
constexpr char16_t kPieceRows[] = u"pds:List";
constexpr char16_t kPieceNumber[] = u"pdn:List";
constexpr char16_t kPieceSort[] = u"pdsort:List";
constexpr char16_t kMarksColumn[] = u"UIForMarked";
constexpr char16_t kFilterColumns[] = u"Property,Sign,Value,Type,Name,UI";

// A number the data side put into the request, as a number or as a text.
int64_t RequestNumber(const Structure* request, AStrView key) {
  Type64 value = 0;
  if (!request->GetL(key, value)) return 0;
  // The total, for one, goes into the request as text and may come back as an integer, so both
  // forms are read; a missing key counts as 0.
  if (IsInteger(value)) return value;
  return StrToNumber(request->GetS(key));
}

ValueTreeRow* AppendFilter(ValueTable* filters, AStrView property, AStrView value,
                           AStrView type, AStrView name, AStrView ui) {
  ValueTreeRow* row = AppendTableRow(filters);
  row->SetSByName(u"Property", property);
  row->SetSByName(u"Sign", u"=");
  row->SetSByName(u"Value", value);
  row->SetSByName(u"Type", type);
  row->SetSByName(u"Name", name);
  row->SetSByName(u"UI", ui);
  return row;
}

// The filter field of one settings row: its tab property (taken over from the login-wide
// properties or made with its default when the tab lacks it), its condition when filled, and
// its field under the filters group.
void AddFilterField(TWebContext& c, const ValueTreeRow* setting, bool recorderMode,
                    ValueTreeRow*& group) {
  const AStr name = setting->GetSByName(u"Name");
  const AStr typeText = setting->GetSByName(u"Type");
  const AStr property = u"filter_" + name;
  ValueTable* tab = c.CurrentTabProperties;
  AStr defaultValue;
  ValueTreeRow* row = FindPropertyRow(tab, property);
  // A row the tab already has wins over the login-wide one. In recorder mode or the link test a
  // missing row stays missing: the field is still shown, but it adds no condition.
  if (row == nullptr && !recorderMode && c.TestAllLinksMode == 0 && tab != nullptr) {
    ValueTreeRow* remembered = FindPropertyRow(c.GetTabPropertiesTable(u"", u""), property);
    if (remembered != nullptr) {
      row = AppendTableRow(tab);
      row->CopyCellsFrom(remembered);
    } else {
      // A new Period filter starts at today's text, so it already narrows the list on the question
      // that creates it; other types start empty and add no condition.
      defaultValue = typeText == u"Period" ? TodayText() : AStr();
      AStr kind;
      const AStr offered = c.ChoiceTypesAndKind(typeText, kind);
      row = SetTabPropertyRow(tab, property, defaultValue, u"", kind, u"", offered);
    }
  }
  // Either cell is enough, so a condition can go out with an empty Value when just UI is filled.
  if (row != nullptr && (ValueIsFilled(CellValue(row, names::Value)) ||
                         ValueIsFilled(CellValue(row, names::UI)))) {
    AppendFilter(c.FilterConditions, name, CellText(row, names::Value),
                 CellText(row, names::Type), CellText(row, names::Name),
                 CellText(row, names::UI));
  }
  // The group is made with the first filter field and shared through the reference, so a list
  // without filters gets no empty group.
  if (group == nullptr) {
    group = AddFormElement(c, c.RootFormRow, u"Group", u"GroupFilters", u"Grouping=Horizontal");
  }
  c.SetFormDataValue(property, typeText, defaultValue);
  AddFormElement(c, group, u"Field", property,
                 u"WidthColumn=25;Title=" + setting->GetSByName(u"Presentation"));
}

}  // namespace

AStr CheckedSortText(AStrView sort, const Array* columns) {
  if (sort.empty()) return AStr();
  AStrView name = sort;
  // One trailing sign is removed for the lookup, but the text is returned with it: "Name-" passes
  // when "Name" is a column, while a lone "-" leaves no name and gives "".
  if (name.back() == u'+' || name.back() == u'-') name.remove_suffix(1);
  return !name.empty() && ArrayHasText(columns, name) ? AStr(sort) : AStr();
}

int64_t CheckedPieceNumber(AStrView text, int64_t piece) {
  // Eighteen digits are at most 999999999999999999, which fits int64_t, so the conversion below
  // cannot overflow.
  if (text.empty() || text.size() > 18) return 0;
  for (const char16_t c : text) {
    if (c < u'0' || c > u'9') return 0;
  }
  const int64_t number = StrToNumber(text);
  if (number < 0) return 0;
  // Dividing the limit avoids the overflow that multiplying could cause. With a piece of 100 the
  // largest number accepted is 92233720368547758; one more gives 0. A piece of 0 skips the test
  // and so the division.
  if (piece > 0 && number > std::numeric_limits<int64_t>::max() / piece) return 0;
  return number;
}

AStr BuildListFormPage(TWebContext& c) {
  const AStr kind = c.QuestionKind;
  const AStr objectName = c.QuestionName;
  ValueTable* tab = c.CurrentTabProperties;

  // 1-2. The search string and the start of the request.
  const AStr search = c.DefineTabProperty(u"findstr", u"String", u"", false, false);
  c.CurrentFilterByString = search;
  OwnedStructure owned;
  Structure* request = owned.get();
  request->SetS(u"CurrentTab", c.CurrentTab);
  request->SetS(u"CurrentFilterByString", search);
  request->SetL(u"CountRowsPerOnePieceData", c.CountRowsPerOnePieceData);

  // 5. Settings first: the sort is checked against the columns they ask for.
  bool fileRead = false;
  ValueTable* settings =
      LoadFormSettings(c, c.LoginRow, kind, objectName, u"FormList", false, &fileRead);
  // The first list of an object keeps its completed settings as the login's file, where the
  // settings module finds them and the next question reads them.
  if (!fileRead && settings->RowCount() > 0 && c.TestAllLinksMode == 0 &&
      !FormSettingsPath(c, c.LoginRow == nullptr ? AStr() : c.LoginRow->GetSByName(u"Description"),
                        kind, objectName, u"FormList")
           .empty()) {
    SaveFormSettings(c, c.LoginRow, kind, objectName, u"FormList", settings);
  }
  ValueTable* filters = c.FilterConditions;
  // The conditions live in the context, so they are emptied before this list adds its own.
  filters->DeleteAllRows();
  filters->AddMissingColumns(kFilterColumns);
  ValueTreeRow* recorder = FindPropertyRow(tab, u"filter_Recorder");
  // A filled recorder filter keeps remembered values and today's default from being added to the
  // tab, where they would narrow the recorder's rows further.
  const bool recorderMode = recorder != nullptr && !CellText(recorder, names::UI).empty();
  Array* names = NewArray();
  bool hierarchy = false;
  ValueTreeRow* filterGroup = nullptr;
  for (int64_t i = 0; i < settings->RowCount(); ++i) {
    ValueTreeRow* setting = (*settings->rows)[static_cast<size_t>(i)];
    const AStr name = setting->GetSByName(u"Name");
    // While a value is being chosen, this row marks the object as hierarchical. When the value is
    // itself a Parent, the row is skipped and gives neither a column nor a filter field.
    if (c.FormListAsChoice == 1 && name == u"Parent" &&
        setting->GetSByName(u"Presentation") == u"Group") {
      hierarchy = true;
      if (c.NamePropertiesLikeSelection == u"Parent") continue;
    }
    if (c.TestAllLinksMode != 0) setting->SetSByName(u"Visible", u"1");
    // Column and filter are decided separately, so a hidden attribute can still have a filter
    // field.
    if (setting->GetSByName(u"Visible") == u"1") names->AddS(name);
    if (setting->GetSByName(u"VariantSelection") == u"Equal") {
      AddFilterField(c, setting, recorderMode, filterGroup);
    }
  }

  // 3-4. The piece state: a changed sort or value makes the data side count again.
  const AStr sort = CheckedSortText(c.SortText, names);
  // The stored sort is still the previous question's, as it is overwritten after the query. A
  // rejected sort counts as "", so it clears the totals if the last list was sorted. The piece
  // number is kept.
  if (c.TabDataChanged != 0 || sort != GetTabProperty(tab, kPieceSort, u"")) {
    SetTabProperty(tab, kTotalRows, u"", u"", u"", u"");
    SetTabProperty(tab, kPieceRows, u"", u"", u"", u"");
  }
  request->SetS(u"CurrentSorting", sort);
  request->SetS(u"TotalRowsInData", GetTabProperty(tab, kTotalRows, u""));
  request->SetL(u"CurrentPartData",
                CheckedPieceNumber(GetTabProperty(tab, kPieceNumber, u""),
                                   c.CountRowsPerOnePieceData));

  // 6-7. Marks and the choice of a folder or an element.
  const bool marks = (c.ReadOnly == 0 && kind != u"Enum") || c.FormListAsChoice == 1;
  if (marks) request->SetS(u"ColumnNameForMarked", kMarksColumn);
  if (hierarchy) {
    // Choosing a Parent lists folders (IsFolder = 1); any other choice in a hierarchical object
    // lists elements (0).
    AppendFilter(filters, u"IsFolder", c.NamePropertiesLikeSelection == u"Parent" ? u"1" : u"0",
                 u"Number", u"1", u"");
  }

  // 8-11. The request and what it gives back.
  ValueTable* result = NewValueTable(u"");
  // The result table starts without columns, so having some afterwards shows that the query
  // supplied a table.
  RunDataQuery(c, result, tab, kind, objectName, names, request, filters);
  const AStr error = request->GetS(u"Error");
  // An error does not end the page: the search field, filters and commands are still written with
  // it.
  if (!error.empty()) c.AddErrorRow(error, u"");
  c.PageTitle = request->GetS(u"Presentation");
  const AStr answer = kind + u" - " + c.PageTitle;
  SetTabProperty(tab, kTotalRows, IntToString(RequestNumber(request, u"TotalRowsInData")), u"",
                 u"", u"");
  SetTabProperty(tab, kPieceRows,
                 IntToString(RequestNumber(request, u"CountRowsPerOnePieceData")), u"", u"", u"");
  SetTabProperty(tab, kPieceSort, sort, u"", u"", u"");

  // 12-17. The page.
  AStr properties = u"WidthColumn=0";
  if (kind != u"Enum") properties += u";OnePart=1";
  // The table must name the same marks column as the request did.
  if (marks) properties += AStr(u";ColumnNameForMarked=") + kMarksColumn;
  if (c.ReadOnly == 0 && c.FormListAsChoice == 0) AddCommand(c, u"Checked", u"", u"");
  if (kind != u"Enum") AddCommand(c, u"Forms", u"", u"");
  ValueTreeRow* root = c.RootFormRow;
  ValueTreeRow* searchGroup =
      AddFormElement(c, root, u"Group", u"StringSearch", u"Grouping=Horizontal");
  AddFormElement(c, searchGroup, u"Field", u"findstr", u"WidthColumn=50;Title=String search");
  AddFormElement(c, searchGroup, u"Button", u"Find", u"Action=Update");
  const AStr comment = request->GetS(u"Comment");
  if (!comment.empty()) AddFormElement(c, root, u"Decoration", u"Comment", u"Title=" + comment);
  if (result->ColumnCount() > 0) {
    AddPageTable(c, root, kListTable, properties, result, u"");
  } else {
    // The result is freed here just when it was not handed to AddPageTable; freeing it after that
    // call would pull it from under the page.
    DeleteObject1C(result);
  }
  c.AddAnswerParameter(u"img", GetKindCatalogue(kind));
  if (c.ShowNames != 0) {
    c.AddLinkRow(u"q=Cf." + kind + u"." + objectName + u"&page=Attributs", u"Structure", u"");
  }
  FinishFormPage(c, u"", u"", u"");
  FreeArray(names);
  DeleteObject1C(settings);
  return answer;
}

}  // namespace kovra
