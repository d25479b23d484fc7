// ArrayStrings operations: find-or-add and remove by case-insensitive text, split and join.
#include "runtime/array_strings.h"

namespace kovra {

int64_t ArrayStrings::FindOrAdd(AStrView text) {
  const int64_t at = Find(text);
  if (at >= 0) return at;
  Add(text);
  // Add appends, so the new line is the last: with 3 lines before, the count becomes 4 and the
  // index is 3.
  return Count() - 1;
}

bool ArrayStrings::Remove(AStrView text) {
  const int64_t at = Find(text);
  if (at < 0) return false;
  // Later duplicates stay and move down by one index.
  Delete(at);
  return true;
}

ArrayStrings* NewArrayStrings() { return new ArrayStrings; }

void FreeArrayStrings(ArrayStrings* array) {
  if (array == nullptr) return;
  array->kind = KindNone;
  array->lines.clear();
  delete array;
}

// A null array counts as holding no text.
bool ArrayStringsHasText(const ArrayStrings* array, AStrView text) {
  return array != nullptr && array->Find(text) >= 0;
}

ArrayStrings* StrSplitToArrayStrings(AStrView text, AStrView separators, bool keepEmpty) {
  // The caller owns the returned array and releases it with FreeArrayStrings.
  ArrayStrings* array = NewArrayStrings();
  array->lines = SplitAtChars(text, separators, keepEmpty);
  return array;
}

AStr StrConcatArrayStrings(const ArrayStrings* array, AStrView separator) {
  return array == nullptr ? AStr() : JoinStrings(array->lines, separator);
}

}  // namespace kovra
