// The form tree of a page: beginning a page, element names and presentations, tables of data
// and of properties, variant-setting buttons, finishing the page, picking a form and listing a
// tree as a table.
#include <gtest/gtest.h>

#include "answer_test_support.h"
#include "runtime/unique_strings.h"
#include "web/element_properties.h"
#include "web/form_tree.h"
#include "web/session_tab_store.h"
#include "users/accessible_objects.h"

using namespace kovra;
using kovra::testing::AnswerValue;
using kovra::testing::FormPageTest;

namespace {

using FormTree = FormPageTest;

// The row is dereferenced without a check, so a test that may hold a null row has to assert it
// first. The cell text is converted to UTF-8 so that expected values can be written as plain char
// literals.
std::string Cell(const ValueTreeRow* row, const char16_t* column) {
  return AStrToUtf8(row->GetSByName(column));
}

// Name and Properties of each child, as "Name[Properties]" joined with ",".
std::string Children(const ValueTreeRow* element) {
  std::string out;
  // The null test stands before RowCount() because callers pass element pointers straight from the
  // functions under test. A null element therefore gives an empty string, and the comparison fails
  // readably instead of crashing.
  for (int64_t i = 0; element != nullptr && i < element->RowCount(); ++i) {
    const ValueTreeRow* child = ChildAt(element, i);
    if (i > 0) out += ",";
    out += Cell(child, u"Name") + "[" + Cell(child, u"Properties") + "]";
  }
  return out;
}

// The commands as "Name=Capt" joined with ",".
std::string Commands(const TWebContext& context) {
  std::string out;
  // Rows are joined in table order, so a comparison with this string checks the order and the
  // number of the commands as well as their texts.
  for (int64_t i = 0; i < context.CommandsTable->RowCount(); ++i) {
    const ValueTreeRow* row = (*context.CommandsTable->rows)[static_cast<size_t>(i)];
    if (i > 0) out += ",";
    out += Cell(row, u"Name") + "=" + Cell(row, u"Capt");
  }
  return out;
}

// With choice 0 the page offers Update whatever the kind. With choice 1 it offers a selecting
// command followed by Cancel, and the kind Type turns Select into SelectType.
TEST_F(FormTree, BeginFormPageMakesTheRootAndThePageCommands) {
  struct Case {
    int choice;
    const char16_t* kind;
    const char* commands;
  } cases[] = {
      {0, u"Catalog", "Update=Refresh"},
      {1, u"Type", "SelectType=Select type,Cancel=Cancellation"},
      {1, u"Catalog", "Select=Select,Cancel=Cancellation"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.choice);
    context().FormListAsChoice = c.choice;
    context().QuestionKind = c.kind;
    // A previous page's elements and data rows are gone.
    BeginFormPage(context(), u"Title=Old");
    // The first page is filled with an element and a data row so that the second BeginFormPage has
    // something to drop. Leftovers would show below as a second top row, a child of the root, a
    // data row or doubled commands.
    AddFormElement(context(), Root(), u"Group", u"", u"");
    context().SetFormDataValue(u"Old", u"", u"1");
    EXPECT_EQ(BeginFormPage(context(), u"Title=Demo"), 1);
    ASSERT_EQ(context().FormTree->RowCount(), 1);
    const ValueTreeRow* root = (*context().FormTree->rows)[0];
    // Root() has to be the first top row of the new tree, because the other tests hand it over as
    // the parent of what they add.
    EXPECT_EQ(root, Root());
    EXPECT_EQ(Cell(root, u"Type"), "Form");
    EXPECT_EQ(Cell(root, u"Name"), "Form");
    EXPECT_EQ(Cell(root, u"Properties"), "Title=Demo");
    EXPECT_EQ(Cell(root, u"Presentation"), "Form");
    EXPECT_EQ(root->RowCount(), 0);
    EXPECT_EQ(context().FormDataTable->RowCount(), 0);
    EXPECT_EQ(Commands(context()), c.commands);
  }
}

// An empty name is replaced by the type and the 1-based position among the parent's children,
// whatever their types. The Field added second becomes Field2, not Field1. The presentation is
// "Type - Name" for a name that was given, and the bare type when the name was generated or equals
// the type.
TEST_F(FormTree, ElementsAreNamedByTypeAndPositionAndPresentedByTypeAndName) {
  BeginFormPage(context(), u"");
  const ValueTreeRow* group = AddFormElement(context(), Root(), u"Group", u"", u"");
  const ValueTreeRow* field = AddFormElement(context(), Root(), u"Field", u"", u"Kind=File");
  const ValueTreeRow* button = AddFormElement(context(), Root(), u"Button", u"", u"");
  const ValueTreeRow* main = AddFormElement(context(), Root(), u"Group", u"Main", u"");
  const ValueTreeRow* same = AddFormElement(context(), Root(), u"Group", u"Group", u"");
  EXPECT_EQ(Cell(group, u"Name"), "Group1");
  EXPECT_EQ(Cell(field, u"Name"), "Field2");
  EXPECT_EQ(Cell(button, u"Name"), "Button3");
  EXPECT_EQ(Cell(group, u"Presentation"), "Group");
  EXPECT_EQ(Cell(field, u"Presentation"), "Field");
  EXPECT_EQ(Cell(field, u"Properties"), "Kind=File");
  EXPECT_EQ(Cell(main, u"Presentation"), "Group - Main");
  EXPECT_EQ(Cell(same, u"Presentation"), "Group");
  // Children keep the order in which they were added; a child of a child counts in its parent.
  const ValueTreeRow* inner = AddFormElement(context(), Root()->rows->at(0), u"Field", u"", u"");
  // The position is counted inside the direct parent. This field is the first child of Group1, so
  // it is Field1 although the root already has five children.
  EXPECT_EQ(Cell(inner, u"Name"), "Field1");
  EXPECT_EQ(Children(Root()), "Group1[],Field2[Kind=File],Button3[],Main[],Group[]");
  // A null parent is accepted and gives null back, so a caller can pass on the result of an
  // earlier failed add.
  EXPECT_EQ(AddFormElement(context(), nullptr, u"Group", u"", u""), nullptr);
}

TEST_F(FormTree, ElementWithTypesDeclaresItsTabProperty) {
  BeginFormPage(context(), u"");
  // The last two arguments are the types and the starting value. The value goes to the tab's
  // properties and the types to the TypesForChoose cell of the page's data row, both under the
  // element name Period.
  AddFormElement(context(), Root(), u"Field", u"Period", u"", u"Period", u"2024");
  EXPECT_EQ(GetTabProperty(context().CurrentTabProperties, u"Period", u""), u"2024");
  const ValueTreeRow* data = FindPropertyRow(context().FormDataTable, u"Period");
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(Cell(data, u"TypesForChoose"), "Period");
  // Without types nothing is declared.
  AddFormElement(context(), Root(), u"Field", u"Plain", u"");
  EXPECT_EQ(FindPropertyRow(context().FormDataTable, u"Plain"), nullptr);
}

// The column list both selects and orders the fields: "Query,Moment" puts Query first. An empty or
// blank list takes the table's own columns in their order, a name without a column is dropped, and
// the excluded names are then left out.
TEST_F(FormTree, TableElementListsTheTableColumnsAsFields) {
  ValueTable* data = Owned(NewValueTable(u"Moment,Login,Query"));
  data->ColumnByNameText(u"Login")->title = u"Login";         // equal to the name: no Title
  // A title that differs from the column name becomes a Title property of the field. Its ";" has
  // to be written as "#&", since a bare ";" would end the property after "Text".
  data->ColumnByNameText(u"Query")->title = u"Text; of query";  // data: the ";" is escaped
  struct Case {
    const char16_t* columns;
    const char16_t* excluded;
    const char* fields;
  } cases[] = {
      {u"", u"", "Moment[],Login[],Query[Title=Text#& of query]"},
      {u"  ", u"", "Moment[],Login[],Query[Title=Text#& of query]"},
      {u"Login,Missing", u"", "Login[]"},
      {u"Query,Moment", u"", "Query[Title=Text#& of query],Moment[]"},
      {u"", u"Query", "Moment[],Login[]"},
      {u"", u"Moment,Query", "Login[]"},
      {u"Login, Query", u"", "Login[]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(AStrToUtf8(c.columns) + "/" + AStrToUtf8(c.excluded));
    // A new page in each round drops the table of the round before, so Children(table) shows this
    // case alone. The last case writes "Login, Query" with a blank after the comma; the second
    // name then matches no column, so lists must be written without blanks.
    BeginFormPage(context(), u"");
    const ValueTreeRow* table = AddTableElement(context(), Root(), u"Table", u"History",
                                                u"WithoutMarked=1", data, c.columns, c.excluded);
    EXPECT_EQ(Children(table), c.fields);
    EXPECT_EQ(Cell(table, u"Properties"), "WithoutMarked=1");
  }
  // The data table is bound under the element's name, not copied; the tab knows the element.
  const ValueTreeRow* bound = FindPropertyRow(context().FormDataTable, u"History");
  ASSERT_NE(bound, nullptr);
  // The pointers are compared, not the contents. The page reads the very table that was passed in,
  // so that table has to live as long as the page uses it.
  EXPECT_EQ(bound->GetVByName(u"Value"), data);
  const ValueTreeRow* tabRow = FindPropertyRow(context().CurrentTabProperties, u"History");
  ASSERT_NE(tabRow, nullptr);
  EXPECT_EQ(Cell(tabRow, u"Type"), "Table");
  EXPECT_EQ(Cell(tabRow, u"Value"), "");
  // The escaped title reads back whole.
  OwnedStructure properties;
  // This closes the round trip: the text that AddTableElement produced for Query is parsed, and
  // "#&" turns back into ";" without splitting the title.
  ParsePropertiesText(u"Title=Text#& of query", properties.get());
  EXPECT_EQ(PropertyText(properties.get(), u"Title"), u"Text; of query");
}

// A source table of three properties.
ValueTable* PropertiesSource() {
  // These are the column names that AddPropertiesTable works with when its options name no others.
  // The "old-" prefix tells the source's own values from the posted "new-" ones, so a result
  // string shows which side won.
  ValueTable* source = NewValueTable(u"Property,Value,Type");
  for (const char16_t* name : {u"Host", u"Port", u"User"}) {
    ValueTreeRow* row = AppendTableRow(source);
    row->SetSByName(u"Property", name);
    row->SetSByName(u"Value", AStr(u"old-") + name);
    row->SetSByName(u"Type", u"String");
  }
  return source;
}

std::string Values(const ValueTable* table) {
  std::string out;
  // Only the Value column is read, which is the one that a write changes.
  for (int64_t i = 0; i < table->RowCount(); ++i) {
    if (i > 0) out += ",";
    out += Cell((*table->rows)[static_cast<size_t>(i)], u"Value");
  }
  return out;
}

// The posted values of a properties table, as the posted-value step stores them.
void PostValues(TWebContext& context) {
  for (const char16_t* name : {u"Host", u"Port", u"User"}) {
    // The key is built from the element name, the value column and the property, as in
    // "Conn:Value:Host". AddPropertiesTable finds a posted value only under exactly this key, so
    // the element in these tests has to be called Conn.
    SetTabProperty(context.CurrentTabProperties, AStr(u"Conn:Value:") + name,
                   AStr(u"new-") + name, u"", u"", u"");
  }
}

// Posted values are present here, but no current action asks for a write. They must therefore be
// ignored, both in the source and in the table shown.
TEST_F(FormTree, PropertiesTableInDisplayModeOffersTheChangeCommand) {
  ValueTable* source = Owned(PropertiesSource());
  BeginFormPage(context(), u"");
  PostValues(context());
  const ValueTreeRow* table =
      AddPropertiesTable(context(), Root(), u"Table", u"Conn", u"WithoutMarked=1", source, u"", u"");
  // The command name is "Change" followed by the element name. For a table directly below the root
  // it goes into the page's command table, after Update.
  EXPECT_EQ(Commands(context()), "Update=Refresh,ChangeConn=Change");
  EXPECT_EQ(Children(Root()), "Conn[]");  // display mode: the options are not its Properties
  EXPECT_EQ(Children(table), "Property[],Value[],Type[]");
  EXPECT_EQ(Values(source), "old-Host,old-Port,old-User");  // nothing written back
  // The table shown is a copy owned by the page.
  const ValueTreeRow* bound = FindPropertyRow(context().FormDataTable, u"Conn");
  ASSERT_NE(bound, nullptr);
  const auto* copy = static_cast<const ValueTable*>(bound->GetVByName(u"Value"));
  ASSERT_NE(copy, nullptr);
  // Unlike AddTableElement, which binds the caller's table itself, this call binds a copy. Changes
  // made to the shown table for display thus stay out of the source.
  EXPECT_NE(copy, source);
  EXPECT_EQ(Values(copy), "old-Host,old-Port,old-User");

  // Below another element the command is a button in a horizontal group.
  BeginFormPage(context(), u"");
  ValueTreeRow* group = AddFormElement(context(), Root(), u"Group", u"Settings", u"");
  AddPropertiesTable(context(), group, u"Table", u"Conn", u"", source, u"", u"");
  EXPECT_EQ(Commands(context()), "Update=Refresh");
  // The button group is added before the table, so it is child 0 of the group and the table is
  // child 1. The page's command table keeps just Update.
  EXPECT_EQ(Children(group), "GroupButtonsConn[Grouping=Horizontal],Conn[]");
  EXPECT_EQ(Children(ChildAt(group, 0)), "ChangeConn[Title=Change]");
}

// The mode is chosen by the current action: "ChangeConn" opens the table named Conn for editing.
// The Change command then gives way to a button group placed before the table.
TEST_F(FormTree, PropertiesTableInEditModeHasWriteButtonsAndEditableValues) {
  ValueTable* source = Owned(PropertiesSource());
  struct Case {
    const char16_t* options;
    const char* buttons;
  } cases[] = {
      {u"", "WriteConn[Title=Write],УдалитьОтмеченныеConn[Title=Delete marked],CancelConn[Title=Cancellation]"},
      {u"WithoutMarked=1", "WriteConn[Title=Write],CancelConn[Title=Cancellation]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(AStrToUtf8(c.options));
    context().CurrentActions = u"ChangeConn";
    BeginFormPage(context(), u"");
    const ValueTreeRow* table =
        AddPropertiesTable(context(), Root(), u"Table", u"Conn", c.options, source, u"", u"");
    EXPECT_EQ(Commands(context()), "Update=Refresh");
    // The buttons group is the root's first child in both cases. WithoutMarked=1 takes out the
    // button for deleting marked rows and leaves Write and Cancel.
    EXPECT_EQ(Children(ChildAt(Root(), 0)), c.buttons);
    EXPECT_EQ(Cell(table, u"Properties"), AStrToUtf8(c.options));
    // Just the value column becomes an entry field. ColumnTypeFieldEnter names the column that
    // holds the type for each row's field, here Type.
    EXPECT_EQ(Children(table),
              "Property[],Value[WidthColumn=30;ColumnTypeFieldEnter=Type],Type[]");
    // The fields start from the current values.
    EXPECT_EQ(GetTabProperty(context().CurrentTabProperties, u"Conn:Value:Port", u""), u"old-Port");
  }
}

// WriteConn copies the posted values into the source and falls back to display mode, so the Change
// command is offered again. With WithoutButtons=1 the posted values are taken without any action.
// ReadOnly overrides both WriteConn and ChangeConn: the source keeps its values and no Change
// command appears.
TEST_F(FormTree, PropertiesTableTakesThePostedValuesOnWriteAndWithoutButtons) {
  struct Case {
    const char16_t* action;
    const char16_t* options;
    int readOnly;
    const char* values;
    const char* rootChildren;
    const char* commands;
  } cases[] = {
      {u"WriteConn", u"", 0, "new-Host,new-Port,new-User", "Conn[]",
       "Update=Refresh,ChangeConn=Change"},
      {u"", u"WithoutButtons=1", 0, "new-Host,new-Port,new-User", "Conn[WithoutButtons=1]",
       "Update=Refresh"},
      {u"WriteConn", u"", 1, "old-Host,old-Port,old-User", "Conn[]", "Update=Refresh"},
      {u"ChangeConn", u"", 1, "old-Host,old-Port,old-User", "Conn[]", "Update=Refresh"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(AStrToUtf8(c.action) + "/" + AStrToUtf8(c.options) + "/" + std::to_string(c.readOnly));
    // Each case needs a new source, because a successful write changes the table it was given and
    // the next case would start from "new-" values.
    ValueTable* source = Owned(PropertiesSource());
    context().CurrentActions = c.action;
    context().ReadOnly = c.readOnly;
    BeginFormPage(context(), u"");
    PostValues(context());
    AddPropertiesTable(context(), Root(), u"Table", u"Conn", c.options, source, u"", u"");
    EXPECT_EQ(Values(source), c.values);
    EXPECT_EQ(Children(Root()), c.rootChildren);
    EXPECT_EQ(Commands(context()), c.commands);
  }
}

// The options name the key, value and type columns when they differ from Property, Value and Type.
// The source has no type column, so the copy gains a ValueType column filled with "String".
TEST_F(FormTree, PropertiesTableWithoutTypeColumnGetsStringValueTypes) {
  ValueTable* source = Owned(NewValueTable(u"Key,Val"));
  AppendTableRow(source)->SetSByName(u"Key", u"A");
  context().CurrentActions = u"ChangeOpts";
  BeginFormPage(context(), u"");
  const ValueTreeRow* table = AddPropertiesTable(
      context(), Root(), u"Table", u"Opts", u"ColumnUI=Key;ColumnValue=Val;ColumnType=Kind", source,
      u"", u"");
  EXPECT_EQ(Children(table), "Key[],Val[WidthColumn=30;ColumnTypeFieldEnter=Kind],ValueType[]");
  const auto* copy = static_cast<const ValueTable*>(
      FindPropertyRow(context().FormDataTable, u"Opts")->GetVByName(u"Value"));
  EXPECT_EQ(Cell((*copy->rows)[0], u"ValueType"), "String");
  // The added column belongs to the page's copy; the source must keep its two columns.
  EXPECT_EQ(source->ColumnByNameText(u"ValueType"), nullptr);
  // The Russian name of the key option is accepted as well.
  BeginFormPage(context(), u"");
  AddPropertiesTable(context(), Root(), u"Table", u"Opts",
                     u"КолонкаСвойство=Key;ColumnValue=Val", source, u"", u"");
  EXPECT_EQ(GetTabProperty(context().CurrentTabProperties, u"Opts:Val:A", u""), u"");
}

TEST_F(FormTree, VariantSettingButtonsCountTheSavedSettings) {
  ValueTable* saved = GetLoginVariantSettings(context(), u"Bob");
  ASSERT_NE(saved, nullptr);
  BeginFormPage(context(), u"");
  const ValueTreeRow* bar = AddVariantSettingButtons(context(), Root(), u"Group", u"Bar",
                                                     u"Grouping=Horizontal", u"", u"", u"SAC", u"VS1");
  // No settings are saved yet, so the bar holds the save button alone; the restore button depends
  // on at least one matching row.
  EXPECT_EQ(Children(bar), "SaveVariantSetting[Picture=set-save;ToolTip=Save variant configuration]");

  // Four rows are saved, but one belongs to VS2. Counting the rows with type SAC and name VS1
  // gives the 3 shown in the restore button's tooltip. The rows are added to the table obtained
  // above, which the bar has to read directly.
  for (const char16_t* name : {u"VS1", u"VS2", u"VS1", u"VS1"}) {
    ValueTreeRow* row = AppendTableRow(saved);
    row->SetSByName(u"Type", u"SAC");
    row->SetSByName(u"Name", name);
  }
  // With the save action current, the tooltip of the save button reports that the setting is saved
  // instead of offering to save it.
  context().CurrentActions = u"SaveVariantSetting";
  BeginFormPage(context(), u"");
  bar = AddVariantSettingButtons(context(), Root(), u"Group", u"Bar", u"", u"", u"", u"SAC", u"VS1");
  EXPECT_EQ(Children(bar),
            "SaveVariantSetting[Picture=set-save;ToolTip=Current setting option is saved],"
            "RestoreConfigurationOption[Picture=set-load;ToolTip=Restore the configuration option (3)]");
}

// The title comes from the Title property, with "#&" read back as ";". Without one it is built
// from kind and object, "Catalog.Goods", and an empty object leaves the kind alone, without a
// trailing dot.
TEST_F(FormTree, FinishFormPageReturnsTheTitleAndWritesThePage) {
  struct Case {
    const char16_t* properties;
    const char16_t* object;
    const char* title;
  } cases[] = {
      {u"Title=Demo page", u"Goods", "Demo page"},
      {u"Title=A#&B", u"Goods", "A;B"},
      {u"", u"Goods", "Catalog.Goods"},
      {u"WidthColumn=5", u"", "Catalog"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(AStrToUtf8(c.properties));
    // The same context serves the four cases, so parameters written by the previous page have to
    // go before the next one is written.
    context().AnswerParameters->Clear();
    BeginFormPage(context(), c.properties);
    EXPECT_EQ(AStrToUtf8(FinishFormPage(context(), u"FormList", u"Catalog", c.object)), c.title);
    EXPECT_EQ(AnswerValue(context(), "g:t"), "gt");  // a root without children
    EXPECT_EQ(AnswerValue(context(), "b:0:v"), "Update");
  }
  // These pages have no links, and in that case not even a link count is written.
  EXPECT_EQ(AnswerValue(context(), "c:c"), "<absent>");
}

TEST_F(FormTree, FinishFormPageOfTheAboutPageAddsTheMainMenu) {
  BeginFormPage(context(), u"");
  FinishFormPage(context(), u"", u"About", u"");
  // The About page gets its links from FinishFormPage itself: the test adds none, yet three are
  // counted and the first leads to AllFunctions.
  EXPECT_EQ(AnswerValue(context(), "c:0:r"), "q=AllFunctions");
  EXPECT_EQ(AnswerValue(context(), "c:c"), "3");
}

TEST_F(FormTree, FinishFormPageOnAnEmptyTreeWritesNothing) {
  BeginFormPage(context(), u"");
  // Deleting the rows after BeginFormPage leaves a tree without a root. The call then returns a
  // message instead of a title, naming kind, object and form in that order, and must clear
  // RootFormRow so that it does not point at a deleted row.
  context().FormTree->DeleteAllRows();
  EXPECT_EQ(FinishFormPage(context(), u"FormObject", u"Catalog", u"Goods"),
            u"data is not available for this user.<br>.<br>Catalog.Goods.FormObject");
  EXPECT_EQ(context().AnswerParameters->Count(), 0);
  EXPECT_EQ(context().RootFormRow, nullptr);
  // Without the reference the first top row serves as the root.
  BeginFormPage(context(), u"Title=T");
  context().RootFormRow = nullptr;
  EXPECT_EQ(FinishFormPage(context(), u"", u"", u""), u"T");
  EXPECT_EQ(context().RootFormRow, (*context().FormTree->rows)[0]);
}

// An empty current page takes the default name, and a current page that exists wins over the
// default. If the name looked for does not exist, the first form is used, not the default:
// "Missing" with the default Item gives List. The name of the form found is stored back in
// CurrentPage.
TEST_F(FormTree, FindFormByNameFollowsTheCurrentPage) {
  ValueTable* forms = Owned(NewValueTable(u"Name"));
  for (const char16_t* name : {u"List", u"Item", u"Print"}) AppendTableRow(forms)->SetSByName(u"Name", name);
  struct Case {
    const char16_t* current;
    const char16_t* defaultName;
    const char* found;
    const char* currentAfter;
  } cases[] = {
      {u"", u"Item", "Item", "Item"},
      {u"Print", u"Item", "Print", "Print"},
      {u"Missing", u"Item", "List", "List"},
      {u"", u"", "List", "List"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(AStrToUtf8(c.current));
    context().CurrentPage = c.current;
    const ValueTreeRow* found = FindFormByName(context(), forms, c.defaultName);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(Cell(found, u"Name"), c.found);
    EXPECT_EQ(AStrToUtf8(context().CurrentPage), c.currentAfter);
  }
  // The pages of a Pages element serve as well; no page gives nothing.
  BeginFormPage(context(), u"");
  ValueTreeRow* pages = AddFormElement(context(), Root(), u"Pages", u"Pages", u"");
  context().CurrentPage = u"";
  // With no pages the result is null, yet the default name has already been put into CurrentPage.
  // A caller cannot take a filled CurrentPage as proof that a page was found.
  EXPECT_EQ(FindFormByName(context(), pages, u"Main"), nullptr);
  EXPECT_EQ(context().CurrentPage, u"Main");
  AddFormElement(context(), pages, u"Page", u"Main", u"");
  ValueTreeRow* result = AddFormElement(context(), pages, u"Page", u"Result", u"");
  context().CurrentPage = u"Result";
  EXPECT_EQ(FindFormByName(context(), pages, u"Main"), result);
}

TEST(FlattenTree, ListsTheTreeDepthFirst) {
  TWebContext context;
  ValueTree* tree = NewValueTree(u"Name,Size");
  tree->ColumnByNameText(u"Size")->title = u"Bytes";
  auto add = [](ValueTreeRow* parent, const char16_t* name, int64_t size) {
    // The index -1 appends the row behind its siblings, so the tree keeps the order of the calls
    // below.
    ValueTreeRow* row = parent->AddRow(-1);
    row->SetSByName(u"Name", name);
    row->SetLByName(u"Size", size);
    return row;
  };
  ValueTreeRow* a = add(tree, u"A", 1);
  add(a, u"B", 2);
  ValueTreeRow* c = add(a, u"C", 3);
  add(c, u"E", 5);
  add(tree, u"D", 4);

  ValueTable* table = FlattenTreeToTable(context, tree);
  // The table has the tree's two columns behind two added ones, LevelString and FullName. The
  // count is asserted because the next lines index Cols directly.
  ASSERT_EQ(table->ColumnCount(), 4);
  EXPECT_EQ(Type64ToStr((*table->Cols)[0]->nameKey), u"LevelString");
  EXPECT_EQ(Type64ToStr((*table->Cols)[1]->nameKey), u"FullName");
  EXPECT_EQ(table->ColumnByNameText(u"Size")->title, u"Bytes");
  std::string rows;
  for (int64_t i = 0; i < table->RowCount(); ++i) {
    const ValueTreeRow* row = (*table->rows)[static_cast<size_t>(i)];
    rows += Cell(row, u"Name") + "(" + std::to_string(row->GetLByName(u"LevelString")) + "," + Cell(row, u"FullName") + "," +
            Cell(row, u"Size") + ") ";
  }
  // Levels start at 0 and full names are joined with dots. E lies below C below A, so it has level
  // 2 and the name A.C.E. D comes last because the whole subtree of A is listed before A's next
  // sibling.
  EXPECT_EQ(rows, "A(0,A,1) B(1,A.B,2) C(1,A.C,3) E(2,A.C.E,5) D(0,D,4) ");
  // The table is a separate object from the tree, so the caller deletes both.
  DeleteObject1C(table);
  DeleteObject1C(tree);
}

}  // namespace
