// The number, type and value-test built-ins, collection access for loops, the pseudo-random
// generator, the freeing of collections and the log messages offered to scripts.
#include "runtime/builtins_values.h"

#include <cmath>
#include <ctime>
#include <unordered_set>

#include "runtime/builtins_strings.h"
#include "runtime/collections.h"
#include "runtime/message_log.h"
#include "runtime/str_to_number.h"
#include "runtime/text_helpers.h"
#include "runtime/unique_strings.h"

namespace kovra {

// Numbers.

int64_t Int(double value) {
  // NaN compares false with every bound, so a range clamp could not place it; it is settled first.
  if (std::isnan(value)) return 0;
  // The fraction is cut towards zero, not rounded down: 2.9 gives 2 and -2.9 gives -2.
  return ClampToIntegerRange(std::trunc(static_cast<long double>(value)));
}

// An empty text counts as 0 and does not reach StrToNumber.
int64_t NumberFromString(AStrView text) { return text.empty() ? 0 : StrToNumber(text); }

AStr NumberInParentheses(int64_t value) { return NumberInParentheses2(value); }

// Pseudo-random numbers: a linear congruential generator whose draws are bits 16-30 of the
// state, the classic 15-bit generator of C run-times.

namespace {
// One state shared by all draws and seeds in the program. It starts at 1, so draws made before any
// seeding repeat from run to run.
uint32_t randomState = 1;
}  // namespace

void RandomSeed(uint32_t seed) { randomState = seed; }

int32_t RandomDraw() {
  // The arithmetic is unsigned because the generator relies on wrapping modulo 2^32. From state 1
  // the new state is 2745024, and its bits from 16 up give the first draw, 41.
  randomState = randomState * 214013u + 2531011u;
  return static_cast<int32_t>((randomState >> 16) & 0x7FFF);
}

int64_t RandomNumberAt(int64_t from, int64_t to, int64_t nowSeconds) {
  // The span is computed wide: to - from may exceed the 64-bit range.
  const __int128 span = static_cast<__int128>(to) - from;
  // Equal or reversed bounds give the upper argument. Leaving here also keeps a zero span out of
  // the modulo below and the generator state untouched.
  if (span <= 0) return to;
  // The clock alone would give the same seed for every call within one second. Adding a draw from
  // the state left by the previous call makes those seeds differ. Only the low 32 bits of the sum
  // are kept.
  RandomSeed(static_cast<uint32_t>(RandomDraw() + nowSeconds));
  int64_t r = RandomDraw();
  // One draw has 15 bits, so wider spans add further draws at bits 16, 32 and 48, each made after
  // seeding with the draw before it. A span of 100000 takes two draws, 2^32 takes three and 2^40
  // takes four. Changing these limits or the order of seeding changes the numbers produced for a
  // given state and time.
  if (span >= 65536) {
    RandomSeed(static_cast<uint32_t>(r));
    const int64_t d2 = RandomDraw();
    r += d2 << 16;
    if (span >= (static_cast<__int128>(1) << 32)) {
      RandomSeed(static_cast<uint32_t>(d2));
      // Held in 64 bits because a shift by 32 is undefined for a 32-bit integer.
      const int64_t d3 = RandomDraw();
      r += d3 << 32;
      if (span >= (static_cast<__int128>(1) << 40)) {
        RandomSeed(static_cast<uint32_t>(d3));
        r += static_cast<int64_t>(RandomDraw()) << 48;
      }
    }
  }
  // r stays below 2^63 (four 15-bit draws), and from + r mod span stays below to.
  return static_cast<int64_t>(from + static_cast<__int128>(r) % span);
}

// Supplies the current time in whole seconds. RandomNumberAt takes it as an argument, so its
// result is repeatable for a given state and time.
int64_t RandomNumber(int64_t from, int64_t to) {
  return RandomNumberAt(from, to, static_cast<int64_t>(std::time(nullptr)));
}

// Types.

Type64 TypeOf(Type64 value) {
  if (value == 0) return 0;
  if (value == Type64Void) throw Exception(u"Error in TypeOf V==Type64Void");
  // Values that are not objects carry their type in the tag, so no address is followed for them.
  if (!IsObjectValue(value)) return TypeOfTag(value);
  const void* object = Type64ToObject(value);
  // With no object behind the value, the kind is taken from the value itself; otherwise it is read
  // from the object.
  const int64_t kind = object == nullptr ? ObjectKindOf(value) : KindOfObject(object);
  // An array of strings reports the type of an ordinary array, so a script comparing types sees no
  // difference between the two.
  return TypeValue(kind == KindArrayStrings ? KindArray : kind);
}

Type64 Type(Type64 name) {
  const int64_t number = StringNumberOf(name);
  // The two names for dates lead to one type value, that of the moment.
  return TypeValue(number == NumDate ? NumMoment : number);
}

// Value tests.

bool ValueIsFilled(Type64 value) { return value != 0 && value != EmptyMoment && value != EmptyString; }
// This and the tests down to ValueIsFilledArrayStrings look only at the pointer: a collection that
// exists but has no elements counts as filled.
bool ValueIsFilledTreeRow(const ValueTreeRow* row) { return row != nullptr; }
bool ValueIsFilledTableRow(const ValueTreeRow* row) { return row != nullptr; }
bool ValueIsFilledTable(const ValueTreeRow* table) { return table != nullptr; }
bool ValueIsFilledStructure(const Map* structure) { return structure != nullptr; }
bool ValueIsFilledArray(const Array* array) { return array != nullptr; }
bool ValueIsFilledArrayStrings(const ArrayStrings* array) { return array != nullptr; }
bool ValueIsFilledInt32(int32_t value) { return value != 0; }

bool IsUUIDString(AStrView text) {
  return text.size() == 36 && text[8] == u'-' && text[13] == u'-' && text[18] == u'-';
}

AStr EmptyUUIDText() { return u"00000000-0000-0000-0000-000000000000"; }

bool ArrayHasInternedText(AStrView text, const Array* array) {
  const Type64 value = StrToType64(text);  // interns a new text whatever the answer
  return ArrayHasValue(array, value);
}

bool ArrayHasValueLinear(Type64 value, const Array* array) {
  return array != nullptr && array->values.IndexOf(value) >= 0;
}

bool ArrayHasItemOfCommaList(const Array* array, AStrView list) {
  if (array == nullptr) return false;
  for (int64_t i = 0; i < array->values.count; ++i) {
    // The element's text is the item searched for and the argument is the list. An element that
    // itself contains a comma can match neighbouring items: "a,b" is found in "a,b,c".
    if (IsInCommaList(array->values.GetS(i), list)) return true;
  }
  return false;
}

bool ValueListHasItemOfCommaList(const ValueList* list, AStrView items) {
  if (list == nullptr) return false;
  for (const AStr& value : list->values) {
    if (IsInCommaList(value, items)) return true;
  }
  return false;
}

bool AlwaysTrue(AStrView) { return true; }

// Collections behind the loop over elements.

namespace {

// The object a value refers to when it is a live object of a kind the loop walks; null for any
// other value. Only the tag and the address are looked at before the kind word is read.
void* LoopCollection(Type64 value, int64_t& kind) {
  // Set before the first return, so the caller's variable is defined even when the value is no
  // object.
  kind = KindNone;
  void* object = Type64ToObject(value);
  if (object == nullptr) return nullptr;
  kind = KindOfObject(object);
  // CollectionCount and CollectionGet switch over these same kinds, so a new kind must be added in
  // all three places. For an object of another kind the result is null although kind holds its
  // real kind.
  switch (kind) {
    case KindArray:
    case KindMap:
    case KindStructure:
    case KindValueList:
    case KindValueTable:
    case KindTableFiles:
    case KindArrayStrings:
      return object;
    default:
      return nullptr;
  }
}

}  // namespace

int64_t CollectionCount(Type64 value) {
  int64_t kind;
  void* object = LoopCollection(value, kind);
  // Anything that is not a collection counts as having no elements, so a loop bounded by this
  // count does not run at all.
  if (object == nullptr) return 0;
  switch (kind) {
    case KindArray:
      return static_cast<Array*>(object)->values.count;
    case KindMap:
    case KindStructure:
      return static_cast<Map*>(object)->Count();
    case KindValueList:
      return static_cast<ValueList*>(object)->Count();
    case KindValueTable:
    case KindTableFiles:  // a file table begins with the fields of a table
      return static_cast<ValueTreeRow*>(object)->RowCount();
    case KindArrayStrings:
      return static_cast<ArrayStrings*>(object)->Count();
    default:
      return 0;
  }
}

Type64 CollectionGet(Type64 value, int64_t index) {
  int64_t kind;
  void* object = LoopCollection(value, kind);
  if (object == nullptr) return 0;
  switch (kind) {
    case KindArray:
      return static_cast<Array*>(object)->values.GetL(index);
    case KindMap:
    case KindStructure: {
      auto* map = static_cast<Map*>(object);
      // The keys' own index error for an index outside the entries (a destroyed map has none).
      const TInts64 none;
      (map->keys == nullptr ? none : map->keys->values).GetL(index);
      // Tested after the index check above, so a wrong index raises its error whether or not there
      // is a cursor.
      if (map->cursor == nullptr) return 0;
      // A map has a single cursor object, which is moved and returned for each index. The value
      // from an earlier call therefore points at the new entry after the next call, and nested
      // loops over one map share the same position.
      map->cursor->index = index;
      return TagObjectPointer(map->cursor);
    }
    case KindValueList: {
      auto* list = static_cast<ValueList*>(object);
      // The subscript below does no checking of its own, and a negative index would turn into a
      // huge one in the cast to size_t.
      if (index < 0 || index >= list->Count()) ThrowListIndexError(index);
      return TagObjectPointer(list->items[static_cast<size_t>(index)]);
    }
    case KindValueTable:
    case KindTableFiles: {
      auto* table = static_cast<ValueTreeRow*>(object);
      // A table without a row list gives 0 for any index; the list must exist before it is
      // dereferenced below.
      if (table->rows == nullptr) return 0;
      if (index < 0 || index >= table->RowCount()) ThrowListIndexError(index);
      return TagObjectPointer((*table->rows)[static_cast<size_t>(index)]);
    }
    case KindArrayStrings:
      // The text has to become a value here, so walking an array of strings interns each text that
      // was not yet known.
      return StrToType64(static_cast<ArrayStrings*>(object)->Get(index));
    default:
      return 0;
  }
}

// Small operations.

void RaiseError(AStrView text) { throw Exception(AStr(text)); }

AStr ByteToHex(int value) {
  static const char16_t kDigits[] = u"0123456789ABCDEF";
  // The low byte is read as signed and widened to 32 bits. Bytes from 0x80 up therefore come out
  // with eight digits: 0x9C gives "FFFFFF9C", while 0x2F gives "2F".
  uint32_t word = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(value & 0xFF)));
  AStr out;
  // The body runs at least once, so 0 yields one digit, which the padding below makes "00". Digits
  // come out lowest first, hence the insertion at the front.
  do {
    out.insert(out.begin(), kDigits[word & 0xF]);
    word >>= 4;
  } while (word != 0);
  if (out.size() < 2) out.insert(out.begin(), u'0');
  return out;
}

