// Map (kind 18) and Structure (kind 19, a Map with another kind word): keys and values as two
// Arrays of equal length, searched linearly by key and extended at the end, with one cursor
// (KeyAndValue, kind 27) through which callers walk the entries.
//
// Keys given as text become values by StrToType64 (a name its interned string, so keys are
// case-sensitive) and are compared as raw words. A key occurs at most once; entries keep the
// order in which their keys were first set. A map never owns the objects its values refer to.
// Removing an entry is the caller's: delete its index from both Arrays (TInts64::Del).
#pragma once
#include <cstdint>

#include "runtime/astr.h"
#include "runtime/value_array.h"
#include "runtime/values.h"

namespace kovra {

struct Map;

// The cursor of a map: callers set index (0 .. count-1) and read the entry it stands on.
struct KeyAndValue {
  int64_t kind = KindKeyAndValue;  // 27
  Map* map = nullptr;              // the map it walks (not owned)
  int64_t index = -1;              // the entry it stands on; -1 when made

  // The key at the index; 0 outside the range.
  Type64 GetKeyL() const;
  // Type64ToStr of that key; "" outside the range.
  AStr GetKeyS() const;
  // The value at the index; 0 outside the range.
  Type64 GetValueL() const;
  // Replaces the value at the index; raises the TInts64::SetL index error outside the range.
  void SetValueL(Type64 value);
};

// Built by InitMap (or InitStructure1..3) in memory the holder provides; undone by DestroyMap.
// A Structure is freed whole by DeleteObject1C. The destructor finishes a DestroyMap not yet done.
struct Map {
  int64_t kind = KindNone;         // 18 Map, 19 Structure
  Array* keys = nullptr;           // owned, unsorted
  Array* values = nullptr;         // owned, unsorted; the value of key i at index i
  KeyAndValue* cursor = nullptr;   // owned

  Map() = default;
  Map(const Map&) = delete;
  Map& operator=(const Map&) = delete;
  ~Map();

  // Number of entries.
  int64_t Count() const { return keys == nullptr ? 0 : keys->values.count; }
  // Index of a key value; -1 when absent.
  int64_t IndexOfKey(Type64 key) const;

  // True and the raw value when the key is present; false and 0 when absent.
  bool GetL(AStrView key, Type64& value) const;
  // Type64ToStr of the value; "" when absent.
  AStr GetS(AStrView key) const;
  // The object the value refers to; null when absent or when the value is no object.
  void* GetV(AStrView key) const;
  // Replaces the value of the key, or appends key and value.
  void SetL(AStrView key, Type64 value);
  // SetL with StrToType64 of the value text.
  void SetS(AStrView key, AStrView value);
  // The same with the key given as a value.
  void SetSByKey(Type64 key, AStrView value);
  void SetLByKey(Type64 key, Type64 value);
  // SetL with the object value made from the address and the object's own kind word.
  void SetV(AStrView key, const void* object);
  // GetS, or the default when that gives "".
  AStr GetSOrDefault(AStrView key, AStrView defaultText) const;
  // "" when GetS gives ""; otherwise prefix + that text + suffix.
  AStr GetSEnclosed(AStrView key, AStrView prefix, AStrView suffix) const;

  // Parameter readers (structure_parameters.cpp). A key text is looked up among the interned
  // strings without adding it; a text never interned is an absent key. As text: Type64ToStr of
  // the entry. As a number: a string is read by StrToNumber, a negative integer or a decimal
  // through its text (giving 0), any other value word unchanged (moments included).
  AStr GetSIfKnown(AStrView key) const;                             // "" when absent
  AStr GetSIfKnownOr(AStrView key, AStrView defaultText) const;     // the default when absent
  AStr GetSByKey(Type64 key) const;                                 // "" when absent
  Type64 GetNIfKnown(AStrView key) const;                           // 0 when absent
  Type64 GetNIfKnownOr1(AStrView key) const;                        // 1 when absent
  Type64 GetNByKey(Type64 key) const;                               // 0 when absent
  Type64 GetNByKeyOr1(Type64 key) const;                            // 1 when absent
  Type64 GetMByKey(Type64 key) const;                               // GetNByKey, for moments
  // False when absent or when the entry is 0, the empty moment or the empty string.
  bool ValueIsFilledByKey(Type64 key) const;
};

using Structure = Map;

// kind 18; new empty keys and values Arrays; a new cursor on this map at index -1.
void InitMap(Map* map);
// InitMap, kind 19, then the one entry.
void InitStructure1(Map* map, AStrView key, Type64 value);
// InitMap, kind 19; the key list is split at "," with empty parts kept and nothing trimmed;
// part i receives value i. Fewer parts than values raise the TInts64::GetL index error, leaving
// the map as far as it was built.
void InitStructure2(Map* map, AStrView keyList, Type64 value1, Type64 value2);
void InitStructure3(Map* map, AStrView keyList, Type64 value1, Type64 value2, Type64 value3);
// The destructor body: frees the cursor, the values Array and the keys Array. The kind word
// stays; the map's own memory stays with its holder.
void DestroyMap(Map* map);

}  // namespace kovra
