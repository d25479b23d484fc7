// ArrayStrings (kind 31): a sequence of plain texts behind a kind word. It keeps insertion order
// and duplicates; its lookups compare ignoring case; indexes start at 0.
#pragma once
#include <cstdint>

#include "runtime/astr.h"
#include "runtime/string_list.h"
#include "runtime/values.h"

namespace kovra {

struct ArrayStrings {
  int64_t kind = KindArrayStrings;  // 31
  StringList lines;                 // owned lines

  ArrayStrings() = default;
  ArrayStrings(const ArrayStrings&) = delete;
  ArrayStrings& operator=(const ArrayStrings&) = delete;

  int64_t Count() const { return static_cast<int64_t>(lines.size()); }
  void Add(AStrView text) { lines.emplace_back(text); }
  // The checked operations raise the string list's index error outside 0..count-1.
  const AStr& Get(int64_t index) const { return StringListGet(lines, index); }
  void Set(int64_t index, AStrView text) { StringListSet(lines, index, text); }
  void Delete(int64_t index) { StringListDelete(lines, index); }
  void Clear() { lines.clear(); }
  // Index of the first line equal to the text ignoring case; -1 when absent.
  int64_t Find(AStrView text) const { return StringListIndexOf(lines, text); }
  // Find; when absent, appends the text and returns its index.
  int64_t FindOrAdd(AStrView text);
  // Deletes the first line equal to the text ignoring case; true when there was one.
  bool Remove(AStrView text);
};

// A new ArrayStrings with no lines.
ArrayStrings* NewArrayStrings();
// Frees one as its holder or DeleteObject1C does: kind 0, lines released, object freed.
void FreeArrayStrings(ArrayStrings* array);
// True when it exists and Find finds the text.
bool ArrayStringsHasText(const ArrayStrings* array, AStrView text);
// A new ArrayStrings of the parts of the text (see SplitAtChars), kept as plain texts.
ArrayStrings* StrSplitToArrayStrings(AStrView text, AStrView separators, bool keepEmpty);
// The lines joined with the separator; "" for a null or empty one.
AStr StrConcatArrayStrings(const ArrayStrings* array, AStrView separator);

}  // namespace kovra
