// Similar words: within each first-character group the words are bucketed by length and last
// character, so only words that can pair are ever compared, and each bucket's texts lie side by
// side in memory. With one difference wanted, a bucket's pairs are found by hashing the texts with
// one inner unit masked instead of comparing every two members.
#include "checks/similar_words.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <vector>

#include "analyser/class_rmt.h"
#include "runtime/text_index.h"
#include "runtime/unique_strings.h"
#include "runtime/values.h"
#include "words/word_dictionary.h"

namespace kovra {

namespace {

const AStr& TextOfValue(Type64 value) {
  static const AStr kNone;
  const AStr* text = InternedText(StringNumberOf(value));
  return text == nullptr ? kNone : *text;
}

constexpr size_t kAheadObject = 16;
constexpr size_t kAheadUnits = 8;

// The words of one length and last character, their texts side by side in one buffer (so that
// comparing them reads memory in order), in table order.
struct Bucket {
  size_t length = 0;
  std::vector<size_t> members;  // table indexes
  std::u16string texts;         // members' texts, length units each
};

// True when the inner units (1 .. length - 2) of the two texts differ in exactly `wanted` places.
// Four units are compared at a time; the count stops once it passes the wanted number.
bool DifferInner(const char16_t* a, const char16_t* b, size_t length, int64_t wanted) {
  int64_t count = 0;
  size_t i = 1;
  const size_t end = length < 2 ? 1 : length - 1;
  for (; i + 4 <= end; i += 4) {
    uint64_t x = 0;
    uint64_t y = 0;
    std::memcpy(&x, a + i, sizeof x);
    std::memcpy(&y, b + i, sizeof y);
    uint64_t d = x ^ y;
    if (d == 0) continue;
    d |= d >> 8;
    d |= d >> 4;
    d |= d >> 2;
    d |= d >> 1;
    // One flag bit per differing unit, at the bottom of its lane; the multiplication adds the
    // four lanes into the top one.
    count += static_cast<int64_t>(((d & 0x0001000100010001ull) * 0x0001000100010001ull) >> 48);
    if (count > wanted) return false;
  }
  for (; i < end; ++i) {
    if (a[i] != b[i] && ++count > wanted) return false;
  }
  return count == wanted;
}

// The work arrays of OneDifferencePairs, kept from bucket to bucket.
struct PairScratch {
  std::vector<uint64_t> powers, hashes, keys;
  std::vector<uint32_t> heads, next;
};

// The pairs of members of the bucket that differ in exactly one inner unit, each as the earlier
// member's table index and the later member's position in the bucket, added to found (in no
// particular order). A small bucket compares every two members. Otherwise: two such words are
// equal once that unit is masked, so the members are grouped by a hash of their text without
// unit p, for each inner position p in turn: every pair in a group differs at p alone (checked,
// so a hash collision adds nothing), and a pair is met only at the one position where it differs.
void OneDifferencePairs(const Bucket& bucket, PairScratch& scratch, std::vector<std::pair<uint32_t, uint32_t>>& found) {
  const size_t length = bucket.length;
  const size_t count = bucket.members.size();
  if (length < 3 || count < 2) return;
  const char16_t* texts = bucket.texts.data();
  if (count - 1 <= 2 * (length - 2)) {
    for (size_t i = 0; i + 1 < count; ++i) {
      for (size_t j = i + 1; j < count; ++j) {
        if (DifferInner(texts + i * length, texts + j * length, length, 1)) {
          found.emplace_back(static_cast<uint32_t>(bucket.members[i]), static_cast<uint32_t>(j));
        }
      }
    }
    return;
  }
  constexpr uint64_t kBase = 0x100000001b3ull;
  std::vector<uint64_t>& powers = scratch.powers;
  powers.resize(length);
  powers[0] = 1;
  for (size_t k = 1; k < length; ++k) powers[k] = powers[k - 1] * kBase;
  std::vector<uint64_t>& hashes = scratch.hashes;
  hashes.resize(count);
  for (size_t m = 0; m < count; ++m) {
    const char16_t* text = texts + m * length;
    uint64_t hash = 0;
    for (size_t k = 0; k < length; ++k) hash += powers[k] * (static_cast<uint64_t>(text[k]) + 1);
    hashes[m] = hash;
  }
  // Per position, a chained hash table of the masked hashes: heads by slot, and for each member
  // its masked hash and the member before it in the same slot.
  size_t slots = 4;
  while (slots < count * 2) slots <<= 1;
  constexpr uint32_t kNone = UINT32_MAX;
  std::vector<uint32_t>& heads = scratch.heads;
  std::vector<uint32_t>& next = scratch.next;
  std::vector<uint64_t>& keys = scratch.keys;
  heads.resize(slots);
  next.resize(count);
  keys.resize(count);
  for (size_t p = 1; p + 1 < length; ++p) {
    std::fill(heads.begin(), heads.begin() + static_cast<std::ptrdiff_t>(slots), kNone);
    for (size_t j = 0; j < count; ++j) {
      const char16_t* v = texts + j * length;
      const uint64_t key = hashes[j] - powers[p] * (static_cast<uint64_t>(v[p]) + 1);
      keys[j] = key;
      const size_t slot = (key * 0x9E3779B97F4A7C15ull) >> 32 & (slots - 1);
      for (uint32_t i = heads[slot]; i != kNone; i = next[i]) {
        if (keys[i] != key) continue;
        const char16_t* w = texts + static_cast<size_t>(i) * length;
        if (w[p] != v[p] && DifferInner(w, v, length, 1)) {
          found.emplace_back(static_cast<uint32_t>(bucket.members[i]), static_cast<uint32_t>(j));
        }
      }
      next[j] = heads[slot];
      heads[slot] = static_cast<uint32_t>(j);
    }
  }
}

// Asks for the parts of an index block that reading its texts in order touches (its header, ids,
// ends and the start of its text): the blocks are separate allocations, so the walk over a group
// would otherwise wait for memory at every block.
void AskForBlock(const TextIndex::Block* block) {
  __builtin_prefetch(block);
  __builtin_prefetch(block->ids.data());
  __builtin_prefetch(block->ids.data() + 16);
  __builtin_prefetch(block->ends.data());
  __builtin_prefetch(block->ends.data() + 16);
  const char* text = reinterpret_cast<const char*>(block->Text());
  for (int line = 0; line < 8; ++line) __builtin_prefetch(text + line * 64);
}

// The dictionary index's group of the first character when it has as many words as the table
// group; null otherwise. Whether the rows are its words in its order is checked as they are read.
const TextIndex::Group* IndexGroupOfTable(const ClassRMT& analyser, AStrView begin, const ValueTreeRow& sub) {
  if (analyser.Lookup == nullptr || begin.size() != 1) return nullptr;
  const TextIndex& index = analyser.Lookup->index;
  const int32_t at = index.GroupOf(begin[0]);
  if (at < 0) return nullptr;
  const TextIndex::Group& group = index.GroupAt(at);
  return group.count == sub.RowCount() ? &group : nullptr;
}

}  // namespace

ValueTreeRow* FindSimilarWords(ClassRMT& analyser, int64_t minLength, int64_t differences, AStrView beginning) {
  ValueTreeRow* result = NewValueTable(u"Word,SameWords");
  const ValueTreeRow* groups = analyser.UniqueWordsTable();
  const Type64 beginKey = StrToType64(u"BeginWord");
  const Type64 subKey = StrToType64(u"TV");
  const Type64 wordKey = StrToType64(u"Word");
  const Type64 lengthKey = StrToType64(u"LengthWord");
  const Type64 sameKey = StrToType64(u"SameWords");
  std::vector<Bucket> buckets;
  std::vector<std::pair<uint32_t, uint32_t>> place;  // bucket and position of each table index
  // The buckets of each length: last unit and bucket number (a group has few of either).
  std::vector<std::vector<std::pair<char16_t, uint32_t>>> bucketOf;
  std::vector<std::pair<uint32_t, uint32_t>> pairs;  // table index of a word, position of a later one
  std::vector<uint32_t> laterFound;                   // the later words found for one word
  PairScratch scratch;
  for (int64_t g = 0; groups != nullptr && g < groups->RowCount(); ++g) {
    const ValueTreeRow* group = (*groups->rows)[static_cast<size_t>(g)];
    const AStr begin = group->GetS(beginKey);
    if (begin == u"*" || (begin.size() == 1 && begin[0] >= u'0' && begin[0] <= u'9')) continue;
    const auto* sub = static_cast<const ValueTreeRow*>(group->GetV(subKey));
    if (sub == nullptr || sub->RowCount() == 0) continue;
    const ValueTableColumn* wordColumn = sub->ColumnByKey(wordKey);
    const ValueTableColumn* lengthColumn = sub->ColumnByKey(lengthKey);
    if (wordColumn == nullptr || lengthColumn == nullptr) continue;
    const auto count = static_cast<size_t>(sub->RowCount());
    buckets.clear();
    for (auto& ofLength : bucketOf) ofLength.clear();
    place.assign(count, {0, 0});
    const Type64* words = wordColumn->values.items;
    const int64_t* lengths = lengthColumn->values.items;
    // Row i of the group, its text given as its first unit and the rest.
    auto addWord = [&](size_t i, char16_t first, AStrView tail, bool empty) {
      const int64_t length = lengths[i];
      const size_t size = empty ? 0 : tail.size() + 1;
      if (length < minLength || static_cast<size_t>(length) != size) {
        place[i] = {UINT32_MAX, 0};  // never the first word, and no second word has its length
        return;
      }
      const char16_t last = empty ? 0 : (tail.empty() ? first : tail.back());
      if (bucketOf.size() <= size) bucketOf.resize(size + 1);
      std::vector<std::pair<char16_t, uint32_t>>& ofLength = bucketOf[size];
      auto at = std::find_if(ofLength.begin(), ofLength.end(), [&](const auto& entry) { return entry.first == last; });
      if (at == ofLength.end()) {
        ofLength.emplace_back(last, static_cast<uint32_t>(buckets.size()));
        at = ofLength.end() - 1;
        buckets.emplace_back();
        buckets.back().length = size;
      }
      Bucket& bucket = buckets[at->second];
      place[i] = {at->second, static_cast<uint32_t>(bucket.members.size())};
      bucket.members.push_back(i);
      if (!empty) {
        bucket.texts += first;
        bucket.texts += tail;
      }
    };
    // The table is written from the dictionary's index: when the rows are the index group's words
    // in its order (the same ids, row by row), the texts are read from the index's blocks, where
    // they lie side by side in table order. Otherwise from the interned-string table, where they
    // lie apart: each is asked for some words ahead (its string object first, then the units it
    // points to), so the walk seldom waits for memory.
    const TextIndex::Group* indexGroup = IndexGroupOfTable(analyser, begin, *sub);
    const ValueTableColumn* idColumn = sub->ColumnByKey(names::Id);
    if (indexGroup != nullptr && idColumn != nullptr && idColumn->values.count == sub->RowCount()) {
      const int64_t* ids = idColumn->values.items;
      size_t i = 0;
      const auto& blocks = indexGroup->blocks;
      for (size_t k = 0; k < blocks.size(); ++k) {
        const TextIndex::Block* block = blocks[k].get();
        if (k + 2 < blocks.size()) AskForBlock(blocks[k + 2].get());
        for (size_t b = 0; b < block->count && indexGroup != nullptr; ++b, ++i) {
          if (ids[i] != block->ids[b]) {
            indexGroup = nullptr;
            break;
          }
          addWord(i, indexGroup->first, block->TailAt(b), false);
        }
        if (indexGroup == nullptr) break;
      }
      if (indexGroup == nullptr) {
        buckets.clear();
        for (auto& ofLength : bucketOf) ofLength.clear();
        place.assign(count, {0, 0});
      }
    } else {
      indexGroup = nullptr;
    }
    if (indexGroup == nullptr) {
      for (size_t i = 0; i < count; ++i) {
        if (i + kAheadObject < count) __builtin_prefetch(&TextOfValue(words[i + kAheadObject]));
        if (i + kAheadUnits < count) __builtin_prefetch(TextOfValue(words[i + kAheadUnits]).data());
        const AStr& word = TextOfValue(words[i]);
        addWord(i, word.empty() ? 0 : word[0], word.empty() ? AStrView() : AStrView(word).substr(1), word.empty());
      }
    }
    // A row of the result for the word of table index i and the bucket members found for it (at
    // least one), unless the word lacks the beginning asked for.
    AStr same;
    auto addRow = [&](size_t i, const uint32_t* found, size_t foundCount) {
      const Bucket& bucket = buckets[place[i].first];
      const size_t length = bucket.length;
      const char16_t* w = bucket.texts.data() + place[i].second * length;
      if (!beginning.empty() && !AStrView(w, length).starts_with(beginning)) return;
      ValueTreeRow* row = result->AddRow(-1);
      row->kind = KindValueTableRow;
      // The dictionary's own text values serve where a cell holds one word; only a list of
      // several words is a new text.
      row->SetL(wordKey, words[i]);
      if (foundCount == 1) {
        row->SetL(sameKey, words[bucket.members[found[0]]]);
        return;
      }
      same.clear();
      for (size_t f = 0; f < foundCount; ++f) {
        if (f > 0) same += u',';
        same.append(bucket.texts.data() + found[f] * length, length);
      }
      row->SetS(sameKey, same);
    };
    if (differences == 1) {
      // Each bucket's pairs are found by masking, then taken in table order of the earlier word,
      // the later words of each in bucket order.
      pairs.clear();
      for (const Bucket& bucket : buckets) OneDifferencePairs(bucket, scratch, pairs);
      std::sort(pairs.begin(), pairs.end());
      laterFound.clear();
      for (size_t at = 0; at < pairs.size();) {
        const uint32_t i = pairs[at].first;
        laterFound.clear();
        for (; at < pairs.size() && pairs[at].first == i; ++at) laterFound.push_back(pairs[at].second);
        addRow(i, laterFound.data(), laterFound.size());
      }
      continue;
    }
    // Otherwise every later member of the bucket is compared.
    for (size_t i = 0; i < count; ++i) {
      if (place[i].first == UINT32_MAX) continue;
      const Bucket& bucket = buckets[place[i].first];
      const size_t length = bucket.length;
      const char16_t* w = bucket.texts.data() + place[i].second * length;
      laterFound.clear();
      for (size_t p = place[i].second + 1; p < bucket.members.size(); ++p) {
        if (DifferInner(w, bucket.texts.data() + p * length, length, differences)) {
          laterFound.push_back(static_cast<uint32_t>(p));
        }
      }
      if (!laterFound.empty()) addRow(i, laterFound.data(), laterFound.size());
    }
  }
  return result;
}

}  // namespace kovra
