// The result structure's arguments, the variables table's index by word id, and the copies of
// values between results and variables.
#include "script/script_result.h"

namespace kovra {

namespace {

// Rows scanned without an index; beyond them the hash table takes over.
constexpr size_t kScanRows = 8;

// Multiplying by a large odd constant spreads neighbouring word ids over the table. The mask works
// as a remainder only because the slot count is a power of two: it starts at 32 and only ever
// doubles.
size_t SlotOf(int64_t id, size_t mask) {
  return static_cast<size_t>((static_cast<uint64_t>(id) * 0x9E3779B97F4A7C15ull) >> 32) & mask;
}

}  // namespace

// ---- Arguments ----

bool TResult::HasArgument(int64_t n) const {
  if (n <= 1) return Has(kKeyValue);
  const size_t at = static_cast<size_t>(n - 2);
  return at < arguments.size() && arguments[at].present;
}

// Answers 0 both for an absent argument and for one set to 0; only HasArgument tells the two
// apart.
Type64 TResult::Argument(int64_t n) const {
  if (n <= 1) return Has(kKeyValue) ? value : 0;
  const size_t at = static_cast<size_t>(n - 2);
  return at < arguments.size() && arguments[at].present ? arguments[at].value : 0;
}

void TResult::SetParameterValue(int64_t n, Type64 v, int64_t type) {
  if (n <= 0) {
    SetValue(v);
    SetIdType(type);
    return;
  }
  if (n == 1) return;
  const size_t at = static_cast<size_t>(n - 2);
  // Arguments may be set in any order. Setting n = 4 first gives three entries, of which Value2
  // and Value3 stay absent.
  if (arguments.size() <= at) arguments.resize(at + 1);
  arguments[at].present = true;
  arguments[at].value = v;
}

// ---- Variables ----

TVariable* TVariables::FindIndexed(int64_t id) {
  if (id == 0) return nullptr;
  const size_t mask = slots_.size() - 1;
  // Linear probing: the walk ends at the id or at the first free slot. A free slot always exists
  // because Append keeps the table at most half full.
  for (size_t slot = SlotOf(id, mask);; slot = (slot + 1) & mask) {
    const int32_t row = slots_[slot];
    if (row < 0) return nullptr;
    if (ids_[static_cast<size_t>(row)] == id) return pointers_[static_cast<size_t>(row)];
  }
}

TVariable& TVariables::Append(int64_t id) {
  rows_.emplace_back();
  TVariable& row = rows_.back();
  row.id = id;
  ids_.push_back(id);
  // A deque never moves its elements when it grows at the end, so the stored pointer stays valid.
  pointers_.push_back(&row);
  const int32_t number = static_cast<int32_t>(rows_.size() - 1);
  if (!slots_.empty()) {
    // The ninth row creates 32 slots and the seventeenth (34 > 32) doubles them to 64. The id is
    // already in ids_ by then, so Rehash indexes the new row too.
    if (rows_.size() * 2 > slots_.size()) Rehash(slots_.size() * 2);
    else if (id != 0) Index(id, number);
  } else if (rows_.size() > kScanRows) {
    Rehash(32);
  }
  return row;
}

void TVariables::Index(int64_t id, int32_t row) {
  const size_t mask = slots_.size() - 1;
  size_t slot = SlotOf(id, mask);
  while (slots_[slot] >= 0) {
    // The first row of a name is the one found; a later row of the same name is never indexed.
    if (ids_[static_cast<size_t>(slots_[slot])] == id) return;
    slot = (slot + 1) & mask;
  }
  slots_[slot] = row;
}

void TVariables::Rehash(size_t slotCount) {
  slots_.assign(slotCount, -1);
  // Rows are taken in ascending order so that the first row of a repeated name wins again after a
  // rebuild. Anonymous rows keep id 0 and get no slot.
  for (size_t i = 0; i < ids_.size(); ++i) {
    if (ids_[i] != 0) Index(ids_[i], static_cast<int32_t>(i));
  }
}

// ---- Copies ----

void CopyResult(TResult& target, const TResult& source) {
  // Id is left out, so the target goes on naming the variable it was read from.
  constexpr uint32_t kMoved = kKeyValue | kKeyIdType | kKeyIdNam | kKeyIdCategory | kKeyTypNam;
  const uint32_t keys = source.keys;
  target.keys = (target.keys & ~kMoved) | (keys & kMoved);
  if ((keys & kKeyValue) != 0) target.value = source.value;
  if ((keys & kKeyIdType) != 0) target.idType = source.idType;
  if ((keys & kKeyIdNam) != 0) target.idNam = source.idNam;
  if ((keys & kKeyIdCategory) != 0) target.idCategory = source.idCategory;
  if ((keys & kKeyTypNam) != 0) target.typNam = source.typNam;
}

void RowToResult(TResult& target, const TVariable& row) {
  target.id = row.id;
  target.value = row.value;
  target.keys |= kKeyId | kKeyValue | kKeyTypNam;
  if (row.idType != 0) target.SetIdType(row.idType);
  if (row.idNam != 0) {
    target.idNam = row.idNam;
    target.keys |= kKeyIdNam;
  }
  if (row.idCategory != 0) {
    target.idCategory = row.idCategory;
    target.keys |= kKeyIdCategory;
  }
  target.typNam = row.typNam;
}

}  // namespace kovra
