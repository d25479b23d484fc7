// The two records a script run keeps its values in: the result structure that carries one value
// (and the arguments of a call) through the interpreter, and the variables of one function call,
// found by the word id of their names. Both are fixed-slot records: a key of the result is a slot
// with a presence bit, so reading and writing a value never searches or allocates.
#pragma once
#include <cstdint>
#include <deque>
#include <vector>

#include "runtime/values.h"

namespace kovra {

// The keys of a result structure that CopyResult and RowToResult move, as presence bits.
enum ResultKey : uint32_t {
  kKeyValue = 1u << 0,       // Value: the value itself
  kKeyIdType = 1u << 1,      // IdType: word id of the value's type name
  kKeyIdCategory = 1u << 2,  // IdCategory: word id of Ref, Object or Manager
  kKeyIdNam = 1u << 3,       // IdNam: word id of a metadata object's name
  kKeyTypNam = 1u << 4,      // TypNam: the full type name (see TTypeName)
  kKeyId = 1u << 5,          // Id and Name: the variable the value was read from
};

// A full type name as the three word ids it is made of: the text is the word of idType, then
// the word of idCategory, then "." and the word of idNam, each part only when its id is above 0
// (Catalog, Ref and Items give "CatalogRef.Items"). All three 0 is the empty text.
struct TTypeName {
  int64_t idType = 0;
  int64_t idCategory = 0;
  int64_t idNam = 0;
};

// One argument after the first (Value2, Value3, ...): absent until set.
struct TArgument {
  bool present = false;
  Type64 value = 0;
};

// The result structure: one value with its type words, the further arguments of a call, and
// the three steering keys of conditions and loops. A slot is meaningful only while its key is
// present; a new structure sets nothing but its keys, so that making one costs a few stores.
struct TResult {
  uint32_t keys = 0;           // ResultKey bits of the keys present
  bool thisCondition = false;  // ThisCondition: comparisons, AND and OR are allowed
  bool breakSet = false;       // Break: set by Break until the enclosing loop consumes it
  bool continueSet = false;    // Continue: likewise for Continue
  Type64 value;                // Value
  int64_t idType;              // IdType
  int64_t idCategory;          // IdCategory
  int64_t idNam;               // IdNam
  TTypeName typNam;            // TypNam
  int64_t id;                  // Id (the Name key is the text of this word)
  std::vector<TArgument> arguments;  // Value2 at index 0, Value3 at 1, ...

  TResult() {}  // NOLINT: the slots stay unset until their keys are set

  bool Has(uint32_t key) const { return (keys & key) != 0; }
  void Remove(uint32_t key) { keys &= ~key; }
  void SetValue(Type64 v) {
    value = v;
    keys |= kKeyValue;
  }
  void SetIdType(int64_t type) {
    idType = type;
    keys |= kKeyIdType;
  }
  // IdType, then Value: the form every result setter writes.
  void SetTyped(int64_t type, Type64 v) {
    SetIdType(type);
    SetValue(v);
  }
  // Every key removed: the structure is emptied.
  void Clear() {
    keys = 0;
    thisCondition = breakSet = continueSet = false;
    arguments.clear();
  }

  // Argument n as a key: "Value" for n of 1 or less, "Value" followed by n otherwise.
  bool HasArgument(int64_t n) const;
  Type64 Argument(int64_t n) const;  // 0 when absent
  // Structure::SetParameterValue: the key "Value" (with IdType := type) for n of 0 or less,
  // else "Value" followed by n. "Value1" is a key of its own that no reader looks at, so it is
  // not kept.
  void SetParameterValue(int64_t n, Type64 v, int64_t type);
};

// A condition holds when the low 32 bits of its Value are not 0; a missing Value does not hold.
inline bool ConditionHolds(const TResult& r) {
  return r.Has(kKeyValue) && static_cast<uint32_t>(r.value) != 0;
}

// A row of the variables table. Cells that are 0 read as empty; TypNam is kept as its words.
struct TVariable {
  int64_t id = 0;        // word id of the name; 0 for an anonymous intermediate
  Type64 value = 0;      // Value
  TTypeName typNam;      // TypNam
  int64_t idType = 0;    // IdType
  int64_t idNam = 0;     // IdNam
  int64_t idCategory = 0;  // IdCategory
};

// The variables of one function call. Rows keep their addresses while the table grows; named
// rows are found through an index by word id (a scan while there are few, a hash table after).
class TVariables {
 public:
  // The row of that name; null when there is none (and always for 0).
  TVariable* Find(int64_t id) {
    if (!slots_.empty()) return FindIndexed(id);
    for (size_t i = 0; i < ids_.size(); ++i) {
      if (ids_[i] == id && id != 0) return pointers_[i];
    }
    return nullptr;
  }
  // A new row with the id and every other cell empty.
  TVariable& Append(int64_t id);
  int64_t Count() const { return static_cast<int64_t>(rows_.size()); }

 private:
  TVariable* FindIndexed(int64_t id);
  void Index(int64_t id, int32_t row);
  void Rehash(size_t slotCount);

  std::deque<TVariable> rows_;
  std::vector<int64_t> ids_;     // the id of each row, in row order: scanned while there are few
  std::vector<TVariable*> pointers_;  // each row, in row order
  std::vector<int32_t> slots_;   // row numbers by hashed id, -1 free; empty while few rows
};

// Makes the target's Value, IdType, IdNam, IdCategory and TypNam those of the source: each key
// the source has is copied, each key it lacks is removed. The other keys stay.
void CopyResult(TResult& target, const TResult& source);
// Copies a variable into a result: Id (with Name), Value and TypNam always; IdType, IdNam and
// IdCategory only when the row's cell is not 0.
void RowToResult(TResult& target, const TVariable& row);

}  // namespace kovra
