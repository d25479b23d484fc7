// Tests of the line scan of the string search: the first occurrence of a word and the line
// breaks before it, with and without the processor's wide compares, against a plain reading.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "checks/string_search.h"
#include "words/predefined_words.h"

namespace kovra {
namespace {

struct Scan {
  int64_t at = 0;
  int64_t line = 0;
  int64_t lineStart = 0;
  bool operator==(const Scan&) const = default;
};

Scan Plain(const std::vector<int64_t>& words, int64_t from, int64_t id) {
  Scan scan{static_cast<int64_t>(words.size()), 3, -1};
  for (int64_t at = from; at < static_cast<int64_t>(words.size()); ++at) {
    if (words[static_cast<size_t>(at)] == id) {
      scan.at = at;
      return scan;
    }
    if (words[static_cast<size_t>(at)] == wid::LineBreak) {
      ++scan.line;
      scan.lineStart = at + 1;
    }
  }
  return scan;
}

Scan Found(const std::vector<int64_t>& words, int64_t from, int64_t id, bool wide) {
  Scan scan{0, 3, -1};
  scan.at = FindWordCountingLines(words.data(), from, static_cast<int64_t>(words.size()), id, scan.line,
                                  scan.lineStart, wide);
  return scan;
}

TEST(StringSearchScan, FindsTheWordAndCountsTheLinesBeforeIt) {
  const int64_t word = 5000;
  // Fixed texts: the word first, last, absent, right after a break, among runs of breaks, and
  // texts shorter than eight words.
  const std::vector<std::vector<int64_t>> texts = {
      {word, 1, 1},
      {7, 7, 1, 7, 7, 7, 7, 7, 7, 1, word},
      {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
      {7, 1, word, 1, word},
      {1, 1, 1, 1, 1, 1, 1, word, 1, 1, 1, 1, 1, 1, 1, 1},
      {7, 1, 7},
      {},
  };
  for (size_t t = 0; t < texts.size(); ++t) {
    for (int64_t from = 0; from <= static_cast<int64_t>(texts[t].size()); ++from) {
      for (bool wide : {true, false}) {
        EXPECT_EQ(Found(texts[t], from, word, wide), Plain(texts[t], from, word)) << t << " " << from << " " << wide;
      }
    }
  }
  // Random texts of breaks, the word and others, from every start in the first lines.
  std::mt19937 random(3);
  for (int round = 0; round < 200; ++round) {
    std::vector<int64_t> words(static_cast<size_t>(random() % 90));
    for (int64_t& w : words) {
      const unsigned pick = random() % 40;
      w = pick < 6 ? wid::LineBreak : pick == 6 ? word : 100 + pick;
    }
    if (!words.empty() && random() % 2 == 0) words[random() % words.size()] = word;
    for (int64_t from = 0; from <= static_cast<int64_t>(words.size()) && from < 20; ++from) {
      for (bool wide : {true, false}) {
        ASSERT_EQ(Found(words, from, word, wide), Plain(words, from, word)) << round << " " << from << " " << wide;
      }
    }
  }
}

}  // namespace
}  // namespace kovra
