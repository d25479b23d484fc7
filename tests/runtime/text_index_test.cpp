// Tests of the ordered text index against a plain ordered map: words that share long prefixes, that
// differ only past the packed keys or only in length, that hold U+0000, and that arrive in
// ascending or descending order, so that blocks split and common prefixes shrink.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <vector>

#include "runtime/text_index.h"

namespace kovra {
namespace {

// Adds every word that is new, checks each id, then checks the order of every group.
void CheckAgainstMap(const std::vector<AStr>& words) {
  TextIndex index;
  std::map<AStr, int64_t> expected;
  int64_t next = 1;
  for (const AStr& word : words) {
    const TextIndex::Place place = index.Find(word);
    const auto known = expected.find(word);
    if (known != expected.end()) {
      ASSERT_EQ(place.id, known->second) << AStrToUtf8(word);
      continue;
    }
    ASSERT_EQ(place.id, 0) << AStrToUtf8(word);
    index.Insert(place, word, next);
    expected.emplace(word, next++);
  }
  ASSERT_EQ(index.TextCount(), static_cast<int64_t>(expected.size()));
  for (const auto& [word, id] : expected) ASSERT_EQ(index.Find(word).id, id) << AStrToUtf8(word);

  // Each group lists its character's words in the map's (ordinal) order.
  for (int64_t g = 0; g < index.GroupCount(); ++g) {
    const TextIndex::Group& group = index.GroupAt(g);
    std::vector<AStr> listed;
    for (const auto& block : group.blocks) {
      ASSERT_GT(block->count, 0u);
      ASSERT_LE(block->count, TextIndex::kBlockWords);
      for (size_t i = 0; i < block->count; ++i) listed.push_back(AStr(1, group.first) + AStr(block->TailAt(i)));
    }
    std::vector<AStr> wanted;
    for (const auto& [word, id] : expected) {
      if (word[0] == group.first) wanted.push_back(word);
    }
    ASSERT_EQ(listed, wanted);
    ASSERT_EQ(group.count, static_cast<int64_t>(wanted.size()));
  }
}

AStr RandomWord(std::mt19937& random, AStrView alphabet, size_t maxLength) {
  AStr word;
  const size_t length = 1 + random() % maxLength;
  for (size_t i = 0; i < length; ++i) word += alphabet[random() % alphabet.size()];
  return word;
}

TEST(TextIndex, SmallAlphabetsAndZeroUnits) {
  std::mt19937 random(11);
  std::vector<AStr> words;
  const AStr alphabet(u"ab\0", 3);
  for (int i = 0; i < 4000; ++i) words.push_back(u"x" + RandomWord(random, alphabet, 9));
  for (int i = 0; i < 500; ++i) words.push_back(RandomWord(random, alphabet, 6));
  CheckAgainstMap(words);
}

TEST(TextIndex, LongSharedPrefixesPastTheKeys) {
  std::mt19937 random(5);
  const AStr stem(40, u'П');
  std::vector<AStr> words;
  for (int i = 0; i < 3000; ++i) {
    const size_t cut = random() % stem.size();
    words.push_back(u"Д" + stem.substr(0, cut) + RandomWord(random, u"аб", 5));
  }
  CheckAgainstMap(words);
}

TEST(TextIndex, AscendingAndDescendingArrivals) {
  std::vector<AStr> ascending;
  for (int i = 0; i < 2000; ++i) ascending.push_back(u"w" + AsciiToAStr(std::to_string(100000 + i)));
  CheckAgainstMap(ascending);
  std::vector<AStr> descending(ascending.rbegin(), ascending.rend());
  CheckAgainstMap(descending);
}

TEST(TextIndex, PrefixesComeFirst) {
  CheckAgainstMap({u"abc", u"ab", u"a", u"abcd", u"abcde", u"aB", u"aa", u"b", u"abcd", u"a"});
  TextIndex index;
  int64_t next = 1;
  for (AStrView word : {u"ab", u"a", u"abc"}) index.Insert(index.Find(word), word, next++);
  const TextIndex::Block& block = *index.GroupAt(0).blocks[0];
  EXPECT_EQ(block.TailAt(0), u"");
  EXPECT_EQ(block.TailAt(1), u"b");
  EXPECT_EQ(block.TailAt(2), u"bc");
}

}  // namespace
}  // namespace kovra
