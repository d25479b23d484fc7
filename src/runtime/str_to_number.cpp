// Reading non-negative integers from texts, kept inside the integer range of values.
#include "runtime/str_to_number.h"

#include "runtime/values.h"

namespace kovra {

namespace {

int DigitValue(char16_t c, int base) {
  int d = -1;
  if (c >= u'0' && c <= u'9') d = c - u'0';
  else if (c >= u'a' && c <= u'f') d = c - u'a' + 10;
  else if (c >= u'A' && c <= u'F') d = c - u'A' + 10;
  return d < base ? d : -1;
}

// Digits in the given base to the end of the text; 0 when there are none or a character is no
// digit. Stops growing at the integer maximum, so any longer number reads as that maximum.
int64_t ReadDigits(AStrView digits, int base) {
  if (digits.empty()) return 0;
  uint64_t n = 0;
  constexpr auto kMax = static_cast<uint64_t>(kMaxInteger);
  for (char16_t c : digits) {
    const int d = DigitValue(c, base);
    if (d < 0) return 0;
    if (n > (kMax - static_cast<uint64_t>(d)) / static_cast<uint64_t>(base)) {
      n = kMax;
    } else {
      n = n * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
    }
  }
  return static_cast<int64_t>(n);
}

}  // namespace

int64_t StrToNumber(AStrView text) {
  AStr cleaned(text);
  if (cleaned.size() > 3) std::erase(cleaned, u'\u00A0');
  AStrView s = cleaned;
  while (!s.empty() && s.front() == u' ') s.remove_prefix(1);
  if (!s.empty() && s.front() == u'+') s.remove_prefix(1);
  if (s.starts_with(u'$') || s.starts_with(u'x') || s.starts_with(u'X')) return ReadDigits(s.substr(1), 16);
  if (s.starts_with(u"0x") || s.starts_with(u"0X")) return ReadDigits(s.substr(2), 16);
  return ReadDigits(s, 10);
}

bool IsNumberString(AStrView text) {
  if (text.empty()) return false;
  if (text == u"0") return true;
  return StrToNumber(text) != 0;
}

}  // namespace kovra
