// The home page and the main menu, answered in process from the question lines of a login to
// the answer parameters.
#include "pages/home_page.h"

#include <gtest/gtest.h>

#include "pages/main_menu.h"
#include "pages/month_number.h"
#include "pages/object_lines.h"
#include "pages_test_support.h"
#include "web/login_properties.h"

using namespace kovra;
using kovra::testing::PagesTest;

namespace {

using HomePage = PagesTest;

constexpr char kLink[] = "&nbsp&nbsp&nbsp&nbsp&nbsp<a target=\"_blank\" href=\"rb-form.php?q=";

TEST_F(HomePage, GoldenAnswerOfALoginWithPartOfTheConfiguration) {
  Answer(As(u"Sam", {{u"q", u"Menu"}}));
  // Sam's groups: Stock and the file library's directories; Hidden is granted but not shown in
  // the command interface. The first group is selected and its objects listed with their counts.
  EXPECT_EQ(Lines(), std::string("idps=1\n"
                                 "img=Cf\n"
                                 "page=Stock\n"
                                 "g:t=g\n"
                                 "g:c=1\n"
                                 "g:0:t=ps\n"
                                 "g:0:b=2\n"
                                 "g:0:a=Stock\n"
                                 "g:0:b:0:v=Stock\n"
                                 "g:0:b:0=Warehouse stock\n"
                                 "g:0:b:1:v=Directories\n"
                                 "g:0:0:t=g\n"
                                 "g:0:0:0=<br><font size=4>Catalogs</font>\n"
                                 "g:0:0:1=") +
                         kLink + "Catalog.Goods\">Goods and services</a> (1\u00A0250)\n" +
                         "g:0:0:2=" + kLink + "Catalog.Stores\">Stores</a>\n" +
                         "g:0:0:c=3\n"
                         "b:0=Refresh\n"
                         "b:0:v=Update\n"
                         "b:c=1\n"
                         "c:0=All functions\n"
                         "c:0:r=q=AllFunctions\n"
                         "c:1=History\n"
                         "c:1:r=q=History\n"
                         "c:2=Favorites\n"
                         "c:2:r=q=Favorite\n"
                         "c:c=3\n"
                         "q=Menu\n"
                         "a=Trade - 2.1\n");
}

TEST_F(HomePage, ChosenGroupIsRememberedForTheLogin) {
  Answer(As(u"Sam", {{u"q", u"Menu"}, {u"page", u"Directories"}}));
  const std::string directories = std::string("g:0:0:t=g\n") +
                                  "g:0:0:0=<br><font size=4>Directories</font>\n" +
                                  "g:0:0:1=" + kLink +
                                  "Dir.DirectoryForTest\">Directory for test</a>\n" +
                                  "g:0:0:c=2\n";
  EXPECT_EQ(Value("page"), "Directories");
  EXPECT_EQ(Value("g:0:a"), "Directories");
  EXPECT_EQ(Lines("g:0:0"), directories);
  // A next home page without a page shows the same group.
  Answer(As(u"Sam", {{u"q", u"Menu"}}));
  EXPECT_EQ(Value("page"), "Directories");
  EXPECT_EQ(Lines("g:0:0"), directories);
}

TEST_F(HomePage, AGroupNoLongerGrantedGivesTheFirstGroupWithItsObjects) {
  Answer(As(u"Sam", {{u"q", u"Menu"}, {u"page", u"Sales"}}));
  EXPECT_EQ(Value("page"), "Stock");
  EXPECT_EQ(Value("g:0:a"), "Stock");
  EXPECT_EQ(Value("g:0:0:c"), "3");
  EXPECT_FALSE(AnswerMentions("Sale"));
}

TEST_F(HomePage, NestedSubsystemsAreTheHeadersOfTheirObjects) {
  Answer(As(u"Administrator", {{u"q", u"Menu"}, {u"page", u"Finance"}}));
  // Groups in the order of the profile's rows, which grants every object: the subsystems (Hidden
  // is not shown in the command interface), then the built-in modules the registry lists.
  EXPECT_EQ(Lines("g:0:b:"), "g:0:b:0:v=Sales\n"
                             "g:0:b:1:v=Stock\n"
                             "g:0:b:1=Warehouse stock\n"
                             "g:0:b:2:v=Finance\n"
                             "g:0:b:3:v=Modules\n");
  // Only the nested subsystem shown in the command interface, with its own objects; the objects
  // directly in Finance are not listed.
  EXPECT_EQ(Lines("g:0:0"), std::string("g:0:0:t=g\n") +
                                "g:0:0:0=<br><font size=4>Payments</font>\n" + "g:0:0:1=" +
                                kLink + "Document.Payment\">Payment</a>\n" + "g:0:0:c=2\n");
  // An administrator's menu carries the administration links.
  EXPECT_EQ(Value("c:3:r"), "q=Module.Logins");
  EXPECT_EQ(Value("c:c"), "5");
}

TEST_F(HomePage, ShowNamesPutsThePathBeforeTheObjectsOfSubsystems) {
  SetLoginProperty(context(), FindRowByText(context().TableLogins, u"Description", u"Sam"),
                   u"ShowNames", u"1");
  Answer(As(u"Sam", {{u"q", u"Menu"}, {u"page", u"Stock"}}));
  EXPECT_EQ(Value("g:0:0:1"), std::string(kLink) +
                                  "Catalog.Goods\">Catalog.Goods - Goods and services</a> "
                                  "(1\u00A0250)");
  // The groups of built-in modules and directories never show names.
  Answer(As(u"Sam", {{u"q", u"Menu"}, {u"page", u"Directories"}}));
  EXPECT_EQ(Value("g:0:0:1"), std::string(kLink) + "Dir.DirectoryForTest\">Directory for test</a>");
}

TEST_F(HomePage, LoginWithoutGroups) {
  WriteProfile(u"Empty", {});
  AddLogin(u"Nina", u"nina", u"1", u"Empty", u"");
  Answer(As(u"Nina", {{u"q", u"Menu"}, {u"pwd", u"nina"}}));
  EXPECT_EQ(Text(), "For the user 'Nina' with rights 'Empty' access is not configured.");
  EXPECT_EQ(Lines("g"), "");
  EXPECT_EQ(Lines("c:"), "");

  // An administrator without groups gets the All functions page.
  AddLogin(u"Administrator2", u"a2", u"1", u"Empty", u"");
  Answer(As(u"Administrator2", {{u"q", u"Menu"}, {u"pwd", u"a2"}}));
  EXPECT_EQ(Text(), "All functions Trade - 2.1");
  EXPECT_EQ(Value("g:0:t"), "gg");  // the search bar
  EXPECT_EQ(Value("c:0:r"), "q=AllFunctions");
}

TEST_F(HomePage, SubsystemTreeListsEveryGroupButFillsOnlyTheFilteredOne) {
  Answer(As(u"Administrator", {{u"q", u"Menu"}}));
  ValueTree* tree = NewValueTree(kPathTreeColumns);
  EXPECT_EQ(AStrToUtf8(BuildSubsystemTree(context(), tree, u"Stock", u"")), "4");
  std::string filled;
  for (int64_t i = 0; i < tree->RowCount(); ++i) {
    const ValueTreeRow* group = (*tree->rows)[static_cast<size_t>(i)];
    filled += AStrToUtf8(group->GetSByName(u"Path")) + ":" + std::to_string(group->RowCount()) + " ";
  }
  EXPECT_EQ(filled, "Sales:0 Stock:1 Finance:0 Modules:0 ");
  DeleteObject1C(tree);
}

TEST(ObjectPresentation, ModulesDirectoriesAndTypesAreMadeFromTheirNames) {
  EXPECT_EQ(AStrToUtf8(ObjectPresentation(u"Modules", u"EventLog")), "Event log");
  EXPECT_EQ(AStrToUtf8(ObjectPresentation(u"Directories", u"MyFilms")), "My films");
  EXPECT_EQ(AStrToUtf8(ObjectPresentation(u"Types", u"InformationRegister")),
            "Information register");
  // Without a registry row there is no presentation.
  EXPECT_EQ(AStrToUtf8(ObjectPresentation(u"Catalogs", u"Goods")), "");
}

TEST_F(HomePage, ObjectPresentationOfARegistryObject) {
  // The Presentation of the registry row: the synonym, or the name of an object without one.
  EXPECT_EQ(AStrToUtf8(ObjectPresentation(u"Catalogs", u"Goods")), "Goods and services");
  EXPECT_EQ(AStrToUtf8(ObjectPresentation(u"Catalogs", u"Stores")), "Stores");
  EXPECT_EQ(AStrToUtf8(ObjectPresentation(u"Catalogs", u"Missing")), "");
}

TEST_F(HomePage, MainMenuByLoginBaseAndAdministrator) {
  ValueTreeRow* login = AddLogin(u"Menu tester", u"", u"1", u"Empty", u"");
  const struct {
    const char16_t* properties;
    const char16_t* code;
    int administrator;
    const char* refs;
  } cases[] = {
      {u"", u"", 0, "AllFunctions History Favorite "},
      {u"AllFunctions=1", u"", 0,
       "AllFunctions History Favorite Cf Module.Script Module.ConsoleRequest "},
      {u"AllFunctions=1", u"CMS", 0,
       "AllFunctions History Favorite Cf Module.Script Module.ConsoleRequest "},
      {u"AllFunctions=1", u"SAC", 0, "AllFunctions History Favorite "},
      {u"AllFunctions=1", u"FLB", 1, "AllFunctions History Favorite Module.Logins Module.SAC "},
      {u"AllFunctions=1", u"", 1,
       "AllFunctions History Favorite Cf Module.Script Module.ConsoleRequest Module.Logins "
       "Module.SAC "},
      // The server's own link test is no administrator of the menu.
      {u"", u"", 2, "AllFunctions History Favorite "},
  };
  for (const auto& c : cases) {
    SetCellByName(login, u"Properties", c.properties);
    context().LoginRow = login;
    context().ConfigurationCode = c.code;
    context().ThisAdministrator = c.administrator;
    context().LinksTable->DeleteAllRows();
    BuildMainMenu(context());
    std::string refs;
    for (int64_t i = 0; i < context().LinksTable->RowCount(); ++i) {
      const ValueTreeRow* row = (*context().LinksTable->rows)[static_cast<size_t>(i)];
      refs += AStrToUtf8(row->GetSByName(u"Ref")).substr(2) + " ";
      EXPECT_EQ(row->GetSByName(u"Hint"), u"");
    }
    EXPECT_EQ(refs, c.refs) << AStrToUtf8(c.code) << " " << c.administrator;
  }
  EXPECT_EQ(AStrToUtf8((*context().LinksTable->rows)[1]->GetSByName(u"Capt")), "History");
}

TEST_F(HomePage, MonthNumbers) {
  const struct {
    const char16_t* month;
    const char* number;
  } cases[] = {{u"January", "01"}, {u"March", "03"}, {u"December", "12"},
               {u"december", "01"}, {u"Smarch", "01"}, {u"", "01"}};
  for (const auto& c : cases) {
    EXPECT_EQ(AStrToUtf8(MonthNumberText(context(), c.month)), c.number) << AStrToUtf8(c.month);
  }
}

}  // namespace
