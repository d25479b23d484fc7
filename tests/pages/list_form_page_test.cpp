// The list page: what it asks the data side and what it shows, by login, kind and choice; its
// filters taken over or made; the piece state; the checks of the posted sort and piece number;
// the settings file made by the first list and read by the next.
#include "pages/list_form_page.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "data_pages_support.h"
#include "pages/form_settings.h"
#include "web/page_helpers.h"

using namespace kovra;
using kovra::testing::DataCall;
using kovra::testing::DataPagesTest;
using kovra::testing::fakeData;

namespace {

// Fixture for the list page tests. The data side is replaced by fakeData, which both supplies the
// answers and records each request, so a test sets fakeData first, builds the page, and then reads
// LastCall and the page.
class ListPage : public DataPagesTest {
 protected:
  void SetUp() override {
    DataPagesTest::SetUp();
    // The first and last text of a row decide its use. Rows starting with "1" become the requested
    // columns (Description, Code), and rows ending with "Equal" become filter fields (Parent,
    // Date). Store has neither, so it shows up only in the link test, which asks for every
    // attribute.
    fakeData.settings[u"Catalog.Goods"] = {
        {u"1", u"Description", u"String", u"Description", u""},
        {u"1", u"Code", u"String", u"Code", u""},
        {u"", u"Parent", u"Catalog.Goods", u"Group", u"Equal"},
        {u"", u"Store", u"Catalog.Stores", u"Store", u""},
        {u"", u"Date", u"Period", u"Date", u"Equal"}};
    fakeData.settings[u"Enum.Colours"] = {{u"1", u"Name", u"String", u"Name", u""}};
    fakeData.presentation = u"Goods list";
    // Total and piece size as the fake data side reports them. After a build they come back from
    // the tab as pda:List and pds:List, and the total is sent again in the next request.
    fakeData.total = 250;
    fakeData.piece = 100;
  }
  // Calls the page builder directly after Prepare, without going through a posted question as
  // Answer does. The setup function changes the context before the page is built.
  AStr Build(const std::u16string& login, AStrView kind, AStrView name, AStrView tab,
             const std::function<void(TWebContext&)>& setup = nullptr) {
    Prepare(login, kind, name, tab, setup);
    return BuildListFormPage(context());
  }
  // The default of the Date filter is the current day, so the expected text has to be computed at
  // run time.
  std::string Today() { return AStrToUtf8(TodayText()); }
};

TEST_F(ListPage, RequestAndPageByLoginKindAndChoice) {
  struct Case {
    const char* what;
    const char16_t* login;
    const char16_t* kind;
    const char16_t* name;
    int choice;                 // FormListAsChoice
    const char16_t* choosing;   // NamePropertiesLikeSelection
    bool marks;                 // the request asks for the marks column
    const char* properties;     // of the table List
    const char* commands;
    std::string filters;        // what the data side received
    const char* fields;         // the filter fields shown
  };
  const std::string today = Today();
  // Filters are recorded as property, " = ", value, kind, name and reference, each filter closed
  // by "|". A period has neither name nor reference, which leaves the two spaces before the bar.
  const std::string date = "Date = " + today + " Period  |";
  // Choosing adds an IsFolder filter: 0 when a store is chosen, 1 when the parent is, since a
  // parent has to be a folder. In the latter case the Parent field is dropped as well. A reader
  // gets the marks column only while choosing, and enums get neither filters nor OnePart nor the
  // Forms command.
  const Case cases[] = {
      {"writer", u"Wes", u"Catalog", u"Goods", 0, u"", true,
       "WidthColumn=0;OnePart=1;ColumnNameForMarked=UIForMarked", "Update,Checked,Forms",
       date, "filter_Parent,filter_Date"},
      {"reader", u"Rita", u"Catalog", u"Goods", 0, u"", false, "WidthColumn=0;OnePart=1",
       "Update,Forms", date, "filter_Parent,filter_Date"},
      {"reader choosing a store", u"Rita", u"Catalog", u"Goods", 1, u"Store", true,
       "WidthColumn=0;OnePart=1;ColumnNameForMarked=UIForMarked", "Select,Cancel,Forms",
       date + "IsFolder = 0 Number 1 |", "filter_Parent,filter_Date"},
      {"choosing the parent", u"Wes", u"Catalog", u"Goods", 1, u"Parent", true,
       "WidthColumn=0;OnePart=1;ColumnNameForMarked=UIForMarked", "Select,Cancel,Forms",
       date + "IsFolder = 1 Number 1 |", "filter_Date"},
      {"enum", u"Wes", u"Enum", u"Colours", 0, u"", false, "WidthColumn=0", "Update,Checked", "",
       ""},
      {"enum for choice", u"Rita", u"Enum", u"Colours", 1, u"Colour", true,
       "WidthColumn=0;ColumnNameForMarked=UIForMarked", "Select,Cancel", "", ""},
  };
  // Each case gets a tab of its own, 11 to 16, because a tab keeps its filter properties and a
  // reused one would bring them into the next case.
  int tab = 10;
  for (const Case& c : cases) {
    // Several cases ask for the same list, so without clearing, LastCall could find the request of
    // an earlier case and hide a missing one.
    fakeData.calls.clear();
    const AStr tabId = IntToAStr(++tab);
    const AStr answer = Build(c.login, c.kind, c.name, tabId, [&](TWebContext& context) {
      context.FormListAsChoice = c.choice;
      context.NamePropertiesLikeSelection = c.choosing;
      if (c.choice == 1) context.ReadOnly = 1;  // a chooser is read-only
    });
    const std::string list = AStrToUtf8(AStr(c.kind) + u"." + c.name);
    const DataCall* call = LastCall(list);
    ASSERT_NE(call, nullptr) << c.what;
    // Comparing the search result with the flag checks both directions: the entry must be there
    // when expected and missing when not.
    EXPECT_EQ(call->request.find("ColumnNameForMarked=UIForMarked;") != std::string::npos,
              c.marks)
        << c.what;
    EXPECT_EQ(call->filters, c.filters) << c.what;
    EXPECT_TRUE(call->tab) << c.what;
    EXPECT_EQ(CommandNames(), c.commands) << c.what;
    const std::string elements = Elements();
    // The closing bracket and line end are part of the searched text, so an extra property fails
    // too; "WidthColumn=0" alone would also match the longer lists.
    EXPECT_NE(elements.find("Table List [" + std::string(c.properties) + "]\n"),
              std::string::npos)
        << c.what << "\n" << elements;
    std::string fields;
    // The names are collected in the order of this loop, not of the page. When the parent is
    // chosen only the date is found, giving "filter_Date" without a comma.
    for (const char* field : {"filter_Parent", "filter_Date"}) {
      if (elements.find(std::string("Field ") + field + " ") != std::string::npos) {
        fields += (fields.empty() ? "" : ",") + std::string(field);
      }
    }
    EXPECT_EQ(fields, c.fields) << c.what;
    // The fake has one presentation for all lists, so an enum is expected as "Enum - Goods list".
    EXPECT_EQ(AStrToUtf8(answer), AStrToUtf8(AStr(c.kind)) + " - Goods list") << c.what;
  }
}

TEST_F(ListPage, RequestKeysColumnsAndTheWholePage) {
  fakeData.comment = u"Only goods in stock";
  fakeData.error = u"Rows were cut";
  const AStr answer = Build(u"Wes", u"Catalog", u"Goods", u"5", [](TWebContext& c) {
    c.ShowNames = 1;
    c.CountRowsPerOnePieceData = 100;
  });
  const DataCall* call = LastCall("Catalog.Goods");
  ASSERT_NE(call, nullptr);
  // The whole request is compared, so the order of the keys counts as well. The total and piece
  // number are empty because tab 5 has no earlier answer to take them from.
  EXPECT_EQ(call->request,
            "CurrentTab=5;CurrentFilterByString=;CountRowsPerOnePieceData=100;CurrentSorting=;"
            "TotalRowsInData=;CurrentPartData=;ColumnNameForMarked=UIForMarked;ShowNames=1;");
  EXPECT_EQ(call->columns, "Description,Code");
  EXPECT_EQ(AStrToUtf8(answer), "Catalog - Goods list");
  EXPECT_EQ(Elements(),
            "Group GroupFilters [Grouping=Horizontal]\n"
            "Field filter_Parent [WidthColumn=25;Title=Group]\n"
            "Field filter_Date [WidthColumn=25;Title=Date]\n"
            "Group StringSearch [Grouping=Horizontal]\n"
            "Field findstr [WidthColumn=50;Title=String search]\n"
            "Button Find [Action=Update]\n"
            "Decoration Comment [Title=Only goods in stock]\n"
            "Table List [WidthColumn=0;OnePart=1;ColumnNameForMarked=UIForMarked]\n");
  // The table has one column more than was requested by name: the marks column comes first, ahead
  // of Description and Code.
  EXPECT_EQ(ColumnNames(PageTable(u"List")), "UIForMarked,Description,Code");
  EXPECT_EQ(ErrorRows(), "Rows were cut\n");
  EXPECT_EQ(LinkRows(), "q=Cf.Catalog.Goods&page=Attributs|Structure\n");
  EXPECT_EQ(BuiltLines("img"), "img=Catalogs\n");
  // The data side's counts are kept in the tab as decimal texts, with the sort they belong to.
  EXPECT_EQ(TabRow(u"5", u"pda:List"), "250|||");
  EXPECT_EQ(TabRow(u"5", u"pds:List"), "100|||");
  // The new filter properties: today for the period, the kind for a reference.
  EXPECT_EQ(TabRow(u"5", u"filter_Date"), Today() + "||Period|");
  // The reference filter gets a row with its kind but no value. Such an empty row is not sent as a
  // filter, which is why the first test sees only Date in the filters.
  EXPECT_EQ(TabRow(u"5", u"filter_Parent"), "||Catalog|");

  // A data side that gives no columns: no list table, filters and search still there.
  fakeData.settings.clear();
  // The comment has to go too, or its decoration would still stand among the elements.
  fakeData.comment.clear();
  Build(u"Rita", u"Catalog", u"Empty", u"6");
  EXPECT_EQ(Elements(),
            "Group StringSearch [Grouping=Horizontal]\n"
            "Field findstr [WidthColumn=50;Title=String search]\n"
            "Button Find [Action=Update]\n");
}

TEST_F(ListPage, FiltersTakenOverFromTheLoginOrMadeByDefault) {
  // A filter value kept login-wide is taken over by a new tab, with its reference.
  ValueTable* loginWide = nullptr;
  Build(u"Wes", u"Catalog", u"Goods", u"1");
  // Empty session and empty tab select the table that belongs to the login as a whole; the build
  // before it provides the context this is read from.
  loginWide = context().GetTabPropertiesTable(u"", u"");
  SetTabPropertyRow(loginWide, u"filter_Parent", u"Tools", u"uid-7", u"Catalog", u"Goods", u"");
  SetTabPropertyRow(loginWide, u"filter_Date", u"2025", u"", u"Period", u"", u"");
  fakeData.calls.clear();
  Build(u"Wes", u"Catalog", u"Goods", u"2");
  // The kept 2025 wins over the default of today, so defaults fill only what the login has not
  // kept.
  EXPECT_EQ(LastCall("Catalog.Goods")->filters,
            "Parent = Tools Catalog Goods uid-7|Date = 2025 Period  |");
  EXPECT_EQ(TabRow(u"2", u"filter_Parent"), "Tools|uid-7|Catalog|");

  // In recorder mode nothing is taken over and no default is made; the fields still show.
  ValueTable* tab = context().GetTabPropertiesTable(kSession, u"3");
  // The recorder row must be in the tab before the page is built, since its presence is what
  // switches the mode.
  SetTabPropertyRow(tab, u"filter_Recorder", u"-", u"doc-1", u"Document", u"Sale", u"");
  fakeData.calls.clear();
  Build(u"Wes", u"Catalog", u"Goods", u"3");
  EXPECT_EQ(LastCall("Catalog.Goods")->filters, "");
  // "<absent>" means no row at all, unlike the row with an empty value that tab 5 got for Parent.
  EXPECT_EQ(TabRow(u"3", u"filter_Date"), "<absent>");
  EXPECT_EQ(TabRow(u"3", u"filter_Parent"), "<absent>");
  EXPECT_NE(Elements().find("Field filter_Date "), std::string::npos);

  // The link test shows every attribute and makes no property.
  fakeData.calls.clear();
  Build(u"Administrator", u"Catalog", u"Goods", u"4",
        [](TWebContext& c) { c.TestAllLinksMode = 1; });
  EXPECT_EQ(LastCall("Catalog.Goods")->columns, "Description,Code,Parent,Store,Date");
  EXPECT_EQ(TabRow(u"4", u"filter_Date"), "<absent>");
}

// All steps share tab 7 and each relies on what the one before left there, so their order can not
// be changed.
TEST_F(ListPage, PieceStateIsResetBySortAndChangedValuesOnly) {
  Build(u"Wes", u"Catalog", u"Goods", u"7");
  ValueTable* tab = context().GetTabPropertiesTable(kSession, u"7");
  SetTabProperty(tab, u"pdn:List", u"2", u"", u"", u"");
  // Cuts the three piece entries out of the request. The end is found by the marks entry that
  // follows them, so this works for a login that gets the marks column, as Wes does.
  const auto sent = [this](const std::function<void(TWebContext&)>& setup) {
    fakeData.calls.clear();
    Build(u"Wes", u"Catalog", u"Goods", u"7", setup);
    const std::string& request = LastCall("Catalog.Goods")->request;
    const size_t from = request.find("CurrentSorting=");
    return request.substr(from, request.find(";ColumnNameForMarked") - from);
  };
  EXPECT_EQ(sent(nullptr), "CurrentSorting=;TotalRowsInData=250;CurrentPartData=2");
  // Changed values may alter the number of rows, so the kept total is not sent, while the piece
  // number stays 2.
  EXPECT_EQ(sent([](TWebContext& c) { c.TabDataChanged = 1; }),
            "CurrentSorting=;TotalRowsInData=;CurrentPartData=2");
  EXPECT_EQ(sent([](TWebContext& c) { c.SortText = u"Code-"; }),
            "CurrentSorting=Code-;TotalRowsInData=;CurrentPartData=2");
  EXPECT_EQ(TabRow(u"7", u"pdsort:List"), "Code-|||");
  // The same sort again is no change: the total was counted under "Code-" and is sent once more.
  EXPECT_EQ(sent([](TWebContext& c) { c.SortText = u"Code-"; }),
            "CurrentSorting=Code-;TotalRowsInData=250;CurrentPartData=2");
  // A sort naming no requested column is not sent, and counts as a change of sort.
  EXPECT_EQ(sent([](TWebContext& c) { c.SortText = u"Secret+"; }),
            "CurrentSorting=;TotalRowsInData=;CurrentPartData=2");
  // A posted piece number that is no usable number is sent as 0.
  SetTabProperty(tab, u"pdn:List", u"1e3", u"", u"", u"");
  // The 0 appears as an empty text in the request. The total is back because the sort was already
  // empty in the question before.
  EXPECT_EQ(sent(nullptr), "CurrentSorting=;TotalRowsInData=250;CurrentPartData=");
}

TEST(ListPageChecks, SortAndPieceNumberFromTheQuestion) {
  Array* columns = NewArray();
  columns->AddS(u"Description");
  columns->AddS(u"Code");
  // A sort is a requested column name with at most one sign after it, and is passed on unchanged.
  // Taking one sign off "Code--" leaves "Code-", which is no column; "-" leaves an empty name.
  const struct {
    const char16_t* sort;
    const char16_t* sent;
  } sorts[] = {{u"Code", u"Code"},      {u"Code+", u"Code+"},   {u"Code-", u"Code-"},
               {u"Code--", u""},        {u"Price", u""},        {u"-", u""},
               {u"Code DESC", u""},     {u"", u""},             {u"Description-", u"Description-"}};
  for (const auto& s : sorts) {
    EXPECT_EQ(AStrToUtf8(CheckedSortText(s.sort, columns)), AStrToUtf8(s.sent))
        << AStrToUtf8(s.sort);
  }
  FreeArray(columns);

  const struct {
    const char16_t* text;
    // Rows per piece. The number times this must fit in 64 bits: 92233720368547758 * 100 =
    // 9223372036854775800 is still below the limit 9223372036854775807, while one more gives
    // 9223372036854775900 and is sent as 0.
    int64_t piece;
    int64_t sent;
  } numbers[] = {{u"0", 100, 0},  {u"3", 100, 3},   {u"", 100, 0},    {u"-1", 100, 0},
                 {u"+2", 100, 0}, {u"2 ", 100, 0},  {u"x", 100, 0},   {u"92233720368547759", 100, 0},
                 {u"92233720368547758", 100, 92233720368547758},     {u"92233720368547", 100, 92233720368547},
                 {u"99999999999999999999", 1, 0}};
  for (const auto& n : numbers) {
    EXPECT_EQ(CheckedPieceNumber(n.text, n.piece), n.sent) << AStrToUtf8(n.text);
  }
}

TEST_F(ListPage, FirstListMakesTheSettingsFileAndTheNextReadsIt) {
  Answer(As(u"Administrator", {{u"q", u"Catalog.Goods"}}));
  EXPECT_EQ(Text(), "Catalog - Goods list");
  const auto file = std::filesystem::path(AStrToUtf8(folder_.Path(
      "settings/Logins/Administrator/Forms/Catalog.Goods.FormList.sft")));
  ASSERT_TRUE(std::filesystem::exists(file));
  EXPECT_EQ(LastCall("Catalog.Goods")->columns, "Description,Code");

  // The login hides the code in its file; the next question shows the list without it.
  ValueTable* settings = LoadFormSettings(context(), context().LoginRow, u"Catalog", u"Goods",
                                          u"FormList", false);
  // An empty Visible has the same effect as the empty first text in the fake settings: the column
  // is not requested.
  FindRowByText(settings, u"Name", u"Code")->SetSByName(u"Visible", u"");
  ASSERT_EQ(SaveFormSettings(context(), context().LoginRow, u"Catalog", u"Goods", u"FormList",
                             settings),
            1);
  DeleteObject1C(settings);
  Answer(As(u"Administrator", {{u"q", u"Catalog.Goods"}}));
  // The fake data side still offers Code as visible, so its absence shows that the columns came
  // from the file.
  EXPECT_EQ(LastCall("Catalog.Goods")->columns, "Description");
}

TEST_F(ListPage, ObjectNameThatCouldLeaveTheFolderGivesOneErrorLineAndNoFile) {
  // The fake must know this name, so that the page has a visible column to request although no
  // file can be written.
  fakeData.settings[u"Catalog.a/../../b"] = {{u"1", u"Description", u"String", u"Description", u""}};
  Build(u"Wes", u"Catalog", u"a/../../b", u"9");
  EXPECT_EQ(ErrorRows(), "The name can not be used in a file path - Catalog.a/../../b.FormList\n");
  // The refusal comes before anything is created: even the Forms folder of the login is missing.
  EXPECT_FALSE(folder_.Exists("settings/Logins/Wes/Forms"));
  EXPECT_FALSE(folder_.Exists("settings/b.FormList.sft"));
  // The refused file does not stop the list, which is still requested with the settings of the
  // data side.
  EXPECT_EQ(LastCall("Catalog.a/../../b")->columns, "Description");
}

}  // namespace
