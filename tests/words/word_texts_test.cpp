// Tests of word texts: back to texts (plain and spaced) and lines, name lists, range copies, the
// search of a text by row names, and the small scans of word arrays and string lists.
#include <gtest/gtest.h>

#include "runtime/exception.h"
#include "runtime/unique_strings.h"
#include "support/error_text.h"
#include "support/test_values.h"
#include "word_test_helpers.h"

namespace kovra {
namespace {

struct WordTextsTest : ::testing::Test {
  std::unique_ptr<ClassRMT> analyser = FilledAnalyser();

  Array* Words(AStrView text) {
    StringList lines;
    SetStringListText(lines, text);
    return TextToWords(*analyser, &lines);
  }
  int64_t Id(AStrView word) { return analyser->GetWordId(word); }
};

TEST_F(WordTextsTest, WordsToTextPlainAndSpaced) {
  ArrayHolder words(Words(u"If a<>b Then\r\n\tx = y >= 10;"));
  EXPECT_EQ(WordsToText(*analyser, words, 0, 0, false), u"If a<>b Then\r\n\tx = y >= 10;");
  EXPECT_EQ(WordsToText(*analyser, words, 0, 1, false), u"If ");
  EXPECT_EQ(WordsToText(*analyser, words, 2, 4, false), u"a<>b");
  EXPECT_EQ(WordsToText(*analyser, words, 3, 2, false), u"");
  EXPECT_EQ(WordsToText(*analyser, nullptr, 0, 0, false), u"");

  // The spaced form puts one blank between two ids above 37 only: words, digits, ">=" and later.
  ArrayHolder clean(ArrayOfIds({wid::If, Id(u"a"), wid::NotEqual, Id(u"b"), wid::Then, Id(u"x"), wid::GreaterEqual,
                                wid::Digit1, wid::LessEqual, Id(u"y"), wid::Dot, Id(u"z")}));
  EXPECT_EQ(WordsToText(*analyser, clean, 0, 0, true), u"If a<>b Then x >= 1<=y.z");
  // Not spaced, ids of 0 and below are skipped; spaced, they are an error.
  ArrayHolder gaps(ArrayOfIds({Id(u"a"), 0, -5, Id(u"b")}));
  EXPECT_EQ(WordsToText(*analyser, gaps, 0, 0, false), u"ab");
  EXPECT_THROW(WordsToText(*analyser, gaps, 0, 0, true), Exception);
  // Ids beyond the dictionary and ranges beyond the Array raise the value array's index error.
  ArrayHolder unknown(ArrayOfIds({analyser->WordCount() + 1}));
  EXPECT_THROW(WordsToText(*analyser, unknown, 0, 0, false), Exception);
  EXPECT_EQ(ErrorOf([&] { WordsToText(*analyser, words, 0, 100, false); }), u"Error in TInts64::GetL, index=0000000000000064");
}

TEST_F(WordTextsTest, TextsAsLinesAndStrings) {
  ArrayHolder words(Words(u"a b\r\nc"));
  StringList lines = {u"first"};
  EXPECT_EQ(AppendWordsAsLine(*analyser, words, lines), -1);
  EXPECT_EQ(lines, (StringList{u"first", u"a b\r\nc"}));
  EXPECT_EQ(WordsToString(*analyser, words), u"a b\r\nc\r\n");
  ArrayHolder empty;
  EXPECT_EQ(WordsToString(*analyser, empty), u"\r\n");
  EXPECT_EQ(WordsToString(*analyser, nullptr), u"");
}

TEST_F(WordTextsTest, WordIdsFromAList) {
  ArrayHolder ids(WordIdsFromList(*analyser, u"a;b,,c"));
  EXPECT_EQ(IdsOf(ids), (std::vector<int64_t>{Id(u"a"), Id(u"b"), Id(u"c")}));
  // Names are not trimmed: a blank after a comma belongs to the next name.
  ArrayHolder blank(WordIdsFromList(*analyser, u"a, b"));
  EXPECT_EQ(IdsOf(blank), (std::vector<int64_t>{Id(u"a"), Id(u" b")}));
  ArrayHolder none(WordIdsFromList(*analyser, u""));
  EXPECT_EQ(none->values.count, 0);
  // A case variant named in a list is recorded like one met in a text.
  ArrayHolder variant(WordIdsFromList(*analyser, u"VAL"));
  EXPECT_TRUE(ArrayHasValue(analyser->ValWords, variant->values.items[0]));
}

TEST_F(WordTextsTest, AppendWordIdsCopiesRanges) {
  ArrayHolder source(ArrayOfIds({5, 6, 7, 8}));
  ArrayHolder target(ArrayOfIds({1}));
  EXPECT_EQ(AppendWordIds(target, source, -1, -1), -4);
  EXPECT_EQ(AppendWordIds(target, source, 1, 2), -2);
  EXPECT_EQ(IdsOf(target), (std::vector<int64_t>{1, 5, 6, 7, 8, 6, 7}));
  EXPECT_EQ(AppendWordIds(target, nullptr, -1, -1), 0);
  EXPECT_THROW(AppendWordIds(target, source, 2, 4), Exception);
  EXPECT_THROW(AppendWordIds(target, source, -2, 1), Exception);
  // A sorted target takes only the ids it lacks.
  ArrayHolder set(ArrayOfIds({6, 9}));
  set->sorted = 1;
  EXPECT_EQ(AppendWordIds(set, source, -1, -1), -3);
  EXPECT_EQ(IdsOf(set), (std::vector<int64_t>{5, 6, 7, 8, 9}));
}

TEST_F(WordTextsTest, ReplaceTextWordsGivesARowWithoutTextOne) {
  TableHolder table(NewValueTree(u"Name,TextWords,CleanCode,MPS"));
  ValueTreeRow* row = table->AddRow(-1);
  EXPECT_TRUE(ReplaceTextWords(*analyser, row, u"x = 1;"));
  EXPECT_EQ(WordsToText(*analyser, static_cast<Array*>(row->GetV(names::TextWords)), 0, 0, false), u"x = 1;");
  EXPECT_FALSE(ReplaceTextWords(*analyser, row, u"x = 1;"));
  EXPECT_TRUE(ReplaceTextWords(*analyser, row, u""));
  EXPECT_EQ(static_cast<Array*>(row->GetV(names::TextWords))->values.count, 0);
  // The scratch list is empty after the work.
  ASSERT_NE(analyser->ScratchText, nullptr);
  EXPECT_TRUE(analyser->ScratchText->lines.empty());
}

TEST_F(WordTextsTest, FindTextWordsByPath) {
  TableHolder tree(NewValueTree(u"Name,TextWords"));
  auto add = [&](ValueTreeRow* parent, AStrView name, Array* words) {
    ValueTreeRow* row = parent->AddRow(-1);
    row->SetS(names::Name, name);
    if (words != nullptr) row->SetO(names::TextWords, words);
    return row;
  };
  Array* topText = ArrayOfIds({1});
  Array* laterText = ArrayOfIds({2});
  Array* formText = ArrayOfIds({3});
  Array* otherText = ArrayOfIds({4});
  ValueTreeRow* first = add(tree, u"Doc", topText);
  add(first, u"Forms", nullptr);            // no text: the search goes on with the next top row
  ValueTreeRow* second = add(tree, u"Doc", nullptr);
  add(second, u"Forms", laterText);
  ValueTreeRow* forms = add(second, u"Module", nullptr);
  add(forms, u"Item", nullptr);             // the first such grandchild has no text
  add(forms, u"Item", formText);
  ValueTreeRow* other = add(second, u"Module", nullptr);
  add(other, u"Item", otherText);

  EXPECT_EQ(FindTextWordsByPath(tree, u"Doc", u"", u""), topText);
  EXPECT_EQ(FindTextWordsByPath(tree, u"Doc", u"Forms", u""), laterText);
  // The first Module's first Item has no text, so its second Item is not reached.
  EXPECT_EQ(FindTextWordsByPath(tree, u"Doc", u"Module", u"Item"), otherText);
  EXPECT_EQ(FindTextWordsByPath(tree, u"Doc", u"Absent", u""), nullptr);
  EXPECT_EQ(FindTextWordsByPath(tree, u"Absent", u"", u""), nullptr);
  EXPECT_EQ(FindTextWordsByPath(nullptr, u"Doc", u"", u""), nullptr);
  EXPECT_EQ(SaveRowContent(first, u"text"), 0);
}

TEST_F(WordTextsTest, ScansOfWordArrays) {
  const int64_t a = Id(u"a");
  ArrayHolder words(ArrayOfIds({2, 3, a, 2, 1, 2, a, 2}));
  EXPECT_EQ(SkipBlankWordsForward(words, 0, false), 2);
  EXPECT_EQ(SkipBlankWordsForward(words, 3, false), 4);
  EXPECT_EQ(SkipBlankWordsForward(words, 3, true), 6);
  EXPECT_EQ(SkipBlankWordsForward(words, 7, true), 7);  // none: count - 1
  EXPECT_EQ(SkipBlankWordsBackward(words, 7, false), 6);
  EXPECT_EQ(SkipBlankWordsBackward(words, 5, false), 4);
  EXPECT_EQ(SkipBlankWordsBackward(words, 5, true), 2);
  EXPECT_EQ(SkipBlankWordsBackward(words, 1, true), 0);  // none: 0

  ArrayHolder text(ArrayOfIds({7, 8, 9, 8, 10}));
  ArrayHolder pattern(ArrayOfIds({8, 9}));
  EXPECT_TRUE(MatchWordsAt(text, pattern, 8, 1));
  EXPECT_TRUE(MatchWordsAt(text, pattern, 9, 2));
  EXPECT_FALSE(MatchWordsAt(text, pattern, 8, 3));   // 8 then 10
  EXPECT_FALSE(MatchWordsAt(text, pattern, 9, 0));   // would start before the text
  EXPECT_FALSE(MatchWordsAt(text, pattern, 8, 4));   // would run past its end
  EXPECT_FALSE(MatchWordsAt(text, pattern, 7, 0));   // 7 is not in the pattern
  ArrayHolder single(ArrayOfIds({42}));
  EXPECT_TRUE(MatchWordsAt(text, single, 42, 100));

  ArrayHolder pairs(ArrayOfIds({1, 2, 3, 4, 2, 3}));
  EXPECT_EQ(FindPairByValue(pairs, 4), 3);
  EXPECT_EQ(FindPairByValue(pairs, 3), 5);   // odd positions only
  EXPECT_EQ(FindPairByValue(pairs, 1), -1);
  EXPECT_EQ(FindPairByValue(nullptr, 1), -1);
  EXPECT_EQ(FindPair(pairs, 3, 4), 2);
  EXPECT_EQ(FindPair(pairs, 2, 3), 4);       // whole pairs, not the ids between them
  EXPECT_EQ(FindPair(pairs, 4, 2), -1);
  ArrayHolder one(ArrayOfIds({1}));
  EXPECT_EQ(FindPair(one, 1, 0), -1);
  EXPECT_EQ(FindPair(nullptr, 1, 2), -1);

  StringList target = {u"x"};
  const StringList source = {u"a", u"b"};
  EXPECT_EQ(AddPrefixedLines(target, source, u"- "), 2);
  EXPECT_EQ(target, (StringList{u"x", u"- a", u"- b"}));
  EXPECT_EQ(AddPrefixedLines(target, target, u">"), 3);
  EXPECT_EQ(target.size(), 6u);
  EXPECT_EQ(target.back(), u">- b");
}

}  // namespace
}  // namespace kovra
