// TInts64: the growable array of 64-bit words behind every collection, with its typed accessors,
// searches, sorted-array operations, raw files and the debug view text.
#include "runtime/tints64.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "runtime/exception.h"
#include "runtime/message_log.h"

namespace kovra {

namespace {

// Growth never leaves a buffer smaller than this many words.
constexpr int64_t kMinCapacity = 4;
// An element whose low 32 bits are this number (CR LF as one code) marks a line break.
constexpr int32_t kLineBreak = 3338;
constexpr int64_t kDoubleQuote = 34;
constexpr int64_t kSingleQuote = 39;

[[noreturn]] void Fail(const char16_t* text) { throw Exception(AStr(text)); }

// 16 upper-case hexadecimal digits, two's complement for negative numbers.
AStr UpperHex16(int64_t value) {
  // Only characters from 'a' up are shifted; the digits stand below 'a' in UTF-16 and pass
  // unchanged.
  AStr hex = Hex16(static_cast<uint64_t>(value));
  for (auto& c : hex) {
    if (c >= u'a') c = static_cast<char16_t>(c - u'a' + u'A');
  }
  return hex;
}

// Gives -1 for anything that is no hexadecimal digit, so callers must test the sign before using
// the value.
int HexDigitValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// Reads a 32-bit integer the way the platform's integer reader does: leading blanks, an optional
// sign, then decimal digits within the 32-bit range, or "0x" and up to 8 hexadecimal digits (which
// may set the sign bit). Returns false for anything else.
bool ReadInt32(AStrView text, int32_t& out) {
  size_t i = 0;
  while (i < text.size() && text[i] == u' ') ++i;
  bool negative = false;
  // The sign is stepped over in the same expression that tests it: '-' sets negative, '+' is
  // skipped and leaves it false.
  if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
  const bool hex = i + 1 < text.size() && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X');
  if (hex) i += 2;
  // Without this test an empty text, blanks alone, a lone sign or a bare "0x" would run through
  // the digit loop zero times and be read as 0.
  if (i == text.size()) return false;
  uint64_t magnitude = 0;
  for (; i < text.size(); ++i) {
    const int digit = hex ? HexDigitValue(text[i]) : (text[i] >= u'0' && text[i] <= u'9' ? text[i] - u'0' : -1);
    if (digit < 0) return false;
    magnitude = magnitude * (hex ? 16 : 10) + static_cast<uint64_t>(digit);
    // Checked after every digit, so the magnitude entering the next step is at most 32 bits wide,
    // and times 16 plus 15 cannot overflow the 64-bit accumulator.
    if (magnitude > 0xFFFFFFFFull) return false;
  }
  if (hex) {
    // Hexadecimal digits are taken as a bit pattern: "0xFFFFFFFF" gives -1 and "-0xFFFFFFFF" gives
    // 1. The negation runs in unsigned arithmetic so that 0x80000000, which has no positive 32-bit
    // counterpart, stays itself.
    const auto bits = static_cast<int32_t>(static_cast<uint32_t>(magnitude));
    out = negative ? static_cast<int32_t>(0u - static_cast<uint32_t>(bits)) : bits;
    return true;
  }
  // The decimal range is one wider on the negative side: "-2147483648" is accepted, "2147483648"
  // is not.
  if (magnitude > (negative ? 0x80000000ull : 0x7FFFFFFFull)) return false;
  // Negated in 64 bits, because a magnitude of 2147483648 does not fit a 32-bit integer before the
  // sign is applied.
  out = static_cast<int32_t>(negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude));
  return true;
}

int32_t ReadInt32OrThrow(AStrView text) {
  int32_t value = 0;
  if (!ReadInt32(text, value)) ThrowNotInteger(text);
  return value;
}

// Splits at one separator, dropping empty pieces.
std::vector<AStrView> SplitNonEmpty(AStrView text, char16_t separator) {
  // The pieces are views into the caller's text, so that text must outlive them.
  std::vector<AStrView> pieces;
  size_t start = 0;
  // The loop runs one step past the end so that the last piece is closed even without a separator
  // behind it; the size test stands first to keep text[i] in range. ";;5;" gives the single piece
  // "5".
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == separator) {
      if (i > start) pieces.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  return pieces;
}

int32_t Low32(int64_t word) { return static_cast<int32_t>(static_cast<uint32_t>(word)); }
// Added as unsigned numbers, where overflow wraps around; the same overflow in signed arithmetic
// would be undefined behaviour.
int64_t WrapAdd(int64_t a, int64_t b) {
  return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
}

// Little-endian bytes of the low `size` bytes of a word, and back.
void PutWord(std::string& out, int64_t word, int size) {
  // The shifts run on an unsigned copy, and bytes above `size` are simply not written: with size 1
  // the word 300 leaves the byte 44.
  auto bits = static_cast<uint64_t>(word);
  for (int b = 0; b < size; ++b, bits >>= 8) out.push_back(static_cast<char>(bits & 0xFF));
}
uint64_t GetWord(const char* bytes, int size) {
  uint64_t bits = 0;
  // Starts at the highest byte, so the bytes 34 12 (hexadecimal) give 0x1234. The cast to unsigned
  // char keeps a byte of 0x80 or more from being sign-extended over the bits already gathered.
  for (int b = size - 1; b >= 0; --b) bits = (bits << 8) | static_cast<unsigned char>(bytes[b]);
  return bits;
}

// Any size other than 1 or 2 counts as 8, so a request for 4-byte elements works on whole words.
int NormalElementSize(int size) { return size == 1 || size == 2 ? size : 8; }

// Reads a whole open file; false when reading fails.
bool ReadAll(FILE* file, std::string& bytes) {
  char chunk[65536];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes.append(chunk, got);
  // fread returns 0 both at the end of the file and on an error; only ferror tells them apart.
  return std::ferror(file) == 0;
}

struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};
using FileHandle = std::unique_ptr<FILE, FileCloser>;

}  // namespace

