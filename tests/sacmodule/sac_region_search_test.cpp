// The search page over the dump with region modules (tests/fixtures/dump_regions): a hit in a
// routine links to the routine's page; a hit in module text outside any routine (after the last
// routine, in a module written with Russian keywords) links to the whole text of its module, which
// opens with the found words marked.
#include <gtest/gtest.h>

#include <string>

#include "sac_pages_test_support.h"

using namespace kovra;
using namespace kovra::testing;

namespace {

class SacRegionSearch : public SacPagesTest {
 protected:
  void SetUp() override {
    SacPagesTest::SetUp();
    WriteFile(VariantFile("VS1"), "[ParametersCheckingModules]\r\nCatalgModulesConfiguration=" +
                                      std::string(KOVRA_FIXTURES) + "/dump_regions\r\n");
  }

  // Asks the search page for the text.
  void Search(const char16_t* text) { Answer(As(u"Administrator", {{u"q", u"SAC.VS1"}, {u"p:findstr", text}})); }
};

TEST_F(SacRegionSearch, HitsOutsideRoutinesOpenTheWholeModule) {
  Search(u"Message(");
  EXPECT_TRUE(HasLink("SAC.VS1.CommonModule.Tools.Functions.Log&findstr=Message(")) << Dump();

  Search(u"TrailingMarker");
  const std::string whole = "SAC.VS1.CommonModule.Tools&page=Functions&view=ModuleCompletely&findstr=TrailingMarker";
  ASSERT_TRUE(HasLink(whole)) << Dump();
  Answer(As(u"Administrator", Followed(whole)));
  // The module's coloured text, the found words marked.
  EXPECT_TRUE(AnswerMentions("<cd1cy>TrailingMarker</span> <cd1cr>=</span> Tools")) << Dump();

  Search(u"Сообщение.Текст");
  const std::string russian =
      "SAC.VS1.CommonModule.ОбщегоНазначения&page=Functions&view=ModuleCompletely&findstr=Сообщение.Текст";
  ASSERT_TRUE(HasLink(russian)) << Dump();
  Answer(As(u"Administrator", Followed(russian)));
  EXPECT_TRUE(AnswerMentions("<cd1cy>Сообщение</span><cd1cr>.</span><cd1cy>Текст</span> <cd1cr>=</span>")) << Dump();
}

// A hit is located by the region it stands in, never by the text of a directive line near it;
// outside every region by the module alone. Either way its link opens the whole module.
TEST_F(SacRegionSearch, HitsOutsideRoutinesAreLocatedByTheirRegion) {
  const struct {
    const char16_t* text;
    const char* location;  // the link's text
  } cases[] = {
      {u"ВложенныйМаркер", "Functions.СлужебныеПроцедурыИФункции"},
      {u"МаркерВнутриЕсли", "Functions.СлужебныеПроцедурыИФункции"},
      {u"МаркерМеждуОбластями", "Functions"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(AStrToUtf8(c.text));
    Search(c.text);
    const std::string whole = "SAC.VS1.CommonModule.ОбщегоНазначения&page=Functions&view=ModuleCompletely&findstr=" +
                              AStrToUtf8(c.text);
    const std::vector<PageLink> links = LinksTo(whole);
    ASSERT_EQ(links.size(), 1u) << Dump();
    EXPECT_EQ(links[0].caption, c.location);
    EXPECT_FALSE(AnswerMentions("Сервер Тогда")) << Dump();
    Answer(As(u"Administrator", Followed(whole)));
    EXPECT_TRUE(AnswerMentions("<cd1cy>" + AStrToUtf8(c.text) + "</span>")) << Dump();
  }
}

}  // namespace
