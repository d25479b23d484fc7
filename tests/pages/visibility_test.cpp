// A login without rights to a kind meets that kind nowhere: not on its home page, its All
// functions page, a kind page, a subsystem page, in a search or in a record count. Sam's
// profile grants the subsystems Stock and Hidden (catalogs only) and a directory.
#include <gtest/gtest.h>

#include "pages_test_support.h"

using namespace kovra;
using kovra::testing::PagesTest;
using kovra::testing::Params;

namespace {

class Visibility : public PagesTest {
 protected:
  // True when the page shows the text: some answer value other than the question and the
  // answer text, which repeat what the login asked.
  bool Shows(const std::string& text) const {
    for (const auto& [name, value] : Pairs()) {
      if (name != "q" && name != "a" && value.find(text) != std::string::npos) return true;
    }
    return false;
  }
};

TEST_F(Visibility, AKindWithoutRightsIsShownNowhere) {
  const Params questions[] = {
      {{u"q", u"Menu"}},
      {{u"q", u"Menu"}, {u"page", u"Stock"}},
      {{u"q", u"Menu"}, {u"page", u"Directories"}},
      {{u"q", u"Menu"}, {u"page", u"Sales"}},
      {{u"q", u"Menu"}, {u"page", u"Finance"}},
      {{u"q", u"AllFunctions"}},
      {{u"q", u"AllFunctions"}, {u"p:findstr", u"sale"}},
      {{u"q", u"AllFunctions"}, {u"p:findstr", u"Pay"}},
      {{u"q", u"AllFunctions"}, {u"p:findstr", u"o"}},
      {{u"q", u"AllFunctions"}, {u"action", u"ViewOnlyCount"}},
      {{u"q", u"Catalog"}},
      {{u"q", u"Document"}},
      {{u"q", u"Document.Sale"}},
      {{u"q", u"Subsystem"}},
      {{u"q", u"Subsystem.Sales"}},
      {{u"q", u"Subsystem.Finance"}},
      {{u"q", u"Subsystem.Stock"}},
  };
  for (const Params& question : questions) {
    Answer(As(u"Sam", question));
    const std::string asked = AStrToUtf8(question[0].second) +
                              (question.size() > 1 ? " " + AStrToUtf8(question[1].second) : "");
    EXPECT_FALSE(Shows("Document")) << asked;
    EXPECT_FALSE(Shows(" (7)")) << asked;  // the record count of Document.Sale
    EXPECT_FALSE(Shows("Payment")) << asked;
    // Nor the subsystems that hold documents.
    EXPECT_FALSE(Shows("Subsystem.Sales")) << asked;
    EXPECT_FALSE(Shows("Subsystem.Finance")) << asked;
  }
  // The same questions show the documents to a login with rights to them.
  Answer(As(u"Administrator", {{u"q", u"AllFunctions"}, {u"p:findstr", u"sale"}}));
  EXPECT_TRUE(Shows("Document.Sale\">Sale</a> (7)"));
}

}  // namespace