// ---- Construction, size and memory ----

TInts64::TInts64(int64_t n) {
  // A size of 0 or less allocates nothing; the first adding operation makes the buffer.
  if (n <= 0) return;
  // The constructor sizes with one fifth to spare, like growth, so that early appends are cheap.
  SetCapacity(std::max(kMinCapacity, static_cast<int64_t>(std::trunc(1.2 * static_cast<double>(n)))));
  // Set only after SetCapacity, which refuses any size not above the current count. With n = 7 the
  // capacity is 8 (8.4 cut off), with n = 1 it is 4, and all n elements start as 0.
  count = n;
}

TInts64::TInts64(int64_t n, int64_t c) {
  // Without a positive capacity the array stays empty, whatever n asks for.
  if (c <= 0) return;
  SetCapacity(c);
  // SetCount grows the buffer again when n is above c: n = 10 with c = 4 ends with a capacity of
  // 12.
  SetCount(std::max<int64_t>(n, 0));
}

TInts64::TInts64(const TInts64& other) {
  if (other.capacity <= 0) return;
  items = new int64_t[static_cast<size_t>(other.capacity)];
  capacity = other.capacity;
  count = other.count;
  // Copies the full capacity, not just the elements in use, since SetCount can bring the slots
  // behind count back and they must then be initialized memory.
  std::copy(other.items, other.items + other.capacity, items);
}

TInts64& TInts64::operator=(const TInts64& other) {
  Assign(other);
  return *this;
}

TInts64::~TInts64() {
  // A capacity above 0 is the sign that items owns a buffer; every place that frees the buffer
  // relies on this.
  if (capacity > 0) delete[] items;
}

void TInts64::Assign(const TInts64& other) {
  if (&other == this) return;
  // SetCapacity may refuse, when this array's count is already at least other.capacity, but then
  // the present buffer holds other's elements anyway. When it does reallocate, it first carries
  // over old elements that the copy below overwrites.
  SetCapacity(other.capacity);
  count = other.count;
  std::copy(other.items, other.items + other.count, items);
}

void TInts64::SetCapacity(int64_t n) {
  // Refusing any n not above count protects the elements, and also turns away negative sizes. With
  // 5 elements in 10 slots, 6 shrinks the buffer while 5 changes nothing.
  if (n == capacity || n <= count) return;
  auto* fresh = new int64_t[static_cast<size_t>(n)];
  // Slots behind count are carried over too, so what they last held survives a reallocation.
  const int64_t kept = std::min(n, capacity);
  std::copy(items, items + kept, fresh);
  std::fill(fresh + kept, fresh + n, 0);  // slots a growth adds always read as 0
  if (capacity > 0) delete[] items;
  items = fresh;
  capacity = n;
}

// The growth rule: one fifth to spare, never fewer than 4 words. Every adding operation passes
// through here, so even a shrunken exact-size buffer is raised back to 4.
void TInts64::Grow(int64_t needed) {
  // Starting from the present capacity means the buffer is never made smaller here; when `needed`
  // fits and there are at least 4 slots, nothing happens.
  int64_t wanted = capacity;
  // Appending one by one steps the capacity 4, 6, 8: the fifth element asks for 5 and gets 6, the
  // seventh asks for 7 and gets 8.4 cut off to 8.
  if (needed > capacity) wanted = static_cast<int64_t>(std::trunc(static_cast<double>(needed) * 0.2 + static_cast<double>(needed)));
  if (wanted < kMinCapacity) wanted = kMinCapacity;
  if (wanted != capacity) SetCapacity(wanted);
}

