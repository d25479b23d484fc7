// SLUnique64: the process-wide, case-sensitive table of distinct texts. A string value is
// 0xE000000000000000 | the text's 1-based number. Numbers 1-16 are the seeds, 17-33 the type
// names of the collection kinds, 34-311 the fixed names interned at start-up.
// Also the start-up of the value runtime and its process-wide texts.
//
// Two kinds of entries:
//   - kept texts (InternString, StrToType64 and everything built on them): their numbers are
//     handed to callers that keep them anywhere, so a kept text stays for the life of the
//     process and its number never moves. Kept numbers are given in ascending order.
//   - passing texts (InternPassingString): texts that only the cells of passing holders keep
//     (tables marked with HoldPassingTexts: the session store's tables, which hold what
//     questions post). A sweep (SweepPassingStrings) looks through every live passing holder
//     and frees the passing texts no cell holds any more; their numbers are given again to later
//     passing texts. Interning a passing text the ordinary way makes it a kept text.
// A passing text's number may be copied only into passing holders (or be turned back into its
// text); a copy kept anywhere else must be made through InternString.
#pragma once
#include <vector>

#include "runtime/astr.h"
#include "runtime/tints64.h"
#include "runtime/values.h"

namespace kovra {

struct ValueTreeRow;

extern std::vector<AStr>* SLUnique64;  // entry n-1 is the text of string number n
extern TInts64* FirstChars;             // distinct first code units, ascending

// Process-wide texts of the value runtime.
extern AStr ProgramDir;    // the program's folder with a trailing "/"
extern AStr TempDir;       // ProgramDir + "Temp/"
extern AStr UnpackFolder;  // the unpack tool's work folder
extern AStr ProductName;   // initially "Kovra"
extern AStr SiteAddress;   // updates and downloads site; a setting
// The default of SiteAddress until the settings name another one.
extern const char16_t* const kDefaultSiteAddress;

// The text's number, appending it when new; the empty text gives 0. The texts are found through
// an ordered index by first character (text_index.h): a binary search within the texts that
// share the first character, and an insertion at the sorted place.
int64_t InternString(AStrView text);
// The number of a text already interned, found as InternString finds it; 0 when absent or
// empty; never appends.
int64_t FindInternedNumber(AStrView text);
// The numbers of the texts beginning with that unit, in ordinal order of their texts.
TInts64 InternedNumbersInOrder(char16_t first);
// The string value of a text already interned (linear scan), -1 when absent; never appends.
Type64 FindInternedString(AStrView text);
// Entry n of the table, or null when n is outside it (a freed entry reads "").
const AStr* InternedText(int64_t number);
// Number of entries, freed ones included (the highest number given).
int64_t InternedCount();
// Number of texts held now: InternedCount without the freed entries.
int64_t InternedLiveCount();

// ---- Passing texts ----
// The number of the text: its entry when it has one (kept or passing), else a new passing entry,
// on a freed number when there is one. The empty text gives 0.
int64_t InternPassingString(AStrView text);
// Number of passing texts held now.
int64_t PassingStringCount();
// Marks the table as a passing holder: its cells may hold passing texts, and the sweeps look
// through them until the table is destroyed (DestroyValueTable forgets it).
void HoldPassingTexts(ValueTreeRow* table);
// Called by DestroyValueTable for a node that holds passing texts.
void ForgetPassingHolder(const ValueTreeRow* table);
// True once enough passing texts were made since the last sweep (twice as many as it left, and
// at least kPassingSweepMinimum) that a sweep pays for its walk over the holders.
bool PassingSweepDue();
inline constexpr int64_t kPassingSweepMinimum = 4096;
// Frees every passing text that no cell of a live passing holder holds; returns how many.
int64_t SweepPassingStrings();

bool InitValueSystem();
int InitGlobalNames();
bool DoneValueSystem();

// The value of each fixed name, set by InitGlobalNames (0 before it).
namespace names {
extern Type64 Number, Word, Moment, Object, String, Type, Date;
#define KOVRA_KIND_NAME(id, text) extern Type64 id;
#define KOVRA_FIXED_NAME(id, text) extern Type64 id;
#include "runtime/fixed_names.inc"
#undef KOVRA_KIND_NAME
#undef KOVRA_FIXED_NAME
}  // namespace names

}  // namespace kovra
