// The search structure of a word dictionary: the words of each first character (one UTF-16
// unit) kept in ascending ordinal order, found by binary search and extended by insertion at the
// sorted place, so no sorting pass is ever needed.
//
// A group (the words of one first character) is a list of sorted blocks of at most kBlockSize
// entries; the first entries of the blocks ascend too. A search is a binary search over the
// blocks and one inside a block; an insertion moves at most one block's entries, so building a
// dictionary of hundreds of thousands of words stays linear in practice. Each entry carries the
// next four units of its word packed into one integer, so most comparisons of a search never
// touch the word's text.
//
// Texts are not copied: an entry names its word by the word's number in the interned-string
// table (SLUnique64), which never moves or forgets a text.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "runtime/astr.h"

namespace kovra {

class WordIndex {
 public:
  static constexpr size_t kBlockSize = 512;

  struct Entry {
    uint64_t prefix;  // units 2-5 of the word, 16 bits each, 0 past its end
    uint32_t id;      // the word's id in its dictionary
    uint32_t number;  // the word's number in the interned-string table
  };
  using Block = std::vector<Entry>;

  // The words of one first character.
  struct Group {
    char16_t first = 0;
    int64_t count = 0;
    std::vector<Block> blocks;  // never holds an empty block
  };

  // Where a search ended: id is the word's id when found, else 0 and the place to insert it
  // (group -1 when no word begins with that character yet).
  struct Place {
    int32_t group = -1;
    int32_t block = 0;
    int32_t at = 0;
    int64_t id = 0;
  };

  WordIndex() = default;
  WordIndex(const WordIndex&) = delete;
  WordIndex& operator=(const WordIndex&) = delete;

  // Searches a non-empty word. Never allocates.
  Place Find(AStrView word) const;
  // Adds a word that Find did not find, at the place Find gave (no change in between); makes
  // the group when it is the first word of its character.
  void Insert(const Place& place, AStrView word, int64_t id, int64_t number);
  // Forgets every word.
  void Clear();

  int64_t WordCount() const { return words_; }
  // Groups in the order in which their first characters were first met.
  int64_t GroupCount() const { return static_cast<int64_t>(groups_.size()); }
  const Group& GroupAt(int64_t index) const { return groups_[static_cast<size_t>(index)]; }
  // The text of an entry.
  static AStrView TextOf(const Entry& entry);

 private:
  using Page = std::array<int32_t, 256>;

  int32_t GroupOf(char16_t first) const;
  void SetGroupOf(char16_t first, int32_t group);

  std::vector<Group> groups_;
  std::array<std::unique_ptr<Page>, 256> pages_{};  // first unit -> group, by high and low byte
  int64_t words_ = 0;
};

}  // namespace kovra
