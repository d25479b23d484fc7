// The tokeniser: one pass over the characters of each line, a word looked up once when it ends,
// single characters found by table, and just enough state (in a string, in a line comment) to
// read doubled quotes and comment markers.
#include "words/tokenizer.h"

#include <algorithm>
#include <array>
#include <vector>

#include "analyser/class_rmt.h"
#include "words/predefined_words.h"

namespace kovra {

namespace {

constexpr AStrView kBinaryWord = u"binary";

// The one-character tokens of ids 2-30 by their character (0 for a character that is none).
constexpr std::array<int8_t, 128> MakeSingleTokens() {
  std::array<int8_t, 128> single{};
  constexpr char16_t kSingles[] = u" \t*=\"'+-.:,;(){}[]\\/<>?!&#%$|";
  for (int i = 0; i + 1 < static_cast<int>(std::size(kSingles)); ++i) {
    single[kSingles[i]] = static_cast<int8_t>(wid::Blank + i);
  }
  return single;
}

constexpr std::array<int8_t, 128> kSingleTokens = MakeSingleTokens();

// Word characters: everything above 1000 (Cyrillic and beyond), digits, Latin letters and "_".
// Written without branches: the walk asks it of every character.
inline bool IsWordChar(char16_t c) {
  const unsigned u = c;
  return (u - u'0' < 10u) | ((u | 0x20u) - u'a' < 26u) | (u == u'_') | (u > 1000u);
}

// The line with every doubled double quote turned into one, read from the left.
AStr HalveDoubledQuotes(AStrView line) {
  AStr halved;
  halved.reserve(line.size());
  for (size_t i = 0; i < line.size(); ++i) {
    halved += line[i];
    if (line[i] == u'"' && i + 1 < line.size() && line[i + 1] == u'"') ++i;
  }
  return halved;
}

bool EndsWithQuoteComma(AStrView line) {
  return line.size() >= 2 && line[line.size() - 2] == u'"' && line.back() == u',';
}

// The analyser's dictionary as the tokeniser's source of word ids.
class DictionaryWords {
 public:
  explicit DictionaryWords(ClassRMT& analyser) : analyser_(analyser) {}
  int64_t Id(AStrView word, bool noVariantCheck) { return analyser_.GetWordId(word, noVariantCheck); }

 private:
  ClassRMT& analyser_;
};

// Word numbers of one text of its own, for a tokeniser that runs away from the dictionary: the
// k-th distinct word (in order of first appearance) is -(k + 1). The words are found again
// through an open-addressing table over their copies in out.texts (a line the tokeniser reads may
// be a copy of its own that the next line overwrites, so no view into the lines is kept).
class TextWords {
 public:
  explicit TextWords(TokenizedText& out) : out_(out), slots_(64, -1) {}

  int64_t Id(AStrView word, bool noVariantCheck) {
    const size_t hash = std::hash<AStrView>{}(word);
    for (size_t i = hash & (slots_.size() - 1);; i = (i + 1) & (slots_.size() - 1)) {
      const int32_t k = slots_[i];
      if (k < 0) break;
      if (hashes_[static_cast<size_t>(k)] == hash && Text(static_cast<size_t>(k)) == word) return -int64_t{k} - 1;
    }
    const auto k = static_cast<int32_t>(hashes_.size());
    out_.texts.append(word);
    out_.ends.push_back(static_cast<uint32_t>(out_.texts.size()));
    out_.noVariantCheck.push_back(noVariantCheck);
    hashes_.push_back(hash);
    if (hashes_.size() * 2 > slots_.size()) {
      Grow();
    } else {
      Place(k);
    }
    return -int64_t{k} - 1;
  }

 private:
  AStrView Text(size_t k) const {
    const uint32_t start = k == 0 ? 0 : out_.ends[k - 1];
    return AStrView(out_.texts).substr(start, out_.ends[k] - start);
  }
  void Place(int32_t k) {
    size_t i = hashes_[static_cast<size_t>(k)] & (slots_.size() - 1);
    while (slots_[i] >= 0) i = (i + 1) & (slots_.size() - 1);
    slots_[i] = k;
  }
  void Grow() {
    slots_.assign(slots_.size() * 2, -1);
    for (size_t k = 0; k < hashes_.size(); ++k) Place(static_cast<int32_t>(k));
  }

