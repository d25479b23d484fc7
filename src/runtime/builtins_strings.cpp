// The string functions of the built-in library: pieces, case, trimming, searching, replacing,
// lines, character codes and the small text helpers built on them.
#include "runtime/builtins_strings.h"

#include <vector>

#include "runtime/case_mapping.h"
#include "runtime/exception.h"
#include "runtime/values.h"

namespace kovra {

namespace {

bool IsBlank(char16_t c) { return c <= u' '; }

// The character access of a text out of its bounds.
[[noreturn]] void ThrowRangeError(int index) {
  throw Exception(u"Range check error: index " + IntToAStr(index));
}

// 0-based offset of the first occurrence of sub at or after from, or npos; "" is never found.
size_t FindFrom(AStrView text, AStrView sub, size_t from) {
  if (sub.empty() || text.empty()) return AStrView::npos;
  return text.find(sub, from);
}

// Cuts a text into lines: each runs to the next CR or LF; one CR and then one LF are skipped
// after it. A line end at the very end starts no further line; "" is one empty line.
std::vector<AStrView> CutLines(AStrView text) {
  std::vector<AStrView> lines;
  if (text.empty()) {
    lines.emplace_back();
    return lines;
  }
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = pos;
    while (end < text.size() && text[end] != u'\r' && text[end] != u'\n') ++end;
    lines.push_back(text.substr(pos, end - pos));
    pos = end;
    if (pos < text.size() && text[pos] == u'\r') ++pos;
    if (pos < text.size() && text[pos] == u'\n') ++pos;
  }
  return lines;
}

}  // namespace

int StrLen(AStrView text) { return static_cast<int>(text.size()); }

int StrLen(int64_t value) {
  throw Exception(u"Error enter in StrLen(const __int64) " + IntToAStr(value));
}

AStr Left(AStrView text, int n) {
  if (n <= 0) return AStr();
  return AStr(text.substr(0, static_cast<size_t>(n)));
}

AStr Right(AStrView text, int n) {
  if (n <= 0) return AStr();
  const size_t k = static_cast<size_t>(n);
  return k >= text.size() ? AStr(text) : AStr(text.substr(text.size() - k));
}

AStr Mid(AStrView text, int start, int count) {
  if (count <= 0) return AStr();
  if (start < 1) start = 1;
  const size_t from = static_cast<size_t>(start) - 1;
  if (from >= text.size()) return AStr();
  return AStr(text.substr(from, static_cast<size_t>(count)));
}

AStr Lower(AStrView text) {
  AStr out(text);
  for (auto& c : out) c = LowerUnit(c);
  return out;
}

AStr Upper(AStrView text) {
  AStr out(text);
  for (auto& c : out) c = UpperUnit(c);
  return out;
}

AStr TUpper(AStrView text) {
  AStr out = Lower(text);
  if (!out.empty()) out[0] = UpperUnit(text[0]);
  return out;
}

AStr TrimAll(AStrView text) { return TrimR(TrimL(text)); }

AStr TrimL(AStrView text) {
  size_t b = 0;
  while (b < text.size() && IsBlank(text[b])) ++b;
  return AStr(text.substr(b));
}

AStr TrimR(AStrView text) {
  size_t e = text.size();
  while (e > 0 && IsBlank(text[e - 1])) --e;
  return AStr(text.substr(0, e));
}

bool IsBlankString(AStrView text) {
  for (char16_t c : text) {
    if (!IsBlank(c)) return false;
  }
  return true;
}

bool IsFilledString(AStrView text) { return !text.empty(); }

int Find(AStrView text, AStrView sub) {
  const size_t at = FindFrom(text, sub, 0);
  return at == AStrView::npos ? 0 : static_cast<int>(at) + 1;
}

int Find(int64_t value, AStrView) {
  throw Exception(u"Error enter in Find(const __int64,const AStr) " + IntToAStr(value));
}

int Find(int64_t, int64_t) { throw Exception(u"Error index in Find(const __int64,const __int64)"); }

int StrFind(AStrView text, AStrView sub, int direction, int start) {
  if ((direction & 0xFF) != 0) return 0;
  if (start <= 1) return Find(text, sub);
  const size_t from = static_cast<size_t>(start) - 1;
  if (sub.empty() || from + sub.size() > text.size()) return 0;
  const size_t at = text.find(sub, from);
  return at == AStrView::npos ? 0 : static_cast<int>(at) + 1;
}

