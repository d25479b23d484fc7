// SLUnique64: the process-wide, append-only, case-sensitive table of distinct texts. A string
// value is 0xE000000000000000 | the text's 1-based number. Numbers 1-16 are the seeds, 17-33
// the type names of the collection kinds, 34-311 the fixed names interned at start-up.
// Also the start-up of the value runtime and its process-wide texts.
#pragma once
#include <vector>

#include "runtime/astr.h"
#include "runtime/tints64.h"
#include "runtime/values.h"

namespace kovra {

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
// Entry n of the table, or null when n is outside it.
const AStr* InternedText(int64_t number);
// Number of entries.
int64_t InternedCount();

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
