// Quick-search word sets of the configuration tree's nodes, and the word ids of row properties.
#include "words/quick_search.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

#include "analyser/class_rmt.h"
#include "runtime/array_strings.h"
#include "runtime/message_log.h"
#include "runtime/unique_strings.h"
#include "words/clean_code.h"
#include "words/row_cells.h"

namespace kovra {

namespace {

// The ids of a set being built: gathered as they come, then sorted and made unique once when
// the set is written, instead of a sorted insertion (and its moving of the tail) per id. The
// same ids come again and again (every function of an object brings its own words), so an id
// already taken by this set is mostly dropped on arrival: a per-thread stamp table over the small
// ids remembers which set took each last. A nested set can overwrite the stamp of an id, which
// only lets a duplicate through; the final sort and unique removes it.
struct IdSet {
  static constexpr int64_t kStamped = int64_t{1} << 24;
  std::vector<int64_t> ids;
  bool added = false;  // some id came in: the set is marked sorted, as a sorted insertion marks it
  uint32_t stamp;

  IdSet() : stamp(++Generation()) {
    if (stamp == 0) {  // the counter went round: forget every old stamp
      std::fill(Stamps().begin(), Stamps().end(), 0);
      stamp = ++Generation();
    }
  }

  static uint32_t& Generation() {
    thread_local uint32_t generation = 0;
    return generation;
  }
  static std::vector<uint32_t>& Stamps() {
    thread_local std::vector<uint32_t> stamps;
    return stamps;
  }