void TInts64::SetCount(int64_t n) {
  // A negative count is ignored rather than reported, and an unchanged one returns before the
  // capacity can be touched.
  if (n < 0 || n == count) return;
  Grow(n);
  count = n;  // slots brought back into use keep what they last held
}

void TInts64::Clear() {
  if (count == 0) return;
  count = 0;
  // The buffer is kept for reuse; this call only raises one of fewer than 4 words, as RemoveAll
  // can leave behind.
  Grow(0);
}

// ---- Typed access ----

int32_t TInts64::GetD(int64_t i) const {
  if (i < 0 || i >= count) Fail(u"Error index in TInts64::GetD");
  // The upper half of the word is dropped, so an element wider than 32 bits reads back as its low
  // part only.
  return Low32(items[i]);
}

void TInts64::SetD(int64_t i, int32_t v) {
  if (i < 0 || i >= count) Fail(u"Error index in TInts64::SetD");
  // The value is sign-extended to the whole word: storing -1 sets all 64 bits.
  items[i] = v;
}

int64_t TInts64::GetL(int64_t i) const {
  if (i < 0 || i >= count) throw Exception(u"Error in TInts64::GetL, index=" + UpperHex16(i));
  return items[i];
}

void TInts64::SetL(int64_t i, int64_t w) {
  if (i < 0 || i >= count) Fail(u"Error index in TInts64::SetL");
  items[i] = w;
}

AStr TInts64::GetS(int64_t i) const {
  if (i < 0 || i >= count) throw Exception(u"Error in TInts64::GetS, index=" + IntToAStr(i));
  return Type64ToStr(items[i]);
}

void TInts64::SetS(int64_t i, AStrView text) {
  if (i < 0 || i >= count) Fail(u"Error index in TInts64::SetS");
  items[i] = StrToType64(text);
}

void* TInts64::GetV(int64_t i) const {
  if (i < 0 || i >= count) Fail(u"Error index in TInts64::GetV");
  return Type64ToObject(items[i]);
}

void TInts64::SetV(int64_t i, const void* address) {
  if (i < 0 || i >= count) Fail(u"Error index in TInts64::SetV");
  items[i] = TagObjectPointer(address);
}

AStr TInts64::GetH(int64_t i) const {
  if (i < 0 || i >= count) Fail(u"Error index in TInts64::GetH");
  return Hex16(static_cast<uint64_t>(items[i]));
}

void TInts64::SetH(int64_t i, AStrView text) {
  if (i < 0 || i >= count) Fail(u"Error index in TInts64::SetH");
  // Exactly 16 digits of either case are required, with no sign or "0x", since they spell the
  // whole word.
  if (text.size() != 16) ThrowNotInteger(text);
  uint64_t word = 0;
  for (char16_t c : text) {
    const int digit = HexDigitValue(c);
    if (digit < 0) ThrowNotInteger(text);
    word = (word << 4) | static_cast<uint64_t>(digit);
  }
  // Stored only after the loop has accepted every digit, so a text refused halfway leaves the
  // element as it was.
  items[i] = static_cast<int64_t>(word);
}

int64_t TInts64::AddObject(const void* address, int64_t kind) { return Add(ObjectValue(address, kind)); }

// The index is not checked here; the caller must pass one inside the array.
void TInts64::SetObject(int64_t i, const void* address, int64_t kind) { items[i] = ObjectValue(address, kind); }

// Works on the plain address, without the tag that SetV adds, so only what SetP stored should be
// read back with it. An index outside the array gives a null pointer instead of an exception.
void* TInts64::GetP(int64_t i) const {
  if (i < 0 || i >= count) return nullptr;
  return reinterpret_cast<void*>(items[i]);
}

void TInts64::SetP(int64_t i, const void* address) {
  if (i < 0 || i >= count) return;
  items[i] = reinterpret_cast<int64_t>(address);
}

int64_t TInts64::GetAbs(int64_t i) const {
  if (i < 0 || i >= count) return 0;
  // Negating through unsigned keeps the most negative word defined (it stays itself).
  return items[i] < 0 ? static_cast<int64_t>(0 - static_cast<uint64_t>(items[i])) : items[i];
}

// On an empty array this asks for index -1, which GetD rejects with its index error.
int32_t TInts64::GetLastD() const { return GetD(count - 1); }

// ---- Appending and inserting ----

int64_t TInts64::Add(int64_t w) {
  // Must come before items is used, because growing may replace the buffer.
  Grow(count + 1);
  items[count] = w;
  return count++;
}

int64_t TInts64::AddPair(int64_t a, int64_t b) {
  Add(a);
  // The result is the index of the second word; the first stands just before it.
  return Add(b);
}

