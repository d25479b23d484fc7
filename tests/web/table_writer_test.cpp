// The table element writer: the worked example, header and row shapes with and without marks
// and header, sort links, columns on a next row, totals, cell texts and links, row pictures and
// indentation, pieces, marks of rows and editable cells.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "answer_test_support.h"
#include "runtime/builtins_strings.h"
#include "runtime/unique_strings.h"
#include "web/element_properties.h"
#include "web/session_tab_store.h"
#include "web/table_writer.h"

using namespace kovra;
using kovra::testing::AnswerList;
using kovra::testing::AnswerOf;
using kovra::testing::AnswerValue;
using kovra::testing::LoadedContext;

namespace {

constexpr char16_t kColumns[] =
    u"Name,Description,DataType,Format,WidthColumn,Align,ShowTotals,KindField,Values,"
    u"ColumnVariantsList,ColumnTypeFieldEnter";

// A shown column: the fields of a ColumnsTable row by name.
struct ShownColumn {
  const char16_t* name;
  std::initializer_list<std::pair<const char16_t*, const char16_t*>> fields = {};
};

class TableWriterTest : public LoadedContext {
 protected:
  void SetUp() override {
    LoadedContext::SetUp();
    Ask(u"S1", u"3");
    context_->Question = u"Catalog.Goods";
    context_->AnswerParameters->Clear();
    properties_ = properties_owner_.get();
  }
  void TearDown() override {
    for (ValueTable* table : owned_) DeleteObject1C(table);
    LoadedContext::TearDown();
  }

  ValueTable* Owned(ValueTable* table) {
    owned_.push_back(table);
    return table;
  }
  // A data table of the column list with rows of texts.
  ValueTable* Data(const char16_t* columnList, std::vector<std::vector<const char16_t*>> rows) {
    ValueTable* table = Owned(NewValueTable(columnList));
    for (const auto& cells : rows) {
      ValueTreeRow* row = AppendTableRow(table);
      for (size_t c = 0; c < cells.size(); ++c) {
        row->SetL((*table->Cols)[c]->nameKey, StoredTextValue(cells[c]));
      }
    }
    return table;
  }
  ValueTable* Columns(std::initializer_list<ShownColumn> shown) {
    ValueTable* table = Owned(NewValueTable(kColumns));
    for (const ShownColumn& column : shown) {
      ValueTreeRow* row = AppendTableRow(table);
      row->SetSByName(u"Name", column.name);
      row->SetSByName(u"Description", column.name);
      for (const auto& [field, value] : column.fields) row->SetSByName(field, value);
    }
    return table;
  }
  // Writes the table at "g:1" and returns the answer.
  AnswerList Write(ValueTable* data, const ValueTable* columns, const char16_t* properties,
                   const char16_t* name = u"Goods", int64_t total = 0,
                   const char16_t* onePart = u"0", bool withoutHeader = false,
                   int64_t piece = 1, int64_t perPiece = 100) {
    context_->AnswerParameters->Clear();
    ParsePropertiesText(properties, properties_);
    EXPECT_EQ(WriteTableElement(*context_, u"g:1", data, properties_, name, columns, total,
                                onePart, withoutHeader, piece, perPiece),
              1);
    return AnswerOf(*context_);
  }
  std::string Value(const std::string& name) { return AnswerValue(*context_, name); }
  // Every answer parameter whose name is exactly the name (in order).
  std::vector<std::string> All(const std::string& name) {
    std::vector<std::string> values;
    for (const auto& [key, value] : AnswerOf(*context_)) {
      if (key == name) values.push_back(value);
    }
    return values;
  }
  // The names of the answer parameters, in order.
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (const auto& entry : AnswerOf(*context_)) names.push_back(entry.first);
    return names;
  }

  std::vector<ValueTable*> owned_;
  OwnedStructure properties_owner_;
  Structure* properties_ = nullptr;
};

std::string SortAnchor(const std::string& sort, const std::string& caption) {
  return "<a href=\"rb-form.php?q=Catalog.Goods&idps=3&sort=" + sort + "\">" + caption + "</a>";
}

