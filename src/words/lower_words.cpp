// Keeps the lower-cased copy of a dictionary in step with its words.
#include "words/lower_words.h"

#include "analyser/class_rmt.h"
#include "runtime/case_mapping.h"
#include "words/word_dictionary.h"

namespace kovra {

// The copy lives in the analyser's Lookup; a later call may grow or clear its buffer, so a view
// from TextOf holds only until then.
const LowerWords& LowerWordsOf(ClassRMT& analyser) {
  WordLookup& lookup = *analyser.Lookup;
  if (lookup.lower == nullptr) lookup.lower = std::make_shared<LowerWords>();
  LowerWords& lower = *lookup.lower;
  const Array* words = analyser.ArrayUniqueWords;
  const int64_t count = words == nullptr ? 0 : words->values.count;
  // Ids already copied count as unchanged while the Array is the same object and no shorter.
  if (lower.of != words || lower.count > count) {
    lower.texts.clear();
    lower.ends.clear();
    lower.ids.clear();
    lower.of = words;
    lower.count = 0;
  }
  AStr text;
  // With 734 ids copied and 736 words, only 735 and 736 are appended, which keeps each id list
  // ascending.
  for (int64_t id = lower.count + 1; id <= count; ++id) {
    const AStrView word = analyser.WordTextView(id);
    text.assign(word);
    for (char16_t& unit : text) unit = LowerUnit(unit);
    lower.texts += text;
    // Texts of lengths 2 and 3 give ends 2 and 5, so id 2 spans 2 to 5.
    lower.ends.push_back(static_cast<uint32_t>(lower.texts.size()));
    lower.ids[text].push_back(id);
  }
  lower.count = count;
  return lower;
}

}  // namespace kovra
