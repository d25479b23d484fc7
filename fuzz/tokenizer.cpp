// Fuzz target: module text through the tokeniser (TokenizeLines) in each of its modes, over one
// analyser whose dictionary is made once (its predefined words) and grows by the words the runs
// meet. Every id is a word of the dictionary, and the texts of the ids joined give back what the
// mode promises:
//   modes 0, 3, 4  the lines exactly, joined with CR LF, every line consumed;
//   mode 2         the lines without the content of their "<binary" blocks (up to the end of
//                  the next "</binary" and one character more, which become "></binary>"); a
//                  block never closed ends the text with its line;
//   mode 1         the lines as a module quoted in a brace-format file (its quotes doubled, the
//                  closing quote and comma on a line of their own or after the last line, brace
//                  lines after it) give the module back undoubled, and the call stops at the
//                  closing line. The raw lines in mode 1 only have to give valid ids and stay
//                  inside the list.
// A sorted Array takes each id once in ascending order. Tokenised away from the dictionary
// (TokenizeText) and then given its ids, the lines give the same ids and count into an unsorted
// Array.
//
// Input: the first byte chooses the mode (its value modulo 5), bit 3 a sorted Array for the raw
// lines and bit 4 where the closing quote of mode 1 goes; the rest is the text (UTF-8).
#include <algorithm>

#include "analyser/class_rmt.h"
#include "runtime/value_array.h"
#include "support/fuzz_support.h"
#include "support/tokenizer_expectations.h"
#include "words/tokenizer.h"

using namespace kovra;

namespace {

using expectations::kCrLf;

ClassRMT& Analyser() {
  return fuzz::KeptState([] {
    auto* analyser = new ClassRMT;
    analyser->InitPredefinedWords();
    return analyser;
  });
}

// An Array freed with the run.
struct Words {
  Array* array = NewArray();
  ~Words() { FreeArray(array); }
  const int64_t* begin() const { return array->values.items; }
  const int64_t* end() const { return array->values.items + array->values.count; }
};

AStr JoinedText(const ClassRMT& analyser, const Words& words) {
  AStr text;
  for (const int64_t id : words) text += analyser.GetWordText(id);
  return text;
}

void CheckIds(const ClassRMT& analyser, const Words& words) {
  const int64_t count = analyser.WordCount();
  for (const int64_t id : words) fuzz::Check(id >= 1 && id <= count, "every id is a word of the dictionary");
}

using expectations::Expected;
using expectations::LibraryTextExpected;

void CheckExact(ClassRMT& analyser, const StringList& lines, int mode) {
  Words words;
  int64_t last = 0;
  const int64_t consumed = TokenizeLines(analyser, words.array, lines, 1, last, mode);
  CheckIds(analyser, words);
  fuzz::Check(consumed == static_cast<int64_t>(lines.size()), "every line is consumed");
  fuzz::Check(JoinedText(analyser, words) == JoinStrings(lines, kCrLf), "the ids give the lines back");
}

void CheckLibraryText(ClassRMT& analyser, const StringList& lines) {
  Words words;
  int64_t last = 0;
  const int64_t consumed = TokenizeLines(analyser, words.array, lines, 1, last, kFileLibraryText);
  CheckIds(analyser, words);
  const Expected expected = LibraryTextExpected(lines);
  fuzz::Check(JoinedText(analyser, words) == expected.text, "the ids give the text without its binary content");
  fuzz::Check(consumed == expected.consumed, "the lines read and skipped are counted");
}

// The lines as the module of a brace-format file; ownLine puts the closing quote and comma on a
// line of their own.
void CheckQuotedModule(ClassRMT& analyser, StringList module, bool ownLine) {
  // A module line starting with "{" would read as the brace line after a closing "\",".
  for (AStr& line : module) {
    if (!line.empty() && line[0] == u'{') line.insert(0, u"x");
  }
  const expectations::QuotedModule quoted = expectations::QuoteModule(module, ownLine);

  Words words;
  int64_t last = 0;
  const int64_t consumed = TokenizeLines(analyser, words.array, quoted.lines, 1, last, kBraceQuotedModule);
  CheckIds(analyser, words);
  fuzz::Check(JoinedText(analyser, words) == quoted.text, "a quoted module comes back undoubled", JoinStrings(quoted.lines, u"\n"));
  fuzz::Check(consumed == quoted.closingLine - 1 && last == quoted.closingLine, "the call stops at the closing line");
}

void CheckRawLines(ClassRMT& analyser, const StringList& lines, int mode, bool sorted) {
  Words words;
  words.array->sorted = sorted ? 1 : 0;
  int64_t last = 0;
  const int64_t consumed = TokenizeLines(analyser, words.array, lines, 1, last, mode);
  CheckIds(analyser, words);
  const auto count = static_cast<int64_t>(lines.size());
  fuzz::Check(consumed >= 0 && consumed <= count && last >= 0 && last <= count, "the call stays inside the lines");
  if (sorted) {
    fuzz::Check(std::adjacent_find(words.begin(), words.end(), std::greater_equal<int64_t>()) == words.end(),
                "a sorted Array holds each id once in ascending order");
  }
  // Tokenised away from the dictionary and then given its ids, the text gives the same into an
  // unsorted Array.
  if (sorted) return;
  TokenizedText text;
  TokenizeText(lines, mode, text);
  Words ahead;
  TakeTokenizedText(analyser, ahead.array, text);
  fuzz::Check(std::equal(words.begin(), words.end(), ahead.begin(), ahead.end()), "tokenised ahead, the same ids");
  fuzz::Check(lines.empty() || text.linesConsumed == consumed, "tokenised ahead, the same lines consumed");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::StartRun();
  ClassRMT& analyser = Analyser();
  const uint8_t choice = size > 0 ? data[0] : 0;
  const StringList lines = fuzz::Utf8Lines(size > 0 ? fuzz::Bytes(data + 1, size - 1) : std::string_view());
  const int mode = choice % 5;
  const bool sorted = (choice & 8) != 0;

  switch (mode) {
    case kModuleText:
    case kCppSource:
    case kCppContent:
      CheckExact(analyser, lines, mode);
      break;
    case kFileLibraryText:
      CheckLibraryText(analyser, lines);
      break;
    case kBraceQuotedModule:
      CheckQuotedModule(analyser, lines, (choice & 16) != 0);
      break;
  }
  CheckRawLines(analyser, lines, mode, sorted);
  fuzz::EndRun();
  return 0;
}
