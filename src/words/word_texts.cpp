// Word texts back to texts and lines, the ids of name lists, the replacing of a row's text, range
// copies, the search of a text by row names, and the small scans of word arrays.
#include "words/word_texts.h"

#include "analyser/class_rmt.h"
#include "runtime/objects.h"
#include "runtime/unique_strings.h"
#include "words/clean_code.h"
#include "words/predefined_words.h"
#include "words/row_cells.h"
#include "words/tokenizer.h"

namespace kovra {

namespace {

// Ids above this one get a blank between them in the spaced form: ">=" (38), "==" (39), the
// tokens after them, the digits and the words; "<=" (37), "<>" and single characters do not.
constexpr int64_t kSpacedAbove = 37;

// Raises the value array's index error unless first..last lies inside the Array.
void CheckRange(const TInts64& values, int64_t first, int64_t last) {
  // GetL is called only for the index error it raises, and its result is dropped. The low side is
  // tested for first and the high side for last, which covers the whole range as long as first is
  // not above last.
  if (first < 0) (void)values.GetL(first);
  if (last >= values.count) (void)values.GetL(last);
}

// A sorted Array keeps its order only when each id goes in through AddSorted, so ids copied into a
// target of either sort go through here.
void AddId(Array* target, int64_t id) {
  if (target->sorted != 0) target->values.AddSorted(id); else target->values.Add(id);
}

bool NameIs(const ValueTreeRow* row, AStrView name) { return row->GetSByName(u"Name") == name; }

bool IsLayoutWord(int64_t id, bool alsoLineBreaks) {
  return id == wid::Blank || id == wid::Tab || (alsoLineBreaks && id == wid::LineBreak);
}

// Empties the analyser's scratch list when the work with it ends, however it ends.
struct ScratchLines {
  StringList& lines;
  // Cleared on entry as well, so lines left by an earlier user of the list cannot get into the new
  // text.
  explicit ScratchLines(ClassRMT& analyser) : lines(Scratch(analyser)) { lines.clear(); }
  ~ScratchLines() { lines.clear(); }
  static StringList& Scratch(ClassRMT& analyser) {
    // The document is made on first use and stays with the analyser; only its lines are emptied
    // afterwards.
    if (analyser.ScratchText == nullptr) analyser.ScratchText = new TextDocument;
    return analyser.ScratchText->lines;
  }
};

}  // namespace

AStr WordsToText(const ClassRMT& analyser, const Array* words, int64_t start, int64_t end, bool spaced) {
  AStr text;
  if (words == nullptr || words->values.count == 0) return text;
  const TInts64& values = words->values;
  // Since 0 and 0 stand for the whole Array, the first word of a longer one cannot be asked for
  // alone: with 3 ids the range becomes 0 to 2.
  if (start == 0 && end == 0) end = values.count - 1;
  if (end < start) return text;
  CheckRange(values, start, end);
  // Starting at 0 keeps a blank from being put before the first word.
  int64_t previous = 0;
  for (int64_t i = start; i <= end; ++i) {
    const int64_t id = values.items[i];
    if (spaced) {
      // Both neighbours must be above the limit: ids 40 and 41 get a blank between them, 37 and 40
      // do not.
      if (previous > kSpacedAbove && id > kSpacedAbove) text += u' ';
      text += analyser.WordTextView(id);
    } else if (id > 0) {
      text += analyser.WordTextView(id);
    }
    previous = id;
  }
  return text;
}

int64_t AppendWordsAsLine(const ClassRMT& analyser, const Array* words, StringList& lines) {
  lines.push_back(WordsToText(analyser, words, 0, 0, false));
  return -1;
}

AStr WordsToString(const ClassRMT& analyser, const Array* words) {
  if (words == nullptr) return AStr();
  return WordsToText(analyser, words, 0, 0, false) + u"\r\n";
}

Array* WordIdsFromList(ClassRMT& analyser, AStrView list) {
  Array* ids = NewArray();
  if (list.empty()) return ids;
  // The view cannot be changed, so a copy gets its semicolons turned into commas and one split
  // serves both separators: "a;b,,c" gives the ids of a, b and c.
  AStr commas(list);
  for (char16_t& unit : commas) {
    if (unit == u';') unit = u',';
  }
  for (const AStr& part : SplitAtChars(commas, u",", true)) {
    if (!part.empty()) ids->values.Add(analyser.GetWordId(part, false));
  }
  return ids;
}

bool ReplaceTextWords(ClassRMT& analyser, ValueTreeRow* row, AStrView text) {
  Array* fresh = nullptr;
  {
    // The inner block empties the scratch list as soon as the ids are made, before the clean code
    // is rebuilt, and also when tokenising throws.
    ScratchLines scratch(analyser);
    SetStringListText(scratch.lines, text);
    fresh = TextToWords(analyser, &scratch.lines);
  }
  Array* current = ArrayInCell(row, names::TextWords);
  bool changed = false;
  try {
    if (current == nullptr) {
      current = NewArray();
      // The Array goes into the row before it is filled, so from here on it belongs to the row. It
      // stays there even when the text yields no ids.
      row->SetO(names::TextWords, current);
    }
    changed = current->Differs(*fresh);
    if (changed) {
      // The ids are replaced inside the existing Array, so pointers to it stay valid and its
      // sorted setting still decides how ids are added.
      current->values.Clear();
      for (int64_t i = 0; i < fresh->values.count; ++i) AddId(current, fresh->values.items[i]);
      // This must follow the refill, because the clean code is to be remade for the new ids.
      BuildCleanCode(analyser, row, true);
    }
  } catch (...) {
    // The fresh Array belongs to this method alone, so it is freed here as well as on the normal
    // way out.
    FreeArray(fresh);
    throw;
  }
  FreeArray(fresh);
  return changed;
}

int64_t AppendWordIds(Array* target, const Array* source, int64_t start, int64_t end) {
  if (target == nullptr || source == nullptr || KindOfObject(source) != KindArray) return 0;
  const TInts64& values = source->values;
  // Here -1 and -1 mean everything, unlike in WordsToText, while 0 and 0 copy just the first id.
  // For an empty source end becomes -1 and the loop adds nothing, with no range check to raise an
  // error.
  if (start == -1 && end == -1) {
    start = 0;
    end = values.count - 1;
  } else {
    CheckRange(values, start, end);
  }
  const int64_t before = target->values.count;
  for (int64_t i = start; i <= end; ++i) AddId(target, values.items[i]);
  // The old count minus the new one: 3 ids added to a target of 10 give 10 - 13 = -3.
  return before - target->values.count;
}

Array* FindTextWordsByPath(const ValueTreeRow* tree, AStrView name1, AStrView name2, AStrView name3) {
  if (tree == nullptr || tree->rows == nullptr) return nullptr;
  for (const ValueTreeRow* top : *tree->rows) {
    if (!NameIs(top, name1)) continue;
    // With a single name the first matching top row decides, even when it has no text. Longer
    // paths go on to later rows of the same name.
    if (name2.empty()) return ArrayInCell(top, names::TextWords);
    if (top->rows == nullptr) continue;
    for (const ValueTreeRow* child : *top->rows) {
      if (!NameIs(child, name2)) continue;
      if (name3.empty()) {
        if (Array* words = ArrayInCell(child, names::TextWords)) return words;
        break;  // on with the next top row
      }
      if (child->rows == nullptr) continue;
      for (const ValueTreeRow* grandchild : *child->rows) {
        if (!NameIs(grandchild, name3)) continue;
        if (Array* words = ArrayInCell(grandchild, names::TextWords)) return words;
        break;  // the first such grandchild has no text: nothing more below this child
      }
    }
  }
  return nullptr;
}

int64_t SaveRowContent(ValueTreeRow* /*row*/, AStrView /*text*/) { return 0; }

int64_t SkipBlankWordsForward(const Array* words, int64_t start, bool alsoLineBreaks) {
  const int64_t count = words == nullptr ? 0 : words->values.count;
  for (int64_t i = start < 0 ? 0 : start; i < count; ++i) {
    if (!IsLayoutWord(words->values.items[i], alsoLineBreaks)) return i;
  }
  // For a null or empty Array this is -1, and otherwise the last position may itself hold a layout
  // word, so a caller has to look at what it gets.
  return count - 1;
}

int64_t SkipBlankWordsBackward(const Array* words, int64_t from, bool alsoLineBreaks) {
  const int64_t count = words == nullptr ? 0 : words->values.count;
  // A position past the end is drawn back to the last word, and a negative one skips the loop and
  // gives 0.
  for (int64_t i = from >= count ? count - 1 : from; i >= 0; --i) {
    if (!IsLayoutWord(words->values.items[i], alsoLineBreaks)) return i;
  }
  return 0;
}

bool MatchWordsAt(const Array* words, const Array* pattern, int64_t id, int64_t position) {
  if (pattern == nullptr) return false;
  const int64_t at = pattern->values.IndexOf(id);
  if (at < 0) return false;
  // This answer comes before words is looked at, so it holds even for a null words or a position
  // outside it.
  if (pattern->values.count == 1) return true;
  if (words == nullptr) return false;
  // The start of the pattern is worked out from the place of id in it: id at index 1 and position
  // 6 give a start of 5, and a pattern of 3 ids then needs at least 8 words.
  const int64_t first = position - at;
  if (first < 0 || first + pattern->values.count > words->values.count) return false;
  for (int64_t k = 0; k < pattern->values.count; ++k) {
    if (words->values.items[first + k] != pattern->values.items[k]) return false;
  }
  return true;
}

int64_t FindPairByValue(const Array* pairs, int64_t value) {
  if (pairs == nullptr) return -1;
  for (int64_t i = 1; i < pairs->values.count; i += 2) {
    // The position returned is that of the value, so its key lies one before it; FindPair returns
    // the position of the key instead.
    if (pairs->values.items[i] == value) return i;
  }
  return -1;
}

int64_t FindPair(const Array* pairs, int64_t key, int64_t value) {
  if (pairs == nullptr || pairs->values.count < 2) return -1;
  // The bound leaves out a last id without a partner: with 5 ids the pairs at 0 and 2 are
  // compared.
  for (int64_t i = 0; i + 1 < pairs->values.count; i += 2) {
    if (pairs->values.items[i] == key && pairs->values.items[i + 1] == value) return i;
  }
  return -1;
}

int64_t AddPrefixedLines(StringList& target, const StringList& source, AStrView prefix) {
  const size_t count = source.size();  // target may be source itself
  // The joined text is a new string made before the list grows, so source[i] is read in time even
  // when both lists are one.
  for (size_t i = 0; i < count; ++i) target.push_back(AStr(prefix) + source[i]);
  return static_cast<int64_t>(count);
}

}  // namespace kovra
