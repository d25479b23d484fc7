// Text forms of values, moments, numbers, the three-way comparison and the type of a value.
#include "runtime/values.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "runtime/exception.h"
#include "runtime/passing_strings.h"
#include "runtime/tints64.h"
#include "runtime/unique_strings.h"

namespace kovra {

// Converts the 64-bit tagged values to and from text, moments and doubles, and compares them. Text
// comes in through TextToValue, which picks a moment, a UUID or a plain string by shape alone.
// Type64ToStr goes the other way and branches on the tag. Moments pass through DateTimeParts in
// both directions, so texts, TDateTime values and stored seconds share one path. The separator,
// pattern and UUID table below are process-wide state that these conversions read on each call.
int DigitGroupSeparator = 0;
AStr MomentFormat = u"yyyy-mm-dd hh:mm:ss";
// Must point to a table before a UUID-shaped text is converted, because the lookup reads its count
// at once. Each UUID takes two neighbouring entries.
TInts64* UuidTable = nullptr;

namespace {

// Turns an unknown string number into empty text, so callers need no null check.
AStr InternedOrEmpty(int64_t number) {
  const AStr* text = InternedText(number);
  return text ? *text : AStr();
}

AStr ZeroPad(int64_t value, int width) {
  AStr digits = IntToAStr(value);
  if (static_cast<int>(digits.size()) < width) digits.insert(0, width - digits.size(), u'0');
  return digits;
}

// Splits the scaled payload into whole part and fraction. 150000000 gives 1 and 50000000, hence
// "1.5".
AStr DecimalText(Type64 value) {
  const int64_t scaled = static_cast<int64_t>(PayloadOf(value));
  AStr text = IntToAStr(scaled / kDecimalScale);
  int64_t fraction = scaled % kDecimalScale;
  if (fraction == 0) return text;
  // The fraction needs its leading zeros back before trailing ones are cut: a fraction of 5000000
  // becomes "05000000", then "05". Without the padding, 1.05 would print as 1.5.
  AStr digits = ZeroPad(fraction, 8);
  while (!digits.empty() && digits.back() == u'0') digits.pop_back();
  return text + u"." + digits;
}

// The payload is the index of the first word; the second word follows it. The two hexadecimal
// halves are joined and cut into groups of 8, 4, 4, 4 and 12 digits.
AStr UuidText(Type64 value) {
  const int64_t k = static_cast<int64_t>(PayloadOf(value));
  if (UuidTable == nullptr || k >= UuidTable->count) return AStr();
  const AStr hex = UuidTable->GetH(k) + UuidTable->GetH(k + 1);
  return hex.substr(0, 8) + u"-" + hex.substr(8, 4) + u"-" + hex.substr(12, 4) + u"-" +
         hex.substr(16, 4) + u"-" + hex.substr(20, 12);
}

int HexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// Reads a group of hexadecimal digits as an unsigned 32-bit number; raises the integer error.
uint64_t ReadHexGroup(AStrView digits) {
  // Eight digits fill 32 bits, so callers pass at most eight at a time.
  uint64_t n = 0;
  for (char16_t c : digits) {
    int d = HexDigit(c);
    if (d < 0) ThrowNotInteger(digits);
    n = (n << 4) | static_cast<uint64_t>(d);
  }
  return n;
}

// The UUID of a text in UuidTable: its value, or -1 when the table lacks it (first and second
// then hold its two words).
Type64 FindUuidOfText(AStrView t, int64_t& first, int64_t& second) {
  // Expects the 36-character form, with dashes at indexes 8, 13, 18 and 23, which callers check
  // first. The last group of 12 digits is split: 4 go to c and 8 to d. Upper and lower case digits
  // give the same words, so both spellings find the same entry.
  const uint64_t a = ReadHexGroup(t.substr(0, 8));
  const uint64_t b = ReadHexGroup(AStr(t.substr(9, 4)) + AStr(t.substr(14, 4)));
  const uint64_t c = ReadHexGroup(AStr(t.substr(19, 4)) + AStr(t.substr(24, 4)));
  const uint64_t d = ReadHexGroup(t.substr(28, 8));
  first = static_cast<int64_t>((a << 32) | b);
  second = static_cast<int64_t>((c << 32) | d);
  // Linear search in steps of two, since a pair starts at an even index.
  for (int64_t k = 0; k + 1 < UuidTable->count; k += 2) {
    if (UuidTable->items[k] == first && UuidTable->items[k + 1] == second) {
      return static_cast<Type64>(kTagUuid | static_cast<uint64_t>(k));
    }
  }
  // No UUID value can equal -1, because that word carries the negative integer tag.
  return -1;
}

Type64 UuidFromText(AStrView t) {
  int64_t first = 0;
  int64_t second = 0;
  const Type64 found = FindUuidOfText(t, first, second);
  if (found != -1) return found;
  // The first word must be added before the second: the value keeps the index of the first, and
  // both readers expect its partner right after it.
  const int64_t k = UuidTable->Add(first);
  UuidTable->Add(second);
  return static_cast<Type64>(kTagUuid | static_cast<uint64_t>(k));
}

[[noreturn]] void ThrowBadMoment(AStrView text) {
  throw ConversionError(u"Error in TInts64::StrToMoment\n'" + AStr(text) +
                        u"' is not a valid TDateTime value.");
}

// An optionally signed decimal integer, or false.
bool ReadInt(AStrView s, int& out) {
  size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) negative = s[i++] == u'-';
  if (i == s.size()) return false;
  int64_t n = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < u'0' || s[i] > u'9') return false;
    n = n * 10 + (s[i] - u'0');
    // Checked after each digit, so n stays far inside 64 bits and the result fits an int however
    // long the text is.
    if (n > 1000000000) return false;
  }
  out = static_cast<int>(negative ? -n : n);
  return true;
}

