// The form-tree writer: the worked example of a page, container codes and counts, commands and
// links, page selectors, tables with their piece selectors and piece state, the columns given to
// the table writer, buttons, field buttons, pictures, decorations and filter fields; and the
// cell helpers of the table writer.
#include <gtest/gtest.h>

#include "answer_test_support.h"
#include "runtime/builtins_values.h"
#include "runtime/message_log.h"
#include "runtime/unique_strings.h"
#include "web/cell_format.h"
#include "web/form_tree.h"
#include "web/form_writer.h"
#include "web/session_tab_store.h"

using namespace kovra;
using kovra::testing::AnswerList;
using kovra::testing::AnswerOf;
using kovra::testing::AnswerValue;
using kovra::testing::FormPageTest;
using kovra::testing::WithoutTableRows;

namespace {

using FormWriter = FormPageTest;

// The answer after writing the root under "g".
AnswerList WritePage(TWebContext& context) {
  // The parameters are emptied first, so a test may call this repeatedly and see just the latest
  // page. Keys grow from "g" by child index: "g:0:1" is the second child of the root's first
  // child.
  context.AnswerParameters->Clear();
  WriteFormElement(context, context.RootFormRow, u"g");
  return AnswerOf(context);
}

// The answer is compared as a sequence, so the order counts too. The root's type and count come
// first, then the commands with their count, then the children depth first. The button's Action
// becomes its ":v", and the group's WidthColumn becomes ":w".
TEST_F(FormWriter, WorkedExampleWritesTheListedParametersInOrder) {
  BeginFormPage(context(), u"Title=Demo page");
  ValueTreeRow* person =
      AddFormElement(context(), Root(), u"Group", u"Person", u"Title=Person;WidthColumn=300");
  AddFormElement(context(), person, u"Field", u"Report", u"Kind=File;Title=Report;Value=report.txt");
  AddFormElement(context(), person, u"Button", u"Send",
                 u"Title=Send;Action=SendReport;ToolTip=Send the report");
  // FinishFormPage is used here instead of WritePage, so the example covers the whole path from
  // the finished tree to the answer as well as the returned title.
  EXPECT_EQ(FinishFormPage(context(), u"Demo", u"Module", u"Demo"), u"Demo page");
  const AnswerList expected = {
      {"g:t", "g"},          {"g:c", "1"},
      {"b:0", "Refresh"},    {"b:0:v", "Update"},
      {"b:c", "1"},          {"g:0:t", "g"},
      {"g:0:c", "2"},        {"g:0:w", "300"},
      {"g:0", "Person"},     {"g:0:0", "Report"},
      {"g:0:0:t", "tf"},     {"g:0:0:v", "report.txt"},
      {"g:0:1", "Send"},     {"g:0:1:t", "b"},
      {"g:0:1:v", "SendReport"}, {"g:0:1:ht", "Send the report"},
  };
  EXPECT_EQ(AnswerOf(context()), expected);
}

// Without a Grouping, "gt" is used for several Field children or for none; a single Field, or a
// Button or Filters among the children, gives "g". Horizontal gives "gg" and Linewise "gr".
// GroupType sets the code directly, as "g" for two fields shows, and a Page stays "p" even when it
// is horizontal.
TEST_F(FormWriter, ContainerCodesAndChildCounts) {
  struct Case {
    const char16_t* type;
    const char16_t* properties;
    std::vector<const char16_t*> children;
    const char* code;
    const char* count;
  } cases[] = {
      {u"Group", u"", {u"Field", u"Field"}, "gt", "2"},
      {u"Group", u"", {u"Field", u"Button"}, "g", "2"},
      {u"Group", u"", {u"Button"}, "g", "1"},
      {u"Group", u"", {u"Field"}, "g", "1"},
      {u"Group", u"", {}, "gt", "0"},
      {u"Group", u"Grouping=Horizontal", {u"Field", u"Field"}, "gg", "2"},
      {u"Group", u"Grouping=Horizontal", {u"Button"}, "gg", "1"},
      {u"Group", u"Grouping=Linewise", {u"Field", u"Field"}, "gr", "2"},
      {u"Group", u"GroupType=g", {u"Field", u"Field"}, "g", "2"},
      // Buttons and Filters under a Group are counted and take an index.
      {u"Group", u"", {u"Field", u"Filters"}, "g", "2"},
      {u"Page", u"Grouping=Horizontal", {u"Field", u"Field"}, "p", "2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(AStrToUtf8(c.type) + " " + AStrToUtf8(c.properties) + " " + c.code);
    BeginFormPage(context(), u"");
    ValueTreeRow* element = AddFormElement(context(), Root(), c.type, u"E", c.properties);
    // The children get generated names and no properties, so the code depends just on their types
    // and number.
    for (const char16_t* child : c.children) AddFormElement(context(), element, child, u"", u"");
    WritePage(context());
    EXPECT_EQ(AnswerValue(context(), "g:0:t"), c.code);
    EXPECT_EQ(AnswerValue(context(), "g:0:c"), c.count);
  }
}

// Directly under the form, a Filters element takes no index of its own. It is written under the
// next free index with ":f" added, so "g:0:f" holds the filters while "g:0" is the Group that
// follows them.
TEST_F(FormWriter, FormSkipsOldButtonsAndWritesFiltersBesideItsChildren) {
  // Filters, Group, Buttons: the walk passes the Filters child and stops at the Group.
  BeginFormPage(context(), u"");
  ValueTreeRow* filters = AddFormElement(context(), Root(), u"Filters", u"", u"");
  AddFormElement(context(), filters, u"Field", u"Login", u"DataType=String");
  ValueTreeRow* group = AddFormElement(context(), Root(), u"Group", u"", u"Title=Main");
  AddFormElement(context(), group, u"Button", u"Go", u"");
  AddFormElement(context(), Root(), u"Buttons", u"", u"");
  // The log may already hold lines, so its length is taken first. The line at that index is then
  // the first one written by this page, and the count check proves that there is exactly one.
  const int64_t logBefore = LogCount();
  const AnswerList answer = WritePage(context());
  ASSERT_EQ(LogCount(), logBefore + 1);
  EXPECT_NE(AStrToUtf8(LogLine(logBefore)).find("Old variant of adding buttons is to delete"),
            std::string::npos);
  EXPECT_EQ(AnswerValue(context(), "g:t"), "g");
  EXPECT_EQ(AnswerValue(context(), "g:c"), "2");
  EXPECT_EQ(AnswerValue(context(), "g:0:f:t"), "g");
  EXPECT_EQ(AnswerValue(context(), "g:0:f:0:n"), "p:Login");
  EXPECT_EQ(AnswerValue(context(), "g:0:f:c"), "1");
  EXPECT_EQ(AnswerValue(context(), "g:0"), "Main");
  EXPECT_EQ(AnswerValue(context(), "g:0:0"), "Go");
  // The Buttons child writes no parameters; its trace is the log line checked above.
  EXPECT_EQ(AnswerValue(context(), "g:1:t"), "<absent>");

  // Field, Field, Filters: all passed over, so "gt", and the filters take the index 2.
  BeginFormPage(context(), u"");
  AddFormElement(context(), Root(), u"Field", u"A", u"DataType=String");
  AddFormElement(context(), Root(), u"Field", u"B", u"DataType=String");
  filters = AddFormElement(context(), Root(), u"Filters", u"", u"Grouping=Horizontal");
  AddFormElement(context(), filters, u"Field", u"C", u"DataType=String");
  WritePage(context());
  EXPECT_EQ(AnswerValue(context(), "g:t"), "gt");
  // The root has three children but counts 2, because Filters is not counted under the form. Under
  // a Group it would be, as the case of Field and Filters in the container codes shows.
  EXPECT_EQ(AnswerValue(context(), "g:c"), "2");
  // The filters group follows the same Grouping rule as other groups: Horizontal turns its code
  // from "g" into "gg".
  EXPECT_EQ(AnswerValue(context(), "g:2:f:t"), "gg");
  EXPECT_EQ(AnswerValue(context(), "g:2:f:0:n"), "p:C");
}

TEST_F(FormWriter, CommandsAlwaysCountedLinksOnlyWhenPresent) {
  BeginFormPage(context(), u"");
  // BeginFormPage adds the Update command, so the table has to be emptied to reach the count of
  // zero.
  context().CommandsTable->DeleteAllRows();
  WritePage(context());
  EXPECT_EQ(AnswerValue(context(), "b:c"), "0");
  EXPECT_EQ(AnswerValue(context(), "c:c"), "<absent>");

  context().AddLinkRow(u"q=AllFunctions", u"All functions", u"Everything");
  context().AddLinkRow(u"q=History", u"History", u"");
  context().AnswerParameters->Clear();
  WriteLinksToAnswer(context());
  // A link's label, target and tooltip are written in this order, and the empty tooltip of History
  // is skipped. The count comes after the links, so it is the last parameter.
  const AnswerList expected = {
      {"c:0", "All functions"}, {"c:0:r", "q=AllFunctions"}, {"c:0:ht", "Everything"},
      {"c:1", "History"},       {"c:1:r", "q=History"},      {"c:c", "2"},
  };
  EXPECT_EQ(AnswerOf(context()), expected);
}

// An Action that is given but empty suppresses the button, while a missing Action falls back to
// the element name. The label is derived from the name, "SendReport" becoming "Send report",
// unless a Title or a Picture is given. A picture without a title leaves the button without a
// label.
TEST_F(FormWriter, ButtonsByActionTitleAndPicture) {
  struct Case {
    const char16_t* name;
    const char16_t* properties;
    AnswerList expected;
  } cases[] = {
      {u"Send", u"Action=", {}},
      {u"SendReport", u"", {{"g:0", "Send report"}, {"g:0:t", "b"}, {"g:0:v", "SendReport"}}},
      {u"Save", u"Picture=set-save;ToolTip=Save it",
       {{"g:0:i", "set-save"}, {"g:0:t", "b"}, {"g:0:v", "Save"}, {"g:0:ht", "Save it"}}},
      {u"Save", u"Title=Keep;Picture=set-save;Action=Store",
       {{"g:0:i", "set-save"}, {"g:0", "Keep"}, {"g:0:t", "b"}, {"g:0:v", "Store"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(AStrToUtf8(c.properties));
    BeginFormPage(context(), u"");
    context().CommandsTable->DeleteAllRows();
    AddFormElement(context(), Root(), u"Button", c.name, c.properties);
    // The root's part is the same for the four cases. Its count stays 1 even for the suppressed
    // button, since children are counted whether or not they write something.
    AnswerList expected = {{"g:t", "g"}, {"g:c", "1"}, {"b:c", "0"}};
    expected.insert(expected.end(), c.expected.begin(), c.expected.end());
    EXPECT_EQ(WritePage(context()), expected);
  }
}

// The selector lists the three pages, but the content of the current one alone is written, under
// "g:0:0". A page's label is left out when it has no title or when the title equals its name, as
// for "1" and ResultPage.
TEST_F(FormWriter, PagesSelectTheCurrentPage) {
  BeginFormPage(context(), u"");
  context().CommandsTable->DeleteAllRows();
  ValueTreeRow* pages = AddFormElement(context(), Root(), u"Pages", u"Pages", u"");
  ValueTreeRow* main = AddFormElement(context(), pages, u"Page", u"MainPage", u"Title=Main");
  AddFormElement(context(), main, u"Decoration", u"", u"Title=first");
  ValueTreeRow* second = AddFormElement(context(), pages, u"Page", u"1", u"");
  AddFormElement(context(), second, u"Decoration", u"", u"Title=named one");
  ValueTreeRow* third = AddFormElement(context(), pages, u"Page", u"ResultPage", u"Title=ResultPage");
  AddFormElement(context(), third, u"Decoration", u"", u"Title=third");

  // With no current page the first one is taken, and its name is stored back in the context and
  // written as "page".
  context().CurrentPage.clear();
  const AnswerList expected = {
      {"g:t", "g"},           {"g:c", "1"},          {"b:c", "0"},
      {"g:0:t", "ps"},        {"g:0:b", "3"},        {"g:0:a", "MainPage"},
      {"g:0:b:0:v", "MainPage"}, {"g:0:b:0", "Main"}, {"g:0:b:1:v", "1"},
      {"g:0:b:2:v", "ResultPage"},
      {"g:0:0:t", "p"},       {"g:0:0:c", "1"},      {"g:0:0", "Main"},
      {"g:0:0:0", "first"},
      {"page", "MainPage"},
  };
  EXPECT_EQ(WritePage(context()), expected);
  EXPECT_EQ(context().CurrentPage, u"MainPage");

  // "1" is both the name of the second page and the index of that same page here; with "2" the
  // index selects the third page.
  context().CurrentPage = u"2";
  // No page is named "2", so it is read as a 0-based index and selects the third page. The "page"
  // parameter keeps the text "2"; it is not turned into the page's name.
  WritePage(context());
  EXPECT_EQ(AnswerValue(context(), "g:0:0:0"), "third");
  EXPECT_EQ(AnswerValue(context(), "page"), "2");
  context().CurrentPage = u"1";
  AnswerList answer = WritePage(context());
  // The parameters are counted by hand because a lookup by name could not reveal that the page was
  // written twice. Here name and index "1" meet on the same page, and it must appear once.
  int written = 0;
  for (const auto& [name, value] : answer) written += name == "g:0:0:0" ? 1 : 0;
  EXPECT_EQ(written, 1);
  EXPECT_EQ(AnswerValue(context(), "g:0:0:0"), "named one");
}

// Current page "1" fits page B by its index and the third page by its name. Both are written in
// tree order under the same keys, so a reader of the answer has to expect a repeated "g:0:0:0".
TEST_F(FormWriter, PageNamedByAnIndexAndPageAtThatIndexAreBothWritten) {
  BeginFormPage(context(), u"");
  ValueTreeRow* pages = AddFormElement(context(), Root(), u"Pages", u"Pages", u"");
  for (const char16_t* name : {u"A", u"B", u"1"}) {
    ValueTreeRow* page = AddFormElement(context(), pages, u"Page", name, u"");
    AddFormElement(context(), page, u"Decoration", u"", AStr(u"Title=on ") + name);
  }
  context().CurrentPage = u"1";
  WritePage(context());
  std::vector<std::string> shown;
  for (const auto& [name, value] : AnswerOf(context())) {
    // The values are collected from the full list, since a lookup by name returns one value and
    // would hide the second page.
    if (name == "g:0:0:0") shown.push_back(value);
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"on B", "on 1"}));
}

// A page holding the table History bound to the data, in a tab with a stored piece state.
class TablePieces : public FormPageTest {
 protected:
  // This rebuilds the page and binds the data but leaves the stored piece state alone, as a new
  // request in the same tab would. The commands are removed so that "b:c" is 0 in the expected
  // lists.
  void Page(ValueTable* data, const char16_t* properties) {
    BeginFormPage(context(), u"");
    context().CommandsTable->DeleteAllRows();
    AddTableElement(context(), Root(), u"Table", u"History", properties, data, u"", u"");
  }
  // The state is kept per table as prefix plus element name. "pdn:History" holds the 0-based
  // piece, "pda:History" the total number of rows and "pdsort:History" the sort last applied.
  void Store(const char16_t* property, const char16_t* value) {
    SetTabProperty(context().CurrentTabProperties, AStr(property) + u"History", value, u"", u"",
                   u"");
  }
  // The default is an empty string, so a property that was not stored and one stored empty look
  // the same here.
  std::string Stored(const char16_t* property) {
    return AStrToUtf8(GetTabProperty(context().CurrentTabProperties, AStr(property) + u"History", u""));
  }
  // The piece buttons as "label=value" joined with " ".
  std::string PieceButtons() {
    std::string out;
    // The loop has no upper bound and ends at the first missing label. That works because the
    // buttons are numbered from 0 without gaps.
    for (int64_t i = 0;; ++i) {
      const std::string label = AnswerValue(context(), "g:0:b:" + std::to_string(i));
      if (label == "<absent>") break;
      out += (i > 0 ? " " : "") + label + "=" + AnswerValue(context(), "g:0:b:" + std::to_string(i) + ":v");
    }
    return out;
  }
};

// With 100 rows to a piece, 250 rows give three pieces, the last being 201...250. The table moves
// one level down, to "g:0:0", because "g:0" is now the selector. Its count of 101 is 100 rows and
// the header.
TEST_F(TablePieces, LongTableIsShownInPiecesThroughASelector) {
  ValueTable* data = NumberedTable(u"Moment,Login", 250);
  Page(data, u"Title=History;WidthColumn=0");
  const AnswerList expected = {
      {"g:t", "g"},             {"g:c", "1"},           {"b:c", "0"},
      {"g:0:t", "ps"},          {"g:0:b", "3"},         {"g:0:b:n", "pdn:History"},
      {"g:0:a", "0"},           {"g:0:b:0", "1...100"}, {"g:0:b:0:v", "0"},
      {"g:0:b:1", "101...200"}, {"g:0:b:1:v", "1"},     {"g:0:b:2", "201...250"},
      {"g:0:b:2:v", "2"},       {"g:0:0", "History"},   {"g:0:0:t", "t"},
      {"g:0:0:n", "History"},   {"g:0:0:c", "101"},     {"g:0:0:w", "0"},
  };
  // The row parameters are filtered out so that the list stays short; the selector and the head of
  // the table are what this test compares.
  EXPECT_EQ(WithoutTableRows(WritePage(context()), "g:0:0"), expected);
  EXPECT_EQ(Stored(u"pda:"), "250");
  EXPECT_EQ(Stored(u"pdn:"), "");

  // The third piece, chosen in the tab, holds the last 50 rows.
  Store(u"pdn:", u"2");
  WritePage(context());
  EXPECT_EQ(AnswerValue(context(), "g:0:a"), "2");
  // Piece 2 starts after 200 rows and has 50 left, which makes 51 with the header.
  EXPECT_EQ(AnswerValue(context(), "g:0:0:c"), "51");

  // A changed row count sends the table back to its first piece.
  AppendTableRow(data);
  // The table now has 251 rows while the tab still holds 250. The difference resets the stored
  // piece 2 to 0, and the new total replaces the old one.
  Page(data, u"");
  WritePage(context());
  EXPECT_EQ(AnswerValue(context(), "g:0:a"), "0");
  EXPECT_EQ(Stored(u"pda:"), "251");
}

// OnePart=1 says that the bound table holds one piece of a longer list, not the whole of it. The
// 101st row just shows that more follow: it opens a second button without a known end, and it is
// not shown itself, since the count is 100 rows and the header.
TEST_F(TablePieces, OnePieceTableWithoutStoredTotalHasAnOpenEnd) {
  ValueTable* data = NumberedTable(u"Name", 101);
  Page(data, u"OnePart=1");
  WritePage(context());
  EXPECT_EQ(PieceButtons(), "1...100=0 101...Х=1");
  EXPECT_EQ(AnswerValue(context(), "g:0:0:c"), "101");
  EXPECT_EQ(Stored(u"pda:"), "");  // a one-piece table stores no state of its own
}

// A total of 2000 rows makes pieces 0 to 19. The first and the last are listed in each case, with
// up to four neighbours on either side of the current one: piece 11 gives 7 to 15. From the first
// piece the list runs on to 9.
TEST_F(TablePieces, SelectorListsNeighboursOfTheCurrentPiece) {
  ValueTable* data = NumberedTable(u"Name", 100);
  struct Case {
    const char16_t* piece;  // stored 0-based piece
    const char* values;
  } cases[] = {
      {u"", "0 1 2 3 4 5 6 7 8 9 19"},
      {u"11", "0 7 8 9 10 11 12 13 14 15 19"},
      {u"19", "0 15 16 17 18 19"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(AStrToUtf8(c.piece));
    Page(data, u"OnePart=1");
    // The total has to come from the tab, because the bound table holds just the 100 rows of one
    // piece and cannot tell how long the list is.
    Store(u"pda:", u"2000");
    Store(u"pdn:", c.piece);
    WritePage(context());
    std::string values;
    for (int64_t i = 0;; ++i) {
      const std::string value = AnswerValue(context(), "g:0:b:" + std::to_string(i) + ":v");
      if (value == "<absent>") break;
      values += (i > 0 ? " " : "") + value;
    }
    EXPECT_EQ(values, c.values);
  }
  // This reads the answer of the last case, where button 5 is piece 19: its rows run from 19 * 100
  // + 1 to 20 * 100.
  EXPECT_EQ(AnswerValue(context(), "g:0:b:5"), "1901...2000");
  // The table counts 100 rows and the header even though piece 19 is selected. The rows of a
  // one-piece table are shown from its start and are not skipped a second time.
  EXPECT_EQ(AnswerValue(context(), "g:0:0:c"), "101");
}

TEST_F(TablePieces, APostedHugePieceNumberIsHandledSafely) {
  ValueTable* data = NumberedTable(u"Name", 250);
  Page(data, u"OnePart=1");
  // Both values are the largest 64-bit signed integer, so adding one or multiplying by the piece
  // size would overflow. The page must still get a selector whose first button is a normal piece.
  Store(u"pda:", u"9223372036854775807");
  Store(u"pdn:", u"9223372036854775807");
  WritePage(context());
  EXPECT_EQ(AnswerValue(context(), "g:0:t"), "ps");
  EXPECT_EQ(AnswerValue(context(), "g:0:b:0"), "1...100");
}

TEST_F(TablePieces, ChangedSortSortsTheTableAndStartsAgain) {
  ValueTable* data = Owned(NewValueTable(u"Login"));
  for (const char16_t* login : {u"Carol", u"Alice", u"Bob"}) AppendTableRow(data)->SetSByName(u"Login", login);
  // Pieces of two rows: a posted piece size acts only on a table longer than the login's pieces.
  context().CountRowsPerOnePieceData = 2;
  Page(data, u"");
  // This first write stores the row count of 3. Without it the reset checked below could come from
  // a changed count instead of the changed sort.
  WritePage(context());
  Store(u"pdn:", u"1");
  context().SortText = u"Login";
  WritePage(context());
  // Piece 1 was chosen under the old order, so a new sort text returns to piece 0. The sort is
  // stored, and the bound table itself is reordered in place, which is why Alice is now its first
  // row.
  EXPECT_EQ(AnswerValue(context(), "g:0:a"), "0");
  EXPECT_EQ(Stored(u"pdsort:"), "Login");
  EXPECT_EQ(AStrToUtf8((*data->rows)[0]->GetSByName(u"Login")), "Alice");
  // The same sort again keeps the piece and still sorts the rebuilt table.
  Store(u"pdn:", u"1");
  (*data->rows)[0]->SetSByName(u"Login", u"Zed");
  // Alice has been renamed Zed, so sorting again gives Bob, Carol, Zed. The stored sort equals the
  // current one, so the chosen piece stays; the sorting itself must not be skipped on that ground.
  WritePage(context());
  EXPECT_EQ(AnswerValue(context(), "g:0:a"), "1");
  EXPECT_EQ(AStrToUtf8((*data->rows)[2]->GetSByName(u"Login")), "Zed");
  EXPECT_EQ(AnswerValue(context(), "g:0:0:c"), "2");  // one row on the last piece, and the header
}

// A bound table without rows and a table with no data behave alike: neither writes a parameter,
// but both are counted and use up an index. The button therefore keeps index 2, its place in the
// tree.
TEST_F(FormWriter, TablesWithoutRowsWriteNothingButKeepTheirIndex) {
  BeginFormPage(context(), u"");
  ValueTreeRow* group = AddFormElement(context(), Root(), u"Group", u"G", u"");
  ValueTable* empty = Owned(NewValueTable(u"Name"));
  AddTableElement(context(), group, u"Table", u"Empty", u"", empty, u"", u"");
  AddFormElement(context(), group, u"Table", u"Unbound", u"");
  AddFormElement(context(), group, u"Button", u"Go", u"");
  WritePage(context());
  EXPECT_EQ(AnswerValue(context(), "g:0:c"), "3");
  EXPECT_EQ(AnswerValue(context(), "g:0:0:t"), "<absent>");
  EXPECT_EQ(AnswerValue(context(), "g:0:1:t"), "<absent>");
  EXPECT_EQ(AnswerValue(context(), "g:0:2:t"), "b");

  // Without header, seven rows count seven.
  ValueTable* seven = NumberedTable(u"Name", 7);
  BeginFormPage(context(), u"");
  // Seven rows fit into one piece, so no selector is put in between and the table itself is "g:0".
  // The missing header lowers the count from 8 to 7.
  AddTableElement(context(), Root(), u"Table", u"Seven", u"WithoutHeader=1", seven, u"", u"");
  WritePage(context());
  EXPECT_EQ(AnswerValue(context(), "g:0:t"), "t");
  EXPECT_EQ(AnswerValue(context(), "g:0:c"), "7");
}

// The column name is the last part of DataPath, so "Owner.Description" gives Description, while
// the heading stays the field's own name. A Date without a width gets 120, and a given 90 is kept.
// Kind=Field counts as no special kind and leaves KindField empty.
TEST_F(FormWriter, ColumnsTableDescribesTheShownColumns) {
  BeginFormPage(context(), u"");
  ValueTreeRow* table = AddFormElement(context(), Root(), u"Table", u"List", u"");
  AddFormElement(context(), table, u"Field", u"UIForMarked", u"");
  AddFormElement(context(), table, u"Field", u"Owner", u"DataPath=Owner.Description");
  AddFormElement(context(), table, u"Field", u"Moment", u"DataType=Date");
  AddFormElement(context(), table, u"Field", u"Shipped", u"DataType=Date;WidthColumn=90");
  AddFormElement(context(), table, u"Field", u"Sum",
                 u"DataType=Number.15.2;Title=Total;ShowTotals=Header;Align=OnNextRow");
  AddFormElement(context(), table, u"Field", u"Qty", u"DataType=Number.10;Kind=Field");
  AddFormElement(context(), table, u"Decoration", u"State",
                 u"Kind=List;Values=New,Done;ColumnVariantsList=V;ColumnTypeFieldEnter=T");
  // The last argument names a field to leave out, so seven children give six rows.
  ValueTable* columns = NewColumnsTable(context(), table, u"UIForMarked");
  // The number of columns is asserted because the rows below are compared by position; a column
  // added to the table has to be added to the expected rows too.
  ASSERT_EQ(columns->ColumnCount(), 11);
  using Row = std::vector<std::string>;
  std::vector<Row> rows;
  for (int64_t i = 0; i < columns->RowCount(); ++i) {
    const ValueTreeRow* row = (*columns->rows)[static_cast<size_t>(i)];
    Row cells;
    for (int64_t c = 0; c < columns->ColumnCount(); ++c) {
      cells.push_back(AStrToUtf8(row->GetS((*columns->Cols)[static_cast<size_t>(c)]->nameKey)));
    }
    rows.push_back(cells);
  }
  // Name, Description, DataType, Format, WidthColumn, Align, ShowTotals, KindField, Values,
  // ColumnVariantsList, ColumnTypeFieldEnter.
  const std::vector<Row> expected = {
      {"Description", "Owner", "", "", "", "", "", "", "", "", ""},
      {"Moment", "Moment", "Date", "", "120", "", "", "", "", "", ""},
      {"Shipped", "Shipped", "Date", "", "90", "", "", "", "", "", ""},
      {"Sum", "Total", "Number.15.2", "ЧЦ=15; ЧДЦ=2", "", "OnNextRow", "Header", "", "", "", ""},
      {"Qty", "Qty", "Number.10", "ЧЦ=10", "", "", "", "", "", "", ""},
      {"State", "State", "", "", "", "", "", "List", "New,Done", "V", "T"},
  };
  EXPECT_EQ(rows, expected);
  DeleteObject1C(columns);
}

// The field writer makes two buttons of its own for Kind=Selection, so the child buttons continue
// at index 2. The count "4" is written between the two groups and already includes the children.
// The Decoration child is neither written nor counted.
TEST_F(FormWriter, FieldChildButtonsFollowTheFieldWritersButtons) {
  BeginFormPage(context(), u"");
  context().CommandsTable->DeleteAllRows();
  ValueTreeRow* field =
      AddFormElement(context(), Root(), u"Field", u"Owner", u"Kind=Selection", u"Catalog", u"");
  AddFormElement(context(), field, u"Button", u"Open", u"Title=Open;Picture=open;ToolTip=Open it;Ref=http://x");
  AddFormElement(context(), field, u"Decoration", u"Note", u"Title=ignored");
  AddFormElement(context(), field, u"Button", u"Clear", u"Title=Clear;Action=ClearOwner");
  const AnswerList answer = WritePage(context());
  auto first = answer.begin();
  while (first != answer.end() && first->first != "g:0:b:0") ++first;
  // The comparison starts at the first button, so the field's own parameters stay out of it. If no
  // button were written, the list would be empty and the comparison would fail.
  const AnswerList buttons(first, answer.end());
  const AnswerList expected = {
      {"g:0:b:0", "..."},     {"g:0:b:0:v", "select:Owner"}, {"g:0:b:1", "Т"},
      {"g:0:b:1:v", "seltype:Owner"}, {"g:0:b", "4"},        {"g:0:b:2", "Open"},
      {"g:0:b:2:v", "Open"},  {"g:0:b:2:i", "open"},         {"g:0:b:2:ht", "Open it"},
      {"g:0:b:2:hr", "http://x"}, {"g:0:b:3", "Clear"},      {"g:0:b:3:v", "ClearOwner"},
  };
  EXPECT_EQ(buttons, expected);
}

TEST_F(FormWriter, PicturesSoundsAndDecorations) {
  struct Case {
    const char16_t* type;
    const char16_t* name;
    const char16_t* properties;
    // The names are written as if the element were "g:0"; the loop moves them one level down. An
    // empty list means that the element writes nothing, as for an image without a Source or a
    // decoration with an empty Title.
    AnswerList expected;
  } cases[] = {
      {u"Image", u"Logo", u"Length=12 kB", {}},
      {u"Image", u"Logo", u"Source=logo.jpg;Length=12 kB",
       {{"g:0:t", "img"}, {"g:0:src", "logo.jpg"}, {"g:0:size", "12 kB"}}},
      {u"Audio", u"Bell", u"Source=bell.ogg;Next=rb-form.php?q=Menu",
       {{"g:0:t", "audio"}, {"g:0:src", "bell.ogg"}, {"g:0:next", "rb-form.php?q=Menu"}}},
      {u"Decoration", u"Note", u"Altitude=4;Title=a\r\nb", {{"g:0", "<font size=4>a<br>b</font>"}}},
      {u"Decoration", u"SomeNote", u"", {{"g:0", "Some note"}}},
      {u"Decoration", u"Note", u"Title=", {}},
      {u"Decoration", u"Note", u"Title=line\nnext", {{"g:0", "line<br>next"}}},
      {u"Decoration", u"Note", u"Title=See <a[Catalog.Goods]>goods &#91#&1&#93#&</a>",
       {{"g:0", "See <a target=\"_blank\" href=\"rb-form.php?q=Catalog.Goods\">goods &#91;1&#93;</a>"}}},
      // Data glued into markup cannot close it early.
      {u"Decoration", u"Note", u"Title=<a[Dir.\"x\" onclick=\"y]>f</a>",
       {{"g:0", "<a target=\"_blank\" href=\"rb-form.php?q=Dir.&quot;x&quot; onclick=&quot;y\">f</a>"}}},
      {u"Decoration", u"Note", u"Altitude=4 onmouseover=x>;Title=t",
       {{"g:0", "<font size=4&#32;onmouseover&#61;x&#62;>t</font>"}}},
      {u"Buttons", u"Old", u"Title=x", {}},
      {u"Filters", u"F", u"Title=x", {}},
      {u"Unknown", u"U", u"Title=x", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(AStrToUtf8(c.type) + " " + AStrToUtf8(c.properties));
    BeginFormPage(context(), u"");
    context().CommandsTable->DeleteAllRows();
    // The element is placed in a Group because Filters and Buttons are treated differently
    // directly under the form. The Group still counts 1 when its child writes nothing.
    ValueTreeRow* group = AddFormElement(context(), Root(), u"Group", u"G", u"");
    AddFormElement(context(), group, c.type, c.name, c.properties);
    AnswerList expected = {{"g:t", "g"}, {"g:c", "1"}, {"b:c", "0"}, {"g:0:t", "g"}, {"g:0:c", "1"}};
    // Dropping the first three characters removes "g:0" and keeps the rest, so "g:0:src" becomes
    // "g:0:0:src" and plain "g:0" becomes "g:0:0".
    for (auto [name, value] : c.expected) expected.emplace_back("g:0:0" + name.substr(3), value);
    EXPECT_EQ(WritePage(context()), expected);
  }
}

TEST_F(FormWriter, FiltersGroupWritesEveryChildAsAField) {
  BeginFormPage(context(), u"");
  ValueTreeRow* filters = AddFormElement(context(), Root(), u"Filters", u"F", u"Grouping=Horizontal");
  AddFormElement(context(), filters, u"Field", u"Login", u"DataType=String;Title=Login");
  AddFormElement(context(), filters, u"Decoration", u"Only", u"Kind=Check;Value=1;Title=Only mine");
  context().AnswerParameters->Clear();
  // The function adds ":f" to the key it is given and returns the number of children written. Even
  // the Decoration is written like a field here, with its Kind giving the code "ch".
  EXPECT_EQ(WriteFiltersGroup(context(), filters, u"g:3"), 2);
  EXPECT_EQ(AnswerValue(context(), "g:3:f:t"), "gg");
  EXPECT_EQ(AnswerValue(context(), "g:3:f:0"), "Login");
  EXPECT_EQ(AnswerValue(context(), "g:3:f:0:n"), "p:Login");
  EXPECT_EQ(AnswerValue(context(), "g:3:f:1"), "Only mine");
  EXPECT_EQ(AnswerValue(context(), "g:3:f:1:t"), "ch");
  EXPECT_EQ(AnswerValue(context(), "g:3:f:1:n"), "p:Only");
  EXPECT_EQ(AnswerValue(context(), "g:3:f:c"), "2");
  // The count has to be the last parameter, after the fields, which a lookup by name would not
  // show.
  EXPECT_EQ(AnswerOf(context()).back(), (std::pair<std::string, std::string>{"g:3:f:c", "2"}));
}

// The arguments after the key are count, type, name, value, label and tooltip. The order of
// writing differs: the label goes first, under the bare key, followed by count, type and name. A
// count of "0" is dropped just as an empty text is.
TEST_F(FormWriter, WriteElementParametersSkipsEmptyValuesAndACountOfZero) {
  WriteElementParameters(context(), u"k", u"0", u"b", u"", u"Go", u"", u"tip");
  WriteElementParameters(context(), u"m", u"3", u"t", u"List", u"", u"Text", u"");
  const AnswerList expected = {{"k:t", "b"}, {"k:v", "Go"}, {"k:ht", "tip"},
                               {"m", "Text"}, {"m:c", "3"}, {"m:t", "t"}, {"m:n", "List"}};
  EXPECT_EQ(AnswerOf(context()), expected);
}

// ---- Cell helpers of the table writer ----

TEST(CellFormat, NumberTypeFormat) {
  // The first number is written after "ЧЦ=" and the second after "ЧДЦ=". A missing second number
  // leaves its part out, while an explicit 0 is kept. The leading "Number." is optional.
  EXPECT_EQ(NumberTypeFormat(u"Number.15.2"), u"ЧЦ=15; ЧДЦ=2");
  EXPECT_EQ(NumberTypeFormat(u"Number.10"), u"ЧЦ=10");
  EXPECT_EQ(NumberTypeFormat(u"Number.10.0"), u"ЧЦ=10; ЧДЦ=0");
  EXPECT_EQ(NumberTypeFormat(u"10.3"), u"ЧЦ=10; ЧДЦ=3");
}

// Zero, the empty string and the empty date show as empty text, as does a cell that was not set.
// The elements of both list types are joined with a line feed, and text keeps its outer blanks.
TEST(CellFormat, CellTextByValueKind) {
  ValueTable* table = NewValueTable(u"Empty,Zero,Blank,NoDate,Lines,Values,When,Count,Text");
  ValueTreeRow* row = AppendTableRow(table);
  ArrayStrings* lines = NewArrayStrings();
  lines->Add(u"one");
  lines->Add(u"two");
  Array* values = NewArray();
  values->AddS(u"a");
  values->AddS(u"b");
  row->SetLByName(u"Zero", 0);
  row->SetLByName(u"Blank", EmptyString);
  row->SetLByName(u"NoDate", EmptyMoment);
  row->SetLByName(u"Lines", ObjectValueOf(lines));
  row->SetLByName(u"Values", ObjectValueOf(values));
  row->SetLByName(u"When", StrToMoment(u"2024-03-05 07:08:09"));
  row->SetLByName(u"Count", 12);
  row->SetSByName(u"Text", u" padded ");
  struct Case {
    const char16_t* column;
    const char16_t* text;
  } cases[] = {
      {u"Empty", u""},         {u"Zero", u""},   {u"Blank", u""},
      {u"NoDate", u""},        {u"Lines", u"one\ntwo"}, {u"Values", u"a\nb"},
      {u"When", u"2024-03-05 07:08:09"}, {u"Count", u"12"}, {u"Text", u" padded "},
      {u"Missing", u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(AStrToUtf8(c.column));
    EXPECT_EQ(FormatCellValue(row, c.column), c.text);
  }
  // A null row gives empty text, the same as a column that does not exist, so a caller need not
  // check for either.
  EXPECT_EQ(FormatCellValue(nullptr, u"Text"), u"");
  DeleteObject1C(table);
  // The two lists are freed here one by one, after the table whose cells refer to them.
  FreeArrayStrings(lines);
  FreeArray(values);
}

// The code is built from left to right: "d" for a document, "g" or "e" for a catalog row, then
// "_del", then "_np". A part is added when its flag is set and its cell is "1". A kind other than
// Catalog and Document writes nothing.
TEST_F(FormWriter, RowPictureCodes) {
  ValueTable* table = Owned(NewValueTable(u"IsFolder,DeletionMark,Posted"));
  // This table lacks DeletionMark and Posted. The code then stops after its first letter, although
  // the flags ask for both parts.
  ValueTable* partial = Owned(NewValueTable(u"IsFolder"));
  auto row = [&](ValueTable* t, const char16_t* folder, const char16_t* deleted, const char16_t* posted) {
    ValueTreeRow* r = AppendTableRow(t);
    r->SetSByName(u"IsFolder", folder);
    r->SetSByName(u"DeletionMark", deleted);
    r->SetSByName(u"Posted", posted);
    return r;
  };
  struct Case {
    const char16_t* kind;
    ValueTreeRow* row;
    // The flags say which cells are looked at. With folder false, a row whose IsFolder is "1"
    // still starts with "e".
    bool folder, deletion, posted;
    const char* code;
  } cases[] = {
      {u"Catalog", row(table, u"0", u"0", u""), true, true, true, "e"},
      {u"Catalog", row(table, u"1", u"1", u""), true, true, true, "g_del"},
      {u"Catalog", row(table, u"1", u"1", u""), false, true, true, "e_del"},
      {u"Catalog", row(table, u"1", u"0", u""), true, false, false, "g"},
      {u"Document", row(table, u"", u"0", u"1"), true, true, true, "d_np"},
      {u"Document", row(table, u"", u"1", u"1"), true, true, true, "d_del_np"},
      {u"Document", row(table, u"", u"1", u"1"), true, true, false, "d_del"},
      {u"Document", row(table, u"", u"1", u"0"), false, false, false, "d"},
      {u"Report", row(table, u"1", u"1", u"1"), true, true, true, "<absent>"},
      // A missing column ends the code where it stands.
      {u"Catalog", row(partial, u"1", u"1", u"1"), true, true, true, "g"},
      {u"Document", row(partial, u"1", u"1", u"1"), true, true, true, "d"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(AStrToUtf8(c.kind) + " " + c.code);
    // A code left from the case before would hide that the Report case writes none, so the answer
    // is emptied each time.
    context().AnswerParameters->Clear();
    WriteRowPictureCode(context(), u"t:1:0:i", c.kind, c.row, c.folder, c.deletion, c.posted);
    EXPECT_EQ(AnswerValue(context(), "t:1:0:i"), c.code);
  }
}

}  // namespace
