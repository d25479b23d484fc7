// The favourites page: the file, the additions, the deletion of marked entries, the editable
// view and the list.
#include "pages/favorites_page.h"

#include "pages/command_catalogue.h"
#include "pages/page_tables.h"
#include "runtime/builtins_dates.h"
#include "runtime/builtins_strings.h"
#include "runtime/exception.h"
#include "runtime/string_list.h"
#include "runtime/table_file.h"
#include "runtime/text_helpers.h"
#include "runtime/unique_strings.h"
#include "users/store_names.h"
#include "web/form_tree.h"
#include "web/markup_escape.h"
#include "web/page_helpers.h"
#include "web/row_marks.h"
#include "web/session_tab_store.h"
#include "web/web_context.h"

namespace kovra {

namespace {

constexpr char16_t kTitle[] = u"Favorites";

AStr Action(AStrView prefix) { return AStr(prefix) + kFavoritesList; }

ValueTreeRow* RowAt(const ValueTable* table, int64_t i) {
  return (*table->rows)[static_cast<size_t>(i)];
}

// Writes the file; a failure is reported on the page, which still shows the table as changed.
void SaveFavorites(TWebContext& context, const ValueTable* table, const AStr& path) {
  if (path.empty() || SaveTableToFile(table, path) != 1) {
    context.AddErrorRow(u"Can not write a file", path);
  }
}

// Adds the entry, or renews the entry of the same link: it keeps its place and number.
void AddFavorite(TWebContext& context, ValueTable* table, const AStr& path, AStr name,
                 const AStr& link) {
  if (link.empty()) return;
  if (name.empty()) name = NameFromLink(link);
  ValueTreeRow* entry = nullptr;
  for (int64_t i = 0; i < table->RowCount() && entry == nullptr; ++i) {
    if (RowAt(table, i)->GetSByName(u"Ref") == link) entry = RowAt(table, i);
  }
  if (entry == nullptr) {
    entry = table->AddRow(0);
    entry->kind = KindValueTableRow;
    entry->SetSByName(u"NumberDoc", IntToAStr(table->RowCount()));
  }
  entry->SetLByName(u"Moment", CurrentMoment());
  entry->SetSByName(u"Description", name);
  entry->SetSByName(u"Ref", link);
  SaveFavorites(context, table, path);
}

// Deletes the entries marked in the editable view (every entry for an all-rows mark) and
// numbers the rest from the top.
void DeleteMarkedFavorites(TWebContext& context, ValueTable* table, const AStr& path) {
  table->AddMissingColumns(u"Marked");
  const bool all = ApplyMarksToTable(context.CurrentTabProperties, table, kFavoritesList,
                                     u"NumberDoc", u"Marked", 0, true, true);
  if (all) {
    table->DeleteAllRows();
  } else {
    DeleteRowsByValue(table, u"Marked", u"1");
    NumberRows(table, u"NumberDoc");
  }
  SaveFavorites(context, table, path);
}

// Takes the descriptions edited in the editable view (the tab's values of its Description cells)
// into the entries; an emptied description is made from the link again.
void WriteEditedDescriptions(TWebContext& context, ValueTable* table, const AStr& path) {
  for (int64_t i = 0; i < table->RowCount(); ++i) {
    ValueTreeRow* row = RowAt(table, i);
    const AStr property =
        AStr(kFavoritesList) + u":Description:" + row->GetSByName(u"NumberDoc");
    const ValueTreeRow* edited = FindPropertyRow(context.CurrentTabProperties, property);
    if (edited == nullptr) continue;
    AStr description = TrimAll(CellText(edited, names::Value));
    if (description.empty()) description = NameFromLink(row->GetSByName(u"Ref"));
    row->SetSByName(u"Description", description);
  }
  SaveFavorites(context, table, path);
}

AStr HandEntryForm(TWebContext& context) {
  ValueTreeRow* root = context.RootFormRow;
  AddFormElement(context, root, u"Field", u"Description", u"WidthColumn=50", u"String", u"");
  AddFormElement(context, root, u"Field", u"СсылкаИнтернет", u"WidthColumn=100", u"String", u"");
  AddCommand(context, u"Write", u"", u"");
  AddCommand(context, u"Cancel", u"", u"");
  FinishFormPage(context, kTitle, u"", u"");
  return AStr(kTitle) + u" - New";
}

// The list, or with editable set its editable view.
AStr ShowList(TWebContext& context, ValueTable* table, bool editable) {
  if (context.CurrentActions.empty()) {
    const AStr search = context.DefineTabProperty(u"findstr", u"String", u"", false, false);
    context.CurrentFilterByString = search;
    if (!search.empty()) {
      const AStr lowered = Lower(search);
      for (int64_t i = table->RowCount() - 1; i >= 0; --i) {
        const ValueTreeRow* row = RowAt(table, i);
        if (MatchesSearchString(lowered, false, row->GetSByName(u"Description"),
                                row->GetSByName(u"Ref"), u"") == 0) {
          table->DeleteRow(i);
        }
      }
    }
  }
  if (context.SortText.empty()) context.SortText = u"Moment-";
  context.SortTableByRequest(table);
  SetTabProperty(context.CurrentTabProperties, u"pdsort:" + AStr(kFavoritesList),
                 context.SortText, u"", u"", u"");

  if (context.ThisAdministrator == 1) AddCommand(context, u"Add", u"", u"");
  if (context.CurrentActions.empty()) AddCommand(context, u"EditFavoritesList", u"Change", u"");
  ValueTreeRow* root = context.RootFormRow;
  ValueTreeRow* searchGroup =
      AddFormElement(context, root, u"Group", u"StringSearch", u"Grouping=Horizontal");
  AddFormElement(context, searchGroup, u"Field", u"findstr", u"WidthColumn=50;Title=String search");
  AddFormElement(context, searchGroup, u"Button", u"Find", u"Action=Update");

  table->AddMissingColumns(u"Type");
  for (int64_t i = 0; i < table->RowCount(); ++i) RowAt(table, i)->SetSByName(u"Type", u"String");
  if (table->RowCount() > 0 && editable) {
    AddPropertiesTable(context, root, u"Table", kFavoritesList,
                       u"ColumnUI=NumberDoc;ColumnValue=Description;ColumnType=Type", table,
                       u"Moment,Description,Ref", u"");
  } else if (table->RowCount() > 0) {
    ValueTable* shown = table->Copy(u"");
    for (int64_t i = 0; i < shown->RowCount(); ++i) {
      ValueTreeRow* row = RowAt(shown, i);
      row->SetSByName(u"NumberDoc", IntToAStr(i + 1));
      row->SetSByName(u"Description",
                      FavoriteLink(row->GetSByName(u"Ref"), row->GetSByName(u"Description")));
    }
    AddPageTable(context, root, kFavoritesList, u"", shown, u"NumberDoc,Description,Moment");
  }
  FinishFormPage(context, kTitle, u"", u"");
  return kTitle;
}

}  // namespace

AStr NameFromLink(AStrView link) {
  StringList parts;
  SplitToListKeepEmpty(link, u"/", parts);
  if (parts.size() < 2) return AStr(link);
  return TrimAll(parts.back());
}

AStr FavoriteLink(AStrView ref, AStrView description) {
  const AStr caption = EscapeMarkupText(description.empty() ? ref : description);
  if (StrStartsWith(ref, u"http")) {
    return u"<a target=\"_blank\" href=\"" + EscapeQuotedAttributeValue(ref) + u"\">" + caption +
           u"</a>";
  }
  if (StrStartsWith(ref, u"www.")) {
    return u"<a target=\"_blank\" href=\"http://" + EscapeQuotedAttributeValue(ref) + u"\">" +
           caption + u"</a>";
  }
  // The brackets would end the link markup early and make the rest of the text a link.
  if (ref.find_first_of(u"[]") != AStrView::npos) return caption;
  return u"<a[" + AStr(ref) + u"]>" + caption + u"</a>";
}

AStr BuildFavoritesPage(TWebContext& context) {
  context.PageTitle = kTitle;
  const AStr path = LoginTablePath(context, context.CurrrentLogin, u"Favorite");
  ValueTable* table = NewValueTable(u"");
  try {
    if (!path.empty()) LoadTableFromFile(table, path, kFavoritesColumns);
  } catch (const Exception& error) {
    context.AddErrorRow(error.Message(), u"");
  }
  table->AddMissingColumns(kFavoritesColumns);

  const AStr action = context.CurrentActions;
  AStr text;
  bool editable = false;
  if (action == u"Add") {
    text = HandEntryForm(context);
  } else {
    if (action == u"Write") {
      AddFavorite(context, table, path,
                  TrimAll(context.DefineTabProperty(u"Description", u"String", u"", false, false)),
                  TrimAll(context.DefineTabProperty(u"СсылкаИнтернет", u"String", u"", false,
                                                    false)));
    } else if (action == u"addfav") {
      AddFavorite(context, table, path, context.GetQuestionParameter(u"name"),
                  context.GetQuestionParameter(u"ref"));
    } else if (action == Action(u"УдалитьОтмеченные")) {
      DeleteMarkedFavorites(context, table, path);
    } else if (action == Action(u"Write")) {
      WriteEditedDescriptions(context, table, path);
    }
    editable = action == u"EditFavoritesList" || action == u"WriteListFavorites" ||
               action == Action(u"Change");
    // Every action that ends in the list shows it as a plain question does: "Update" is also the
    // search button, so the search text applies to it too.
    if (!editable && (action == u"Write" || action == u"addfav" || action == u"Update" ||
                      action == u"Cancel" || action == Action(u"УдалитьОтмеченные") ||
                      action == Action(u"Write") || action == Action(u"Cancel") ||
                      action == u"ОтменитьСписокИзбранное")) {
      context.CurrentActions.clear();
    }
    text = ShowList(context, table, editable);
  }
  // The page owns the tables it shows; this one only fed them.
  DeleteObject1C(table);
  return text;
}

}  // namespace kovra