  TokenizedText& out_;
  std::vector<int32_t> slots_;  // word numbers, -1 for a free slot; the size a power of two
  std::vector<size_t> hashes_;  // each word's hash
};

template <class Words>
class Tokenizer {
 public:
  Tokenizer(Words& dictionary, TInts64& words, bool sorted, int mode)
      : dictionary_(dictionary), words_(words), sorted_(sorted),
        cpp_(mode == kCppSource || mode == kCppContent), binary_(mode == kFileLibraryText),
        braceQuoted_(mode == kBraceQuotedModule) {
    if (words_.count > 0) lastEmitted_ = words_.items[words_.count - 1];
  }

  int64_t Run(const StringList& lines, int64_t firstLine, int64_t& lastLine) {
    ReserveRoom(lines, firstLine, lastLine);
    int64_t consumed = 0;
    bool closingNext = false;  // the line before ended the quoted module (mode 1)
    AStr halved;
    for (int64_t n = firstLine; n <= lastLine; ++n) {
      const AStr* line = &StringListGet(lines, n - 1);
      if (braceQuoted_) {
        if (closingNext || *line == u"\",") {
          if (closingNext) DropClosingQuote();
          lastLine = n;
          return consumed;
        }
        closingNext = EndsWithQuoteComma(*line) && n < static_cast<int64_t>(lines.size()) &&
                      !lines[static_cast<size_t>(n)].empty() && lines[static_cast<size_t>(n)][0] == u'{';
        if (line->find(u"\"\"") != AStr::npos) {
          halved = HalveDoubledQuotes(*line);
          line = &halved;
        }
      }
      const int64_t walkedFrom = n;
      stopAfterLine_ = false;
      WalkLine(lines, line, n);
      consumed += 1 + (n - walkedFrom);  // the line, and the lines a binary block skipped
      if (n < lastLine && !stopAfterLine_) Emit(wid::LineBreak);
      if (stopAfterLine_) break;
    }
    return consumed;
  }

 private:
  // Gives the target room for every id the lines can make at most (a token per word and per
  // other character, a line break per line), so that a long text is written into one buffer
  // instead of being copied at every growth of the Array. Pairs of characters that make one
  // token are the only room left over. Modes 1 and 2 grow the Array as it fills: a quoted module
  // ends long before the brace file that holds it, and binary blocks are skipped.
  void ReserveRoom(const StringList& lines, int64_t firstLine, int64_t lastLine) {
    if (sorted_ || binary_ || braceQuoted_) return;
    const int64_t end = std::min<int64_t>(lastLine, static_cast<int64_t>(lines.size()));
    int64_t bound = end - firstLine;
    for (int64_t n = firstLine; n <= end; ++n) {
      bool inWord = false;
      for (const char16_t c : lines[static_cast<size_t>(n - 1)]) {
        const bool word = IsWordChar(c);
        bound += static_cast<int64_t>(!(word && inWord));
        inWord = word;
      }
    }
    // Many small texts appended one after the other still grow the Array by a fifth at least.
    const int64_t needed = words_.count + bound;
    if (needed > words_.capacity) words_.SetCapacity(std::max(needed, words_.capacity + words_.capacity / 5 + 4));
  }

  void Emit(int64_t id) {
    lastEmitted_ = id;
    if (sorted_) {
      words_.AddSorted(id);
    } else if (words_.count < words_.capacity) {
      words_.items[words_.count++] = id;
    } else {
      words_.Add(id);
    }
  }

  void EmitWord(AStrView word) { Emit(dictionary_.Id(word, false)); }

  // A character that forms no longer token: its id among 2-30, else its own dictionary word.
  void EmitSingle(const AStr& line, size_t i) {
    const char16_t c = line[i];
    const int64_t id = c < 128 ? kSingleTokens[c] : 0;
    Emit(id != 0 ? id : dictionary_.Id(AStrView(line).substr(i, 1), true));
  }

  // The quoted module closed on the line before: its closing quote, comma and line break go.
  // When the closing quote was read together with the module's own last quote as a doubled
  // quote, that token becomes the one quote that belongs to the module.
  void DropClosingQuote() {
    if (words_.count < 3) return;
    if (words_.items[words_.count - 3] == wid::TwoQuotes) {
      words_.items[words_.count - 3] = wid::Quote;
      words_.SetCount(words_.count - 2);
    } else {
      words_.SetCount(words_.count - 3);
    }
  }

