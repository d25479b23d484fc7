// The ordered text index: binary search over the blocks of a first character's group and inside
// one block, and insertion at the sorted place, splitting a block that grows past its size.
#include "runtime/text_index.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

namespace kovra {

namespace {

// Ordinal comparison of two texts, four units at a time.
int CompareUnits(AStrView a, AStrView b) {
  const size_t n = std::min(a.size(), b.size());
  size_t i = 0;
  if constexpr (std::endian::native == std::endian::little) {
    for (; i + 4 <= n; i += 4) {
      uint64_t x, y;
      std::memcpy(&x, a.data() + i, 8);
      std::memcpy(&y, b.data() + i, 8);
      if (x != y) {
        const size_t k = i + static_cast<size_t>(std::countr_zero(x ^ y)) / 16;
        return a[k] < b[k] ? -1 : 1;
      }
    }
  }
  for (; i < n; ++i) {
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  }
  return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

size_t CommonLength(AStrView a, AStrView b) {
  const size_t n = std::min(a.size(), b.size());
  size_t i = 0;
  while (i < n && a[i] == b[i]) ++i;
  return i;
}

TextIndex::Key KeyOf(AStrView tail) {
  TextIndex::Key key{};
  for (size_t i = 0; i < 4 * TextIndex::kKeyParts; ++i) {
    const uint64_t unit = i < tail.size() ? tail[i] : 0;
    key.part[i / 4] |= unit << (48 - 16 * (i % 4));
  }
  return key;
}

int CompareKeys(const TextIndex::Key& a, const TextIndex::Key& b) {
  for (size_t i = 0; i < TextIndex::kKeyParts; ++i) {
    if (a.part[i] != b.part[i]) return a.part[i] < b.part[i] ? -1 : 1;
  }
  return 0;
}

// Units from..from+3 of a tail packed, 0 past its end.
uint64_t UnitsAfter(AStrView tail, size_t from) {
  uint64_t key = 0;
  for (size_t i = from; i < from + 4; ++i) key = (key << 16) | (i < tail.size() ? tail[i] : 0);
  return key;
}

// The units every tail of the block begins with.
AStrView PrefixOf(const TextIndex::Block& block) {
  if (block.common <= TextIndex::kPrefixUnits) return AStrView(block.prefix.data(), block.common);
  return block.TailAt(0).substr(0, block.common);
}

// Where a tail stands against the block's common prefix: 0 when it begins with it, -1 when it
// sorts before every text of the block, 1 after every one.
int AgainstPrefix(AStrView tail, const TextIndex::Block& block) {
  const AStrView prefix = PrefixOf(block);
  const size_t same = CommonLength(tail, prefix);
  if (same == prefix.size()) return 0;
  if (same == tail.size()) return -1;
  return tail[same] < prefix[same] ? -1 : 1;
}

// Makes the common prefix and the keys of a block agree with its tails.
void Refresh(TextIndex::Block& block) {
  const AStrView first = block.TailAt(0);
  block.common = static_cast<uint32_t>(CommonLength(first, block.TailAt(block.count - 1)));
  block.prefix.fill(0);
  std::copy_n(first.begin(), std::min<size_t>(block.common, TextIndex::kPrefixUnits), block.prefix.begin());
  for (size_t i = 0; i < block.count; ++i) block.keys[i] = UnitsAfter(block.TailAt(i), block.common);
}

// Asks the memory for every cache line of the block before the search reads it.
void Prefetch(const TextIndex::Block& block) {
  const char* p = reinterpret_cast<const char*>(&block);
  const size_t bytes = sizeof block + size_t{block.capacity} * sizeof(char16_t);
  for (size_t at = 0; at < bytes; at += 64) __builtin_prefetch(p + at);
}

// A new empty block with room for the units of text.
TextIndex::BlockPtr NewBlock(uint32_t units) {
  const uint32_t capacity = std::max<uint32_t>(units, 64);
  void* memory = ::operator new(sizeof(TextIndex::Block) + size_t{capacity} * sizeof(char16_t));
  TextIndex::BlockPtr block(new (memory) TextIndex::Block);
  block->capacity = capacity;
  return block;
}

}  // namespace

void TextIndex::FreeBlock::operator()(Block* block) const {
  block->~Block();
  ::operator delete(block);
}

int32_t TextIndex::GroupOf(char16_t first) const {
  const Page* page = pages_[first >> 8].get();
  return page == nullptr ? -1 : (*page)[first & 0xFF];
}

void TextIndex::SetGroupOf(char16_t first, int32_t group) {
  std::unique_ptr<Page>& page = pages_[first >> 8];
  if (!page) {
    page = std::make_unique<Page>();
    page->fill(-1);
  }
  (*page)[first & 0xFF] = group;
}

TextIndex::Place TextIndex::Find(AStrView text) const {
  Place place;
  place.group = GroupOf(text[0]);
  if (place.group < 0) return place;
  const Group& group = groups_[static_cast<size_t>(place.group)];
  const AStrView tail = text.substr(1);

  // The last block whose first text is not above the text (block 0 when every block's is):
  // first among the summary keys, then among the keys of the blocks the summary key stands for.
  const Key key = KeyOf(tail);
  const auto against = [&](const Key& other, size_t blockIndex) {
    const int c = CompareKeys(key, other);
    return c != 0 ? c : CompareUnits(tail, group.blocks[blockIndex]->TailAt(0));
  };
  size_t lo = 1, hi = group.summary.size();
  while (lo < hi) {
    const size_t mid = (lo + hi) / 2;
    if (against(group.summary[mid], mid * kSummaryStep) < 0) hi = mid; else lo = mid + 1;
  }
  const size_t first = (lo - 1) * kSummaryStep;
  const size_t last = std::min(first + kSummaryStep, group.keys.size());
  const char* run = reinterpret_cast<const char*>(group.keys.data() + first);
  for (size_t at = 0; at < (last - first) * sizeof(Key); at += 64) __builtin_prefetch(run + at);
  lo = first + 1;
  hi = last;
  while (lo < hi) {
    const size_t mid = (lo + hi) / 2;
    if (against(group.keys[mid], mid) < 0) hi = mid; else lo = mid + 1;
  }
  const size_t b = lo - 1;
  const Block& block = *group.blocks[b];
  Prefetch(block);
  place.block = static_cast<int32_t>(b);

  // Inside the block: first against the common prefix, then by the units after it.
  const int side = AgainstPrefix(tail, block);
  if (side != 0) {
    place.at = side < 0 ? 0 : static_cast<int32_t>(block.count);
    return place;
  }
  const size_t common = block.common;
  const size_t keyed = common + 4;  // units decided by the keys
  const uint64_t units = UnitsAfter(tail, common);
  size_t a = 0, z = block.count;
  while (a < z) {
    const size_t mid = (a + z) / 2;
    int c = units < block.keys[mid] ? -1 : (units > block.keys[mid] ? 1 : 0);
    if (c == 0) {
      const uint32_t start = mid == 0 ? 0 : block.ends[mid - 1];
      const size_t length = block.ends[mid] - start;
      if (tail.size() <= keyed && length <= keyed) {
        c = tail.size() < length ? -1 : (tail.size() > length ? 1 : 0);
      } else {
        const size_t from = std::min({keyed, tail.size(), length});
        c = CompareUnits(tail.substr(from), AStrView(block.Text() + start + from, length - from));
      }
    }
    if (c == 0) {
      place.at = static_cast<int32_t>(mid);
      place.id = block.ids[mid];
      return place;
    }
    if (c > 0) a = mid + 1; else z = mid;
  }
  place.at = static_cast<int32_t>(a);
  return place;
}

void TextIndex::Insert(const Place& place, AStrView text, int64_t id) {
  const AStrView tail = text.substr(1);
  const auto size = static_cast<uint32_t>(tail.size());
  ++texts_;
  if (place.group < 0) {
    Group group;
    group.first = text[0];
    group.count = 1;
    BlockPtr block = NewBlock(size * 8);
    std::copy(tail.begin(), tail.end(), block->Text());
    block->count = 1;
    block->ids[0] = static_cast<uint32_t>(id);
    block->ends[0] = size;
    Refresh(*block);
    group.keys.push_back(KeyOf(tail));
    group.summary.push_back(group.keys.front());
    group.blocks.push_back(std::move(block));
    SetGroupOf(text[0], static_cast<int32_t>(groups_.size()));
    groups_.push_back(std::move(group));
    return;
  }

  Group& group = groups_[static_cast<size_t>(place.group)];
  ++group.count;
  const auto b = static_cast<size_t>(place.block);
  const auto at = static_cast<size_t>(place.at);
  if (group.blocks[b]->Used() + size > group.blocks[b]->capacity) {
    // Move the block into a larger allocation.
    const Block& old = *group.blocks[b];
    BlockPtr larger = NewBlock((old.Used() + size) * 2);
    const uint32_t capacity = larger->capacity;
    std::memcpy(static_cast<void*>(larger.get()), &old, sizeof(Block) + size_t{old.Used()} * sizeof(char16_t));
    larger->capacity = capacity;
    group.blocks[b] = std::move(larger);
  }
  Block& block = *group.blocks[b];
  const bool sharesPrefix = AgainstPrefix(tail, block) == 0;
  const uint32_t start = at == 0 ? 0 : block.ends[at - 1];
  char16_t* units = block.Text();
  std::memmove(units + start + size, units + start, size_t{block.Used() - start} * sizeof(char16_t));
  std::copy(tail.begin(), tail.end(), units + start);
  for (size_t j = block.count; j > at; --j) {
    block.keys[j] = block.keys[j - 1];
    block.ids[j] = block.ids[j - 1];
    block.ends[j] = block.ends[j - 1] + size;
  }
  block.ids[at] = static_cast<uint32_t>(id);
  block.ends[at] = start + size;
  ++block.count;
  if (sharesPrefix) {
    block.keys[at] = UnitsAfter(tail, block.common);
  } else {
    Refresh(block);  // the new text shortens the common prefix
  }
  if (at == 0) {
    group.keys[b] = KeyOf(tail);
    if (b % kSummaryStep == 0) group.summary[b / kSummaryStep] = group.keys[b];
  }
  if (block.count <= kBlockWords) return;

  // Split the full block in two halves; the upper half follows it.
  const uint32_t half = block.count / 2;
  const uint32_t cut = block.ends[half - 1];
  const uint32_t upperUnits = block.Used() - cut;
  BlockPtr upper = NewBlock(upperUnits * 2);
  std::copy(block.Text() + cut, block.Text() + block.Used(), upper->Text());
  upper->count = block.count - half;
  for (uint32_t j = 0; j < upper->count; ++j) {
    upper->ids[j] = block.ids[half + j];
    upper->ends[j] = block.ends[half + j] - cut;
  }
  block.count = half;
  Refresh(block);
  Refresh(*upper);
  const Key upperKey = KeyOf(upper->TailAt(0));
  group.keys.insert(group.keys.begin() + static_cast<std::ptrdiff_t>(b + 1), upperKey);
  group.blocks.insert(group.blocks.begin() + static_cast<std::ptrdiff_t>(b + 1), std::move(upper));
  // The keys after the new one moved by one place: their summary follows.
  group.summary.resize((group.keys.size() + kSummaryStep - 1) / kSummaryStep);
  for (size_t s = (b + 1 + kSummaryStep - 1) / kSummaryStep; s < group.summary.size(); ++s) {
    group.summary[s] = group.keys[s * kSummaryStep];
  }
}

void TextIndex::Clear() {
  groups_.clear();
  for (std::unique_ptr<Page>& page : pages_) page.reset();
  texts_ = 0;
}

}  // namespace kovra
