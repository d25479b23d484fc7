// The interpreter's data side on the loaded dump: subsystem content, object records, the pages'
// data requests (service tables, constants, enums, lists and property lists) and the columns,
// titles and search conditions of lists.
#include <gtest/gtest.h>

#include "loaded_dump.h"
#include "script/service_tables.h"
#include "script_test_support.h"

namespace kovra {
namespace {

// Fixture that loads a configuration dump and starts a script interpreter on its analyser, so each
// test can run scripts or send data requests against known metadata. A request goes through Ask,
// which hands a Request's tables, parameters and columns to GetServiceTable; the test then reads
// the answer back from those same objects. Errors and captions come back as entries of the
// parameters, not as a return value. Words builds the word-id arrays in which the analyser's rows
// hold subsystem content and attribute types.
class DataSide : public ::testing::Test {
 protected:
  DataSide() {
    interpreter.Start(dump.analyser.get());
    // Ten minutes in milliseconds, so a slow machine does not turn a script run into a time-limit
    // failure.
    interpreter.Limits.maxMilliseconds = 600'000;
  }

  int64_t Word(AStrView text) { return dump.analyser->GetWordId(text); }
  // A word-id Array of the words of a dotted text ("Catalog.Goods"), "|" standing for a line break.
  Array* Words(AStrView text) {
    // The caller owns the returned array. It is released either by FreeRowWordArrays, once it has
    // been stored in a tree row, or by FreeArray.
    Array* words = NewArray();
    AStr part;
    // The added line feed flushes the last word: "Catalog.Goods" ends without a separator, and
    // without it Goods would be dropped.
    for (char16_t c : AStr(text) + u"\n") {
      if (c == u'.' || c == u'|' || c == u'\n') {
        // An empty part adds no word, but its separator is still added. So ".Goods" gives Dot,
        // Goods and "Catalog." gives Catalog, Dot, which lets the tests build malformed items.
        if (!part.empty()) words->values.Add(Word(part));
        part.clear();
        if (c == u'.') words->values.Add(wid::Dot);
        if (c == u'|') words->values.Add(wid::LineBreak);
      } else {
        part += c;
      }
    }
    return words;
  }

  // One data request: the result table, the request parameters and the filters it left.
  struct Request {
    // Starts without columns, so the columns a test finds afterwards were added by the request,
    // unless the test put some in itself.
    TableHolder result{NewValueTable(u"")};
    TableHolder filters{NewValueTable(u"Property,Sign,Value,Type,Name,UI")};
    TableHolder tab{NewValueTable(u"Property,Value,Type,Name,UI,TypesForChoose")};
    // The map is marked as a structure by NewParams and must be released by DeleteStructure1C,
    // hence the custom deleter instead of a plain delete.
    std::unique_ptr<Map, void (*)(Map*)> params{NewParams(), [](Map* m) { DeleteStructure1C(m); }};
    // Null means that the request brings no column array. A test that wants one assigns
    // NewArray(), and the destructor frees it.
    Array* columns = nullptr;
    ~Request() {
      if (columns != nullptr) FreeArray(columns);
    }
    static Map* NewParams() {
      auto* map = new Map;
      InitMap(map);
      map->kind = KindStructure;
      return map;
    }
    AStr Param(AStrView key) const { return params->GetS(key); }
    // Returns whether GetL found the key and drops the value. Param cannot answer this, since
    // tests also see it return empty text.
    bool HasParam(AStrView key) const {
      Type64 value = 0;
      return params->GetL(key, value);
    }
  };

  // The request's own objects are passed, not copies, so answers are read from them after the
  // call. With withTab false a null tab is passed, and the presence of a tab changes how a
  // ServiceTable request is treated.
  void Ask(Request& request, AStrView kind, AStrView name, bool withTab = true) {
    interpreter.GetServiceTable(request.result, withTab ? request.tab.table : nullptr, kind, name, request.columns,
                                request.params.get(), request.filters);
  }