int64_t TInts64::AddUnique(int64_t w) {
  const int64_t at = IndexOf(w);
  return at >= 0 ? at : Add(w);
}

void TInts64::AddValues(std::initializer_list<int64_t> words) {
  bool first = true;
  for (int64_t w : words) {
    // A 0 ends the list unless it is the first word: {0, 5} adds both, {5, 0, 7} adds only 5.
    if (!first && w == 0) break;
    Add(w);
    first = false;
  }
}

int64_t TInts64::AddIntText(AStrView text) { return Add(ReadInt32OrThrow(text)); }

void TInts64::AddIntList(AStrView text) {
  // One separator serves the whole text: a semicolon wins over a comma, and a comma over the
  // blank. "1,2;3" is cut at the semicolon, and as "1,2" is no integer the result is 0 and 3.
  char16_t separator = u' ';
  if (text.find(u';') != AStrView::npos) {
    separator = u';';
  } else if (text.find(u',') != AStrView::npos) {
    separator = u',';
  }
  for (AStrView piece : SplitNonEmpty(text, separator)) {
    int32_t value = 0;
    // An unreadable piece becomes 0 instead of being dropped, so the pieces after it keep their
    // positions.
    if (!ReadInt32(piece, value)) value = 0;
    Add(value);
  }
}

void TInts64::AddHexList(AStrView text) {
  // The prefix sends each piece through the 32-bit reader's hexadecimal branch, so "FFFFFFFF" adds
  // -1. A bad piece throws, with the pieces before it already added.
  for (AStrView piece : SplitNonEmpty(text, u' ')) AddIntText(u"0x" + AStr(piece));
}

int64_t TInts64::AddAll(const TInts64& other) { return AddFrom(other, 0); }

int64_t TInts64::AddRange(const TInts64& other, int64_t first, int64_t last) {
  last = std::min(last, other.count - 1);
  // An empty range adds nothing and returns -1. ReplaceSequence depends on this when a match has
  // no elements before it, where last is one below first.
  if (first == -1 || last < first) return -1;
  const int64_t n = last - first + 1;
  Grow(count + n);
  // Read other's buffer only after growing: it may be this array's own, now moved.
  std::copy(other.items + first, other.items + first + n, items + count);
  count += n;
  return count - 1;
}

int64_t TInts64::AddFrom(const TInts64& other, int64_t first) {
  // Taken before growing and before count changes, so appending an array to itself adds its old
  // elements exactly once. `first` must lie between 0 and other.count.
  const int64_t n = other.count - first;
  Grow(count + n);
  std::copy(other.items + first, other.items + first + n, items + count);
  count += n;
  return count - 1;
}

void TInts64::FromStrings(const std::vector<AStr>& list) {
  // The list replaces the contents: a shorter list cuts the array down, a longer one grows it
  // before the slots are written.
  SetCount(static_cast<int64_t>(list.size()));
  for (size_t k = 0; k < list.size(); ++k) items[k] = StrToType64(list[k]);
}

void TInts64::Insert(int64_t i, int64_t w) {
  // An index equal to count is allowed and appends.
  if (i < 0 || i > count) Fail(u"Error index in TInts64::Insert");
  Grow(count + 1);
  // Copied from the back because the ranges overlap: a forward copy would overwrite each element
  // before it had moved up.
  std::copy_backward(items + i, items + count, items + count + 1);
  items[i] = w;
  ++count;
}

int64_t TInts64::InsertRange(int64_t at, const TInts64& other, int64_t first, int64_t last) {
  last = std::min(last, other.count - 1);
  if (first == -1 || last < first) return -1;
  if (at < 0 || at > count) Fail(u"Error index in TInts64::Insert");
  // A copy is taken because other may be this array, whose elements are about to shift and whose
  // buffer may be replaced.
  const std::vector<int64_t> moved(other.items + first, other.items + last + 1);
  // With 4 elements in 4 slots, inserting 4 more steps the capacity 4, 6, 8, whereas a single
  // Grow(8) would give 9.
  const auto n = static_cast<int64_t>(moved.size());
  // The elements go in one by one, so the capacity steps as n single inserts would leave it.
  for (int64_t k = 1; k <= n; ++k) Grow(count + k);
  std::copy_backward(items + at, items + count, items + count + n);
  std::copy(moved.begin(), moved.end(), items + at);
  count += n;
  // This is the index just behind the inserted elements, not that of the last one as in AddRange.
  return at + n;
}

// ---- Deleting and moving ----

void TInts64::Del(int64_t i) {
  if (i < 0 || i >= count) Fail(u"Error index in TInts64::Del");
  std::copy(items + i + 1, items + count, items + i);
  --count;
  // Deleting never gives memory back; this only raises a buffer of fewer than 4 words to 4.
  Grow(count);
}