// Reads the part at 1-based positions [from, from+len) when the text is long enough.
void ReadPart(AStrView text, size_t from, size_t len, int& part, AStrView whole) {
  // A text that ends before this part leaves the part at its default, which lets "2024-03-15" pass
  // without a time. A part that is present but not numeric raises the error with the whole text.
  if (text.size() < from + len - 1) return;
  if (!ReadInt(text.substr(from - 1, len), part)) ThrowBadMoment(whole);
}

std::vector<AStr> SplitOn(AStrView s, char16_t sep) {
  std::vector<AStr> parts;
  size_t start = 0;
  // Runs one step past the end to emit the last piece. Empty pieces are kept, so "1..2024" gives
  // three parts and the empty one then fails in ReadInt.
  for (size_t i = 0; i <= s.size(); ++i) {
    if (i == s.size() || s[i] == sep) {
      parts.emplace_back(s.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

// The fixed regional form of long or dotted texts: "dd.MM.yyyy[ HH:mm[:ss]]".
DateTimeParts ReadRegionalMoment(AStrView text) {
  DateTimeParts p;
  AStrView trimmed = text;
  while (!trimmed.empty() && trimmed.front() == u' ') trimmed.remove_prefix(1);
  while (!trimmed.empty() && trimmed.back() == u' ') trimmed.remove_suffix(1);
  const size_t blank = trimmed.find(u' ');
  // When there is no blank, substr takes the rest of the text, so a date alone is accepted.
  const auto date = SplitOn(trimmed.substr(0, blank), u'.');
  if (date.size() != 3 || !ReadInt(date[0], p.day) || !ReadInt(date[1], p.month) ||
      !ReadInt(date[2], p.year)) {
    ThrowBadMoment(text);
  }
  // The length of the written year decides, not its value: "49" becomes 2049 and "50" becomes
  // 1950, while "0049" stays 49.
  if (date[2].size() <= 2) p.year += p.year < 50 ? 2000 : 1900;
  if (blank != AStrView::npos) {
    const auto time = SplitOn(trimmed.substr(blank + 1), u':');
    if (time.size() < 2 || time.size() > 3 || !ReadInt(time[0], p.hour) ||
        !ReadInt(time[1], p.minute) || (time.size() == 3 && !ReadInt(time[2], p.second))) {
      ThrowBadMoment(text);
    }
  }
  return p;
}

AStr FormatDouble15(double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof(buffer), "%.15g", value);
  std::string s(buffer);
  // Exponents are written as the platform's general format writes them: "1E20", "1E-5".
  auto e = s.find('e');
  if (e != std::string::npos) {
    std::string mantissa = s.substr(0, e);
    std::string exponent = s.substr(e + 1);
    bool negative = exponent[0] == '-';
    // Drops the plus sign and leading zeros of the exponent: "1e+20" becomes "1E20" and "1e-05"
    // becomes "1E-5". The minus sign was noted beforehand and is put back.
    size_t digits = exponent.find_first_not_of("+-0");
    exponent = digits == std::string::npos ? "0" : exponent.substr(digits);
    s = mantissa + "E" + (negative ? "-" : "") + exponent;
  }
  return AsciiToAStr(s);
}

}  // namespace

AStr FormatIntGrouped(int64_t value) {
  AStr digits = IntToAStr(value);
  if (value < 1000 || DigitGroupSeparator == 0) return digits;
  AStr out;
  const size_t n = digits.size();
  for (size_t i = 0; i < n; ++i) {
    // Counts the digits still to come, so groups align from the right: with seven digits the
    // separator goes in before indexes 1 and 4, as in 1,234,567.
    if (i > 0 && (n - i) % 3 == 0) out.push_back(static_cast<char16_t>(DigitGroupSeparator));
    out.push_back(digits[i]);
  }
  return out;
}

AStr FormatMomentParts(const DateTimeParts& p) { return FormatMomentPattern(p, MomentFormat); }

// Scans left to right, replacing known tokens and copying other characters as they are. "mm" means
// the month until the first "hh" and minutes from then on, so a date placed after the time would
// show minutes for "mm"; "nn" means minutes in either place.
AStr FormatMomentPattern(const DateTimeParts& p, AStrView f) {
  AStr out;
  bool afterHour = false;
  for (size_t i = 0; i < f.size();) {
    auto at = [&](AStrView token) { return f.substr(i).starts_with(token); };
    if (at(u"yyyy")) {
      out += ZeroPad(p.year, 4), i += 4;
    } else if (at(u"mm")) {
      out += ZeroPad(afterHour ? p.minute : p.month, 2), i += 2;
    } else if (at(u"nn")) {
      out += ZeroPad(p.minute, 2), i += 2;
    } else if (at(u"dd")) {
      out += ZeroPad(p.day, 2), i += 2;
    } else if (at(u"hh")) {
      out += ZeroPad(p.hour, 2), i += 2, afterHour = true;
    } else if (at(u"ss")) {
      out += ZeroPad(p.second, 2), i += 2;
    } else {
      out.push_back(f[i++]);
    }
  }
  return out;
}

AStr MomentToStr(Type64 moment) { return FormatMomentParts(MomentToParts(moment)); }

// Integers are handled before the switch because their top bits are part of the number, not one
// fixed tag. Zero doubles as Undefined and gives empty text, not "0". An object shows the name of
// its kind, since kinds equal string numbers.
AStr Type64ToStr(Type64 value) {
  if (value == 0) return AStr();
  if (IsInteger(value)) return FormatIntGrouped(value);
  switch (TagOf(value)) {
    case kTagString:
    case kTagString2:
      return InternedOrEmpty(StringNumberOf(value));
    case kTagObject: {
      const int64_t kind = ObjectKindOf(value);
      return kind == 0 ? AStr() : InternedOrEmpty(kind);
    }
    case kTagMoment:
      return MomentToStr(value);
    case kTagDecimal:
      return DecimalText(value);
    case kTagType:
      return InternedOrEmpty(StringNumberOf(value));
    case kTagUuid:
      return UuidText(value);
    default:
      return AStr();
  }
}

namespace {
// The text-to-value rule with the interning of plain texts given.
Type64 TextToValue(AStrView text, int64_t (*intern)(AStrView)) {
  if (text.empty()) return EmptyString;
  if (text.size() == 19 && text[4] == u'-' && text[7] == u'-' && text[10] == u' ' &&
      text[13] == u':' && text[16] == u':') {
    return StrToMoment(text);
  }
  if (text.size() == 36 && text[8] == u'-' && text[13] == u'-' && text[18] == u'-' &&
      text[23] == u'-') {
    return UuidFromText(text);
  }
  return StringValue(intern(text));
}
}  // namespace

Type64 StrToType64(AStrView text) { return TextToValue(text, InternString); }

Type64 StrToPassingType64(AStrView text) { return TextToValue(text, InternPassingString); }

// The shape tests must stay the same as in TextToValue, or a lookup would miss values that were
// stored through it. When the result is false, value holds no usable value: -1 for a UUID, the
// empty string for a plain text.
bool FindExistingValue(AStrView text, Type64& value) {
  if (text.empty()) {
    value = EmptyString;
    return true;
  }
  if (text.size() == 19 && text[4] == u'-' && text[7] == u'-' && text[10] == u' ' &&
      text[13] == u':' && text[16] == u':') {
    value = StrToMoment(text);
    return true;
  }
  if (text.size() == 36 && text[8] == u'-' && text[13] == u'-' && text[18] == u'-' &&
      text[23] == u'-') {
    int64_t first = 0;
    int64_t second = 0;
    value = FindUuidOfText(text, first, second);
    return value != -1;
  }
  // Number 0 belongs to the empty string, handled above, so here it can only mean not found.
  const int64_t number = FindInternedNumber(text);
  value = StringValue(number);
  return number != 0;
}

Type64 StrToMoment(AStrView text) {
  if (text.empty()) return EmptyMoment;
  DateTimeParts p;
  // Parts are read by position, and the separators themselves are not compared. A dash or a bare
  // four-digit year selects the layout with gaps; up to 14 characters without a dot are read as
  // packed digits, so "20240315" is 15 March 2024; the rest is regional.
  const bool separated = text.find(u'-') != AStrView::npos || text.size() == 4;
  if (separated) {
    ReadPart(text, 1, 4, p.year, text);
    ReadPart(text, 6, 2, p.month, text);
    ReadPart(text, 9, 2, p.day, text);
    ReadPart(text, 12, 2, p.hour, text);
    ReadPart(text, 15, 2, p.minute, text);
    ReadPart(text, 18, 2, p.second, text);
  } else if (text.size() <= 14 && text.find(u'.') == AStrView::npos) {
    ReadPart(text, 1, 4, p.year, text);
    ReadPart(text, 5, 2, p.month, text);
    ReadPart(text, 7, 2, p.day, text);
    ReadPart(text, 9, 2, p.hour, text);
    ReadPart(text, 11, 2, p.minute, text);
    ReadPart(text, 13, 2, p.second, text);
  } else {
    p = ReadRegionalMoment(text);
  }
  // The readers accept any number, such as month 13, so the combined parts are checked before they
  // are turned into seconds.
  if (!IsValidDateTime(p)) ThrowBadMoment(text);
  return PartsToMoment(p);
}

Type64 PartsToMoment(const DateTimeParts& parts) { return MomentValue(PartsToSeconds(parts)); }

DateTimeParts MomentToParts(Type64 moment) { return SecondsToParts(MomentSeconds(moment)); }

Type64 CurrentMoment() { return PartsToMoment(LocalNow()); }

Type64 DateTimeToMoment(TDateTime value) { return PartsToMoment(DateTimeToParts(value)); }

TDateTime MomentToDateTime(Type64 moment) { return PartsToDateTime(MomentToParts(moment)); }

// Both limits are tested before the cast, because converting an out-of-range floating value to an
// integer is undefined. Below -2^60 the top bits would no longer be the negative integer tag.
int64_t ClampToIntegerRange(long double value) {
  if (value >= 9223372036854775807.0L) return kMaxInteger;
  if (value <= static_cast<long double>(kMinInteger)) return kMinInteger;
  return static_cast<int64_t>(value);
}

// Tries the forms in order: integer, decimal, then interned text. Thus 2.0 becomes the integer 2,
// 1.5 the decimal 150000000, and -1.5 the string "-1.5", because decimals hold no negative
// numbers.
Type64 DoubleToType64(double value) {
  if (value == 0) return 0;
  if (std::isfinite(value) && std::trunc(value) == value) {
    // A whole number outside the integer range would carry another tag: keep it in range.
    return ClampToIntegerRange(value);
  }
  if (std::isfinite(value) && value > 0) {
    const double scaled = std::trunc(value * kDecimalScale);
    // The limit is 2^60, the size of the payload; a larger number would spill into the tag.
    // Dividing back must return the same double, so 1/3 fails here and is kept as text with 15
    // digits.
    if (scaled < 1152921504606846976.0 && scaled / kDecimalScale == value) {
      return static_cast<Type64>(kTagDecimal | static_cast<uint64_t>(scaled));
    }
  }
  return StringValue(InternString(FormatDouble15(value)));
}

double Type64ToDouble(Type64 value) {
  if (value == 0) return 0;
  if (IsInteger(value)) return static_cast<double>(value);
  switch (TagOf(value)) {
    case kTagDecimal:
      return static_cast<double>(PayloadOf(value)) / kDecimalScale;
    case kTagMoment:
      return static_cast<double>(MomentSeconds(value));
    case kTagString: {
      const AStr* text = InternedText(StringNumberOf(value));
      if (text == nullptr) return 0;
      std::string s = AStrToUtf8(*text);
      for (char& c : s) {
        // Accepts a decimal comma as well as a point, so "1,5" reads as 1.5.
        if (c == ',') c = '.';
      }
      size_t b = s.find_first_not_of(' '), e = s.find_last_not_of(' ');
      if (b == std::string::npos) ThrowNotFloat(*text);
      s = s.substr(b, e - b + 1);
      // strtod also accepts words such as "inf" and "nan" and hexadecimal forms; this character
      // check rejects them first.
      if (s.find_first_not_of("0123456789+-.eE") != std::string::npos) ThrowNotFloat(*text);
      char* end = nullptr;
      const double d = std::strtod(s.c_str(), &end);
      // Catches texts made of permitted characters that are not one number, such as "1-2", where
      // strtod stops early.
      if (end == s.c_str() || *end != '\0') ThrowNotFloat(*text);
      return d;
    }
    default:
      return 0;
  }
}

int CompareType64(Type64 a, Type64 b) {
  // One string or UUID is enough to compare both sides as text, so integer 10 sorts before the
  // string "9". Integer texts include the digit separator, so that setting can affect the order.
  if (IsStringValue(a) || IsStringValue(b) || IsUuidValue(a) || IsUuidValue(b)) {
    const int c = Type64ToStr(a).compare(Type64ToStr(b));
    return c > 0 ? 1 : (c < 0 ? -1 : 0);
  }
  // Within one tag the signed word order matches the order of the payloads. Between different tags
  // the top bits decide, so a moment sorts below a non-negative integer.
  return a > b ? 1 : (a < b ? -1 : 0);
}

// Zero counts as a number here, although it is also Undefined. UUIDs report the string type.
Type64 TypeOfTag(Type64 value) {
  if (IsInteger(value) || IsDecimalValue(value)) return TypeValue(NumNumber);
  switch (TagOf(value)) {
    case kTagString:
    case kTagString2:
    case kTagUuid:
      return TypeValue(NumString);
    case kTagObject:
      return TypeValue(NumObject);
    case kTagMoment:
      return TypeValue(NumMoment);
    default:
      return TypeValue(NumType);
  }
}

// Masks off tag and kind to leave the 48-bit address. Values that are not objects give null.
void* Type64ToObject(Type64 value) {
  if (value == 0 || !IsObjectValue(value)) return nullptr;
  return reinterpret_cast<void*>(static_cast<uint64_t>(value) & kObjectAddressMask);
}

// Leaves the kind bits at 0, so Type64ToStr gives empty text for the result. The address must fit
// in 48 bits, as higher bits would land in the kind or the tag.
Type64 TagObjectPointer(const void* address) {
  if (address == nullptr) return 0;
  return static_cast<Type64>(kTagObject | reinterpret_cast<uint64_t>(address));
}

AStr Hex16(uint64_t word) {
  static const char kDigits[] = "0123456789abcdef";
  AStr out(16, u'0');
  // Fills from the right, taking the lowest four bits each time, so unused places keep their
  // zeros.
  for (int i = 15; i >= 0; --i, word >>= 4) out[static_cast<size_t>(i)] = kDigits[word & 0xF];
  return out;
}

// For 0x1A2B the result is "0000 0000 0000 1A2B".
AStr Int64ToHexGroups(uint64_t word) {
  AStr hex = Hex16(word);
  for (auto& c : hex) {
    if (c >= u'a') c = static_cast<char16_t>(c - u'a' + u'A');
  }
  return hex.substr(0, 4) + u" " + hex.substr(4, 4) + u" " + hex.substr(8, 4) + u" " + hex.substr(12, 4);
}

AStr IntToStrZeroPad(int64_t value, int width) { return ZeroPad(value, width); }

}  // namespace kovra