// Freeing collections.

void DeleteArray1C(Array* array, bool freeElements) {
  if (array == nullptr) return;
  // The set starts with the array itself, so an array that is its own element is not freed in the
  // loop and then again at the end.
  if (freeElements) {
    // Each object once: an object listed twice must not be freed twice.
    std::unordered_set<void*> freed{array};
    for (int64_t i = 0; i < array->values.count; ++i) {
      void* element = Type64ToObject(array->values.items[i]);
      if (element != nullptr && freed.insert(element).second) DeleteObject1C(element);
    }
  }
  // The array goes last because the loop above reads its elements from it.
  FreeArray(array);
}

void DeleteArrayStrings1C(ArrayStrings* array) { FreeArrayStrings(array); }

void DeleteStructure1C(Map* map) {
  if (map == nullptr) return;
  // The contents are released while the map still exists; the delete then frees the map object
  // itself.
  DestroyMap(map);
  delete map;
}

void DeleteValueTable1C(ValueTreeRow* table) {
  if (table == nullptr) return;
  DestroyValueTable(table);
  delete table;
}

// No null test is needed, since delete does nothing for a null pointer.
void DeleteStringListHolder1C(TextDocument* holder) { delete holder; }

// Log messages.

void Message(AStrView text) { LogMessage(text); }

