// The search pages of the module answering questions in process: a search over the fixture dump
// (hits in functions and in properties, each linked to where it was found, occurrences marked,
// the search recorded in the history), the same search limited to one kind, texts holding
// markup shown as written, the prepared rows of configuration and file-library hits, the limit
// of found lines, and the similar words page.
#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <set>

#include "analyser/analyser_test_helpers.h"
#include "support/dump_generator.h"
#include "users/settings_store.h"
#include "web/session_bounds.h"
#include "analyser/class_rmt.h"
#include "analyser/external_modules.h"
#include "runtime/builtins_strings.h"
#include "runtime/objects.h"
#include "sac_pages_test_support.h"
#include "sacmodule/file_library.h"
#include "sacmodule/sac_module.h"
#include "web/form_tree.h"
#include "web/markup_escape.h"
#include "web/session_tab_store.h"

using namespace kovra;
using namespace kovra::testing;

namespace {

constexpr char16_t kResultColumns[] = u"Type,Name,Id,Location,String,Occurrence,LineNumber,Page";

class SacSearchPages : public SacPagesTest {
 protected:
  // A module object answering outside a question, over the context of the last question.
  void Prepare(TSearchByFilesConfigurationsModule& module, AStrView prefix) {
    module.Context = &context();
    module.LinkPrefix = AStr(prefix);
    module.VariantName = u"VS1";
  }
  // The variant VS1 over a copy of the dump with one more catalog, Banks: its comment and its
  // module use the word Correspondent (and once correspondent), a module line holds "<" and
  // "&", and the module names words that look alike.
  void WriteBanksVariant() {
    const std::filesystem::path dump = folder_.Native("dump");
    std::filesystem::copy(std::string(KOVRA_FIXTURES) + "/dump", dump, std::filesystem::copy_options::recursive);
    std::string configuration = ReadFile((dump / "Configuration.xml").string());
    const std::string goods = "<Catalog>Goods</Catalog>";
    configuration.replace(configuration.find(goods), goods.size(), goods + "\n\t\t\t<Catalog>Banks</Catalog>");
    WriteFile((dump / "Configuration.xml").string(), configuration);
    std::string banks = ReadFile((dump / "Catalogs/Suppliers.xml").string());
    for (const auto& [from, to] :
         {std::pair<std::string, std::string>{"Suppliers", "Banks"},
          {"<Comment/>\n\t\t\t<Hierarchical>", "<Comment>Correspondent banks</Comment>\n\t\t\t<Hierarchical>"},
          {"8000-0000000001", "8000-0000000009"}}) {
      for (size_t at = banks.find(from); at != std::string::npos; at = banks.find(from, at + to.size())) {
        banks.replace(at, from.size(), to);
      }
    }
    WriteFile((dump / "Catalogs/Banks.xml").string(), banks);
    WriteFile((dump / "Catalogs/Banks/Ext/ObjectModule.bsl").string(),
              "Procedure BeforeWrite(Cancel)\n\tCorrespondent = \"<b>\" + Description + \"&amp;\";\n"
              "\tMessage(Correspondent);\n\tcorrespondent = 1;\n"
              "\tBalance = 0; Balanse = 0; Balence = 0; Banker = 0; Bunker = 0; Bag = 0; Bug = 0;\n"
              "EndProcedure\n");
    WriteFile(VariantFile("VS1"),
              "[ParametersCheckingModules]\r\nCatalgModulesConfiguration=" + dump.string() + "\r\n");
  }
  static void AddHit(ValueTable* table, std::initializer_list<std::pair<AStrView, AStrView>> cells) {
    ValueTreeRow* row = AppendTableRow(table);
    for (const auto& [column, text] : cells) {
      if (column == u"Id") {
        row->SetLByName(u"Id", std::stoll(AStrToUtf8(text)));
      } else {
        row->SetSByName(column, text);
      }
    }
  }
  // The result links of a search: those that carry the occurrence or open a page.
  std::set<std::string> ResultTargets() const {
    std::set<std::string> targets;
    for (const PageLink& link : LinksTo("SAC.VS1.")) {
      if (link.target.find("&sort=") == std::string::npos) targets.insert(link.target);
    }
    return targets;
  }
};

TEST_F(SacSearchPages, WordInAFunctionAndInAProperty) {
  WriteVariant("VS1", false);
  Answer(As(u"Administrator", {{u"q", u"SAC.VS1"}, {u"p:findstr", u"Stock"}}));
  EXPECT_EQ(Text().rfind("VS1 - Search - Stock (", 0), 0u) << Dump();
  EXPECT_EQ(Value("title"), Text());
  EXPECT_EQ(Value("img"), "Search");
  EXPECT_TRUE(AnswerMentions("Occurrences found: ")) << Dump();
  // The function hit opens the function with the occurrence to mark on the hit's line; the hit
  // in the document's own properties opens its properties page, with nothing to mark.
  EXPECT_TRUE(HasLink("SAC.VS1.Document.Sale.Functions.Posting&findstr=Stock&findline=2")) << Dump();
  EXPECT_TRUE(HasLink("SAC.VS1.Document.Sale&page=Properties")) << Dump();
  EXPECT_FALSE(HasLink("SAC.VS1.Document.Sale&page=Properties&findstr=Stock")) << Dump();
  EXPECT_TRUE(AnswerMentions("Records.<span class=\"findstr\">Stock</span>.Write = True;")) << Dump();

  // The search is in the login's history.
  Answer(As(u"Administrator", {{u"q", u"SAC"}, {u"view", u"HistorySearchs"}}));
  EXPECT_TRUE(AnswerMentions("Stock")) << Dump();
}

TEST_F(SacSearchPages, ThreePartQuestionSearchesOneKind) {
  WriteVariant("VS1", false);
  Answer(As(u"Administrator", {{u"q", u"SAC.VS1"}, {u"p:findstr", u"EndProcedure"}}));
  const std::set<std::string> all = ResultTargets();
  auto ofKind = [](const std::set<std::string>& targets, const std::string& kind) {
    int count = 0;
    for (const std::string& target : targets) count += target.rfind("SAC.VS1." + kind + ".", 0) == 0;
    return count;
  };
  ASSERT_GT(ofKind(all, "Catalog"), 0) << Dump();
  ASSERT_GT(ofKind(all, "CommonModule"), 0) << Dump();

  Answer(As(u"Administrator", {{u"q", u"SAC.VS1.Catalog"}, {u"p:findstr", u"EndProcedure"}}));
  EXPECT_EQ(Text().rfind("VS1 - Search - EndProcedure (", 0), 0u) << Dump();
  const std::set<std::string> catalogs = ResultTargets();
  EXPECT_EQ(ofKind(catalogs, "Catalog"), ofKind(all, "Catalog")) << Dump();
  EXPECT_EQ(ofKind(catalogs, "Catalog"), static_cast<int>(catalogs.size())) << Dump();
}

TEST_F(SacSearchPages, MarkupInFoundLinesShowsAsWritten) {
  WriteBanksVariant();
  Answer(As(u"Administrator", {{u"q", u"SAC.VS1"}, {u"p:findstr", u"Correspondent"}}));
  EXPECT_TRUE(AnswerMentions("<span class=\"findstr\">Correspondent</span> = \"&lt;b&gt;\" + Description + "
                             "\"&amp;amp;\";"))
      << Dump();
  EXPECT_FALSE(AnswerMentions("\"<b>\"")) << Dump();
  EXPECT_TRUE(HasLink("SAC.VS1.Catalog.Banks.Functions.BeforeWrite&findstr=Correspondent&findline=2")) << Dump();
  EXPECT_TRUE(HasLink("SAC.VS1.Catalog.Banks.Functions.BeforeWrite&findstr=Correspondent&findline=3")) << Dump();
  EXPECT_TRUE(HasLink("SAC.VS1.Catalog.Banks&page=Properties")) << Dump();
  // The other spelling of the word is offered as a search of its own.
  EXPECT_TRUE(AnswerMentions("There are similar words:")) << Dump();
  EXPECT_TRUE(HasLink("SAC.VS1&findstr=correspondent")) << Dump();
  EXPECT_FALSE(HasLink("SAC.VS1&findstr=Correspondent")) << Dump();

  // An occurrence holding markup is marked escaped and travels whole in its link.
  Answer(As(u"Administrator", {{u"q", u"SAC.VS1"}, {u"p:findstr", u"\"&amp;\""}}));
  EXPECT_TRUE(AnswerMentions("Description + <span class=\"findstr\">\"&amp;amp;\"</span>;")) << Dump();
  const auto links = LinksTo("SAC.VS1.Catalog.Banks.Functions.BeforeWrite");
  ASSERT_EQ(links.size(), 1u) << Dump();
  const Params followed = Followed(links[0].target);
  ASSERT_EQ(followed.size(), 3u) << links[0].target;
  EXPECT_EQ(followed[1], (std::pair<std::u16string, std::u16string>{u"findstr", u"\"&amp;\""})) << links[0].target;
  EXPECT_EQ(followed[2], (std::pair<std::u16string, std::u16string>{u"findline", u"2"})) << links[0].target;

  // The search string of a search within earlier results is shown escaped too.
  TSearchByFilesConfigurationsModule module;
  Prepare(module, u"SAC.VS1.");
  module.Analyser = registry_.GetVariantAnalyser(u"VS1", u"");
  module.Analyser->SearchString = u"<i>";
  module.FindString = u"Correspondent";
  ValueTreeRow* group = AddFormElement(context(), context().RootFormRow, u"Group", u"VariantsParameters", u"");
  module.SearchPage(group, 1, false, false, u"");
  ASSERT_EQ(group->RowCount(), 1);
  EXPECT_EQ((*group->rows)[0]->GetSByName(u"Properties"), u"Title=(search in found - &lt#&i&gt#&)");
}

TEST_F(SacSearchPages, PreparedRowsOfConfigurationHits) {
  WriteVariant("VS1", false);
  Answer(As(u"Administrator", {{u"q", u"SAC.VS1"}}));
  TSearchByFilesConfigurationsModule module;
  Prepare(module, u"SAC.VS1.");
  ValueTable* found = NewValueTable(kResultColumns);
  const struct {
    std::initializer_list<std::pair<AStrView, AStrView>> cells;
    const char16_t* location;
    const char16_t* string;
  } cases[] = {
      // A hit in a function, its occurrence twice on the line.
      {{{u"Type", u"CommonModule"}, {u"Name", u"SalesServer"}, {u"Location", u"Functions.Total"},
        {u"String", u"\tSum = Sum + 1;"}, {u"Occurrence", u"Sum"}},
       u"<a[SAC.VS1.CommonModule.SalesServer.Functions.Total&findstr=Sum]>Functions.Total</a>",
       u"\t<span class=\"findstr\">Sum</span> = <span class=\"findstr\">Sum</span> + 1;"},
      // Without an occurrence: no search string, nothing marked.
      {{{u"Type", u"CommonModule"}, {u"Name", u"SalesServer"}, {u"Location", u"Functions.Total"},
        {u"String", u"Sum"}},
       u"<a[SAC.VS1.CommonModule.SalesServer.Functions.Total]>Functions.Total</a>", u"Sum"},
      // A hit in an item's text opens the item's page.
      {{{u"Type", u"Catalog"}, {u"Name", u"Goods"}, {u"Location", u"Label"}, {u"Page", u"Label"},
        {u"String", u"Bolt M8"}, {u"Occurrence", u"M8"}},
       u"<a[SAC.VS1.Catalog.Goods&page=Label&findstr=M8]>Label</a>",
       u"Bolt <span class=\"findstr\">M8</span>"},
      // A hit in the object's own properties: the properties page, no search string.
      {{{u"Type", u"Catalog"}, {u"Name", u"Goods"}, {u"Location", u"Comment"}, {u"Page", u"Properties"},
        {u"String", u"Goods in stock"}, {u"Occurrence", u"stock"}},
       u"<a[SAC.VS1.Catalog.Goods&page=Properties]>Comment</a>",
       u"Goods in <span class=\"findstr\">stock</span>"},
      // Markup and link characters in the line, the occurrence and the search string.
      {{{u"Type", u"Catalog"}, {u"Name", u"Goods"}, {u"Location", u"Functions.A"},
        {u"String", u"x = \"<a&b>\" + \"[1]\";"}, {u"Occurrence", u"\"<a&b>\""}},
       u"<a[SAC.VS1.Catalog.Goods.Functions.A&findstr=%22%3Ca%26b%3E%22]>Functions.A</a>",
       u"x = <span class=\"findstr\">\"&lt;a&amp;b&gt;\"</span> + \"&#91;1&#93;\";"},
      // An occurrence that the escape of the line would write inside an entity.
      {{{u"Type", u"Catalog"}, {u"Name", u"Goods"}, {u"Location", u"Functions.A"},
        {u"String", u"R&D amp"}, {u"Occurrence", u"amp"}},
       u"<a[SAC.VS1.Catalog.Goods.Functions.A&findstr=amp]>Functions.A</a>",
       u"R&amp;D <span class=\"findstr\">amp</span>"},
      // No location: no link.
      {{{u"Type", u"Catalog"}, {u"Name", u"Goods"}, {u"String", u"a"}}, u"", u"a"},
  };
  for (const auto& c : cases) AddHit(found, c.cells);
  ValueTable* shown = module.FoundRowsPiece(found, u"Found");
  ASSERT_EQ(shown->RowCount(), found->RowCount());
  for (size_t i = 0; i < std::size(cases); ++i) {
    const ValueTreeRow* row = (*shown->rows)[i];
    EXPECT_EQ(row->GetSByName(u"Location"), cases[i].location) << i;
    EXPECT_EQ(row->GetSByName(u"String"), cases[i].string) << i;
  }
  DeleteObject1C(shown);

  // A table longer than a piece gives the rows of the current piece only.
  context().CountRowsPerOnePieceData = 3;
  shown = module.FoundRowsPiece(found, u"Found");
  EXPECT_EQ(shown->RowCount(), 3);
  DeleteObject1C(shown);
  DeleteObject1C(found);
}

TEST_F(SacSearchPages, PreparedRowsOfFileLibraryHits) {
  Answer(As(u"Administrator", {{u"q", u"SAC"}, {u"view", u"HistorySearchs"}}));
  folder_.Write("lib/<b>&.txt", "x < y\r\n");
  auto analyser = FreshAnalyser();
  analyser->CatalogExternalFiles = folder_.Path("lib");
  analyser->TextFileExtensions->AddS(u"txt");
  LoadExternalFiles(*analyser);
  ValueTreeRow* node = analyser->TableConfiguration->FindRowByS(u"ExternalFile", names::Name);
  ASSERT_NE(node, nullptr);
  const ValueTreeRow* file = (*FileTreeOf(node)->rows)[0];
  const AStr id = IntToAStr(file->GetLByName(u"Id"));

  TSearchByFilesConfigurationsModule module;
  Prepare(module, u"Dir.Films.");
  module.Analyser = analyser.get();
  module.DirectoryRow = node;
  ValueTable* found = NewValueTable(kResultColumns);
  // A hit in the file's text keeps the recorded path and links the file by its id.
  AddHit(found, {{u"Type", u"File"}, {u"Id", id}, {u"Location", u"old/<b>&.txt"}, {u"String", u"x < y"},
                 {u"Occurrence", u"<"}});
  // A hit in the file's name shows the name with its extension and the file's place in the library.
  AddHit(found, {{u"Type", u"File"}, {u"Id", id}, {u"Location", u"Description"}, {u"Page", u"Properties"},
                 {u"String", u"<b>&"}, {u"Occurrence", u"b"}});
  // The file's row is gone: the recorded texts stay, the link still goes by the id.
  AddHit(found, {{u"Type", u"File"}, {u"Id", u"999"}, {u"Location", u"gone.txt"}, {u"String", u"y"},
                 {u"Occurrence", u"y"}});
  ValueTable* shown = module.FoundRowsPiece(found, u"Found");
  ASSERT_EQ(shown->RowCount(), 3);
  const ValueTreeRow* text = (*shown->rows)[0];
  EXPECT_EQ(text->GetSByName(u"Location"), u"<a[Dir.Films." + id + u"&findstr=%3C]>old/&lt;b&gt;&amp;.txt</a>");
  EXPECT_EQ(text->GetSByName(u"Name"), u"&lt;b&gt;&amp;");
  EXPECT_EQ(text->GetSByName(u"String"), u"x <span class=\"findstr\">&lt;</span> y");
  const ValueTreeRow* name = (*shown->rows)[1];
  EXPECT_EQ(name->GetSByName(u"Location"), u"<a[Dir.Films." + id + u"]>&lt;b&gt;&amp;.txt</a>");
  EXPECT_EQ(name->GetSByName(u"String"), u"&lt;<span class=\"findstr\">b</span>&gt;&amp;.txt");
  const ValueTreeRow* gone = (*shown->rows)[2];
  EXPECT_EQ(gone->GetSByName(u"Location"), u"<a[Dir.Films.999&findstr=y]>gone.txt</a>");
  EXPECT_EQ(gone->GetSByName(u"Name"), u"");
  DeleteObject1C(shown);
  DeleteObject1C(found);
}

TEST_F(SacSearchPages, LimitOfFoundLines) {
  WriteVariant("VS1", false);
  Answer(As(u"Administrator", {{u"q", u"SAC.VS1"}}));
  ClassRMT* analyser = registry_.GetVariantAnalyser(u"VS1", u"");
  TSearchByFilesConfigurationsModule module;
  Prepare(module, u"SAC.VS1.");
  module.Analyser = analyser;
  module.FindString = u" EndProcedure ";
  const struct {
    int64_t rowsPerPiece;
    int64_t limit;
    bool cut;
  } cases[] = {
      {1, 5, true},
      {100, 500, false},
      {std::numeric_limits<int64_t>::max() / 3, std::numeric_limits<int64_t>::max(), false},
  };
  for (const auto& c : cases) {
    context().CountRowsPerOnePieceData = c.rowsPerPiece;
    const AStr text = module.SearchPage(context().RootFormRow, 0, false, false, u"");
    EXPECT_EQ(analyser->SearchHitLimit, c.limit) << c.rowsPerPiece;
    EXPECT_EQ(text.find(u" - Not everything was found, the maximum number of search lines exceeded") != AStr::npos,
              c.cut)
        << AStrToUtf8(text);
    EXPECT_EQ(text.rfind(u"VS1 - Search - EndProcedure (", 0), 0u) << AStrToUtf8(text);
  }
}

TEST_F(SacSearchPages, AnalyserThatReadNothing) {
  Answer(As(u"Administrator", {{u"q", u"SAC"}, {u"view", u"HistorySearchs"}}));
  auto analyser = FreshAnalyser();
  analyser->FreeConfigurationTable();
  TSearchByFilesConfigurationsModule module;
  Prepare(module, u"SAC.VS1.");
  module.Analyser = analyser.get();
  module.FindString = u"x";
  EXPECT_EQ(module.SearchPage(context().RootFormRow, 0, false, false, u""), u"");
  EXPECT_NE(FindFormChild(context().RootFormRow, u"Indexes for searching and checking are not formed!"), nullptr);
}

TEST_F(SacSearchPages, SimilarWordsPage) {
  WriteBanksVariant();
  Answer(As(u"Administrator", {{u"q", u"SAC.VS1"}, {u"view", u"ShowSimilarWords"}}));
  EXPECT_EQ(Text(), "Table of similar words that have the same beginning and ending") << Dump();
  EXPECT_EQ(Value("title"), "Similar words");
  EXPECT_TRUE(AnswerMentions("Beginning of a word")) << Dump();
  // At first: words of 10 characters or more beginning with "B"; the module's are shorter.
  const ValueTable* shown = BoundTable(u"ShowSimilarWords");
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->RowCount(), 0);

