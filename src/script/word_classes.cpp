// The word-set table of the interpreters: built from the analyser, grown as its dictionary grows.
#include "script/word_classes.h"

#include <algorithm>

#include "analyser/class_rmt.h"
#include "runtime/str_to_number.h"
#include "runtime/unique_strings.h"
#include "words/predefined_words.h"

namespace kovra {

// Keeps one byte of flags per word id, a sorted list of common module ids and the values of number
// words. Build starts all three afresh and keeps a pointer to the analyser, which must therefore
// outlive its use here. Ids serve directly as indexes, hence the size of word count plus one.
// Number flags are filled later, on demand, by ExamineNumberWord, whose stored values NumberOf
// reads.
void TWordClasses::Build(ClassRMT& analyser) {
  analyser_ = &analyser;
  bits_.assign(static_cast<size_t>(std::max<int64_t>(analyser.WordCount(), 0)) + 1, 0);
  numbers_.clear();
  commonModules_.clear();
  if (const Array* global = analyser.GlobalContextWords) {
    for (int64_t i = 0; i < global->values.count; ++i) {
      const int64_t id = global->values.items[i];
      if (id > 0 && id <= analyser.WordCount()) BitsFor(id) |= kGlobalContext;
    }
  }
  if (const ValueTreeRow* functions = analyser.TableCommonFunctions) {
    if (const ValueTableColumn* column = functions->ColumnByKey(names::IdModule)) {
      for (int64_t i = 0; i < column->values.count; ++i) {
        const int64_t id = column->values.items[i];
        if (id <= 0 || id > analyser.WordCount()) continue;
        commonModules_.push_back(id);
        BitsFor(id) |= kCommonModule;
      }
    }
  }
  std::sort(commonModules_.begin(), commonModules_.end());
  // The sort above is required, as unique removes only neighbouring duplicates.
  commonModules_.erase(std::unique(commonModules_.begin(), commonModules_.end()), commonModules_.end());
}

uint8_t& TWordClasses::BitsFor(int64_t id) {
  // Growing may move the bytes, so a returned reference must not be kept across another call.
  if (static_cast<uint64_t>(id) >= bits_.size()) {
    const int64_t words = analyser_ == nullptr ? 0 : analyser_->WordCount();
    bits_.resize(static_cast<size_t>(std::max(id, words)) + 1, 0);
  }
  return bits_[static_cast<size_t>(id)];
}

static_assert(wid::Digit0 == 47 && wid::kLastPredefined == 734, "the digit words and the predefined ids");

bool TWordClasses::ExamineNumberWord(int64_t id) {
  if (analyser_ == nullptr || id > analyser_->WordCount()) return false;
  uint8_t& bits = BitsFor(id);
  if ((bits & kNumberKnown) != 0) return (bits & kNumber) != 0;
  const AStrView text = analyser_->WordTextView(id);
  const bool digits =
      !text.empty() && std::all_of(text.begin(), text.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; });
  // Set for other words too, so the text of a word is examined only once.
  bits |= kNumberKnown;
  if (digits) {
    bits |= kNumber;
    numbers_[id] = StrToNumber(text);
  }
  return digits;
}

int64_t TWordClasses::NumberOf(int64_t id) const {
  // Digit words need no earlier examination: id 49 gives 49 - 47 = 2. Other words give 0 until
  // ExamineNumberWord has stored their value.
  if (id >= wid::Digit0 && id <= wid::Digit9) return id - wid::Digit0;
  const auto found = numbers_.find(id);
  return found == numbers_.end() ? 0 : found->second;
}

}  // namespace kovra
