// The subsystem pages, answered in process, and the object lines they share with the home page.
#include "pages/subsystem_page.h"

#include <gtest/gtest.h>

#include "pages/object_lines.h"
#include "pages_test_support.h"
#include "web/login_properties.h"
#include "web/page_helpers.h"

using namespace kovra;
using kovra::testing::PagesTest;

namespace {

using SubsystemPage = PagesTest;

constexpr char kLink[] = "&nbsp&nbsp&nbsp&nbsp&nbsp<a target=\"_blank\" href=\"rb-form.php?q=";

TEST_F(SubsystemPage, GoldenAnswerOfOneSubsystem) {
  Answer(As(u"Sam", {{u"q", u"Subsystem.Stock"}}));
  // Kind headers show the kind as the content names it; objects show their presentations in the
  // registry; an object without records has no count; the picture is the kind's dump folder.
  EXPECT_EQ(Lines(), std::string("idps=1\n"
                                 "g:t=g\n"
                                 "g:c=1\n"
                                 "g:0:t=g\n"
                                 "g:0:0=<br><font size=4>Catalog</font>\n"
                                 "g:0:1=") +
                         kLink + "Catalog.Goods\">Goods and services</a> (1\u00A0250)\n" +
                         "g:0:2=" + kLink + "Catalog.Stores\">Stores</a>\n" +
                         "g:0:c=3\n"
                         "img=Subsystems\n"
                         "b:0=Refresh\n"
                         "b:0:v=Update\n"
                         "b:c=1\n"
                         "q=Subsystem.Stock\n"
                         "a=Composition subsystem 'Stock' with all nested subsystems\n"
                         "title=Stock\n");
}

TEST_F(SubsystemPage, ContentWithThatOfTheNestedSubsystems) {
  Answer(As(u"Administrator", {{u"q", u"Subsystem.Finance"}}));
  EXPECT_EQ(Lines("g:0"), std::string("g:0:t=g\n") +
                              "g:0:0=<br><font size=4>Catalog</font>\n" + "g:0:1=" + kLink +
                              "Catalog.Accounts\">Accounts</a>\n" +
                              "g:0:2=<br><font size=4>Document</font>\n" + "g:0:3=" + kLink +
                              "Document.Payment\">Payment</a>\n" + "g:0:4=" + kLink +
                              "Document.Old\">Old</a>\n" + "g:0:c=5\n");
  EXPECT_EQ(Value("title"), "Finance");
}

TEST_F(SubsystemPage, ListOfSubsystemsShownInTheCommandInterface) {
  // The question "q=Subsystem" alone is a page of a kind (the dispatcher's rule for a kind
  // without an object comes first); the list is the page without a subsystem name.
  Answer(As(u"Administrator", {{u"q", u"Subsystem"}}));
  EXPECT_EQ(Text(), "Subsystems (all)");
  const auto list = [this](const std::u16string& login) {
    Answer(As(login, {{u"q", u"Menu"}}));
    context().QuestionKind = u"Subsystem";
    context().QuestionName.clear();
    context().AnswerParameters->Clear();
    return AStrToUtf8(BuildSubsystemPage(context()));
  };
  EXPECT_EQ(list(u"Administrator"), "Subsystems");
  EXPECT_EQ(BuiltLines("g:0"), std::string("g:0:t=g\n") +
                              "g:0:0=<br><font size=4>Subsystem</font>\n" + "g:0:1=" + kLink +
                              "Subsystem.Sales\">Sales</a>\n" + "g:0:2=" + kLink +
                              "Subsystem.Stock\">Warehouse stock</a>\n" + "g:0:3=" + kLink +
                              "Subsystem.Finance\">Finance</a>\n" + "g:0:c=4\n");
  // A login sees only the subsystems it may open.
  EXPECT_EQ(list(u"Sam"), "Subsystems");
  EXPECT_EQ(BuiltLines("g:0:"), std::string("g:0:t=g\n") + "g:0:0=<br><font size=4>Subsystem</font>\n" +
                               "g:0:1=" + kLink + "Subsystem.Stock\">Warehouse stock</a>\n" +
                               "g:0:c=2\n");
}

TEST_F(SubsystemPage, SubsystemsALoginMayNotSee) {
  Answer(As(u"Sam", {{u"q", u"Subsystem.Sales"}}));
  EXPECT_EQ(Text(), "Subsystem.Sales Not available to user Sam");
  EXPECT_EQ(Lines("g"), "");

  // A profile that holds Finance but none of its documents sees only its catalog.
  WriteProfile(u"Payers", {{u"Subsystem", u"Finance"}});
  AddLogin(u"Pat", u"pat", u"1", u"Payers", u"");
  DeleteRowsByValue(GetRightsAccessibleObjects(context(), u"Payers"), u"Type", u"Document");
  Answer(As(u"Pat", {{u"q", u"Subsystem.Finance"}, {u"pwd", u"pat"}}));
  EXPECT_EQ(Value("g:0:c"), "2");
  EXPECT_EQ(Value("g:0:1"), std::string(kLink) + "Catalog.Accounts\">Accounts</a>");
  EXPECT_FALSE(AnswerMentions("Document"));
}

TEST_F(SubsystemPage, NothingToShow) {
  Answer(As(u"Administrator", {{u"q", u"Subsystem.Nothing"}}));
  EXPECT_EQ(Text(), "Composition subsystem 'Nothing' empty or unavailable for this login");
  EXPECT_EQ(Value("title"), "Nothing");
  EXPECT_EQ(Lines("g"), "");

  // A nested subsystem's path is not served.
  context().QuestionName = u"Finance.Payments";
  context().AnswerParameters->Clear();
  EXPECT_EQ(AStrToUtf8(BuildSubsystemPage(context())),
            "Under development, show subsystem subsystem Finance.Payments");
  EXPECT_EQ(AStrToUtf8(context().PageTitle), "Finance.Payments");
  EXPECT_EQ(BuiltLines(""), "");
}

TEST_F(SubsystemPage, ShowNamesPutsThePathBeforeThePresentation) {
  SetLoginProperty(context(), FindRowByText(context().TableLogins, u"Description", u"Sam"),
                   u"ShowNames", u"1");
  Answer(As(u"Sam", {{u"q", u"Subsystem.Stock"}}));
  EXPECT_EQ(Value("g:0:2"), std::string(kLink) + "Catalog.Stores\">Catalog.Stores - Stores</a>");
}

TEST_F(SubsystemPage, ObjectLinesEscapeTheirTexts) {
  context().ShowNames = 0;
  EXPECT_EQ(AStrToUtf8(ObjectLinkLine(context(), u"Catalog.Goods", u"A <b> & [x]")),
            std::string(kLink) + "Catalog.Goods\">A &lt;b&gt; &amp; &#91;x&#93;</a> (1\u00A0250)");
  EXPECT_EQ(AStrToUtf8(ObjectLinkLine(context(), u"http://example.org/?a=\"1\"", u"Site")),
            "&nbsp&nbsp&nbsp&nbsp&nbsp<a target=\"_blank\" "
            "href=\"http://example.org/?a=&quot;1&quot;\">Site</a>");
  EXPECT_EQ(AStrToUtf8(KindHeaderLine(u"<i>Catalogs</i>")),
            "<br><font size=4>&lt;i&gt;Catalogs&lt;/i&gt;</font>");
}

}  // namespace