void MessageRegServerHint() {
  LogSeparator();
  LogMessage(u"\"C:\\Program Files\\1cv8\\[A.B.C.D]\\bin\\1cv8.exe\" /regserver");
  LogMessage(u"You need to register the V83.Application library on the command line:");
  LogSeparator();
}

void MessageFileNotFound(AStrView path) { LogMessage(u"File not found - " + AStr(path)); }

// Debug views.

namespace {

AStr UpperHex16(uint64_t word) {
  AStr hex = Hex16(word);
  for (auto& c : hex) {
    if (c >= u'a' && c <= u'f') c = static_cast<char16_t>(c - u'a' + u'A');
  }
  return hex;
}

// One line per element: "L[i]=", a tab, the raw word in hexadecimal, " - " and its text.
void AddElementLines(const TInts64& elements, std::vector<AStr>& lines) {
  for (int64_t i = 0; i < elements.count; ++i) {
    // The raw word stands beside the text so that elements which read alike but hold different
    // values can be told apart.
    lines.push_back(u"L[" + IntToString(i) + u"]=\t" + UpperHex16(static_cast<uint64_t>(elements.items[i])) +
                    u" - " + elements.GetS(i));
  }
}

std::vector<AStr> HeaderLines(int64_t kind, AStrView caption, int64_t count) {
  // The kind number is also the number of the interned text that names the type. KindNone, or a
  // number without a text, leaves the name empty.
  const AStr* typeName = kind == KindNone ? nullptr : InternedText(kind);
  return {AStr(), (typeName == nullptr ? AStr() : *typeName) + u" - " + AStr(caption), AStr(),
          u"Rows: " + IntToString(count), AStr()};
}

void LogWindow(const std::vector<AStr>& lines, AStrView caption) {
  // The builders of window lines return no lines only for a null collection; an empty one still
  // has its header and is logged.
  if (lines.empty()) return;
  LogMessage(ProductName + u" : Object : " + AStr(caption));
  LogMessageLines(lines, true);
}

}  // namespace

