// The value model: every value is one 64-bit word, Type64, whose top four bits are its tag.
//
//   tag 0x0-0x7  non-negative integer  the whole word, 0 .. 2^63-1 (0 is also Undefined)
//   tag 0xF      negative integer      the whole word, -2^60 .. -1
//   tag 0x8      UUID                  index of its first word in UuidTable (always even)
//   tag 0x9      type                  string number of the type's name
//   tag 0xA      decimal               value * 100000000, non-negative, below 2^60
//   tag 0xB      string, second form   a string number; read like 0xE, never produced
//   tag 0xC      moment                whole seconds since 0001-01-01 00:00:00, local time
//   tag 0xD      object                bits 48-59 the kind, bits 0-47 the address
//   tag 0xE      string                string number in SLUnique64 (0 = the empty string)
//
// Equal texts and equal UUIDs are stored once per process, so values compare as words.
#pragma once
#include <cstdint>

#include "runtime/astr.h"
#include "runtime/calendar.h"

namespace kovra {

using Type64 = int64_t;

// Tags (the top four bits) as named constants.
constexpr uint64_t kTagMask = 0xF000000000000000ull;
constexpr uint64_t kPayloadMask = 0x0FFFFFFFFFFFFFFFull;
constexpr uint64_t kTagUuid = 0x8000000000000000ull;
constexpr uint64_t kTagType = 0x9000000000000000ull;
constexpr uint64_t kTagDecimal = 0xA000000000000000ull;
constexpr uint64_t kTagString2 = 0xB000000000000000ull;
constexpr uint64_t kTagMoment = 0xC000000000000000ull;
constexpr uint64_t kTagObject = 0xD000000000000000ull;
constexpr uint64_t kTagString = 0xE000000000000000ull;
constexpr uint64_t kTagNegative = 0xF000000000000000ull;

constexpr uint64_t kObjectAddressMask = 0x0000FFFFFFFFFFFFull;  // bits 0-47
constexpr uint64_t kMomentMask = 0x3FFFFFFFFFFFFFFFull;         // the low 62 bits

// Integer range of the model.
constexpr int64_t kMinInteger = -1152921504606846976;  // -2^60
constexpr int64_t kMaxInteger = INT64_MAX;             // 2^63-1
constexpr int64_t kDecimalScale = 100000000;

// Special words.
constexpr Type64 Undefined = 0;
constexpr Type64 EmptyString = static_cast<Type64>(kTagString);   // the empty string, not 0
constexpr Type64 EmptyMoment = static_cast<Type64>(kTagMoment);   // 0001-01-01 00:00:00
constexpr Type64 Type64Void = static_cast<Type64>(kTagObject);    // object of kind 0, null address

// Fixed string numbers of the type names (see unique_strings.h for the whole numbering).
enum FixedNumber : int64_t {
  NumNumber = 10,
  NumWord = 11,
  NumMoment = 12,
  NumObject = 13,
  NumString = 14,
  NumType = 15,
  NumDate = 16,
};

// Kinds of collection objects: the first word of every object, equal to the string number
// of its type name. Kind 0 marks a destroyed object.
enum TypeObject1C : int64_t {
  KindNone = 0,
  KindArray = 17,
  KindMap = 18,
  KindStructure = 19,
  KindValueList = 20,
  KindValueTree = 21,
  KindValueTable = 22,
  KindValueTreeRow = 23,
  KindValueTableRow = 24,
  KindValueTreeColumn = 25,
  KindValueTableColumn = 26,
  KindKeyAndValue = 27,
  KindValueListItem = 28,
  KindTableFiles = 29,
  KindValueTableFiles = 30,
  KindArrayStrings = 31,
  KindFile = 32,
  KindTextDocument = 33,
};

// Small accessors.
inline uint64_t TagOf(Type64 v) { return static_cast<uint64_t>(v) & kTagMask; }
inline uint64_t PayloadOf(Type64 v) { return static_cast<uint64_t>(v) & kPayloadMask; }
inline bool IsInteger(Type64 v) { return v >= 0 || TagOf(v) == kTagNegative; }
inline bool IsStringValue(Type64 v) { return TagOf(v) == kTagString || TagOf(v) == kTagString2; }
inline bool IsUuidValue(Type64 v) { return TagOf(v) == kTagUuid; }
inline bool IsTypeValue(Type64 v) { return TagOf(v) == kTagType; }
inline bool IsDecimalValue(Type64 v) { return TagOf(v) == kTagDecimal; }
inline bool IsMomentValue(Type64 v) { return TagOf(v) == kTagMoment; }
inline bool IsObjectValue(Type64 v) { return TagOf(v) == kTagObject; }
// The string number of a string value (low 32 bits of the payload).
inline int64_t StringNumberOf(Type64 v) { return static_cast<int64_t>(static_cast<uint64_t>(v) & 0xFFFFFFFFull); }
inline Type64 StringValue(int64_t number) { return static_cast<Type64>(kTagString | static_cast<uint64_t>(number)); }
inline Type64 TypeValue(int64_t number) { return static_cast<Type64>(kTagType | static_cast<uint64_t>(number)); }
inline Type64 MomentValue(int64_t seconds) { return static_cast<Type64>(kTagMoment | (static_cast<uint64_t>(seconds) & kMomentMask)); }
inline int64_t MomentSeconds(Type64 v) { return static_cast<int64_t>(static_cast<uint64_t>(v) & kMomentMask); }
// Kind bits (48-59) of an object value.
inline int64_t ObjectKindOf(Type64 v) { return static_cast<int64_t>((static_cast<uint64_t>(v) >> 48) & 0xFFF); }
inline Type64 ObjectValue(const void* address, int64_t kind) {
  return static_cast<Type64>(kTagObject | (static_cast<uint64_t>(kind & 0xFFF) << 48) |
                             (reinterpret_cast<uint64_t>(address) & kObjectAddressMask));
}

// Process-wide settings read by the text conversions (set by the start-up of the runtime).
extern int DigitGroupSeparator;  // character code 0..255 between digit groups; 0 = no groups
extern AStr MomentFormat;        // "yyyy-mm-dd hh:mm:ss"
class TInts64;
extern TInts64* UuidTable;       // UUIDs as word pairs; never shrinks

// Text forms.
AStr Type64ToStr(Type64 value);
AStr FormatIntGrouped(int64_t value);
Type64 StrToType64(AStrView text);
// The value StrToType64 gives for the text, found without adding anything to the process-wide
// tables: true for the empty text, a moment, a UUID already in UuidTable or an interned text;
// false when the text would be new (then no stored value can equal it). Raises as StrToType64.
bool FindExistingValue(AStrView text, Type64& value);
// The moment of a text; raises ConversionError "Error in TInts64::StrToMoment\n'text' is not a valid TDateTime value."
Type64 StrToMoment(AStrView text);
AStr MomentToStr(Type64 moment);
// Writes a moment's parts by MomentFormat ("yyyy", "mm" month, "dd", "hh", "mm" minutes, "ss").
AStr FormatMomentParts(const DateTimeParts& parts);
// The same writer with a pattern of its own ("yyyy-mm-dd", "dd.mm.yyyy hh:mm:ss", ...).
AStr FormatMomentPattern(const DateTimeParts& parts, AStrView pattern);

// Moments.
Type64 DateTimeToMoment(TDateTime value);
TDateTime MomentToDateTime(Type64 moment);
Type64 PartsToMoment(const DateTimeParts& parts);
DateTimeParts MomentToParts(Type64 moment);
Type64 CurrentMoment();  // the current local time, whole seconds

// Numbers.
Type64 DoubleToType64(double value);
double Type64ToDouble(Type64 value);
// Clamps a whole number into the integer range of the model, so that it can never carry a tag
// other than an integer's.
int64_t ClampToIntegerRange(long double value);

// Comparison and types.
int CompareType64(Type64 a, Type64 b);
Type64 TypeOfTag(Type64 value);

// Objects and small converters.
void* Type64ToObject(Type64 value);
Type64 TagObjectPointer(const void* address);
AStr Int64ToHexGroups(uint64_t word);
AStr IntToStrZeroPad(int64_t value, int width);
inline Type64 Int64ToType64(int64_t v) { return v; }
inline Type64 IntToType64(uint32_t v) { return static_cast<Type64>(v); }
// 16 lower-case hexadecimal digits with leading zeros.
AStr Hex16(uint64_t word);

}  // namespace kovra
