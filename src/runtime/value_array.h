// Array: the general sequence of values (kind 17), a TInts64 of Type64 with a sorted flag that
// turns it into an ascending set (binary search, ordered insertion), and the split and join of
// texts into and out of Arrays.
#pragma once
#include <cstdint>

#include "runtime/astr.h"
#include "runtime/objects.h"
#include "runtime/tints64.h"
#include "runtime/values.h"

namespace kovra {

// While sorted is on the values stand in ascending order of their signed words, each once.
// Switching the flag on never reorders: the Array must be empty or ascending at that moment.
// A table's column record (ValueTableColumn) begins with exactly these fields.
struct Array {
  int64_t kind = KindArray;  // 17
  TInts64 values;            // the items
  uint8_t sorted = 0;        // 0 off, 1 on

  Array() = default;
  Array(const Array&) = delete;
  Array& operator=(const Array&) = delete;

  // Index of the value (binary search when sorted, else the first equal one); -1 when absent.
  int64_t Find(Type64 value) const;
  // Index of the string value of a text already interned; -1 for a text never interned
  // (the empty text included) or a value not present. Never interns.
  int64_t FindS(AStrView text) const;
  // Adds StrToType64 of the text: ordered insertion when sorted, else appended.
  void AddS(AStrView text);
  // Inserts StrToType64 of the text at the index (0..count); when sorted, the index is ignored
  // and the value goes to its place. Raises "Error index in TInts64::Insert" outside the range.
  void InsertS(int64_t index, AStrView text);
  // Switches sorted on; the index of the value, or adds it in order and returns the count
  // before the addition.
  int64_t FindOrAdd(Type64 value);
  // Switches sorted on; FindS, or AddS and the count before the addition.
  int64_t FindOrAddS(AStrView text);
  // Keeps the flag; the index of the value, else of its negation, else adds the value (in order
  // when sorted) and returns the count before the addition.
  int64_t FindOrAddSigned(Type64 value);
  // Replaces the value found by Find with its negation (order is not restored); false when absent.
  bool Negate(Type64 value);
  // True when the counts differ or some index holds different words.
  bool Differs(const Array& other) const;
};

// A new empty Array, sorted off.
Array* NewArray();
// Frees an Array as its holder or DeleteObject1C does: kind 0, values released, object freed.
void FreeArray(Array* array);

// The Has operations accept null Arrays and answer false.
bool ArrayHasValue(const Array* array, Type64 value);
bool ArrayHasValueOrNegated(const Array* array, Type64 value);
bool ArrayHasText(const Array* array, AStrView text);
// True when A holds some value of B, looking into the Arrays that B's object values refer to.
bool ArrayHasAnyOf(const Array* a, const Array* b);
// True when A holds every value of B other than 0; a value of B that refers to an Array passes
// when A holds some value of that Array. False when either is null or empty.
bool ArrayHasAllOf(const Array* a, const Array* b);

// A new unsorted Array of the parts of the text (see SplitAtChars), each added by Array::AddS.
Array* StrSplitToArray(AStrView text, AStrView separators, bool keepEmpty);
// The texts of the values joined with the separator; "" for a null or empty Array.
AStr StrConcatArray(const Array* array, AStrView separator);
// StrConcatArray of the Array the value refers to; "" when the value refers to no Array.
AStr StrConcatArrayValue(Type64 value, AStrView separator);

}  // namespace kovra
