// Passing texts of the interned-string table (unique_strings.h). Its entries are of two kinds:
//   - kept texts (InternString, StrToType64 and everything built on them): their numbers are
//     handed to callers that keep them anywhere, so a kept text stays for the life of the process
//     and its number never moves. Kept numbers are given in ascending order.
//   - passing texts (InternPassingString): texts that only the cells of passing holders keep
//     (tables marked with HoldPassingTexts: the session store's tables and the tables of one
//     question, which hold what questions post). A sweep (SweepPassingStrings) looks through
//     every live passing holder and frees the passing texts no cell holds any more; their
//     numbers are given again to later passing texts. Interning a passing text the ordinary way
//     makes it a kept text with the same number.
// A passing text's number may be copied only into passing holders (or be turned back into its
// text); a copy kept anywhere else is made through InternString. A freed entry reads "", and
// freed entries at the end of the table are dropped. FindInternedNumber and FindInternedString
// find passing texts too; InternedNumbersInOrder lists the kept ones only.
#pragma once
#include <cstdint>

#include "runtime/astr.h"
#include "runtime/values.h"

namespace kovra {

struct ValueTreeRow;

// Number of texts held now: InternedCount without the freed entries.
int64_t InternedLiveCount();
// The number of the text: its entry when it has one (kept or passing), else a new passing entry,
// on a freed number when there is one. The empty text gives 0.
int64_t InternPassingString(AStrView text);
// StrToType64, except that a plain text new to the process becomes a passing text.
Type64 StrToPassingType64(AStrView text);
// Number of passing texts held now.
int64_t PassingStringCount();

// Marks the table as a passing holder: its cells may hold passing texts, and the sweeps look
// through them until the table is destroyed (DestroyValueTable forgets it).
void HoldPassingTexts(ValueTreeRow* table);
bool IsPassingHolder(const ValueTreeRow* table);
// Called by DestroyValueTable for every table it destroys.
void ForgetPassingHolder(const ValueTreeRow* table);

// True once enough passing texts were made since the last sweep (twice as many as it left, and
// at least kPassingSweepMinimum), or enough rows of passing holders went (NotePassingRowsGone:
// an eighth of the texts it left, and at least kPassingSweepMinimum), that a sweep pays for its
// walk over the holders.
bool PassingSweepDue();
inline constexpr int64_t kPassingSweepMinimum = 4096;
// Counts rows of passing holders deleted (a tab or a session gone): the texts only they held wait
// for the next sweep, which is due once many went.
void NotePassingRowsGone(int64_t rows);
// Frees every passing text that no cell of a live passing holder holds; returns how many.
int64_t SweepPassingStrings();

}  // namespace kovra
