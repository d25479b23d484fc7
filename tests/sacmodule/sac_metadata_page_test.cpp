// The metadata page of a kind answering questions in process over the fixture dump: the page it
// opens on, its columns by kind and by the login's saved choice, the execution-context filters of
// common modules, long lists cut in a cell, pieces of long kinds, the check errors of the kind,
// and data texts shown as written.
#include <gtest/gtest.h>

#include "sac_page_support.h"

using namespace kovra;
using namespace kovra::testing;

namespace {

class SacMetadataPage : public SacPageTest {
 protected:
  void SetUp() override {
    SacPageTest::SetUp();
    WriteVariant("VS1");
  }
  // The rows of a login-wide setting such as the piece size.
  void SetLoginNumber(const std::u16string& login, const std::u16string& name, const std::u16string& value) {
    context().SetSessionTabProperty(login, u"", u"", name, value, u"Number");
  }
  std::string Tab() const { return Value("idps"); }
};

TEST_F(SacMetadataPage, CatalogKindOpensOnModulesWithLinksCountsAndDataShownAsWritten) {
  Answer(As(u"Administrator", {{u"q", u"SAC.VS1.Catalog"}}));
  EXPECT_EQ(Text(), "SAC - VS1 - Catalog") << Dump();
  EXPECT_EQ(Value("title"), "Catalog");
  EXPECT_EQ(Value("page"), "Modules") << Dump();
  // Each object links to its page; the hidden Name column identifies the row marks.
  const auto names = AnswerColumn("TableModules", "Name");
  ASSERT_EQ(names.size(), 6u) << Dump();
  EXPECT_EQ(names[1], "<a target=\"_blank\" href=\"rb-form.php?q=SAC.VS1.Catalog.HandlerA\">HandlerA</a>");
  EXPECT_EQ(Value("g:1:0:0:2:0:ch"), "TableModules:HandlerA") << Dump();
  // Counts are numbers; the figures of the handler catalog as read.
  EXPECT_EQ(AnswerColumn("TableModules", "Functions (12)")[1], "6");
  EXPECT_EQ(AnswerColumn("TableModules", "Rows (55)")[1], "34");
  // Synonyms and comments of the dump keep their markup characters as text.
  EXPECT_EQ(AnswerColumn("TableModules", "Synonym")[1], "Handler &lt;A&gt; &amp; Co");
  EXPECT_EQ(AnswerColumn("TableModules", "Comment")[1], "first &#91;of&#93; four");
  EXPECT_TRUE(AnswerMentions("НастроитьФормуВыводаТаблицы")) << Dump();
}

TEST_F(SacMetadataPage, ColumnsByKind) {
  WriteVariantWith("VS1", true, "CatalogExternalModules=" + folder_.Native("external/Helper.cpp") + "\r\n");
  folder_.Write("external/Helper.cpp", "int Helper(int value)\n{\n  return value;\n}\n");
  WriteVariant("VS2", false);
  const struct {
    const char16_t* variant;
    const char16_t* kind;
    const char* page;
    const char* pages;
    const char* header;
  } cases[] = {
      // Modules counted, errors counted (checks are on), no execution-context columns.
      {u"VS1", u"Catalog", "Modules", "Metadata,Modules,Validation",
       "Name,Modules (7),Functions (12),Rows (55),Count errors,Changed,Variables module,"
       "Variables module export,Synonym,Comment"},
      // A common module is one module: no module count, but its execution contexts.
      {u"VS1", u"CommonModule", "Modules", "Metadata,Modules,Validation=Check (errors 4)",
       "Name,Functions (5),Rows (16),Count errors,Changed,Variables module,Variables module export,"
       "Global,Server,Client managed application,Synonym,Comment"},
      // A kind without data opens on its list columns and has no "Modules" page.
      {u"VS1", u"Role", "Metadata", "Metadata,Validation", "Name,Comment"},
      // The file each external module was read from.
      {u"VS1", u"ExternalModule", "Modules", "Metadata,Modules,Validation",
       "Name,Modules (1),Functions (2),Rows (4),Count errors,Changed,Variables module,"
       "Variables module export,Path to file,Synonym,Comment"},
      // Without any check switched on there are no error counts.
      {u"VS2", u"Catalog", "Modules", "Metadata,Modules,Validation",
       "Name,Modules (7),Functions (12),Rows (55),Changed,Variables module,Variables module export,"
       "Synonym,Comment"},
  };
  for (const auto& c : cases) {
    Answer(As(u"Administrator", {{u"q", u"SAC." + std::u16string(c.variant) + u"." + c.kind}}));
    EXPECT_EQ(Value("page"), c.page) << Dump();
    EXPECT_EQ(PageButtons(), c.pages) << Dump();
    const std::string table = std::string("Table") + c.page;
    EXPECT_EQ(Header(table), c.header) << AStrToUtf8(c.kind) << "\n" << Dump();
  }
}

}  // namespace
