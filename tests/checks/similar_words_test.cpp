// Tests of similar words: one and two inner differences, the last character, the minimum
// length, the beginning and the digit group.
#include "checks/similar_words.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "analyser/analyser_init.h"
#include "analyser/class_rmt.h"
#include "runtime/value_tree.h"

namespace kovra {
namespace {

class SimilarWords : public ::testing::Test {
 protected:
  void SetUp() override {
    InitAnalyser(analyser_, false);
    analyser_.InitPredefinedWords();
    for (const char16_t* word : {u"qoods", u"qaods", u"qooda", u"qxyds", u"qo", u"qa", u"1ab", u"1bb", u"qoodsx"}) {
      analyser_.GetWordId(word);
    }
  }

  // The rows whose word begins with "q" or a digit, as "Word:SameWords".
  std::vector<std::string> Find(int64_t minLength, int64_t differences, AStrView beginning) {
    ValueTreeRow* table = FindSimilarWords(analyser_, minLength, differences, beginning);
    std::vector<std::string> out;
    for (int64_t i = 0; i < table->RowCount(); ++i) {
      const ValueTreeRow* row = (*table->rows)[static_cast<size_t>(i)];
      const AStr word = row->GetSByName(u"Word");
      if (word[0] == u'q' || (word[0] >= u'0' && word[0] <= u'9')) {
        out.push_back(AStrToUtf8(word + u":" + row->GetSByName(u"SameWords")));
      }
    }
    DeleteObject1C(table);
    return out;
  }

