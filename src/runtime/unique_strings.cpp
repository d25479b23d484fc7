// The interned-string table with its first-character index, and the start-up of the runtime.
#include "runtime/unique_strings.h"

#include <algorithm>
#include <functional>
#include <unordered_map>
#include <unordered_set>

#include "runtime/message_log.h"
#include "runtime/passing_strings.h"
#include "runtime/paths.h"
#include "runtime/text_index.h"
#include "runtime/tints64.h"
#include "runtime/value_tree.h"

namespace kovra {

std::vector<AStr>* SLUnique64 = nullptr;
TInts64* FirstChars = nullptr;

namespace {
// The kept texts of the table by first character, each list in ordinal text order.
TextIndex* InternIndex = nullptr;

// The passing texts: their numbers by text, the numbers freed by sweeps (given again to new
// passing texts, lowest last), the live passing holders, and the count a sweep left.
// Texts hashed and compared as views, so a lookup makes no copy of the text it looks for.
struct TextHash {
  using is_transparent = void;
  size_t operator()(AStrView text) const { return std::hash<AStrView>{}(text); }
};

struct PassingTexts {
  std::unordered_map<AStr, int64_t, TextHash, std::equal_to<>> numbers;
  std::vector<int64_t> freed;
  std::unordered_set<const ValueTreeRow*> holders;
  int64_t leftBySweep = 0;
  int64_t rowsGone = 0;  // rows of passing holders deleted since the last sweep
};
PassingTexts* Passing = nullptr;
}  // namespace

AStr ProgramDir;
AStr TempDir;
AStr UnpackFolder;
AStr ProductName = u"Kovra";
const char16_t* const kDefaultSiteAddress = u"http://localhost/";
AStr SiteAddress = kDefaultSiteAddress;

namespace names {
Type64 Number, Word, Moment, Object, String, Type, Date;
#define KOVRA_KIND_NAME(id, text) Type64 id;
#define KOVRA_FIXED_NAME(id, text) Type64 id;
#include "runtime/fixed_names.inc"
#undef KOVRA_KIND_NAME
#undef KOVRA_FIXED_NAME
}  // namespace names

namespace {

struct FixedName {
  Type64* constant;
  const char16_t* text;
};

// Binding order: kind names first (17-33), then the further names (34-311).
const FixedName kFixedNames[] = {
#define KOVRA_KIND_NAME(id, text) {&names::id, text},
#define KOVRA_FIXED_NAME(id, text) {&names::id, text},
#include "runtime/fixed_names.inc"
#undef KOVRA_KIND_NAME
#undef KOVRA_FIXED_NAME
};

const char16_t* const kSeeds[] = {u"1", u"2", u"3", u"4", u"5", u"6", u"7", u"8",
                                  u"9", u"Number", u"Word", u"Moment", u"Object", u"String",
                                  u"Type", u"Date"};

int64_t AppendEntry(AStrView text) {
  SLUnique64->emplace_back(text);
  return static_cast<int64_t>(SLUnique64->size());
}

}  // namespace

namespace {

// The number of a passing text; 0 when the text is none.
int64_t PassingNumber(AStrView text) {
  if (Passing == nullptr || Passing->numbers.empty()) return 0;
  const auto found = Passing->numbers.find(text);
  return found == Passing->numbers.end() ? 0 : found->second;
}

// Adds the text with its number to the index of kept texts at the place Find gave.
void KeepText(const TextIndex::Place& place, AStrView text, int64_t n) {
  if (place.group < 0) {
    const int64_t c = text[0];
    FirstChars->Insert(std::lower_bound(FirstChars->items, FirstChars->items + FirstChars->count, c) - FirstChars->items, c);
  }
  InternIndex->Insert(place, text, n);
}

}  // namespace

int64_t FindInternedNumber(AStrView text) {
  if (text.empty() || InternIndex == nullptr) return 0;
  const int64_t kept = InternIndex->Find(text).id;
  return kept != 0 ? kept : PassingNumber(text);
}

int64_t InternString(AStrView text) {
  if (text.empty()) return 0;
  const TextIndex::Place place = InternIndex->Find(text);
  if (place.id != 0) return place.id;
  if (Passing != nullptr && !Passing->numbers.empty()) {
    // A passing text asked for the ordinary way becomes a kept text with the same number.
    const auto found = Passing->numbers.find(text);
    if (found != Passing->numbers.end()) {
      const int64_t n = found->second;
      Passing->numbers.erase(found);
      KeepText(place, text, n);
      return n;
    }
  }
  const int64_t n = AppendEntry(text);
  KeepText(place, text, n);
  return n;
}

int64_t InternPassingString(AStrView text) {
  if (text.empty()) return 0;
  if (const int64_t kept = InternIndex->Find(text).id; kept != 0) return kept;
  if (const auto found = Passing->numbers.find(text); found != Passing->numbers.end()) {
    return found->second;
  }
  const auto at = Passing->numbers.emplace(AStr(text), 0).first;
  int64_t n = 0;
  if (!Passing->freed.empty()) {
    n = Passing->freed.back();
    Passing->freed.pop_back();
    (*SLUnique64)[static_cast<size_t>(n - 1)] = text;
  } else {
    n = AppendEntry(text);
  }
  at->second = n;
  return n;
}

int64_t PassingStringCount() { return Passing == nullptr ? 0 : static_cast<int64_t>(Passing->numbers.size()); }

void HoldPassingTexts(ValueTreeRow* table) {
  if (table != nullptr) Passing->holders.insert(table);
}

bool IsPassingHolder(const ValueTreeRow* table) {
  return Passing != nullptr && Passing->holders.contains(table);
}

void ForgetPassingHolder(const ValueTreeRow* table) {
  if (Passing != nullptr && !Passing->holders.empty()) Passing->holders.erase(table);
}

bool PassingSweepDue() {
  if (Passing == nullptr) return false;
  const auto count = static_cast<int64_t>(Passing->numbers.size());
  if (count >= kPassingSweepMinimum && count >= 2 * Passing->leftBySweep) return true;
  return count > 0 && Passing->rowsGone >= std::max(kPassingSweepMinimum, Passing->leftBySweep / 8);
}

void NotePassingRowsGone(int64_t rows) {
  if (Passing != nullptr && rows > 0) Passing->rowsGone += rows;
}

int64_t SweepPassingStrings() {
  if (Passing != nullptr && Passing->numbers.empty()) Passing->rowsGone = 0;
  if (Passing == nullptr || Passing->numbers.empty()) return 0;
  // Marks the passing numbers some holder's cell holds; every other cell is skipped at the cost
  // of one comparison.
  std::vector<uint8_t> held(SLUnique64->size() + 1, 0);
  for (const auto& [text, n] : Passing->numbers) held[static_cast<size_t>(n)] = 1;
  for (const ValueTreeRow* holder : Passing->holders) {
    if (holder->Cols == nullptr) continue;
    for (const ValueTableColumn* column : *holder->Cols) {
      for (int64_t i = 0; i < column->values.count; ++i) {
        const Type64 value = column->values.items[i];
        if (!IsStringValue(value)) continue;
        const int64_t n = StringNumberOf(value);
        if (n > 0 && n < static_cast<int64_t>(held.size()) && held[static_cast<size_t>(n)] == 1) {
          held[static_cast<size_t>(n)] = 2;
        }
      }
    }
  }
  int64_t freed = 0;
  for (auto it = Passing->numbers.begin(); it != Passing->numbers.end();) {
    const int64_t n = it->second;
    if (held[static_cast<size_t>(n)] == 2) {
      ++it;
      continue;
    }
    AStr().swap((*SLUnique64)[static_cast<size_t>(n - 1)]);
    Passing->freed.push_back(n);
    it = Passing->numbers.erase(it);
    ++freed;
  }
  // The lowest freed numbers are given first, so the table's used part stays compact; freed
  // entries at the end of the table go, and the room of a table or map that shrank much with
  // them.
  std::vector<int64_t>& numbers = Passing->freed;
  std::sort(numbers.begin(), numbers.end(), std::greater<>());
  size_t tail = 0;
  while (tail < numbers.size() && numbers[tail] == static_cast<int64_t>(SLUnique64->size())) {
    SLUnique64->pop_back();
    ++tail;
  }
  numbers.erase(numbers.begin(), numbers.begin() + static_cast<std::ptrdiff_t>(tail));
  if (SLUnique64->capacity() > 2 * SLUnique64->size() + 4096) SLUnique64->shrink_to_fit();
  if (numbers.capacity() > 2 * numbers.size() + 4096) numbers.shrink_to_fit();
  if (Passing->numbers.bucket_count() > 4 * Passing->numbers.size() + 4096) {
    Passing->numbers.rehash(0);
  }
  Passing->leftBySweep = static_cast<int64_t>(Passing->numbers.size());
  Passing->rowsGone = 0;
  return freed;
}

TInts64 InternedNumbersInOrder(char16_t first) {
  TInts64 numbers;
  if (InternIndex == nullptr) return numbers;
  const int32_t group = InternIndex->GroupOf(first);
  if (group < 0) return numbers;
  for (const auto& block : InternIndex->GroupAt(group).blocks) {
    for (uint32_t i = 0; i < block->count; ++i) numbers.Add(block->ids[i]);
  }
  return numbers;
}

Type64 FindInternedString(AStrView text) {
  // A freed entry reads "", which no text may find.
  if (SLUnique64 == nullptr || text.empty()) return -1;
  for (size_t i = 0; i < SLUnique64->size(); ++i) {
    if ((*SLUnique64)[i] == text) return StringValue(static_cast<int64_t>(i) + 1);
  }
  return -1;
}

const AStr* InternedText(int64_t number) {
  if (SLUnique64 == nullptr || number < 1 || number > static_cast<int64_t>(SLUnique64->size())) {
    return nullptr;
  }
  return &(*SLUnique64)[static_cast<size_t>(number - 1)];
}

int64_t InternedCount() { return SLUnique64 ? static_cast<int64_t>(SLUnique64->size()) : 0; }

int64_t InternedLiveCount() {
  return InternedCount() - (Passing == nullptr ? 0 : static_cast<int64_t>(Passing->freed.size()));
}

bool InitValueSystem() {
  LastLogMoment = LocalNow();
  DigitGroupSeparator = 0;
  MomentFormat = u"yyyy-mm-dd hh:mm:ss";
  UuidTable = new TInts64();
  MessageLog = new std::vector<AStr>();
  SLUnique64 = new std::vector<AStr>();
  FirstChars = new TInts64();
  InternIndex = new TextIndex();
  Passing = new PassingTexts();
  for (const char16_t* seed : kSeeds) StrToType64(seed);
  return true;
}

int InitGlobalNames() {
  InitValueSystem();
  DigitGroupSeparator = 160;
  ProgramDir = ProgramFolder();
  TempDir = ProgramDir + u"Temp/";
  MomentFormat = u"yyyy-mm-dd hh:mm:ss";
  UnpackFolder.clear();
  if (SLUnique64->size() != 16) return -1;
  names::Number = StringValue(NumNumber);
  names::Word = StringValue(NumWord);
  names::Moment = StringValue(NumMoment);
  names::Object = StringValue(NumObject);
  names::String = StringValue(NumString);
  names::Type = StringValue(NumType);
  names::Date = StringValue(NumDate);
  for (const FixedName& name : kFixedNames) *name.constant = StrToType64(name.text);
  return 1;
}

bool DoneValueSystem() {
  delete InternIndex;
  InternIndex = nullptr;
  delete Passing;
  Passing = nullptr;
  delete FirstChars;
  delete SLUnique64;
  delete MessageLog;
  delete UuidTable;
  FirstChars = UuidTable = nullptr;
  SLUnique64 = MessageLog = nullptr;
  return true;
}

}  // namespace kovra
