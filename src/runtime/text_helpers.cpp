// Text pieces, lists from texts, web-address parts and the two number operations.
#include "runtime/text_helpers.h"

#include <algorithm>
#include <cmath>

#include "runtime/exception.h"

namespace kovra {

namespace {

// Cuts texts at separators, splits them into lists and rounds numbers. The cutting functions share
// Find, which turns an empty separator into "not found", and SplitAt, which divides a text at a
// position its caller has found. Both plain list splitters run SplitWalk and differ in whether
// empty parts stay, while the quoted one walks the text itself. RoundType64 picks the arithmetic
// by the kind of value: 128-bit integers for integers and decimals, long double for strings.
constexpr size_t npos = AStrView::npos;

// Position (0-based) of the first occurrence of part, npos when absent or part is empty.
size_t Find(AStrView text, AStrView part) { return part.empty() ? npos : text.find(part); }

// An empty set contains no character, so with no delimiters the text is never cut.
bool IsDelimiter(char16_t c, AStrView delimiters) { return delimiters.find(c) != npos; }

// Splits text at the first occurrence of separator; both empty when it does not occur or
// begins the text.
AStr SplitAt(AStrView text, size_t at, size_t length, AStr& value) {
  // Position 0 means an empty name, which is treated like a missing separator: "=x" gives an empty
  // name and an empty value, not "x".
  if (at == npos || at == 0) {
    value.clear();
    return AStr();
  }
  value = AStr(text.substr(at + length));
  return AStr(text.substr(0, at));
}

}  // namespace

AStr ReplaceAll(AStrView text, AStrView oldPart, AStrView newPart) {
  AStr out(text);
  // An empty part would be found at every position, so the loop below would never end.
  if (oldPart.empty()) return out;
  size_t at = out.find(oldPart);
  while (at != npos) {
    out.replace(at, oldPart.size(), newPart);
    // The search resumes behind the inserted text. Replacing "aa" by "a" in "aaa" therefore gives
    // "aa": the new "a" is not joined with the one after it.
    at = out.find(oldPart, at + newPart.size());
  }
  return out;
}

AStr TextBefore(AStrView text, AStrView separator) {
  const size_t at = Find(text, separator);
  return at == npos ? AStr() : AStr(text.substr(0, at));
}

AStr TextAfter(AStrView text, AStrView separator) {
  const size_t at = Find(text, separator);
  return at == npos ? AStr(text) : AStr(text.substr(at + separator.size()));
}

AStr TextBeforeEquals(AStrView text) { return TextBefore(text, u"="); }

AStr TextAfterEquals(AStrView text) { return TextAfter(text, u"="); }

AStr LeftOfSeparator(AStrView text, AStrView separator) { return TextBefore(text, separator); }

AStr RightOfSeparator(AStrView text, AStrView separator) {
  const size_t at = Find(text, separator);
  return at == npos ? AStr() : AStr(text.substr(at + separator.size()));
}

AStr SplitNameValue(AStrView text, AStr& value) { return SplitAt(text, text.find(u'='), 1, value); }

AStr SplitKeyValue(AStrView text, AStr& value) {
  size_t at = text.find(u'=');
  // The point is tried when no "=" exists at all: "a.b" gives "a" and "b", "a.b=c" gives "a.b" and
  // "c", and "=a.b" gives two empty texts.
  if (at == npos) at = text.find(u'.');
  return SplitAt(text, at, 1, value);
}

AStr TextBetween(AStrView text, AStrView opening, AStrView closing) {
  const size_t open = Find(text, opening);
  const size_t close = Find(text, closing);
  if (open == npos || close == npos) return AStr();
  const size_t start = open + opening.size();
  // Covers a closing marker that stands before or overlaps the opening one, and an empty middle.
  // Without it the unsigned subtraction below would wrap around.
  if (close <= start) return AStr();
  return AStr(text.substr(start, close - start));
}

bool TextContains(AStrView text, AStrView part) { return Find(text, part) != npos; }

bool StartsWithLetter(AStrView text) {
  if (text.empty()) throw Exception(u"Error in StartsWithLetter: index 1 is outside the empty text");
  const char16_t c = text[0];
  return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'\u0410' && c <= u'\u044F');
}

AStr UrlHostPart(AStrView address) {
  size_t prefix = 0;
  if (address.starts_with(u"https://")) {
    prefix = 8;
  } else if (address.starts_with(u"http://")) {
    prefix = 7;
  } else if (address.starts_with(u"www.")) {
    prefix = 4;
  } else {
    return AStr();
  }
  if (address.substr(prefix).starts_with(u"www.")) prefix += 4;
  // The search starts behind the prefix, otherwise the slashes of the scheme would end the host.
  // With no further slash the result is the whole address.
  const size_t slash = address.find(u'/', prefix);
  return AStr(address.substr(0, slash));
}

// The host part is an exact beginning of the address, so its length is the cut position, and the
// two parts joined give the address again.
AStr UrlPathPart(AStrView address) { return AStr(address.substr(UrlHostPart(address).size())); }

namespace {

// For ",a,,b" the parts are "", "a", "", "b" with keepEmpty and "a", "b" without it.
int SplitWalk(AStrView text, AStrView delimiters, std::vector<AStr>& list, bool keepEmpty) {
  list.clear();
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (!IsDelimiter(text[i], delimiters)) continue;
    if (keepEmpty || i > start) list.emplace_back(text.substr(start, i - start));
    start = i + 1;
  }
  // The last part has no delimiter behind it, so the loop does not add it. With keepEmpty it is
  // added even when empty, so an empty text gives one part.
  if (keepEmpty || text.size() > start) list.emplace_back(text.substr(start));
  return static_cast<int>(list.size());
}

}  // namespace