TEST_F(TableWriterTest, WorkedExample) {
  ValueTable* data = Data(u"Ref,Code,Price", {{u"a1", u"001", u"15"}, {u"a2", u"002", u"20"}});
  const ValueTable* columns =
      Columns({{u"Code"}, {u"Price", {{u"Format", u"ЧЦ=10"}, {u"WidthColumn", u"80"}}}});
  const AnswerList expected = {
      {"g:1:0:t", "th"},
      {"g:1:0:0", "(2)"},
      {"g:1:0:0:ch", "Goods:all"},
      {"g:1:0:0:ht", "all"},
      {"g:1:0:1", SortAnchor("Code", "Code")},
      {"g:1:0:2", SortAnchor("Price", "Price")},
      {"g:1:0:2:w", "80"},
      {"g:1:0:2:al", "right"},
      {"g:1:0:c", "3"},
      {"g:1:1:t", "tr"},
      {"g:1:1:c", "3"},
      {"g:1:1:0", "1"},
      {"g:1:1:0:ch", "Goods:a1"},
      {"g:1:1:1", "001"},
      {"g:1:1:2:al", "right"},
      {"g:1:1:2", "15"},
      {"g:1:2:t", "tr"},
      {"g:1:2:c", "3"},
      {"g:1:2:0", "2"},
      {"g:1:2:0:ch", "Goods:a2"},
      {"g:1:2:1", "002"},
      {"g:1:2:2:al", "right"},
      {"g:1:2:2", "20"},
  };
  EXPECT_EQ(Write(data, columns, u"ColumnUI=Ref", u"Goods", 2), expected);
  EXPECT_EQ(context_->ErrorsTable->RowCount(), 0);
}

