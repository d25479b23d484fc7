// Stand-in tokeniser: word runs, the two-character tokens "<>", "<=", ">=", "()", "[]" and "//",
// and single characters, each through the analyser's dictionary.
#include "words/tokenizer_standin.h"

#include "analyser/class_rmt.h"
#include "words/predefined_words.h"

namespace kovra {

namespace {

// Characters from 128 to 1000 are no word characters: é (233) splits a word and becomes a token of
// its own.
bool IsWordChar(char16_t c) {
  return c > 1000 || (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') ||
         c == u'_';
}

// The one-character token of ids 2-30, or 0.
int64_t SingleToken(char16_t c) {
  // The search starts at id 2, so the two-character line break (id 1) is left out.
  for (int64_t id = wid::Blank; id <= wid::kLastSingleToken; ++id) {
    if (PredefinedWordText(id)[0] == c) return id;
  }
  return 0;
}

constexpr int64_t kPairs[] = {wid::NotEqual, wid::LessEqual, wid::GreaterEqual,
                              wid::EmptyParens, wid::EmptyBrackets, wid::LineComment};

}  // namespace

int64_t TokenizeLines(ClassRMT& analyser, Array* words, const StringList& lines, int64_t firstLine,
                      int64_t& lastLine, int /*mode*/) {
  if (firstLine < 1) firstLine = 1;
  if (lastLine < 1) lastLine = static_cast<int64_t>(lines.size());
  if (lastLine < firstLine) return 0;
  auto emit = [&](int64_t id) {
    if (words->sorted != 0) words->values.AddSorted(id); else words->values.Add(id);
  };
  for (int64_t n = firstLine; n <= lastLine; ++n) {
    const AStr& line = StringListGet(lines, n - 1);
    size_t wordStart = 0;
    bool inWord = false;
    for (size_t i = 0; i < line.size(); ++i) {
      const char16_t c = line[i];
      if (IsWordChar(c)) {
        if (!inWord) wordStart = i;
        inWord = true;
        continue;
      }
      // The word goes out before the character that ended it, which keeps the ids in text order.
      if (inWord) emit(analyser.GetWordId(AStrView(line).substr(wordStart, i - wordStart), false));
      inWord = false;
      int64_t pair = 0;
      if (i + 1 < line.size()) {
        for (int64_t id : kPairs) {
          const AStrView text = PredefinedWordText(id);
          if (text[0] == c && text[1] == line[i + 1]) pair = id;
        }
      }
      if (pair != 0) {
        emit(pair);
        // The second character of a pair is used up here, so "<>=" gives "<>" and then "=", not
        // "<>" and ">=".
        ++i;
        continue;
      }
      const int64_t single = SingleToken(c);
      // A character outside ids 2-30 becomes a dictionary word, asked for without the variant
      // check.
      emit(single != 0 ? single : analyser.GetWordId(AStrView(line).substr(i, 1), true));
    }
    // A word that runs to the end of the line has met no character to end it, so it is looked up
    // here.
    if (inWord) emit(analyser.GetWordId(AStrView(line).substr(wordStart), false));
    if (n < lastLine) emit(wid::LineBreak);
  }
  return lastLine - firstLine + 1;
}

}  // namespace kovra
