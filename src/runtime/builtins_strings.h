// The string functions of the script language's built-in library (StrLen, Left, Mid, StrFind,
// StrReplace, ...), also the program's everyday toolkit for texts. All are pure functions.
// A character is one UTF-16 unit; positions count from 1 and 0 means "not found".
#pragma once
#include <cstdint>

#include "runtime/astr.h"

namespace kovra {

// Length. The integer form exists so that a number passed where a text is meant fails at run
// time instead of being converted: it always raises.
int StrLen(AStrView text);
int StrLen(int64_t value);

// Pieces. Counts of 0 or less give ""; counts past the end stop at the end.
AStr Left(AStrView text, int n);
AStr Right(AStrView text, int n);
// count units from position start; a start below 1 is taken as 1 with the count unchanged.
AStr Mid(AStrView text, int start, int count);

// Case, per UTF-16 unit and independent of the process locale.
AStr Lower(AStrView text);
AStr Upper(AStrView text);
// The first unit raised, all others lowered.
AStr TUpper(AStrView text);

// Blanks are U+0000..U+0020; the no-break space U+00A0 is not a blank.
AStr TrimAll(AStrView text);
AStr TrimL(AStrView text);
AStr TrimR(AStrView text);
bool IsBlankString(AStrView text);
bool IsFilledString(AStrView text);

// Searching. An empty sub is never found; an empty text holds nothing.
int Find(AStrView text, AStrView sub);
int Find(int64_t value, AStrView sub);    // always raises
int Find(int64_t value, int64_t sub);     // always raises
// direction: a truth value asking for the search from the end (low 8 bits not 0); that search
// is not provided and gives 0. A start of 2 or more finds the first occurrence at or after it.
int StrFind(AStrView text, AStrView sub, int direction, int start);
// Non-overlapping occurrences: "aaaa" holds "aa" twice.
int StrOccurrenceCount(AStrView text, AStrView sub);
// -1, 0 or 1 comparing both texts lower-cased, unit by unit.
int StrCompare(AStrView first, AStrView second);
// Case-sensitive; an empty prefix or suffix gives false.
bool StrStartsWith(AStrView text, AStrView prefix);
bool StrEndsWith(AStrView text, AStrView suffix);

// Every occurrence of from replaced by to; inserted text is never searched again.
AStr StrReplace(AStrView text, AStrView from, AStrView to);

// Lines end at CR LF, a lone CR or a lone LF; "" is one empty line.
int StrLineCount(AStrView text);
// Line n counted from 1, without its line end; "" outside 1..StrLineCount.
AStr StrGetLine(AStrView text, int n);

// A text of one unit: the low 16 bits of code (the whole UTF-16 range, Cyrillic included).
AStr Char(int code);
// The code of the unit at position i (from 1); raises the range error outside the text.
int CharCode(AStrView text, int i);
int FirstCharCode(AStrView text);

// Separators.
AStr StrBefore(AStrView text, AStrView sep);
AStr StrAfter(AStrView text, AStrView sep);
// The part after the last occurrence of sep that does not end the text: 'a/b/' gives "b/".
AStr StrAfterLast(AStrView text, AStrView sep);
// True when "," + item + "," occurs in "," + list + ","; exact, nothing trimmed.
bool IsInCommaList(AStrView item, AStrView list);

// A caption from an identifier: "CurrentDate" gives "Current date".
AStr PresentationFromName(AStrView name);
// Only the ",", "{" and "}" of the text, in order: the skeleton of a brace text.
AStr KeepBracesAndCommas(AStrView text);
// The text without every unit that occurs in chars.
AStr RemoveChars(AStrView text, AStrView chars);

// Numbers as text.
AStr IntToString(int64_t value);         // plain decimal
AStr IntToStringGrouped(int64_t value);  // with the digit-group separator (FormatIntGrouped)

AStr StringCopy(AStrView text);

}  // namespace kovra