  // Declared before the interpreter because members are destroyed in reverse order: the
  // interpreter holds a pointer to this dump's analyser and has to go first.
  LoadedDump dump;
  TScriptInterpreter interpreter;
};

// ---- Scripts on the loaded configuration ----

TEST_F(DataSide, ScriptsReachTheLoadedConfiguration) {
  struct Case {
    AStrView script;
    std::vector<AStr> rows;
  };
  // Each expected row reads "value | type", and a failed run gives its error text as the row. All
  // the scripts share one interpreter, so the record written by the Sale script is still there for
  // the check after the loop.
  const std::vector<Case> cases = {
      {u"c = Metadata.Catalogs.Count; Return c;", {u"8 | Number"}},
      {u"p = Metadata.Catalogs.Goods.Presentation; Return p;", {u"Товар | String"}},
      {u"h = Metadata.Catalogs.Goods.HierarchyType; Return h;", {u"HierarchyFoldersAndItems | String"}},
      {u"a = Metadata.Catalogs.Goods.Attributes; n = a.Count(); Return n;", {u"4 | Number"}},
      {u"s = Metadata.Subsystems.Sales.Content; n = s.Count(); Return n;", {u"1 | Number"}},
      {u"k = \"Enums\"; n = \"Units\"; p = Metadata[k][n].Presentation; Return p;", {u"Единицы измерения | String"}},
      {u"r = Catalogs.AllRefsType(); Return r;", {u"Array | TypeDescription"}},
      {u"o = Documents.Sale.CreateDocument(); o.NumberDoc = 12; o.Write(); r = Documents.Sale.FindByNumber(\"12\"); "
       u"n = r.NumberDoc; Return n;",
       {u"12 | "}},
      {u"x = Metadata.Catalogs.Nothing.Presentation;",
       {u"Construction-Metadata - Execution, Not in metadata Metadata Catalogs Nothing Presentation"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(AStrToUtf8(c.script));
    EXPECT_EQ(RunAndList(interpreter, c.script).rows, c.rows);
  }
  // The records went to the kind of the collection word.
  EXPECT_NE(interpreter.TableDataRow(wid::Document, Word(u"Sale")), nullptr);
}

// ---- Subsystem content ----

TEST_F(DataSide, SubsystemContentListsEachDataObjectOnce) {
  struct Case {
    const char* name;
    AStrView content;
    std::vector<AStr> rows;
  };
  // The first case becomes Catalog, Dot, Goods, LineBreak, Report, Dot, Sales, LineBreak,
  // Document, Dot, Sale. Report.Sales gives no row because a report holds no data, and the other
  // two keep their order.
  const std::vector<Case> cases = {
      {"data kinds only, in order", u"Catalog.Goods|Report.Sales|Document.Sale",
       {u"Catalog|Goods|Товар", u"Document|Sale|Продажа"}},
      {"a repeated item once", u"Catalog.Goods|Catalog.Goods", {u"Catalog|Goods|Товар"}},
      {"kinds that hold no data here", u"ChartOfAccounts.Main|ExchangePlan.Full|CommonModule.SalesServer", {}},
      {"an object the configuration lacks", u"Catalog.Nothing|Document.Sale", {u"Document|Sale|Продажа"}},
      {"a leading dot is no separator", u".Goods|Catalog.Suppliers", {u"Catalog|Suppliers|Поставщики"}},
      {"an item cut short at the end", u"Document.Sale|Catalog.", {u"Document|Sale|Продажа"}},
      {"a single word", u"Catalog", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TableHolder tree(NewValueTree(u"Name,StructureProperties"));
    ValueTreeRow* subsystem = tree->AddRow(-1);
    // The row only refers to the array, so it has to be released through FreeRowWordArrays below.
    subsystem->SetPropertyArray(u"Content", Words(c.content));
    TableHolder table(NewValueTable(u""));
    interpreter.FillSubsystemContent(table, subsystem, 0);
    // Checked for the cases without rows too: the three columns are created even when no item
    // qualifies.
    EXPECT_EQ(ColumnNames(table), (std::vector<AStr>{u"Type", u"Name", u"Presentation"}));
    EXPECT_EQ(RowTexts(table), c.rows);
    // Has to run while the tree still exists, since it finds the arrays through the tree's rows.
    dump.analyser->FreeRowWordArrays(tree);
  }
}

TEST_F(DataSide, NestedSubsystemsAreReadTwoLevelsDownOnly) {
  ValueTreeRow* sales = dump.Object(u"Subsystem", u"Sales");
  ASSERT_NE(sales, nullptr);
  // The order is that of the subsystem's content. Both the plain and the nested reading are
  // compared with this same list.
  const std::vector<AStr> own = {u"Catalog|Goods|Товар", u"Document|Sale|Продажа",
                                 u"AccumulationRegister|Stock|Остатки товаров"};
  TableHolder table(NewValueTable(u""));
  interpreter.FillSubsystemContent(table, sales, 0);
  EXPECT_EQ(RowTexts(table), own);

  // Retail, two levels below, names Document.Sale again: still one row. A second call appends
  // again, since the rows already in the table are not consulted.
  TableHolder nested(NewValueTable(u""));
  interpreter.FillSubsystemContent(nested, sales, 1);
  EXPECT_EQ(RowTexts(nested), own);
  interpreter.FillSubsystemContent(nested, sales, 1);
  // Three rows from each call, 3 + 3 = 6: duplicates are dropped within one call, not across
  // calls.
  EXPECT_EQ(nested->RowCount(), 6);
}

// Builds a chain of three subsystems with one different object each, so the rows of the result
// tell exactly how deep the reading went.
TEST_F(DataSide, NestedContentBelowTheSecondLevelIsNotRead) {
  TableHolder tree(NewValueTree(u"Name,StructureProperties"));
  ValueTreeRow* top = tree->AddRow(-1);
  top->SetPropertyArray(u"Content", Words(u"Catalog.Goods"));
  // Two AddRow calls, because a nested subsystem sits two row levels below its parent. The row
  // between them carries no content.
  ValueTreeRow* second = top->AddRow(-1)->AddRow(-1);
  second->SetPropertyArray(u"Content", Words(u"Document.Sale"));
  // Four row levels below the top, which is beyond what a nested reading covers.
  ValueTreeRow* deeper = second->AddRow(-1)->AddRow(-1);
  deeper->SetPropertyArray(u"Content", Words(u"Catalog.Suppliers"));
  TableHolder without(NewValueTable(u""));
  interpreter.FillSubsystemContent(without, top, 0);
  EXPECT_EQ(RowTexts(without), (std::vector<AStr>{u"Catalog|Goods|Товар"}));
  TableHolder with(NewValueTable(u""));
  interpreter.FillSubsystemContent(with, top, 1);
  // Catalog.Suppliers is absent although nested reading was asked for: the last argument adds one
  // nested subsystem level, not the whole branch.
  EXPECT_EQ(RowTexts(with), (std::vector<AStr>{u"Catalog|Goods|Товар", u"Document|Sale|Продажа"}));
  dump.analyser->FreeRowWordArrays(tree);
}

// ---- Object records ----

TEST_F(DataSide, CollectionWordsGiveTheirKinds) {
  EXPECT_EQ(interpreter.KindOfCollectionWord(wid::Documents), wid::Document);
  EXPECT_EQ(interpreter.KindOfCollectionWord(wid::Catalogs), wid::Catalog);
  EXPECT_EQ(interpreter.KindOfCollectionWord(wid::Catalog), wid::Catalog);
  // A word that names no collection comes back unchanged, so the result alone does not prove that
  // the word was a kind.
  EXPECT_EQ(interpreter.KindOfCollectionWord(Word(u"Goods")), Word(u"Goods"));
}

// No script has run in this fixture, so there is no data table for Catalog.Goods yet. The write
// must report that through its result and a single error line.
TEST_F(DataSide, WritingWithoutARecordTableIsAnErrorLine) {
  TableHolder objects(NewValueTree(u"UniqueIdentifierObject"));
  ValueTreeRow* object = objects->AddRow(-1);
  EXPECT_EQ(interpreter.WriteObjectRecord(wid::Catalog, Word(u"Goods"), object), -1);
  ASSERT_EQ(interpreter.Errors.size(), 1u);
  // Only the start and the end of the line are compared, which leaves the text between them free
  // to change.
  EXPECT_TRUE(interpreter.Errors[0].starts_with(u"Write-Object-TableData - ")) << AStrToUtf8(interpreter.Errors[0]);
  EXPECT_TRUE(interpreter.Errors[0].ends_with(u", Data table not found - Goods")) << AStrToUtf8(interpreter.Errors[0]);
}

TEST_F(DataSide, WrittenRecordsCarryTheNewObjectsColumns) {
  // Write is called twice on one object on purpose, to show that the second call appends and does
  // not update the first record.
  ScriptOutcome outcome = RunAndList(interpreter,
                                     u"o = Catalogs.Goods.CreateItem(); o.Code = 1; o.Description = 2; o.Write(); "
                                     u"o.Write(); Return 1;");
  ASSERT_FALSE(outcome.failed) << AStrToUtf8(outcome.rows.empty() ? AStr() : outcome.rows[0]);
  const ValueTreeRow* record = interpreter.TableDataRow(wid::Catalog, Word(u"Goods"));
  ASSERT_NE(record, nullptr);
  // The table is stored as an untyped pointer, so the cast has to name the type it was stored as.
  const auto* written = static_cast<const ValueTreeRow*>(record->GetV(names::VT));
  EXPECT_EQ(ColumnNames(written), (std::vector<AStr>{u"UniqueIdentifierObject", u"Code", u"Description"}));
  // Writing twice appends two records, each with the empty reference's identifier.
  EXPECT_EQ(RowTexts(written), (std::vector<AStr>{u"00000000-0000-0000-0000-000000000000|1|2",
                                                  u"00000000-0000-0000-0000-000000000000|1|2"}));
}

TEST_F(DataSide, RecordsCountAgainstTheRunsElementCap) {
  // Set far below the 100 objects the loop asks for, so the run has to stop on the cap and not at
  // the end of the loop.
  interpreter.Limits.maxElements = 20;
  ScriptOutcome outcome = RunAndList(
      interpreter, u"For i = 1 To 100 Do o = Catalogs.Goods.CreateItem(); o.Write(); EndDo; Return 1;");
  EXPECT_TRUE(outcome.failed);
  const ValueTreeRow* record = interpreter.TableDataRow(wid::Catalog, Word(u"Goods"));
  ASSERT_NE(record, nullptr);
  EXPECT_LE(static_cast<const ValueTreeRow*>(record->GetV(names::VT))->RowCount(), 20);
  // The allowance is one row more than the cap, 21 against 20, while the table checked above must
  // stay within 20.
  EXPECT_LE(static_cast<const ValueTreeRow*>(record->GetV(names::TVV))->RowCount(), 21);
}

// ---- Service tables ----

TEST_F(DataSide, RegisterKindsExpandExactly) {
  EXPECT_EQ(ExpandRegisterKind(u"Information"), u"InformationRegister");
  EXPECT_EQ(ExpandRegisterKind(u"Accumulation"), u"AccumulationRegister");
  EXPECT_EQ(ExpandRegisterKind(u"Accounting"), u"AccountingRegister");
  // The match is case-sensitive, and text that matches none of the short names is returned as it
  // came. The lower-case request below therefore fails with the kind quoted exactly as it was
  // asked.
  EXPECT_EQ(ExpandRegisterKind(u"information"), u"information");

  Request expanded;
  Ask(expanded, u"Accumulation", u"Stock");
  EXPECT_FALSE(expanded.HasParam(u"Error"));
  EXPECT_EQ(ColumnNames(expanded.result), (std::vector<AStr>{u"Period", u"Recorder"}));
  Request lower;
  Ask(lower, u"accumulation", u"Stock");
  EXPECT_EQ(lower.Param(u"Error"), u"Not in metadata - accumulation.Stock");
}

// Kinds, names and columns come from the person asking, so looking them up must not add words:
// otherwise every mistyped request would enlarge the dictionary.
TEST_F(DataSide, UnknownKindsAndNamesDoNotGrowTheDictionary) {
  const int64_t words = dump.analyser->WordCount();
  Request request;
  Ask(request, u"Qwzkind", u"Qwzname");
  EXPECT_EQ(request.Param(u"Error"), u"Not in metadata - Qwzkind.Qwzname");
  Request list;
  list.columns = NewArray();
  // A column the catalog does not have still appears in the result table, after the presentation
  // column Description, and yet gets no word of its own.
  list.columns->AddS(u"Qwzcolumn");
  list.params->SetS(u"CurrentFilterByString", u"x");
  Ask(list, u"Catalog", u"Goods");
  EXPECT_EQ(ColumnNames(list.result), (std::vector<AStr>{u"Description", u"Qwzcolumn"}));
  EXPECT_EQ(dump.analyser->WordCount(), words);
}

TEST_F(DataSide, AServiceTableRequestLeavesTheTableAlone) {
  Request request;
  request.result->AddMissingColumns(u"Kept");
  // A row put in beforehand shows that the request neither clears nor extends the table.
  request.result->AddRow(-1)->SetSByName(u"Kept", u"row");
  request.params->SetS(u"ServiceTable", u"TableAvailableObjects");
  // Called directly with a null tab and null columns. Catalog.Nothing does not exist, yet no Error
  // is set below, so a service table request is answered before the name is looked up.
  interpreter.GetServiceTable(request.result, nullptr, u"Catalog", u"Nothing", nullptr, request.params.get(),
                              request.filters);
  EXPECT_EQ(request.Param(u"Presentation"), u"Service table not processed - TableAvailableObjects");
  EXPECT_EQ(RowTexts(request.result), std::vector<AStr>{u"row"});
  EXPECT_FALSE(request.HasParam(u"Error"));

  // With a tab's properties it is a list request of the kind.
  Request list;
  list.params->SetS(u"ServiceTable", u"TableSettingForm");
  Ask(list, u"Catalog", u"Goods");
  EXPECT_EQ(list.Param(u"ColumnNameForReferences"), u"Description");
}

TEST_F(DataSide, ScriptsAndQueriesWithoutKind) {
  Request query;
  // The upper-case SELECT is what makes this text a query; the lower-case one at the end of the
  // test does not get the query answer.
  query.params->SetS(u"TextScript", u"SELECT Ref FROM Catalog.Goods");
  Ask(query, u"", u"");
  EXPECT_EQ(query.Param(u"ResultExecution"), u"running queries in development");

  Request script;
  script.params->SetS(u"TextScript", u"x = 6 * 7; Return x;");
  Ask(script, u"", u"");
  EXPECT_TRUE(script.Param(u"ResultExecution").starts_with(u"Execution result")) << AStrToUtf8(script.Param(u"ResultExecution"));
  // This reads the table object's own Value, which stays empty. The script's result, 6 * 7 = 42,
  // is in the table's first row.
  EXPECT_EQ(script.result->GetSByName(u"Value"), u"");
  ASSERT_EQ(script.result->RowCount(), 1);
  EXPECT_EQ((*script.result->rows)[0]->GetSByName(u"Value"), u"42");

  Request lower;
  lower.params->SetS(u"TextScript", u"select Ref from Catalog.Goods");
  Ask(lower, u"", u"");
  EXPECT_NE(lower.Param(u"ResultExecution"), u"running queries in development");
}

TEST_F(DataSide, ConstantsAreListedWithoutValues) {
  struct Case {
    AStrView names;
    std::vector<AStr> rows;
  };
  // An empty name between two commas keeps its row, so "Rate,,Currency" gives three rows, the
  // middle one nameless. The two trailing bars of each row are the empty Presentation and Comment.
  for (const Case& c : std::vector<Case>{{u"Rate,Currency", {u"Rate|In development, getting the value of a constant||",
                                                             u"Currency|In development, getting the value of a constant||"}},
                                         {u"Rate,,Currency", {u"Rate|In development, getting the value of a constant||",
                                                              u"|In development, getting the value of a constant||",
                                                              u"Currency|In development, getting the value of a constant||"}}}) {
    SCOPED_TRACE(AStrToUtf8(c.names));
    Request request;
    request.columns = NewArray();
    for (AStrView column : {u"Name", u"Value", u"Presentation", u"Comment"}) request.columns->AddS(column);
    request.params->SetS(u"Names", c.names);
    Ask(request, u"Constant", u"");
    EXPECT_EQ(ColumnNames(request.result), (std::vector<AStr>{u"Name", u"Value", u"Presentation", u"Comment"}));
    EXPECT_EQ(RowTexts(request.result), c.rows);
    EXPECT_EQ(request.Param(u"Presentation"), u"Constants");
  }
  // Without columns the request gets Property and Value.
  Request named;
  // An empty array, unlike a null one, can be filled in place, so the default columns are read
  // back from it.
  named.columns = NewArray();
  Ask(named, u"Constant", u"");
  EXPECT_EQ(ArrayTexts(named.columns), (std::vector<AStr>{u"Property", u"Value"}));
  // A constant the configuration lacks is an error, and its columns stay as they came.
  Request missing;
  // A name asked for directly is looked up in the configuration, whereas the Names list above is
  // not: Rate gets a row there and an error here.
  missing.columns = NewArray();
  Ask(missing, u"Constant", u"Rate");
  EXPECT_EQ(ArrayTexts(missing.columns), std::vector<AStr>{});
  EXPECT_EQ(missing.Param(u"Error"), u"Not in metadata - Constant.Rate");
}

TEST_F(DataSide, EnumValuesAnswerFromTheConfiguration) {
  struct Case {
    const char* name;
    AStrView ui;
    AStrView search;
    std::vector<AStr> columns;
    std::vector<AStr> rows;
    AStr presentation;
  };
  // The Comment column appears only when a returned value has a comment. Kilogram has one and
  // Piece has none, so asking for Piece alone, or finding nothing, leaves two columns. The search
  // ignores case: "ВЕСОВ" finds "весовой". A value chosen by UI also replaces the enum's caption
  // with its own synonym.
  const std::vector<Case> cases = {
      {"all values", u"", u"", {u"Name", u"Synonym", u"Comment"},
       {u"Piece|Штука|", u"Kilogram|Килограмм веса|весовой"}, u"Единицы измерения"},
      {"one value by UI: its synonym, no comment column", u"Piece", u"", {u"Name", u"Synonym"}, {u"Piece|Штука"},
       u"Штука"},
      {"a search in the comment", u"", u"ВЕСОВ", {u"Name", u"Synonym", u"Comment"},
       {u"Kilogram|Килограмм веса|весовой"}, u"Единицы измерения"},
      {"a search that finds nothing", u"", u"zz", {u"Name", u"Synonym"}, {}, u"Единицы измерения"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Request request;
    // Both parameters are set even when empty, and empty text acts as no filter: the first case
    // still lists every value.
    request.params->SetS(u"UI", c.ui);
    request.params->SetS(u"CurrentFilterByString", c.search);
    Ask(request, u"Enum", u"Units");
    EXPECT_EQ(ColumnNames(request.result), c.columns);
    EXPECT_EQ(RowTexts(request.result), c.rows);
    EXPECT_EQ(request.Param(u"Presentation"), c.presentation);
    EXPECT_FALSE(request.HasParam(u"Error"));
  }
  Request missing;
  Ask(missing, u"Enum", u"Colours");
  // The columns are prepared even for an enum that does not exist, so a page can show an empty
  // table beside the error.
  EXPECT_EQ(ColumnNames(missing.result), (std::vector<AStr>{u"Name", u"Synonym"}));
  EXPECT_EQ(missing.Param(u"Error"), u"Not in metadata - Enum.Colours");
}

TEST_F(DataSide, AnEnumWithoutValues) {
  // The enum loses its attribute table: no rows, the comment says so, no column Comment.
  ValueTreeRow* units = dump.Object(u"Enum", u"Units");
  ASSERT_NE(units, nullptr);
  // This changes the loaded configuration itself, which is why the request below sees an enum
  // without values.
  ClearRowProperty(units, u"TablePropertiesAttributes");
  Request request;
  Ask(request, u"Enum", u"Units");
  EXPECT_EQ(request.result->RowCount(), 0);
  EXPECT_EQ(request.Param(u"Comment"), u"Enum contains no values");
  EXPECT_EQ(ColumnNames(request.result), (std::vector<AStr>{u"Name", u"Synonym"}));
}

TEST_F(DataSide, ListColumnsByKind) {
  struct Case {
    const char* name;
    AStrView kind;
    AStrView object;
    std::vector<AStr> asked;      // the columns of the request; none for the default ones
    std::vector<AStr> columns;    // the request's columns afterwards
    std::vector<AStr> table;      // the result table's columns
    AStr references;
  };
  // Ref is added to the request's columns but gets no column in the result table. Asking for Owner
  // alone gives Description, Owner, Ref: the presentation column is put in front and the reference
  // at the end. Registers have no reference, so they get neither Ref nor a reference column name.
  // Information is the short kind and is expanded before the lookup.
  const std::vector<Case> cases = {
      {"a catalog's defaults", u"Catalog", u"Goods", {}, {u"Code", u"Description", u"Ref"}, {u"Code", u"Description"},
       u"Description"},
      {"the presentation column goes first", u"Catalog", u"Goods", {u"Owner"}, {u"Description", u"Owner", u"Ref"},
       {u"Description", u"Owner"}, u"Description"},
      {"a numbered document", u"Document", u"Sale", {}, {u"NumberDoc", u"Date", u"Ref"}, {u"NumberDoc", u"Date"},
       u"NumberDoc"},
      {"a register is no list of references", u"AccumulationRegister", u"Stock", {}, {u"Period", u"Recorder"},
       {u"Period", u"Recorder"}, u""},
      {"an information register adds its master dimensions", u"Information", u"Prices", {}, {u"Period", u"Item"},
       {u"Period", u"Item"}, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Request request;
    request.columns = NewArray();
    for (const AStr& column : c.asked) request.columns->AddS(column);
    Ask(request, c.kind, c.object);
    EXPECT_EQ(ArrayTexts(request.columns), c.columns);
    EXPECT_EQ(ColumnNames(request.result), c.table);
    EXPECT_EQ(request.Param(u"ColumnNameForReferences"), c.references);
    EXPECT_EQ(request.Param(u"StrError"), u"Not in metadata");  // no script wrote records yet
    EXPECT_FALSE(request.HasParam(u"Error"));
  }
}

TEST_F(DataSide, AMarkColumnComesFirstAndTitlesComeFromAttributes) {
  Request request;
  request.columns = NewArray();
  request.columns->AddS(u"Price");
  // The parameter's value, not its key, becomes the name of the mark column, and it is placed even
  // before the presentation column.
  request.params->SetS(u"ColumnNameForMarked", u"UIForMarked");
  Ask(request, u"Catalog", u"Goods");
  EXPECT_EQ(ColumnNames(request.result), (std::vector<AStr>{u"UIForMarked", u"Description", u"Price"}));
  // Index 2 is Price, after the mark column and Description. Its title is the attribute's synonym,
  // not its name.
  EXPECT_EQ((*request.result->Cols)[2]->title, u"Цена продажи");
  EXPECT_EQ(request.Param(u"Presentation"), u"Товар");
}

TEST_F(DataSide, FilterValuesGoBackIntoTheTab) {
  Request request;
  // Description occurs twice so that the test can tell whether one tab row or all matching ones
  // are updated.
  for (AStrView property : {u"filter_Article", u"filter_Description", u"filter_Description"}) {
    ValueTreeRow* row = request.tab->AddRow(-1);
    row->SetSByName(u"Property", property);
    row->SetSByName(u"Value", u"old");
  }
  ValueTreeRow* filter = request.filters->AddRow(-1);
  // The filter carries the bare property name, while the tab's rows carry it with the prefix
  // "filter_"; the two are matched across that difference.
  filter->SetSByName(u"Property", u"Description");
  filter->SetSByName(u"Value", u"box");
  Ask(request, u"Catalog", u"Goods");
  // Only the first filter_Description row takes the value "box". The second one and the unrelated
  // Article row keep "old".
  EXPECT_EQ(RowTexts(request.tab), (std::vector<AStr>{u"filter_Article|old||||", u"filter_Description|box||||",
                                                      u"filter_Description|old||||"}));
}

TEST_F(DataSide, APropertyListOfOneObject) {
  Request request;
  request.columns = NewArray();
  // A UI turns the list request into one for a single object: the table then holds a row layout of
  // Property and Value, and the object's attributes go into the request's columns.
  request.params->SetS(u"UI", u"x");
  Ask(request, u"Document", u"Sale");
  EXPECT_EQ(ArrayTexts(request.columns),
            (std::vector<AStr>{u"Ref", u"NumberDoc", u"Date", u"Posted", u"DeletionMark", u"Customer", u"Amount"}));
  EXPECT_EQ(ColumnNames(request.result), (std::vector<AStr>{u"Property", u"Value"}));
  EXPECT_EQ(request.Param(u"ColumnNameForReferences"), u"");

  Request named;
  named.params->SetS(u"UI", u"x");
  // ShowNames widens the table by Type, Synonym and Comment after the two usual columns.
  named.params->SetL(u"ShowNames", 1);
  Ask(named, u"Document", u"Sale");
  EXPECT_EQ(ColumnNames(named.result), (std::vector<AStr>{u"Property", u"Value", u"Type", u"Synonym", u"Comment"}));
}

TEST_F(DataSide, UsersAreAnsweredOnlyByAnInfobase) {
  Request request;
  request.result->AddMissingColumns(u"Name");
  // The row is there to be removed: a request for users empties the table and still reports no
  // error.
  request.result->AddRow(-1);
  Ask(request, u"User", u"");
  EXPECT_EQ(request.result->RowCount(), 0);
  EXPECT_FALSE(request.HasParam(u"Error"));
  Request named;
  Ask(named, u"User", u"Bob");
  EXPECT_EQ(named.Param(u"Error"), u"Not in metadata - User.Bob");
}

// ---- List columns, titles and search conditions ----

class ListParts : public DataSide {
 protected:
  // An attribute table of rows "Name:Type" (Type a single word, or a dotted path as words;
  // "Name:Type:M" marks a master dimension).
  ValueTable* Attributes(std::initializer_list<AStrView> rows) {
    ValueTable* table = NewValueTable(u"Name,Type,Master,Synonym");
    // Recorded as soon as it is created, so the destructor releases the table even when an
    // assertion ends the test early.
    tables_.push_back(table);
    for (AStrView line : rows) {
      const AStr text(line);
      // Only the first colon separates the name, so "Warehouse:String:M" gives the name Warehouse
      // and the type "String:M", from which the mark is then cut. Without a colon the whole text
      // is the name and the Type cell stays unset.
      const size_t colon = text.find(u':');
      const AStr name = text.substr(0, colon);
      AStr type = colon == AStr::npos ? AStr() : text.substr(colon + 1);
      bool master = false;
      if (type.ends_with(u":M")) {
        master = true;
        type.resize(type.size() - 2);
      }
      ValueTreeRow* row = table->AddRow(-1);
      row->kind = KindValueTableRow;
      row->SetLByName(u"Name", Word(name));
      // The Type cell has two forms. A dotted type, and String even on its own, is stored as a
      // word array, "String.100" being String, Dot, 100; other single words such as Number are
      // stored as a plain word id.
      if (type.find(u'.') != AStr::npos || type == u"String") {
        Array* words = Words(type);
        arrays_.push_back(words);
        row->SetLByName(u"Type", ObjectValueOf(words));
      } else if (!type.empty()) {
        row->SetLByName(u"Type", Word(type));
      }
      if (master) row->SetLByName(u"Master", -1);
    }
    return table;
  }
  // The tables go before the arrays because their Type cells refer to them. This body runs before
  // the base class is torn down, so the interpreter and the dump still exist.
  ~ListParts() override {
    for (ValueTable* table : tables_) DeleteObject1C(table);
    for (Array* words : arrays_) FreeArray(words);
  }

 private:
  std::vector<ValueTable*> tables_;
  std::vector<Array*> arrays_;
};

TEST_F(ListParts, ReferencePresentationColumns) {
  TableHolder tree(NewValueTree(u"Name,StructureProperties"));
  ValueTreeRow* unnumbered = tree->AddRow(-1);
  ValueTreeRow* byCode = tree->AddRow(-1);
  byCode->SetPropertyWord(u"DefaultPresentation", wid::AsCode);
  ValueTable* document = Attributes({u"NumberDoc:String.11", u"Date:DateTime", u"Amount:Number"});
  ValueTable* catalog = Attributes({u"Description:String.100", u"Article:String.25"});
  // The table has a NumberDoc attribute, yet the answer is Date: whether a document is numbered is
  // read from its own row, and this row says nothing. Sale from the dump, asked with the same
  // table, gives NumberDoc.
  EXPECT_EQ(interpreter.ReferencePresentationColumn(wid::Document, unnumbered, document), u"Date");
  EXPECT_EQ(interpreter.ReferencePresentationColumn(wid::Document, dump.Object(u"Document", u"Sale"), document),
            u"NumberDoc");
  EXPECT_EQ(interpreter.ReferencePresentationColumn(wid::DocumentJournal, unnumbered, document), u"NumberDoc");
  EXPECT_EQ(interpreter.ReferencePresentationColumn(wid::Catalog, unnumbered, catalog), u"Description");
  // Presented by code, without a Code attribute: the last attribute.
  EXPECT_EQ(interpreter.ReferencePresentationColumn(wid::Catalog, byCode, catalog), u"Article");
  // Without attributes there is no last one to fall back on, so the answer is empty text.
  EXPECT_EQ(interpreter.ReferencePresentationColumn(wid::Catalog, unnumbered, Attributes({})), u"");
}

TEST_F(ListParts, DefaultColumnsByKind) {
  // The attributes are in mixed order because the default columns follow this table's order, as in
  // Recorder, Period, Warehouse. Warehouse is the only master dimension, so it is added for the
  // information register alone, and Item is never a default.
  ValueTable* attributes = Attributes({u"Recorder", u"Type", u"Code", u"Period", u"Warehouse:String:M", u"Date",
                                       u"Item:Catalog.Goods", u"NumberDoc", u"Description"});
  struct Case {
    int64_t kind;
    std::vector<AStr> columns;
  };
  for (const Case& c : std::vector<Case>{
           {wid::Document, {u"Date", u"NumberDoc"}},
           {wid::DocumentJournal, {u"Type", u"Date", u"NumberDoc"}},
           {wid::InformationRegister, {u"Recorder", u"Period", u"Warehouse"}},
           {wid::AccumulationRegister, {u"Recorder", u"Period"}},
           {wid::CalculationRegister, {u"Recorder", u"Period"}},
           {wid::Catalog, {u"Code", u"Description"}},
       }) {
    SCOPED_TRACE(AStrToUtf8(interpreter.KnownWordText(c.kind)));
    // A fresh array for each kind, since DefaultListColumns adds to the array it is given.
    Array* columns = NewArray();
    interpreter.DefaultListColumns(columns, attributes, c.kind);
    EXPECT_EQ(ArrayTexts(columns), c.columns);
    FreeArray(columns);
  }
}

TEST_F(ListParts, SearchConditionsByAttributeType) {
  ValueTable* attributes = Attributes({u"Description:String.100", u"Date:DateTime", u"Posted:Boolean",
                                       u"Amount:Number", u"NumberDoc:Number", u"Unit:Enum.Units",
                                       u"Customer:Catalog.Goods", u"Owner:Catalog.Suppliers", u"Odd:Foo.Bar"});
  struct Case {
    AStrView column;
    AStrView search;
    std::vector<AStr> conditions;  // Property|Sign|Value|Type|Name|UI
  };
  // Text attributes are searched directly, references through the Description of the object they
  // point to. NumberDoc is searched although its type is Number, while Amount is not. For an enum
  // the search runs over the synonyms, ignoring case, and becomes a list of value names: "а"
  // occurs in both "Штука" and "Килограмм веса", giving "Piece,Kilogram". An enum search without a
  // match, an unknown type or a missing attribute adds no condition.
  const std::vector<Case> cases = {
      {u"Description", u"Box", {u"Description|findstr|Box|||findstr"}},
      {u"Description", u"", {}},
      {u"Date", u"Box", {}},
      {u"Posted", u"Box", {}},
      {u"Amount", u"Box", {}},
      {u"NumberDoc", u"12", {u"NumberDoc|findstr|12|||findstr"}},
      {u"Unit", u"КИЛ", {u"Unit|In|Kilogram|Enum|Units|"}},
      {u"Unit", u"а", {u"Unit|In|Piece,Kilogram|Enum|Units|"}},
      {u"Unit", u"zz", {}},
      {u"Customer", u"box", {u"Customer.Description|findstr|box|||findstr"}},
      {u"Owner", u"box", {u"Owner.Description|findstr|box|||findstr"}},
      {u"Odd", u"box", {}},
      {u"Missing", u"box", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(AStrToUtf8(c.column) + " " + AStrToUtf8(c.search));
    // A new table for each case, because conditions are added as rows and would otherwise pile up
    // from case to case.
    TableHolder filters(NewValueTable(u"Property,Sign,Value,Type,Name,UI"));
    interpreter.ColumnTitleAndSearch(attributes, filters, c.column, c.search);
    EXPECT_EQ(RowTexts(filters), c.conditions);
  }
}

}  // namespace
}  // namespace kovra
