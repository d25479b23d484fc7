// The one reader of non-negative integers from texts (question parameters, table cells,
// arguments), and the test that tells the text "0" from a text that is no number.
#pragma once
#include <cstdint>

#include "runtime/astr.h"

namespace kovra {

// The non-negative integer written in the text, 0 for a text that is no such number.
// A text longer than 3 characters loses its U+00A0 digit-group separators first. Then leading
// blanks, an optional "+", and decimal digits to the end of the text, or hexadecimal digits after
// "$", "x" or "0x" (either case). A trailing blank, a "-" or any other character gives 0.
// The result always stays in the integer range: a number of 2^63 or more reads as 2^63 - 1.
int64_t StrToNumber(AStrView text);
// "" is false and "0" true; any other text is true exactly when StrToNumber gives a number
// other than 0 (so "00" and "abc" are false).
bool IsNumberString(AStrView text);

}  // namespace kovra
