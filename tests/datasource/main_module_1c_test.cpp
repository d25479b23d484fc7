// The main-module bridge against the fake 1C: opening and its failures, the copies of tables,
// trees, lists, structures, data items and session parameters in both directions, the named
// calls, the list-data request of the interpreter and the page path.
#include <gtest/gtest.h>

#include <memory>

#include "datasource/data_base_server.h"
#include "datasource/main_module_1c.h"
#include "runtime/message_log.h"
#include "runtime/unique_strings.h"
#include "support/error_text.h"
#include "support/fake_1c.h"
#include "support/temp_folder.h"
#include "support/test_values.h"
#include "users/accessible_objects.h"
#include "users/settings_save.h"
#include "users/settings_store.h"
#include "web/session_tab_store.h"
#include "web/web_context.h"

using namespace kovra;
using namespace kovra::testing;

namespace {

// Gives the checks narrow UTF-8 strings, so 1C texts can be joined in std::string and compared
// with plain literals.
std::string U8(AStrView text) { return AStrToUtf8(text); }

// The cells of a table as texts, row by row, cells joined by "|".
std::vector<std::string> Rows(const ValueTable* table) {
  std::vector<std::string> rows;
  for (int64_t r = 0; r < table->RowCount(); ++r) {
    std::string row;
    for (int64_t c = 0; c < table->ColumnCount(); ++c) {
      // The bar goes before every cell but the first, so empty cells stay visible: a row with b0
      // in the first of two columns and nothing in the second reads "b0|".
      if (c > 0) row += "|";
      // The cell is shown as its text, so the integer 3 and the text "3" look the same here. A
      // check that cares about the stored type has to use Cell instead.
      row += U8(Type64ToStr((*table->rows)[static_cast<size_t>(r)]->GetL(c)));
    }
    rows.push_back(row);
  }
  return rows;
}

// Joins the column names with commas in column order, the same form NewValueTable takes, so a
// whole layout can be compared with one literal.
std::string ColumnsText(const ValueTable* table) {
  std::string text;
  for (int64_t c = 0; c < table->ColumnCount(); ++c) {
    if (c > 0) text += ",";
    text += U8(Type64ToStr((*table->Cols)[static_cast<size_t>(c)]->nameKey));
  }
  return text;
}

// Returns the raw 64-bit word of the cell, not its text, so an integer, a moment and a string can
// be told apart. The row index is not checked; tests assert RowCount first.
Type64 Cell(const ValueTable* table, int64_t row, AStrView column) {
  return (*table->rows)[static_cast<size_t>(row)]->GetLByName(column);
}

// Holds the fake server, the connection settings and, once Open is called, the bridge with the
// fake module behind it. Tests play the 1C side through module and the program's side through
// bridge, then compare the two.
class Bridge : public ::testing::Test {
 protected:
  void SetUp() override {
    LogClear();
    base.ModulesFolder = u"/opt/kovra/modules/";
    base.SettingsFolder = u"/opt/kovra/settings/";
    base.CacheModules = 1;
    base.Connection1C = CreateAutomationObject(u"V83.Application");
  }
  void TearDown() override {
    // The global is a plain pointer, so it has to be dropped before the bridge it points to is
    // destroyed. A pointer set to some other bridge is left alone.
    if (CurrentMainModule1C == bridge.get()) CurrentMainModule1C = nullptr;
    bridge.reset();
    LogClear();
  }

  // Builds the bridge, which connects in its constructor, and then picks up the module the fake
  // world made for it. What the module must do during opening has to be arranged before this call.
  void Open() {
    bridge = std::make_unique<TMainModule1C>(base, u"/opt/kovra/modules/MainModule.epf");
    module = server.world().LastModule();
  }

