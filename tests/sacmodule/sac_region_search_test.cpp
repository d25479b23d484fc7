// The search page over the dump with region modules (tests/fixtures/dump_regions): a hit in a
// routine links to the routine's page; a hit in module text outside any routine (after the last
// routine, in a module written with Russian keywords) links to the whole text of its module, which
// opens with the found words marked, at the hit's line even past the part of a long module that a
// page shows.
#include <gtest/gtest.h>

#include <filesystem>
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

// A search hit far down a module longer than its page shows (written with Russian keywords, so
// never cut into routines): its link opens the part of the module that holds its line, marked,
// with a link that shows the module from its beginning, which is cut as before.
class SacLongModuleSearch : public SacPagesTest {
 protected:
  static constexpr int kLines = 14500;  // seven words a line: past the 100000 words a page shows
  static constexpr int kFarLine = 14400;

  void SetUp() override {
    SacPagesTest::SetUp();
    const std::string dump = folder_.Native("dump");
    std::filesystem::copy(std::string(KOVRA_FIXTURES) + "/dump_regions", dump, std::filesystem::copy_options::recursive);
    std::string configuration = ReadFile(dump + "/Configuration.xml");
    const std::string listed = "<CommonModule>Tools</CommonModule>";
    configuration.insert(configuration.find(listed) + listed.size(), "\n\t\t\t<CommonModule>Длинный</CommonModule>");
    WriteFile(dump + "/Configuration.xml", configuration);
    std::string description = ReadFile(dump + "/CommonModules/ОбщегоНазначения.xml");
    const std::string name = "<Name>ОбщегоНазначения</Name>";
    description.replace(description.find(name), name.size(), "<Name>Длинный</Name>");
    description.replace(description.find("000000000900"), 12, "000000000998");
    WriteFile(dump + "/CommonModules/Длинный.xml", description);
    std::string text = "\xEF\xBB\xBF// Длинный модуль\r\n#Область Начало\r\nДальнийМаркер = 1;\r\n";
    for (int line = 4; line < kLines; ++line) {
      text += line == kFarLine ? std::string("ДальнийМаркер") : "Значение" + std::to_string(line);
      text += " = " + std::to_string(line) + ";\r\n";
    }
    text += "#КонецОбласти\r\n";
    WriteFile(dump + "/CommonModules/Длинный/Ext/Module.bsl", text);
    WriteFile(VariantFile("VS1"), "[ParametersCheckingModules]\r\nCatalgModulesConfiguration=" + dump + "\r\n");
  }
};

TEST_F(SacLongModuleSearch, HitPastTheCutOpensThePartHoldingItsLine) {
  Answer(As(u"Administrator", {{u"q", u"SAC.VS1"}, {u"p:findstr", u"ДальнийМаркер"}}));
  const std::string module = "SAC.VS1.CommonModule.Длинный&page=Functions&view=ModuleCompletely";
  const std::string hit = module + "&findstr=ДальнийМаркер&findline=" + std::to_string(kFarLine);
  ASSERT_TRUE(HasLink(hit)) << Dump();
  ASSERT_TRUE(HasLink(module + "&findstr=ДальнийМаркер&findline=3")) << Dump();

  Answer(As(u"Administrator", Followed(hit)));
  EXPECT_TRUE(AnswerMentions("<span class=\"findstr\">ДальнийМаркер</span> <cd1cr>=</span> " + std::to_string(kFarLine)))
      << Dump();
  EXPECT_TRUE(AnswerMentions("Текст достаточно большой для отображения!")) << Dump();
  EXPECT_FALSE(AnswerMentions("<cd1cy>ДальнийМаркер")) << "the module's first lines are not shown";
  const std::vector<PageLink> beginning = LinksTo(module);
  ASSERT_EQ(beginning.size(), 1u) << Dump();
  EXPECT_EQ(beginning[0].target, module);
  EXPECT_EQ(beginning[0].caption, "Show from the beginning");

  // From the beginning: the module's first lines, cut as before, the far line not shown.
  Answer(As(u"Administrator", Followed(beginning[0].target)));
  EXPECT_TRUE(AnswerMentions("// Длинный модуль")) << Dump();
  EXPECT_FALSE(AnswerMentions("ДальнийМаркер</span> <cd1cr>=</span> " + std::to_string(kFarLine))) << Dump();
  EXPECT_TRUE(AnswerMentions("Смотрите модуль по отдельным функциям</span>")) << Dump();
  EXPECT_TRUE(LinksTo(module).empty());
}

}  // namespace
