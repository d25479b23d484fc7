// The search page over the dump with region modules (tests/fixtures/dump_regions): a hit in a
// routine links to the routine's page; a hit in module text outside any routine (after the last
// routine, in a module written with Russian keywords) links to the whole text of its module, which
// opens with the found words marked.
#include <gtest/gtest.h>

#include <iterator>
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
  EXPECT_TRUE(HasLink("SAC.VS1.CommonModule.Tools.Functions.Log&findstr=Message(&findline=2")) << Dump();

  Search(u"TrailingMarker");
  const std::string whole =
      "SAC.VS1.CommonModule.Tools&page=Functions&view=ModuleCompletely&findstr=TrailingMarker&findline=24";
  ASSERT_TRUE(HasLink(whole)) << Dump();
  Answer(As(u"Administrator", Followed(whole)));
  // The module's coloured text, the found words marked as the hit.
  EXPECT_TRUE(AnswerMentions("<span class=\"findstr\">TrailingMarker</span> <cd1cr>=</span> Tools")) << Dump();

  Search(u"Сообщение.Текст");
  const std::string russian =
      "SAC.VS1.CommonModule.ОбщегоНазначения&page=Functions&view=ModuleCompletely&findstr=Сообщение.Текст&findline=12";
  ASSERT_TRUE(HasLink(russian)) << Dump();
  Answer(As(u"Administrator", Followed(russian)));
  EXPECT_TRUE(AnswerMentions("<span class=\"findstr\">Сообщение</span><cd1cr>.</span><span class=\"findstr\">Текст</span> "
                             "<cd1cr>=</span>"))
      << Dump();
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
    Answer(As(u"Administrator", Followed(links[0].target)));
    EXPECT_TRUE(AnswerMentions("<span class=\"findstr\">" + AStrToUtf8(c.text) + "</span>")) << Dump();
  }
}

// Every hit of one module opens the same page, each at its own line: the link carries the line
// (the line of the module file), and the page marks the occurrence on that line as the hit and
// only highlights the others.
TEST_F(SacRegionSearch, EachHitOfAModuleOpensAtItsOwnLine) {
  Search(u"ОбщегоНазначения.");
  const std::string whole =
      "SAC.VS1.CommonModule.ОбщегоНазначения&page=Functions&view=ModuleCompletely&findstr=ОбщегоНазначения.&findline=";
  const struct {
    int line;
    const char* after;  // text that follows the hit on its line
  } cases[] = {{5, "см. "}, {7, "Возврат"}, {18, "ЗначениеРеквизита"}, {26, "Нет ссылки"}};
  ASSERT_EQ(LinksTo(whole).size(), std::size(cases)) << Dump();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    Search(u"ОбщегоНазначения.");
    const std::string target = whole + std::to_string(c.line);
    ASSERT_TRUE(HasLink(target)) << Dump();
    Answer(As(u"Administrator", Followed(target)));
    std::string text;
    for (const auto& [name, value] : Pairs()) {
      if (value.find("class=\"findstr\"") != std::string::npos) text = value;
    }
    const std::string mark = "<span class=\"findstr\">ОбщегоНазначения</span>";
    const size_t at = text.find(mark);
    ASSERT_NE(at, std::string::npos) << Dump();
    EXPECT_EQ(text.find(mark, at + 1), std::string::npos) << "one hit marked";
    // The marked line: from the line break before the mark to the one after it (an answer
    // value carries its line breaks as "<CRLF>").
    const std::string lineBreak = "<CRLF>";
    const size_t begin = text.rfind(lineBreak, at);
    const size_t end = text.find(lineBreak, at);
    ASSERT_NE(begin, std::string::npos);
    const std::string line = text.substr(begin, end - begin);
    EXPECT_NE(line.find(c.after), std::string::npos) << line;
    // The line is the hit's line of the module file: as many line breaks stand before it.
    auto count = [&](size_t from, size_t to) {
      int n = 0;
      for (size_t p = text.find(lineBreak, from); p != std::string::npos && p < to; p = text.find(lineBreak, p + 1)) ++n;
      return n;
    };
    EXPECT_EQ(count(0, at), c.line - 1) << Dump();
    EXPECT_GE(count(0, text.size()), 30) << "the whole module";
  }
}

}  // namespace
