// The deviation check of same-named functions: names chosen from the settings or found as
// repeated definitions, then every definition compared with the first one of its name.
#include "checks/function_deviations.h"

#include <algorithm>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "analyser/class_rmt.h"
#include "checks/check_state.h"
#include "checks/module_checks.h"
#include "runtime/unique_strings.h"
#include "runtime/value_tree.h"
#include "words/clean_code.h"
#include "words/predefined_words.h"
#include "words/row_cells.h"
#include "words/word_texts.h"

namespace kovra {

namespace {

// Finds functions that share a name across the modules in ModuleRows but differ in text.
// CheckFunctionDeviations takes the names from the settings or from CollectRepeatedFunctionNames,
// then walks the modules once: the first definition met becomes the reference of its name, and
// SameFunctionText judges the later ones. The order of ModuleRows therefore decides which
// definition counts as the original. A repeated definition whose clean code holds one of the words
// below is not counted when names are collected.
constexpr int64_t kSkipWords[] = {wid::Failure, wid::Item, wid::StdProcessing};

ValueTreeRow* RowAt(const ValueTreeRow* node, int64_t i) { return (*node->rows)[static_cast<size_t>(i)]; }

// Reads ModuleRows without a null test, so k has to come from a loop bounded by ModuleRowCount,
// which is 0 when there is no list.
ValueTreeRow* ModuleRowAt(const ClassRMT& a, int64_t k) {
  return static_cast<ValueTreeRow*>(a.ModuleRows->values.GetV(k));
}

int64_t ModuleRowCount(const ClassRMT& a) { return a.ModuleRows == nullptr ? 0 : a.ModuleRows->values.count; }

// True when the row's clean code holds one of the words (made from its text when missing).
bool CleanCodeHasAnyOf(ClassRMT& a, ValueTreeRow* row, const int64_t* words, size_t count) {
  // The clean code made here stays on the row, so a later call for the same row finds it ready.
  if (ArrayInCell(row, names::CleanCode) == nullptr && ArrayInCell(row, names::TextWords) != nullptr) {
    BuildCleanCode(a, row, false);
  }
  const Array* clean = ArrayInCell(row, names::CleanCode);
  for (int64_t p = 0; clean != nullptr && p < clean->values.count; ++p) {
    for (size_t k = 0; k < count; ++k) {
      if (clean->values.items[p] == words[k]) return true;
    }
  }
  return false;
}

// Ids above the predefined range are looked up as variants, so another spelling of the keyword is
// recognised too.
bool IsExportWord(const ClassRMT& a, int64_t id) {
  return id == wid::Export || (id > wid::kLastPredefined && a.BuiltInIdOfVariant(id) == wid::Export);
}

using Words = std::span<const int64_t>;

// A view into the row's own array, not a copy: it holds only as long as that array is neither
// freed nor changed.
Words WordsOf(const Array* text) {
  return text == nullptr ? Words() : Words(text->values.items, static_cast<size_t>(text->values.count));
}

bool HasExportWord(const ClassRMT& a, Words text) {
  return std::any_of(text.begin(), text.end(), [&a](int64_t w) { return IsExportWord(a, w); });
}

// The text without every export keyword and the word just before it (the blank that separates
// the keyword from the parameter list).
std::vector<int64_t> WithoutExport(const ClassRMT& a, Words text) {
  std::vector<int64_t> out;
  out.reserve(text.size());
  for (const int64_t w : text) {
    if (IsExportWord(a, w)) {
      // The words 5, 9, Export, 6 become 5, 6. With the keyword at the very start there is nothing
      // before it to drop.
      if (!out.empty()) out.pop_back();
      continue;
    }
    out.push_back(w);
  }
  return out;
}

// With both end iterators given, texts of different length compare unequal instead of being read
// past the shorter end.
bool Equal(Words x, Words y) { return std::equal(x.begin(), x.end(), y.begin(), y.end()); }

// True when the two texts count as the same function: equal, or equal once the export keyword
// of the one text that has it is taken out.
bool SameFunctionText(const ClassRMT& a, Words first, Words other) {
  if (Equal(first, other)) return true;
  const bool firstExports = HasExportWord(a, first);
  const bool otherExports = HasExportWord(a, other);
  // When both texts export or neither does, the keyword cannot explain the difference, so the
  // texts count as different.
  if (firstExports == otherExports) return false;
  return firstExports ? Equal(WithoutExport(a, first), other) : Equal(first, WithoutExport(a, other));
}

}  // namespace

// Returns a new array the caller has to free, with names in the order their first counted
// repetition was met.
Array* CollectRepeatedFunctionNames(ClassRMT& a, const Array* excluded) {
  std::unordered_set<int64_t> skip;
  for (int64_t k = 0; excluded != nullptr && k < excluded->values.count; ++k) skip.insert(excluded->values.items[k]);
  std::unordered_set<int64_t> seen;
  std::unordered_map<int64_t, size_t> place;  // name -> its place in names and counts
  std::vector<int64_t> names, counts;
  for (int64_t k = 0; k < ModuleRowCount(a); ++k) {
    ValueTreeRow* module = ModuleRowAt(a, k);
    for (int64_t i = 0; module != nullptr && i < module->RowCount(); ++i) {
      ValueTreeRow* fn = RowAt(module, i);
      const AStr type = fn->GetS(names::Type);
      if (type != u"Function" && type != u"Procedure") continue;
      const int64_t id = fn->GetL(names::IdName);
      if (id == 0 || skip.contains(id)) continue;
      // The first definition is only remembered. Testing this before the skip words spares
      // building clean code for functions defined once.
      if (seen.insert(id).second) continue;
      if (CleanCodeHasAnyOf(a, fn, kSkipWords, std::size(kSkipWords))) continue;
      const auto found = place.find(id);
      if (found == place.end()) {
        place.emplace(id, names.size());
        names.push_back(id);
        // Starts at 2 to include the first definition, which was not tested for skip words. Four
        // definitions of which the third holds such a word end with a count of 3.
        counts.push_back(2);
      } else {
        ++counts[found->second];
      }
    }
  }
  Array* result = NewArray();
  const int64_t limit = a.MaxRepetitionsFunctionDefinitionsForCheckingDeviations;
  for (size_t k = 0; k < names.size(); ++k) {
    // A limit of 0 or less means no limit. With a limit of 3, a name counted three times stays and
    // one counted four times is left out.
    if (limit > 0 && counts[k] > limit) continue;
    result->values.Add(names[k]);
  }
  return result;
}

// A filled first value of the setting names the functions outright, and neither the skip words nor
// the repetition limit applies to them. When it is empty, the second value lists names to leave
// out of the automatic search.
void CheckFunctionDeviations(ClassRMT& a) {
  ReportPass pass(a);
  const AStr plain = a.GetParameter(u"CheckDeviationsInSameFunctions", 0);
  Array* names = nullptr;
  if (plain.empty()) {
    Array* excluded = WordIdsFromList(a, a.GetParameter(u"CheckDeviationsInSameFunctions", 1));
    names = CollectRepeatedFunctionNames(a, excluded);
    FreeArray(excluded);
  } else {
    names = WordIdsFromList(a, plain);
  }
  std::unordered_map<int64_t, size_t> index;  // name -> its place in the lists below
  for (int64_t k = 0; k < names->values.count; ++k) index.emplace(names->values.items[k], static_cast<size_t>(k));
  FreeArray(names);
  if (index.empty()) return;

  struct FirstVariant {
    bool met = false;
    Words text;
    AStr owner;
  };
  std::vector<FirstVariant> first(index.size());
  for (int64_t k = 0; k < ModuleRowCount(a); ++k) {
    ReportRunProgress(a, u"Comparing same-named functions", k, ModuleRowCount(a));
    ValueTreeRow* module = ModuleRowAt(a, k);
    const ValueTreeRow* object = module == nullptr ? nullptr : module->owner;
    if (object == nullptr) continue;
    // A form's module belongs to the object two owners above the form row, so type and name come
    // from there and the form's name becomes the location.
    if (object->GetS(names::Type) == u"Form") {
      const ValueTreeRow* item = object->owner == nullptr ? nullptr : object->owner->owner;
      a.CurrentType = item == nullptr ? AStr() : item->GetS(names::Type);
      a.CurrentName = item == nullptr ? AStr() : item->GetS(names::Name);
      a.CurrentLocation = object->GetS(names::Name);
    } else {
      a.CurrentType = object->GetS(names::Type);
      a.CurrentName = object->GetS(names::Name);
      a.CurrentLocation = u"Functions";
    }
    for (int64_t i = 0; i < module->RowCount(); ++i) {
      ValueTreeRow* fn = RowAt(module, i);
      const auto found = index.find(fn->GetL(names::IdName));
      if (found == index.end()) continue;
      a.CurrentFunction = fn->GetS(names::Name);
      a.CurrentFunctionRow = fn;
      FirstVariant& variant = first[found->second];
      // The comparison uses the stored text words; clean code serves only the skip-word test. A
      // row without text gives an empty view, which equals another empty one.
      const Words text = WordsOf(ArrayInCell(fn, names::TextWords));
      if (!variant.met) {
        // The reference is set once and not replaced, so a third definition is compared with the
        // first even if the second already differed. Its owner's name goes into each finding.
        variant.met = true;
        variant.text = text;
        variant.owner = a.CurrentName;
        continue;
      }
      if (SameFunctionText(a, variant.text, text)) continue;
      AddCheckError(a, nullptr, 0, u"", u"Function is different from the original", variant.owner);
    }
  }
  ReportRunProgress(a, u"Comparing same-named functions", ModuleRowCount(a), ModuleRowCount(a));
}

}  // namespace kovra
