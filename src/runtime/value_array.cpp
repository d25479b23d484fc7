// Array operations: sorted and unsorted search and insertion, membership tests over nested
// Arrays, and the split and join of texts.
#include "runtime/value_array.h"

#include "runtime/string_list.h"
#include "runtime/unique_strings.h"

namespace kovra {

namespace {
// Minus the word, wrapping like the machine does for the one word without a negation.
Type64 NegatedWord(Type64 v) { return static_cast<Type64>(0 - static_cast<uint64_t>(v)); }

// The Array an object value refers to, or null when it refers to none.
const Array* ArrayOfValue(Type64 value) {
  const void* object = Type64ToObject(value);
  // The kind is checked before the cast, so an object of another kind gives null and callers treat
  // it as a plain value.
  return KindOfObject(object) == KindArray ? static_cast<const Array*>(object) : nullptr;
}

bool IsEmpty(const Array* array) { return array == nullptr || array->values.count == 0; }
}  // namespace

int64_t Array::Find(Type64 value) const {
  // The binary search relies on ascending words, so values.items may be written directly under
  // sorted only if that order holds.
  return sorted ? values.FindSorted(value) : values.IndexOf(value);
}

int64_t Array::FindS(AStrView text) const {
  if (text.empty()) return -1;
  const Type64 value = FindInternedString(text);
  // The -1 for an absent text must not reach Find, since -1 can itself be a stored word and would
  // then match.
  return value == -1 ? -1 : Find(value);
}

void Array::AddS(AStrView text) {
  const Type64 value = StrToType64(text);
  if (sorted) values.AddSorted(value); else values.Add(value);
}

void Array::InsertS(int64_t index, AStrView text) {
  const Type64 value = StrToType64(text);
  if (sorted) values.AddSorted(value); else values.Insert(index, value);
}

int64_t Array::FindOrAdd(Type64 value) {
  sorted = 1;
  const int64_t at = values.FindSorted(value);
  if (at >= 0) return at;
  const int64_t before = values.count;
  values.AddSorted(value);
  // This is the old count, not the place of the new value: with 10 and 30 held, adding 20 puts it
  // at index 1 but returns 2. A result equal to the former count tells the caller the value was
  // new.
  return before;
}

int64_t Array::FindOrAddS(AStrView text) {
  sorted = 1;
  const int64_t at = FindS(text);
  if (at >= 0) return at;
  const int64_t before = values.count;
  AddS(text);
  return before;
}

int64_t Array::FindOrAddSigned(Type64 value) {
  int64_t at = Find(value);
  if (at >= 0) return at;
  // With only 5 held, asking for -5 misses above, matches 5 here and returns 0, so a value and its
  // negation share one entry.
  at = Find(NegatedWord(value));
  if (at >= 0) return at;
  const int64_t before = values.count;
  if (sorted) values.AddSorted(value); else values.Add(value);
  return before;
}

bool Array::Negate(Type64 value) {
  const int64_t at = Find(value);
  if (at < 0) return false;
  // In an unsorted Array with duplicates only the first match changes: 4, 4 becomes -4, 4.
  values.items[at] = NegatedWord(value);
  return true;
}

bool Array::Differs(const Array& other) const {
  if (values.count != other.values.count) return true;
  for (int64_t i = 0; i < values.count; ++i) {
    // Words are compared position by position, so 1, 2 differs from 2, 1, and nested Arrays are
    // not opened.
    if (values.items[i] != other.values.items[i]) return true;
  }
  return false;
}

Array* NewArray() { return new Array; }

void FreeArray(Array* array) {
  if (array == nullptr) return;
  array->kind = KindNone;
  array->values.Clear();
  delete array;
}

bool ArrayHasValue(const Array* array, Type64 value) {
  return array != nullptr && array->Find(value) >= 0;
}

bool ArrayHasValueOrNegated(const Array* array, Type64 value) {
  return array != nullptr && (array->Find(value) >= 0 || array->Find(NegatedWord(value)) >= 0);
}

bool ArrayHasText(const Array* array, AStrView text) {
  return array != nullptr && array->FindS(text) >= 0;
}

bool ArrayHasAnyOf(const Array* a, const Array* b) {
  if (IsEmpty(a) || IsEmpty(b)) return false;
  for (int64_t i = 0; i < b->values.count; ++i) {
    const Type64 v = b->values.items[i];
    // The value itself is tried before being opened, so A may match an Array reference directly.
    // Only B's nesting is followed, to any depth; Arrays inside A stay closed.
    if (a->Find(v) >= 0) return true;
    const Array* nested = ArrayOfValue(v);
    if (nested != nullptr && ArrayHasAnyOf(a, nested)) return true;
  }
  return false;
}

bool ArrayHasAllOf(const Array* a, const Array* b) {
  if (IsEmpty(a) || IsEmpty(b)) return false;
  for (int64_t i = 0; i < b->values.count; ++i) {
    const Type64 v = b->values.items[i];
    // Zeros are skipped, so a B holding nothing but 0 passes while an empty B fails.
    if (v == 0 || a->Find(v) >= 0) continue;
    const Array* nested = ArrayOfValue(v);
    // A nested Array is a list of alternatives: if A holds 1 and 2, a B of 1 and the Array (2, 9)
    // passes though 9 is absent. An empty nested Array fails.
    if (nested == nullptr || !ArrayHasAnyOf(a, nested)) return false;
  }
  return true;
}

Array* StrSplitToArray(AStrView text, AStrView separators, bool keepEmpty) {
  Array* array = NewArray();
  // The new Array is unsorted, so the parts keep their text order and their duplicates. The caller
  // owns the result.
  for (const AStr& part : SplitAtChars(text, separators, keepEmpty)) array->AddS(part);
  return array;
}

AStr StrConcatArray(const Array* array, AStrView separator) {
  AStr out;
  if (array == nullptr) return out;
  for (int64_t i = 0; i < array->values.count; ++i) {
    if (i > 0) out += separator;
    out += Type64ToStr(array->values.items[i]);
  }
  return out;
}

AStr StrConcatArrayValue(Type64 value, AStrView separator) {
  return StrConcatArray(ArrayOfValue(value), separator);
}

}  // namespace kovra
