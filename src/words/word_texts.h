// Word texts: Arrays of word ids of one analyser's dictionary whose texts, joined, give a text
// back. Their texts and lines, the ids of a name list, the replacing of a row's text (which
// remakes its clean code), copies of ranges, the search of a text by row names, and small scans
// of word arrays and string lists.
#pragma once
#include <cstdint>

#include "runtime/astr.h"
#include "runtime/string_list.h"
#include "runtime/value_array.h"
#include "runtime/value_tree.h"

namespace kovra {

class ClassRMT;

// The texts of the ids from start to end (0-based, inclusive) joined; start and end both 0 mean
// the whole Array, end < start gives "". Spaced: a blank goes between two ids that are both above
// 37 (words, digits and the tokens from ">=" on), and every id must be a dictionary id. Not
// spaced: ids of 0 and below are skipped. An id above the dictionary, or a range outside the
// Array, raises the value array's index error. A null Array gives "".
AStr WordsToText(const ClassRMT& analyser, const Array* words, int64_t start, int64_t end, bool spaced);
// Appends the unspaced text of the whole Array to the list as one item; returns -1.
int64_t AppendWordsAsLine(const ClassRMT& analyser, const Array* words, StringList& lines);
// The unspaced text of the Array followed by one line break; "" for a null Array.
AStr WordsToString(const ClassRMT& analyser, const Array* words);
// A new Array (the caller owns it) of the ids of the names of a list separated by "," or ";",
// in order; empty names are skipped and names are not trimmed.
Array* WordIdsFromList(ClassRMT& analyser, AStrView list);
// Tokenises the text; when its ids differ from the row's TextWords, puts them there and remakes
// the row's clean code, and answers true. A row without a TextWords Array gets one.
bool ReplaceTextWords(ClassRMT& analyser, ValueTreeRow* row, AStrView text);
// Appends source[start..end] to target (everything when start and end are both -1; sorted
// insertion when target is sorted); returns minus the number of ids added. A null source adds
// nothing; a range outside the source raises the value array's index error.
int64_t AppendWordIds(Array* target, const Array* source, int64_t start, int64_t end);
// The TextWords found by names over up to three levels of rows (empty names end the path
// early); null when nothing is found.
Array* FindTextWordsByPath(const ValueTreeRow* tree, AStrView name1, AStrView name2, AStrView name3);
// The place where an edited text of a row would be saved: does nothing and answers 0.
int64_t SaveRowContent(ValueTreeRow* row, AStrView text);

// The first position from start whose id is no blank or tab (nor line break when
// alsoLineBreaks); count - 1 when there is none.
int64_t SkipBlankWordsForward(const Array* words, int64_t start, bool alsoLineBreaks);
// The same walking down from position from; 0 when there is none.
int64_t SkipBlankWordsBackward(const Array* words, int64_t from, bool alsoLineBreaks);
// True when pattern stands in words so that pattern's first occurrence of id lies at position.
// A pattern that is id alone always matches; false when id is not in the pattern or the pattern
// would reach outside words.
bool MatchWordsAt(const Array* words, const Array* pattern, int64_t id, int64_t position);
// The first odd position (1, 3, 5, ...) holding the value; -1 when none or for a null Array.
int64_t FindPairByValue(const Array* pairs, int64_t value);
// The position of the first pair (positions 2k, 2k + 1) equal to (key, value); -1 when none,
// for a null Array or one of fewer than 2 ids.
int64_t FindPair(const Array* pairs, int64_t key, int64_t value);
// Appends prefix + line for every line of source to target; returns the number of lines.
int64_t AddPrefixedLines(StringList& target, const StringList& source, AStrView prefix);

}  // namespace kovra
