// The word index: binary search in the sorted blocks of a first character's group and insertion
// at the sorted place, splitting a block that grows past its size.
#include "words/word_index.h"

#include "runtime/unique_strings.h"

namespace kovra {

namespace {

// Units 2-5 of the word packed so that, whenever two words of one group have different keys,
// the keys compare as the words compare ordinally (a missing unit counts as 0, which sorts a
// shorter word first; equal keys leave the decision to the texts).
uint64_t PrefixOf(AStrView word) {
  uint64_t key = 0;
  for (size_t i = 1; i <= 4; ++i) {
    key <<= 16;
    if (i < word.size()) key |= word[i];
  }
  return key;
}

int CompareWith(AStrView word, uint64_t prefix, const WordIndex::Entry& entry) {
  if (prefix != entry.prefix) return prefix < entry.prefix ? -1 : 1;
  const int c = word.compare(WordIndex::TextOf(entry));
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

}  // namespace

AStrView WordIndex::TextOf(const Entry& entry) { return (*SLUnique64)[entry.number - 1]; }

int32_t WordIndex::GroupOf(char16_t first) const {
  const Page* page = pages_[first >> 8].get();
  return page == nullptr ? -1 : (*page)[first & 0xFF];
}

void WordIndex::SetGroupOf(char16_t first, int32_t group) {
  std::unique_ptr<Page>& page = pages_[first >> 8];
  if (!page) {
    page = std::make_unique<Page>();
    page->fill(-1);
  }
  (*page)[first & 0xFF] = group;
}

WordIndex::Place WordIndex::Find(AStrView word) const {
  Place place;
  place.group = GroupOf(word[0]);
  if (place.group < 0) return place;
  const std::vector<Block>& blocks = groups_[static_cast<size_t>(place.group)].blocks;
  const uint64_t prefix = PrefixOf(word);

  // The last block whose first word is not above the word (block 0 when every block's is).
  size_t lo = 1, hi = blocks.size();
  while (lo < hi) {
    const size_t mid = (lo + hi) / 2;
    if (CompareWith(word, prefix, blocks[mid].front()) < 0) hi = mid; else lo = mid + 1;
  }
  const size_t b = lo - 1;
  const Block& block = blocks[b];

  // The first entry of that block not below the word.
  size_t a = 0, z = block.size();
  while (a < z) {
    const size_t mid = (a + z) / 2;
    const int c = CompareWith(word, prefix, block[mid]);
    if (c == 0) {
      place.block = static_cast<int32_t>(b);
      place.at = static_cast<int32_t>(mid);
      place.id = block[mid].id;
      return place;
    }
    if (c > 0) a = mid + 1; else z = mid;
  }
  place.block = static_cast<int32_t>(b);
  place.at = static_cast<int32_t>(a);
  return place;
}

void WordIndex::Insert(const Place& place, AStrView word, int64_t id, int64_t number) {
  const Entry entry{PrefixOf(word), static_cast<uint32_t>(id), static_cast<uint32_t>(number)};
  ++words_;
  if (place.group < 0) {
    Group group;
    group.first = word[0];
    group.count = 1;
    group.blocks.push_back(Block{entry});
    SetGroupOf(word[0], static_cast<int32_t>(groups_.size()));
    groups_.push_back(std::move(group));
    return;
  }
  Group& group = groups_[static_cast<size_t>(place.group)];
  ++group.count;
  Block& block = group.blocks[static_cast<size_t>(place.block)];
  block.insert(block.begin() + place.at, entry);
  if (block.size() <= kBlockSize) return;
  // Split the full block in two halves; the upper half follows it.
  Block upper(block.begin() + static_cast<std::ptrdiff_t>(block.size() / 2), block.end());
  block.resize(block.size() / 2);
  group.blocks.insert(group.blocks.begin() + place.block + 1, std::move(upper));
}

void WordIndex::Clear() {
  groups_.clear();
  for (std::unique_ptr<Page>& page : pages_) page.reset();
  words_ = 0;
}

}  // namespace kovra
