// The escapes of question and answer lines, and the test of session ids taken from outside.
#include "datasource/question_lines.h"

#include <gtest/gtest.h>

#include "runtime/string_list.h"

using namespace kovra;

namespace {

TEST(QuestionLines, EveryLineBreakInsideATextIsWrittenAsOneEscape) {
  const std::pair<const char16_t*, const char16_t*> cases[] = {
      {u"plain", u"plain"},
      {u"", u""},
      {u"x\r\ny", u"x<CRLF>y"},
      {u"x\ny", u"x<CRLF>y"},
      {u"x\ry", u"x<CRLF>y"},
      {u"\r\n\r\n", u"<CRLF><CRLF>"},
      {u"\n\r", u"<CRLF><CRLF>"},  // LF then CR: two breaks
      {u"a\r\r\nb\n", u"a<CRLF><CRLF>b<CRLF>"},
  };
  for (const auto& [text, written] : cases) {
    const AStr line = EscapeLineText(text);
    EXPECT_EQ(line, written);
    // One line whatever the text held.
    StringList lines;
    SetStringListText(lines, line + u"\r\nnext");
    EXPECT_EQ(lines.size(), 2u);
  }
}

TEST(QuestionLines, ValuesAreUnescapedInOrder) {
  EXPECT_EQ(UnescapeQuestionValue(u"a<CRLF>b<AMPE>c"), u"a\r\nb&c");
  // "<AMPE>" is replaced after "<CRLF>", so an escaped ampersand never makes a line break.
  EXPECT_EQ(UnescapeQuestionValue(u"<AMPE>CRLF>"), u"&CRLF>");
  EXPECT_EQ(UnescapeQuestionValue(u"<crlf>"), u"<crlf>");
  EXPECT_EQ(UnescapeLineBreaks(u"a<CRLF>b<AMPE>"), u"a\r\nb<AMPE>");
}

TEST(QuestionLines, SessionIdsAreDigitsOnly) {
  for (const char16_t* id : {u"0", u"1", u"123456", u"034567890123"}) {
    EXPECT_TRUE(IsSessionIdText(id)) << AStrToUtf8(id);
  }
  for (const char16_t* id : {u"", u"..", u"1.", u"a1", u" 1", u"1/2", u"-3", u"+3", u"１"}) {
    EXPECT_FALSE(IsSessionIdText(id)) << AStrToUtf8(id);
  }
}

}  // namespace
