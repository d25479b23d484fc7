// TInts64: the one growable array of 64-bit words. It holds the elements of every collection,
// word-id texts, the UUID table and many small lists of numbers. Elements are raw words; the
// typed accessors read and write them as values, 32-bit integers, addresses or hex text.
// A checked operation given a bad index raises an Exception naming the operation and changes nothing.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "runtime/astr.h"
#include "runtime/values.h"

namespace kovra {

class TInts64 {
 public:
  int64_t* items = nullptr;  // the buffer; null while capacity is 0
  int64_t capacity = 0;      // words in the buffer
  int64_t count = 0;         // words in use, 0..capacity

  // Construction, size and memory.
  TInts64() = default;
  explicit TInts64(int64_t n);
  TInts64(int64_t n, int64_t c);
  TInts64(const TInts64& other);
  TInts64& operator=(const TInts64& other);
  ~TInts64();
  void Assign(const TInts64& other);
  void SetCapacity(int64_t n);
  void SetCount(int64_t n);
  void Clear();

  // Typed access (checked).
  int32_t GetD(int64_t i) const;
  void SetD(int64_t i, int32_t v);
  int64_t GetL(int64_t i) const;
  void SetL(int64_t i, int64_t w);
  AStr GetS(int64_t i) const;
  void SetS(int64_t i, AStrView text);
  void* GetV(int64_t i) const;
  void SetV(int64_t i, const void* address);
  AStr GetH(int64_t i) const;
  void SetH(int64_t i, AStrView text);
  int64_t AddObject(const void* address, int64_t kind);
  void SetObject(int64_t i, const void* address, int64_t kind);  // unchecked
  void* GetP(int64_t i) const;                                     // unchecked: null outside
  void SetP(int64_t i, const void* address);                       // unchecked: nothing outside
  int64_t GetAbs(int64_t i) const;                                 // 0 outside the range
  int32_t GetLastD() const;

  // Appending and inserting.
  int64_t Add(int64_t w);
  int64_t AddPair(int64_t a, int64_t b);
  int64_t AddUnique(int64_t w);
  // Appends the first word always, then each following one up to the first 0.
  void AddValues(std::initializer_list<int64_t> words);
  int64_t AddIntText(AStrView text);
  void AddIntList(AStrView text);
  void AddHexList(AStrView text);
  int64_t AddAll(const TInts64& other);
  int64_t AddRange(const TInts64& other, int64_t first, int64_t last);
  int64_t AddFrom(const TInts64& other, int64_t first);
  void FromStrings(const std::vector<AStr>& list);
  void Insert(int64_t i, int64_t w);
  int64_t InsertRange(int64_t at, const TInts64& other, int64_t first, int64_t last);

  // Deleting and moving.
  void Del(int64_t i);
  // Deletes the first element equal to the first word, then to each following one up to the first 0.
  void DelValues(std::initializer_list<int64_t> words);
  int64_t RemoveAll(int64_t w);
  void Exchange(int64_t i, int64_t j);
  void RotateLeft();
  void RotateRight();

  // Arithmetic and aggregates.
  int64_t Augment(int64_t i, int64_t d);
  int64_t Inc(int64_t i);
  int64_t Dec(int64_t i);
  void AddToAll(int64_t d);
  void Fill(int64_t w);
  void FillRange(int64_t from, int64_t to, int64_t w);
  int64_t Sum() const;
  AStr SumText() const;
  int64_t GetMax() const;
  int64_t GetMin() const;
  void SetMax(int64_t w);
  void SetMin(int64_t w);
  AStr GetMaxS() const;
  AStr GetMinS() const;
  void SetMaxS(AStrView text);
  void SetMinS(AStrView text);
  int64_t IndexOfMax() const;
  int64_t IndexOfMin() const;

  // Searching and comparing (raw words).
  int64_t IndexOf(int64_t w) const;
  int64_t IndexOfFrom(int64_t w, int64_t start) const;
  int64_t LastIndexOf(int64_t w) const;
  int64_t CountOf(int64_t w) const;
  bool NotContains(int64_t w) const;
  bool Equals(const TInts64& other) const;
  bool AllDistinct() const;
  int64_t IndexOfSequence(const TInts64& seq, int64_t start) const;
  int64_t CountSequence(const TInts64& seq) const;

  // Sorted arrays (ascending signed order, each value once).
  int64_t FindSorted(int64_t w) const;
  bool NotInSorted(int64_t w) const;
  int64_t AddSorted(int64_t w);
  int64_t AddSortedRange(const TInts64& other, int64_t first, int64_t last);
  bool IsSorted() const;
  bool SortUnique();

  // Replacing.
  int64_t ReplaceFirst(int64_t w, int64_t v);
  int64_t ReplaceAll(int64_t w, int64_t v);
  int64_t ReplacePairs(int64_t a, int64_t b, int64_t c, int64_t d);
  int64_t ReplaceOutsideQuotes(int64_t w, int64_t v);
  void ReplaceRange(const TInts64& other, int64_t start, int64_t end);
  int64_t ReplaceSequence(const TInts64& find, const TInts64& repl);

  // 32-bit pair lists: keys at even positions, values after them.
  int32_t GetPairD(int32_t key) const;
  int64_t SetPairD(int32_t key, int32_t value);

  // Lines in arrays of character codes: an element whose low 32 bits are 3338 is a line break.
  int64_t LineStart(int64_t i) const;
  int64_t LineEnd(int64_t i) const;

  // Text lists, files and the debug view.
  void ToStrings(std::vector<AStr>& list) const;
  // Raw files of elements without a header; element size 1, 2 or 8 (any other size counts as 8).
  // Return the number of elements handled (loading 8-byte words in mode 1: the former count - 1),
  // -1 on a failed read/write, -3/-4 when the file cannot be opened/created.
  int64_t LoadFromFile(const std::string& path, int elementSize = 8, int mode = 0, int64_t limit = 0);
  int64_t SaveToFile(const std::string& path, int elementSize = 8, int mode = 0, int64_t limit = 0) const;
  int64_t WriteCollecting(std::string& stream, TInts64& texts, TInts64& references) const;
  // The text the debug view shows: capacity, count and every element in hex and as text.
  AStr ViewText(bool skipZeros) const;
  // The debug view: without a window toolkit the text goes to the message log.
  void View(AStrView caption, bool skipZeros) const;

 private:
  void Grow(int64_t needed);
};

}  // namespace kovra
