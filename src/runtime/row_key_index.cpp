// Hash indexes of a node's rows by the cells of one or two columns, kept in step with the
// node's own row and cell operations (see row_key_index.h).
#include "runtime/row_key_index.h"

#include <algorithm>
#include <memory>
#include <unordered_map>

#include "runtime/value_tree.h"

namespace kovra {

namespace {

struct KeyPair {
  Type64 first;
  Type64 second;  // 0 for an index of one column
  bool operator==(const KeyPair&) const = default;
};

struct KeyPairHash {
  size_t operator()(const KeyPair& key) const {
    const uint64_t a = static_cast<uint64_t>(key.first) * 0x9E3779B97F4A7C15ull;
    const uint64_t b = static_cast<uint64_t>(key.second) * 0xC2B2AE3D27D4EB4Full;
    return static_cast<size_t>(a ^ (b >> 29) ^ (b << 7));
  }
};

// The rows of one key, in row order (ascending index).
using Bucket = std::vector<ValueTreeRow*>;

// The column pointers are looked up once, when the index is built, and reused for each later key,
// so an index must not outlive a change to the node's columns.
struct RowKeyIndex {
  Type64 firstKey = 0;
  Type64 secondKey = 0;                        // 0: an index of one column
  const ValueTableColumn* firstColumn = nullptr;   // null: no such column (cells read "")
  const ValueTableColumn* secondColumn = nullptr;  // null: none or no such column
  std::unordered_map<KeyPair, Bucket, KeyPairHash> buckets;
};

// The word a row's cell in a column compares as.
Type64 CellWord(const ValueTableColumn* column, const ValueTreeRow* row) {
  // A row beyond the column's stored values reads like a never-written cell, as does a missing
  // column, so lookups of 0 or of the empty string find it.
  if (column == nullptr || row->index < 0 || row->index >= column->values.count) {
    return EmptyString;
  }
  return KeyWord(column->values.items[row->index]);
}

KeyPair KeyOfRow(const RowKeyIndex& index, const ValueTreeRow* row) {
  return {CellWord(index.firstColumn, row),
          index.secondKey == 0 ? 0 : CellWord(index.secondColumn, row)};
}

// Normalises the wanted values exactly as KeyOfRow normalises cells; a secondValue passed with
// secondKey 0 is ignored, because the stored keys hold 0 there.
KeyPair WantedKey(Type64 secondKey, Type64 firstValue, Type64 secondValue) {
  return {KeyWord(firstValue), secondKey == 0 ? 0 : KeyWord(secondValue)};
}

bool BeforeByIndex(const ValueTreeRow* a, const ValueTreeRow* b) { return a->index < b->index; }

void InsertRow(RowKeyIndex& index, const KeyPair& key, ValueTreeRow* row) {
  Bucket& bucket = index.buckets[key];
  // Appending covers rows added at the end without a search. Otherwise the row goes before the
  // first larger index: into rows 2, 5, 9 a row 7 lands before 9.
  if (bucket.empty() || bucket.back()->index < row->index) {
    bucket.push_back(row);
  } else {
    bucket.insert(std::lower_bound(bucket.begin(), bucket.end(), row, BeforeByIndex), row);
  }
}

// Finds the row by binary search on its index, so the bucket must still be sorted and the key must
// be the one the row was filed under.
void RemoveRow(RowKeyIndex& index, const KeyPair& key, ValueTreeRow* row) {
  const auto found = index.buckets.find(key);
  if (found == index.buckets.end()) return;
  Bucket& bucket = found->second;
  auto at = std::lower_bound(bucket.begin(), bucket.end(), row, BeforeByIndex);
  if (at != bucket.end() && *at == row) bucket.erase(at);
  // An emptied bucket has to go: FirstRowByKey takes front() of a found bucket, and
  // DistinctKeyCount counts the buckets as keys.
  if (bucket.empty()) index.buckets.erase(found);
}

}  // namespace

struct RowKeyIndexes {
  std::vector<std::unique_ptr<RowKeyIndex>> list;
};

namespace {

RowKeyIndex* FindIndex(const ValueTreeRow* node, Type64 firstKey, Type64 secondKey) {
  if (node->keyIndexes == nullptr) return nullptr;
  for (const auto& index : node->keyIndexes->list) {
    // Order counts: the same two columns asked in reverse get an index of their own.
    if (index->firstKey == firstKey && index->secondKey == secondKey) return index.get();
  }
  return nullptr;
}

RowKeyIndex* BuildIndex(const ValueTreeRow* node, Type64 firstKey, Type64 secondKey) {
  if (node->keyIndexes == nullptr) node->keyIndexes = new RowKeyIndexes;
  auto index = std::make_unique<RowKeyIndex>();
  index->firstKey = firstKey;
  index->secondKey = secondKey;
  index->firstColumn = node->ColumnByKey(firstKey);
  index->secondColumn = secondKey == 0 ? nullptr : node->ColumnByKey(secondKey);
  index->buckets.reserve(static_cast<size_t>(node->RowCount()));
  // Walking in row order leaves each bucket sorted by index without a search, which the binary
  // searches in InsertRow and RemoveRow rely on.
  for (int64_t i = 0; i < node->RowCount(); ++i) {
    ValueTreeRow* row = (*node->rows)[static_cast<size_t>(i)];
    index->buckets[KeyOfRow(*index, row)].push_back(row);
  }
  // The index joins the list only once filled, so an exception during the build leaves no partial
  // index behind to give wrong answers.
  node->keyIndexes->list.push_back(std::move(index));
  return node->keyIndexes->list.back().get();
}

// The index of the pair, built when the node is large enough; null when the node is walked.
const RowKeyIndex* IndexFor(const ValueTreeRow* node, Type64 firstKey, Type64 secondKey) {
  // Checked before the size, so an index built at 16 rows keeps serving after the node shrinks to
  // 15.
  if (RowKeyIndex* index = FindIndex(node, firstKey, secondKey)) return index;
  if (node->RowCount() < kKeyIndexMinRows) return nullptr;
  return BuildIndex(node, firstKey, secondKey);
}

// The test a walk over the rows applies: the columns looked up once, the wanted words.
class RowTest {
 public:
  RowTest(const ValueTreeRow* node, Type64 firstKey, Type64 firstValue, Type64 secondKey,
          Type64 secondValue)
      : first_(node->ColumnByKey(firstKey)),
        second_(secondKey == 0 ? nullptr : node->ColumnByKey(secondKey)),
        two_(secondKey != 0),
        wanted_(WantedKey(secondKey, firstValue, secondValue)) {}
  bool Matches(const ValueTreeRow* row) const {
    return CellWord(first_, row) == wanted_.first &&
           (!two_ || CellWord(second_, row) == wanted_.second);
  }

