// The interned-string table with its first-character index, and the start-up of the runtime.
#include "runtime/unique_strings.h"

#include <algorithm>

#include "runtime/message_log.h"
#include "runtime/paths.h"
#include "runtime/text_index.h"
#include "runtime/tints64.h"

namespace kovra {

std::vector<AStr>* SLUnique64 = nullptr;
TInts64* FirstChars = nullptr;

namespace {
// The texts of the table by first character, each list in ordinal text order.
TextIndex* InternIndex = nullptr;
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

int64_t FindInternedNumber(AStrView text) {
  if (text.empty() || InternIndex == nullptr) return 0;
  return InternIndex->Find(text).id;
}

int64_t InternString(AStrView text) {
  if (text.empty()) return 0;
  const TextIndex::Place place = InternIndex->Find(text);
  if (place.id != 0) return place.id;
  if (place.group < 0) {
    const int64_t c = text[0];
    FirstChars->Insert(std::lower_bound(FirstChars->items, FirstChars->items + FirstChars->count, c) - FirstChars->items, c);
  }
  const int64_t n = AppendEntry(text);
  InternIndex->Insert(place, text, n);
  return n;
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
  if (SLUnique64 == nullptr) return -1;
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

bool InitValueSystem() {
  LastLogMoment = LocalNow();
  DigitGroupSeparator = 0;
  MomentFormat = u"yyyy-mm-dd hh:mm:ss";
  UuidTable = new TInts64();
  MessageLog = new std::vector<AStr>();
  SLUnique64 = new std::vector<AStr>();
  FirstChars = new TInts64();
  InternIndex = new TextIndex();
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
  delete FirstChars;
  delete SLUnique64;
  delete MessageLog;
  delete UuidTable;
  FirstChars = UuidTable = nullptr;
  SLUnique64 = MessageLog = nullptr;
  return true;
}

}  // namespace kovra
