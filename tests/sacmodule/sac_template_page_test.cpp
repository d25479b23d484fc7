// The template page over the fixture dump: a text template shown escaped inside its
// preformatted block with the search text marked, a spreadsheet template as a table of escaped
// cells, any other kind by its kind alone, and the answer text of a missing template.
#include <gtest/gtest.h>

#include "sac_page_call_support.h"

using namespace kovra;
using namespace kovra::testing;

namespace {

class SacTemplatePage : public SacPageCall {
 protected:
  void SetUp() override {
    SacPageCall::SetUp();
    WriteVariant("VS1", false);
  }
  void Template(const std::u16string& q, Params more = {}) {
    NewTab();
    Call(u"Bob", q, std::move(more), TemplateBuilder);
  }
  // The cells of the answer's table "Table", as the page bound them.
  std::string Cells() {
    const ValueTable* data = context().FormDataTable;
    for (int64_t i = 0; data != nullptr && i < data->RowCount(); ++i) {
      const ValueTreeRow* row = (*data->rows)[static_cast<size_t>(i)];
      if (row->GetSByName(u"Property") != u"Table") continue;
      const auto* table = static_cast<const ValueTable*>(row->GetVByName(u"Value"));
      std::string out;
      for (int64_t r = 0; table != nullptr && r < table->RowCount(); ++r) {
        const ValueTreeRow* cells = (*table->rows)[static_cast<size_t>(r)];
        for (int64_t k = 0; k < table->ColumnCount(); ++k) {
          out += (k == 0 ? "" : "|") + AStrToUtf8(cells->GetS((*table->Cols)[static_cast<size_t>(k)]->nameKey));
        }
        out += "\n";
      }
      return out;
    }
    return "<no table>";
  }
};

TEST_F(SacTemplatePage, TextTemplateShowsAsWrittenWithTheSearchTextMarked) {
  const struct {
    const char16_t* search;
    size_t marks;
    std::vector<std::string> present;
  } cases[] = {
      {u"", 0,
       {"<br><cd1cb><pre>Dear &lt;b&gt;client&lt;/b&gt;,", "Smith &amp; Sons invite you.",
        "Regards &amp; thanks", "</pre></span>"}},
      // Both occurrences, each marked once, the mark never inside a character reference.
      {u"&", 2, {"Smith <cd1cy>&amp;</span> Sons", "Regards <cd1cy>&amp;</span> thanks"}},
      {u"<b>", 1, {"Dear <cd1cy>&lt;b&gt;</span>client&lt;/b&gt;,"}},
      {u"amp", 0, {"Smith &amp; Sons"}},
      // The search is case-sensitive.
      {u"dear", 0, {"Dear &lt;b&gt;"}},
  };
  for (const auto& c : cases) {
    Template(u"SAC.VS1.Catalog.Projects.Templates.Letter", {{u"p:findstr", c.search}});
    EXPECT_EQ(Text(), "SAC - VS1 - Catalog - Projects - Templates - Letter (TextDocument)") << Dump();
    EXPECT_EQ(Value("title"), "Letter");
    EXPECT_TRUE(AnswerMentions("СодержимоеМакета")) << Dump();
    const std::string html = TabText(u"СодержимоеМакета");
    for (const auto& text : c.present) EXPECT_NE(html.find(text), std::string::npos) << text << "\n" << html;
    EXPECT_EQ(html.find("<b>"), std::string::npos) << html;
    size_t found = 0;
    for (size_t at = html.find("<cd1cy>"); at != std::string::npos; at = html.find("<cd1cy>", at + 1)) ++found;
    EXPECT_EQ(found, c.marks) << html;
  }
}

TEST_F(SacTemplatePage, SpreadsheetTemplateCellsAreEscaped) {
  Template(u"SAC.VS1.Catalog.Projects.Templates.Print");
  EXPECT_EQ(Text(), "SAC - VS1 - Catalog - Projects - Templates - Print (SpreadsheetDocument)") << Dump();
  EXPECT_EQ(Value("title"), "Print");
  EXPECT_EQ(Cells(), "&lt;b&gt;Project&lt;/b&gt;|Cost &amp; tax\n");
  EXPECT_FALSE(AnswerMentions("<b>")) << Dump();
  // A search keeps the cells escaped.
  Template(u"SAC.VS1.Catalog.Projects.Templates.Print", {{u"p:findstr", u"tax"}});
  EXPECT_NE(Cells().find("&lt;b&gt;Project&lt;/b&gt;"), std::string::npos) << Cells();
}

TEST_F(SacTemplatePage, OtherKindsShowTheirKindOnly) {
  Template(u"SAC.VS1.Catalog.Goods.Templates.Logo");
  EXPECT_EQ(Text(), "SAC - VS1 - Catalog - Goods - Templates - Logo (BinaryData)") << Dump();
  EXPECT_TRUE(AnswerMentions("TemplateType: BinaryData")) << Dump();
  EXPECT_FALSE(AnswerMentions("СодержимоеМакета")) << Dump();
  EXPECT_EQ(Cells(), "<no table>");

  // A template without a kind: the decoration reads the label alone, and no suffix follows.
  Template(u"SAC.VS1.Catalog.Goods");
  ValueTreeRow* logo = GetModule(Analyser(), u"Catalog", u"Goods.Templates.Logo");
  ASSERT_NE(logo, nullptr);
  Analyser().SetPropertyText(logo, u"TemplateType", u"");
  Template(u"SAC.VS1.Catalog.Goods.Templates.Logo");
  EXPECT_EQ(Text(), "SAC - VS1 - Catalog - Goods - Templates - Logo") << Dump();
  EXPECT_EQ(Value("g:0"), "TemplateType:") << Dump();
}

TEST_F(SacTemplatePage, MissingTemplatesGiveTheAnswerTextAlone) {
  for (const char16_t* q : {u"SAC.VS1.Catalog.Projects.Templates.Nothing", u"SAC.VS1.Catalog.Nobody.Templates.Letter",
                            u"SAC.VS1.Catalog.Projects.Templates", u"SAC.VS1.Nokind.Projects.Templates.Letter"}) {
    Template(q);
    std::string expected = AStrToUtf8(q);
    for (size_t at = expected.find('.'); at != std::string::npos; at = expected.find('.', at)) {
      expected.replace(at, 1, " - ");
    }
    EXPECT_EQ(Text(), expected) << Dump();
    EXPECT_FALSE(AnswerMentions("TemplateType")) << Dump();
    EXPECT_FALSE(AnswerMentions("СодержимоеМакета")) << Dump();
    EXPECT_EQ(Cells(), "<no table>");
  }
}

}  // namespace