void TInts64::DelValues(std::initializer_list<int64_t> words) {
  bool first = true;
  for (int64_t w : words) {
    if (!first && w == 0) break;  // like AddValues, the first word is always taken
    first = false;
    // Each listed word removes just its first occurrence; listing it twice removes two.
    const int64_t at = IndexOf(w);
    if (at >= 0) Del(at);
  }
}

int64_t TInts64::RemoveAll(int64_t w) {
  // Counting first allows an exact allocation, and leaves the buffer alone when there is nothing
  // to remove.
  const int64_t removed = CountOf(w);
  if (removed == 0) return 0;
  const int64_t kept = count - removed;
  int64_t* fresh = kept > 0 ? new int64_t[static_cast<size_t>(kept)] : nullptr;
  std::remove_copy(items, items + count, fresh, w);
  if (capacity > 0) delete[] items;
  // The exact-size buffer is the one place where the capacity may fall below 4 (even to 0).
  items = fresh;
  capacity = count = kept;
  return removed;
}

void TInts64::Exchange(int64_t i, int64_t j) {
  if (i == j) return;
  if (i < 0 || i >= count || j < 0 || j >= count) Fail(u"Error index in TInts64::Exchange");
  std::swap(items[i], items[j]);
}

void TInts64::RotateLeft() {
  // The first element moves to the end: 1 2 3 becomes 2 3 1, and RotateRight turns it into 3 1 2
  // instead.
  if (count >= 2) std::rotate(items, items + 1, items + count);
}

void TInts64::RotateRight() {
  if (count >= 2) std::rotate(items, items + count - 1, items + count);
}

// ---- Arithmetic and aggregates ----

int64_t TInts64::Augment(int64_t i, int64_t d) {
  if (i < 0 || i >= count) Fail(u"Error index in TInts64::Augment");
  return items[i] = WrapAdd(items[i], d);
}

int64_t TInts64::Inc(int64_t i) {
  if (i < 0 || i >= count) Fail(u"Error Index in TInts64::Inc");
  return items[i] = WrapAdd(items[i], 1);
}

int64_t TInts64::Dec(int64_t i) {
  if (i < 0 || i >= count) Fail(u"Error Index in TInts64::Dec");
  return items[i] = WrapAdd(items[i], -1);
}

void TInts64::AddToAll(int64_t d) {
  for (int64_t k = 0; k < count; ++k) items[k] = WrapAdd(items[k], d);
}

void TInts64::Fill(int64_t w) { std::fill(items, items + count, w); }

void TInts64::FillRange(int64_t from, int64_t to, int64_t w) {
  // Both bounds are included and must lie inside the array; a `to` below `from` fills nothing.
  if (to >= from) std::fill(items + from, items + to + 1, w);
}

int64_t TInts64::Sum() const {
  int64_t sum = 0;
  for (int64_t k = 0; k < count; ++k) sum = WrapAdd(sum, items[k]);
  return sum;
}

AStr TInts64::SumText() const { return IntToAStr(Sum()); }

int64_t TInts64::GetMax() const {
  // max_element returns the end position for an empty range, which must not be read, hence the
  // exception.
  if (count == 0) Fail(u"Error count in TInts64::GetMax");
  return *std::max_element(items, items + count);
}

int64_t TInts64::GetMin() const {
  if (count == 0) Fail(u"Error count in TInts64::GetMin");
  return *std::min_element(items, items + count);
}

void TInts64::SetMax(int64_t w) {
  if (count == 0) Fail(u"Error count in TInts64::SetMax");
  *std::max_element(items, items + count) = w;  // max_element finds the first largest
}

void TInts64::SetMin(int64_t w) {
  if (count == 0) Fail(u"Error count in TInts64::SetMin");
  *std::min_element(items, items + count) = w;
}

AStr TInts64::GetMaxS() const { return IntToAStr(GetMax()); }
AStr TInts64::GetMinS() const { return IntToAStr(GetMin()); }
void TInts64::SetMaxS(AStrView text) { SetMax(ReadInt32OrThrow(text)); }
void TInts64::SetMinS(AStrView text) { SetMin(ReadInt32OrThrow(text)); }

int64_t TInts64::IndexOfMax() const {
  // A single element also gives -1, not 0: the index is reported only when there are at least two
  // to compare. Among equal largest elements the first one counts.
  if (count < 2) return -1;
  return std::max_element(items, items + count) - items;
}

int64_t TInts64::IndexOfMin() const {
  if (count < 2) return -1;
  return std::min_element(items, items + count) - items;
}

// ---- Searching and comparing ----

