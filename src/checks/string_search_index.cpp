// Builds and checks the string search's word sets of the objects' properties and items.
#include "checks/string_search_index.h"

#include <algorithm>
#include <memory>

#include "analyser/class_rmt.h"
#include "runtime/unique_strings.h"
#include "runtime/objects.h"
#include "runtime/value_map.h"
#include "words/quick_search.h"
#include "words/row_cells.h"
#include "words/word_dictionary.h"

namespace kovra {

namespace {

// The cells of a node's child rows that the index reads, their columns found once per node (a
// column is found by reading every column of the node before it).
struct ChildCells {
  const ValueTableColumn* type;
  const ValueTableColumn* words;
  const ValueTableColumn* properties;

  explicit ChildCells(const ValueTreeRow* node)
      : type(node->ColumnByKey(names::Type)),
        words(node->ColumnByKey(names::TextWords)),
        properties(node->ColumnByKey(names::StructureProperties)) {}

  static Type64 At(const ValueTableColumn* column, const ValueTreeRow* row) {
    if (column == nullptr || row->index < 0 || row->index >= column->values.count) return 0;
    return column->values.items[row->index];
  }
  // True when the row's Type is that text (one interned text has one number).
  bool TypeIs(const ValueTreeRow* row, Type64 text) const {
    const Type64 cell = At(type, row);
    return IsStringValue(cell) && StringNumberOf(cell) == StringNumberOf(text);
  }
  const Array* Words(const ValueTreeRow* row) const {
    return static_cast<const Array*>(ObjectOfKindIn(At(words, row), KindArray));
  }
  const Structure* Properties(const ValueTreeRow* row) const {
    return static_cast<const Structure*>(ObjectOfKindIn(At(properties, row), KindStructure));
  }
};

void AddArray(const Array* words, std::vector<int64_t>& out) {
  if (words == nullptr) return;
  out.insert(out.end(), words->values.items, words->values.items + words->values.count);
}

// A word id or the ids of a word-id Array; anything else holds no word the search matches.
void AddValue(Type64 value, std::vector<int64_t>& out) {
  if (IsInteger(value)) {
    if (value > 0) out.push_back(value);
    return;
  }
  AddArray(static_cast<const Array*>(ObjectOfKindIn(value, KindArray)), out);
}

void AddProperties(const Structure* properties, std::vector<int64_t>& out) {
  if (properties == nullptr) return;
  for (int64_t i = 0; i < properties->Count(); ++i) {
    const Type64 value = properties->values->values.items[i];
    const auto* table = static_cast<const ValueTreeRow*>(ObjectOfKindIn(value, KindValueTable));
    if (table == nullptr) {
      AddValue(value, out);
      continue;
    }
    if (table->Cols == nullptr) continue;
    for (const ValueTableColumn* column : *table->Cols) {
      for (int64_t r = 0; r < table->RowCount() && r < column->values.count; ++r) AddValue(column->values.items[r], out);
    }
  }
}

bool SameObjects(const ObjectWordIndex::Kind& kind, const ValueTreeRow* objects, const ValueTableColumn* sets) {
  const auto count = static_cast<size_t>(objects->RowCount());
  if (kind.objects != objects || kind.rows.size() != count) return false;
  if (count == 0) return true;
  if (!std::equal(kind.rows.begin(), kind.rows.end(), objects->rows->begin())) return false;
  if (sets == nullptr) return std::all_of(kind.sets.begin(), kind.sets.end(), [](Type64 cell) { return cell == 0; });
  if (sets->values.count < static_cast<int64_t>(count)) return false;
  return std::equal(kind.sets.begin(), kind.sets.end(), sets->values.items);
}

// Appends to out the ids the object's properties (given) and items hold where the search matches
// them: for every group below it other than a module group, each item's properties and text (the
// texts of its rows other than modules when it has rows; none for a tabular section). Unsorted,
// with repeats.
void CollectObjectWords(const Structure* properties, const ValueTreeRow* object, std::vector<int64_t>& out) {
  AddProperties(properties, out);
  if (object->RowCount() == 0) return;
  const ChildCells groups(object);
  for (int64_t g = 0; g < object->RowCount(); ++g) {
    const ValueTreeRow* group = (*object->rows)[static_cast<size_t>(g)];
    if (groups.TypeIs(group, names::Functions) || group->RowCount() == 0) continue;
    const ChildCells items(group);
    for (int64_t i = 0; i < group->RowCount(); ++i) {
      const ValueTreeRow* item = (*group->rows)[static_cast<size_t>(i)];
      AddProperties(items.Properties(item), out);
      if (items.TypeIs(item, names::TabularSection)) continue;
      if (item->RowCount() == 0) {
        AddArray(items.Words(item), out);
        continue;
      }
      const ChildCells children(item);
      for (int64_t c = 0; c < item->RowCount(); ++c) {
        const ValueTreeRow* child = (*item->rows)[static_cast<size_t>(c)];
        if (!children.TypeIs(child, names::Functions)) AddArray(children.Words(child), out);
      }
    }
  }
}

}  // namespace

const ObjectWordIndex::Kind& IndexedObjectWords(ClassRMT& analyser, const ValueTreeRow* objects) {
  WordLookup& lookup = *analyser.Lookup;
  if (lookup.objectWords == nullptr) lookup.objectWords = std::make_shared<ObjectWordIndex>();
  ObjectWordIndex& index = *lookup.objectWords;
  if (index.generation != QuickSearchGeneration()) {
    index.kinds.clear();
    index.generation = QuickSearchGeneration();
  }
  const ValueTableColumn* sets = objects->ColumnByKey(names::TextWords);
  auto found = std::find_if(index.kinds.begin(), index.kinds.end(),
                            [&](const ObjectWordIndex::Kind& kind) { return kind.objects == objects; });
  if (found != index.kinds.end() && SameObjects(*found, objects, sets)) return *found;
  if (found == index.kinds.end()) found = index.kinds.insert(index.kinds.end(), ObjectWordIndex::Kind{});
  ObjectWordIndex::Kind& kind = *found;
  kind = ObjectWordIndex::Kind{};
  kind.objects = objects;
  const auto count = static_cast<size_t>(objects->RowCount());
  kind.rows.reserve(count);
  kind.sets.reserve(count);
  kind.ends.reserve(count);
  std::vector<int64_t> words;
  const ChildCells cells(objects);
  for (size_t o = 0; o < count; ++o) {
    const ValueTreeRow* object = (*objects->rows)[o];
    kind.rows.push_back(object);
    kind.sets.push_back(sets != nullptr && static_cast<int64_t>(o) < sets->values.count ? sets->values.items[o] : 0);
    words.clear();
    CollectObjectWords(cells.Properties(object), object, words);
    std::sort(words.begin(), words.end());
    words.erase(std::unique(words.begin(), words.end()), words.end());
    kind.words.insert(kind.words.end(), words.begin(), words.end());
    kind.ends.push_back(kind.words.size());
    if (const Array* own = static_cast<const Array*>(ObjectOfKindIn(kind.sets.back(), KindArray))) {
      for (int64_t i = 0; i < own->values.count; ++i) {
        const int64_t id = own->values.items[i];
        if (id <= 0) continue;
        const auto at = static_cast<uint64_t>(id) >> 6;
        if (at >= kind.held.size()) kind.held.resize(std::max<size_t>(at + 1, kind.held.size() * 2), 0);
        kind.held[at] |= uint64_t{1} << (static_cast<uint64_t>(id) & 63);
      }
    }
  }
  return kind;
}

}  // namespace kovra
