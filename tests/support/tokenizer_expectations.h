// What the tokeniser's round trip must give back, computed independently of the tokeniser: the
// text of a file-library text without the content of its binary blocks, and a module line with
// its quotes doubled as a brace-format file holds it. Shared by the round-trip tests and the
// tokeniser's fuzz target.
#pragma once
#include <cstdint>

#include "runtime/astr.h"
#include "runtime/string_list.h"

namespace kovra::expectations {

inline constexpr AStrView kCrLf = u"\r\n";

inline bool WordUnit(char16_t c) {
  if (c >= 128) return c > 1000;
  return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_';
}

struct Expected {
  AStr text;
  int64_t consumed = 0;
};

// What mode 2 gives: from "binary" right after "<" (and followed by a non-word character on the
// same line) up to the end of the next "</binary" tag and one character more, the text becomes
// "></binary>"; a tag never closed ends the text with its line.
inline Expected LibraryTextExpected(const StringList& lines) {
  constexpr AStrView open = u"<binary";
  constexpr AStrView close = u"</binary";
  Expected expected;
  AStr& out = expected.text;
  for (size_t n = 0; n < lines.size(); ++n) {
    const AStr* line = &lines[n];
    size_t segment = 0;
    size_t search = 0;
    for (;;) {
      const size_t t = line->find(open, search);
      if (t == AStr::npos) break;
      const size_t after = t + open.size();
      if (after >= line->size() || WordUnit((*line)[after])) {
        search = t + 1;
        continue;
      }
      out += line->substr(segment, after - segment);
      size_t m = n;
      size_t p = line->find(close, after);
      while (p == AStr::npos && ++m < lines.size()) p = lines[m].find(close);
      if (p == AStr::npos) {
        out += line->substr(after);
        expected.consumed = static_cast<int64_t>(n) + 1;
        return expected;
      }
      out += u"></binary>";
      n = m;
      line = &lines[n];
      search = segment = p + close.size() + 1;
    }
    if (segment < line->size()) out += line->substr(segment);
    if (n + 1 < lines.size()) out += kCrLf;
  }
  expected.consumed = static_cast<int64_t>(lines.size());
  return expected;
}

inline AStr DoubleQuotes(AStrView line) {
  AStr doubled;
  for (char16_t c : line) {
    doubled += c;
    if (c == u'"') doubled += c;
  }
  return doubled;
}

}  // namespace kovra::expectations