  ClassRMT analyser_;
};

TEST_F(SimilarWords, PairsByInnerDifferences) {
  struct Case {
    int64_t minLength;
    int64_t differences;
    const char16_t* beginning;
    std::vector<std::string> rows;
  } cases[] = {
      // One inner difference; qooda differs in its last character and never pairs; digits skipped.
      {1, 1, u"", {"qaods:qoods"}},
      // Two differences: the one-difference pair is not listed.
      {1, 2, u"", {"qaods:qxyds", "qoods:qxyds"}},
      // The minimum length keeps the five-letter words out.
      {6, 1, u"", {}},
      // The beginning limits the first word only.
      {1, 2, u"qoo", {"qoods:qxyds"}},
      // No inner positions: two-letter words of one last character would count 0 differences.
      {1, 0, u"qa", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Find(c.minLength, c.differences, c.beginning), c.rows)
        << c.minLength << " " << c.differences << " " << AStrToUtf8(c.beginning);
  }
}

TEST_F(SimilarWords, ListsEverySimilarWordInTableOrder) {
  for (const char16_t* word : {u"qbods", u"qcods"}) analyser_.GetWordId(word);
  EXPECT_EQ(Find(1, 1, u"qa"), (std::vector<std::string>{"qaods:qbods,qcods,qoods"}));
}

// The words are read in the order of the dictionary's table: a word added after a search is
// found by the next one, and a table group whose rows stand in another order than the dictionary
// keeps them (its first word of a pair is the earlier row).
TEST_F(SimilarWords, FollowsTheTableAsItStands) {
  EXPECT_EQ(Find(1, 1, u"q"), (std::vector<std::string>{"qaods:qoods"}));
  analyser_.GetWordId(u"qoodz");
  analyser_.GetWordId(u"qaodz");
  EXPECT_EQ(Find(1, 1, u"q"), (std::vector<std::string>{"qaods:qoods", "qaodz:qoodz"}));

  // The rows of the "q" group, every column, reversed in place.
  const ValueTreeRow* groups = analyser_.UniqueWordsTable();
  for (int64_t g = 0; g < groups->RowCount(); ++g) {
    const ValueTreeRow* group = (*groups->rows)[static_cast<size_t>(g)];
    if (group->GetSByName(u"BeginWord") != u"q") continue;
    auto* sub = static_cast<ValueTreeRow*>(group->GetVByName(u"TV"));
    for (ValueTableColumn* column : *sub->Cols) {
      std::reverse(column->values.items, column->values.items + column->values.count);
    }
  }
  EXPECT_EQ(Find(1, 1, u"q"), (std::vector<std::string>{"qoodz:qaodz", "qoods:qaods"}));
}

TEST_F(SimilarWords, LongWordsCountEveryInnerDifference) {
  // Ten letters: the inner units are compared four at a time, then one by one.
  for (const char16_t* word : {u"qabcdefghz", u"qabcdefgxz", u"qxbcdefghz", u"qxbxdefghz", u"qabcdefghy", u"qbbcdefgxz"}) {
    analyser_.GetWordId(word);
  }
  EXPECT_EQ(Find(1, 1, u"qab"), (std::vector<std::string>{"qabcdefghz:qabcdefgxz,qxbcdefghz", "qabcdefgxz:qbbcdefgxz"}));
  EXPECT_EQ(Find(1, 2, u"qab"), (std::vector<std::string>{"qabcdefghz:qbbcdefgxz,qxbxdefghz", "qabcdefgxz:qxbcdefghz"}));
}

// Every row against the pairing rule applied word by word over the dictionary's own table: a
// dictionary of words from a few letters, so that many words share length, first and last letter
// and differ in one, two or more inner places (and in upper and lower case).
TEST(SimilarWordsRule, RowsMatchTheRuleForEveryNumberOfDifferences) {
  ClassRMT analyser;
  InitAnalyser(analyser, false);
  analyser.InitPredefinedWords();
  std::mt19937 random(5);
  const AStr letters = u"abAB\u0436";
  for (int n = 0; n < 2000; ++n) {
    AStr word(1, u"kmK"[random() % 3]);
    const size_t length = 2 + random() % 7;
    while (word.size() < length) word += letters[random() % letters.size()];
    analyser.GetWordId(word);
  }
  for (int64_t differences : {0, 1, 2, 3}) {
    for (int64_t minLength : {1, 5}) {
      // The rule: each pair (i, j > i) of one first-letter group, equal length and last letter.
      std::vector<std::string> expected;
      const ValueTreeRow* groups = analyser.UniqueWordsTable();
      for (int64_t g = 0; g < groups->RowCount(); ++g) {
        const ValueTreeRow* group = (*groups->rows)[static_cast<size_t>(g)];
        const AStr begin = group->GetSByName(u"BeginWord");
        if (begin == u"*" || (begin[0] >= u'0' && begin[0] <= u'9')) continue;
        const auto* sub = static_cast<const ValueTreeRow*>(group->GetVByName(u"TV"));
        for (int64_t i = 0; i < sub->RowCount(); ++i) {
          const AStr w = (*sub->rows)[static_cast<size_t>(i)]->GetSByName(u"Word");
          if (static_cast<int64_t>(w.size()) < minLength) continue;
          AStr same;
          for (int64_t j = i + 1; j < sub->RowCount(); ++j) {
            const AStr v = (*sub->rows)[static_cast<size_t>(j)]->GetSByName(u"Word");
            if (v.size() != w.size() || v.back() != w.back()) continue;
            int64_t count = 0;
            for (size_t k = 1; k + 1 < w.size(); ++k) count += w[k] != v[k];
            if (count != differences) continue;
            if (!same.empty()) same += u',';
            same += v;
          }
          if (!same.empty()) expected.push_back(AStrToUtf8(w + u":" + same));
        }
      }
      ValueTreeRow* table = FindSimilarWords(analyser, minLength, differences, u"");
      std::vector<std::string> rows;
      for (int64_t i = 0; i < table->RowCount(); ++i) {
        const ValueTreeRow* row = (*table->rows)[static_cast<size_t>(i)];
        rows.push_back(AStrToUtf8(row->GetSByName(u"Word") + u":" + row->GetSByName(u"SameWords")));
      }
      DeleteObject1C(table);
      if (differences > 0) {
        EXPECT_FALSE(expected.empty()) << differences;
      }
      EXPECT_EQ(rows, expected) << "differences " << differences << ", minimum length " << minLength;
    }
  }
}

}  // namespace
}  // namespace kovra
