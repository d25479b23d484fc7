// Map and Structure: construction, linear keyed access and the cursor.
#include "runtime/value_map.h"

#include <initializer_list>
#include <memory>

namespace kovra {

// ---- Cursor ----

namespace {
// Stores entries in two Arrays of equal length, where element i of the keys belongs to element i
// of the values. Text keys become words through StrToType64, and keyed access here ends in
// IndexOfKey, which gives -1 for an absent key. Keyed writes meet in SetLByKey, which replaces in
// place or appends to both Arrays, while the cursor reads and writes by position. InitMap must run
// before the first write because it creates the Arrays and the cursor that DestroyMap later frees.
bool InRange(const KeyAndValue& c) { return c.map != nullptr && c.index >= 0 && c.index < c.map->Count(); }
}  // namespace

Type64 KeyAndValue::GetKeyL() const { return InRange(*this) ? map->keys->values.items[index] : 0; }

AStr KeyAndValue::GetKeyS() const { return InRange(*this) ? Type64ToStr(GetKeyL()) : AStr(); }

Type64 KeyAndValue::GetValueL() const { return InRange(*this) ? map->values->values.items[index] : 0; }

void KeyAndValue::SetValueL(Type64 value) { map->values->values.SetL(index, value); }

// ---- Construction and destruction ----

void InitMap(Map* map) {
  map->kind = KindMap;
  map->keys = NewArray();
  map->values = NewArray();
  map->cursor = new KeyAndValue;
  map->cursor->map = map;
}

void InitStructure1(Map* map, AStrView key, Type64 value) {
  InitMap(map);
  // InitMap has just written KindMap, so the Structure kind has to be set after it.
  map->kind = KindStructure;
  map->SetL(key, value);
}

namespace {
void InitStructureN(Map* map, AStrView keyList, std::initializer_list<Type64> values) {
  InitMap(map);
  map->kind = KindStructure;
  // Held by a unique_ptr so that FreeArray also runs when GetL below raises for a missing part.
  const std::unique_ptr<Array, void (*)(Array*)> parts(StrSplitToArray(keyList, u",", true), FreeArray);
  int64_t i = 0;
  // The list "a,b" with 5 and 7 gives a = 5 and b = 7; a repeated name, as in "a,a", leaves one
  // entry holding 7.
  for (Type64 value : values) map->SetLByKey(parts->values.GetL(i++), value);
}
}  // namespace

void InitStructure2(Map* map, AStrView keyList, Type64 value1, Type64 value2) {
  InitStructureN(map, keyList, {value1, value2});
}

void InitStructure3(Map* map, AStrView keyList, Type64 value1, Type64 value2, Type64 value3) {
  InitStructureN(map, keyList, {value1, value2, value3});
}

void DestroyMap(Map* map) {
  delete map->cursor;
  map->cursor = nullptr;
  FreeArray(map->values);
  map->values = nullptr;
  FreeArray(map->keys);
  // With keys null, Count gives 0 and IndexOfKey gives -1 on the destroyed map.
  map->keys = nullptr;
}

Map::~Map() { DestroyMap(this); }

// ---- Access ----

int64_t Map::IndexOfKey(Type64 key) const { return keys == nullptr ? -1 : keys->values.IndexOf(key); }

bool Map::GetL(AStrView key, Type64& value) const {
  const int64_t at = IndexOfKey(StrToType64(key));
  value = at < 0 ? 0 : values->values.items[at];
  // The position decides, not the value, so a present entry holding 0 still gives true.
  return at >= 0;
}

AStr Map::GetS(AStrView key) const {
  Type64 value = 0;
  return GetL(key, value) ? Type64ToStr(value) : AStr();
}

void* Map::GetV(AStrView key) const {
  Type64 value = 0;
  return GetL(key, value) ? Type64ToObject(value) : nullptr;
}

void Map::SetLByKey(Type64 key, Type64 value) {
  const int64_t at = IndexOfKey(key);
  if (at >= 0) {
    values->values.items[at] = value;
    return;
  }
  // Reached when the key was not found, which keeps keys unique; both Arrays must grow together or
  // later values would pair with the wrong keys.
  keys->values.Add(key);
  values->values.Add(value);
}

void Map::SetL(AStrView key, Type64 value) { SetLByKey(StrToType64(key), value); }

void Map::SetS(AStrView key, AStrView value) {
  const Type64 keyValue = StrToType64(key);  // the key is interned before the value
  SetLByKey(keyValue, StrToType64(value));
}

void Map::SetSByKey(Type64 key, AStrView value) { SetLByKey(key, StrToType64(value)); }

void Map::SetV(AStrView key, const void* object) {
  // A null object stores 0 rather than reading a kind word through a null address.
  SetLByKey(StrToType64(key), object == nullptr ? 0 : ObjectValueOf(object));
}

AStr Map::GetSOrDefault(AStrView key, AStrView defaultText) const {
  AStr text = GetS(key);
  // A present entry whose text is empty also yields the default, not just an absent key.
  return text.empty() ? AStr(defaultText) : text;
}

AStr Map::GetSEnclosed(AStrView key, AStrView prefix, AStrView suffix) const {
  const AStr text = GetS(key);
  return text.empty() ? AStr() : AStr(prefix) + text + AStr(suffix);
}

}  // namespace kovra
