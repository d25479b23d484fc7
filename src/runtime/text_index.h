// TextIndex: an ordered index of distinct texts, each with a number given by its owner. The texts
// of each first character (one UTF-16 unit) are kept in ascending ordinal order, found by binary
// search and extended by insertion at the sorted place, so no sorting pass is ever needed. The
// interned-string table keeps its texts in one; every word dictionary keeps its words in another.
//
// A group (the texts of one first character) is a list of small sorted blocks; the blocks follow
// each other in order. A search is a binary search over the blocks' first texts, then one inside
// the block; an insertion moves at most one block's texts, and a block that grows past
// kBlockWords is split in two, so filling an index with hundreds of thousands of texts stays
// linear in practice. The search is laid out for memory, since large indexes do not fit the
// processor's caches:
//   - the first texts of a group's blocks are packed into keys of their first 24 units, and
//     every 16th key is repeated in a summary small enough to stay in the caches: the search
//     over the blocks reads the summary, then one run of 16 keys fetched at once, and no text
//     unless the text shares all 24 units with a block's first text;
//   - every text of a block shares the block's common prefix; the block keeps, per text, the 4
//     units that follow that prefix packed in one integer, so the search inside the block reads
//     one small array and the text itself only to confirm the last candidate;
//   - a block (its arrays and its texts) is one allocation, fetched at once as soon as the
//     search knows which block it is.
// Texts are compared ordinally, UTF-16 unit by unit; a shorter text that is a prefix of a longer
// one comes first.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "runtime/astr.h"

namespace kovra {

class TextIndex {
 public:
  static constexpr size_t kBlockWords = 32;
  static constexpr size_t kKeyParts = 6;      // 24 units per block key
  static constexpr size_t kPrefixUnits = 24;  // common prefix units kept in the block itself
  static constexpr size_t kSummaryStep = 16;  // block keys per summary key

  // Texts in order, each kept without its first unit (which every text of the group shares).
  // One allocation: this header, then room for `capacity` units of text holding the tails one
  // after the other.
  struct Block {
    uint32_t count = 0;
    uint32_t common = 0;                           // units every tail of the block begins with
    uint32_t capacity = 0;                         // units of text room after the header
    uint32_t spare = 0;
    std::array<char16_t, kPrefixUnits> prefix{};   // those units, when there are few enough
    std::array<uint64_t, kBlockWords + 1> keys{};  // the 4 units of each tail after the common ones
    std::array<uint32_t, kBlockWords + 1> ids{};
    std::array<uint32_t, kBlockWords + 1> ends{};  // where each tail ends in the text

    char16_t* Text() { return reinterpret_cast<char16_t*>(this + 1); }
    const char16_t* Text() const { return reinterpret_cast<const char16_t*>(this + 1); }
    uint32_t Used() const { return count == 0 ? 0 : ends[count - 1]; }
    AStrView TailAt(size_t i) const {
      const uint32_t start = i == 0 ? 0 : ends[i - 1];
      return AStrView(Text() + start, ends[i] - start);
    }
  };
  struct FreeBlock {
    void operator()(Block* block) const;
  };
  using BlockPtr = std::unique_ptr<Block, FreeBlock>;

  // Units 2-25 of a text, 16 bits each, 0 past the end: keys that differ compare as the texts do.
  struct Key {
    uint64_t part[kKeyParts];
  };

  struct Group {
    char16_t first = 0;
    int64_t count = 0;
    std::vector<Key> keys;                       // the key of each block's first text
    std::vector<Key> summary;                    // every kSummaryStep-th of those keys
    std::vector<BlockPtr> blocks;  // never an empty block
  };

  // Where a search ended: id is the text's number when found, else 0 and the place to insert it
  // (group -1 when no text begins with that character yet).
  struct Place {
    int32_t group = -1;
    int32_t block = 0;
    int32_t at = 0;
    int64_t id = 0;
  };

  TextIndex() = default;
  TextIndex(const TextIndex&) = delete;
  TextIndex& operator=(const TextIndex&) = delete;

  // Searches a non-empty text. Never allocates.
  Place Find(AStrView text) const;
  // Adds a text that Find did not find, with its number (1 .. 2^32-1), at the place Find gave
  // (no change in between); makes the group when it is the first text of its character.
  void Insert(const Place& place, AStrView text, int64_t id);
  // Forgets every text.
  void Clear();

  int64_t TextCount() const { return texts_; }
  // Groups in the order in which their first characters were first met.
  int64_t GroupCount() const { return static_cast<int64_t>(groups_.size()); }
  const Group& GroupAt(int64_t index) const { return groups_[static_cast<size_t>(index)]; }
  // The group of a first character; -1 when no text begins with it.
  int32_t GroupOf(char16_t first) const;

 private:
  using Page = std::array<int32_t, 256>;

  void SetGroupOf(char16_t first, int32_t group);

  std::vector<Group> groups_;
  std::array<std::unique_ptr<Page>, 256> pages_{};  // first unit -> group, by high and low byte
  int64_t texts_ = 0;  // texts held
};

}  // namespace kovra
