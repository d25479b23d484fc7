// The configuration structure page of a variant or of the main configuration (kinds, modules,
// configuration properties, current parameters and run figures) and the selection of error
// rows that it and the other pages share.
#include "analyser/class_rmt.h"
#include "checks/analyser_run.h"
#include "pages/command_catalogue.h"
#include "runtime/builtins_dates.h"
#include "runtime/builtins_strings.h"
#include "runtime/text_helpers.h"
#include "runtime/objects.h"
#include "runtime/paths.h"
#include "runtime/table_operations.h"
#include "runtime/value_map.h"
#include "sacmodule/sac_module.h"
#include "web/form_tree.h"
#include "web/session_tab_store.h"
#include "web/markup_escape.h"
#include "web/page_helpers.h"
#include "web/web_context.h"

namespace kovra {

namespace {

// An anchor opening a local file or folder in a new browser tab: "file://" + the absolute path.
AStr LocalFileAnchor(AStrView path) {
  // The separators are normalised for the href alone; the visible text keeps the path as it was
  // given. Each of the two places has its own escaping, attribute text here and element text
  // below.
  const AStr slashed = NormalizeSeparators(path);
  return u"<a target=\"_blank\" href=\"file://" + EscapeAttributeText(slashed) + u"\">" +
         EscapeMarkupText(path) + u"</a>";
}

// The column field of a table element by the column's name.
void ExtendColumn(ValueTreeRow* table, AStrView column, AStrView text) {
  // The texts passed in start with a semicolon because they are appended to the column's existing
  // property list, whose entries are separated that way.
  AppendElementProperties(FindFormChild(table, column), text);
}

}  // namespace

// Splits the list, trims each item and shortens it with ShownPathBelow, giving it no base folder
// to show the path from. The shortened names are then put together with the joiner, so two items x
// and y joined by a comma give "x,y".
AStr OwnNamesOfItems(AStrView list, AStrView separators, AStrView joiner) {
  std::vector<AStr> items;
  SplitToList(list, separators, items);
  AStr shown;
  for (const AStr& item : items) {
    // The joiner is written once something stands before it, so an item that comes out empty at
    // the start leaves no leading joiner.
    if (!shown.empty()) shown += joiner;
    shown += ShownPathBelow(TrimAll(item), {});
  }
  return shown;
}

// Selects error rows by the filters that are filled and returns a new table, which the caller must
// delete. Null means there is no analyser or no check table, or that a name came without its type.
// With all four arguments empty the answer is a summary by type instead of single errors. Location
// counts when both type and name are given and is otherwise ignored.
ValueTable* TSearchByFilesConfigurationsModule::CheckErrorRows(AStrView type, AStrView name,
                                                               AStrView location,
                                                               AStrView search) {
  if (Analyser == nullptr || Analyser->TableCheckModules == nullptr) return nullptr;
  const ValueTable* errors = Analyser->TableCheckModules;
  // A search without type and name must run over the full error rows. Further down they would
  // first be reduced to Type and CountErrors, and the mask would have no other text to match.
  if (type.empty() && name.empty() && !search.empty()) return FindRowsByMask(errors, search);
  ValueTable* rows = nullptr;
  if (type.empty() && name.empty()) {
    // Grouping changes the table it works on, so it is done on a copy and the analyser's own rows
    // stay as they are. Two rows of one type with counts 2 and 3 become one row with 5.
    rows = errors->Copy(u"Type,CountErrors");
    GroupRows(rows, u"Type", u"CountErrors");
  } else if (name.empty()) {
    rows = errors->CopyRowsBy1(u"Type", type);
  } else if (type.empty()) {
    return nullptr;
  } else if (!location.empty()) {
    rows = errors->CopyRowsBy3(u"Type,Name,Location", type, name, location);
  } else {
    rows = errors->CopyRowsBy2(u"Type,Name", type, name);
  }
  if (search.empty()) return rows;
  ValueTable* found = FindRowsByMask(rows, search);
  // The rows found by the mask are a table of their own, so the intermediate selection is freed
  // here and the caller has one table to delete.
  DeleteObject1C(rows);
  return found;
}

// Fills the form under RootFormRow and returns the answer text, or "ModuleTesting=0" when no
// analyser could be opened. Of the three tabs just the current one gets its table, while the
// parameters and run figures below are added whichever tab is open.
AStr TSearchByFilesConfigurationsModule::StructurePage() {
  TWebContext& c = *Context;
  // The default must be in place before OpenAnalyser, which builds the path of the settings file
  // from VariantName.
  if (VariantName.empty()) VariantName = u"VS1";
  if (MainConfiguration == 0) {
    c.AnswerText = VariantName;
    c.PageTitle = VariantName;
  } else {
    c.AnswerText = u"Cf - The structure of the main configuration";
    c.PageTitle = u"Cf";
  }
  if (c.ThisAdministrator != 0) {
    // The letter after "Reread" is the Cyrillic U+0421, not a Latin C. RereadAllVariants compares
    // the action with the same spelling, so retyping it in Latin would make a different action.
    AddCommand(c, u"Reread\u0421hanges", u"", u"");
    if (MainConfiguration == 0) {
      AddCommand(c, u"RereadAgain", u"", u"");
      AddCommand(c, u"ChangeParameters", u"", u"");
    }
  }
  // With create false a missing settings file is not made: Analyser stays null, the error row has
  // already been added, and the page ends on the next line. A variant not read before is also run
  // here.
  if (Analyser == nullptr) OpenAnalyser(false, false);
  if (Analyser == nullptr) return u"ModuleTesting=0";
  ClassRMT& a = *Analyser;
  ValueTreeRow* root = c.RootFormRow;
  const ValueTable* kinds = a.TableConfiguration;
  // A table without columns counts as not defined. One with columns but no rows goes on and gives
  // empty tabs.
  if (kinds == nullptr || kinds->ColumnCount() == 0) {
    AddFormElement(c, root, u"Decoration", u"Configuration table is not defined!", u"");
  } else {
    ValueTreeRow* search = AddFormElement(c, root, u"Group", u"StringSearch", u"Grouping=Horizontal");
    AddFormElement(c, search, u"Field", u"findstr", u"WidthColumn=50;Title=String search");
    AddFormElement(c, search, u"Button", u"Find", u"Action=SearchByFilesConfigurations");
    ValueTreeRow* pages = AddFormElement(c, root, u"Pages", u"Pages", u"");
    ValueTreeRow* metadataPage = AddFormElement(c, pages, u"Page", u"Metadata", u"");
    ValueTreeRow* modulesPage = AddFormElement(c, pages, u"Page", u"Modules", u"");
    ValueTreeRow* propertiesPage = AddFormElement(c, pages, u"Page", u"PropertiesConfiguration", u"");
    if (c.CurrentPage.empty()) c.CurrentPage = u"Modules";

    if (c.CurrentPage == u"Modules") {
      // The CountErrors column depends on there being error rows, so a configuration without
      // errors shows no empty column.
      const bool withErrors = a.TableCheckModules != nullptr && a.TableCheckModules->RowCount() > 0;
      ValueTable* table = NewValueTable(
          u"Name,Presentation,Catalogue,Count,CountModules,CountFunctions,LineCount");
      ValueTable* summary = withErrors ? CheckErrorRows(u"", u"", u"", u"") : nullptr;
      if (summary != nullptr) table->AddMissingColumns(u"CountErrors");
      for (int64_t i = 0; i < kinds->RowCount(); ++i) {
        const ValueTreeRow* kind = (*kinds->rows)[static_cast<size_t>(i)];
        const AStr name = kind->GetSByName(u"Name");
        // Module and Dir are left out here even when they have modules; the Metadata tab does list
        // them.
        if (kind->GetLByName(u"CountModules") <= 0 || name == u"Module" || name == u"Dir") continue;
        ValueTreeRow* row = AppendTableRow(table);
        row->CopyCellsFrom(kind);
        // Set after the cells are copied, so that a Presentation copied from the kind cannot
        // replace the link.
        row->SetSByName(u"Presentation", DataLink(LinkPrefix + name, name));
        if (summary == nullptr) continue;
        for (int64_t k = 0; k < summary->RowCount(); ++k) {
          const ValueTreeRow* sum = (*summary->rows)[static_cast<size_t>(k)];
          // The summary has one row for a type, so the first match ends the scan. A kind without
          // errors keeps its CountErrors cell unset.
          if (sum->GetSByName(u"Type") == name) {
            row->SetLByName(u"CountErrors", sum->GetLByName(u"CountErrors"));
            break;
          }
        }
      }
      ValueTreeRow* element = AddOwnedTable(c, modulesPage, u"ModulesConfiguration",
                                            u"WithoutMarked=1", table, u"", u"Name,Catalogue");
      // The column fields are looked up as children of the table element, so they can be extended
      // only after AddOwnedTable has made it.
      ExtendColumn(element, u"Presentation", u";Title=Type");
      ExtendColumn(element, u"Count", u";ShowTotals=Header");
      ExtendColumn(element, u"CountModules", u";ShowTotals=Header;Title=Modules");
      ExtendColumn(element, u"CountFunctions", u";ShowTotals=Header;Title=Functions");
      ExtendColumn(element, u"LineCount", u";ShowTotals=Header;Title=Rows");
      // Unlike the table given to AddOwnedTable, the summary was needed just for the lookup above
      // and is still owned here.
      if (summary != nullptr) DeleteObject1C(summary);
    } else if (c.CurrentPage == u"Metadata") {
      ValueTable* table = NewValueTable(u"Name,Presentation,Count,Catalogue");
      for (int64_t i = 0; i < kinds->RowCount(); ++i) {
        const ValueTreeRow* kind = (*kinds->rows)[static_cast<size_t>(i)];
        // This tab selects by the number of objects, not of modules, so kinds without a module
        // appear too.
        if (kind->GetLByName(u"Count") <= 0) continue;
        const AStr name = kind->GetSByName(u"Name");
        ValueTreeRow* row = AppendTableRow(table);
        row->CopyCellsFrom(kind);
        // The folders of external modules and files by their own names: never a path of the server.
        row->SetSByName(u"Catalogue", EscapeMarkupText(OwnNamesOfItems(kind->GetSByName(u"Catalogue"), u"\n")));
        // Module and Dir link by their bare name. Other kinds get the prefix and "&page=Metadata",
        // which carries the current tab over to the page that opens.
        const AStr target = name == u"Module" || name == u"Dir"
                                ? name
                                : LinkPrefix + name + u"&page=Metadata";
        row->SetSByName(u"Presentation", DataLink(target, name));
      }
      ValueTreeRow* element = AddOwnedTable(c, metadataPage, u"Metadata", u"WithoutMarked=1",
                                            table, u"", u"Name");
      ExtendColumn(element, u"Presentation", u";Title=Type");
      ExtendColumn(element, u"Count", u";ShowTotals=Header");
    } else if (c.CurrentPage == u"PropertiesConfiguration") {
      Structure* properties =
          a.ConfigurationRow == nullptr ? nullptr : PropertyStructureOf(a.ConfigurationRow);
      // Without a configuration row, or without properties in it, the tab says so instead of
      // showing an empty table.
      if (properties == nullptr) {
        AddFormElement(c, propertiesPage, u"Decoration", u"", u"Title=Only external modules.");
      } else {
        ValueTable* table = NewValueTable(u"Property,Value");
        for (int64_t i = 0; i < properties->Count(); ++i) {
          const AStr key = Type64ToStr(properties->keys->values.items[i]);
          if (key == u"TablePropertiesAttributes") continue;
          ValueTreeRow* row = AppendTableRow(table);
          row->SetSByName(u"Property", EscapeMarkupText(key));
          row->SetSByName(u"Value",
                          EscapeMarkupText(a.GetFromPropertyStructureString(a.ConfigurationRow, key)));
        }
        AddOwnedTable(c, propertiesPage, u"PropertiesConfiguration", u"WithoutMarked=1", table,
                      u"", u"");
      }
    }
  }

  // The current parameters and the run figures.
  ValueTable* parameters = NewValueTable(u"Property,Value");
  // Writes both texts as they come, so a caller passing text from the parameters must escape it
  // first, as the loop below does.
  auto addFigure = [parameters](AStrView property, AStrView value) {
    ValueTreeRow* row = AppendTableRow(parameters);
    row->SetSByName(u"Property", property);
    row->SetSByName(u"Value", value);
  };
  const ValueTable* table = a.TableParameters;
  const bool inProcess = c.CurrentSession == u"1";
  for (int64_t i = 0; table != nullptr && i < table->RowCount(); ++i) {
    const ValueTreeRow* parameter = (*table->rows)[static_cast<size_t>(i)];
    if (parameter->GetLByName(u"Mark") != 1) continue;
    AStr value = parameter->GetSByName(u"Value");
    // A marked parameter without a value is shown as switched on.
    if (value.empty()) value = u"1";
    // This test has to come first: the next branch would put a comma-separated list of folders on
    // separate lines with their full paths, also for a web user.
    if (!inProcess && ClassRMT::IsFolderParameter(parameter->GetSByName(u"Name"))) {
      // A web user sees the folders by their own names; the client inside the server's own
      // process, which may open them, sees them whole.
      value = OwnNamesOfItems(value, u",");
    } else if (value.find(u',') != AStr::npos) {
      value = StrReplace(value, u",", u"\n");
    } else if (parameter->GetSByName(u"Name") == u"CatalgModulesConfiguration") {
      // Reached just for a value without commas, since the branch before takes the lists.
      value = ExpandProgramPath(value);
    }
    // Escaping comes last, after the value has been split, shortened or expanded as plain text.
    addFigure(EscapeMarkupText(parameter->GetSByName(u"Presentation")), EscapeMarkupText(value));
  }
  addFigure(u"Count unique words", IntToAStr(a.WordCount()));
  if (HasLastChangeMoment(a)) {
    addFigure(u"Interval execution", DurationPresentation(a.IntervalExecution));
    addFigure(u"Last modification of modules", FormatYMDHMS(a.LastChangedModules));
    // The total appears when some check is enabled, so a missing line differs from a total of 0.
    // An absent check table counts as 0.
    if (a.AnyCheckEnabled()) {
      addFigure(u"Total errors found",
                IntToAStr(a.TableCheckModules == nullptr ? 0 : a.TableCheckModules->RowCount()));
    }
  }
  AddFormElement(c, root, u"Decoration", u"", u"Title=Current parameters:");
  AddOwnedTable(c, root, u"TableParameters", u"WithoutHeader=1;WithoutMarked=1", parameters, u"", u"");
  if (a.TableMessages != nullptr && a.TableMessages->RowCount() > 0) c.AppendMessages(a.TableMessages);

  // The client inside the server's own process may open the settings text and its folder.
  if (c.CurrentSession == u"1" && MainConfiguration == 0) {
    const AStr path = ExpandProgramPath(a.SettingsFilePath);
    AddFormElement(c, root, u"Decoration", u"Decoration1",
                   u"Title=The path to the module validation rules:");
    // The anchor is already markup with its path escaped; the second escaping protects the
    // property list that the title is written into.
    AddFormElement(c, root, u"Decoration", u"Decoration4",
                   u"Title=" + EscapeTitleValue(LocalFileAnchor(path)));
    AddFormElement(c, root, u"Decoration", u"Decoration5",
                   u"Title=" + EscapeTitleValue(LocalFileAnchor(CutLastPathElement(path))));
  }
  return c.AnswerText;
}

}  // namespace kovra
