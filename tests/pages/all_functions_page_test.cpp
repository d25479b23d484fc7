// The All functions page and the page of one kind, answered in process: what each login sees,
// the search, the record counts and their refresh.
#include "pages/all_functions_page.h"

#include <gtest/gtest.h>

#include "pages_test_support.h"
#include "web/login_properties.h"

using namespace kovra;
using kovra::testing::PagesTest;

namespace {

constexpr char kObject[] = "&nbsp&nbsp&nbsp<a target=\"_blank\" href=\"rb-form.php?q=";
constexpr char kKind[] = "<a target=\"_blank\" href=\"rb-form.php?q=";

// The data side's answer to a count request: the kind asked ("SELECT * FROM " + kind) gets the
// counts of Fake::counts of that kind.
struct Fake {
  static inline std::vector<std::string> asked;
  static void Answer(ValueTable* result, ValueTable*, AStrView, AStrView, Array*,
                     Structure* request, ValueTable*) {
    const AStr script = request->GetS(u"TextScript");
    asked.push_back(AStrToUtf8(script));
    result->AddMissingColumns(u"Type,Name,Count");
    if (script != u"SELECT * FROM Catalog") return;
    for (auto [name, count] : {std::pair{u"Goods", u"1250"}, std::pair{u"Stores", u"5"}}) {
      ValueTreeRow* row = AppendTableRow(result);
      row->SetSByName(u"Type", u"Catalog");
      row->SetSByName(u"Name", name);
      row->SetSByName(u"Count", count);
    }
  }
};

class AllFunctions : public PagesTest {
 protected:
  void SetUp() override {
    PagesTest::SetUp();
    Fake::asked.clear();
    ServiceTableHook = &Fake::Answer;
  }
  // The page's element lines after the search bar ("g:1" on), as lines.
  std::string Elements() const {
    std::string out;
    for (int i = 1;; ++i) {
      const std::string value = Value("g:" + std::to_string(i));
      if (value == "<absent>") return out;
      out += value + "\n";
    }
  }
  std::string Commands() const {
    std::string out;
    for (int i = 0;; ++i) {
      const std::string value = Value("b:" + std::to_string(i) + ":v");
      if (value == "<absent>") return out;
      out += value + " ";
    }
  }
};

TEST_F(AllFunctions, IndexOfALoginShowsOnlyWhatItMaySee) {
  Answer(As(u"Sam", {{u"q", u"AllFunctions"}}));
  EXPECT_EQ(Text(), "All functions Trade - 2.1");
  // Sam's profile grants two subsystems and, through them, three catalogs; no document.
  EXPECT_EQ(Elements(), std::string(kKind) + "Subsystem\">Subsystems</a> (2)\n" + kKind +
                            "Catalog\">Catalogs</a> (3)\n");
  EXPECT_EQ(Value("g:0:t"), "gg");
  EXPECT_EQ(Value("g:0:0:n"), "p:findstr");
  EXPECT_EQ(Value("g:0:1:v"), "Update");
  EXPECT_EQ(Commands(), "Update ViewOnlyCount ");
  EXPECT_EQ(Value("c:0:r"), "q=SAC&view=HistorySearchs");
  EXPECT_EQ(Value("c:0"), "Search history");
  EXPECT_FALSE(AnswerMentions("Document"));
  EXPECT_FALSE(AnswerMentions("Common information"));
}

TEST_F(AllFunctions, IndexOfAnAdministratorShowsEverythingAndTheCommonInformation) {
  Answer(As(u"Administrator", {{u"q", u"AllFunctions"}}));
  // The built-in web modules the registry lists come first, as the registry holds its kinds.
  EXPECT_EQ(Elements(), std::string(kKind) + "About\">Common information</a>\n" + kKind +
                            "Module\">Modules</a> (4)\n" + kKind +
                            "Subsystem\">Subsystems</a> (4)\n" + kKind +
                            "Catalog\">Catalogs</a> (4)\n" + kKind +
                            "Document\">Documents</a> (3)\n" + kKind + "Enum\">Enums</a> (1)\n");
  EXPECT_EQ(Commands(), "Update ViewOnlyCount UpdateAllCount ");
  EXPECT_EQ(Value("b:2"), "Update quantity data");
}

TEST_F(AllFunctions, SearchListsTheMatchingObjectsUnderTheirKinds) {
  const struct {
    const char16_t* search;
    const char* login;
    std::string elements;
  } cases[] = {
      // Asterisks are dropped; a search in lower case ignores case.
      {u"*s*", "Sam",
       std::string("Subsystems\n") + kObject + "Subsystem.Stock\">Warehouse stock</a>\n" +
           "Catalogs\n" + kObject + "Catalog.Goods\">Goods and services</a> (1\u00A0250)\n" +
           kObject + "Catalog.Stores\">Stores</a>\n" + kObject + "Catalog.Secret\">Secret</a>\n"},
      // A capital letter makes it case-sensitive.
      {u"S", "Sam",
       std::string("Subsystems\n") + kObject + "Subsystem.Stock\">Warehouse stock</a>\n" +
           "Catalogs\n" + kObject + "Catalog.Stores\">Stores</a>\n" + kObject +
           "Catalog.Secret\">Secret</a>\n"},
      // Sam may not see any document, the administrator sees them all.
      {u"sale", "Sam", ""},
      {u"sale", "Administrator",
       std::string("Subsystems\n") + kObject + "Subsystem.Sales\">Sales</a>\n" + "Documents\n" +
           kObject + "Document.Sale\">Sale</a> (7)\n"},
      // By presentation for the administrator as for the login.
      {u"services", "Administrator",
       std::string("Catalogs\n") + kObject + "Catalog.Goods\">Goods and services</a> (1\u00A0250)\n"},
      {u"nothing", "Administrator", ""},
  };
  for (const auto& c : cases) {
    Answer(As(Utf8ToAStr(c.login), {{u"q", u"AllFunctions"}, {u"p:findstr", c.search}}));
    EXPECT_EQ(Elements(), c.elements) << c.login << " " << AStrToUtf8(c.search);
    EXPECT_EQ(Value("e:c"), "<absent>");
    // No search history link and no common information while searching.
    EXPECT_EQ(Value("c:c"), "<absent>");
  }
  EXPECT_EQ(AStrToUtf8(context().CurrentFilterByString), "nothing");
}

TEST_F(AllFunctions, PageOfOneKind) {
  Answer(As(u"Sam", {{u"q", u"Catalog"}}));
  EXPECT_EQ(Text(), "Catalogs (all)");
  EXPECT_EQ(Value("title"), "Catalogs");
  EXPECT_EQ(Value("q"), "Catalog");
  EXPECT_EQ(Elements(), std::string("Catalogs\n") + kObject +
                            "Catalog.Goods\">Goods and services</a> (1\u00A0250)\n" + kObject +
                            "Catalog.Stores\">Stores</a>\n" + kObject +
                            "Catalog.Secret\">Secret</a>\n");
  EXPECT_EQ(Value("c:c"), "<absent>");

  // The administrator's page lists every catalog; a registry object without a presentation
  // shows its name.
  Answer(As(u"Administrator", {{u"q", u"Catalog"}}));
  EXPECT_EQ(Value("g:5"), std::string(kObject) + "Catalog.Accounts\">Accounts</a>");

  // A kind the login has no rights to is not answered at all.
  Answer(As(u"Sam", {{u"q", u"Document"}}));
  EXPECT_EQ(Text(), "Document. Not available to user Sam");
  EXPECT_EQ(Lines("g"), "");
}

TEST_F(AllFunctions, ShowNamesPutsTheNameBeforeThePresentation) {
  SetLoginProperty(context(), FindRowByText(context().TableLogins, u"Description", u"Sam"),
                   u"ShowNames", u"1");
  Answer(As(u"Sam", {{u"q", u"Catalog"}}));
  EXPECT_EQ(Value("g:2"),
            std::string(kObject) + "Catalog.Goods\">Goods - Goods and services</a> (1\u00A0250)");
}

TEST_F(AllFunctions, OnlyWithDataAndTheRecountOfAnAdministrator) {
  // A login that is no administrator never recounts: only the counts kept show.
  Answer(As(u"Sam", {{u"q", u"Catalog"}, {u"action", u"ViewOnlyCount"}}));
  EXPECT_TRUE(Fake::asked.empty());
  EXPECT_EQ(Elements(), std::string("Catalogs\n") + kObject +
                            "Catalog.Goods\">Goods and services</a> (1\u00A0250)\n");
  EXPECT_EQ(Commands(), "Update ViewOnlyCount ");

  // The administrator's page of a kind recounts that kind first.
  Answer(As(u"Administrator", {{u"q", u"Catalog"}, {u"action", u"ViewOnlyCount"}}));
  EXPECT_EQ(Fake::asked, std::vector<std::string>{"SELECT * FROM Catalog"});
  EXPECT_EQ(Elements(), std::string("Catalogs\n") + kObject +
                            "Catalog.Goods\">Goods and services</a> (1\u00A0250)\n" + kObject +
                            "Catalog.Stores\">Stores</a> (5)\n");

  // The index recounts every counted kind and changes nothing else.
  Fake::asked.clear();
  Answer(As(u"Administrator", {{u"q", u"AllFunctions"}, {u"action", u"UpdateAllCount"}}));
  EXPECT_EQ(Fake::asked.size(), 8u);
  EXPECT_EQ(Value("g:4"), std::string(kKind) + "Catalog\">Catalogs</a> (4)");
}

TEST_F(AllFunctions, EnumsAreNotOfferedOnlyWithData) {
  Answer(As(u"Administrator", {{u"q", u"Enum"}}));
  EXPECT_EQ(Text(), "Enums (all)");
  EXPECT_EQ(Commands(), "Update UpdateAllCount ");
}

TEST_F(AllFunctions, KindsWithoutObjects) {
  // A kind the configuration has no objects of.
  Answer(As(u"Administrator", {{u"q", u"Report"}}));
  EXPECT_EQ(Text(), "Reports (all)");
  EXPECT_EQ(Value("e:0"), "Type metadata not exist");
  EXPECT_EQ(Value("g:0:t"), "gg");
  EXPECT_EQ(Commands(), "Update ");

  // A base without any kind with objects.
  ModuleRegistry = nullptr;
  Answer(As(u"Administrator", {{u"q", u"AllFunctions"}}));
  EXPECT_EQ(Value("e:0"), "Type metadata not exist");
  EXPECT_EQ(Value("g:c"), "2");  // the search bar and the common information
}

TEST_F(AllFunctions, DataTextsCannotAddMarkup) {
  SetCellByName(registry_.GetKindTable(u"Catalogs")->FindOrAddRow(u"Stores", u"Name"),
                u"Presentation", u"Big; <b>stores</b> [x]");
  Answer(As(u"Administrator", {{u"q", u"Catalog"}}));
  EXPECT_EQ(Value("g:3"), std::string(kObject) +
                              "Catalog.Stores\">Big; &lt;b&gt;stores&lt;/b&gt; &#91;x&#93;</a>");
}

}  // namespace