int64_t TInts64::IndexOf(int64_t w) const { return IndexOfFrom(w, 0); }

int64_t TInts64::IndexOfFrom(int64_t w, int64_t start) const {
  // This also covers the empty array, where no start is valid.
  if (start < 0 || start >= count) return -1;
  const int64_t* begin = items + start;
  const int64_t* end = items + count;
  const int64_t* at = std::find(begin, end, w);
  return at == end ? -1 : at - items;
}

int64_t TInts64::LastIndexOf(int64_t w) const {
  for (int64_t k = count - 1; k >= 0; --k) {
    if (items[k] == w) return k;
  }
  return -1;
}

int64_t TInts64::CountOf(int64_t w) const { return std::count(items, items + count, w); }

bool TInts64::NotContains(int64_t w) const { return IndexOf(w) < 0; }

bool TInts64::Equals(const TInts64& other) const {
  // The counts are compared first so that equal never reads past other's elements; capacities play
  // no part.
  return count == other.count && std::equal(items, items + count, other.items);
}

bool TInts64::AllDistinct() const {
  // Sorting a copy brings equal words next to each other while the array keeps its own order.
  std::vector<int64_t> sorted(items, items + count);
  std::sort(sorted.begin(), sorted.end());
  return std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end();
}

int64_t TInts64::IndexOfSequence(const TInts64& seq, int64_t start) const {
  // An empty sequence must count as not found: std::search would match it at once, and
  // CountSequence, stepping by its length, would never advance.
  if (seq.count == 0 || start >= count) return -1;
  const int64_t* end = items + count;
  const int64_t* begin = items + start;
  const int64_t* at = std::search(begin, end, seq.items, seq.items + seq.count);
  return at == end ? -1 : at - items;
}

int64_t TInts64::CountSequence(const TInts64& seq) const {
  int64_t found = 0;
  // The next search starts behind the whole match, so overlaps are not counted: 1 1 occurs once in
  // 1 1 1.
  for (int64_t at = IndexOfSequence(seq, 0); at >= 0; at = IndexOfSequence(seq, at + seq.count)) ++found;
  return found;
}

// ---- Sorted arrays ----

int64_t TInts64::FindSorted(int64_t w) const {
  // The binary search needs ascending signed order, which the caller must keep; on an unsorted
  // array a word that is present may be missed.
  const int64_t* at = std::lower_bound(items, items + count, w);
  return at != items + count && *at == w ? at - items : -1;
}

bool TInts64::NotInSorted(int64_t w) const { return FindSorted(w) < 0; }

int64_t TInts64::AddSorted(int64_t w) {
  const int64_t at = std::lower_bound(items, items + count, w) - items;
  // A word already there is not added again, and its place is returned: in 2 5 9, adding 5 returns
  // 1, while adding 6 inserts it at 2.
  if (at < count && items[at] == w) return at;
  Insert(at, w);
  return at;
}

int64_t TInts64::AddSortedRange(const TInts64& other, int64_t first, int64_t last) {
  last = std::min(last, other.count - 1);
  if (first == -1 || last < first) return -1;
  // Copied first because other may be this array, which the insertions below rearrange.
  const std::vector<int64_t> values(other.items + first, other.items + last + 1);
  Grow(count + static_cast<int64_t>(values.size()));
  int64_t at = -1;
  for (int64_t w : values) at = AddSorted(w);
  return at;
}

bool TInts64::IsSorted() const { return std::is_sorted(items, items + count); }

bool TInts64::SortUnique() {
  if (IsSorted()) return false;
  const std::vector<int64_t> values(items, items + count);
  // The buffer is reused as the target, which is why the words were copied out first; AddSorted
  // then puts each one in place and skips those already inserted.
  count = 0;
  for (int64_t w : values) AddSorted(w);
  return true;
}

// ---- Replacing ----

int64_t TInts64::ReplaceFirst(int64_t w, int64_t v) {
  const int64_t at = IndexOf(w);
  if (at >= 0) items[at] = v;
  return at;
}

int64_t TInts64::ReplaceAll(int64_t w, int64_t v) {
  int64_t replaced = 0;
  for (int64_t k = 0; k < count; ++k) {
    if (items[k] == w) items[k] = v, ++replaced;
  }
  return replaced;
}

int64_t TInts64::ReplacePairs(int64_t a, int64_t b, int64_t c, int64_t d) {
  int64_t replaced = 0;
  for (int64_t k = 0; k + 1 < count;) {
    if (items[k] == a && items[k + 1] == b) {
      items[k] = c, items[k + 1] = d, ++replaced;
      // Skips the pair just written, so c and d are not examined again. A pair may start at any
      // index, odd ones included; with a and b both 5, the run 5 5 5 has its first two replaced.
      k += 2;
    } else {
      ++k;
    }
  }
  return replaced;
}