std::vector<AStr> ValueTableWindowLines(const ValueTreeRow* table, AStrView caption) {
  if (table == nullptr) return {};
  std::vector<AStr> lines = HeaderLines(table->kind, caption, table->RowCount());
  // Other kinds, the file table among them, show the header only.
  if (table->kind != KindValueTable) return lines;
  lines.push_back(u"Columns " + NumberInParentheses(table->ColumnCount()) + u":");
  if (table->Cols == nullptr) return lines;
  // All column names are listed first as a summary; a second pass then writes the values of each
  // column under its name.
  for (const ValueTableColumn* column : *table->Cols) lines.push_back(Type64ToStr(column->nameKey));
  for (const ValueTableColumn* column : *table->Cols) {
    lines.push_back(AStr());
    lines.push_back(u"Column values " + Type64ToStr(column->nameKey) + NumberInParentheses(column->values.count) +
                    u":");
    AddElementLines(column->values, lines);
  }
  return lines;
}

std::vector<AStr> StructureWindowLines(const Map* structure, AStrView caption) {
  if (structure == nullptr) return {};
  std::vector<AStr> lines = HeaderLines(structure->kind, caption, structure->Count());
  lines.push_back(u"Keys " + NumberInParentheses(structure->Count()) + u":");
  // Keys and values are two separate runs, each numbered from 0, so the key and value of one entry
  // carry the same index. Either array may be absent and is then left out.
  if (structure->keys != nullptr) AddElementLines(structure->keys->values, lines);
  if (structure->values != nullptr) AddElementLines(structure->values->values, lines);
  return lines;
}

void ShowValueTableWindow(const ValueTreeRow* table, AStrView caption) {
  LogWindow(ValueTableWindowLines(table, caption), caption);
}

void ShowStructureWindow(const Map* structure, AStrView caption) {
  LogWindow(StructureWindowLines(structure, caption), caption);
}

}  // namespace kovra
