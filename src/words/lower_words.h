// The lower-cased copy of an analyser's dictionary: every word's text in lower case, one after
// the other in one buffer, and the map from a lower-cased text to the ids of the words that give
// it. Both catch up with the words added since their last use, so a search never lower-cases the
// whole dictionary again; a dictionary that was replaced or shortened is copied afresh.
#pragma once
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "runtime/astr.h"
#include "runtime/value_array.h"

namespace kovra {

class ClassRMT;

struct LowerWords {
  AStr texts;                   // the lower-cased texts of ids 1, 2, ... one after the other
  std::vector<uint32_t> ends;   // where the text of id i + 1 ends in texts
  std::unordered_map<AStr, std::vector<int64_t>> ids;  // lower text -> ids, ascending
  const Array* of = nullptr;    // the ArrayUniqueWords copied
  int64_t count = 0;            // how many of its ids are copied

  int64_t Count() const { return static_cast<int64_t>(ends.size()); }
  // The lower-cased text of the id (1 .. Count()).
  AStrView TextOf(int64_t id) const {
    const uint32_t start = id <= 1 ? 0 : ends[static_cast<size_t>(id - 2)];
    return AStrView(texts.data() + start, ends[static_cast<size_t>(id - 1)] - start);
  }
};

// The copy of the analyser's dictionary, brought up to date with its words.
const LowerWords& LowerWordsOf(ClassRMT& analyser);

}  // namespace kovra
