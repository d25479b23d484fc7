// The checks page of the module answering questions in process: the error table of a variant
// with its commands and counts, the errors grouped by their text with summed counts, a group's
// link followed back to the searched error table (also for error texts holding link and
// markup characters), and the full kind names of short register kinds.
#include <gtest/gtest.h>

#include <map>

#include "analyser/class_rmt.h"
#include "runtime/objects.h"
#include "sac_pages_test_support.h"
#include "sacmodule/sac_module.h"
#include "web/session_tab_store.h"

using namespace kovra;
using namespace kovra::testing;

namespace {

class SacCheckPages : public SacPagesTest {
 protected:
  ClassRMT* Analyser(AStrView name) { return registry_.GetVariantAnalyser(name, u""); }
};

TEST(SacFullKindName, ShortRegisterKinds) {
  const struct {
    const char16_t* kind;
    const char16_t* full;
  } cases[] = {
      {u"Information", u"InformationRegister"}, {u"Accumulation", u"AccumulationRegister"},
      {u"Accounting", u"AccountingRegister"},   {u"Calculation", u"Calculation"},
      {u"CalculationRegister", u"CalculationRegister"}, {u"information", u"information"},
      {u"InformationRegister", u"InformationRegister"}, {u"", u""},
  };
  for (const auto& c : cases) EXPECT_EQ(FullKindName(c.kind), c.full) << AStrToUtf8(c.kind);
}

TEST_F(SacCheckPages, ErrorTableWithCountsAndCommands) {
  WriteVariant("VS1");
  Answer(As(u"Administrator", {{u"q", u"SAC.VS1"}, {u"view", u"CheckModules"}}));
  ClassRMT* analyser = Analyser(u"VS1");
  const int64_t errors = analyser->TableCheckModules->RowCount();
  ASSERT_GT(errors, 0);
  EXPECT_EQ(Text(), "Checking modules - VS1 (total errors " + std::to_string(errors) + ")") << Dump();
  EXPECT_EQ(Value("title"), "Checking modules  (" + std::to_string(errors) + ")");
  // The first run found every error new.
  EXPECT_TRUE(AnswerMentions("New bugs found== " + std::to_string(analyser->NewErrorCount))) << Dump();
  // A variant with a configuration folder is reread for its changes only.
  EXPECT_TRUE(AnswerMentions("Reread\xD0\xA1hanges")) << Dump();
  EXPECT_FALSE(AnswerMentions("RereadAgain")) << Dump();
  const ValueTable* shown = BoundTable(u"TableCheckModules");
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->RowCount(), errors);
  EXPECT_EQ(shown->ColumnByNameText(u"CountErrors"), nullptr);
  EXPECT_EQ((*shown->rows)[0]->GetSByName(u"Name").rfind(u"<a[SAC.VS1.", 0), 0u);

  // The search string of the tab selects rows by any of their texts.
  Answer(As(u"Administrator", {{u"q", u"SAC.VS1"}, {u"view", u"CheckModules"}, {u"p:findstr", u"SalesServer"}}));
  shown = BoundTable(u"TableCheckModules");
  ASSERT_NE(shown, nullptr);
  ASSERT_GT(shown->RowCount(), 0);
  EXPECT_LT(shown->RowCount(), errors);
  EXPECT_EQ(Value("title"), "SalesServer (" + std::to_string(shown->RowCount()) + ")");
  EXPECT_TRUE(AnswerMentions("String search")) << Dump();
}

TEST_F(SacCheckPages, EmptyErrorTableOfAnExternalModulesVariant) {
  folder_.MakeFolder("external");
  WriteFile(VariantFile("Ext"), "[ParametersCheckingModules]\r\nCatalogExternalModules=" +
                                    folder_.Native("external") + "\r\nCheckExternalModules=\r\n");
  Answer(As(u"Administrator", {{u"q", u"SAC.Ext"}, {u"view", u"CheckModules"}}));
  EXPECT_EQ(Text(), "Checking modules - Ext (total errors 0)") << Dump();
  EXPECT_EQ(Value("title"), "Checking modules ");
  EXPECT_FALSE(AnswerMentions("New bugs found")) << Dump();
  // Without a configuration folder both rereads are offered.
  EXPECT_TRUE(AnswerMentions("Reread\xD0\xA1hanges")) << Dump();
  EXPECT_TRUE(AnswerMentions("RereadAgain")) << Dump();
}

TEST_F(SacCheckPages, GroupedErrorsThenOneGroupFollowed) {
  WriteVariant("VS1");
  Answer(As(u"Administrator", {{u"q", u"SAC.VS1"}}));
  ValueTable* errors = Analyser(u"VS1")->TableCheckModules;
  ASSERT_GT(errors->RowCount(), 1);
  // Counts above 1 and an error text holding link and markup characters.
  (*errors->rows)[0]->SetLByName(u"CountErrors", 4);
  ValueTreeRow* odd = AppendTableRow(errors);
  odd->CopyCellsFrom((*errors->rows)[1]);
  odd->SetSByName(u"Error", u"Wrong [x] <b> & y=1");
  std::map<std::u16string, int64_t> sums;
  for (int64_t i = 0; i < errors->RowCount(); ++i) {
    const ValueTreeRow* row = (*errors->rows)[static_cast<size_t>(i)];
    sums[row->GetSByName(u"Error")] += row->GetLByName(u"CountErrors");
  }

  Answer(As(u"Administrator", {{u"q", u"SAC.VS1"}, {u"view", u"CheckModulesGroup"}}));
  EXPECT_FALSE(AnswerMentions("String search")) << Dump();
  const ValueTable* shown = BoundTable(u"TableCheckModules");
  ASSERT_NE(shown, nullptr);
  ASSERT_EQ(shown->RowCount(), static_cast<int64_t>(sums.size()));
  const auto links = LinksTo("SAC.VS1&view=CheckModules&findstr=");
  ASSERT_EQ(links.size(), sums.size()) << Dump();
  for (int64_t i = 0; i < shown->RowCount(); ++i) {
    const ValueTreeRow* row = (*shown->rows)[static_cast<size_t>(i)];
    const Params followed = Followed(links[static_cast<size_t>(i)].target);
    ASSERT_EQ(followed.size(), 3u) << links[static_cast<size_t>(i)].target;
    const std::u16string error = followed[2].second;
    ASSERT_EQ(sums.count(error), 1u) << AStrToUtf8(error);
    EXPECT_EQ(row->GetLByName(u"CountErrors"), sums[error]) << AStrToUtf8(error);
  }
  EXPECT_TRUE(AnswerMentions(">Wrong &#91;x&#93; &lt;b&gt; &amp; y=1</a>")) << Dump();

  // The odd group's link opens the error table searched for that very text.
  const PageLink* oddLink = nullptr;
  for (const PageLink& link : links) {
    if (link.caption.find("Wrong") != std::string::npos) oddLink = &link;
  }
  ASSERT_NE(oddLink, nullptr);
  Params question = Followed(oddLink->target);
  EXPECT_EQ(question[2].second, u"Wrong [x] <b> & y=1");
  question.insert(question.begin(), {{u"login", u"Administrator"}, {u"pwd", u"adm"}});
  Answer(question);
  EXPECT_EQ(Value("title"), "Wrong [x] <b> & y=1 (1)") << Dump();
  shown = BoundTable(u"TableCheckModules");
  ASSERT_NE(shown, nullptr);
  ASSERT_EQ(shown->RowCount(), 1);
  EXPECT_EQ((*shown->rows)[0]->GetSByName(u"Error"), u"Wrong &#91;x&#93; &lt;b&gt; &amp; y=1");
}

}  // namespace
