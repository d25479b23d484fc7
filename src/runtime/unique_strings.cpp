// The interned-string table with its first-character index, and the start-up of the runtime.
#include "runtime/unique_strings.h"

#include <algorithm>

#include "runtime/message_log.h"
#include "runtime/paths.h"
#include "runtime/tints64.h"

namespace kovra {

std::vector<AStr>* SLUnique64 = nullptr;
TInts64* FirstChars = nullptr;
TInts64* CharLists = nullptr;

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

// Ordinal comparison of a text with entry n.
int CompareWithEntry(AStrView text, int64_t number) {
  return text.compare((*SLUnique64)[static_cast<size_t>(number - 1)]);
}

// The per-character lists are reached through tagged words, which are no plain pointers; this
// list keeps them visibly owned for the life of the process (and for leak checkers).
std::vector<TInts64*>& CharListOwners() {
  static auto* owners = new std::vector<TInts64*>();  // never destroyed: lives to process exit
  return *owners;
}

int64_t AppendEntry(AStrView text) {
  SLUnique64->emplace_back(text);
  return static_cast<int64_t>(SLUnique64->size());
}

// Where a text stands in the first-character index: the index of its first character in
// FirstChars (or where it would go), its list (null when the character is new), the position in
// the list where it is or would go, and its number (0 when absent).
struct IndexPlace {
  int64_t charAt = 0;
  TInts64* list = nullptr;
  int64_t listAt = 0;
  int64_t number = 0;
};

IndexPlace FindIndexPlace(AStrView text) {
  IndexPlace place;
  const int64_t c = text[0];
  int64_t lo = 0, hi = FirstChars->count;
  while (lo < hi) {  // first index whose character is not below c
    int64_t mid = (lo + hi) / 2;
    if (FirstChars->items[mid] < c) lo = mid + 1; else hi = mid;
  }
  place.charAt = lo;
  if (lo >= FirstChars->count || FirstChars->items[lo] != c) return place;
  place.list = static_cast<TInts64*>(CharLists->GetV(lo));
  int64_t a = 0, b = place.list->count;
  while (a < b) {  // first position whose text is not below the text
    int64_t mid = (a + b) / 2;
    int cmp = CompareWithEntry(text, place.list->items[mid]);
    if (cmp == 0) {
      place.listAt = mid;
      place.number = place.list->items[mid];
      return place;
    }
    if (cmp > 0) a = mid + 1; else b = mid;
  }
  place.listAt = a;
  return place;
}

}  // namespace

int64_t FindInternedNumber(AStrView text) {
  if (text.empty() || FirstChars == nullptr) return 0;
  return FindIndexPlace(text).number;
}

int64_t InternString(AStrView text) {
  if (text.empty()) return 0;
  const IndexPlace place = FindIndexPlace(text);
  if (place.number != 0) return place.number;
  const int64_t c = text[0];
  const int64_t lo = place.charAt;
  if (place.list != nullptr) {
    const int64_t n = AppendEntry(text);
    place.list->Insert(place.listAt, n);
    return n;
  }
  FirstChars->Insert(lo, c);
  auto* list = new TInts64();
  CharLists->Insert(lo, 0);
  CharLists->SetV(lo, list);
  CharListOwners().push_back(list);
  const int64_t n = AppendEntry(text);
  list->Add(n);
  return n;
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
  CharLists = new TInts64();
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
  for (TInts64* list : CharListOwners()) delete list;
  CharListOwners().clear();
  delete FirstChars;
  delete CharLists;
  delete SLUnique64;
  delete MessageLog;
  delete UuidTable;
  FirstChars = CharLists = UuidTable = nullptr;
  SLUnique64 = MessageLog = nullptr;
  return true;
}

}  // namespace kovra