int64_t TInts64::ReplaceOutsideQuotes(int64_t w, int64_t v) {
  bool inDouble = false, inSingle = false;
  int64_t replaced = 0;
  for (int64_t k = 0; k < count; ++k) {
    const int64_t e = items[k];
    if (e == w) {
      // The searched code is never a quote, even when it is one.
      if (!inDouble && !inSingle) items[k] = v, ++replaced;
    } else if (e == kDoubleQuote && !inSingle) {
      // A quote of one kind inside the other is ordinary content, so an apostrophe within double
      // quotes does not open a single-quoted part.
      inDouble = !inDouble;
    } else if (e == kSingleQuote && !inDouble) {
      inSingle = !inSingle;
    }
  }
  return replaced;
}

void TInts64::ReplaceRange(const TInts64& other, int64_t start, int64_t end) {
  if (start < 0 || start > end || end >= count) return;
  const std::vector<int64_t> source(other.items, other.items + other.count);
  const auto n = static_cast<int64_t>(source.size());
  const int64_t span = end - start + 1;
  // A shorter source pads the rest of the range with 0, and the array keeps its length: a range of
  // 4 with a source of 2 ends in two zeros.
  for (int64_t k = 0; k < span; ++k) items[start + k] = k < n ? source[k] : 0;
  // The surplus goes in behind the range in order: with start 2, end 3 and 5 source words, the
  // first two overwrite and the rest are inserted at 4, 5 and 6.
  for (int64_t k = span; k < n; ++k) Insert(end + 1 + (k - span), source[k]);
}

int64_t TInts64::ReplaceSequence(const TInts64& find, const TInts64& repl) {
  // Private copies keep the search stable when either argument is this array itself.
  const TInts64 f(find), r(repl);
  if (r.count > f.count) {
    const int64_t found = CountSequence(f);
    if (found == 0) return 0;
    TInts64 built;
    // The exact final length: 10 elements with 2 matches of one word, each replaced by 3 words,
    // need 10 + 2 * 2 = 14.
    built.SetCapacity(count + found * (r.count - f.count));
    int64_t from = 0;
    for (int64_t at = IndexOfSequence(f, 0); at >= 0; at = IndexOfSequence(f, from)) {
      built.AddRange(*this, from, at - 1);
      built.AddAll(r);
      from = at + f.count;
    }
    // Adds what follows the last match; when the match ended the array the range is empty and
    // nothing is added.
    built.AddRange(*this, from, count - 1);
    Assign(built);
    return found;
  }
  // Not longer: overwrite in place, mark the surplus with 0 and squeeze all zeros out at the end.
  int64_t found = 0;
  // The search resumes behind the words just written, so a replacement is never matched itself.
  for (int64_t at = IndexOfSequence(f, 0); at >= 0; at = IndexOfSequence(f, at + f.count)) {
    for (int64_t k = 0; k < f.count; ++k) items[at + k] = k < r.count ? r.items[k] : 0;
    ++found;
  }
  RemoveAll(0);
  return found;
}

// ---- 32-bit pair lists ----

int32_t TInts64::GetPairD(int32_t key) const {
  // Keys stand at even indexes with their value right behind. A missing key gives 0, the same as a
  // stored value of 0.
  for (int64_t k = 0; k < count; k += 2) {
    if (Low32(items[k]) == key) return GetD(k + 1);
  }
  return 0;
}

int64_t TInts64::SetPairD(int32_t key, int32_t value) {
  for (int64_t k = 0; k < count; k += 2) {
    if (Low32(items[k]) != key) continue;
    // An equal value is not written again, which leaves the upper half of its word untouched. Both
    // ways out return the index of the value, as AddPair does for a new pair.
    if (GetD(k + 1) != value) SetD(k + 1, value);
    return k + 1;
  }
  return AddPair(key, value);
}

// ---- Lines in arrays of character codes ----

int64_t TInts64::LineStart(int64_t i) const {
  if (i <= 0) return i;
  if (i >= count) Fail(u"Error index in TInts64::GetD");
  // Walks back to the nearest break and returns the index behind it: with a break at index 1 and i
  // = 3 the line starts at 2. If i is itself on a break, the result is i + 1.
  for (int64_t k = i; k >= 1; --k) {
    if (Low32(items[k]) == kLineBreak) return k + 1;
  }
  return 0;
}

int64_t TInts64::LineEnd(int64_t i) const {
  if (i >= count) return i - 1;
  if (i < 0) Fail(u"Error index in TInts64::GetD");
  // The break is not part of the line: with a break at index 2, a search from 0 ends at 1.
  // Starting on a break gives i - 1, the end of an empty line.
  for (int64_t k = i; k < count; ++k) {
    if (Low32(items[k]) == kLineBreak) return k - 1;
  }
  return count - 1;
}