TEST_F(TableWriterTest, MarksShownWhenTheTableHasRowKeys) {
  ValueTable* data = Data(u"Ref,Slot,Code", {{u"a1", u"0", u"x"}});
  const ValueTable* columns = Columns({{u"Code"}});
  struct Case {
    const char16_t* properties;
    bool marks;
  } cases[] = {
      {u"ColumnUI=Ref", true},
      {u"ColumnNameForMarked=Slot", true},
      {u"", false},
      {u"ColumnUI=Ref;WithoutMarked=1", false},
      {u"ColumnUI=Ref;WithoutMarked=0", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(AStrToUtf8(c.properties));
    Write(data, columns, c.properties);
    EXPECT_EQ(Value("g:1:0:c"), c.marks ? "2" : "1");
    EXPECT_EQ(Value("g:1:1:c"), c.marks ? "2" : "1");
    // Without marks the data cells start at 0 and no row number is written.
    EXPECT_EQ(Value("g:1:1:0"), c.marks ? "1" : "x");
    EXPECT_EQ(Value("g:1:0:0"), c.marks ? "(1)" : SortAnchor("Code", "Code"));
    EXPECT_EQ(Value("g:1:1:1"), c.marks ? "x" : "<absent>");
  }
}

TEST_F(TableWriterTest, WithoutHeaderRowsStartAtZeroAndShowTheirOwnMarks) {
  ValueTable* data = Data(u"Ref,Code", {{u"a1", u"x"}, {u"a2", u"y"}});
  SetTabProperty(context_->CurrentTabProperties, u"Goods", u"1", u"chall", u"", u"");
  SetTabProperty(context_->CurrentTabProperties, u"Goods", u"1", u"a2", u"", u"");
  Write(data, Columns({{u"Code"}}), u"ColumnUI=Ref", u"Goods", 0, u"0", true);
  EXPECT_EQ(Value("g:1:0:t"), "tr");
  EXPECT_EQ(Value("g:1:0:0:ch"), "Goods:a1");
  EXPECT_EQ(Value("g:1:1:0:co"), "Goods:a2");
  EXPECT_EQ(Value("g:1:2:t"), "<absent>");

  // With the header the mark of all rows is read: every row keeps "ch".
  Write(data, Columns({{u"Code"}}), u"ColumnUI=Ref");
  EXPECT_EQ(Value("g:1:0:0:co"), "Goods:all");
  EXPECT_EQ(Value("g:1:2:0:ch"), "Goods:a2");
  EXPECT_EQ(Value("g:1:2:0:co"), "<absent>");
}

TEST_F(TableWriterTest, MarkNamesCarryBarsForDotsAndMatchPostedMarks) {
  ValueTable* data = Data(u"Ref,Code", {{u"Catalog.Goods.x", u"1"}, {u"Catalog.Goods.y", u"2"}});
  // A mark posted back for the first row, as the posted-value step stores it.
  context_->QuestionParameters->Add(u"1", u"ch:Goods:Catalog|Goods|x");
  context_->ApplyPostedValues(1);
  Write(data, Columns({{u"Code"}}), u"ColumnUI=Ref");
  EXPECT_EQ(Value("g:1:1:0:co"), "Goods:Catalog|Goods|x");
  EXPECT_EQ(Value("g:1:2:0:ch"), "Goods:Catalog|Goods|y");
  // No tab, no marked rows.
  context_->CurrentTab.clear();
  Write(data, Columns({{u"Code"}}), u"ColumnUI=Ref");
  EXPECT_EQ(Value("g:1:1:0:ch"), "Goods:Catalog|Goods|x");
}

TEST_F(TableWriterTest, MarkSlotsNameRowsOfTheTabTable) {
  ValueTable* tab = context_->CurrentTabProperties;
  SetTabProperty(tab, u"List", u"1", u"r0", u"", u"");
  SetTabProperty(tab, u"List", u"", u"r1", u"", u"");
  ValueTable* data = Data(u"Slot,Code", {{u"0", u"a"}, {u"1", u"b"}, {u"", u"c"}, {u"99", u"d"}});
  Write(data, Columns({{u"Code"}}), u"ColumnNameForMarked=Slot", u"List");
  EXPECT_EQ(Value("g:1:1:0:co"), "List:0");
  EXPECT_EQ(Value("g:1:2:0:ch"), "List:1");
  EXPECT_EQ(Value("g:1:3:0:ch"), "List:");
  EXPECT_EQ(Value("g:1:4:0:ch"), "List:99");
}

TEST_F(TableWriterTest, SortLinksAndArrows) {
  ValueTable* data = Data(u"Code,MomentChange,Length", {});
  const ValueTable* columns = Columns({{u"Code"}, {u"MomentChange"}, {u"Length"}});
  struct Case {
    const char16_t* sort;
    std::string code, moment, length;
  } cases[] = {
      {u"", SortAnchor("Code", "Code"), SortAnchor("MomentChange-", "MomentChange"),
       SortAnchor("Length-", "Length")},
      {u"Code", SortAnchor("Code-", "Code &darr;"), SortAnchor("MomentChange-", "MomentChange"),
       SortAnchor("Length-", "Length")},
      {u"Code-", SortAnchor("Code", "Code &uarr;"), SortAnchor("MomentChange-", "MomentChange"),
       SortAnchor("Length-", "Length")},
      {u"MomentChange", SortAnchor("Code", "Code"),
       SortAnchor("MomentChange-", "MomentChange &darr;"), SortAnchor("Length-", "Length")},
      {u"Length-", SortAnchor("Code", "Code"), SortAnchor("MomentChange-", "MomentChange"),
       SortAnchor("Length", "Length &uarr;")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(AStrToUtf8(c.sort));
    context_->SortText = c.sort;
    Write(data, columns, u"");
    EXPECT_EQ(Value("g:1:0:0"), c.code);
    EXPECT_EQ(Value("g:1:0:1"), c.moment);
    EXPECT_EQ(Value("g:1:0:2"), c.length);
  }
}

TEST_F(TableWriterTest, HeaderTextsCannotBreakTheirLinks) {
  context_->Question = u"Catalog.\"Goods";
  ValueTable* columns = Columns({{u"Price"}});
  (*columns->rows)[0]->SetSByName(u"Description", u"Price [USD]");
  Write(Data(u"Price", {}), columns, u"");
  EXPECT_EQ(Value("g:1:0:0"),
            "<a href=\"rb-form.php?q=Catalog.&quot;Goods&idps=3&sort=Price\">Price &#91;USD&#93;</a>");
}

TEST_F(TableWriterTest, ColumnOnTheNextRowJoinsThePreviousCell) {
  ValueTable* data = Data(u"Ref,Name,Comment,Code", {{u"a1", u"Nail", u" long one ", u"7"}});
  const ValueTable* columns =
      Columns({{u"Name"}, {u"Comment", {{u"Align", u"OnNextRow"}}}, {u"Code"}});
  Write(data, columns, u"ColumnUI=Ref");
  EXPECT_EQ(Value("g:1:0:c"), "3");
  EXPECT_EQ(All("g:1:0:1"), (std::vector<std::string>{SortAnchor("Name", "Name"),
                                                     SortAnchor("Name", "Name") + "<br>Comment"}));
  EXPECT_EQ(Value("g:1:0:1:al"), "left");
  EXPECT_EQ(Value("g:1:0:2"), SortAnchor("Code", "Code"));
  EXPECT_EQ(Value("g:1:1:c"), "3");
  EXPECT_EQ(All("g:1:1:1"), (std::vector<std::string>{"Nail", "Nail<br>long one"}));
  EXPECT_EQ(Value("g:1:1:1:al"), "left");
  EXPECT_EQ(Value("g:1:1:2"), "7");
  EXPECT_EQ(Value("g:1:1:3"), "<absent>");
}

TEST_F(TableWriterTest, TotalsInTheHeader) {
  ValueTable* data = Owned(NewValueTable(u"Amount,Note"));
  for (Type64 amount : {Type64{1000}, Type64{234}, StoredTextValue(u"text"), Type64{0}}) {
    AppendTableRow(data)->SetLByName(u"Amount", amount);
  }
  const ValueTable* columns = Columns({{u"Amount", {{u"ShowTotals", u"Header"}}},
                                       {u"Note", {{u"ShowTotals", u"Header"}}}});
  Write(data, columns, u"");
  EXPECT_EQ(Value("g:1:0:0"), SortAnchor("Amount", "Amount") + " (1\u00A0234)");
  EXPECT_EQ(Value("g:1:0:1"), SortAnchor("Note", "Note"));  // a sum of 0 shows nothing
  // Fewer rows than the whole table: no sum.
  Write(data, columns, u"", u"Goods", 5);
  EXPECT_EQ(Value("g:1:0:0"), SortAnchor("Amount", "Amount"));
}

TEST_F(TableWriterTest, CellTexts) {
  ValueTable* data = Data(u"Text,Description,Code,Date,Number",
                          {{u"  two\r\nlines\nhere ", u" kept\r\n", u" 01 ", u"15.03.2024 0:00:00", u" 5 "},
                           {u"01.01.0001 9:30:00", u"", u"", u"01.01.0001 0:00:00", u""}});
  const ValueTable* columns = Columns(
      {{u"Text"}, {u"Description"}, {u"Code"}, {u"Date"}, {u"Number", {{u"Format", u"ЧЦ=5"}}}});
  Write(data, columns, u"");
  EXPECT_EQ(Value("g:1:1:0"), "two<br>lines<br>here");
  EXPECT_EQ(Value("g:1:1:1"), " kept\r\n");  // Description and Code are not reworked
  EXPECT_EQ(Value("g:1:1:2"), " 01 ");
  EXPECT_EQ(Value("g:1:1:3"), "15.03.2024");  // a date without its zero time
  EXPECT_EQ(Value("g:1:1:4"), " 5 ");         // formatted: not reworked, right-aligned
  EXPECT_EQ(Value("g:1:1:4:al"), "right");
  EXPECT_EQ(Value("g:1:2:0"), " 9:30:00");    // a time without the empty date
  EXPECT_EQ(Value("g:1:2:3"), "<absent>");    // the empty date and time shows nothing
  EXPECT_EQ(Value("g:1:2:4:al"), "<absent>"); // an empty formatted cell is not aligned
  EXPECT_EQ(Value("g:1:2:1"), "<absent>");
}

TEST_F(TableWriterTest, RowLinks) {
  const AStr uuid = u"0f0e0d0c-0b0a-0908-0706-050403020100";
  ValueTable* data = Data(u"Ref,Name,UIForName,Owner,Note,Ready",
                          {{u"r1", u"Nail [big]", uuid.c_str(), u"Tools", u"n", u"<a[q=Menu]>Menu</a>"},
                           {u"r2", u"Screw", u"not a uuid", u"Tools", u"n", u""},
                           {u"", u"Bolt", u"", u"", u"", u""}});
  const ValueTable* columns =
      Columns({{u"Name", {{u"DataType", u"Catalog.Goods"}}}, {u"Note"}, {u"Ready"},
               {u"Own.Owner", {{u"DataType", u"Catalog.Owners"}}}});
  Write(data, columns, u"ColumnUI=Ref");
  const std::string blank = "<a target=\"_blank\" href=\"rb-form.php?q=";
  EXPECT_EQ(Value("g:1:1:1"), blank + AStrToUtf8(uuid) + "\">Nail &#91;big&#93;</a>");
  EXPECT_EQ(Value("g:1:2:1"), blank + "Catalog.Goods.r2\">Screw</a>");
  EXPECT_EQ(Value("g:1:3:1"), "Bolt");      // no row key: no link
  EXPECT_EQ(Value("g:1:1:2"), "n");         // no UIForNote column: no link
  EXPECT_EQ(Value("g:1:1:3"), blank + "q=Menu\">Menu</a>");
  EXPECT_EQ(Value("g:1:1:4"), "Tools");     // the column key Own has no UIForOwn column

  // Onetab opens row links in the same tab, unless the list serves as a choice form.
  Write(data, columns, u"ColumnUI=Ref;Onetab=1");
  EXPECT_EQ(Value("g:1:2:1"), "<a href=\"rb-form.php?q=Catalog.Goods.r2\">Screw</a>");
  context_->FormListAsChoice = 1;
  Write(data, columns, u"ColumnUI=Ref;Onetab=1");
  EXPECT_EQ(Value("g:1:2:1"), blank + "Catalog.Goods.r2\">Screw</a>");
}

TEST_F(TableWriterTest, RowPicturesAndIndentation) {
  ValueTable* data = Owned(NewValueTable(u"Ref,Pictogram,LevelString,Code,Name"));
  for (int64_t level : {0, 2}) {
    ValueTreeRow* row = AppendTableRow(data);
    row->SetSByName(u"Ref", u"r" + IntToString(level));
    row->SetSByName(u"Pictogram", u"folder");
    row->SetLByName(u"LevelString", level);
    row->SetSByName(u"Code", u"c");
    row->SetSByName(u"Name", u"n");
  }
  const ValueTable* columns = Columns({{u"Code"}, {u"Name"}});
  Write(data, columns, u"ColumnUI=Ref");
  EXPECT_EQ(Value("g:1:2:0:i"), "folder");
  EXPECT_EQ(Value("g:1:1:1:li"), "0");
  EXPECT_EQ(Value("g:1:2:1:li"), "2");    // the first data cell with marks shown
  EXPECT_EQ(Value("g:1:2:2:li"), "10");   // Name further on: five steps a level
  // Without marks the first cell is Code: no indentation; Name still indents.
  Write(data, columns, u"");
  EXPECT_EQ(Value("g:1:2:0:li"), "<absent>");
  EXPECT_EQ(Value("g:1:2:1:li"), "10");
  EXPECT_EQ(Value("g:1:2:0:i"), "<absent>");  // the picture sits in the mark cell
}

TEST_F(TableWriterTest, PiecesOfAWholeTable) {
  ValueTable* data = Owned(NewValueTable(u"Ref,Code"));
  for (int64_t i = 1; i <= 250; ++i) {
    ValueTreeRow* row = AppendTableRow(data);
    row->SetSByName(u"Ref", u"r" + IntToString(i));
    row->SetSByName(u"Code", IntToString(i));
  }
  SetTabProperty(context_->CurrentTabProperties, u"pda:Goods", u"250", u"", u"", u"");
  SetTabProperty(context_->CurrentTabProperties, u"pdn:Goods", u"2", u"", u"", u"");
  Write(data, Columns({{u"Code"}}), u"ColumnUI=Ref", u"Goods", 250);
  EXPECT_EQ(Value("g:1:0:0"), "(250)");
  EXPECT_EQ(Value("g:1:1:0"), "201");
  EXPECT_EQ(Value("g:1:1:1"), "201");
  EXPECT_EQ(Value("g:1:50:0"), "250");
  EXPECT_EQ(Value("g:1:51:t"), "<absent>");

  // A piece past the end writes the header alone.
  SetTabProperty(context_->CurrentTabProperties, u"pdn:Goods", u"9", u"", u"", u"");
  Write(data, Columns({{u"Code"}}), u"ColumnUI=Ref", u"Goods", 250);
  EXPECT_EQ(Value("g:1:0:t"), "th");
  EXPECT_EQ(Value("g:1:1:t"), "<absent>");
}

TEST_F(TableWriterTest, OnePieceTablesAreNumberedFromTheirPiece) {
  ValueTable* data = Owned(NewValueTable(u"Ref,Code"));
  auto fill = [&](int64_t rows) {
    data->DeleteAllRows();
    for (int64_t i = 0; i < rows; ++i) AppendTableRow(data)->SetSByName(u"Ref", IntToString(i));
  };
  fill(50);
  Write(data, Columns({{u"Code"}}), u"ColumnUI=Ref", u"Goods", 500, u"1", false, 3, 50);
  EXPECT_EQ(Value("g:1:1:0"), "101");
  EXPECT_EQ(Value("g:1:50:0"), "150");
  EXPECT_EQ(Value("g:1:0:0"), "(500)");

  // One row more than a piece is written whole; two more are cut with an error.
  context_->CountRowsPerOnePieceData = 10;
  fill(11);
  Write(data, Columns({{u"Code"}}), u"ColumnUI=Ref", u"Goods", 0, u"1", true, 1, 10);
  EXPECT_EQ(Value("g:1:10:0"), "11");
  EXPECT_EQ(context_->ErrorsTable->RowCount(), 0);
  fill(12);
  Write(data, Columns({{u"Code"}}), u"ColumnUI=Ref", u"Goods", 0, u"1", true, 1, 10);
  EXPECT_EQ(Value("g:1:9:0"), "10");
  EXPECT_EQ(Value("g:1:10:t"), "<absent>");
  ASSERT_EQ(context_->ErrorsTable->RowCount(), 1);
  EXPECT_EQ(CellText((*context_->ErrorsTable->rows)[0], names::Error),
            u"was transferred all TV, but OnePart== 1");

  // A piece number and size that cannot be multiplied number the rows from 1.
  fill(2);
  Write(data, Columns({{u"Code"}}), u"ColumnUI=Ref", u"Goods", 0, u"1", true,
        int64_t{1} << 40, int64_t{1} << 40);
  EXPECT_EQ(Value("g:1:0:0"), "1");
}

TEST_F(TableWriterTest, AnEmptyTableWritesTheHeaderAlone) {
  Write(Data(u"Ref,Code", {}), Columns({{u"Code"}}), u"ColumnUI=Ref");
  EXPECT_EQ(Names(), (std::vector<std::string>{"g:1:0:t", "g:1:0:0", "g:1:0:0:ch", "g:1:0:0:ht",
                                               "g:1:0:1", "g:1:0:c"}));
  EXPECT_EQ(Value("g:1:0:0"), "(0)");
}

TEST_F(TableWriterTest, EditableCells) {
  ValueTable* data = Data(u"Property,Value,Type,Size",
                          {{u"Active", u"1", u"Boolean", u"M"},
                           {u"Color", u"red", u"String", u"L"},
                           {u"Fixed", u"x", u"_", u"S"}});
  const ValueTable* columns =
      Columns({{u"Value", {{u"ColumnTypeFieldEnter", u"Type"}, {u"WidthColumn", u"30"}}},
               {u"Size", {{u"KindField", u"List"}, {u"Values", u"S,M,L"}}}});
  ValueTable* tab = context_->CurrentTabProperties;
  SetTabProperty(tab, u"Props:Value:Active", u"1", u"", u"", u"");
  Write(data, columns, u"ColumnUI=Property;WithoutMarked=1", u"Props");

  // A Boolean cell: a choice of Yes and No.
  EXPECT_EQ(Value("g:1:1:0:c"), "1");
  EXPECT_EQ(Value("g:1:1:0:0:t"), "ce");
  EXPECT_EQ(Value("g:1:1:0:0:n"), "p:Props:Value:Active");
  EXPECT_EQ(Value("g:1:1:0:0:v"), "Yes");
  EXPECT_EQ(Value("g:1:1:0:0:w"), "30");
  EXPECT_EQ(Value("g:1:1:0:0:1"), "Yes");
  EXPECT_EQ(Value("g:1:1:0:0:2"), "No");
  // A String cell shows the cell text until the tab holds a value of its own.
  EXPECT_EQ(Value("g:1:2:0:0:t"), "cs");
  EXPECT_EQ(Value("g:1:2:0:0:v"), "red");
  // The type "_" is not editable.
  EXPECT_EQ(Value("g:1:3:0"), "x");
  EXPECT_EQ(Value("g:1:3:0:c"), "<absent>");
  // A List column: the column's values.
  EXPECT_EQ(Value("g:1:2:1:0:t"), "ce");
  EXPECT_EQ(Value("g:1:2:1:0:n"), "p:Props:Size:Color");
  EXPECT_EQ(Value("g:1:2:1:0:1"), "S");
  EXPECT_EQ(Value("g:1:2:1:0:3"), "L");
  // Writing declared the cells' properties for the tab.
  EXPECT_TRUE(HasPropertyRow(tab, u"Props:Value:Color"));
  EXPECT_TRUE(HasPropertyRow(tab, u"Props:Size:Fixed"));

  // Another value in the tab: the cell shows it.
  SetTabProperty(tab, u"Props:Value:Color", u"blue", u"", u"String", u"");
  SetTabProperty(tab, u"Props:Value:Active", u"0", u"", u"", u"");
  Write(data, columns, u"ColumnUI=Property;WithoutMarked=1", u"Props");
  EXPECT_EQ(Value("g:1:2:0:0:v"), "blue");
  EXPECT_EQ(Value("g:1:1:0:0:v"), "No");
}

TEST_F(TableWriterTest, EditableReferenceCells) {
  ValueTable* data = Data(u"Property,Value,Type,Variants",
                          {{u"Owner", u"", u"Catalog", u""}, {u"Any", u"", u"Any", u""},
                           {u"Kind", u"", u"EnumRef.Kinds", u"A\r\nB"}});
  const ValueTable* columns = Columns({{u"Value", {{u"ColumnTypeFieldEnter", u"Type"}}}});
  ValueTable* tab = context_->CurrentTabProperties;
  SetTabProperty(tab, u"Props:Value:Owner", u"Catalog.Goods.x1", u"", u"", u"");
  context_->SetSessionTabProperty(u"Bob", u"S1", u"3", u"Props:Value:Any", u"Goods.y", u"");
  context_->SetFormDataValue(u"Props:Value:Kind", u"", u"");
  SetCellText(FindPropertyRow(context_->FormDataTable, u"Props:Value:Kind"),
              names::VariantsValues, u"a\r\nb");
  SetCellText(FindPropertyRow(context_->FormDataTable, u"Props:Value:Kind"),
              names::VariantsPresentations, u"A\r\nB");
  Write(data, columns, u"ColumnUI=Property;WithoutMarked=1", u"Props");
  // A reference cell takes the type of the value it holds, and gets the type button.
  EXPECT_EQ(Value("g:1:1:0:0:n"), "p:Props:Value:Owner");
  EXPECT_EQ(Value("g:1:1:0:0:ht"), "Catalog.Goods");
  EXPECT_EQ(Value("g:1:1:0:0:b:3:v"), "seltype:Props:Value:Owner");
  // "Any" takes its type from the value the cell holds.
  EXPECT_EQ(Value("g:1:2:0:0:ht"), "Any.Goods");
  // An Enum cell is a choice with the choices of the page's data row.
  EXPECT_EQ(Value("g:1:3:0:0:t"), "ce");
  EXPECT_EQ(Value("g:1:3:0:0:1"), "A");
  EXPECT_EQ(Value("g:1:3:0:0:2:v"), "b");
}

}  // namespace
