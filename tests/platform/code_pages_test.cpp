// Code pages 1251 and 866: every byte maps, Cyrillic round-trips, unknown units are replaced.
#include <gtest/gtest.h>

#include "platform/code_pages.h"

using namespace kovra;

TEST(CodePages, EveryByteMapsAndRoundTrips) {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  for (CodePage page : {CodePage::Cp1251, CodePage::Cp866}) {
    const AStr text = DecodeCodePage(all, page);
    ASSERT_EQ(text.size(), 256u);
    EXPECT_EQ(EncodeCodePage(text, page), all);
  }
}

TEST(CodePages, CyrillicLetters) {
  const AStr word = u"Привет, Ёж ©®";
  EXPECT_EQ(DecodeCodePage(EncodeCodePage(word, CodePage::Cp1251), CodePage::Cp1251), word);
  EXPECT_EQ(DecodeCodePage("\xCF\xF0\xE8", CodePage::Cp1251), u"При");
  EXPECT_EQ(DecodeCodePage("\x8F\xE0\xA8", CodePage::Cp866), u"При");
  // Code page 866 text read as 1251 shows the letters "р" (0xE0) and others as 1251 letters.
  EXPECT_EQ(DecodeCodePage("\xA9\xAE", CodePage::Cp1251), u"©®");
}

TEST(CodePages, UnknownUnitsBecomeTheReplacement) {
  EXPECT_EQ(EncodeCodePage(u"a\u4E2Db", CodePage::Cp1251), "a?b");
  EXPECT_EQ(EncodeCodePage(u"\u4E2D", CodePage::Cp866, '_'), "_");
}
