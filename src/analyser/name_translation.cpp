// Name translation through lookup tables made once: the name table as a hash map whose first
// row of a name wins, the XML word pairs as a map of ids, the property-name lists as sets of
// upper-case forms. A table is stamped with its address, size and first and last entries; a
// lookup whose stamp no longer matches makes its table again.
#include "analyser/name_translation.h"

#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "analyser/class_rmt.h"
#include "runtime/array_strings.h"
#include "runtime/case_mapping.h"
#include "runtime/unique_strings.h"
#include "runtime/value_tree.h"

namespace kovra {

namespace {

// Hashing that lets a map of AStr keys be searched with an AStrView.
struct TextHash {
  using is_transparent = void;
  size_t operator()(AStrView text) const { return std::hash<AStrView>()(text); }
};
using TextMap = std::unordered_map<AStr, AStr, TextHash, std::equal_to<>>;
using TextSet = std::unordered_set<AStr, TextHash, std::equal_to<>>;

// What a lookup table was made from: a table is remade when any of these differ.
struct Stamp {
  const void* source = nullptr;
  int64_t count = -1;
  Type64 first = 0;
  Type64 last = 0;
  bool operator==(const Stamp&) const = default;
};

// The cell of row `row` in the column, 0 when there is no such column or row.
Type64 CellAt(const ValueTableColumn* column, int64_t row) {
  return column != nullptr && row >= 0 && row < column->values.count ? column->values.items[row] : 0;
}

Stamp TableStamp(const ValueTreeRow* table, Type64 key) {
  if (table == nullptr) return Stamp();
  const ValueTableColumn* column = table->ColumnByKey(key);
  const int64_t count = table->RowCount();
  return Stamp{table, count, CellAt(column, 0), CellAt(column, count - 1)};
}

AStr UpperForm(AStrView text) {
  AStr upper(text);
  for (char16_t& c : upper) c = UpperUnit(c);
  return upper;
}

// One property-name list as a set of upper-case forms.
struct NameSet {
  Stamp stamp;
  AStr firstLine, lastLine;  // the list's first and last lines when the set was made
  TextSet upper;

  bool Holds(const ArrayStrings* list, AStrView name) {
    if (list == nullptr || list->lines.empty()) return false;
    const StringList& lines = list->lines;
    const Stamp now{list, static_cast<int64_t>(lines.size()), 0, 0};
    if (!(now == stamp) || firstLine != lines.front() || lastLine != lines.back()) {
      upper.clear();
      for (const AStr& line : lines) upper.insert(UpperForm(line));
      stamp = now;
      firstLine = lines.front();
      lastLine = lines.back();
    }
    return upper.contains(UpperForm(name));
  }
};

}  // namespace

struct NameTranslation {
  Stamp namesStamp;
  TextMap names;  // Field1 -> Field2 of the first row of each Field1

  Stamp pairsStamp;
  std::unordered_map<int64_t, int64_t> pairs;  // IdWord -> IdWord2 of the first row of each IdWord

  NameSet translatedValues, wordTextValues, numberValues;
};

void FreeNameTranslation(NameTranslation* translation) { delete translation; }

namespace {

NameTranslation& TranslationOf(ClassRMT& analyser) {
  if (!analyser.Translations) analyser.Translations.reset(new NameTranslation);
  return *analyser.Translations;
}

}  // namespace

AStr TranslateName(ClassRMT& analyser, AStrView text) {
  const ValueTreeRow* table = analyser.TableForTranslationNames;
  if (table == nullptr || table->RowCount() == 0) return AStr(text);
  NameTranslation& translation = TranslationOf(analyser);
  const Stamp now = TableStamp(table, names::Field1);
  if (!(now == translation.namesStamp)) {
    translation.names.clear();
    const ValueTableColumn* from = table->ColumnByKey(names::Field1);
    const ValueTableColumn* to = table->ColumnByKey(names::Field2);
    for (int64_t i = 0; i < table->RowCount(); ++i) {
      translation.names.try_emplace(Type64ToStr(CellAt(from, i)), Type64ToStr(CellAt(to, i)));
    }
    translation.namesStamp = now;
  }
  const auto found = translation.names.find(text);
  return found == translation.names.end() ? AStr(text) : found->second;
}

void TranslateWordIds(ClassRMT& analyser, Array* words) {
  const ValueTreeRow* table = analyser.TranslationWordPairs;
  if (table == nullptr || words == nullptr) return;
  NameTranslation& translation = TranslationOf(analyser);
  const Stamp now = TableStamp(table, names::IdWord);
  if (!(now == translation.pairsStamp)) {
    translation.pairs.clear();
    const ValueTableColumn* from = table->ColumnByKey(names::IdWord);
    const ValueTableColumn* to = table->ColumnByKey(names::IdWord2);
    for (int64_t i = 0; i < table->RowCount(); ++i) translation.pairs.try_emplace(CellAt(from, i), CellAt(to, i));
    translation.pairsStamp = now;
  }
  if (translation.pairs.empty()) return;
  const int64_t form = analyser.GetWordId(u"Form");
  const int64_t forms = analyser.GetWordId(u"Forms");
  TInts64& ids = words->values;
  for (int64_t i = 0; i < ids.count; ++i) {
    const auto found = translation.pairs.find(ids.items[i]);
    if (found == translation.pairs.end()) continue;
    ids.items[i] = found->second == form ? forms : found->second;
  }
}

bool IsTranslatedValueName(ClassRMT& analyser, AStrView name) {
  return TranslationOf(analyser).translatedValues.Holds(analyser.NamesTranslatedValues, name);
}

bool IsWordTextValueName(ClassRMT& analyser, AStrView name) {
  return TranslationOf(analyser).wordTextValues.Holds(analyser.NamesWordTextValues, name);
}

bool IsNumberValueName(ClassRMT& analyser, AStrView name) {
  return TranslationOf(analyser).numberValues.Holds(analyser.NamesNumberValues, name);
}

ValueTreeRow* FindOrAddChildById(ClassRMT& analyser, ValueTreeRow* row, int64_t id) {
  if (ValueTreeRow* found = row->FirstRowByKey(names::IdName, id)) return found;
  ValueTreeRow* child = row->AddRow(-1);
  const AStr text = analyser.GetWordText(id);
  child->SetL(names::IdName, id);
  child->SetS(names::Name, text);
  child->SetS(names::Presentation, text);
  child->SetS(names::Type, text);
  return child;
}

}  // namespace kovra