// ---- Text lists, files and the debug view ----

void TInts64::ToStrings(std::vector<AStr>& list) const {
  list.clear();
  for (int64_t k = 0; k < count; ++k) list.push_back(GetS(k));
}

int64_t TInts64::LoadFromFile(const std::string& path, int elementSize, int mode, int64_t limit) {
  const int size = NormalElementSize(elementSize);
  const FileHandle file(std::fopen(path.c_str(), "rb"));
  if (!file) return -3;
  std::string bytes;
  // The whole file is read before the array is touched, so a failed read leaves the elements as
  // they were.
  if (!ReadAll(file.get(), bytes)) return -1;
  // Bytes at the end that do not fill an element are ignored: 20 bytes give two 8-byte words.
  int64_t n = static_cast<int64_t>(bytes.size()) / size;
  if (size == 8) {
    const int64_t before = count;
    if (mode != 1) count = 0;
    Grow(count + n);
    for (int64_t k = 0; k < n; ++k) items[count + k] = static_cast<int64_t>(GetWord(bytes.data() + k * 8, 8));
    count += n;
    return mode == 1 ? before - 1 : count;
  }
  if (limit > 0) n = std::min(n, limit);
  if (mode == 0) Clear();
  for (int64_t k = 0; k < n; ++k) {
    const uint64_t bits = GetWord(bytes.data() + k * size, size);
    // The signed casts extend the sign: a byte 0xFF is added as -1, not 255.
    Add(size == 1 ? static_cast<int8_t>(bits) : static_cast<int16_t>(bits));
  }
  return n;
}

int64_t TInts64::SaveToFile(const std::string& path, int elementSize, int mode, int64_t limit) const {
  const int size = NormalElementSize(elementSize);
  // "r+b" opens only an existing file, so appending to a missing one returns -4, while "wb"
  // creates the file or empties it.
  FileHandle file(std::fopen(path.c_str(), mode == 1 ? "r+b" : "wb"));
  if (!file) return -4;
  // "r+b" starts at the beginning of the file; without this step the write would go over the
  // existing content.
  if (mode == 1 && std::fseek(file.get(), 0, SEEK_END) != 0) return -1;
  const int64_t n = limit > 0 && limit < count ? limit : count;
  std::string bytes;
  bytes.reserve(static_cast<size_t>(n * size));
  for (int64_t k = 0; k < n; ++k) PutWord(bytes, items[k], size);
  if (std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) return -1;
  if (std::fclose(file.release()) != 0) return -1;  // a late write error shows only on close
  return n;
}

int64_t TInts64::WriteCollecting(std::string& stream, TInts64& texts, TInts64& references) const {
  for (int64_t k = 0; k < count; ++k) {
    // The unsigned shift brings in zeros, leaving a number from 0 to 7; a signed shift would smear
    // the sign bit and 7 and 4 would never match.
    const auto top3 = static_cast<uint64_t>(items[k]) >> 61;
    if (top3 == 7) {
      texts.AddUnique(items[k]);  // strings and negative integers
    } else if (top3 == 4) {
      references.AddUnique(items[k]);  // UUIDs and types
    }
  }
  // The words are written as they are, 8 bytes each, including those collected above, so the
  // stream still needs both lists to resolve them.
  for (int64_t k = 0; k < count; ++k) PutWord(stream, items[k], 8);
  return count;
}

AStr TInts64::ViewText(bool skipZeros) const {
  AStr text = u"Capacity    = " + IntToAStr(capacity) + u"\r\n   Count    = " + IntToAStr(count) + u"\r\n";
  for (int64_t k = 0; k < count; ++k) {
    // A skipped zero still uses up its index, so the numbers shown remain the real positions.
    if (skipZeros && items[k] == 0) continue;
    text += u"\r\nL[" + IntToAStr(k) + u"]=\t" + Int64ToHexGroups(static_cast<uint64_t>(items[k])) + u" - " + GetS(k);
  }
  return text;
}

void TInts64::View(AStrView caption, bool skipZeros) const {
  std::vector<AStr> lines{u"View TInts64 : " + AStr(caption)};
  const AStr text = ViewText(skipZeros);
  for (size_t start = 0;;) {
    const size_t stop = text.find(u"\r\n", start);
    // Pushed before the end test so that the last line, which has no line break behind it, is
    // kept; substr cuts the oversized length down to what is left.
    lines.push_back(text.substr(start, stop - start));
    if (stop == AStr::npos) break;
    start = stop + 2;
  }
  LogMessageLines(lines, false);
}

}  // namespace kovra