  // Declared first and therefore destroyed last, so the fake world outlives the connection in
  // base, the bridge and the module.
  Fake1CServer server;
  TDataBaseServer base;
  std::unique_ptr<TMainModule1C> bridge;
  // A shared reference to the fake. It keeps the module alive after the bridge is gone, which the
  // tests that count living modules have to allow for.
  std::shared_ptr<FakeMainModule> module;
};

// The opening is checked through the module's journal, which records each set, call and get in the
// order it arrived.
TEST_F(Bridge, OpeningHandsOverTheSettingsAndReadsTheFourTexts) {
  Open();
  ASSERT_TRUE(bridge->Connected);
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(server.world().createdPaths, std::vector<AStr>{u"/opt/kovra/modules/MainModule.epf"});
  // The whole journal is compared, so an extra step or a changed order fails too: settings first,
  // then the two calls, and the four texts only after Initialization has run.
  const std::vector<std::string> expected = {
      "Set CatalogExternalModules=/opt/kovra/modules/", "Set CatalogExternalSettings=/opt/kovra/settings/",
      "Set CacheModules=1", "Call Initialization()", "Call DefineTableLinks()", "Get CodeConfiguration",
      "Get CurrentVersionApplication", "Get CurrentConfiguration", "Get CurrentOrganization"};
  EXPECT_EQ(module->journal, expected);
  // The journal shows only "=1", whatever the number's type, so the 32-bit type is checked on the
  // property itself.
  EXPECT_TRUE(module->Property(u"CacheModules").IsInt32());
  EXPECT_EQ(bridge->CodeConfiguration, u"Trade");
  EXPECT_EQ(bridge->CurrentVersionApplication, u"8.3.22.1709");
  EXPECT_EQ(bridge->CurrentConfiguration, u"Trade management");
  EXPECT_EQ(bridge->CurrentOrganization, u"Horns and Hooves");
  EXPECT_EQ(ColumnsText(bridge->ParameterTable), "Property,Value");
  EXPECT_EQ(ColumnsText(bridge->FilterTable), "Property,Sign,Value,Type,Name,UI");

  // The module lives as long as the bridge.
  EXPECT_EQ(FakeMainModule::alive, 1);
  // The test's own reference goes first; with it still held, the count would stay at 1 after the
  // bridge is destroyed.
  module.reset();
  bridge.reset();
  EXPECT_EQ(FakeMainModule::alive, 0);
}

// Each case breaks the opening at a later step: before the connection, at the creation of the
// module, in its first call, and at the last of the four texts.
TEST_F(Bridge, AFailingOpeningLeavesTheConnectedFlagOffAndRaisesNothing) {
  struct Case {
    const char* what;
    std::function<void(Fake1CWorld&, TDataBaseServer&)> arrange;
  };
  const Case cases[] = {
      {"no connection", [](Fake1CWorld&, TDataBaseServer& b) { b.Connection1C.Release(); }},
      {"create fails", [](Fake1CWorld& w, TDataBaseServer&) { w.createError = u"Файл не найден"; }},
      {"initialization fails",
       [](Fake1CWorld& w, TDataBaseServer&) {
         // The module is created inside the bridge's constructor, so the failure is planted by a
         // hook that runs as soon as the module is made. Setting it after Open would be too late.
         w.onModuleMade = [](FakeMainModule& m) { m.failing[u"Initialization"] = u"Ошибка инициализации"; };
       }},
      {"a text is missing",
       [](Fake1CWorld& w, TDataBaseServer&) {
         // CurrentOrganization is the last text read, so here the settings, both calls and the
         // other three reads have already gone through.
         w.onModuleMade = [](FakeMainModule& m) { m.properties.erase(u"CurrentOrganization"); };
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Undoes what the previous case arranged. The connection is made anew as well, because the
    // first case releases it.
    server.world().createError.clear();
    server.world().onModuleMade = nullptr;
    base.Connection1C = CreateAutomationObject(u"V83.Application");
    // Runs after the reset and before Open, so the case's failure is the only one in force when
    // the bridge connects.
    c.arrange(server.world(), base);
    Open();
    EXPECT_FALSE(bridge->Connected);
    EXPECT_EQ(LogCount(), 0);  // the caller logs
    bridge.reset();
    // The first two cases make no module, so the count is 0. In the other two the bridge has let
    // go and the test's pointer is the last reference, which gives 1 until it is reset below.
    EXPECT_EQ(FakeMainModule::alive, module != nullptr ? 1 : 0);  // held by the test only
    module.reset();
    EXPECT_EQ(FakeMainModule::alive, 0);
  }
}

// The first source row holds one cell for each conversion, and the second holds the counterparts:
// a larger integer, false, an empty value, a 64-bit integer and texts that are no dates.
TEST_F(Bridge, GetTableCopiesColumnsAndConvertsCells) {
  Open();
  auto source = module->NewTable("TableForListData", "Ref,Quantity,Posted,Date,Price,Moment,Odd");
  source->AddRow({Text("Goods 1"), Int(-7), AutomationValue::FromBool(true),
                  AutomationValue::FromDate(At(2024, 4, 25, 10, 30)), AutomationValue::FromDouble(12.5),
                  Text("2024-04-25 10:30:00"), Text("2024-13-45 99:99:99")});
  source->AddRow({Text("Goods 2"), Int(1500), AutomationValue::FromBool(false), AutomationValue(),
                  AutomationValue::FromInt64(7), Text(""), Text("x")});

  // The table starts without columns, so the layout checked below can only have come from the
  // module.
  TableHolder table(NewValueTable(u""));
  bridge->GetTable(table, u"TableForListData", true);
  EXPECT_EQ(ColumnsText(table), "Ref,Quantity,Posted,Date,Price,Moment,Odd");
  ASSERT_EQ(table->RowCount(), 2);
  // A 32-bit integer stays an integer; everything else arrives through its text.
  EXPECT_EQ(Cell(table, 0, u"Quantity"), -7);
  EXPECT_EQ(Cell(table, 1, u"Quantity"), 1500);
  EXPECT_EQ(Cell(table, 0, u"Posted"), StrToType64(u"true"));
  // A date value turns into day-first text, and that shape is not read back as a moment. The
  // Moment column holds the same time as year-first text and does become one.
  EXPECT_EQ(Cell(table, 0, u"Date"), StrToType64(u"25.04.2024 10:30:00"));  // a string, not a moment
  EXPECT_TRUE(IsStringValue(Cell(table, 0, u"Date")));
  EXPECT_EQ(Cell(table, 0, u"Price"), StrToType64(u"12.5"));
  EXPECT_EQ(Cell(table, 1, u"Price"), StrToType64(u"7"));  // a 64-bit integer is no 32-bit one
  // Text of the form "2024-04-25 10:30:00" is recognised and stored as a moment, so the word
  // equals At(...) and not a string.
  EXPECT_EQ(Cell(table, 0, u"Moment"), At(2024, 4, 25, 10, 30));
  // Month 13 and hour 99 have the right shape but name no date, so the conversion falls back to
  // the text unchanged.
  EXPECT_TRUE(IsStringValue(Cell(table, 0, u"Odd")));  // a date shape that is no date stays text
  EXPECT_EQ(Type64ToStr(Cell(table, 0, u"Odd")), u"2024-13-45 99:99:99");
  EXPECT_EQ((*table->rows)[0]->kind, KindValueTableRow);

  // Without the clear flag the rows are appended; with it they replace.
  bridge->GetTable(table, u"TableForListData", false);
  // Two rows from the first copy and the same two again.
  EXPECT_EQ(table->RowCount(), 4);
  bridge->GetTable(table, u"TableForListData", true);
  EXPECT_EQ(table->RowCount(), 2);
}

// The table's columns are matched to the module's by name. The clear flag is off, so the old row
// survives and shows what happens to its cells.
TEST_F(Bridge, GetTableIntoATableWithColumnsEndsWithTheModulesColumns) {
  Open();
  auto source = module->NewTable("TableErrors", "B,C");
  source->AddRow({Text("b1"), Text("c1")});
  TableHolder table(NewValueTable(u"A,B"));
  // This row starts as a0 and b0. After the copy a0 is gone with column A, b0 is still under B,
  // and the new column C is empty, which reads "b0|".
  ValueTreeRow* old = AppendTableRow(table);
  old->SetSByName(u"A", u"a0");
  old->SetSByName(u"B", u"b0");

  bridge->GetTable(table, u"TableErrors", false);
  EXPECT_EQ(ColumnsText(table), "B,C");  // B kept in place, A deleted, C appended
  EXPECT_EQ(Rows(table), (std::vector<std::string>{"b0|", "b1|c1"}));
  // ColumnNames holds the module's column names after the copy, not those the table had before.
  EXPECT_EQ(StrConcatArray(bridge->ColumnNames, u","), u"B,C");
}

TEST_F(Bridge, PutTableSendsEveryCellAsItsText) {
  Open();
  // Table returns the module's existing table with its columns, where NewTable is given a layout.
  // The stale row must be gone afterwards, which shows that PutTable replaces rows and does not
  // append them.
  auto target = module->Table("TableLogins");
  target->AddRow({Text("stale row")});
  TableHolder table(NewValueTable(u"Description,Includ,MomentLastQuestion"));
  ValueTreeRow* row = AppendTableRow(table);
  row->SetSByName(u"Description", u"Bob");
  // A plain integer, sent as its display text with digit grouping, so the module receives "1", a
  // no-break space and "500".
  row->SetLByName(u"Includ", 1500);
  row->SetLByName(u"MomentLastQuestion", At(2024, 4, 25, 9, 0, 1));
  AppendTableRow(table)->SetSByName(u"Description", u"Carol");

  bridge->PutTable(table, u"TableLogins");
  ASSERT_EQ(target->rows.size(), 2u);
  EXPECT_EQ(target->CellText(0, "Description"), "Bob");
  // The escape takes exactly four hex digits, so the literal is 1, then U+00A0, then 500.
  EXPECT_EQ(target->CellText(0, "Includ"), "1\u00A0500");  // grouped as the value's text
  EXPECT_EQ(target->CellText(0, "MomentLastQuestion"), "2024-04-25 09:00:01");
  // Carol's row sets only the description; an unset cell goes over as empty text.
  EXPECT_EQ(target->CellText(1, "Includ"), "");
  EXPECT_EQ(target->rows[0]->cells[u"Includ"].GetKind(), AutomationValue::Kind::Text);

  // A column the module's table lacks is the server's error.
  TableHolder wrong(NewValueTable(u"Nope"));
  // The row gives PutTable a cell to write, and writing it is what runs into the column the module
  // does not have.
  AppendTableRow(wrong);
  EXPECT_EQ(ErrorOf([&] { bridge->PutTable(wrong, u"TableLogins"); }), u"Field not found: Nope");
}

// Each key of the structure becomes a property of the module with the same name. The kind of the
// stored value decides how it travels, where PutTable turns everything into text.
TEST_F(Bridge, PutStructureSendsStringsAsTextAndOtherValuesRaw) {
  Open();
  auto* structure = new Map;
  InitMap(structure);
  structure->kind = KindStructure;
  structure->SetS(u"Question", u"Catalog.Goods");
  structure->SetL(u"CountRows", 5);
  structure->SetS(u"Ref", u"0f8fad5b-d9cb-469f-a165-70867728950e");
  // A moment is not a string, so it goes over as its 64-bit word. PutTable would send the same
  // value as "2024-01-02 00:00:00".
  structure->SetL(u"When", At(2024, 1, 2));
  bridge->PutStructure(structure);
  // The structure belongs to the test, and PutStructure does not take it over. It is freed before
  // the checks, so the module's properties must stand on their own.
  DeleteObject1C(structure);

  EXPECT_EQ(module->Property(u"Question").GetKind(), AutomationValue::Kind::Text);
  EXPECT_EQ(module->Property(u"Question").AsText(), u"Catalog.Goods");
  EXPECT_EQ(module->Property(u"CountRows").GetKind(), AutomationValue::Kind::Int64);
  EXPECT_EQ(module->Property(u"CountRows").AsInt64(), 5);
  EXPECT_EQ(module->Property(u"Ref").AsText(), u"0f8fad5b-d9cb-469f-a165-70867728950e");
  EXPECT_EQ(module->Property(u"When").AsInt64(), At(2024, 1, 2));  // the raw word
}

// Three items cover the three outcomes: a nested table, a plain text and a value that cannot be
// read.
TEST_F(Bridge, DataItemsFillTheFormDataAndATableItemIsOwnedByItsRow) {
  Open();
  auto data = std::make_shared<FakeCollection>();
  auto lines = std::make_shared<FakeValueTable>("Goods,Quantity");
  lines->AddRow({Text("Pen"), Int(3)});
  // The second cell is text in date form, so in the copied table it becomes a moment, while the
  // integer 3 above arrives through its text.
  lines->AddRow({Text("Ink"), Text("2024-02-03 04:05:06")});
  data->items.push_back(Obj(MakeDataItem("ValueTable", "Lines", "Lines of the order", Obj(lines))));
  data->items.push_back(Obj(MakeDataItem("String", "Comment", "Comment", Text("urgent"))));
  auto broken = MakeDataItem("Catalog", "Customer", "Customer", Text(""));
  // Reading Value of this item raises an error. The item still gets its row with type and name,
  // the value stays empty, and one line is logged.
  broken->failing[u"Value"] = u"Нет доступа";
  data->items.push_back(Obj(broken));
  module->properties[u"DataForm"] = Obj(data);

  TableHolder form(NewValueTable(u"TypesForChoose,Property,Value,VariantsValues,VariantsPresentations,Name,Type"));
  // This row must disappear: three items give three rows, not four.
  AppendTableRow(form)->SetSByName(u"Name", u"old");
  bridge->PickFromProcessingDataForms(form);
  ASSERT_EQ(form->RowCount(), 3);

  ValueTreeRow* first = (*form->rows)[0];
  EXPECT_EQ(first->GetSByName(u"Name"), u"Lines");
  EXPECT_EQ(first->GetSByName(u"Type"), u"ValueTable");
  // The cell holds an untyped object pointer, so the cast relies on the Type cell saying
  // ValueTable, and the kind is checked right after.
  auto* table = static_cast<ValueTable*>(first->GetVByName(u"Value"));
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->kind, KindValueTable);
  EXPECT_EQ(ColumnsText(table), "Goods,Quantity");
  // Every cell through its text: no integer case here.
  EXPECT_EQ(Rows(table), (std::vector<std::string>{"Pen|3", "Ink|2024-02-03 04:05:06"}));
  EXPECT_EQ(Cell(table, 0, u"Quantity"), StrToType64(u"3"));
  EXPECT_EQ(Cell(table, 1, u"Quantity"), At(2024, 2, 3, 4, 5, 6));
  // The cell alone does not own the nested table; the row's ownedObjects list does, and that ties
  // the table's life to the row.
  ASSERT_NE(first->ownedObjects, nullptr);
  EXPECT_EQ(first->ownedObjects->size(), 1u);

  EXPECT_EQ((*form->rows)[1]->GetSByName(u"Value"), u"urgent");
  EXPECT_EQ((*form->rows)[2]->GetSByName(u"Value"), u"");
  // Counted before the second reading below, which meets the same broken item again.
  ASSERT_EQ(LogCount(), 1);
  EXPECT_NE(LogLine(0).find(u"Error - КлассОсновнойМодуль::PickFromProcessingDataForms,Type=Catalog,Name=Customer"),
            AStr::npos);

  // Deleting the rows frees the table with them (the sanitizer sees a leak otherwise); a form
  // data table without a Value column takes no table.
  form->DeleteAllRows();
  TableHolder bare(NewValueTable(u"Name,Type"));
  bridge->PickFromProcessingDataForms(bare);
  EXPECT_EQ(bare->RowCount(), 3);
  EXPECT_EQ((*bare->rows)[0]->ownedObjects, nullptr);
}

// A tree three levels deep is compared level by level, and a list of value and presentation pairs
// follows.
TEST_F(Bridge, TreesAndValueListsComeOverToAnyDepth) {
  Open();
  // The tree is Head with the children Number and Pages, Main below Pages, and Save beside Head.
  auto tree = std::make_shared<FakeValueTree>("Type,Name,Properties,Presentation");
  auto group = tree->top->AddRow({Text("Group"), Text("Head")});
  group->children->AddRow({Text("Field"), Text("Number")});
  auto pages = group->children->AddRow({Text("Pages"), Text("Pages")});
  // The only date sits on the deepest level, so the check below shows that cells are converted
  // there as well as at the top.
  pages->children->AddRow({Text("Page"), Text("Main"), Text(""), Text("2024-04-25 00:00:00")});
  tree->top->AddRow({Text("Button"), Text("Save")});
  module->properties[u"FormTree"] = Obj(tree);

  TableHolder target(NewValueTree(u"Type,Name,Properties,Presentation"));
  // Without the replacement the count below would be 3.
  target->AddRow();  // replaced
  bridge->GetTree(target, u"FormTree");
  ASSERT_EQ(target->RowCount(), 2);
  const ValueTreeRow* head = (*target->rows)[0];
  EXPECT_EQ(head->kind, KindValueTreeRow);
  EXPECT_EQ(head->GetSByName(u"Name"), u"Head");
  ASSERT_EQ(head->RowCount(), 2);
  const ValueTreeRow* pagesRow = (*head->rows)[1];
  ASSERT_EQ(pagesRow->RowCount(), 1);
  EXPECT_EQ((*pagesRow->rows)[0]->GetSByName(u"Name"), u"Main");
  EXPECT_EQ((*pagesRow->rows)[0]->GetLByName(u"Presentation"), At(2024, 4, 25));
  EXPECT_EQ((*target->rows)[1]->GetSByName(u"Name"), u"Save");

  module->properties[u"FilesToUpload"] = Obj(MakeValueList({{"/tmp/a.pdf", "7/a.pdf"}, {"2024-04-25 00:00:00", "d"}}));
  ValueList list;
  InitValueList(&list);
  // This entry must go, since the module's list has two entries and two are expected.
  list.Add(u"old", u"old");
  bridge->GetValueList(&list, u"FilesToUpload");
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.values[0], u"/tmp/a.pdf");
  EXPECT_EQ(list.presentations[0], u"7/a.pdf");
  EXPECT_EQ(list.values[1], u"2024-04-25 00:00:00");  // kept as text
  // The list lives on the stack, so it is emptied with DestroyValueList, the counterpart of
  // InitValueList, and not deleted.
  DestroyValueList(&list);
}

// Rows a and d belong to session 7, b to session 8 and c to no session. They are interleaved so
// that the checks can see both the filtering and the order.
TEST_F(Bridge, SessionParametersGoOutPerSessionAndComeBackOverTheSameRows) {
  Open();
  TableHolder sessions(NewValueTable(u"Session,Tab,Property,Value,Type"));
  // Type is never set, so untouched rows end with an empty cell, as in "8|1|b|v|".
  const auto add = [&](const char16_t* session, const char16_t* tab, const char16_t* property) {
    ValueTreeRow* row = AppendTableRow(sessions);
    row->SetSByName(u"Session", session);
    row->SetSByName(u"Tab", tab);
    row->SetSByName(u"Property", property);
    row->SetSByName(u"Value", u"v");
  };
  add(u"7", u"1", u"a");
  add(u"8", u"1", u"b");
  add(u"", u"0", u"c");
  add(u"7", u"2", u"d");

  // Row b is left out because it belongs to session 8; the other rows keep their order, giving a,
  // c and d.
  bridge->PutTableParametersSession(sessions, u"7");
  auto sent = module->Table("TableParametersSession");
  ASSERT_EQ(sent->rows.size(), 3u);  // session 7 and the rows of no session
  EXPECT_EQ(sent->CellText(0, "Property"), "a");
  EXPECT_EQ(sent->CellText(1, "Property"), "c");
  EXPECT_EQ(sent->CellText(2, "Property"), "d");

  // The module answers three rows of session 7 and one of session 8.
  sent->rows.clear();
  sent->AddRow({Text("7"), Text("5"), Text("x"), Text("1"), Text("String")});
  sent->AddRow({Text("8"), Text("9"), Text("ignored"), Text(""), Text("")});
  sent->AddRow({Text("7"), Text("6"), Text("y"), Text("2"), Text("String")});
  sent->AddRow({Text("7"), Text("7"), Text("z"), Text("3"), Text("String")});
  // Answer rows of session 7 overwrite that session's rows in turn: x replaces a, y replaces d,
  // and z has no row left and is appended. The answer for session 8 is skipped. Row c went out but
  // is not touched on the way back.
  bridge->GetTableParametersSession(sessions, u"7");
  EXPECT_EQ(Rows(sessions), (std::vector<std::string>{"7|5|x|1|String", "8|1|b|v|", "|0|c|v|",
                                                       "7|6|y|2|String", "7|7|z|3|String"}));

  // Fewer rows than before: the session's rows left over are emptied.
  sent->rows.clear();
  sent->AddRow({Text("7"), Text("1"), Text("only"), Text(""), Text("")});
  bridge->GetTableParametersSession(sessions, u"7");
  // Three rows of session 7 meet one answer row. The first is overwritten, and the other two keep
  // only their session, so no row is removed and the row count stays 5.
  EXPECT_EQ(Rows(sessions), (std::vector<std::string>{"7|1|only||", "8|1|b|v|", "|0|c|v|", "7||||", "7||||"}));
}

TEST_F(Bridge, NamedCallsPassTheirTextsInOrder) {
  Open();
  EXPECT_EQ(bridge->ReturnNameTSByNumber(u"Document", u"Sale", u"2"), u"Goods2");
  // The journal joins the arguments with bars, so a swapped pair would show up here.
  EXPECT_EQ(module->JournalOf("Call ReturnNameTSByNumber").back(), "Call ReturnNameTSByNumber(Document|Sale|2)");
  EXPECT_EQ(bridge->GetLinkByUI(u"a", u"b", u"c"), u"link:a|b|c");
  EXPECT_EQ(bridge->ReturnUIObjectOnView(u"a", u"b", u"c"), u"ui:a|b|c");
  EXPECT_EQ(bridge->ReturnUIForTest(u"a", u"b"), u"test:a|b");
  // The caller owns the returned array and has to free it. The empty third text still counts as an
  // element.
  ArrayStrings* lines = bridge->ReturnArrayStrings1C(u"one", u"два", u"");
  ASSERT_EQ(lines->Count(), 3);
  EXPECT_EQ(lines->Get(1), u"два");
  FreeArrayStrings(lines);

  TableHolder logins(NewValueTable(u"Description,Includ"));
  AppendTableRow(logins)->SetSByName(u"Description", u"Bob");
  // Replaces the module's method for this test. The handler adds to the module's own table, so the
  // new row reaches logins only if the bridge copies the table back after the call.
  module->methods[u"InitialFillingTableLogins"] = [this](const AutomationArgs& a) {
    // The number 1 is passed as an 8-bit integer, not as the 32-bit or 64-bit kind used elsewhere.
    EXPECT_EQ(a.at(0).GetKind(), AutomationValue::Kind::Int8);
    module->Table("TableLogins")->AddRow({Text("Administrator")});
    return AutomationValue();
  };
  bridge->InitialFillingTableLogins(logins, 1);
  // Bob goes out, the module appends Administrator, and both come back in that order.
  EXPECT_EQ(logins->RowCount(), 2);
  EXPECT_EQ((*logins->rows)[1]->GetSByName(u"Description"), u"Administrator");

  // A failing call raises the server's text to the caller.
  module->failing[u"ReturnNameTSByNumber"] = u"Ошибка при вызове метода";
  // Named calls let the error through to the caller, unlike the opening, which turns a failure
  // into Connected being false.
  EXPECT_EQ(ErrorOf([&] { bridge->ReturnNameTSByNumber(u"a", u"b", u"c"); }), u"Ошибка при вызове метода");
}

// The free function finds the bridge through CurrentMainModule1C. It sends parameters, filters and
// tab properties as module tables, calls the method, and then reads the list and the parameters
// back.
TEST_F(Bridge, ListDataRequestGoesThroughTheCurrentBridge) {
  TableHolder list(NewValueTable(u""));
  TableHolder tab(NewValueTable(u"Property,Value,Type,Name,UI,TypesForChoose"));
  TableHolder filters(NewValueTable(u"Property,Sign,Value,Type,Name,UI"));
  auto* columns = StrSplitToArray(u"Ref,Description", u",", false);
  auto* parameters = new Map;
  InitMap(parameters);
  parameters->kind = KindStructure;
  parameters->SetS(u"Page", u"1");
  parameters->SetS(u"Sort", u"Description");

  // No bridge: nothing changes.
  FillTableForListWithMeans1C(list, tab, u"Catalog", u"Goods", columns, parameters, filters);
  // CurrentMainModule1C is still null, so the call returns without an error and leaves the list
  // and the parameters as they were.
  EXPECT_EQ(list->ColumnCount(), 0);
  EXPECT_EQ(parameters->Count(), 2);

  Open();
  // This is all that connects the free function to the bridge; TearDown clears it again.
  CurrentMainModule1C = bridge.get();
  ValueTreeRow* filter = AppendTableRow(filters);
  filter->SetSByName(u"Property", u"Description");
  filter->SetSByName(u"Sign", u"=");
  filter->SetSByName(u"Value", u"Pen");
  ValueTreeRow* property = AppendTableRow(tab);
  property->SetSByName(u"Property", u"Rows");
  property->SetSByName(u"Value", u"10");

  module->methods[u"FillTableForListWithMeans1C"] = [this](const AutomationArgs& a) {
    // Only the kind, the object name and the columns travel as arguments, the columns joined by
    // commas. The tables checked next must already be on the module when the method starts.
    EXPECT_EQ(ArgumentsText(a), "Catalog|Goods|Ref,Description");
    auto parametersIn = module->Table("TableParameterForListData");
    // The structure arrives as a table with one row per key: Page in row 0 and Sort in row 1.
    EXPECT_EQ(parametersIn->rows.size(), 2u);
    EXPECT_EQ(parametersIn->CellText(1, "Value"), "Description");
    EXPECT_EQ(module->Table("TableFiltersForListData")->CellText(0, "Value"), "Pen");
    EXPECT_EQ(module->Table("TablePropertiesTab")->CellText(0, "Value"), "10");
    // The module chooses the layout. It adds Count and Date to the two requested columns, and the
    // list has to take all four.
    auto listOut = module->NewTable("TableForListData", "Ref,Description,Count,Date");
    listOut->AddRow({Text("0f8fad5b-d9cb-469f-a165-70867728950e"), Text("Pen"), Int(12), Text("2024-04-25 10:30:00")});
    // The module changes one parameter and adds another.
    parametersIn->rows[0]->SetCell(u"Value", Text("2"));
    parametersIn->AddRow({Text("CountAll"), Int(40)});
    return AutomationValue();
  };
  FillTableForListWithMeans1C(list, tab, u"Catalog", u"Goods", columns, parameters, filters);

  EXPECT_EQ(ColumnsText(list), "Ref,Description,Count,Date");
  ASSERT_EQ(list->RowCount(), 1);
  EXPECT_EQ(Cell(list, 0, u"Count"), 12);                       // an integer
  EXPECT_EQ(Cell(list, 0, u"Date"), At(2024, 4, 25, 10, 30));    // a moment
  // Text in the form of a UUID becomes a UUID value, just as date text becomes a moment.
  EXPECT_TRUE(IsUuidValue(Cell(list, 0, u"Ref")));
  EXPECT_EQ(tab->RowCount(), 1);
  EXPECT_EQ(filters->RowCount(), 1);
  // Keys written back: a changed value replaced, a new key appended.
  EXPECT_EQ(parameters->Count(), 3);
  EXPECT_EQ(parameters->GetS(u"Page"), u"2");
  EXPECT_EQ(parameters->GetS(u"Sort"), u"Description");
  Type64 all = 0;
  // GetL reports whether the key exists and writes the value to its second argument. CountAll was
  // sent as a 32-bit integer, so it comes back as the number 40.
  ASSERT_TRUE(parameters->GetL(u"CountAll", all));
  EXPECT_EQ(all, 40);

  // The parameters and the column array still belong to the caller after the call, so both are
  // freed here.
  DeleteObject1C(parameters);
  FreeArray(columns);
}

// Follows one page request from an empty context to a filled one, then a request that ends in a
// transition, then a context that has no bridge.
TEST_F(Bridge, ThePagePathFillsTheContextFromTheModule) {
  TempFolder folder;
  ASSERT_TRUE(folder.ok());
  // Without a bridge the message comes back as the function's result; nothing is raised.
  EXPECT_EQ(ShapeTreeFormBy1C(u"Catalog", u"Goods", nullptr), u"MainModule is not defined");

  Open();
  CurrentMainModule1C = bridge.get();
  auto* context = new TWebContext;
  // The settings go to the temporary folder. The path needs its closing slash, as the folder
  // settings in SetUp do.
  context->CatalogExternalSettings = folder.Path("settings") + u"/";
  LoadSettingsStore(*context);
  context->CurrrentLogin = u"Administrator";
  context->CurrentSession = u"7";
  context->Question = u"Catalog.Goods";
  // Loading the store has filled TableLogins, and the row found here is a pointer into that table.
  context->LoginRow = FindRowByText(context->TableLogins, u"Description", u"Administrator");
  ASSERT_NE(context->LoginRow, nullptr);
  context->LoginSessionsTable = GetLoginSessionsTable(*context, u"Administrator");
  EXPECT_EQ(context->MainModule, bridge.get());  // the store takes the bridge

  // The handler leaves its results in module properties and tables. CallMainModuleForm copies them
  // into the context after the method returns.
  module->methods[u"ShapeTreeForm"] = [this](const AutomationArgs& a) {
    module->properties[u"Answer"] = Text("answer text");
    module->properties[u"CaptionTabs"] = Text("Goods");
    module->properties[u"CurrentPage"] = Text("Main");
    module->properties[u"CountRowsPerOnePieceData"] = AutomationValue::FromInt64(25);
    module->Table("TableButtons")->AddRow({Text("Save"), Text("Save"), Text("")});
    module->Table("TableErrors")->AddRow({Text("Something is wrong")});
    auto tree = std::make_shared<FakeValueTree>("Type,Name,Properties,Presentation");
    tree->top->AddRow({Text("Form"), Text("Form"), Text(""), Text("Form")});
    module->properties[u"FormTree"] = Obj(tree);
    return Text("built " + ArgumentsText(a));
  };
  EXPECT_EQ(CallMainModuleForm(*context, u"Catalog", u"Goods"), u"built Catalog|Goods");
  EXPECT_EQ(context->AnswerText, u"answer text");
  EXPECT_EQ(context->PageTitle, u"Goods");
  EXPECT_EQ(context->CurrentPage, u"Main");
  EXPECT_EQ(context->CountRowsPerOnePieceData, 25);
  EXPECT_EQ(context->ErrorsTable->RowCount(), 1);
  ASSERT_EQ(context->FormTree->RowCount(), 1);
  // RootFormRow is not a copy but points at the first row of FormTree, so it is valid only as long
  // as that row is.
  EXPECT_EQ(context->RootFormRow, (*context->FormTree->rows)[0]);
  // The request went over as module properties, texts as texts and numbers raw.
  EXPECT_EQ(module->Property(u"Question").AsText(), u"Catalog.Goods");
  EXPECT_EQ(module->Property(u"CurrentSession").AsText(), u"7");
  EXPECT_EQ(module->Property(u"ThisAdministrator").GetKind(), AutomationValue::Kind::Int64);
  EXPECT_EQ(module->Property(u"NumberTabOwnerForReturn").AsText(), u"");
  EXPECT_EQ(module->Table("TableLogins")->rows.size(), static_cast<size_t>(context->TableLogins->RowCount()));

  // A transition stops the copying: the result is the transition.
  module->properties[u"CurrentTransition"] = Text("Catalog.Goods.1");
  module->methods[u"ShapeTreeForm"] = [](const AutomationArgs&) { return Text("f"); };
  const int64_t errors = context->ErrorsTable->RowCount();
  EXPECT_EQ(CallMainModuleForm(*context, u"Catalog", u"Goods"), u"Catalog.Goods.1");
  EXPECT_EQ(context->ErrorsTable->RowCount(), errors);

  // Detaches the bridge from the context before the context is deleted. The bridge itself stays
  // with the fixture.
  CloseSettingsStore(*context);
  EXPECT_EQ(context->MainModule, nullptr);  // the context only borrowed it
  delete context;
  context = new TWebContext;
  // CurrentMainModule1C still points at the bridge here, yet the call finds none: it looks at the
  // context's own MainModule, which a new context does not have.
  EXPECT_EQ(CallMainModuleForm(*context, u"Catalog", u"Goods"), u"MainModule is not defined");
  // This call answers a missing bridge with empty text, where the form call answers with a
  // message.
  EXPECT_EQ(ReturnNameTSByNumber(*context, u"a", u"b", u"1"), u"");
  delete context;
}

}  // namespace