  // 3 entered as the least length searches with 5 ("Bag" and "Bug" stay out), 0 differing
  // characters with 1.
  Answer(As(u"Administrator", {{u"q", u"SAC.VS1"}, {u"view", u"ShowSimilarWords"},
                               {u"p:MinLengthWord", u"3"}, {u"p:CountDifferentSymbols", u"0"}}));
  shown = BoundTable(u"ShowSimilarWords");
  ASSERT_NE(shown, nullptr);
  std::vector<std::pair<AStr, AStr>> rows;
  for (int64_t i = 0; i < shown->RowCount(); ++i) {
    const ValueTreeRow* row = (*shown->rows)[static_cast<size_t>(i)];
    rows.emplace_back(row->GetSByName(u"Word"), row->GetSByName(u"SameWords"));
  }
  // Each word is a search for it; a single similar word is one too, a list is plain text.
  EXPECT_EQ(rows, (std::vector<std::pair<AStr, AStr>>{
                      {u"<a[SAC.VS1&findstr=Balance]>Balance</a>", u"Balanse,Balence"},
                      {u"<a[SAC.VS1&findstr=Banker]>Banker</a>", u"<a[SAC.VS1&findstr=Bunker]>Bunker</a>"}}));
  EXPECT_TRUE(HasLink("SAC.VS1&findstr=Banker")) << Dump();
}

