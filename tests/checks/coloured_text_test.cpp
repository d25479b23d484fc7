// Tests of the coloured module text and of the sets of exported common-module functions.
#include "checks/coloured_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>

#include "checks/common_function_sets.h"
#include "configuration_rows.h"
#include "words/predefined_words.h"

namespace kovra {
namespace {

using testing::ConfigurationRows;
using testing::WordsOf;

class ColouredText : public ::testing::Test {
 protected:
  void SetUp() override {
    InitAnalyser(analyser_, false);
    ConfigurationRows rows(analyser_);
    ValueTreeRow* documents = rows.Kind(u"Document", u"Documents", u"Documents");
    ValueTreeRow* sale = rows.Object(documents, u"Document", u"Sale");
    rows.Module(sale, u"Manager",
                u"Function Post() Export\r\n\tReturn 1;\r\nEndFunction\r\n\r\nFunction Hidden()\r\nEndFunction");
    ValueTreeRow* common = rows.Kind(u"CommonModule", u"CommonModules", u"CommonModules");
    rows.Module(rows.Object(common, u"CommonModule", u"Tools"), u"Functions",
                u"Function AddUp(a) Export\r\nEndFunction\r\nFunction Inner()\r\nEndFunction");
    ValueTreeRow* global = rows.Object(common, u"CommonModule", u"GlobalTools");
    global->SetPropertyNumber(u"Global", 1);
    rows.Module(global, u"Functions", u"Procedure ShowNote(t) Export\r\nEndProcedure");
    own_ = NewArray();
    own_->values.Add(analyser_.GetWordId(u"Local"));
  }
  void TearDown() override { FreeArray(own_); }

  std::string Colour(AStrView text, AStrView search = u"", int64_t markedLine = 0) {
    WordsOf words(analyser_, text);
    return AStrToUtf8(
        ColourModuleText(analyser_, words.words, own_, u"SAC.v.", u"Cf.Doc.Functions", search, markedLine));
  }