  // Walks one line; in mode 2 a binary block may move n (and the line) further down the list.
  void WalkLine(const StringList& lines, const AStr* line, int64_t& n) {
    inComment_ = false;
    size_t len = line->size();
    size_t i = 0;
    while (i < len) {
      if (IsWordChar((*line)[i])) {
        // A word runs to the next character that is no word character; it is looked up once.
        const size_t start = i;
        do {
          ++i;
        } while (i < len && IsWordChar((*line)[i]));
        const int64_t before = lastEmitted_;
        const AStrView word = AStrView(*line).substr(start, i - start);
        EmitWord(word);
        if (i == len) break;  // a word at the end of the line starts no binary block
        if (binary_ && before == wid::Less && word == kBinaryWord) {
          int64_t lineNumber = n;
          int64_t position = static_cast<int64_t>(i) + 1;
          int64_t lineLength = static_cast<int64_t>(len);
          if (SkipBinaryBlock(lines, lineNumber, position, lineLength, kBinaryWord)) {
            const int64_t wordId = lastEmitted_;
            for (int64_t id : {int64_t{wid::Greater}, int64_t{wid::Less}, int64_t{wid::Slash}, wordId,
                               int64_t{wid::Greater}}) {
              Emit(id);
            }
            if (lineNumber != n) {
              n = lineNumber;
              line = &StringListGet(lines, n - 1);
              len = line->size();
              inComment_ = false;
            }
            i = static_cast<size_t>(position - 1);  // just past the closing tag
            continue;
          }
          stopAfterLine_ = true;  // no closing tag: the call ends with this line
        }
      }
      ReadCharacter(*line, i, len);
      ++i;
    }
  }

  // Reads the token that starts with the non-word character at i; moves i to its last character.
  void ReadCharacter(const AStr& line, size_t& i, size_t len) {
    const char16_t c = line[i];
    if (i + 1 == len) {
      if (c == u'"' && !inComment_) inString_ = !inString_;
      EmitSingle(line, i);
      return;
    }
    const char16_t next = line[i + 1];
    if (c == u'"') {
      if (inComment_) {
        Emit(wid::Quote);
      } else if (next == u'"' && (inString_ || i + 2 == len || line[i + 2] != u'"')) {
        Emit(wid::TwoQuotes);  // a doubled quote in a string, or the empty string
        ++i;
      } else {
        Emit(wid::Quote);
        inString_ = !inString_;
      }
      return;
    }
    if (const int64_t pair = PairToken(c, next); pair != 0) {
      Emit(pair);
      if (pair == wid::LineComment && !inString_) inComment_ = true;
      ++i;
      return;
    }
    if (cpp_ && ReadCppToken(line, i, len, c, next)) return;
    EmitSingle(line, i);
  }

  // The two-character tokens of every mode.
  static int64_t PairToken(char16_t c, char16_t next) {
    switch (c) {
      case u'<': return next == u'>' ? wid::NotEqual : next == u'=' ? wid::LessEqual : wid::NoWord;
      case u'>': return next == u'=' ? wid::GreaterEqual : wid::NoWord;
      case u'(': return next == u')' ? wid::EmptyParens : wid::NoWord;
      case u'[': return next == u']' ? wid::EmptyBrackets : wid::NoWord;
      case u'/': return next == u'/' ? wid::LineComment : wid::NoWord;
      default: return 0;
    }
  }

  // The C++ tokens: escapes in strings, operators and escaped character literals outside them.
  bool ReadCppToken(const AStr& line, size_t& i, size_t len, char16_t c, char16_t next) {
    int64_t id = 0;
    if (inString_) {
      if (c == u'\\') id = next == u'\\' ? wid::TwoBackslashes : next == u'"' ? wid::BackslashQuote : wid::NoWord;
    } else if (c == u'/' && next == u'*') {
      id = wid::BlockCommentOpen;
    } else if (c == u'-' && next == u'>') {
      id = wid::Arrow;
    } else if (c == u'=' && next == u'=') {
      id = wid::EqualEqual;
    } else if (c == u'!' && next == u'=') {
      id = wid::BangEqual;
    } else if (c == u':' && next == u':') {
      id = wid::DoubleColon;
    } else if (c == u'\'' && next == u'\\' && i + 2 < len &&
               (line[i + 2] == u'"' || line[i + 2] == u'\'')) {
      Emit(wid::Apostrophe);
      Emit(line[i + 2] == u'"' ? wid::BackslashQuote : wid::BackslashApostrophe);
      i += 2;
      return true;
    }
    if (id == 0) return false;
    Emit(id);
    ++i;
    return true;
  }

