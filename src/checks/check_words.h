// Small readers of clean code that every check uses: the word at a position (0 outside the
// text) and the text of a word.
#pragma once
#include <cstdint>

#include "analyser/class_rmt.h"
#include "runtime/value_array.h"

namespace kovra {

// The word at the position; 0 (no word) before the first and after the last.
inline int64_t WordAt(const Array* text, int64_t position) {
  if (text == nullptr || position < 0 || position >= text->values.count) return 0;
  return text->values.items[position];
}

inline int64_t TextLength(const Array* text) { return text == nullptr ? 0 : text->values.count; }

// The dictionary text of a word; "" for no word.
inline AStr WordTextOf(const ClassRMT& analyser, int64_t id) {
  return id > 0 && id <= analyser.WordCount() ? AStr(analyser.WordTextView(id)) : AStr();
}

}  // namespace kovra
