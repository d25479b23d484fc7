// The form tree of a page: beginning a page, adding elements, tables of data and of properties
// and the variant-setting buttons, finishing the page through the form-tree writer, picking a
// form by the current page, and listing a tree as a table.
#include "web/form_tree.h"

#include "runtime/builtins_strings.h"
#include "runtime/text_helpers.h"
#include "runtime/unique_strings.h"
#include "pages/command_catalogue.h"
#include "pages/main_menu.h"
#include "web/element_properties.h"
#include "web/form_writer.h"
#include "web/markup_escape.h"
#include "web/page_helpers.h"
#include "web/session_tab_store.h"
#include "users/accessible_objects.h"
#include "web/web_context.h"

namespace kovra {

namespace {

// The column sets that EnsurePageTables guarantees; SetElementCells fills all four of the form
// tree's columns for each element.
constexpr char16_t kFormTreeColumns[] = u"Type,Name,Properties,Presentation";
constexpr char16_t kCommandsColumns[] = u"Name,Capt,Hint";
constexpr char16_t kFormDataColumns[] =
    u"TypesForChoose,Property,Value,VariantsValues,VariantsPresentations";

// The page tables get their columns from the settings start-up; a page can also be built on a
// context whose store is not loaded (the link test, tests), so the columns are made when missing.
void EnsurePageTables(TWebContext& context) {
  // Columns already present are left alone, so this can run at each page start and again in
  // AddTableElement.
  context.FormTree->AddMissingColumns(kFormTreeColumns);
  context.CommandsTable->AddMissingColumns(kCommandsColumns);
  context.FormDataTable->AddMissingColumns(kFormDataColumns);
}

void SetElementCells(ValueTreeRow* row, AStrView type, AStrView name, AStrView properties,
                     AStrView presentation) {
  row->SetS(names::Type, type);
  row->SetS(names::Name, name);
  row->SetS(names::Properties, properties);
  row->SetS(names::Presentation, presentation);
}

// The names of all the table's columns in order, joined with ",".
AStr AllColumnNames(const ValueTable* table) {
  // A table without columns gives the empty text, and AddTableElement then finds no column to make
  // a field from.
  AStr list;
  for (int64_t i = 0; i < table->ColumnCount(); ++i) {
    if (i > 0) list += u",";
    list += Type64ToStr((*table->Cols)[static_cast<size_t>(i)]->nameKey);
  }
  return list;
}

// The options of a properties table.
struct PropertiesTableOptions {
  AStr keyColumn = u"Property";
  AStr valueColumn = u"Value";
  AStr typeColumn = u"Type";
  AStr withoutButtons;
  AStr withoutMarked;
};

// Reads "key=value" items separated by ";" over the defaults.
// "ColumnValue=Amount;WithoutButtons=1" changes valueColumn to "Amount" and withoutButtons to "1"
// and leaves keyColumn at "Property". Unknown keys are ignored, and the last of a repeated key
// wins.
PropertiesTableOptions ReadPropertiesTableOptions(AStrView options) {
  PropertiesTableOptions result;
  StringList items;
  SplitToListKeepEmpty(options, u";", items);
  for (const AStr& item : items) {
    AStr value;
    const AStr key = SplitAtEqualsOrDot(item, value);
    if (key == u"ColumnUI" || key == u"КолонкаСвойство") {
      result.keyColumn = value;
    } else if (key == u"ColumnValue") {
      result.valueColumn = value;
    } else if (key == u"ColumnType") {
      result.typeColumn = value;
    } else if (key == u"WithoutButtons") {
      result.withoutButtons = value;
    } else if (key == u"WithoutMarked") {
      result.withoutMarked = value;
    }
  }
  return result;
}

// The tab property that holds the value of one row of a properties table.
AStr RowValueProperty(AStrView name, const PropertiesTableOptions& options,
                      const ValueTreeRow* row) {
  // Table "Prices", value column "Value" and row key "Color" give "Prices:Value:Color".
  // AddPropertiesTable stores and reads back values under this name, so both sides must build it
  // here. Rows with the same key text share one tab property.
  return AStr(name) + u":" + options.valueColumn + u":" + row->GetSByName(options.keyColumn);
}

// The buttons follow the current action: while the table is being changed, a group with Write,
// Delete marked and Cancellation; otherwise a single Change. A null parent adds no elements, since
// AddFormElement then returns null and the buttons get a null group.
void AddPropertiesTableButtons(TWebContext& context, ValueTreeRow* parent, AStrView name,
                               const PropertiesTableOptions& options) {
  const AStr tableName(name);
  if (context.CurrentActions == u"Change" + tableName) {
    ValueTreeRow* group = AddFormElement(context, parent, u"Group", u"GroupButtons" + tableName,
                                         u"Grouping=Horizontal");
    AddFormElement(context, group, u"Button", u"Write" + tableName, u"Title=Write");
    if (options.withoutMarked.empty()) {
      AddFormElement(context, group, u"Button", u"УдалитьОтмеченные" + tableName,
                     u"Title=Delete marked");
    }
    AddFormElement(context, group, u"Button", u"Cancel" + tableName, u"Title=Cancellation");
  } else if (parent != nullptr && parent == context.RootFormRow) {
    // A table directly under the form's root offers Change as a command of the page instead of a
    // button beside the table.
    AddCommand(context, u"Change" + tableName, u"Change", u"");
  } else {
    ValueTreeRow* group = AddFormElement(context, parent, u"Group", u"GroupButtons" + tableName,
                                         u"Grouping=Horizontal");
    AddFormElement(context, group, u"Button", u"Change" + tableName, u"Title=Change");
  }
}

// Walks the tree depth first, each row before its children, so the table keeps the tree's reading
// order. Row "A" with child "B" gives "A" at level 0 and "A.B" at level 1.
void AppendFlattenedRows(ValueTable* table, const ValueTreeRow* node, int64_t depth,
                         const AStr& parentFullName) {
  for (int64_t i = 0; i < node->RowCount(); ++i) {
    const ValueTreeRow* treeRow = (*node->rows)[static_cast<size_t>(i)];
    const AStr name = treeRow->GetSByName(u"Name");
    const AStr fullName = depth == 0 ? name : parentFullName + u"." + name;
    ValueTreeRow* row = AppendTableRow(table);
    row->SetL(names::LevelString, depth);
    row->SetS(names::FullName, fullName);
    row->CopyCellsFrom(treeRow);
    AppendFlattenedRows(table, treeRow, depth + 1, fullName);
  }
}

}  // namespace

// Starts a page from empty tables, so it must run before elements, data or commands are added:
// anything added earlier is deleted. The tree gets a single top row, the form itself, and
// RootFormRow is pointed at it.
int BeginFormPage(TWebContext& context, AStrView properties) {
  EnsurePageTables(context);
  context.FormTree->DeleteAllRows();
  ValueTreeRow* root = context.FormTree->AddRow(-1);
  SetElementCells(root, u"Form", u"Form", properties, u"Form");
  context.RootFormRow = root;
  // Deleting these rows also frees the table copies that AddPropertiesTable handed to them for the
  // previous page.
  context.FormDataTable->DeleteAllRows();
  context.CommandsTable->DeleteAllRows();
  // A list opened as a choice gets a select command and Cancel; any other page gets Update.
  if (context.FormListAsChoice != 0) {
    AddCommand(context, context.QuestionKind == u"Type" ? u"SelectType" : u"Select", u"", u"");
    AddCommand(context, u"Cancel", u"", u"");
  } else {
    AddCommand(context, u"Update", u"", u"");
  }
  return 1;
}

ValueTreeRow* AddFormElement(TWebContext& context, ValueTreeRow* parent, AStrView type,
                             AStrView name, AStrView properties, AStrView types,
                             AStrView defaultValue) {
  // The tab property is declared before the parent is checked, so it exists even when a null
  // parent means no element is added.
  if (!types.empty()) context.DefineTabProperty(name, types, defaultValue, false, false);
  if (parent == nullptr) return nullptr;
  ValueTreeRow* element = parent->AddRow(-1);
  // The new row is already counted here. An unnamed "Button" added as the third child becomes
  // "Button3"; the number counts children of every type, not only buttons.
  const AStr elementName = name.empty() ? AStr(type) + IntToAStr(parent->RowCount()) : AStr(name);
  AStr presentation(type);
  // A field named "Price" is presented as "Field - Price"; an element without a name, or named
  // like its type, shows the type alone.
  if (!name.empty() && name != type) presentation += u" - " + AStr(name);
  SetElementCells(element, type, elementName, properties, presentation);
  return element;
}

// Registers the data under the element's name, then adds the element with one Field child per
// column. With a null parent the data row is still added and null is returned; with null data the
// element stays without fields.
ValueTreeRow* AddTableElement(TWebContext& context, ValueTreeRow* parent, AStrView type,
                              AStrView name, AStrView properties, ValueTable* data,
                              AStrView columns, AStrView excluded) {
  EnsurePageTables(context);
  // One row is appended on each call, whatever the parent. AddPropertiesTable counts on this when
  // it looks for its data in the last row.
  ValueTreeRow* dataRow = AppendTableRow(context.FormDataTable);
  dataRow->SetS(names::Property, name);
  dataRow->SetV(names::Value, data);
  SetTabProperty(context.CurrentTabProperties, name, u"", u"", type, u"");
  ValueTreeRow* element = AddFormElement(context, parent, type, name, properties);
  if (element == nullptr || data == nullptr) return element;

  // A given column list sets both the choice and the order of the fields; an empty one takes all
  // of the table's columns.
  AStr list = TrimAll(columns);
  if (list.empty()) list = AllColumnNames(data);
  StringList items;
  SplitToListKeepEmpty(list, u",", items);
  for (const AStr& item : items) {
    if (!excluded.empty() && IsInCommaList(item, excluded)) continue;
    const ValueTableColumn* column = data->ColumnByNameText(item);
    // A name that matches no column is passed over, so a list may name columns this table does not
    // have.
    if (column == nullptr) continue;
    AStr fieldProperties;
    // A column title is data: a ";" in it would end the Title item early and start another.
    if (!column->title.empty() && column->title != item) {
      fieldProperties = u"Title=" + EscapeTitleValue(column->title);
    }
    AddFormElement(context, element, u"Field", item, fieldProperties);
  }
  return element;
}

// The order of steps matters: posted values go into the caller's table first, then the copy to be
// shown is made from it, then the tab properties and the element are built from the copy, and last
// the data row takes the copy over.
ValueTreeRow* AddPropertiesTable(TWebContext& context, ValueTreeRow* parent, AStrView type,
                                 AStrView name, AStrView options, ValueTable* source,
                                 AStrView columns, AStrView excluded) {
  const PropertiesTableOptions settings = ReadPropertiesTableOptions(options);
  const AStr tableName(name);
  // For table "Prices" the action "ChangePrices" opens the editing view. WithoutButtons=1 keeps
  // the table in that view on every build, since there is no Change button to enter it.
  const bool editMode =
      context.CurrentActions == u"Change" + tableName || settings.withoutButtons == u"1";

  if (context.ReadOnly == 0) {
    // Posted values are taken on the write action, or on every build when there are no buttons to
    // send one. Only the value column of the source is changed.
    if ((context.CurrentActions == u"Write" + tableName || settings.withoutButtons == u"1") &&
        source != nullptr) {
      // The values the question posted (stored in the tab) go into the caller's table.
      for (int64_t i = 0; i < source->RowCount(); ++i) {
        ValueTreeRow* row = (*source->rows)[static_cast<size_t>(i)];
        row->SetSByName(settings.valueColumn,
                        GetTabProperty(context.CurrentTabProperties,
                                       RowValueProperty(name, settings, row), u""));
      }
    }
    if (settings.withoutButtons != u"1") {
      AddPropertiesTableButtons(context, parent, name, settings);
    }
  }

  // Made after the write-back above, so the page shows the values just posted. A null source gives
  // an empty table, so the steps below need no null check.
  ValueTable* copy = source != nullptr ? source->Copy(u"") : NewValueTable(u"");
  ValueTreeRow* element = nullptr;
  if (editMode) {
    // Each row's value is put in the tab under the name that the write step reads, so rows the
    // user leaves alone come back with their present value.
    for (int64_t i = 0; i < copy->RowCount(); ++i) {
      const ValueTreeRow* row = (*copy->rows)[static_cast<size_t>(i)];
      SetTabProperty(context.CurrentTabProperties, RowValueProperty(name, settings, row),
                     row->GetSByName(settings.valueColumn), u"", u"", u"");
    }
    if (copy->ColumnByNameText(settings.typeColumn) == nullptr) {
      copy->AddMissingColumns(u"ValueType");
      for (int64_t i = 0; i < copy->RowCount(); ++i) {
        (*copy->rows)[static_cast<size_t>(i)]->SetSByName(u"ValueType", u"String");
      }
    }
    element = AddTableElement(context, parent, type, name, options, copy, columns, excluded);
    // Only the first child named after the value column becomes an entry field. The loop condition
    // also covers the null element that a null parent gives.
    for (int64_t i = 0; element != nullptr && i < element->RowCount(); ++i) {
      ValueTreeRow* child = (*element->rows)[static_cast<size_t>(i)];
      if (ElementName(child) != settings.valueColumn) continue;
      child->SetS(names::Properties,
                  u"WidthColumn=30;ColumnTypeFieldEnter=" + settings.typeColumn);
      break;
    }
  } else {
    // The options text goes to the element only in the editing view; here its Properties stay
    // empty.
    element = AddTableElement(context, parent, type, name, u"", copy, columns, excluded);
  }
  // The copy belongs to its FormDataTable row (the last one, just added), which frees it when
  // the next page begins, after this page has been written.
  ValueTreeRow* dataRow =
      (*context.FormDataTable->rows)[static_cast<size_t>(context.FormDataTable->RowCount() - 1)];
  dataRow->SetO(names::Value, copy);
  return element;
}

// The save button is added in every case, the restore button only when this login has settings
// saved for the variant. If the parent is null, so is the container, and neither button is added.
ValueTreeRow* AddVariantSettingButtons(TWebContext& context, ValueTreeRow* parent,
                                       AStrView type, AStrView name, AStrView properties,
                                       AStrView types, AStrView defaultValue,
                                       AStrView variantType, AStrView variantName) {
  // Declared here because the call below passes no types, and so does not declare the property
  // itself.
  if (!types.empty()) context.DefineTabProperty(name, types, defaultValue, false, false);
  ValueTreeRow* container = AddFormElement(context, parent, type, name, properties);
  // On the build that follows the save action the tooltip confirms it instead of offering it.
  const AStr saveTip = context.CurrentActions == u"SaveVariantSetting"
                           ? u"Current setting option is saved"
                           : u"Save variant configuration";
  AddFormElement(context, container, u"Button", u"SaveVariantSetting",
                 u"Picture=set-save;ToolTip=" + saveTip);
  int64_t saved = 0;
  if (const ValueTable* settings = GetLoginVariantSettings(context, context.CurrrentLogin)) {
    for (int64_t i = 0; i < settings->RowCount(); ++i) {
      const ValueTreeRow* row = (*settings->rows)[static_cast<size_t>(i)];
      // Type and name must both match; a login without a settings table leaves the count at 0.
      if (row->GetSByName(u"Type") == variantType && row->GetSByName(u"Name") == variantName) {
        ++saved;
      }
    }
  }
  // The count goes into the tooltip, so three saved settings end it with "(3)".
  if (saved > 0) {
    AddFormElement(context, container, u"Button", u"RestoreConfigurationOption",
                   u"Picture=set-load;ToolTip=Restore the configuration option (" +
                       IntToStringGrouped(saved) + u")");
  }
  return container;
}

// Closes the page begun by BeginFormPage: writes the form tree out and returns the page title. All
// elements have to be in the tree by now. An empty tree writes nothing and returns a message
// naming the kind, object and form instead of a title.
AStr FinishFormPage(TWebContext& context, AStrView formName, AStrView kind, AStrView objectName) {
  ValueTree* tree = context.FormTree;
  if (tree->RowCount() == 0) {
    context.RootFormRow = nullptr;
    return u"data is not available for this user.<br>.<br>" + AStr(kind) + u"." +
           AStr(objectName) + u"." + AStr(formName);
  }
  // The root must hang directly from this tree. A null pointer, or a row with another owner, is
  // replaced by the tree's first row.
  if (context.RootFormRow == nullptr || context.RootFormRow->owner != tree) {
    context.RootFormRow = (*tree->rows)[0];
  }
  if (kind == u"About") BuildMainMenu(context);

  // The context's work structure may be emptied and filled again by later code, so the title is
  // taken out as a text of its own before the form is written.
  OwnedStructure scratch(context.FormPropertiesScratch);
  Structure* properties = scratch.get();
  ParseElementProperties(context.RootFormRow, properties);
  AStr title = PropertyText(properties, u"Title");
  // A form without a Title is named by its kind and object, as in "Catalog.Items", or by the kind
  // alone.
  if (title.empty()) {
    title = AStr(kind);
    if (!objectName.empty()) title += u"." + AStr(objectName);
  }
  WriteFormElement(context, context.RootFormRow, answer_keys::kRoot);
  return title;
}

// Besides finding the row this settles CurrentPage: an empty one takes the default name, even when
// there are no forms and null is returned.
ValueTreeRow* FindFormByName(TWebContext& context, const ValueTreeRow* forms,
                             AStrView defaultName) {
  if (context.CurrentPage.empty()) context.CurrentPage = AStr(defaultName);
  if (forms == nullptr || forms->RowCount() == 0) return nullptr;
  for (int64_t i = 0; i < forms->RowCount(); ++i) {
    ValueTreeRow* row = (*forms->rows)[static_cast<size_t>(i)];
    if (CellText(row, names::Name) == context.CurrentPage) return row;
  }
  // No form has the requested name, so the first one is used and CurrentPage is changed to match
  // it.
  ValueTreeRow* first = (*forms->rows)[0];
  context.CurrentPage = CellText(first, names::Name);
  return first;
}

// The result has the two columns for level and full name, followed by the tree's own. A null tree
// gives just those two and no rows.
ValueTable* FlattenTreeToTable(TWebContext&, const ValueTree* tree) {
  ValueTable* table = NewValueTable(u"LevelString,FullName");
  if (tree == nullptr) return table;
  // The tree's columns are added before any row is copied, so that the copied cells have columns
  // to go to.
  for (int64_t i = 0; i < tree->ColumnCount(); ++i) {
    const ValueTableColumn* column = (*tree->Cols)[static_cast<size_t>(i)];
    table->AddColumnTitled(Type64ToStr(column->nameKey), column->typeText, column->title,
                           column->width);
  }
  // The tree itself serves as the starting node, so its top rows get level 0 and their full name
  // is the plain name.
  AppendFlattenedRows(table, tree, 0, AStr());
  return table;
}

}  // namespace kovra
