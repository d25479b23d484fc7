// The All functions page and the page of one kind.
#include "pages/all_functions_page.h"

#include "datasource/module_registry.h"
#include "pages/command_catalogue.h"
#include "pages/home_page.h"
#include "pages/object_lines.h"
#include "runtime/builtins_strings.h"
#include "runtime/builtins_values.h"
#include "runtime/text_helpers.h"
#include "runtime/unique_strings.h"
#include "users/accessible_objects.h"
#include "users/object_counts.h"
#include "web/answer_driver.h"
#include "web/form_tree.h"
#include "web/markup_escape.h"
#include "web/page_helpers.h"
#include "web/session_tab_store.h"
#include "web/web_context.h"

namespace kovra {

namespace {

// Used both when there are no kinds at all and when the kind asked for is not among them.
constexpr char16_t kNoKindsError[] = u"Type metadata not exist";

// Worked out once per page and then applied to each kind, so that all lists are narrowed by the
// same text.
struct Search {
  AStr text;           // the search text without "*"; empty: no search
  bool exact = false;  // the text holds a capital letter
};

// The search text from the tab property "findstr".
Search DefineSearch(TWebContext& context) {
  Search search;
  // The property has the same name as the field made in AddSearchBar; the two must stay equal for
  // the typed text to arrive here.
  const AStr typed = context.DefineTabProperty(u"findstr", u"String", u"", false, false);
  // Lowering changes the text only if it holds a capital: "Invoice" sets exact, "invoice" does
  // not.
  search.exact = Lower(typed) != typed;
  // "inv*" becomes "inv". A lone "*" becomes empty, which counts as no search.
  search.text = typed.find(u'*') == AStr::npos ? typed : ReplaceAll(typed, u"*", u"");
  context.CurrentFilterByString = search.text;
  return search;
}

void AddSearchBar(TWebContext& context) {
  ValueTreeRow* bar =
      AddFormElement(context, context.RootFormRow, u"Group", u"StringSearch", u"Grouping=Horizontal");
  AddFormElement(context, bar, u"Field", u"findstr", u"WidthColumn=50;Title=String search");
  AddFormElement(context, bar, u"Button", u"Find", u"Action=Update");
}

// The title is escaped here as a property value, so callers pass their text and link markup
// without that escaping.
void AddDecoration(TWebContext& context, AStrView title) {
  AddFormElement(context, context.RootFormRow, u"Decoration", u"",
                 u"Title=" + EscapeTitleValue(title));
}

// A registry object's presentation falls back to its synonym, then to its name.
void CopyObjectRow(ValueTable* work, const ValueTreeRow* source, bool registryRow) {
  ValueTreeRow* row = AppendTableRow(work);
  row->SetL(names::Name, CellValue(source, names::Name));
  if (registryRow) {
    SetCellText(row, names::Presentation, GetObjectPropertyText(source, u"Presentation"));
  } else {
    row->SetL(names::Presentation, CellValue(source, names::Presentation));
  }
  row->SetL(names::Comment, CellValue(source, names::Comment));
}

// Every object of the kind, for an administrator; with a search text only the matching ones
// (by name, and by presentation for modules and directories or by synonym for metadata objects).
void GatherAllObjects(TWebContext& context, ValueTable* work, AStrView kind, const Search& search) {
  // The caller uses one table for all kinds; without clearing it, the previous kind's rows would
  // be listed again under this one.
  work->DeleteAllRows();
  const AStr collection = KindToCollectionName(kind);
  const bool ownList = kind == u"Module" || kind == u"Dir";
  // Only the list made here for modules and directories is freed at the end. For the other kinds
  // it stays null, because the registry's table is merely read.
  ValueTable* list = ownList ? TableObjectsOfKind(context, collection) : nullptr;
  const ValueTable* objects = ownList ? list : RegistryGetKindTable(collection);
  for (int64_t i = 0; objects != nullptr && i < objects->RowCount(); ++i) {
    const ValueTreeRow* row = (*objects->rows)[static_cast<size_t>(i)];
    if (!search.text.empty()) {
      const AStr second = ownList ? CellText(row, names::Presentation)
                                  : GetObjectPropertyText(row, u"Synonym");
      if (MatchesSearchString(search.text, search.exact, CellText(row, names::Name), second,
                              u"") == 0) {
        continue;
      }
    }
    CopyObjectRow(work, row, !ownList);
  }
  if (list != nullptr) DeleteObject1C(list);
}

// The kind's objects as lines under its header; with "ViewOnlyCount" only those with records.
void AddObjectLines(TWebContext& context, const ValueTable* work, AStrView kind) {
  // The header is added before the lines are filtered, so it stays even when "ViewOnlyCount" drops
  // every object below it.
  AddDecoration(context, KindListPresentation(kind));
  const bool onlyWithRecords = context.CurrentActions == u"ViewOnlyCount";
  for (int64_t i = 0; i < work->RowCount(); ++i) {
    const ValueTreeRow* row = (*work->rows)[static_cast<size_t>(i)];
    const AStr name = CellText(row, names::Name);
    // Kind and name joined, such as "Module.Sales", serve both as the key for the record count and
    // as the link's target.
    const AStr path = AStr(kind) + u"." + name;
    const int64_t count = context.GetObjectCount(path, 0);
    if (onlyWithRecords && count == 0) continue;
    AStr caption = CellText(row, names::Presentation);
    if (context.ShowNames != 0) caption = name + u" - " + caption;
    AddDecoration(context, u"&nbsp&nbsp&nbsp<a[" + path + u"]>" + LinkMarkupCaption(caption) +
                               u"</a>" + NumberInParentheses(count));
  }
}

}  // namespace

AStr BuildAllFunctionsPage(TWebContext& context, AStrView kind) {
  const Search search = DefineSearch(context);
  AddSearchBar(context);
  const bool administrator = context.ThisAdministrator != 0;
  // Counts are renewed before the lists are built, so the numbers shown below are the new ones. An
  // empty kind renews them for all objects, a named kind for its own. For a login that is not an
  // administrator, "ViewOnlyCount" only filters the lines.
  if (administrator &&
      (context.CurrentActions == u"UpdateAllCount" || context.CurrentActions == u"ViewOnlyCount")) {
    if (kind.empty()) {
      UpdateObjectCounts(context);
    } else {
      CountObjectsOfTable(context, kind);
    }
  }

  AStr answer;
  if (!kind.empty()) {
    context.PageTitle = KindToCollectionName(kind);
    answer = KindListPresentation(kind) + u" (all)";
    context.AddAnswerParameter(u"q", kind);
  } else {
    answer = u"All functions " + ConfigurationHeading();
    if (search.text.empty()) {
      context.AddLinkRow(u"q=SAC&view=HistorySearchs", u"Search history", u"");
      if (administrator) AddDecoration(context, TextToLinks(u"About", u"Common information"));
    }
  }

  Array* kinds = GetKindsWithObjects(1);
  if (kinds->values.count == 0) {
    context.AddErrorRow(kNoKindsError, u"");
  } else {
    // Without a login row the profile is empty. It matters only to the branch for ordinary logins,
    // as administrators get every object.
    const AStr profile =
        context.LoginRow == nullptr ? AStr() : context.LoginRow->GetSByName(u"Rights");
    // With neither a kind nor a search text the page is an index, one linked line per kind.
    // Searching for "inv" with no kind lists the matching objects of each kind instead.
    const bool indexMode = search.text.empty() && kind.empty();
    ValueTable* work = NewValueTable(u"Name,Presentation,Comment");
    bool visited = false;
    for (int64_t i = 0; i < kinds->values.count; ++i) {
      const AStr objectKind = Type64ToStr(kinds->values.items[i]);
      if (!kind.empty() && objectKind != kind) continue;
      // Set before the rows are counted: a known kind with no objects or no matches gives a page
      // without lines, not the error about missing metadata.
      visited = true;
      if (administrator) {
        GatherAllObjects(context, work, objectKind, search);
      } else {
        context.FillObjectsOfKind(work, profile, objectKind, search.text, search.exact);
      }
      const int64_t n = work->RowCount();
      // Skipped before any line is added, so a search leaves no headers of kinds without matches.
      if (n == 0) continue;
      if (indexMode) {
        // The number here is that of the kind's objects, while the numbers in AddObjectLines are
        // record counts of single objects.
        AddDecoration(context, u"<a[" + objectKind + u"]>" + KindListPresentation(objectKind) +
                                   u"</a>" + NumberInParentheses(n));
      } else {
        AddObjectLines(context, work, objectKind);
      }
    }
    // The one work table served all kinds, so it is freed only after the loop.
    DeleteObject1C(work);
    if (!visited) {
      context.AddErrorRow(kNoKindsError, u"");
    } else {
      if (kind != u"Enum") AddCommand(context, u"ViewOnlyCount", u"", u"");
      // Offered to administrators alone, matching the test at the top, which ignores this action
      // from anyone else.
      if (administrator) AddCommand(context, u"UpdateAllCount", u"", u"");
    }
  }
  // Reached by the error branch too, so the array is freed whether or not it held kinds.
  FreeArray(kinds);
  FinishFormPage(context, u"", u"", u"");
  return answer;
}

}  // namespace kovra
