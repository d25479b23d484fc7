// The constants page: the names asked for by login and search, the rows shown (links, long
// values wrapped as escaped text, empty values hidden on request), and a login that may see no
// constant.
#include "pages/constants_page.h"

#include <gtest/gtest.h>

#include "data_pages_support.h"

using namespace kovra;
using kovra::testing::DataCall;
using kovra::testing::DataPagesTest;
using kovra::testing::fakeData;

namespace {

class ConstantsPage : public DataPagesTest {
 protected:
  void SetUp() override {
    DataPagesTest::SetUp();
    ValueTable* constants = AddKind(u"Constant", u"Constants");
    AddObject(constants, u"Constant", u"Rate", u"Exchange rate");
    AddObject(constants, u"Constant", u"Currency", u"");
    CountObjects();
  }
  AStr Build(const std::u16string& login, AStrView search,
             const std::function<void(TWebContext&)>& setup = nullptr) {
    Prepare(login, u"Constant", u"", u"2", [&](TWebContext& c) {
      SetTabProperty(c.CurrentTabProperties, u"findstr", search, u"", u"", u"");
      if (setup) setup(c);
    });
    return BuildConstantsPage(context());
  }
};

TEST_F(ConstantsPage, NamesAskedForByLoginAndSearch) {
  const struct {
    const char16_t* login;
    const char16_t* search;
    const char* names;  // "<none>" when nothing is asked
  } cases[] = {
      {u"Administrator", u"", ""},      {u"Administrator", u"zzz", ""},
      {u"Wes", u"", "Rate"},            {u"Wes", u"rate", "Rate"},
      {u"Wes", u"exchange", "Rate"},    {u"Wes", u"Rate", "Rate"},
      {u"Wes", u"RATE", "<none>"},      {u"Wes", u"Exchange Rate", "<none>"},
      {u"Rita", u"", "<none>"},
  };
  for (const auto& c : cases) {
    fakeData.calls.clear();
    const AStr answer = Build(c.login, c.search);
    const std::string what = AStrToUtf8(c.login) + " '" + AStrToUtf8(c.search) + "'";
    EXPECT_EQ(AStrToUtf8(answer), "Constants (all available)") << what;
    const DataCall* call = LastCall("Constant.");
    if (std::string(c.names) == "<none>") {
      EXPECT_EQ(call, nullptr) << what;
      EXPECT_EQ(Elements(),
                "Group StringSearch [Grouping=Horizontal]\n"
                "Field findstr [WidthColumn=50;Title=String search]\n"
                "Button Find [Action=Update]\n")
          << what;
      EXPECT_EQ(CommandNames(), "Update") << what;
      continue;
    }
    ASSERT_NE(call, nullptr) << what;
    EXPECT_EQ(call->request.substr(0, call->request.find(";CurrentTab")),
              "Names=" + std::string(c.names))
        << what;
    EXPECT_EQ(call->columns, "Name,Value,Presentation,Comment") << what;
    EXPECT_NE(Elements().find("Table List [WithoutMarked=1]\n"), std::string::npos) << what;
    EXPECT_EQ(CommandNames(), "Update,ViewOnlyCount") << what;
  }
  EXPECT_EQ(BuiltLines("q"), "q=Constant\n");
  EXPECT_EQ(AStrToUtf8(context().PageTitle), "Constants");
}

TEST_F(ConstantsPage, RowsAreLinksAndLongListsWrapAsText) {
  const AStr thirty = u"aaaaaaaaa,bbbbbbbbb,ccccccccc,";    // 30 characters
  const AStr longer = u"<b>aaaaaa,bbbbbbbbb,ccccccccc,d";  // 31 characters
  fakeData.rows = {{u"Rate", thirty, u"Exchange <rate>", u""},
                   {u"Currency", longer, u"Currency", u""},
                   {u"Empty", u"", u"Nothing", u""}};
  Build(u"Administrator", u"");
  EXPECT_EQ(PageColumn(u"List", u"Presentation"),
            "<a[Constant.Rate]>Exchange &lt;rate&gt;</a>\n"
            "<a[Constant.Currency]>Currency</a>\n"
            "<a[Constant.Empty]>Nothing</a>\n");
  EXPECT_EQ(PageColumn(u"List", u"Value"),
            AStrToUtf8(thirty) + "\n"
            "&lt;b&gt;aaaaaa,<br>bbbbbbbbb,<br>ccccccccc,<br>d\n"
            "\n");

  // Only the filled values when asked.
  Build(u"Administrator", u"", [](TWebContext& c) { c.CurrentActions = u"ViewOnlyCount"; });
  EXPECT_EQ(PageColumn(u"List", u"Name"), "Rate\nCurrency\n");
}

TEST_F(ConstantsPage, ErrorOfTheDataSideThroughTheDispatcher) {
  fakeData.error = u"Constants are not readable";
  Answer(As(u"Administrator", {{u"q", u"Constant"}}));
  EXPECT_EQ(Text(), "Constants (all available)");
  EXPECT_EQ(Value("e:0"), "Constants are not readable");
  EXPECT_EQ(Value("q"), "Constant");
  EXPECT_EQ(Value("img"), "Constants");
}

}  // namespace
