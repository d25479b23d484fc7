// The word sets of what the string search matches outside modules: for every object of a
// configuration class, the sorted ids held in its own properties and in the texts and properties
// of its items. Made on the first search of the class and kept with the dictionary while the
// class holds the same object rows with the same word sets, so a search passes over the objects
// whose properties and items cannot hold its words without reading them, and a class none of whose
// objects holds one of its words at all.
#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "runtime/value_tree.h"
#include "runtime/values.h"

namespace kovra {

class ClassRMT;

struct ObjectWordIndex {
  struct Kind {
    const ValueTreeRow* objects = nullptr;  // the class's object table (its VT)
    std::vector<const ValueTreeRow*> rows;  // the object rows indexed, in table order
    std::vector<Type64> sets;               // their TextWords cells when indexed
    std::vector<size_t> ends;               // where each object's ids end in words
    std::vector<int64_t> words;             // every object's sorted ids, one object after another
    std::vector<uint64_t> held;             // bit i set when some object's own word set holds id i

    // True when some object's word set (its TextWords) holds the id.
    bool Holds(int64_t id) const {
      const auto at = static_cast<uint64_t>(id);
      return id > 0 && (at >> 6) < held.size() && ((held[at >> 6] >> (at & 63)) & 1) != 0;
    }

    // The ids of the object at that position of the table.
    std::span<const int64_t> Of(size_t object) const {
      const size_t from = object == 0 ? 0 : ends[object - 1];
      return {words.data() + from, ends[object] - from};
    }
  };
  uint64_t generation = 0;  // QuickSearchGeneration when the kinds were indexed
  std::vector<Kind> kinds;
};

// The index of the objects of one class (the VT of its TableConfiguration row), made afresh when
// the table's rows or their TextWords cells differ from those indexed, or when any word set was
// rebuilt since. Valid until the next call for the same analyser.
const ObjectWordIndex::Kind& IndexedObjectWords(ClassRMT& analyser, const ValueTreeRow* objects);

}  // namespace kovra
