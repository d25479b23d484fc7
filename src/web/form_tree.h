// The form tree of a page and the operations through which page builders describe a page: the
// dispatcher begins the page, builders add groups, pages, tables, fields, buttons, pictures and
// decorations under its root, and FinishFormPage hands the tree to the form-tree writer, which
// turns it into answer parameters.
//
// FormTree (a field of the context) is a ValueTree with the columns Type, Name, Properties and
// Presentation, all texts; its single top row is the page's root of Type "Form" (the context's
// RootFormRow). Each row is a form element; its child rows, in order, are its children.
// Properties is a text of key=value items separated by ";", where "#&" stands for a ";" inside a
// Title value. An element added without a Name is named by its Type and the number of its
// parent's children counted with it ("Group1", "Field2", ...).
//
// FormDataTable holds, for each Table element, the data ValueTable under the element's Name. A
// table handed to AddTableElement stays owned by its maker and must live until the page is
// written; the copy that AddPropertiesTable makes is owned by its FormDataTable row and freed
// with it when the next page begins.
#pragma once
#include "runtime/astr.h"
#include "runtime/collections.h"

namespace kovra {

class TWebContext;

// Empties FormTree, FormDataTable and CommandsTable, makes the root (Type and Name "Form", the
// given Properties, Presentation "Form") the context's RootFormRow, and adds the page commands:
// "SelectType" (question kind "Type") or "Select", then "Cancel", while a list serves as a
// choice form; "Update" otherwise. Returns 1.
int BeginFormPage(TWebContext& context, AStrView properties);

// Appends an element under parent and returns it; with types given, the tab property named by
// name is declared first (DefineTabProperty with those types and the default). A null parent
// adds nothing and gives null.
ValueTreeRow* AddFormElement(TWebContext& context, ValueTreeRow* parent, AStrView type,
                             AStrView name, AStrView properties, AStrView types = u"",
                             AStrView defaultValue = u"");

// Binds a data table to a new element: the table is recorded in FormDataTable under name (not
// copied, not taken over), the tab property name is set to an empty value of Type type, and
// one "Field" child is added per listed column that the table has (all columns in table order
// for a blank list; entries of the comma list excluded left out), titled "Title=" + the
// column's title when that is set and differs from its name.
ValueTreeRow* AddTableElement(TWebContext& context, ValueTreeRow* parent, AStrView type,
                              AStrView name, AStrView properties, ValueTable* data,
                              AStrView columns, AStrView excluded);
// The name the page builders use for AddTableElement.
inline ValueTreeRow* AddPropertyField(TWebContext& context, ValueTreeRow* parent, AStrView type,
                                      AStrView name, AStrView properties, ValueTable* data,
                                      AStrView columns, AStrView excluded) {
  return AddTableElement(context, parent, type, name, properties, data, columns, excluded);
}

// A table of properties (a key column, a value column and a type column) that the user may
// switch into edit mode ("Change" + name) and write back ("Write" + name). Options: ColumnUI
// (or "КолонкаСвойство"), ColumnValue, ColumnType, WithoutButtons, WithoutMarked. In a page
// that is not read-only the posted values are first taken into source (on "Write" + name or
// with WithoutButtons=1) and the buttons or the "Change" command are added. The table shown is
// a copy of source. Returns the table element.
ValueTreeRow* AddPropertiesTable(TWebContext& context, ValueTreeRow* parent, AStrView type,
                                 AStrView name, AStrView options, ValueTable* source,
                                 AStrView columns, AStrView excluded);

// A container element holding the button "SaveVariantSetting" and, when the current login has
// saved settings of the variant type and name, "RestoreConfigurationOption" with their count.
ValueTreeRow* AddVariantSettingButtons(TWebContext& context, ValueTreeRow* parent,
                                       AStrView type, AStrView name, AStrView properties,
                                       AStrView types, AStrView defaultValue,
                                       AStrView variantType, AStrView variantName);

// Writes the page's tree under the answer key "g" and returns the page title: the root's Title,
// or kind (+ "." + object name when that is not empty). For the kind "About" the main-menu
// links are added first. An empty tree writes nothing and gives the text "data is not available
// for this user.<br>.<br>" + kind + "." + object name + "." + form name.
AStr FinishFormPage(TWebContext& context, AStrView formName, AStrView kind, AStrView objectName);

// Picks a form among the rows of forms (a table, or a Pages element, with a Name column) by the
// context's CurrentPage, which first becomes defaultName when empty: the first row of that Name,
// else the first row (and CurrentPage becomes its Name); null when there is no row.
ValueTreeRow* FindFormByName(TWebContext& context, const ValueTreeRow* forms,
                             AStrView defaultName);

// A new ValueTable listing the tree depth first: LevelString (depth, 0 for top rows), FullName
// (the Names from the top joined by "."), then the tree's columns. The caller owns it.
ValueTable* FlattenTreeToTable(TWebContext& context, const ValueTree* tree);

}  // namespace kovra
