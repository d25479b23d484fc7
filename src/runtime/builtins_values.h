// The number, type and value-test functions of the built-in library (Int, TypeOf,
// ValueIsFilled, ...), the count and element access behind the loop over a collection, the
// pseudo-random numbers, the conditional picks, the freeing of collections and the log messages
// offered to scripts. All are free functions; only RandomNumber keeps state (its generator).
//
// The reader of integers from texts lives in str_to_number.h (StrToNumber, IsNumberString).
#pragma once
#include <cstdint>
#include <vector>

#include "runtime/astr.h"
#include "runtime/exception.h"
#include "runtime/values.h"

namespace kovra {

struct Array;
struct ArrayStrings;
struct Map;
struct TextDocument;
struct ValueList;
struct ValueTreeRow;

// Numbers.

// Truncated toward zero and kept inside the integer range of the model (NaN gives 0), so the
// result never carries a tag other than an integer's: 2.7 gives 2, -2.7 gives -2.
int64_t Int(double value);
// "" gives 0, any other text StrToNumber.
int64_t NumberFromString(AStrView text);
inline Type64 NumberValue(int64_t value) { return value; }
inline int64_t Min(int64_t a, int64_t b) { return a < b ? a : b; }
inline int64_t Max(int64_t a, int64_t b) { return a > b ? a : b; }
// "" for 0, otherwise " (" + the digit-grouped number + ")".
AStr NumberInParentheses(int64_t value);

// Pseudo-random numbers. The generator gives 15-bit draws (0..32767) and is fully determined by
// its last seed.
void RandomSeed(uint32_t seed);
int32_t RandomDraw();
// A number with from <= result < to; to itself when to is not above from. Each call re-seeds
// the generator with one draw plus the current calendar time in seconds, then composes 15-bit
// draws: spans below 65536 use one draw (so spans from 32767 to 65535 reach at most from + 32767),
// larger spans add draws shifted by 16, 32 (span >= 2^32) and 48 bits (span >= 2^40).
int64_t RandomNumber(int64_t from, int64_t to);
// RandomNumber with the calendar time given, so that a seeded run can be repeated.
int64_t RandomNumberAt(int64_t from, int64_t to, int64_t nowSeconds);

// Types.

// 0 for 0; for an object the type value of the kind read from the object (ArrayStrings gives the
// Array type; an object value without an address gives the type of its kind bits); for any other
// value TypeOfTag. Type64Void raises "Error in TypeOf V==Type64Void".
Type64 TypeOf(Type64 value);
// The type value of the interned type name; "Date" gives the Moment type.
Type64 Type(Type64 name);

// Value tests.

// False for 0, the empty moment and the empty string; true for everything else.
bool ValueIsFilled(Type64 value);
// True when the reference is not null.
bool ValueIsFilledTreeRow(const ValueTreeRow* row);
bool ValueIsFilledTableRow(const ValueTreeRow* row);
bool ValueIsFilledTable(const ValueTreeRow* table);
bool ValueIsFilledStructure(const Map* structure);
bool ValueIsFilledArray(const Array* array);
bool ValueIsFilledArrayStrings(const ArrayStrings* array);
// True when the number is not 0.
bool ValueIsFilledInt32(int32_t value);
// Exactly 36 characters with "-" at positions 9, 14 and 19; nothing else is examined.
bool IsUUIDString(AStrView text);
// "00000000-0000-0000-0000-000000000000".
AStr EmptyUUIDText();
// StrToType64 of the text (interning a new text) is an element of the array; false for null.
bool ArrayHasInternedText(AStrView text, const Array* array);
// Some element equals the value word for word, scanning from the first whatever the sorted flag.
bool ArrayHasValueLinear(Type64 value, const Array* array);
// The text of some element is an item of the comma list.
bool ArrayHasItemOfCommaList(const Array* array, AStrView list);
// The value text of some item is an item of the comma list.
bool ValueListHasItemOfCommaList(const ValueList* list, AStrView items);
bool AlwaysTrue(AStrView text);

// Collections behind the loop over elements. Only a live object of a kind handled here is read:
// Array (elements), Map and Structure (the map's own cursor moved to the index), ValueList
// (items), ValueTable and TableFiles (rows), ArrayStrings (lines as StrToType64 values). Any
// other value, a null address, a destroyed object and other kinds count 0 and give 0 without
// touching memory beyond the kind word. Objects come back as TagObjectPointer values. An index
// outside the collection raises the collection's own index error.
int64_t CollectionCount(Type64 value);
Type64 CollectionGet(Type64 value, int64_t index);

// Conditions and small operations.
inline Type64 IfThenL(bool condition, Type64 a, Type64 b) { return condition ? a : b; }
inline AStr IfThenS(bool condition, AStrView a, AStrView b) { return AStr(condition ? a : b); }
inline AStr ErrorDescription(const Exception& error) { return error.Message(); }
[[noreturn]] void RaiseError(AStrView text);
// The low 8 bits as a signed number in upper-case hexadecimal, at least two digits; negative
// numbers as 32-bit words: 127 gives "7F", 128 gives "FFFFFF80".
AStr ByteToHex(int value);

// Freeing collections; a null address does nothing.

// kind 0, buffer, object. With freeElements, each distinct object an element refers to is first
// freed through DeleteObject1C (an Array as an Array: kind 0, buffer, object); objects nested
// deeper than the elements are not followed.
void DeleteArray1C(Array* array, bool freeElements = false);
void DeleteArrayStrings1C(ArrayStrings* array);
// A Map or Structure: DestroyMap, then the object.
void DeleteStructure1C(Map* map);
// A ValueTable or ValueTree: DestroyValueTable, then the object.
void DeleteValueTable1C(ValueTreeRow* table);
// An object of a kind word and an owned list (a TextDocument): the list, then the object.
void DeleteStringListHolder1C(TextDocument* holder);

// Log messages.

// One time-stamped line: the script language's Message.
void Message(AStrView text);
// The hint to register the automation library of 1C:Enterprise, four lines with separators.
void MessageRegServerHint();
// "File not found - " + the path.
void MessageFileNotFound(AStrView path);

// Debug views of a table or structure: the lines a debug window would show (an empty line, the
// type name, " - " and the caption, the count of rows or keys, then for a ValueTable its columns
// and the cells of each column, for a structure its keys and values, one "L[i]=<tab>WORD - text"
// line per element). The Show functions put those lines into the message log.
std::vector<AStr> ValueTableWindowLines(const ValueTreeRow* table, AStrView caption);
std::vector<AStr> StructureWindowLines(const Map* structure, AStrView caption);
void ShowValueTableWindow(const ValueTreeRow* table, AStrView caption);
void ShowStructureWindow(const Map* structure, AStrView caption);

}  // namespace kovra
