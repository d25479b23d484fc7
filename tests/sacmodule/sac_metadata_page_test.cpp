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
  ASSERT_EQ(names.size(), 8u) << Dump();
  EXPECT_EQ(names[1], "<a target=\"_blank\" href=\"rb-form.php?q=SAC.VS1.Catalog.Goods\">Goods</a>");
  EXPECT_EQ(names[2], "<a target=\"_blank\" href=\"rb-form.php?q=SAC.VS1.Catalog.HandlerA\">HandlerA</a>");
  EXPECT_EQ(Value("g:1:0:0:2:0:ch"), "TableModules:Goods") << Dump();
  // Counts are numbers; the figures of the handler catalog as read.
  EXPECT_EQ(AnswerColumn("TableModules", "Functions (18)")[2], "6");
  EXPECT_EQ(AnswerColumn("TableModules", "Rows (82)")[2], "34");
  // Synonyms and comments of the dump keep their markup characters as text.
  EXPECT_EQ(AnswerColumn("TableModules", "Synonym")[2], "Handler &lt;A&gt; &amp; Co");
  EXPECT_EQ(AnswerColumn("TableModules", "Comment")[2], "first &#91;of&#93; four");
  EXPECT_TRUE(AnswerMentions("НастроитьФормуВыводаТаблицы")) << Dump();
}