int StrOccurrenceCount(AStrView text, AStrView sub) {
  int count = 0;
  for (size_t at = FindFrom(text, sub, 0); at != AStrView::npos;
       at = FindFrom(text, sub, at + sub.size())) {
    ++count;
  }
  return count;
}

int StrCompare(AStrView first, AStrView second) {
  // std::u16string compares char16_t units as unsigned numbers.
  const int c = Lower(first).compare(Lower(second));
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

bool StrStartsWith(AStrView text, AStrView prefix) {
  return !prefix.empty() && text.starts_with(prefix);
}

bool StrEndsWith(AStrView text, AStrView suffix) {
  return !suffix.empty() && text.ends_with(suffix);
}

AStr StrReplace(AStrView text, AStrView from, AStrView to) {
  // Building the result in one pass is the same as editing in place and scanning only the part
  // after each inserted text: the scan always goes on in the rest of the original text.
  size_t at = FindFrom(text, from, 0);
  if (at == AStrView::npos) return AStr(text);
  AStr out;
  out.reserve(text.size());
  size_t done = 0;
  while (at != AStrView::npos) {
    out.append(text.substr(done, at - done));
    out.append(to);
    done = at + from.size();
    at = FindFrom(text, from, done);
  }
  out.append(text.substr(done));
  return out;
}

int StrLineCount(AStrView text) { return static_cast<int>(CutLines(text).size()); }

AStr StrGetLine(AStrView text, int n) {
  const auto lines = CutLines(text);
  if (n < 1 || static_cast<size_t>(n) > lines.size()) return AStr();
  return AStr(lines[static_cast<size_t>(n) - 1]);
}

AStr Char(int code) { return AStr(1, static_cast<char16_t>(code & 0xFFFF)); }

int CharCode(AStrView text, int i) {
  if (i < 1 || static_cast<size_t>(i) > text.size()) ThrowRangeError(i);
  return text[static_cast<size_t>(i) - 1];
}

int FirstCharCode(AStrView text) { return CharCode(text, 1); }

AStr StrBefore(AStrView text, AStrView sep) {
  const size_t at = FindFrom(text, sep, 0);
  return at == AStrView::npos ? AStr() : AStr(text.substr(0, at));
}

AStr StrAfter(AStrView text, AStrView sep) {
  const size_t at = FindFrom(text, sep, 0);
  return at == AStrView::npos ? AStr() : AStr(text.substr(at + sep.size()));
}

AStr StrAfterLast(AStrView text, AStrView sep) {
  // An empty separator is never found, as everywhere in this library.
  if (sep.empty() || text.size() <= sep.size()) return AStr();
  // The window that ends on the last unit is never tried: an occurrence ending the text is
  // passed over and the one before it taken.
  for (size_t w = text.size() - sep.size(); w-- > 0;) {
    if (text.compare(w, sep.size(), sep) == 0) return AStr(text.substr(w + sep.size()));
  }
  return AStr();
}

bool IsInCommaList(AStrView item, AStrView list) {
  const AStr needle = u"," + AStr(item) + u",";
  const AStr haystack = u"," + AStr(list) + u",";
  return haystack.find(needle) != AStr::npos;
}

AStr PresentationFromName(AStrView name) {
  const AStr n = TrimAll(name);
  if (n == u"_") return AStr();
  if (n.size() <= 3) return n;
  AStr out(1, n[0]);
  for (size_t i = 1; i < n.size(); ++i) {
    const char16_t c = n[i];
    const char16_t lower = LowerUnit(c);
    if (lower != c || (c >= u'0' && c <= u'9')) {
      out.push_back(u' ');
      out.push_back(lower);
    } else {
      out.push_back(c);
    }
  }
  for (auto& c : out) {
    if (c == u'_') c = u' ';
  }
  return out;
}

AStr KeepBracesAndCommas(AStrView text) {
  AStr out;
  for (char16_t c : text) {
    if (c == u',' || c == u'{' || c == u'}') out.push_back(c);
  }
  return out;
}

AStr RemoveChars(AStrView text, AStrView chars) {
  AStr out;
  out.reserve(text.size());
  for (char16_t c : text) {
    if (chars.find(c) == AStrView::npos) out.push_back(c);
  }
  return out;
}

AStr IntToString(int64_t value) { return IntToAStr(value); }

AStr IntToStringGrouped(int64_t value) { return FormatIntGrouped(value); }

AStr StringCopy(AStrView text) { return AStr(text); }

}  // namespace kovra
