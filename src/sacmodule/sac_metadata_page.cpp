// The metadata page of one kind of the analysed configuration ("SAC." + variant + "." + kind):
// the kind's objects with a chosen set of property columns ("Metadata"), with their module counts
// and sizes ("Modules"), or the check errors of the kind ("Validation"); for common modules also
// the filters by execution context.
#include <vector>

#include "analyser/class_rmt.h"
#include "analyser/module_access.h"
#include "pages/command_catalogue.h"
#include "runtime/array_strings.h"
#include "runtime/builtins_strings.h"
#include "runtime/objects.h"
#include "runtime/string_list.h"
#include "runtime/unique_strings.h"
#include "runtime/value_array.h"
#include "sacmodule/sac_module.h"
#include "web/form_tree.h"
#include "web/markup_escape.h"
#include "web/page_helpers.h"
#include "web/session_tab_store.h"
#include "web/web_context.h"
#include "words/word_properties.h"

namespace kovra {

namespace {

// The items of a comma list, blanks left as they are and empty items dropped, each once.
StringList DistinctItems(AStrView list) {
  StringList items;
  size_t start = 0;
  for (;;) {
    const size_t comma = list.find(u',', start);
    const AStrView item = list.substr(start, comma == AStrView::npos ? AStrView::npos : comma - start);
    if (!item.empty() && StringListIndexOf(items, item) < 0) items.emplace_back(item);
    if (comma == AStrView::npos) return items;
    start = comma + 1;
  }
}

// A property name: letters, digits and "_" only. The saved column choice is made of posted marks,
// which may name anything; an item shaped like a moment or a UUID could not even name a column.
bool IsPlainName(AStrView text) {
  if (text.empty()) return false;
  for (const char16_t unit : text) {
    const bool ascii = (unit >= u'a' && unit <= u'z') || (unit >= u'A' && unit <= u'Z') ||
                       (unit >= u'0' && unit <= u'9') || unit == u'_';
    if (!ascii && unit < 0xC0) return false;
  }
  return true;
}

// The column list of the "Metadata" table: the login's saved choice for this question, or the
// kind's list columns.
StringList MetadataColumns(TWebContext& c, const ClassRMT& analyser, AStrView moduleName,
                           AStrView kind) {
  const ValueTreeRow* saved = c.FindVariantSetting(u"Module", moduleName, c.Question);
  if (saved == nullptr) return DistinctItems(ListColumnsOfClass(analyser, kind));
  return TSearchByFilesConfigurationsModule::MetadataColumnChoice(saved->GetSByName(u"Text"));
}

// The columns of the "Modules" table for the kind.
StringList ModulesColumns(AStrView kind, bool withErrors) {
  StringList columns = {u"Name", u"Presentation"};
  if (kind != u"CommonModule") columns.emplace_back(u"CountModules");
  columns.emplace_back(u"CountFunctions");
  columns.emplace_back(u"LineCount");
  if (withErrors) columns.emplace_back(u"CountErrors");
  columns.emplace_back(u"Changed");
  columns.emplace_back(u"VariablesModule");
  columns.emplace_back(u"VariablesModuleExport");
  if (kind == u"ExternalModule") columns.emplace_back(u"PathToFile");
  if (kind == u"CommonModule") {
    columns.emplace_back(u"Global");
    columns.emplace_back(u"Server");
    columns.emplace_back(u"ClientManagedApplication");
  }
  columns.emplace_back(u"Synonym");
  columns.emplace_back(u"Comment");
  return columns;
}

ValueTable* TableOfColumns(const StringList& columns) {
  ValueTable* table = NewValueTable(u"");
  for (const AStr& column : columns) table->AddColumn(-1, StrToType64(column));
  return table;
}

// Lines (taken over) as the text of one cell, a line a row. Each line is shown as
// written (escaped); with an item prefix it links to prefix + line. A list longer than the
// context's CountRowsPerOneCell keeps its first lines and ends with "...amount " + the number of
// lines, linking to more when that is not empty. linkObjectLines turns the lines naming a
// configuration object into links instead (the "Type" column).
AStr LinesCell(TSearchByFilesConfigurationsModule& module, ArrayStrings* lines, AStrView itemPrefix, AStrView more,
               bool linkObjectLines) {
  if (lines == nullptr) return AStr();
  const int64_t total = lines->Count();
  const int64_t limit = module.Context->CountRowsPerOneCell;
  const bool cut = limit > 1 && total > limit;
  const int64_t shown = cut ? limit - 1 : total;
  ArrayStrings* linked = NewArrayStrings();
  for (int64_t i = 0; i < shown; ++i) linked->Add(lines->Get(i));
  if (linkObjectLines) module.LinkMetadataLines(linked);
  AStr cell;
  for (int64_t i = 0; i < shown; ++i) {
    const AStr& line = lines->Get(i);
    AStr text;
    if (linkObjectLines && linked->Get(i) != line) {
      text = linked->Get(i);  // a link made of the escaped line
    } else if (!itemPrefix.empty()) {
      text = DataLink(AStr(itemPrefix) + line, line);
    } else {
      text = EscapeMarkupText(line);
    }
    if (i > 0) cell += u"\n";
    cell += text;
  }
  if (cut) {
    const AStr amount = u"...amount " + IntToAStr(total);
    if (!cell.empty()) cell += u"\n";
    cell += more.empty() ? amount : DataLink(more, amount);
  }
  FreeArrayStrings(linked);
  FreeArrayStrings(lines);
  return cell;
}

// The lines of a word-text property of the row as the text of one cell (LinesCell).
AStr PropertyCellLines(TSearchByFilesConfigurationsModule& module, const ValueTreeRow* object,
                       AStrView property, AStrView itemPrefix, AStrView more, bool linkObjectLines) {
  return LinesCell(module, PropertyLinesOfRow(*module.Analyser, object, property, 0, u"", u""), itemPrefix, more,
                   linkObjectLines);
}

// The lines of a module-variable list of an object: the lists of its modules (the object module,
// the manager module), one after the other. Each module keeps its own; the object shows them
// together. Null when none has one.
ArrayStrings* ModuleVariableLines(const ClassRMT& analyser, const ValueTreeRow* object, AStrView property) {
  ArrayStrings* all = nullptr;
  for (int64_t i = 0; i < object->RowCount(); ++i) {
    const ValueTreeRow* module = ChildAt(object, i);
    if (module->GetS(names::Type) != u"Functions") continue;
    ArrayStrings* lines = PropertyLinesOfRow(analyser, module, property, 0, u"", u"");
    if (lines == nullptr) continue;
    if (all == nullptr) {
      all = lines;
      continue;
    }
    for (const AStr& line : lines->lines) all->Add(line);
    FreeArrayStrings(lines);
  }
  return all;
}

bool IsModuleVariableList(AStrView column) { return column == u"VariablesModule" || column == u"VariablesModuleExport"; }

}  // namespace

StringList TSearchByFilesConfigurationsModule::MetadataColumnChoice(AStrView savedText) {
  StringList columns;
  for (const AStr& item : DistinctItems(savedText)) {
    if (IsPlainName(item)) columns.push_back(item);
  }
  if (StringListIndexOf(columns, u"Presentation") < 0) columns.insert(columns.begin(), u"Presentation");
  if (StringListIndexOf(columns, u"Name") < 0) columns.insert(columns.begin(), u"Name");
  return columns;
}

AStr TSearchByFilesConfigurationsModule::MetadataKindPage(const QuestionParts& parts) {
  TWebContext& c = *Context;
  const AStr kind = parts.size() > 2 ? parts[2] : AStr();
  const bool withoutData = c.IsNonDataKind(kind);
  // A kind without data has no "Modules" page: one kept in the tab from another kind shows
  // the "Metadata" page instead.
  if (c.CurrentPage.empty() || (withoutData && c.CurrentPage == u"Modules")) {
    c.CurrentPage = withoutData ? u"Metadata" : u"Modules";
  }

  // The frame.
  ValueTreeRow* root = c.RootFormRow;
  ValueTreeRow* search = AddFormElement(c, root, u"Group", u"StringSearch", u"Grouping=Horizontal");
  AddFormElement(c, search, u"Field", u"findstr", u"WidthColumn=50;Title=String search");
  AddFormElement(c, search, u"Button", u"Find", u"Action=SearchByFilesConfigurations");
  ValueTreeRow* pages = AddFormElement(c, root, u"Pages", u"Pages", u"");
  AddFormElement(c, pages, u"Page", u"Metadata", u"");
  if (!withoutData) AddFormElement(c, pages, u"Page", u"Modules", u"");

  const AStr page = c.CurrentPage;
  const AStr tableName = u"Table" + page;
  c.PageTitle = kind;
  c.AnswerText = MainConfiguration != 0 ? u"Cf." + kind : JoinStrings(parts, u" - ");

  ValueTreeRow* kindRow = Analyser == nullptr ? nullptr : FindKindRow(Analyser->TableConfiguration, kind);
  ValueTable* errors = CheckErrorRows(kind, u"", u"", FindString);
  ValueTreeRow* validation = AddFormElement(c, pages, u"Page", u"Validation", u"");
  if (errors != nullptr && errors->RowCount() > 0) {
    validation->SetSByName(u"Properties", u"Title=Check (errors " + IntToAStr(errors->RowCount()) + u")");
  }

  StringList columns;
  if (kindRow != nullptr) {
    if (page == u"Modules") {
      columns = ModulesColumns(kind, Analyser->AnyCheckEnabled());
    } else if (page == u"Metadata") {
      columns = MetadataColumns(c, *Analyser, ModuleName, kind);
    }
  }

  // The filters of common modules by execution context.
  AStr& view = c.CurrrentView;
  if (kind == u"CommonModule" && kindRow != nullptr) {
    AddCommand(c, u"UsingCommonModules", u"Use", u"Show the use of export functions of the marked modules");
    AddCommand(c, u"ShowOnlyGlobal", u"Global", u"");
    AddCommand(c, u"ShowOnlyServer", u"Server", u"");
    AddCommand(c, u"ShowOnlyClient", u"Client", u"");
    if (InSet(ShowOnlyActions, c.CurrentActions)) {
      view = c.CurrentActions;
      c.CurrentActions.clear();
    } else if (c.CurrentActions == u"ShowAllGeneralModules") {
      view.clear();
      c.CurrentActions.clear();
    }
    if (!view.empty()) AddCommand(c, u"ShowAllGeneralModules", u"All", u"");
  }

  if (page == u"Validation") {
    if (errors != nullptr) {
      ValueTable* linked = LinkCheckErrorRows(errors);
      DeleteColumnsByNames(linked, u"Type,CountErrors");
      AddOwnedTable(c, validation, u"TableCheckModules", u"WithoutMarked=1", linked, u"", u"");
      DeleteObject1C(errors);
    }
    return c.AnswerText;
  }
  if (errors != nullptr) DeleteObject1C(errors);

  if (columns.empty()) {
    c.AddErrorRow(u"In metadata no - ", c.Question);
    return c.AnswerText;
  }

  // The objects shown and the piece of them that gets rows.
  const auto* objects = static_cast<const ValueTable*>(kindRow->GetVByName(u"VT"));
  const char16_t* filter = nullptr;
  if (kind == u"CommonModule") {
    if (view == u"ShowOnlyGlobal") filter = u"Global";
    if (view == u"ShowOnlyServer") filter = u"Server";
    if (view == u"ShowOnlyClient") filter = u"ClientManagedApplication";
  }
  std::vector<const ValueTreeRow*> shown;
  for (int64_t i = 0; objects != nullptr && i < objects->RowCount(); ++i) {
    const ValueTreeRow* object = (*objects->rows)[static_cast<size_t>(i)];
    if (filter != nullptr && GetPropertyValueAbs(object, StrToType64(filter)) == 0) continue;
    shown.push_back(object);
  }
  int64_t first = 0;
  const int64_t last = c.DefineDataTablePiece(tableName, static_cast<int64_t>(shown.size()), first);

  ValueTable* table = TableOfColumns(columns);
  const AStr variantPrefix = u"SAC." + VariantName + u".";
  for (int64_t i = first; i <= last && i < static_cast<int64_t>(shown.size()); ++i) {
    const ValueTreeRow* object = shown[static_cast<size_t>(i)];
    const AStr name = object->GetSByName(u"Name");
    const AStr path = LinkPrefix + kind + u"." + name;
    const AStr properties = path + u"&page=Properties";
    ValueTreeRow* row = AppendTableRow(table);
    row->SetSByName(u"Name", name);
    row->SetSByName(u"Presentation", DataLink(path, name));
    for (const AStr& column : columns) {
      if (column == u"Name" || column == u"Presentation") continue;
      const Type64 key = StrToType64(column);
      if (column == u"Forms") {
        row->SetS(key, PropertyCellLines(*this, object, column, path + u".Forms.", path + u".Forms", false));
      } else if (InSet(RegisterLinkNames, column)) {
        row->SetS(key, PropertyCellLines(*this, object, column, variantPrefix, properties, false));
      } else if (column == u"Type") {
        row->SetS(key, PropertyCellLines(*this, object, column, u"", properties, true));
      } else if (column.find(u"Count") != AStr::npos) {
        row->SetL(key, GetPropertyValueAbs(object, key));
      } else if (column.find(u"Changed") != AStr::npos) {
        row->SetL(key, GetPropertyValueRawCopy(object, key));
      } else if (column == u"PathToFile") {
        row->SetS(key, ShownPathToFile(object));
      } else if (IsModuleVariableList(column)) {
        row->SetS(key, LinesCell(*this, ModuleVariableLines(*Analyser, object, column), u"", properties, false));
      } else {
        AStr text;
        bool hasDot = false;
        bool hasLineBreak = false;
        if (GetPropertyCellText(*Analyser, object, column, text, hasDot, hasLineBreak) == 1) {
          AStr prefix;
          if (hasDot) prefix = hasLineBreak ? variantPrefix + kind + u"." : variantPrefix;
          row->SetS(key, PropertyCellLines(*this, object, column, prefix, properties, false));
        } else {
          row->SetS(key, EscapeMarkupText(text));
        }
      }
    }
  }

  if (!c.SortText.empty()) c.SortTableByRequest(table);
  ValueTreeRow* element = AddOwnedTable(c, FindFormChild(pages, page), tableName,
                                        u"ColumnUI=Name;OnePart=1", table, u"", u"Name");
  AppendElementProperties(FindFormChild(element, u"Presentation"), u";Title=Name");
  AppendElementProperties(FindFormChild(element, u"CountModules"), u";ShowTotals=Header;Title=Modules");
  AppendElementProperties(FindFormChild(element, u"CountFunctions"), u";ShowTotals=Header;Title=Functions");
  AppendElementProperties(FindFormChild(element, u"LineCount"), u";ShowTotals=Header;Title=Rows");
  return c.AnswerText;
}

}  // namespace kovra