TEST_F(SacMetadataPage, ColumnsByKind) {
  WriteVariant("VS1", true, "CatalogExternalModules=" + folder_.Native("external/Helper.cpp") + "\r\n");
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
      {u"VS1", u"Catalog", "Modules", "Metadata,Modules,Validation=Check (errors 4)",
       "Name,Modules (9),Functions (18),Rows (82),Count errors,Changed,Variables module,"
       "Variables module export,Synonym,Comment"},
      // A common module is one module: no module count, but its execution contexts.
      {u"VS1", u"CommonModule", "Modules", "Metadata,Modules,Validation=Check (errors 4)",
       "Name,Functions (9),Rows (26),Count errors,Changed,Variables module,Variables module export,"
       "Global,Server,Client managed application,Synonym,Comment"},
      // A kind without data opens on its list columns and has no "Modules" page.
      {u"VS1", u"Role", "Metadata", "Metadata,Validation", "Name,Comment"},
      // The file each external module was read from.
      {u"VS1", u"ExternalModule", "Modules", "Metadata,Modules,Validation",
       "Name,Modules (1),Functions (2),Rows (4),Count errors,Changed,Variables module,"
       "Variables module export,Path to file,Synonym,Comment"},
      // Without any check switched on there are no error counts.
      {u"VS2", u"Catalog", "Modules", "Metadata,Modules,Validation",
       "Name,Modules (9),Functions (18),Rows (82),Changed,Variables module,Variables module export,"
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

TEST_F(SacMetadataPage, CommonModulesFilteredByExecutionContext) {
  // The managed application module is global and runs on the client, SalesServer on the server.
  const struct {
    const char16_t* action;
    const char* listed;
    bool allOffered;
  } steps[] = {
      {u"ShowOnlyServer", "SalesServer", true},
      {u"", "SalesServer", true},  // the filter stays with the tab
      {u"ShowOnlyClient", "ManagedApplicationModule,ClientTools,GlobalTools", true},
      {u"ShowOnlyGlobal", "ManagedApplicationModule,GlobalTools", true},
      {u"ShowAllGeneralModules", "ManagedApplicationModule,ClientTools,GlobalTools,SalesServer", false},
  };
  std::u16string tab;
  for (const auto& step : steps) {
    Params question = {{u"q", u"SAC.VS1.CommonModule"}, {u"action", step.action}};
    if (!tab.empty()) question.push_back({u"idps", tab});
    Answer(As(u"Administrator", question));
    tab = Utf8ToAStr(Tab());
    std::string names;
    for (const std::string& name : AnswerColumn("TableModules", "Name")) names += (names.empty() ? "" : ",") + Plain(name);
    EXPECT_EQ(names, step.listed) << AStrToUtf8(step.action) << "\n" << Dump();
    const std::string commands = Commands();
    EXPECT_NE(commands.find("UsingCommonModules,ShowOnlyGlobal,ShowOnlyServer,ShowOnlyClient"), std::string::npos)
        << commands;
    EXPECT_EQ(commands.find("ShowAllGeneralModules") != std::string::npos, step.allOffered)
        << AStrToUtf8(step.action) << " " << commands;
  }
  // The execution-context columns as read from the module descriptions.
  EXPECT_EQ(AnswerColumn("TableModules", "Global"), (std::vector<std::string>{"1", "", "1", ""})) << Dump();
  EXPECT_EQ(AnswerColumn("TableModules", "Server"), (std::vector<std::string>{"", "", "", "1"})) << Dump();
  EXPECT_EQ(AnswerColumn("TableModules", "Client managed application"), (std::vector<std::string>{"1", "1", "1", ""}))
      << Dump();
}

TEST_F(SacMetadataPage, SavedColumnChoiceMakesTheMetadataColumns) {
  // Without a choice: the kind's list columns.
  Answer(As(u"Administrator", {{u"q", u"SAC.VS1.Catalog"}, {u"page", u"Metadata"}}));
  EXPECT_EQ(Header("TableMetadata"), "Name,Check unique,Comment") << Dump();
  const std::u16string tab = Utf8ToAStr(Tab());

  // Chosen on the output fields page (kept in the order of the fields): Name and its link come
  // first.
  Answer(As(u"Administrator", {{u"q", u"SAC.VS1.Catalog"},
                               {u"idps", tab},
                               {u"view", u"НастроитьФормуВыводаТаблицы"},
                               {u"action", u"Apply"},
                               {u"ch:TableOutputFields:Comment", u"1"},
                               {u"ch:TableOutputFields:Synonym", u"1"}}));
  Answer(As(u"Administrator", {{u"q", u"SAC.VS1.Catalog"}, {u"idps", tab}, {u"page", u"Metadata"}}));
  EXPECT_EQ(Value("page"), "Metadata");
  EXPECT_EQ(Header("TableMetadata"), "Name,Comment,Synonym") << Dump();
  EXPECT_EQ(AnswerColumn("TableMetadata", "Synonym")[2], "Handler &lt;A&gt; &amp; Co") << Dump();
  context().SetVariantSetting(u"Module", u"SearchByFilesConfigurations", u"SAC.VS1.Catalog", u"Synonym,Comment", u"");
  Answer(As(u"Administrator", {{u"q", u"SAC.VS1.Catalog"}, {u"idps", tab}, {u"page", u"Metadata"}}));
  EXPECT_EQ(Header("TableMetadata"), "Name,Synonym,Comment") << Dump();

  // Posted marks may name anything: only names that can be properties make columns, each once.
  context().SetVariantSetting(u"Module", u"SearchByFilesConfigurations", u"SAC.VS1.Catalog",
                              u"Comment,2024-01-01 00:00:00,<b>x</b>,,Synonym,Comment,Presentation", u"");
  Answer(As(u"Administrator", {{u"q", u"SAC.VS1.Catalog"}, {u"idps", tab}, {u"page", u"Metadata"}}));
  EXPECT_EQ(Header("TableMetadata"), "Comment,Synonym,Name") << Dump();
  EXPECT_EQ(Errors(), "") << Dump();
}

TEST_F(SacMetadataPage, LongListsAreCutInTheirCellWithALinkToTheRest) {
  Answer(As(u"Administrator", {{u"q", u"SAC.VS1.Catalog"}}));
  const std::u16string tab = Utf8ToAStr(Tab());
  ClassRMT& analyser = Analyser();
  ValueTreeRow* handler = GetModule(analyser, u"Catalog", u"HandlerA");
  ASSERT_NE(handler, nullptr);
  analyser.SetPropertyText(handler, u"Forms", u"List\nItem\nChoice\nFolder");
  analyser.SetPropertyText(handler, u"Type", u"Catalog.Goods\n<b>&x\nNumber\nString");
  analyser.SetPropertyText(handler, u"BasedOn", u"Document.Sale\nCatalog.Goods");
  analyser.SetPropertyText(handler, u"Owner", u"Catalog.Goods");
  analyser.SetPropertyText(handler, u"Notes", u"one<1\ntwo");
  analyser.SetPropertyText(handler, u"Parts", u"Attributes.Code\nAttributes.Name");
  context().SetSessionTabProperty(u"Administrator", u"", u"", u"CountRowsPerOneCell", u"3", u"Number");
  context().SetVariantSetting(u"Module", u"SearchByFilesConfigurations", u"SAC.VS1.Catalog",
                              u"Forms,Type,BasedOn,Owner,Notes,Parts", u"");
  Answer(As(u"Administrator", {{u"q", u"SAC.VS1.Catalog"}, {u"idps", tab}, {u"page", u"Metadata"}}));
  EXPECT_EQ(Header("TableMetadata"), "Name,Forms,Type,Based on,Owner,Notes,Parts") << Dump();
  const struct {
    const char* column;
    const char* cell;
  } cases[] = {
      // Four forms in a cell of three lines: two, then the count linking to the forms.
      {"Forms",
       "<a target=\"_blank\" href=\"rb-form.php?q=SAC.VS1.Catalog.HandlerA.Forms.List\">List</a><br>"
       "<a target=\"_blank\" href=\"rb-form.php?q=SAC.VS1.Catalog.HandlerA.Forms.Item\">Item</a><br>"
       "<a target=\"_blank\" href=\"rb-form.php?q=SAC.VS1.Catalog.HandlerA.Forms\">...amount 4</a>"},
      // Object lines link to the object, others show as written; the rest is on the properties page.
      {"Type",
       "<a target=\"_blank\" href=\"rb-form.php?q=SAC.VS1.Catalog.Goods\">Catalog.Goods</a><br>&lt;b&gt;&amp;x<br>"
       "<a target=\"_blank\" href=\"rb-form.php?q=SAC.VS1.Catalog.HandlerA&page=Properties\">...amount 4</a>"},
      // Register links name objects of the variant.
      {"Based on",
       "<a target=\"_blank\" href=\"rb-form.php?q=SAC.VS1.Document.Sale\">Document.Sale</a><br>"
       "<a target=\"_blank\" href=\"rb-form.php?q=SAC.VS1.Catalog.Goods\">Catalog.Goods</a>"},
      // Other word texts: a dotted line names an object, dotted lines a part of this kind, plain
      // lines are text.
      {"Owner", "<a target=\"_blank\" href=\"rb-form.php?q=SAC.VS1.Catalog.Goods\">Catalog.Goods</a>"},
      {"Notes", "one&lt;1<br>two"},
      {"Parts",
       "<a target=\"_blank\" href=\"rb-form.php?q=SAC.VS1.Catalog.Attributes.Code\">Attributes.Code</a><br>"
       "<a target=\"_blank\" href=\"rb-form.php?q=SAC.VS1.Catalog.Attributes.Name\">Attributes.Name</a>"},
  };
  for (const auto& c : cases) {
    const auto column = AnswerColumn("TableMetadata", c.column);
    ASSERT_EQ(column.size(), 8u) << Dump();
    EXPECT_EQ(column[2], c.cell) << c.column;
  }
}

TEST_F(SacMetadataPage, ModuleVariablesOfAnObjectAreThoseOfItsModules) {
  Answer(As(u"Administrator", {{u"q", u"SAC.VS1.Document"}}));
  const std::u16string tab = Utf8ToAStr(Tab());
  ClassRMT& analyser = Analyser();
  ValueTreeRow* sale = GetModule(analyser, u"Document", u"Sale");
  ASSERT_NE(sale, nullptr);
  // Each module keeps its own lists; the object's row shows them one module after the other.
  analyser.SetPropertyText(ChildRowNamed(sale, u"Functions"), u"VariablesModule", u"Counter\r\n");
  analyser.SetPropertyText(ChildRowNamed(sale, u"Functions"), u"VariablesModuleExport", u"Shared\r\n");
  analyser.SetPropertyText(ChildRowNamed(sale, u"Manager"), u"VariablesModule", u"Idle\r\n");
  Answer(As(u"Administrator", {{u"q", u"SAC.VS1.Document"}, {u"idps", tab}, {u"page", u"Modules"}}));
  EXPECT_EQ(AnswerColumn("TableModules", "Variables module"), std::vector<std::string>{"Counter<br>Idle"}) << Dump();
  EXPECT_EQ(AnswerColumn("TableModules", "Variables module export"), std::vector<std::string>{"Shared"}) << Dump();
}

TEST_F(SacMetadataPage, OnlyTheCurrentPieceOfALongKindGetsRows) {
  context().SetSessionTabProperty(u"Administrator", u"", u"", u"CountRowsPerOnePieceData", u"4", u"Number");
  Answer(As(u"Administrator", {{u"q", u"SAC.VS1.Catalog"}}));
  EXPECT_EQ(AnswerColumn("TableModules", "Name").size(), 4u) << Dump();
  // The piece state is kept under the table's name.
  EXPECT_EQ(AStrToUtf8(GetTabProperty(context().CurrentTabProperties, u"pda:TableModules", u"")), "8");
}

TEST_F(SacMetadataPage, ValidationPageAndPagesWithoutATable) {
  Answer(As(u"Administrator", {{u"q", u"SAC.VS1.CommonModule"}, {u"page", u"Validation"}}));
  EXPECT_EQ(PageButtons(), "Metadata,Modules,Validation=Check (errors 4)") << Dump();
  EXPECT_EQ(Header("TableCheckModules"), "Name,Location,Variable,Error,String,Line number,Moment discovery") << Dump();
  EXPECT_EQ(AnswerColumn("TableCheckModules", "Name").size(), 4u) << Dump();
  EXPECT_TRUE(AnswerMentions("href=\"rb-form.php?q=SAC.VS1.CommonModule.SalesServer\">SalesServer</a>")) << Dump();

  const struct {
    const char16_t* q;
    const char16_t* page;
    const char* shown;
    bool table;
    const char* errors;
  } cases[] = {
      // A kind without data has no "Modules" page: one kept from another kind shows "Metadata".
      {u"SAC.VS1.Role", u"Modules", "Metadata", true, ""},
      {u"SAC.VS1.Catalog", u"Properties", "Properties", false, "In metadata no - - SAC.VS1.Catalog|"},
      {u"SAC.VS1.Nothing", u"Metadata", "Metadata", false, "In metadata no - - SAC.VS1.Nothing|"},
      {u"SAC.VS1.Nothing", u"Validation", "Validation", false, ""},
  };
  for (const auto& c : cases) {
    Answer(As(u"Administrator", {{u"q", c.q}, {u"page", c.page}}));
    EXPECT_EQ(Value("page"), c.shown) << AStrToUtf8(c.q) << "\n" << Dump();
    EXPECT_EQ(!AnswerTable("Table" + std::string(c.shown)).empty(), c.table) << Dump();
    EXPECT_EQ(Errors(), c.errors) << Dump();
  }
}

}  // namespace

namespace kovra::testing {
namespace {

// The saved choice names its columns in any letter case, as property names compare: a "NamE"
// is the name column, not a second one beside an added "Name".
TEST(SacMetadataColumnChoice, NamesCompareIgnoringCase) {
  const StringList columns = TSearchByFilesConfigurationsModule::MetadataColumnChoice(
      u"0b1e0000-0000-4000-8000-000000000101,Synonym,NamE");
  EXPECT_EQ(columns, (StringList{u"Presentation", u"Synonym", u"NamE"}));
}

}  // namespace
}  // namespace kovra::testing
