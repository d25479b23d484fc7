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

// A module as a brace-format file quotes it: its quotes doubled, the closing quote and comma on a
// line of their own (ownLine, or an empty module) or after the last line, then brace lines. text
// is what the tokeniser must give back, closingLine the 1-based line holding the closing quote.
struct QuotedModule {
  StringList lines;
  AStr text;
  int64_t closingLine = 0;
};
inline QuotedModule QuoteModule(const StringList& module, bool ownLine) {
  QuotedModule quoted;
  ownLine = ownLine || module.empty();
  for (const AStr& line : module) quoted.lines.push_back(DoubleQuotes(line));
  quoted.text = JoinStrings(module, kCrLf);
  if (ownLine) {
    quoted.lines.push_back(u"\",");
    if (!module.empty()) quoted.text += kCrLf;
  } else {
    quoted.lines.back() += u"\",";
  }
  // An empty last line followed by the closing quote is a closing line of its own.
  const auto moduleLines = static_cast<int64_t>(module.size());
  quoted.closingLine =
      quoted.lines.back() == u"\"," ? static_cast<int64_t>(quoted.lines.size()) : moduleLines + 1;
  quoted.lines.push_back(u"{0,");
  quoted.lines.push_back(u"}");
  return quoted;
}

}  // namespace kovra::expectations