// A reader of a generated dump of a real size searches 15 times in one session and opens five hits
// of each search: every search and every hit is answered, though the texts the pages showed hold
// far more than the session's budget; the session gives up the texts of its tabs used longest ago
// and stays within its budget, and a hit opened again shows its text again.
TEST_F(SacSearchPages, SearchesAndTheirHitsOpenedInOneSessionAreAllAnswered) {
  const DumpSummary dump = WriteGeneratedDump(folder_.Native("generated"),
                                              {.objects = 200, .attributes = 6, .formElements = 6, .moduleLines = 300});
  ASSERT_GT(dump.moduleBytes, 2000000);
  WriteFile(VariantFile("VS1"), "[ParametersCheckingModules]\r\nCatalgModulesConfiguration=" +
                                    folder_.Native("generated") + "\r\n");
  // A budget far below what the shown texts take.
  SetGeneralParameter(context(), kPostedBytesSetting, u"400000", u"Number.12", u"1");
  int answered = 0;
  int opened = 0;
  std::string firstHit;
  for (int search = 0; search < 15; ++search) {
    const std::u16string word = u"Расчет" + IntToAStr(search);
    Answer(As(u"Administrator", {{u"q", u"SAC.VS1"}, {u"p:findstr", word}}));
    ASSERT_EQ(Text().find("Error!"), std::string::npos) << search << ": " << Text();
    ASSERT_EQ(Text().rfind("VS1 - Search - ", 0), 0u) << search << ": " << Text();
    ++answered;
    std::vector<std::string> hits;
    for (const PageLink& link : LinksTo("SAC.VS1.")) {
      if (link.target.find("&findline=") != std::string::npos && hits.size() < 5) hits.push_back(link.target);
    }
    ASSERT_EQ(hits.size(), 5u) << search << ": " << Dump();
    for (const std::string& hit : hits) {
      Answer(As(u"Administrator", Followed(hit)));
      EXPECT_EQ(Text().find("Error!"), std::string::npos) << hit << ": " << Text();
      opened += Text().find("Error!") == std::string::npos;
      if (firstHit.empty()) firstHit = hit;
    }
    const auto& login = context().LoginHoldings.at(context().LoginSessionsTable);
    const auto& session = login.sessions.at(kSession);
    EXPECT_LE(session.bytes, 400000) << search;
    EXPECT_EQ(session.bytes, SessionHeldBytes(context(), context().LoginSessionsTable, kSession)) << search;
  }
  EXPECT_EQ(answered, 15);
  EXPECT_EQ(opened, 75);
  // The texts shown came to more than the budget: the tabs used longest ago gave theirs up.
  int holding = 0;
  int tabs = 0;
  std::vector<ValueTreeRow*> rows;
  context().LoginSessionsTable->RowsByKey(rows, names::Session, StrToType64(kSession));
  for (const ValueTreeRow* row : rows) {
    ++tabs;
    holding += FindPropertyRow(RowPropertiesTable(row), u"TextFunction") != nullptr;
  }
  EXPECT_GT(holding, 0);
  EXPECT_LT(holding, 75);
  // The first hit's tab gave its text up; asked again, it shows it.
  Answer(As(u"Administrator", Followed(firstHit)));
  EXPECT_EQ(Text().find("Error!"), std::string::npos) << Text();
  EXPECT_TRUE(AnswerMentions("Расчет0")) << Dump();
}

TEST(SacQuestionValueText, CodesWhatWouldChangeTheLink) {
  EXPECT_EQ(TSearchByFilesConfigurationsModule::QuestionValueText(u"a=b&c#d+e%f?g<h>\"'[x]"),
            u"a%3Db%26c%23d%2Be%25f%3Fg%3Ch%3E%22%27%5Bx%5D");
  EXPECT_EQ(TSearchByFilesConfigurationsModule::QuestionValueText(u"Сумма Total.Value"), u"Сумма Total.Value");
}

}  // namespace