  Words& dictionary_;
  TInts64& words_;
  const bool sorted_;
  const bool cpp_;
  const bool binary_;
  const bool braceQuoted_;
  int64_t lastEmitted_ = 0;
  bool inString_ = false;
  bool inComment_ = false;
  bool stopAfterLine_ = false;
};

}  // namespace

int64_t TokenizeLines(ClassRMT& analyser, Array* words, const StringList& lines, int64_t firstLine,
                      int64_t& lastLine, int mode) {
  if (firstLine < 1) firstLine = 1;
  if (lastLine < 1) lastLine = static_cast<int64_t>(lines.size());
  if (lastLine < firstLine) return 0;
  DictionaryWords dictionary(analyser);
  Tokenizer tokenizer(dictionary, words->values, words->sorted != 0, mode);
  return tokenizer.Run(lines, firstLine, lastLine);
}

void TokenizeText(const StringList& lines, int mode, TokenizedText& out) {
  out = TokenizedText{};
  if (lines.empty()) return;
  int64_t lastLine = static_cast<int64_t>(lines.size());
  TextWords words(out);
  Tokenizer tokenizer(words, out.ids, false, mode);
  out.linesConsumed = tokenizer.Run(lines, 1, lastLine);
  out.lineCount = static_cast<int64_t>(lines.size());
}

void TakeTokenizedText(ClassRMT& analyser, Array* words, TokenizedText& text) {
  std::vector<int64_t> ids(text.ends.size());
  uint32_t start = 0;
  for (size_t k = 0; k < ids.size(); ++k) {
    ids[k] = analyser.GetWordId(AStrView(text.texts).substr(start, text.ends[k] - start), text.noVariantCheck[k]);
    start = text.ends[k];
  }
  const auto resolve = [&ids](int64_t id) { return id < 0 ? ids[static_cast<size_t>(-id - 1)] : id; };
  TInts64& values = words->values;
  if (words->sorted != 0) {
    for (int64_t i = 0; i < text.ids.count; ++i) values.AddSorted(resolve(text.ids.items[i]));
  } else if (values.count == 0) {
    // The tokenised buffer becomes the Array's own, its ids turned in place.
    std::swap(values.items, text.ids.items);
    std::swap(values.capacity, text.ids.capacity);
    std::swap(values.count, text.ids.count);
    for (int64_t i = 0; i < values.count; ++i) values.items[i] = resolve(values.items[i]);
  } else {
    for (int64_t i = 0; i < text.ids.count; ++i) values.Add(resolve(text.ids.items[i]));
  }
  text.ids.Clear();
}

Array* TextToWords(ClassRMT& analyser, const StringList* lines) {
  Array* words = NewArray();
  if (analyser.WordCount() == 0) analyser.InitPredefinedWords();
  if (lines != nullptr) {
    int64_t lastLine = 0;
    TokenizeLines(analyser, words, *lines, 1, lastLine, kModuleText);
  }
  return words;
}

int64_t AppendTextWords(ClassRMT& analyser, Array* words, const StringList* lines) {
  if (lines == nullptr || words == nullptr) return 0;
  int64_t lastLine = 0;
  return TokenizeLines(analyser, words, *lines, 1, lastLine, kModuleText);
}

bool SkipBinaryBlock(const StringList& lines, int64_t& lineNumber, int64_t& position, int64_t& lineLength,
                     AStrView word) {
  AStr closing = u"</";
  closing += word;
  const int64_t count = static_cast<int64_t>(lines.size());
  size_t from = position < 1 ? 0 : static_cast<size_t>(position - 1);
  for (int64_t n = lineNumber; n >= 1 && n <= count; ++n, from = 0) {
    const AStr& line = lines[static_cast<size_t>(n - 1)];
    const size_t at = from <= line.size() ? line.find(closing, from) : AStr::npos;
    if (at == AStr::npos) continue;
    lineNumber = n;
    position = static_cast<int64_t>(at) + 1 + static_cast<int64_t>(word.size()) + 3;
    lineLength = static_cast<int64_t>(line.size());
    return true;
  }
  lineNumber = count + 1;
  return false;
}

}  // namespace kovra
