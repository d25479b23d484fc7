// Small text operations shared by the whole program: cutting texts at separators, splitting
// texts into string lists, the host and path parts of web addresses, and two number operations.
// Every one is a pure function of its arguments. Positions are 1-based; searches are exact and
// case-sensitive, and an empty search text is never found.
#pragma once
#include <vector>

#include "runtime/astr.h"
#include "runtime/values.h"

namespace kovra {

// Text pieces.

// Every occurrence of oldPart replaced by newPart; inserted text is never searched again, so
// replacing "a" by "aa" ends. An empty oldPart changes nothing.
AStr ReplaceAll(AStrView text, AStrView oldPart, AStrView newPart);
// The part before the first occurrence of the separator; empty when it does not occur.
AStr TextBefore(AStrView text, AStrView separator);
// The part after the first occurrence of the separator; the whole text when it does not occur.
AStr TextAfter(AStrView text, AStrView separator);
AStr TextBeforeEquals(AStrView text);
AStr TextAfterEquals(AStrView text);
// The same as TextBefore.
AStr LeftOfSeparator(AStrView text, AStrView separator);
// The part after the first occurrence of the separator; empty when it does not occur.
AStr RightOfSeparator(AStrView text, AStrView separator);
// Splits at the first "=": returns the name before it and puts the rest into value. Both are
// empty when there is no "=" or the text begins with it.
AStr SplitNameValue(AStrView text, AStr& value);
// Like SplitNameValue, but a text without "=" is split at its first "." instead.
AStr SplitKeyValue(AStrView text, AStr& value);
// The text between the first opening and the first closing marker, both searched from the
// start; empty when either is missing or the closing one does not stand after the opening one.
AStr TextBetween(AStrView text, AStrView opening, AStrView closing);
bool TextContains(AStrView text, AStrView part);
// True when the first character is A-Z, a-z or U+0410..U+044F. An empty text raises an
// Exception, as reading a character past the end does.
bool StartsWithLetter(AStrView text);
// "https://", "http://" or "www." (case-sensitive), an optional "www." after the scheme, and
// the host up to the next "/"; empty for any other address.
AStr UrlHostPart(AStrView address);
// The address after UrlHostPart; the whole address when that is empty.
AStr UrlPathPart(AStrView address);

// Lists from texts: each clears the list, fills it and returns the number of its lines.

// Splits at every character found in delimiters; empty parts are dropped. An empty delimiter
// set gives the whole (non-empty) text as one line.
int SplitToList(AStrView text, AStrView delimiters, std::vector<AStr>& list);
// The same, but every empty part stays, a trailing one included ("a,,b," gives a, "", b, "";
// the empty text gives one empty line).
int SplitToListKeepEmpty(AStrView text, AStrView delimiters, std::vector<AStr>& list);
// Splits only at delimiters outside quotes. quotes: opening and closing character (one character
// is both; empty turns quoting off). Different opening and closing characters nest. Empty parts
// between delimiters stay, an empty last part does not; quote characters stay in the parts.
int SplitToListQuoted(AStrView text, AStrView delimiters, AStrView quotes, std::vector<AStr>& list);

// Numbers.

// " (" + the digit-grouped integer + ")"; 0 gives the empty text.
AStr NumberInParentheses2(int64_t value);
// The value rounded to digits decimal places (digits kept within -20..20), an exact half going
// to the even neighbour. Decimals round exactly; a string is read as a number (a comma counts as
// the decimal point; a text that is no number raises ConversionError). The result is an integer
// when whole, a decimal when exact at 8 places, else the number's text as a string. Integers
// round to a multiple of 10^-digits for negative digits and are unchanged otherwise; 0 and any
// other kind of value give 0.
Type64 RoundType64(Type64 value, int digits);

}  // namespace kovra
