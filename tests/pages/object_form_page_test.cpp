// The object page: the request by login and view, the accessible-object filters of the
// rights-limited views, the subordinate and print views with their links, the printed form with
// its file link, and the object's own page with its links by kind.
#include "pages/object_form_page.h"

#include <gtest/gtest.h>

#include "data_pages_support.h"

using namespace kovra;
using kovra::testing::DataCall;
using kovra::testing::DataPagesTest;
using kovra::testing::fakeData;

namespace {

// The one object these tests open. Expected links and rows are built from this constant, so it can
// be changed in one place.
constexpr char16_t kUid[] = u"7c9e6679-7425-40de-944b-e07fc1f90ae7";

class ObjectPage : public DataPagesTest {
 protected:
  // Opens the object in the given view; an empty view is the object's own page. The extra setup
  // runs last, so it can override the identifier and the view.
  AStr Build(const std::u16string& login, AStrView kind, AStrView name, AStrView view,
             AStrView tab = u"3", const std::function<void(TWebContext&)>& setup = nullptr) {
    Prepare(login, kind, name, tab, [&](TWebContext& c) {
      c.CurrentUniqueIdentifier = kUid;
      c.CurrrentView = view;
      // Most callers pass no setup, and calling an empty std::function would throw.
      if (setup) setup(c);
    });
    return BuildObjectFormPage(context());
  }
  // The row number of the tab's link row of the property.
  std::string LinkRow(AStrView tab, AStrView property) {
    // The index is the last part of a row reference: row n of tab 8 is written as rt.8.n. A
    // missing row gives "<absent>", which fails the comparison without a null pointer being read.
    const ValueTreeRow* row =
        FindPropertyRow(context().GetTabPropertiesTable(kSession, tab), property);
    return row == nullptr ? "<absent>" : std::to_string(row->index);
  }
};

TEST_F(ObjectPage, AccessibleObjectFiltersOfTheRightsLimitedViews) {
  const struct {
    const char16_t* login;
    const char16_t* view;
    // A rights filter has no property name, so its text begins with " = ". Each one names a list
    // the login may see: for Motions, Wes gets one information register and one accumulation
    // register. The administrator is not limited and gets none, and neither do the views that are
    // not rights-limited.
    const char* filters;
  } cases[] = {
      {u"Wes", u"ChildItems", " = 1 Catalog Goods |"},
      {u"Wes", u"ChildInformations", " = 1 InformationRegister Prices |"},
      {u"Wes", u"Motions", " = 1 InformationRegister Prices | = 1 AccumulationRegister Stock |"},
      {u"Wes", u"Subordination", ""},
      {u"Wes", u"Print", ""},
      {u"Wes", u"", ""},
      {u"Administrator", u"ChildItems", ""},
      {u"Administrator", u"Motions", ""},
  };
  for (const auto& c : cases) {
    // Every case opens the same object, so an old call left in the record could be taken for the
    // new one.
    fakeData.calls.clear();
    Build(c.login, u"Catalog", u"Goods", c.view);
    const DataCall* call = LastCall("Catalog.Goods");
    ASSERT_NE(call, nullptr);
    EXPECT_EQ(call->filters, c.filters) << AStrToUtf8(c.login) << " " << AStrToUtf8(c.view);
  }
}

TEST_F(ObjectPage, RequestAndTablePropertiesByLoginAndKind) {
  const struct {
    const char16_t* login;
    const char16_t* kind;
    const char16_t* name;
    const char* marks;       // in the request
    const char* properties;  // of the table
  } cases[] = {
      {u"Wes", u"Catalog", u"Goods", "ColumnNameForMarked=UIForMarked;",
       "WidthColumn=0;WithoutMarked=1;ColumnNameForMarked=UIForMarked"},
      {u"Rita", u"Catalog", u"Goods", "", "WidthColumn=0;WithoutMarked=1"},
      {u"Rita", u"Constant", u"Rate", "", "WidthColumn=0;WithoutMarked=1;WithoutHeader=1"},
  };
  for (const auto& c : cases) {
    fakeData.calls.clear();
    Build(c.login, c.kind, c.name, u"");
    const DataCall* call = LastCall(AStrToUtf8(AStr(c.kind) + u"." + c.name));
    ASSERT_NE(call, nullptr);
    // The marks entry is the only part that differs by login; it stands at the end, so a reader's
    // request simply stops after the identifier.
    EXPECT_EQ(call->request, "CountRowsPerOnePieceData=100;CurrentTab=3;CurrrentView=;"
                             "TableName=Table;UI=" + AStrToUtf8(kUid) + ";" + c.marks);
    // Unlike the list page, the object page names no columns and shows those the data side
    // returns.
    EXPECT_EQ(call->columns, "");
    EXPECT_EQ(Elements(), "Table Table [" + std::string(c.properties) + "]\n");
    EXPECT_EQ(context().ObjectFormMode, 1);
  }
}

TEST_F(ObjectPage, OwnPageLinksByKind) {
  fakeData.presentation = u"Pen";
  // Prepare is called on its own first, because the tab's property table must exist before a row
  // can be put into it. Build then prepares the same tab 3 and finds the row there.
  Prepare(u"Wes", u"Catalog", u"Goods", u"3");
  SetTabProperty(context().CurrentTabProperties, u"q", u"rt.2.4", u"", u"", u"");
  const std::string object = "Catalog.Goods." + AStrToUtf8(kUid);
  EXPECT_EQ(AStrToUtf8(Build(u"Wes", u"Catalog", u"Goods", u"")), "Catalog - Goods - Pen");
  // The reference kept under q, rt.2.4, is handed on as the owner filter of the subordinate lists.
  // The List link carries no identifier, as it leads to the whole list.
  EXPECT_EQ(LinkRows(), "q=Catalog.Goods|List\n"
                        "q=" + object + "&view=ChildItems&rt:filter_Owner=rt.2.4|Subordinates\n"
                        "q=" + object + "&view=ChildInformations|Informations\n");
  EXPECT_EQ(BuiltLines("img"), "img=e\n");

  const std::string sale = "Document.Sale." + AStrToUtf8(kUid);
  Build(u"Wes", u"Document", u"Sale", u"", u"4");
  // Tab 4 has no q row, so the recorder filter in the Motions link is left empty.
  EXPECT_EQ(LinkRows(), "q=Document.Sale|List\n"
                        "q=" + sale + "&view=Motions&rt:filter_Recorder=|RegisterRecords\n"
                        "q=" + sale + "&view=Subordination|Subordination\n"
                        "q=" + sale + "&view=Print|Print\n");
  Build(u"Wes", u"InformationRegister", u"Prices", u"", u"5");
  EXPECT_EQ(LinkRows(), "q=InformationRegister.Prices|List\n");
}

TEST_F(ObjectPage, SubordinateViewsLinkToTheListsFilteredByThisObject) {
  fakeData.presentation = u"Pen";
  fakeData.columns = u"Type,Name,Presentation";
  // The cells follow the order of the columns above. The markup and square brackets in the
  // presentations are there to check escaping.
  fakeData.rows = {{u"InformationRegister", u"Prices", u"Prices <b>"},
                   {u"Catalog", u"Parts", u"Parts [x]"}};
  const struct {
    const char16_t* view;
    const char* property;
    const char* answer;
  } cases[] = {
      {u"ChildItems", "filter_Owner", "Subordinate elements for Catalog - Goods - Pen"},
      {u"ChildInformations", "filter_Owner", "Subordinate information for Catalog - Goods - Pen"},
      {u"Motions", "filter_Recorder", "RegisterRecords for Catalog - Goods - Pen"},
      {u"Subordination", "filter_Owner", "Subordination for Catalog - Goods - Pen"},
  };
  for (const auto& c : cases) {
    const AStr answer = Build(u"Administrator", u"Catalog", u"Goods", c.view, u"8");
    EXPECT_EQ(AStrToUtf8(answer), c.answer);
    // The row number is looked up after the build, since it depends on the rows tab 8 already
    // holds from earlier cases.
    const std::string n = LinkRow(u"8", Utf8ToAStr(c.property));
    // The filter row refers to the opened object, not to the linked list: its reference is kUid
    // and its kind Catalog.
    EXPECT_EQ(TabRow(u"8", Utf8ToAStr(c.property)), "-|" + AStrToUtf8(kUid) + "|Catalog|");
    const std::string ref = std::string("&rt:") + c.property + "=rt.8." + n;
    // Type and Name of a row form the link target, followed by the filter reference. Square
    // brackets are escaped as well as angle ones, because the page's link notation "<a[...]>" uses
    // both.
    EXPECT_EQ(PageColumn(u"Table", u"Presentation"),
              "<a[InformationRegister.Prices" + ref + "]>Prices &lt;b&gt;</a>\n"
              "<a[Catalog.Parts" + ref + "]>Parts &#91;x&#93;</a>\n");
    // Without internal names only the links stay.
    EXPECT_EQ(ColumnNames(PageTable(u"Table")), "UIForMarked,Presentation");
  }
  // With internal names switched on, the Type and Name columns from which the links were made stay
  // visible.
  Build(u"Administrator", u"Catalog", u"Goods", u"ChildItems", u"8",
        [](TWebContext& c) { c.ShowNames = 1; });
  EXPECT_EQ(ColumnNames(PageTable(u"Table")), "UIForMarked,Type,Name,Presentation");
}

TEST_F(ObjectPage, PrintFormsAndThePrintedFile) {
  fakeData.columns = u"NameLayout,Presentation";
  fakeData.rows = {{u"Invoice", u"Invoice"}, {u"WayBill", u"Way bill"}};
  Build(u"Rita", u"Document", u"Sale", u"Print", u"9");
  // Must follow the build, which is what puts the owner row into the tab.
  const std::string ref = "rt.9." + LinkRow(u"9", u"filter_Owner");
  // The links reach the object through the row reference instead of its identifier, and NameLayout
  // goes into Template. That column is then dropped from the table.
  EXPECT_EQ(PageColumn(u"Table", u"Presentation"),
            "<a[" + ref + "&view=Print&Template=Invoice]>Invoice</a>\n"
            "<a[" + ref + "&view=Print&Template=WayBill]>Way bill</a>\n");
  EXPECT_EQ(ColumnNames(PageTable(u"Table")), "Presentation");
  EXPECT_EQ(Elements(), "Table Table [WidthColumn=0;WithoutMarked=1;WithoutHeader=1]\n");
  EXPECT_EQ(AStrToUtf8(context().PageTitle), "Print");

  // A template named: the printed file as a link and inside the page, no table. A quote in the
  // file's name cannot end the attributes it goes into.
  fakeData.columns = u"BaseName,Extension,PathToFile";
  // The base name holds quotes that would end the href and start an attribute of its own if they
  // were written out as they are.
  fakeData.rows = {{u"inv\" onload=\"x", u"pdf", u"/srv/out/inv.pdf"}};
  fakeData.calls.clear();
  Build(u"Rita", u"Document", u"Sale", u"Print", u"9", [](TWebContext& c) {
    // The value comes first and the key second: this sets Template to WayBill, which the request
    // carries as LayoutNamePrintForm.
    c.QuestionParameters->Add(u"WayBill", u"Template");
  });
  EXPECT_NE(LastCall("Document.Sale")->request.find("LayoutNamePrintForm=WayBill;"),
            std::string::npos);
  // The address is "fs/", the escaped base name, a dot and the extension; the folder of the file
  // does not appear in it.
  const std::string href = "fs/inv&quot; onload=&quot;x.pdf";
  EXPECT_EQ(Elements(),
            "Decoration Decoration2 [Title=<a target=\"_blank\" href=\"" + href +
                "\">Download printable form</a>]\n"
            "Decoration Decoration3 [Title=<embed src=\"" + href +
                "\" width=\"800\" height=\"800\" type=\"application/pdf\"/>]\n");
  EXPECT_EQ(AStrToUtf8(context().PageTitle), "Way bill");
  // Stops the test if the count is wrong, as the first entry is read next. The full path is kept
  // here, on the server side of the answer.
  ASSERT_EQ(context().AnswerFiles->Count(), 1);
  EXPECT_EQ(AStrToUtf8(context().AnswerFiles->values[0]), "/srv/out/inv.pdf");

  // A template that produced nothing: neither file nor table.
  fakeData.rows.clear();
  // Only the rows are removed, so the data side returns the file columns with nothing in them. The
  // title then falls back to "Print" even though a template was named.
  Build(u"Rita", u"Document", u"Sale", u"Print", u"9", [](TWebContext& c) {
    c.QuestionParameters->Add(u"WayBill", u"Template");
  });
  EXPECT_EQ(Elements(), "");
  EXPECT_EQ(AStrToUtf8(context().PageTitle), "Print");
}

TEST_F(ObjectPage, ErrorOfTheDataSideAndAQuestionThroughTheDispatcher) {
  fakeData.error = u"Object not found";
  fakeData.presentation = u"Pen";
  Answer(As(u"Administrator", {{u"q", u"Catalog.Goods." + AStr(kUid)}}));
  // An error does not replace the page: the title is still built and the error comes in a line of
  // its own.
  EXPECT_EQ(Text(), "Catalog - Goods - Pen");
  EXPECT_EQ(Value("e:0"), "Object not found");
  EXPECT_EQ(Value("img"), "e");

  // A named constant is answered by the object page: one property list without a header.
  fakeData.error.clear();
  fakeData.presentation = u"Exchange rate";
  fakeData.columns = u"Property,Value";
  fakeData.rows = {{u"Rate", u"1.5"}};
  // Two parts without an identifier are enough for a constant, whereas "Catalog.Goods" in this
  // form opens a list.
  Answer(As(u"Administrator", {{u"q", u"Constant.Rate"}}));
  EXPECT_EQ(Text(), "Constant - Rate - Exchange rate");
  EXPECT_EQ(Elements(), "Table Table [WidthColumn=0;WithoutMarked=1;"
                        "ColumnNameForMarked=UIForMarked;WithoutHeader=1]\n");
  // The last number of the key is the column: 0 holds the property, 1 its value.
  EXPECT_EQ(Value("g:0:0:0"), "Rate");
  EXPECT_EQ(Value("g:0:0:1"), "1.5");
}

}  // namespace