  ClassRMT analyser_;
  Array* own_ = nullptr;
};

TEST_F(ColouredText, DataTextsAreEscapedAndOnlyOwnTagsStay) {
  const std::string html = Colour(u"x = \"<script>[--x--]\" <> y; // <b>&[y]");
  EXPECT_EQ(html,
            "x <cd1cr>=</span> <cd1cb>\"&lt;script&gt;&#91;--x--&#93;\"</span> <cd1cr>&lt;&gt;</span> y<cd1cr>;</span> "
            "<cd1cg>// &lt;b&gt;&amp;&#91;y&#93;");
  EXPECT_EQ(html.find("<script>"), std::string::npos);
  EXPECT_EQ(html.find("[--x--]"), std::string::npos);
}

TEST_F(ColouredText, ColourGroups) {
  const struct {
    const char16_t* text;
    const char* expected;
  } cases[] = {
      // A string runs to its closing quote; keywords and operators are red one by one.
      {u"If s = \"a; b\" Then", "<cd1cr>If</span> s <cd1cr>=</span> <cd1cb>\"a; b\"</span> <cd1cr>Then</span>"},
      // Comments and directive lines end before the line break.
      {u"a; // note\r\nb", "a<cd1cr>;</span> <cd1cg>// note</span>\r\nb"},
      {u"&AtServer\r\n#If Server Then\r\n#EndIf",
       "<cd1cd>&amp;AtServer</span>\r\n<cd1cd>&#35;If Server Then</span>\r\n<cd1cd>&#35;EndIf"},
      // Spaces after a line break: four make a tab.
      {u"a\r\n     b\r\n   c\r\n        d", "a\r\n\t b\r\n   c\r\n\t\td"},
      // A text ending inside a string or a comment has no closing tag.
      {u"s = \"open", "s <cd1cr>=</span> <cd1cb>\"open"},
      {u"// only", "<cd1cg>// only"},
      // A global-context word, but not after a dot.
      {u"Message(t); x.Message(t)",
       "<cd1ci>Message</span><cd1cr>(</span>t<cd1cr>)</span><cd1cr>;</span> x<cd1cr>.</span>Message<cd1cr>(</span>t"
       "<cd1cr>)</span>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(AStrToUtf8(c.text));
    EXPECT_EQ(Colour(c.text), c.expected);
  }
}

TEST_F(ColouredText, Links) {
  const struct {
    const char16_t* text;
    const char* expected;
  } cases[] = {
      {u"Documents.Sale.Post()", "<a[--SAC.v.Document.Sale.Manager.Post--]>Documents.Sale.Post</a><cd1cr>()</span>"},
      // Not exported: the object link only.
      {u"Documents.Sale.Hidden()",
       "<a[--SAC.v.Document.Sale--]>Documents.Sale</a><cd1cr>.</span>Hidden<cd1cr>()</span>"},
      {u"Documents.Sale", "<a[--SAC.v.Document.Sale--]>Documents.Sale</a>"},
      {u"Documents.Missing;", "Documents.Missing<cd1cr>;</span>"},
      // A collection word and a dot at the very end.
      {u"Documents.", "Documents<cd1cr>.</span>"},
      {u"Tools.AddUp(1)",
       "Tools<cd1cr>.</span><a[--SAC.v.CommonModule.Tools.Functions.AddUp--]>AddUp</a><cd1cr>(</span>1<cd1cr>)</span>"},
      // The pair (module, function) must exist; a blank before the bracket makes no call.
      {u"Other.AddUp(1)", "Other<cd1cr>.</span>AddUp<cd1cr>(</span>1<cd1cr>)</span>"},
      {u"AddUp (1)", "AddUp <cd1cr>(</span>1<cd1cr>)</span>"},
      // A global module's function links from any call.
      {u"x.ShowNote(1)",
       "x<cd1cr>.</span><a[--SAC.v.CommonModule.GlobalTools.Functions.ShowNote--]>ShowNote</a><cd1cr>(</span>1<cd1cr>)"
       "</span>"},
      {u"Local()", "<a[--SAC.v.Cf.Doc.Functions.Local--]>Local</a><cd1cr>()</span>"},
      {u"x.Local()", "x<cd1cr>.</span>Local<cd1cr>()</span>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(AStrToUtf8(c.text));
    EXPECT_EQ(Colour(c.text), c.expected);
  }
}

TEST_F(ColouredText, SearchPhraseHighlights) {
  const struct {
    const char16_t* text;
    const char16_t* search;
    const char* expected;
  } cases[] = {
      // The whole phrase only; keywords and operators stay unhighlighted, and the second blank of
      // the phrase is judged by the place of the first.
      {u"y = x = 1; x = 2", u"x = 1",
       "y <cd1cr>=</span> <cd1cy>x</span><cd1cy> </span><cd1cr>=</span> <cd1cy>1</span><cd1cr>;</span> "
       "x <cd1cr>=</span> 2"},
      // A word twice in the phrase is judged by its first place only.
      {u"a a", u"a a", "<cd1cy>a</span><cd1cy> </span>a"},
      // Inside strings, comments and link texts.
      {u"s = \"Post\"; // Post", u"Post",
       "s <cd1cr>=</span> <cd1cb>\"<cd1cy>Post</span>\"</span><cd1cr>;</span> <cd1cg>// <cd1cy>Post</span>"},
      {u"Documents.Sale.Post()", u"Sale",
       "<a[--SAC.v.Document.Sale.Manager.Post--]>Documents.<cd1cy>Sale</span>.Post</a><cd1cr>()</span>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(AStrToUtf8(c.text));
    EXPECT_EQ(Colour(c.text, c.search), c.expected);
  }
}

TEST_F(ColouredText, LongTextIsCutAfterPosition100000) {
  const int64_t x = analyser_.GetWordId(u"x");
  for (const int64_t count : {int64_t{100001}, int64_t{100002}}) {
    Array* words = NewArray();
    for (int64_t i = 0; i < count; ++i) words->values.Add(x);
    const AStr html = ColourModuleText(analyser_, words, own_, u"", u"", u"");
    FreeArray(words);
    const size_t notice = html.find(u"<br><br><cd1cb>Текст достаточно большой");
    EXPECT_EQ(notice == AStr::npos, count == 100001);
    EXPECT_EQ(html.substr(0, notice == AStr::npos ? html.size() : notice), AStr(100001, u'x'));
  }
  EXPECT_EQ(ColourModuleText(analyser_, nullptr, own_, u"", u"", u""), u"");
}

// A hit line past the cut: the part of the text around it is shown, marked, after the notice and
// a link to the text's beginning; a hit line within the cut leaves the text as it was cut. Line n
// of the text reads "vn = 1;" (seven words), or "Total = 1;" on the lines of kHits.
TEST_F(ColouredText, HitLinePastTheCutShowsThePartHoldingIt) {
  constexpr int kLines = 32000;
  constexpr int kHits[] = {1, 2000, 15990, 31990};
  const std::string notice = "<cd1cb>Текст достаточно большой для отображения! Смотрите модуль по отдельным функциям</span>";
  const std::string tailNotice = "<br><br>" + notice;
  const std::string marked = "<span class=\"findstr\">Total</span>";
  // The words as the tokeniser makes them of the lines, put together directly: it would take
  // longer than the colouring.
  Array* words = NewArray();
  const int64_t lineEnd[] = {wid::Blank, analyser_.GetWordId(u"="), wid::Blank, analyser_.GetWordId(u"1"),
                             analyser_.GetWordId(u";"), wid::LineBreak};
  for (int line = 1; line <= kLines; ++line) {
    const bool hit = std::find(std::begin(kHits), std::end(kHits), line) != std::end(kHits);
    words->values.Add(analyser_.GetWordId(hit ? u"Total" : u"v" + Utf8ToAStr(std::to_string(line))));
    for (const int64_t id : lineEnd) words->values.Add(id);
  }
  const struct {
    int line;  // the hit line asked for
    const char16_t* target;
    bool part;  // the part around the hit is shown
    bool tail;  // the text shown ends with the notice
  } cases[] = {
      {31990, u"CommonModule.Long&page=Functions&view=ModuleCompletely", true, false},
      {15990, u"", true, true},
      {2000, u"CommonModule.Long", false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("line " + std::to_string(c.line));
    const std::string html =
        AStrToUtf8(ColourModuleText(analyser_, words, own_, u"SAC.v.", u"", u"Total", c.line, c.target));
    EXPECT_EQ(html.find(marked), html.rfind(marked)) << "one hit marked";
    EXPECT_NE(html.find("\r\n" + marked + " <cd1cr>=</span> 1<cd1cr>;</span>\r\nv" + std::to_string(c.line + 1) + " "),
              std::string::npos);
    EXPECT_EQ(html.ends_with(tailNotice), c.tail);
    if (!c.part) {
      EXPECT_TRUE(html.starts_with("<cd1cy>Total</span> <cd1cr>=</span> 1<cd1cr>;</span>\r\nv2 ")) << html.substr(0, 200);
      continue;
    }
    // The notice, the link to the beginning (only when a target is given), and the part from a
    // line some hundreds of words before the hit, to the end or up to 100000 words.
    std::string heading = notice + "<br>";
    if (*c.target != 0) heading += "<a[--SAC.v." + AStrToUtf8(c.target) + "--]>Show from the beginning</a><br>";
    ASSERT_TRUE(html.starts_with(heading + "\r\nv")) << html.substr(0, 400);
    const int first = std::stoi(html.substr(heading.size() + 3));
    EXPECT_GT(c.line - first, 30);
    EXPECT_LT(c.line - first, 100);
    EXPECT_EQ(html.find("<cd1cy>"), std::string::npos) << "no other line with the word is shown";
    const int last = std::min(kLines, first + 14000);
    EXPECT_NE(html.find("v" + std::to_string(last) + " "), std::string::npos) << last;
  }
  FreeArray(words);
}

// A hit line past the cut inside a string literal opened before the part would begin: the part
// begins with the string, coloured as one.
TEST_F(ColouredText, HitLinePastTheCutInsideAStringShowsTheWholeString) {
  std::u16string text;
  for (int line = 1; line <= 15000; ++line) text += u"v = " + Utf8ToAStr(std::to_string(line)) + u";\r\n";
  text += u"s = \"start\r\n";
  for (int line = 1; line <= 200; ++line) text += u"|w" + Utf8ToAStr(std::to_string(line)) + u"\r\n";
  text += u"|Total\";\r\n";
  WordsOf words(analyser_, text);
  const std::string html =
      AStrToUtf8(ColourModuleText(analyser_, words.words, own_, u"SAC.v.", u"", u"Total", 15202, u"Long"));
  const std::string start = "<a[--SAC.v.Long--]>Show from the beginning</a><br><cd1cb>\"start\r\n|w1\r\n";
  EXPECT_NE(html.find(start), std::string::npos) << html.substr(0, 400);
  EXPECT_TRUE(html.ends_with("|w200\r\n|<span class=\"findstr\">Total</span>\"</span><cd1cr>;</span>"))
      << html.substr(html.size() - 200);
}

TEST_F(ColouredText, CommonFunctionSetsHoldExportedFunctionsByModuleKind) {
  BuildCommonFunctionSets(analyser_);
  const int64_t tools = analyser_.GetWordId(u"Tools");
  const int64_t addUp = analyser_.GetWordId(u"AddUp");
  const int64_t global = analyser_.GetWordId(u"GlobalTools");
  const int64_t show = analyser_.GetWordId(u"ShowNote");
  auto ids = [&](CommonFunctionSet slot) {
    const Array* set = CommonFunctionSetOf(analyser_, slot);
    return std::vector<int64_t>(set->values.items, set->values.items + set->values.count);
  };
  EXPECT_EQ(ids(kCommonFunctionIds), std::vector<int64_t>{addUp});
  EXPECT_EQ(ids(kGlobalCommonFunctionIds), std::vector<int64_t>{show});
  EXPECT_EQ(ids(kCommonFunctionPairs), (std::vector<int64_t>{tools, addUp}));
  EXPECT_EQ(ids(kGlobalCommonFunctionPairs), (std::vector<int64_t>{global, show}));
  // A rebuild starts from empty sets.
  BuildCommonFunctionSets(analyser_);
  EXPECT_EQ(ids(kCommonFunctionPairs), (std::vector<int64_t>{tools, addUp}));
  analyser_.FreeConfigurationTable();
  BuildCommonFunctionSets(analyser_);
  EXPECT_TRUE(ids(kGlobalCommonFunctionIds).empty());
}

// The line of a search hit: the phrase on that line is marked as the hit, elsewhere highlighted;
// a line the text does not have marks nothing.
TEST_F(ColouredText, HitLineMarksItsOccurrence) {
  const std::u16string text = u"a = Total;\r\n// Total\r\nb = Total + Total;";
  const std::string highlighted = "<cd1cy>Total</span>";
  const std::string marked = "<span class=\"findstr\">Total</span>";
  const struct {
    int64_t line;
    const char* expected;
  } cases[] = {
      {0, "a <cd1cr>=</span> <cd1cy>Total</span><cd1cr>;</span>\r\n<cd1cg>// <cd1cy>Total</span></span>\r\n"
          "b <cd1cr>=</span> <cd1cy>Total</span> <cd1cr>+</span> <cd1cy>Total</span><cd1cr>;</span>"},
      {1, "a <cd1cr>=</span> <span class=\"findstr\">Total</span><cd1cr>;</span>\r\n<cd1cg>// <cd1cy>Total</span>"
          "</span>\r\nb <cd1cr>=</span> <cd1cy>Total</span> <cd1cr>+</span> <cd1cy>Total</span><cd1cr>;</span>"},
      {3, "a <cd1cr>=</span> <cd1cy>Total</span><cd1cr>;</span>\r\n<cd1cg>// <cd1cy>Total</span></span>\r\n"
          "b <cd1cr>=</span> <span class=\"findstr\">Total</span> <cd1cr>+</span> <span class=\"findstr\">Total</span>"
          "<cd1cr>;</span>"},
      {4, nullptr},
      {1000000, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const std::string html = Colour(text, u"Total", c.line);
    if (c.expected != nullptr) {
      EXPECT_EQ(html, c.expected);
    } else {
      EXPECT_EQ(html, Colour(text, u"Total")) << "nothing marked";
    }
  }
  // Without a search text there is nothing to mark.
  EXPECT_EQ(Colour(text, u"", 1).find(marked), std::string::npos);
  EXPECT_EQ(Colour(text, u"", 1).find(highlighted), std::string::npos);
  // The comment's line marks the occurrence inside the comment.
  EXPECT_NE(Colour(text, u"Total", 2).find("<cd1cg>// " + marked), std::string::npos);
}

}  // namespace
}  // namespace kovra
