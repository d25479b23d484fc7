// The query parser and the link test: parts of a query text, link texts of answer values, the
// skip rules, and the test over a small set of pages with its per-link history files.
#include "web/link_crawler.h"

#include <gtest/gtest.h>

#include "datasource/module_registry.h"
#include "dispatch_test_support.h"
#include "runtime/message_log.h"
#include "runtime/table_file.h"

using namespace kovra;
using kovra::testing::DispatchTest;

namespace {

// Writes a list as (name,value) pairs in order, so one string comparison checks names, values,
// order and count. Names are in presentations and values in values.
std::string Pairs(const ValueList* list) {
  std::string out;
  for (int64_t i = 0; i < list->Count(); ++i) {
    out += "(" + AStrToUtf8(list->presentations[static_cast<size_t>(i)]) + "," +
           AStrToUtf8(list->values[static_cast<size_t>(i)]) + ")";
  }
  return out;
}

using QueryParser = DispatchTest;

TEST_F(QueryParser, PartsBecomeQuestionParametersAndTheAnswerIsEmptied) {
  // The name ends at the first separator, "=" or, as in q.Menu, a dot; later ones stay in the
  // value, so a=b=c gives a and b=c. A part without a separator or without a name becomes an empty
  // pair, value dropped, and an empty query still gives one such pair. Nothing is decoded: %20 and
  // + stay as they are.
  const struct {
    const char16_t* query;
    const char* pairs;
  } cases[] = {
      {u"q=Catalog.Goods&view=List&&x", "(q,Catalog.Goods)(view,List)(,)(,)"},
      {u"q.Menu&a=b=c", "(q,Menu)(a,b=c)"},
      {u"=x&.y&idps=", "(,)(,)(idps,)"},
      {u"", "(,)"},
      {u"p:Name=%20a+b", "(p:Name,%20a+b)"},
  };
  for (const auto& c : cases) {
    // Leftovers are put in before each case to show that parsing replaces the old question and
    // empties the answer and the error table, rather than adding to them.
    context().AnswerParameters->Add(u"old", u"a");
    context().AddErrorRow(u"old", u"");
    context().QuestionParameters->Add(u"old", u"old");
    ParseQueryIntoQuestion(context(), c.query);
    EXPECT_EQ(Pairs(context().QuestionParameters), c.pairs) << AStrToUtf8(c.query);
    EXPECT_EQ(context().AnswerParameters->Count(), 0);
    EXPECT_EQ(context().ErrorsTable->RowCount(), 0);
  }
}

TEST(LinkText, BetweenHrefAndTheNextClosingQuote) {
  // The quotes of target come before href and must not be taken for the link's own.
  EXPECT_EQ(
      AStrToUtf8(LinkTextOfValue(u"<a target=\"_blank\" href=\"rb-form.php?q=Menu\">Menu</a>")),
      "rb-form.php?q=Menu");
  // Here a quoted attribute of another tag comes first, so the search has to begin at href.
  EXPECT_EQ(AStrToUtf8(LinkTextOfValue(
                u"<b class=\"x\">a</b><a target=\"_blank\" href=\"rb-form.php?q=A\">A</a>")),
            "rb-form.php?q=A");
  // Without a closing quote there is no link text, and the result is empty rather than the rest of
  // the value.
  EXPECT_EQ(AStrToUtf8(LinkTextOfValue(u"<a target=\"_blank\" href=\"x")), "");
  EXPECT_EQ(AStrToUtf8(LinkTextOfValue(u"plain")), "");
}

TEST(LinkText, SkipRules) {
  // Compare with the followed list below: TestAllLinks is skipped but TestAllLinks2 is not,
  // History is skipped here with a sort but followed without one, and a catalog is skipped where a
  // document is followed.
  for (const char16_t* skipped :
       {u"q=TestAllLinks", u"q=rt.7.1", u"q=History&sort=Moment", u"q=Subsystem.Sales",
        u"q=Module.SearchByFilesConfigurations", u"q=Constant", u"q=Catalog.Goods", u"q=SAC.VS1"}) {
    EXPECT_TRUE(IsSkippedTestQuery(skipped)) << AStrToUtf8(skipped);
  }
  // The last text has q=Catalog behind another parameter and is still followed.
  for (const char16_t* followed :
       {u"q=TestAllLinks2", u"q=History", u"q=Document.Sale", u"sort=x&q=Catalog"}) {
    EXPECT_FALSE(IsSkippedTestQuery(followed)) << AStrToUtf8(followed);
  }
}

// A page of links, each "<a target=...>" anchor in an answer value of its own.
std::function<AStr(TWebContext&)> LinksPage(std::vector<std::u16string> queries, AStr title,
                                            AStr error = u"") {
  // Captures by copy, because the returned function is called after the arguments of LinksPage are
  // gone.
  return [queries, title, error](TWebContext& context) {
    int n = 0;
    for (const auto& query : queries) {
      // The counter gives each link a name of its own: t:0, t:1 and so on.
      context.AddAnswerParameter(u"t:" + IntToAStr(n++),
                                 u"<a target=\"_blank\" href=\"rb-form.php?" + query + u"\">x</a>");
    }
    // An anchor without target; Favorite must not turn up among the checked links.
    context.AddAnswerParameter(u"t:plain", u"<a href=\"rb-form.php?q=Favorite\">not followed</a>");
    // An e:0 value is what marks the page as failed for the link test.
    if (!error.empty()) context.AddAnswerParameter(u"e:0", error);
    return title;
  };
}

// The test starts from the All functions page of a configuration with one catalog and one
// document: for an administrator it links to the page of common information (which links
// nowhere), to the catalogs (a link the test skips) and to the documents, whose page links to
// the list of sales.
class LinkTest : public DispatchTest {
 protected:
  void SetUp() override {
    DispatchTest::SetUp();
    // The global points at a member of this fixture, so TearDown has to clear it before the object
    // is destroyed.
    ModuleRegistry = &registry_;
    registry_.Reset();
    ValueTreeRow* catalogs = registry_.GetKindRow(StrToType64(u"Catalog"), u"Catalogs");
    registry_.GetKindTable(u"Catalogs")->AddRow()->SetSByName(u"Name", u"Goods");
    // Count is set by hand to match the one row added to the table of the kind; the same goes for
    // documents below.
    catalogs->SetLByName(u"Count", 1);
    ValueTreeRow* documents = registry_.GetKindRow(StrToType64(u"Document"), u"Documents");
    registry_.GetKindTable(u"Documents")->AddRow()->SetSByName(u"Name", u"Sale");
    documents->SetLByName(u"Count", 1);
    // Synonym and version show up in the title "All functions Trade - 1.0", which the last test
    // expects.
    registry_.SetRootProperty(u"Synonym", u"Trade");
    registry_.SetRootProperty(u"Version", u"1.0");
    // Stands in for the list page of documents. Of its three links only the first, the sale
    // itself, ends up in Refs().
    Page("BuildListFormPage", "Document",
         LinksPage({u"q=Document.Sale.id-1", u"q=Catalog.Goods", u"q=Document.Sale.id-1&sort=x"},
                   u"Sales"));
  }
  void TearDown() override {
    ModuleRegistry = nullptr;
    DispatchTest::TearDown();
  }
  TModuleRegistry registry_;
  // Reads the table file the test leaves behind and joins its Ref column with commas, in row
  // order. The names are copied into the string, so the table can be deleted before returning.
  std::string Refs() {
    std::string out;
    ValueTable* refs = NewValueTable(u"");
    LoadTableFromFile(refs, Utf8ToAStr(Settings("TestAllLinks.sft").string()), u"Ref");
    for (int64_t i = 0; i < refs->RowCount(); ++i) {
      out += (i > 0 ? "," : "") +
             AStrToUtf8((*refs->rows)[static_cast<size_t>(i)]->GetSByName(u"Ref"));
    }
    DeleteObject1C(refs);
    return out;
  }
};

TEST_F(LinkTest, AdministratorTestsEveryLinkThreeLevelsDeep) {
  Page("BuildObjectFormPage", "Document", LinksPage({u"q=Type"}, u"Sale"));
  // A leftover from an earlier run; its absence afterwards shows that the folder is cleared.
  std::filesystem::create_directories(Settings("TestAllLinks/stale"));
  Answer(
      {{u"idq", u"S1"}, {u"login", u"Administrator"}, {u"pwd", u"adm"}, {u"q", u"TestAllLinks"}});

  const std::string sft = Settings("TestAllLinks.sft").string();
  // The four are About and Document from the start page, then Document.Sale, then the sale id-1,
  // the third level. Refs() below must list the same four.
  EXPECT_EQ(Text(), "OK, TestAllLinks, checked links = 4, see dir and file " + sft);
  EXPECT_EQ(Refs(),
            "rb-form.php?q=About,rb-form.php?q=Document,rb-form.php?q=Document.Sale,"
            "rb-form.php?q=Document.Sale.id-1");
  // The page reached last (the sale) is only scanned: its link to Type is never answered.
  EXPECT_EQ(Calls(), "BuildListFormPage(Document),BuildObjectFormPage(Document)");
  // After a good run the answer carries only the test's own result: the title is its name, and no
  // t:0 link of a visited page is left.
  EXPECT_EQ(Value("title"), "TestAllLinks");
  EXPECT_EQ(Value("t:0"), "<absent>");
  EXPECT_FALSE(std::filesystem::exists(Settings("TestAllLinks/stale")));
  // Every checked link has a file named after its query text, starting with the mark and a
  // heading, and holding the dash line followed by the answer.
  for (const char* name :
       {"q=About.ini", "q=Document.ini", "q=Document.Sale.ini", "q=Document.Sale.id-1.ini"}) {
    const std::string record = ReadFile(Settings(std::string("TestAllLinks/") + name));
    EXPECT_EQ(record.rfind("\xEF\xBB\xBF[", 0), 0u) << name;
    EXPECT_NE(record.find("\r\n-\r\na="), std::string::npos) << name;
  }
  // The test writes no history record of the question itself.
  EXPECT_FALSE(std::filesystem::exists(Settings("Logins/Administrator/History")));
}

TEST_F(LinkTest, AnE0AnswerStopsTheTestAtEveryLevel) {
  // The same sale page as in the test above, now with an error, so the failure happens at the
  // deepest level.
  Page("BuildObjectFormPage", "Document", LinksPage({u"q=Type"}, u"Sale", u"Broken sale"));
  // Empties the log so that the search at the end finds only messages of this run.
  LogClear();
  Answer(
      {{u"idq", u"S1"}, {u"login", u"Administrator"}, {u"pwd", u"adm"}, {u"q", u"TestAllLinks"}});

  // The failed link is counted too, so the number stays 4 and only the first word changes.
  EXPECT_EQ(Text(), "Error, TestAllLinks, checked links = 4, see dir and file " +
                        Settings("TestAllLinks.sft").string());
  EXPECT_EQ(Calls(), "BuildListFormPage(Document),BuildObjectFormPage(Document)");
  // One row for each level, deepest first: the sale fails, then the list that led to it, then the
  // documents page that led to the list.
  ASSERT_EQ(context().ErrorsTable->RowCount(), 3);
  EXPECT_EQ(AStrToUtf8((*context().ErrorsTable->rows)[0]->GetSByName(u"Error")),
            "Error while testing question - q=Document.Sale.id-1");
  EXPECT_EQ(AStrToUtf8((*context().ErrorsTable->rows)[1]->GetSByName(u"Error")),
            "Error while testing question - q=Document.Sale");
  EXPECT_EQ(AStrToUtf8((*context().ErrorsTable->rows)[2]->GetSByName(u"Error")),
            "Error while testing question - q=Document");
  // The failing page stays in the answer.
  EXPECT_EQ(Value("e:0"), "Broken sale");
  bool logged = false;
  // Searches every line, since the position of the message in the log is not part of what is
  // tested.
  for (int64_t i = 0; i < LogCount(); ++i)
    logged |= AStrToUtf8(LogLine(i)).find("Broken sale") != std::string::npos;
  EXPECT_TRUE(logged);
}

TEST_F(LinkTest, NoTestForALoginThatIsNoAdministratorOrAWrongPassword) {
  // Carol gets past the password check but is no administrator, so the question is answered with
  // the All functions page, the mode stays 0 and no table file appears.
  Answer({{u"idq", u"S1"}, {u"login", u"Carol"}, {u"pwd", u"carol"}, {u"q", u"TestAllLinks"}});
  EXPECT_EQ(Text(), "All functions Trade - 1.0");
  EXPECT_EQ(AStrToUtf8(context().QuestionKind), "AllFunctions");
  EXPECT_EQ(context().TestAllLinksMode, 0);
  EXPECT_FALSE(std::filesystem::exists(Settings("TestAllLinks.sft")));

  // The right login with a wrong password stops earlier: no page is built and the folder for the
  // link files is not created.
  Answer({{u"idq", u"S1"}, {u"login", u"Administrator"}, {u"pwd", u"x"}, {u"q", u"TestAllLinks"}});
  EXPECT_EQ(Text(), "Invalid password");
  EXPECT_EQ(Calls(), "");
  EXPECT_FALSE(std::filesystem::exists(Settings("TestAllLinks")));
}

}  // namespace