int SplitToList(AStrView text, AStrView delimiters, std::vector<AStr>& list) {
  return SplitWalk(text, delimiters, list, false);
}

int SplitToListKeepEmpty(AStrView text, AStrView delimiters, std::vector<AStr>& list) {
  return SplitWalk(text, delimiters, list, true);
}

int SplitToListQuoted(AStrView text, AStrView delimiters, AStrView quotes, std::vector<AStr>& list) {
  list.clear();
  if (text.empty()) return 0;
  if (delimiters.empty()) {
    list.emplace_back(text);
    return 1;
  }
  const bool quoting = !quotes.empty();
  const char16_t opening = quoting ? quotes[0] : 0;
  // A single quote character serves as both ends. It then toggles between inside and outside,
  // while two different characters count nesting levels.
  const char16_t closing = quotes.size() >= 2 ? quotes[1] : opening;
  int depth = 0;
  AStr part;
  for (char16_t c : text) {
    part.push_back(c);
    // Delimiters cut at depth 0 only: with "," and the quotes "()", the text "a(b,c),d" gives
    // "a(b,c)" and "d".
    if (depth == 0 && IsDelimiter(c, delimiters)) {
      part.pop_back();
      list.push_back(part);
      part.clear();
    }
    if (!quoting) continue;
    if (opening == closing) {
      if (c == opening) depth = depth == 0 ? 1 : 0;
    } else if (c == opening) {
      ++depth;
    } else if (c == closing) {
      --depth;
    }
  }
  if (!part.empty()) list.push_back(part);
  return static_cast<int>(list.size());
}

AStr NumberInParentheses2(int64_t value) {
  if (value == 0) return AStr();
  return u" (" + FormatIntGrouped(value) + u")";
}

namespace {

using Int128 = __int128;

// Int128 holds powers up to 10^38. The largest asked for here is 10^28, from 8 - digits with
// digits at -20.
Int128 Pow10(int n) {
  Int128 p = 1;
  while (n-- > 0) p *= 10;
  return p;
}

// n rounded to a multiple of unit, an exact half going to the even multiple.
Int128 RoundToMultiple(Int128 n, Int128 unit) {
  // Works on the magnitude so that both signs round alike: with unit 10, 25 gives 20, 35 gives 40
  // and -25 gives -20.
  const bool negative = n < 0;
  if (negative) n = -n;
  Int128 q = n / unit;
  const Int128 r = n % unit;
  if (2 * r > unit || (2 * r == unit && q % 2 != 0)) ++q;
  q *= unit;
  return negative ? -q : q;
}

// Rounding up can carry a value near the largest integer past it, so the result is held at the
// nearest limit.
int64_t ClampInt128(Int128 n) {
  if (n > kMaxInteger) return kMaxInteger;
  if (n < kMinInteger) return kMinInteger;
  return static_cast<int64_t>(n);
}

// A decimal's scaled payload rounded to digits places, made a value again.
Type64 RoundDecimal(Type64 value, int digits) {
  Int128 scaled = static_cast<Int128>(PayloadOf(value));
  // The payload counts units of the 8th decimal place, so 8 or more digits change nothing. For
  // 2.345 at 2 digits, 234500000 is rounded to a multiple of 1000000; the exact half goes to the
  // even 234, giving 2.34.
  if (digits < 8) scaled = RoundToMultiple(scaled, Pow10(8 - digits));
  // Tested before the decimal form so that a whole result becomes a plain integer.
  if (scaled % kDecimalScale == 0) return ClampInt128(scaled / kDecimalScale);
  if (scaled < (static_cast<Int128>(1) << 60)) return static_cast<Type64>(kTagDecimal | static_cast<uint64_t>(scaled));
  return DoubleToType64(static_cast<double>(scaled) / kDecimalScale);
}

// A number rounded to digits places on the nearest-even rule of the floating-point unit.
double RoundDouble(double x, int digits) {
  const long double scale = std::pow(10.0L, static_cast<long double>(std::abs(digits)));
  const long double y = static_cast<long double>(x);
  // Negative digits divide by a positive power instead of multiplying by a fraction such as 0.01,
  // which has no exact binary form. At -2 digits, 1234 becomes 12.34, then 12, then 1200.
  if (digits >= 0) return static_cast<double>(std::nearbyint(y * scale) / scale);
  return static_cast<double>(std::nearbyint(y / scale) * scale);
}

}  // namespace

Type64 RoundType64(Type64 value, int digits) {
  // The limits also keep the powers of ten within Int128.
  digits = std::clamp(digits, -20, 20);
  if (value == 0) return 0;
  if (IsInteger(value)) {
    if (digits >= 0) return value;
    // At -1 digits 15 becomes 20 and 14 becomes 10.
    return ClampInt128(RoundToMultiple(value, Pow10(-digits)));
  }
  if (IsDecimalValue(value)) return RoundDecimal(value, digits);
  if (IsStringValue(value)) {
    const double number = Type64ToDouble(StringValue(StringNumberOf(value)));
    return DoubleToType64(RoundDouble(number, digits));
  }
  return 0;
}

}  // namespace kovra