 private:
  const ValueTableColumn* first_;
  const ValueTableColumn* second_;
  bool two_;
  KeyPair wanted_;
};

}  // namespace

ValueTreeRow* FirstRowByKey(const ValueTreeRow* node, Type64 firstKey, Type64 firstValue,
                            Type64 secondKey, Type64 secondValue) {
  if (node == nullptr || node->RowCount() == 0) return nullptr;
  if (const RowKeyIndex* index = IndexFor(node, firstKey, secondKey)) {
    const auto found = index->buckets.find(WantedKey(secondKey, firstValue, secondValue));
    // front() is the row with the smallest index, the same one the walk would meet first.
    return found == index->buckets.end() ? nullptr : found->second.front();
  }
  const RowTest test(node, firstKey, firstValue, secondKey, secondValue);
  for (ValueTreeRow* row : *node->rows) {
    if (test.Matches(row)) return row;
  }
  return nullptr;
}

void RowsByKey(const ValueTreeRow* node, std::vector<ValueTreeRow*>& out, Type64 firstKey,
               Type64 firstValue, Type64 secondKey, Type64 secondValue) {
  out.clear();
  if (node == nullptr || node->RowCount() == 0) return;
  if (const RowKeyIndex* index = IndexFor(node, firstKey, secondKey)) {
    const auto found = index->buckets.find(WantedKey(secondKey, firstValue, secondValue));
    if (found != index->buckets.end()) out = found->second;
    return;
  }
  const RowTest test(node, firstKey, firstValue, secondKey, secondValue);
  for (ValueTreeRow* row : *node->rows) {
    if (test.Matches(row)) out.push_back(row);
  }
}

int64_t DistinctKeyCount(const ValueTreeRow* node, Type64 key) {
  if (node == nullptr || node->RowCount() == 0) return 0;
  if (const RowKeyIndex* index = IndexFor(node, key, 0)) {
    return static_cast<int64_t>(index->buckets.size());
  }
  const ValueTableColumn* column = node->ColumnByKey(key);
  std::vector<Type64> words;
  for (const ValueTreeRow* row : *node->rows) {
    const Type64 word = CellWord(column, row);
    // The linear search stays cheap because only nodes of at most 15 rows get here. Cells holding
    // 0, EmptyString and one other word count as two, since CellWord turns the 0 into EmptyString.
    if (std::find(words.begin(), words.end(), word) == words.end()) words.push_back(word);
  }
  return static_cast<int64_t>(words.size());
}

// Reads the key from the columns, so the new row's cells must already sit at its index; InsertRow
// then places it among the other rows by the renumbered indexes.
void KeyIndexesRowAdded(ValueTreeRow* node, ValueTreeRow* row) {
  if (node->keyIndexes == nullptr) return;
  for (const auto& index : node->keyIndexes->list) InsertRow(*index, KeyOfRow(*index, row), row);
}

// Must run while the row's cells are still in the columns, since the key to look under is read
// from them.
void KeyIndexesRowDeleting(ValueTreeRow* node, ValueTreeRow* row) {
  if (node->keyIndexes == nullptr) return;
  for (const auto& index : node->keyIndexes->list) RemoveRow(*index, KeyOfRow(*index, row), row);
}

void KeyIndexesAllRowsDeleted(ValueTreeRow* node) {
  if (node->keyIndexes == nullptr) return;
  // The emptied indexes keep their column pointers and fill again through KeyIndexesRowAdded.
  for (const auto& index : node->keyIndexes->list) index->buckets.clear();
}

void KeyIndexesCellChanging(ValueTreeRow* node, ValueTreeRow* row, const ValueTableColumn* column,
                            Type64 newValue) {
  // A null column must stop here: it would equal the null firstColumn of an index built on a
  // missing column and move the row to a wrong key.
  if (node->keyIndexes == nullptr || column == nullptr) return;
  for (const auto& index : node->keyIndexes->list) {
    const bool first = index->firstColumn == column;
    const bool second = index->secondKey != 0 && index->secondColumn == column;
    if (!first && !second) continue;
    // Read from the cell itself, so the call has to come before the new value is written;
    // afterwards old and made would agree and the row would stay under its former key.
    const KeyPair old = KeyOfRow(*index, row);
    KeyPair made = old;
    if (first) made.first = KeyWord(newValue);
    if (second) made.second = KeyWord(newValue);
    // Writing the empty string over a never-written cell ends here, as both compare as the same
    // word.
    if (made == old) continue;
    RemoveRow(*index, old, row);
    InsertRow(*index, made, row);
  }
}

void DropKeyIndexes(ValueTreeRow* node) {
  delete node->keyIndexes;
  node->keyIndexes = nullptr;
}

int64_t KeyIndexCount(const ValueTreeRow* node) {
  return node->keyIndexes == nullptr ? 0 : static_cast<int64_t>(node->keyIndexes->list.size());
}

}  // namespace kovra