  void Add(int64_t id) {
    added = true;
    if (id >= 0 && id < kStamped) {
      std::vector<uint32_t>& stamps = Stamps();
      const auto at = static_cast<size_t>(id);
      if (at >= stamps.size()) stamps.resize(std::max(at + 1, stamps.size() * 2), 0);
      if (stamps[at] == stamp) return;
      stamps[at] = stamp;
    }
    ids.push_back(id);
  }
  void AddAll(const Array* words) {
    for (int64_t i = 0; i < words->values.count; ++i) Add(words->values.items[i]);
  }
  void WriteTo(Array* set) {
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    set->values.Clear();
    set->values.SetCount(static_cast<int64_t>(ids.size()));
    if (!ids.empty()) std::memcpy(set->values.items, ids.data(), ids.size() * sizeof(int64_t));
    if (added) set->sorted = 1;
  }
};

void AddAll(IdSet* set, const Array* words) { set->AddAll(words); }

Type64 TypeOf(const ValueTreeRow* row) {
  const Type64* cell = RowCell(row, names::Type);
  return cell == nullptr ? 0 : *cell;
}

// A number or word-id Array found in a property or in a cell of a property table: true when it
// was one of those (added, skipped or logged as such), false for any other value.
bool AddWordValue(Type64 value, IdSet* set) {
  if (IsInteger(value)) {
    if (value == 1) {
      LogMessage(u"Error in UpdateWordsForQuickSearchFromPropertiesStructure,Id=1!");
    } else if (value > 1) {
      set->Add(value);
    }
    return true;
  }
  if (const auto* words = static_cast<const Array*>(ObjectOfKindIn(value, KindArray))) {
    AddAll(set, words);
    return true;
  }
  return false;
}

void AddTableWords(const ValueTreeRow* table, AStrView entryName, IdSet* set) {
  if (table->Cols == nullptr) return;
  for (int64_t r = 0; r < table->RowCount(); ++r) {
    for (const ValueTableColumn* column : *table->Cols) {
      const Type64 cell = r < column->values.count ? column->values.items[r] : 0;
      if (cell == 0 || cell == EmptyString) continue;
      if (AddWordValue(cell, set)) continue;
      LogMessage(u"Ошибка в ОбновитьСловаДляБыстрогоПоискаИзСтруктурыСвойств, тип в колонке " +
                 Type64ToStr(column->nameKey) + u" in " + AStr(entryName) + u" Not processed!");
    }
  }
}

// The function rows of a module group: their clean code made when missing, their words added
// to the node's set and to the group's own set.
void UpdateModuleGroup(ClassRMT& analyser, ValueTreeRow* group, IdSet* set) {
  Array* groupSet = ArrayInCell(group, names::TextWords);
  const bool fresh = groupSet == nullptr;
  if (fresh) groupSet = NewArray();
  IdSet groupIds;
  if (group->rows != nullptr) {
    for (ValueTreeRow* function : *group->rows) {
      if (RowCell(function, names::CleanCode) != nullptr && RowCell(function, names::MPS) != nullptr) {
        BuildCleanCode(analyser, function, false);
      }
      if (const Array* words = ArrayInCell(function, names::TextWords)) AddAll(&groupIds, words);
    }
  }
  groupIds.WriteTo(groupSet);
  // The node's set takes the group's ids once each, after the group's: adding every function's
  // words to both sets in turn would let each set's stamps overwrite the other's, and nearly
  // every id would reach the node's sort again.
  AddAll(set, groupSet);
  if (!fresh) return;
  if (RowCell(group, names::TextWords) != nullptr) {
    group->SetO(names::TextWords, groupSet);
  } else {
    FreeArray(groupSet);
  }
}

void AddPropertyWords(const ValueTreeRow* row, IdSet* set) {
  const Structure* properties = PropertyStructureOf(row);
  if (properties == nullptr) return;
  for (int64_t k = 0; k < properties->Count(); ++k) {
    const Type64 value = properties->values->values.items[k];
    if (AddWordValue(value, set)) continue;
    const AStr name = Type64ToStr(properties->keys->values.items[k]);
    if (const auto* table = static_cast<const ValueTreeRow*>(ObjectOfKindIn(value, KindValueTable))) {
      AddTableWords(table, name, set);
      continue;
    }
    // Moments are no words; a string list holds texts, not word ids.
    if (IsMomentValue(value) || ObjectOfKindIn(value, KindArrayStrings) != nullptr) continue;
    LogMessage(u"Error in UpdateWordsForQuickSearchFromPropertyStructure, type in " + name + u" Not processed!");
  }
}

std::atomic<uint64_t> generation{0};

}  // namespace

uint64_t QuickSearchGeneration() { return generation.load(std::memory_order_relaxed); }

void UpdateWordsForQuickSearch(ClassRMT& analyser, ValueTreeRow* node) {
  generation.fetch_add(1, std::memory_order_relaxed);
  if (node == nullptr) return;
  Array* set = ArrayInCell(node, names::TextWords);
  const bool fresh = set == nullptr;
  if (fresh) set = NewArray();
  set->sorted = 1;
  IdSet ids;

  if (node->rows != nullptr) {
    for (ValueTreeRow* child : *node->rows) {
      const Type64 type = TypeOf(child);
      if (type == names::Content) {
        if (const Array* words = ArrayInCell(child, names::TextWords)) AddAll(&ids, words);
        continue;
      }
      if (type == names::Functions) {
        UpdateModuleGroup(analyser, child, &ids);
        continue;
      }
      if (child->rows == nullptr) continue;
      for (ValueTreeRow* row : *child->rows) {
        const Type64 rowType = TypeOf(row);
        const Array* words = ArrayInCell(row, names::TextWords);
        if (ArrayHasValue(analyser.TypesForQuickSearch, rowType)) {
          if (ArrayHasValue(analyser.TypesForQuickSearchNested, rowType)) {
            UpdateWordsForQuickSearch(analyser, row);
            words = ArrayInCell(row, names::TextWords);
          }
          if (words != nullptr) AddAll(&ids, words);
        } else {
          LogMessage(u"UpdateWordsForQuickSearch - This type is not included in the search, Type== " +
                     Type64ToStr(rowType));
          if (words != nullptr) {
            LogMessage(u"UpdateWordsForQuickSearch - Длина STVAdd.TextWords== " + IntToAStr(words->values.count));
          }
        }
        AddPropertyWords(row, &ids);
      }
    }
  }
  AddPropertyWords(node, &ids);
  ids.WriteTo(set);

  if (fresh) {
    if (RowCell(node, names::TextWords) == nullptr) {
      FreeArray(set);  // a node without the column keeps no set
      return;
    }
    node->SetO(names::TextWords, set);
  }
  if (RowCell(node, names::StructureProperties) != nullptr) {
    node->SetPropertyNumber(u"UniqueWords", set->values.count);
  }
}

void UpdateWordsForQuickSearchFromPropertiesStructure(const ValueTreeRow* row, Array* set) {
  if (set == nullptr) return;
  IdSet ids;
  AddPropertyWords(row, &ids);
  for (int64_t id : ids.ids) set->FindOrAdd(id);
}

}  // namespace kovra
