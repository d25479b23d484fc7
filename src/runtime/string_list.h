// The string list of the runtime: an ordered list of texts that keeps duplicates, with the
// case-insensitive lookup, the checked access and the CR LF text form its users need.
// ArrayStrings, TextDocument and ValueList hold their lines in it.
#pragma once
#include <cstdint>
#include <vector>

#include "runtime/astr.h"
#include "runtime/case_mapping.h"

namespace kovra {

using StringList = std::vector<AStr>;

// The index error of a string list: "List index out of bounds (N)".
[[noreturn]] void ThrowListIndexError(int64_t index);

// Checked access: an index outside 0..count-1 (0..count for the insertion) raises the index error.
const AStr& StringListGet(const StringList& list, int64_t index);
void StringListSet(StringList& list, int64_t index, AStrView text);
void StringListInsert(StringList& list, int64_t index, AStrView text);
void StringListDelete(StringList& list, int64_t index);

// Index of the first line equal to the text ignoring case; -1 when there is none.
int64_t StringListIndexOf(const StringList& list, AStrView text);

// The whole text of the list: every line followed by CR LF ("" for an empty list).
AStr StringListText(const StringList& list);
// Replaces the lines by the lines of a whole text: a line ends at CR LF, a lone CR or a lone LF;
// a line break at the very end starts no further line ("" gives no line).
void SetStringListText(StringList& list, AStrView text);
// The lines joined with the separator, none before the first or after the last; only the first
// count lines when count is given.
AStr JoinStrings(const StringList& list, AStrView separator, size_t count = SIZE_MAX);

// Cuts a text at every character of the separator set. An empty text gives no part, an empty
// set gives the whole text as the one part. With keepEmpty on, k separators give k + 1 parts;
// off, only the non-empty parts are kept. Parts are not trimmed.
StringList SplitAtChars(AStrView text, AStrView separators, bool keepEmpty);

}  // namespace kovra
