// The parameter readers of a Map or Structure: one entry by its key, as text, as a number or as
// a truth value, with a fixed answer when the key is absent. They never fail and never intern.
#include "runtime/builtins_values.h"
#include "runtime/str_to_number.h"
#include "runtime/unique_strings.h"
#include "runtime/value_map.h"

namespace kovra {

namespace {

// The key value of a key text, or -1 when the text was never interned (then no entry has it).
Type64 KnownKey(AStrView key) { return FindInternedString(key); }

// The number rule: strings, negative integers and decimals through their text (so "42" gives
// 42, "-3" and -3 give 0, a decimal gives 0); every other value word as it is. A negative
// integer or a fraction never reaches a caller that takes counts and positions.
Type64 AsNumber(Type64 value) {
  const uint64_t tag = TagOf(value);
  if (tag == kTagString || tag == kTagString2 || tag == kTagNegative || tag == kTagDecimal) {
    return StrToNumber(Type64ToStr(value));
  }
  return value;
}


}  // namespace

AStr Map::GetSIfKnown(AStrView key) const { return GetSIfKnownOr(key, u""); }

AStr Map::GetSIfKnownOr(AStrView key, AStrView defaultText) const {
  const Type64 known = KnownKey(key);
  if (known == -1 || IndexOfKey(known) < 0) return AStr(defaultText);
  return GetSByKey(known);
}

AStr Map::GetSByKey(Type64 key) const {
  const int64_t at = IndexOfKey(key);
  return at < 0 ? AStr() : Type64ToStr(values->values.items[at]);
}

Type64 Map::GetNIfKnown(AStrView key) const {
  const Type64 known = KnownKey(key);
  return known == -1 ? 0 : GetNByKey(known);
}

Type64 Map::GetNIfKnownOr1(AStrView key) const {
  const Type64 known = KnownKey(key);
  return known == -1 ? 1 : GetNByKeyOr1(known);
}

Type64 Map::GetNByKey(Type64 key) const {
  const int64_t at = IndexOfKey(key);
  return at < 0 ? 0 : AsNumber(values->values.items[at]);
}

Type64 Map::GetNByKeyOr1(Type64 key) const {
  const int64_t at = IndexOfKey(key);
  return at < 0 ? 1 : AsNumber(values->values.items[at]);
}

Type64 Map::GetMByKey(Type64 key) const { return GetNByKey(key); }

bool Map::ValueIsFilledByKey(Type64 key) const {
  const int64_t at = IndexOfKey(key);
  return at >= 0 && ValueIsFilled(values->values.items[at]);
}

}  // namespace kovra
