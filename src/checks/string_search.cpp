// String search: the wanted list of a search text, the walk over the configuration and the
// file library, the line matching and the result rows kept in SearchTree.
#include "checks/string_search.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#endif

#include "analyser/class_rmt.h"
#include "checks/analyser_run.h"
#include "checks/common_function_checks.h"
#include "checks/string_search_index.h"
#include "checks/string_search_regions.h"
#include "sacmodule/file_library.h"
#include "runtime/builtins_strings.h"
#include "runtime/builtins_values.h"
#include "runtime/case_mapping.h"
#include "runtime/message_log.h"
#include "runtime/string_list.h"
#include "runtime/unique_strings.h"
#include "runtime/value_map.h"
#include "runtime/table_operations.h"
#include "words/clean_code.h"
#include "words/lower_words.h"
#include "words/predefined_words.h"
#include "words/row_cells.h"
#include "words/tokenizer.h"
#include "words/word_properties.h"

namespace kovra {

namespace {

// How a part holding "*" fits a word.
struct Pattern {
  enum Form { Contains, EndsWith, BeginsWith, TwoPieces, Pieces } form = Contains;
  AStr core;                 // the part without "*" (the first three forms)
  std::vector<AStr> pieces;  // the pieces between "*" (the last two forms)
};

Pattern CompilePattern(AStrView part) {
  Pattern pattern;
  const bool starts = !part.empty() && part.front() == u'*';
  const bool ends = !part.empty() && part.back() == u'*';
  for (char16_t unit : part) {
    if (unit != u'*') pattern.core += unit;
  }
  if (starts && ends) {
    pattern.form = Pattern::Contains;
  } else if (starts) {
    pattern.form = Pattern::EndsWith;
  } else if (part.find(u'*') == part.size() - 1) {
    pattern.form = Pattern::BeginsWith;
  } else {
    size_t from = 0;
    for (size_t at = part.find(u'*'); at != AStrView::npos; at = part.find(u'*', from)) {
      pattern.pieces.emplace_back(part.substr(from, at - from));
      from = at + 1;
    }
    pattern.pieces.emplace_back(part.substr(from));
    pattern.form = pattern.pieces.size() == 2 ? Pattern::TwoPieces : Pattern::Pieces;
  }
  return pattern;
}

bool Fits(const Pattern& pattern, AStrView word) {
  switch (pattern.form) {
    case Pattern::Contains:
      return word.find(pattern.core) != AStrView::npos;
    case Pattern::EndsWith: {
      if (word.size() <= pattern.core.size()) return false;
      const size_t at = word.find(pattern.core);
      return at != AStrView::npos && at + pattern.core.size() == word.size();
    }
    case Pattern::BeginsWith:
      return word.starts_with(pattern.core);
    case Pattern::TwoPieces: {
      // An empty piece never occurs.
      if (pattern.pieces[0].empty() || pattern.pieces[1].empty()) return false;
      const size_t a = word.find(pattern.pieces[0]);
      if (a == AStrView::npos) return false;
      const size_t b = word.find(pattern.pieces[1]);
      return b != AStrView::npos && a < b;
    }
    case Pattern::Pieces: {
      size_t previous = 0;
      for (const AStr& piece : pattern.pieces) {
        if (piece.empty()) return false;
        const size_t at = word.find(piece);
        if (at == AStrView::npos || at < previous) return false;
        previous = at;
      }
      return true;
    }
  }
  return false;
}

void SetBit(std::vector<uint64_t>& bits, int64_t id) {
  bits[static_cast<size_t>(id) >> 6] |= uint64_t{1} << (static_cast<uint64_t>(id) & 63);
}

WantedWord SetOf(std::vector<int64_t> ids, int64_t wordCount) {
  WantedWord element;
  element.isSet = true;
  element.bits.assign(static_cast<size_t>(wordCount / 64 + 1), 0);
  for (int64_t id : ids) SetBit(element.bits, id);
  element.ids = std::move(ids);
  return element;
}

bool RangeHas(const int64_t* begin, const int64_t* end, const WantedWord& element) {
  if (!element.isSet) return std::find(begin, end, element.id) != end;
  for (const int64_t* at = begin; at != end; ++at) {
    if (element.Fits(*at)) return true;
  }
  return false;
}

// True when every wanted element other than "any word" is among the ascending words: a single id
// by binary search, a set by walking the smaller side.
bool SortedHasSearchWords(const WantedWords& wanted, std::span<const int64_t> words) {
  for (const WantedWord& element : wanted.elements) {
    if (!element.isSet) {
      if (element.id != 0 && !std::binary_search(words.begin(), words.end(), element.id)) return false;
      continue;
    }
    bool found = false;
    if (element.ids.size() < words.size()) {
      for (int64_t id : element.ids) {
        if (std::binary_search(words.begin(), words.end(), id)) {
          found = true;
          break;
        }
      }
    } else {
      found = std::any_of(words.begin(), words.end(), [&](int64_t id) { return element.Fits(id); });
    }
    if (!found) return false;
  }
  return true;
}

bool RangeHasSearchWords(const WantedWords& wanted, const int64_t* begin, const int64_t* end) {
  for (const WantedWord& element : wanted.elements) {
    if (!element.isSet && element.id == 0) continue;
    if (!RangeHas(begin, end, element)) return false;
  }
  return true;
}

// How far ahead of the line scan its words are asked for from memory (some twenty lines).
constexpr int64_t kAheadWords = 192;
// How many rows of a module group ahead of the one read their word arrays are asked for.
constexpr int64_t kRowsAhead = 6;

// The line breaks among eight words (one bit each) before the first word found (its bit the lowest
// set in hits, none when hits is 0) are counted into `line`, and `lineStart` moved past the last
// of them; true when a word was found.
inline bool TakeEight(unsigned hits, unsigned breaks, int64_t at, int64_t& line, int64_t& lineStart) {
  if (hits != 0) breaks &= (1u << std::countr_zero(hits)) - 1;
  if (breaks != 0) {
    unsigned bits = breaks - ((breaks >> 1) & 0x55u);  // the set bits of the 8, counted in pairs,
    bits = (bits & 0x33u) + ((bits >> 2) & 0x33u);    // in fours
    line += (bits + (bits >> 4)) & 0x0Fu;             // and in all (no popcount instruction needed)
    lineStart = at + (31 - std::countl_zero(breaks)) + 1;
  }
  return hits != 0;
}

// The words after the last group of eight, one by one.
int64_t FindCountingLinesTail(const int64_t* words, int64_t at, int64_t count, int64_t id, int64_t& line,
                              int64_t& lineStart) {
  for (; at < count; ++at) {
    if (words[at] == id) return at;
    if (words[at] == wid::LineBreak) {
      ++line;
      lineStart = at + 1;
    }
  }
  return count;
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// One bit for each of the eight words (four in a, four in b) equal to the value.
__attribute__((target("avx2"))) inline unsigned EqualMask(__m256i a, __m256i b, __m256i value) {
  return static_cast<unsigned>(_mm256_movemask_pd(_mm256_castsi256_pd(_mm256_cmpeq_epi64(a, value)))) |
         static_cast<unsigned>(_mm256_movemask_pd(_mm256_castsi256_pd(_mm256_cmpeq_epi64(b, value)))) << 4;
}

// FindCountingLines on processors with 256-bit integer compares: eight words in two compares per
// wanted value.
__attribute__((target("avx2"))) int64_t FindCountingLinesWide(const int64_t* words, int64_t from, int64_t count,
                                                              int64_t id, int64_t& line, int64_t& lineStart) {
  const __m256i wantedWord = _mm256_set1_epi64x(id);
  const __m256i lineBreak = _mm256_set1_epi64x(wid::LineBreak);
  int64_t at = from;
  for (; at + 8 <= count; at += 8) {
    __builtin_prefetch(words + at + kAheadWords);  // a text is read in order: asked for some lines ahead
    const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(words + at));
    const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(words + at + 4));
    const unsigned hits = EqualMask(low, high, wantedWord);
    const unsigned breaks = EqualMask(low, high, lineBreak);
    if ((hits | breaks) == 0) continue;
    if (TakeEight(hits, breaks, at, line, lineStart)) return at + std::countr_zero(hits);
  }
  return FindCountingLinesTail(words, at, count, id, line, lineStart);
}
#endif

// FindWordCountingLines: eight words are compared at a time, without a branch per word.
int64_t FindCountingLines(const int64_t* words, int64_t from, int64_t count, int64_t id, int64_t& line,
                          int64_t& lineStart, bool wideCompares) {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  static const bool wide = __builtin_cpu_supports("avx2");
  if (wide && wideCompares) return FindCountingLinesWide(words, from, count, id, line, lineStart);
#else
  (void)wideCompares;
#endif
  int64_t at = from;
  for (; at + 8 <= count; at += 8) {
    __builtin_prefetch(words + at + kAheadWords);  // a text is read in order: asked for some lines ahead
    unsigned hits = 0;
    unsigned breaks = 0;
    for (int64_t j = 0; j < 8; ++j) {
      hits |= static_cast<unsigned>(words[at + j] == id) << j;
      breaks |= static_cast<unsigned>(words[at + j] == wid::LineBreak) << j;
    }
    if (TakeEight(hits, breaks, at, line, lineStart)) return at + std::countr_zero(hits);
  }
  return FindCountingLinesTail(words, at, count, id, line, lineStart);
}

// ---- Result rows ----

struct Keys {
  Type64 Type = StrToType64(u"Type"), Name = StrToType64(u"Name"), Id = StrToType64(u"Id"),
         Location = StrToType64(u"Location"), String = StrToType64(u"String"),
         Occurrence = StrToType64(u"Occurrence"), TextWords = StrToType64(u"TextWords"),
         LineNumber = StrToType64(u"LineNumber"), Page = StrToType64(u"Page"),
         StringSearch = StrToType64(u"StringSearch"), TimeSearch = StrToType64(u"TimeSearch"),
         FoundLines = StrToType64(u"FoundLines"), TV = StrToType64(u"TV"), IdType = StrToType64(u"IdType"),
         VT = StrToType64(u"VT"), IsDirectory = StrToType64(u"IsDirectory"),
         StructureProperties = StrToType64(u"StructureProperties"), PathToFile = StrToType64(u"PathToFile");
};

const Keys& K() {
  static const Keys keys;
  return keys;
}

constexpr char16_t kResultColumns[] = u"Type,Name,Id,Location,String,Occurrence,TextWords,LineNumber,Page";

// Stores a text as a text: the texts of a search (the search string, found lines, names) come
// from users and data, and one shaped like a moment or a UUID that is none must not be read as
// a value.
void SetText(ValueTreeRow* row, Type64 key, AStrView text) {
  row->SetL(key, text.empty() ? EmptyString : StringValue(InternString(text)));
}
constexpr char16_t kAllSearches[] = u"All searches";


// The position of the column of each key found last: the nodes of one tree give their rows the
// same columns in the same order, so the position found once is checked and mostly right.
struct FoundColumn {
  Type64 key = 0;
  size_t position = 0;
};
FoundColumn foundColumns[4];

const ValueTableColumn* ColumnOf(const ValueTreeRow* owner, Type64 key) {
  FoundColumn& slot = foundColumns[static_cast<uint64_t>(key) % 4];
  const ColumnList* columns = owner->Cols;
  if (columns == nullptr) return nullptr;
  if (slot.key == key && slot.position < columns->size() && (*columns)[slot.position]->nameKey == key) {
    return (*columns)[slot.position];
  }
  for (size_t i = 0; i < columns->size(); ++i) {
    if ((*columns)[i]->nameKey == key) {
      slot = FoundColumn{key, i};
      return (*columns)[i];
    }
  }
  return nullptr;
}

// The text of a cell holding a string, read in place (no copy); "" for any other cell.
AStrView CellText(const ValueTreeRow* row, Type64 key) {
  if (row == nullptr || row->owner == nullptr) return AStrView();
  const ValueTableColumn* column = ColumnOf(row->owner, key);
  if (column == nullptr || row->index < 0 || row->index >= column->values.count) return AStrView();
  const Type64 cell = column->values.items[row->index];
  if (!IsStringValue(cell)) return AStrView();
  const AStr* text = InternedText(StringNumberOf(cell));
  return text == nullptr ? AStrView() : AStrView(*text);
}

// The Array of the row's TextWords, or null.
Array* WordsIn(const ValueTreeRow* row) {
  if (row == nullptr || row->owner == nullptr) return nullptr;
  const ValueTableColumn* column = ColumnOf(row->owner, K().TextWords);
  if (column == nullptr || row->index < 0 || row->index >= column->values.count) return nullptr;
  return static_cast<Array*>(ObjectOfKindIn(column->values.items[row->index], KindArray));
}

// The text of a value as a name: a string's text, a word id's text.
AStr NameText(const ClassRMT& analyser, Type64 value) {
  if (IsInteger(value)) return value > 0 && value <= analyser.WordCount() ? AStr(analyser.WordTextView(value)) : AStr();
  return Type64ToStr(value);
}



// The search under way: the wanted list, the result table and the flags of the walk.
struct Search {
  ClassRMT& analyser;
  const WantedWords& wanted;
  ValueTreeRow* table;
  bool withoutComments;
  int64_t limit;  // 0 or below: no limit

  Search(ClassRMT& a, const WantedWords& w, ValueTreeRow* t, bool noComments, int64_t hitLimit)
      : analyser(a), wanted(w), table(t), withoutComments(noComments), limit(hitLimit) {}

  bool LimitReached() const { return limit > 0 && table->RowCount() >= limit; }

  AStrView TextOf(int64_t id) const {
    if (id <= 0 || id > analyser.WordCount()) return AStrView();
    return analyser.WordTextView(id);
  }

  // The string value last made for each field that repeats from row to row (type, name,
  // occurrence, location, page), so that a repeated text is not interned again.
  struct TextValue {
    AStr text;
    Type64 value = EmptyString;
  };
  TextValue typeValue, nameValue, occurrenceValue, locationValue, pageValue;
  std::vector<Type64> lineNumbers;  // the text value of each line number made so far

  // The cell value of the number's decimal text (as SetS stores it), made once per number.
  Type64 LineNumberValue(int64_t line) {
    if (line < 0 || line > (int64_t(1) << 20)) return StrToType64(IntToAStr(line));
    const auto at = static_cast<size_t>(line);
    if (at >= lineNumbers.size()) lineNumbers.resize(at + 1, 0);
    if (lineNumbers[at] == 0) lineNumbers[at] = StrToType64(IntToAStr(line));
    return lineNumbers[at];
  }
  AStr location;  // scratch
  AStr lineText;  // scratch

  static Type64 ValueOf(TextValue& slot, AStrView text) {
    if (text.empty()) return EmptyString;
    if (slot.value == EmptyString || slot.text != text) {
      slot.text.assign(text);
      slot.value = StringValue(InternString(text));
    }
    return slot.value;
  }

  // The result table's columns, found before the first row is added.
  struct ResultColumns {
    ValueTableColumn *type = nullptr, *name = nullptr, *id = nullptr, *occurrence = nullptr, *location = nullptr,
                     *page = nullptr, *lineNumber = nullptr, *string = nullptr;
  };
  std::optional<ResultColumns> columns;

  // Writes a cell of the row as SetL does: at once into the column when the table keeps no keyed
  // index of its rows (nothing to keep in step), through SetL otherwise.
  void Put(ValueTreeRow* row, ValueTableColumn* column, Type64 key, Type64 value) {
    if (table->keyIndexes != nullptr) {
      row->SetL(key, value);
    } else if (column != nullptr) {
      column->values.items[row->index] = value;
    }
  }

  // A new result row. The columns are grown by doubling beforehand, so that a search of many
  // thousand lines does not copy them again and again (their own growth adds a fifth).
  ValueTreeRow* AddResultRow() {
    if (table->Cols != nullptr) {
      for (ValueTableColumn* column : *table->Cols) {
        TInts64& cells = column->values;
        if (cells.count >= 64 && cells.count == cells.capacity) cells.SetCapacity(cells.capacity * 2);
      }
    }
    ValueTreeRow* row = table->AddRow(-1);
    row->kind = KindValueTableRow;
    if (!columns) {
      const Keys& k = K();
      columns = ResultColumns{table->ColumnByKey(k.Type),       table->ColumnByKey(k.Name),
                              table->ColumnByKey(k.Id),         table->ColumnByKey(k.Occurrence),
                              table->ColumnByKey(k.Location),   table->ColumnByKey(k.Page),
                              table->ColumnByKey(k.LineNumber), table->ColumnByKey(k.String)};
    }
    return row;
  }

  void AddFoundLine(const int64_t* words, int64_t line, int64_t first, int64_t last, const AStr& occurrence) {
    ValueTreeRow* row = AddResultRow();
    const Keys& k = K();
    const ResultColumns& c = *columns;
    Put(row, c.type, k.Type, ValueOf(typeValue, analyser.CurrentType));
    Put(row, c.name, k.Name, ValueOf(nameValue, analyser.CurrentName));
    Put(row, c.id, k.Id, analyser.CurrentId);
    Put(row, c.occurrence, k.Occurrence, ValueOf(occurrenceValue, occurrence));
    location.assign(analyser.CurrentLocation);
    // A hit in module text outside routines: named by the region it stands in and numbered by
    // its line in the whole module, whose page shows it (by its line in the row only when the
    // begin or end row of the module names it, whose own page shows that row).
    if (moduleRowOn_) line = regions_.PlaceHitOutsideRoutines(first, line);
    if (!analyser.CurrentFunction.empty()) {
      location += u'.';
      location += analyser.CurrentFunction;
    }
    Put(row, c.location, k.Location, ValueOf(locationValue, location));
    Put(row, c.page, k.Page, ValueOf(pageValue, analyser.CurrentSection));
    if (analyser.CurrentSection != u"Properties") Put(row, c.lineNumber, k.LineNumber, LineNumberValue(line));
    Array* lineWords = NewArray();
    const int64_t length = last - first + 1;
    if (length > 0) {
      lineWords->values.SetCapacity(length);
      lineWords->values.SetCount(length);
      std::copy(words + first, words + last + 1, lineWords->values.items);
    }
    row->SetO(k.TextWords, lineWords);
    Put(row, c.string, k.String, LineTextValue(words + first, length));
  }

  // The string value of the text of a line's words, as SetText stores it. Found lines repeat
  // (one statement in many routines), so the value of each word sequence is kept for the search:
  // a repeated line is neither spelt out nor looked up among the interned texts again.
  struct KeptLine {
    std::vector<int64_t> words;
    Type64 value = EmptyString;
  };
  std::unordered_map<uint64_t, KeptLine> keptLines;

  Type64 LineTextValue(const int64_t* words, int64_t length) {
    uint64_t hash = 0xcbf29ce484222325ull ^ static_cast<uint64_t>(length);
    for (int64_t i = 0; i < length; ++i) hash = (hash ^ static_cast<uint64_t>(words[i])) * 0x100000001b3ull;
    const auto [at, fresh] = keptLines.try_emplace(hash);
    KeptLine& kept = at->second;
    if (!fresh && kept.words.size() == static_cast<size_t>(length) && std::equal(words, words + length, kept.words.begin())) {
      return kept.value;
    }
    lineText.clear();
    for (int64_t i = 0; i < length; ++i) lineText += TextOf(words[i]);
    const Type64 value = lineText.empty() ? EmptyString : StringValue(InternString(lineText));
    if (fresh) {
      kept.words.assign(words, words + length);
      kept.value = value;
    }
    return value;
  }

  // Finds the lines of the words in which the wanted elements follow one another.
  void MatchSearchWords(const int64_t* words, int64_t count, bool comments) {
    const auto n = static_cast<int64_t>(wanted.elements.size());
    if (n == 0) return;
    const bool anyFirst = !wanted.elements[0].isSet && wanted.elements[0].id == 0;
    int64_t line = 1;
    int64_t lineStart = 0;
    int64_t k = 0;
    int64_t previous = 0;
    bool complete = false;
    AStr occurrence;
    const WantedWord& first = wanted.elements[0];
    for (int64_t at = 0; at < count; ++at) {
      // Between attempts only a word that fits the first element or (without comments) a
      // comment changes anything, and on a complete line only the line break: the words before
      // them are passed over at once, the line breaks among them only counted.
      if (complete) {
        at = std::find(words + at, words + count, int64_t{wid::LineBreak}) - words;
        if (at == count) break;
      } else if (k == 0 && !anyFirst) {
        int64_t stop = at;
        if (comments && !first.isSet) {
          stop = FindCountingLines(words, at, count, first.id, line, lineStart, true);
        } else {
          while (stop < count && !((!comments && words[stop] == wid::LineComment) || first.Fits(words[stop]))) ++stop;
          const int64_t* last = words + stop;
          while (last > words + at && *(last - 1) != wid::LineBreak) --last;
          if (last > words + at) {
            line += std::count(words + at, last, int64_t{wid::LineBreak});
            lineStart = last - words;
          }
        }
        at = stop;
        if (at == count) break;
      }
      const int64_t c = words[at];
      if (c == wid::Blank || c == wid::Tab) continue;
      if (!comments && c == wid::LineComment) {
        while (at + 1 < count && words[at + 1] != wid::LineBreak) ++at;
        continue;
      }
      if (c == wid::LineBreak) {
        if (complete) AddFoundLine(words, line, lineStart, at - 1, occurrence);
        occurrence.clear();
        ++line;
        lineStart = at + 1;
        k = 0;
        complete = false;
        continue;
      }
      if (complete) continue;
      bool fits = wanted.elements[static_cast<size_t>(k)].Fits(c);
      if (!fits) {
        occurrence.clear();
        k = 0;
        if (!anyFirst) continue;
        fits = true;  // the word starts a new attempt as the "any word" element
      }
      if (!occurrence.empty() && c >= wid::kFirstBuiltIn && previous >= wid::kFirstBuiltIn) occurrence += u' ';
      occurrence += TextOf(c);
      previous = c;
      if (++k == n) complete = true;
    }
    if (complete) AddFoundLine(words, line, lineStart, count - 1, occurrence);
  }

  void MatchArray(const Array* words, bool comments) {
    if (words == nullptr) return;
    MatchSearchWords(words->values.items, words->values.count, comments);
  }

  // A word-id value or a multi-line value of a property, matched line by line; the location is
  // made only for a value that holds the wanted words.
  template <typename Location>
  void MatchValue(Type64 value, AStrView page, const Location& location) {
    if (IsInteger(value)) {
      if (value <= 0) return;
      const int64_t word = value;
      if (!RangeHasSearchWords(wanted, &word, &word + 1)) return;
      if (analyser.CurrentSection.empty()) analyser.CurrentSection.assign(page);
      analyser.CurrentLocation = location();
      MatchSearchWords(&word, 1, true);
      return;
    }
    const Array* words = static_cast<const Array*>(ObjectOfKindIn(value, KindArray));
    if (words == nullptr || !TextHasSearchWords(wanted, words)) return;
    if (analyser.CurrentSection.empty()) analyser.CurrentSection.assign(page);
    analyser.CurrentLocation = location();
    const int64_t* items = words->values.items;
    const int64_t count = words->values.count;
    int64_t start = 0;
    for (int64_t at = 0; at <= count; ++at) {
      if (at < count && items[at] != wid::LineBreak) continue;
      if (RangeHasSearchWords(wanted, items + start, items + at)) MatchSearchWords(items + start, at - start, true);
      start = at + 1;
    }
  }

  // The properties of the row; prefix() gives the item path put before the keys ("" for none).
  template <typename Prefix>
  void FindSearchArrayInPropertyStructure(const ValueTreeRow* row, const Prefix& prefix) {
    const Structure* properties = PropertyStructureOf(row);
    if (properties == nullptr) return;
    static const Type64 kAttributes = StrToType64(u"Attributes");
    for (int64_t i = 0; i < properties->Count(); ++i) {
      const Type64 key = properties->keys->values.items[i];
      const Type64 value = properties->values->values.items[i];
      auto location = [&] {
        const AStr before = prefix();
        return before.empty() ? Type64ToStr(key) : before + u"." + Type64ToStr(key);
      };
      if (IsInteger(value) || IsMomentValue(value)) {
        // Word ids are matched; stored numbers (negated) and moments hold no words.
        if (IsInteger(value)) MatchValue(value, u"Properties", location);
        continue;
      }
      if (ObjectOfKindIn(value, KindArray) != nullptr) {
        if (key != kAttributes) MatchValue(value, u"Properties", location);
        continue;
      }
      const auto* table = static_cast<const ValueTreeRow*>(ObjectOfKindIn(value, KindValueTable));
      if (table != nullptr) {
        MatchPropertyTable(table, prefix);
        continue;
      }
      LogMessageDetail(u"Error in FindSearchArrayInPropertyStructure, type not processed!", Type64ToStr(TypeOf(value)));
    }
  }

  template <typename Prefix>
  void MatchPropertyTable(const ValueTreeRow* table, const Prefix& prefix) {
    const ValueTableColumn* nameColumn = table->ColumnByKey(K().Name);
    for (int64_t r = 0; r < table->RowCount(); ++r) {
      for (int64_t c = 0; c < table->ColumnCount(); ++c) {
        const ValueTableColumn* column = (*table->Cols)[static_cast<size_t>(c)];
        const Type64 cell = column->values.items[r];
        if (!(IsInteger(cell) && cell > 0) && ObjectOfKindIn(cell, KindArray) == nullptr) continue;
        MatchValue(cell, u"Attributs", [&] {
          const AStr before = prefix();
          const AStr rowName = nameColumn == nullptr ? AStr() : NameText(analyser, nameColumn->values.items[r]);
          return (before.empty() ? AStr() : before + u".") + rowName + u"." + Type64ToStr(column->nameKey);
        });
      }
    }
  }

  // Every row of the module group is read: the routines, the "BeginModule" and "EndModule" rows
  // and the rows of directive lines, which hold the module text between routines (all of it in a
  // module whose keywords the parser does not cut into routines). A hit in a routine is named by
  // the routine. A hit outside routines is named by the region ("#Region" or "#Область" line) it
  // stands in, line by line: a directive row holds the lines before its own directive line too,
  // so neither its name (the text of an "#If" line, say) nor its region tells where a line of it
  // stands. A hit outside every region is named by the "BeginModule" or "EndModule" row it stands
  // in, else by nothing but the module.
  void SearchModuleFunctions(ValueTreeRow* module) {
    const Array* moduleWords = WordsIn(module);
    if (moduleWords != nullptr && !TextHasSearchWords(wanted, moduleWords)) return;
    // The rows of one group share their columns: found once, and the cell of the row at position
    // i read at i (a row's index is its position), so the rows themselves, which lie apart in
    // memory, are never read.
    // A module whose word set lacks "#" has no region line: none is looked for.
    regions_.StartModule(module->ColumnByKey(K().Type), module->ColumnByKey(K().Name),
                         module->ColumnByKey(K().TextWords),
                         moduleWords == nullptr || moduleWords->sorted == 0 ||
                             std::binary_search(moduleWords->values.items,
                                                moduleWords->values.items + moduleWords->values.count,
                                                int64_t{wid::Hash}));
    const ValueTableColumn* nameColumn = regions_.NameColumn();
    const ValueTableColumn* wordsColumn = regions_.WordsColumn();
    const int64_t rowCount = module->RowCount();
    // The word arrays, their words and the rows' names lie apart in memory: each is asked for
    // some rows ahead, once the one before it in the chain has arrived (the first rows' at once).
    auto askForRow = [&](int64_t at) {
      const Type64 words = ModuleRegionReader::Cell(wordsColumn, at);
      if (IsObjectValue(words)) __builtin_prefetch(Type64ToObject(words));
      const Type64 name = ModuleRegionReader::Cell(nameColumn, at);
      if (IsStringValue(name)) __builtin_prefetch(InternedText(StringNumberOf(name)));
    };
    for (int64_t at = 0; at < std::min<int64_t>(rowCount, kRowsAhead); ++at) askForRow(at);
    for (int64_t i = 0; i < rowCount; ++i) {
      if (i + kRowsAhead < rowCount) askForRow(i + kRowsAhead);
      if (i + 2 < rowCount) {
        if (const auto* next = static_cast<const Array*>(ObjectOfKindIn(ModuleRegionReader::Cell(wordsColumn, i + 2), KindArray))) {
          // The first lines of its text, before the scan's own asking ahead takes over.
          const int64_t* items = next->values.items;
          const int64_t ahead = std::min<int64_t>(next->values.count, kAheadWords);
          for (int64_t at = 0; at < ahead; at += 8) __builtin_prefetch(items + at);
        }
      }
      const Array* words = regions_.RowWords(i);
      // A row's text is matched at once unless its words are sorted (a quick test): a text in
      // order is read once by the matching, which finds nothing where a wanted word is missing.
      if (words != nullptr && (words->sorted == 0 || TextHasSearchWords(wanted, words))) {
        const RowKind kind = regions_.KindOfRow(i);
        analyser.CurrentFunction.assign(kind == RowKind::Routine ? ModuleRegionReader::CellTextView(nameColumn, i) : AStrView());
        analyser.CurrentFunctionRow = ChildAt(module, i);
        moduleRowOn_ = kind != RowKind::Routine;
        regions_.SetMatchedRow(i, kind, words);
        MatchArray(words, !withoutComments);
        moduleRowOn_ = false;
      }
    }
  }

  using RowKind = ModuleRegionReader::RowKind;
  ModuleRegionReader regions_{analyser};  // the regions and lines of the module being matched
  bool moduleRowOn_ = false;  // the row matched is module text outside routines

  void SearchItemTexts(ValueTreeRow* object) {
    const Keys& k = K();
    for (int64_t g = 0; g < object->RowCount(); ++g) {
      ValueTreeRow* group = ChildAt(object, g);
      if (CellText(group, k.Type) == u"Functions") continue;
      const AStrView groupName = CellText(group, k.Name);
      analyser.CurrentSection.assign(groupName);
      for (int64_t i = 0; i < group->RowCount(); ++i) {
        ValueTreeRow* item = ChildAt(group, i);
        const AStrView itemName = CellText(item, k.Name);
        analyser.CurrentSection.assign(itemName);
        const Array* itemWords = WordsIn(item);
        if (CellText(item, k.Type) != u"TabularSection" && itemWords != nullptr && TextHasSearchWords(wanted, itemWords)) {
          static const Type64 kPathToFile = StrToType64(u"PathToFile");
          AStr location;
          // A file of its own is named by its place inside the folder it was read from.
          if (GetPropertyValueRaw(item, kPathToFile) != 0) {
            location = analyser.ShownPath(analyser.GetFromPropertyStructureString(item, u"PathToFile"));
          }
          if (location.empty()) location.assign(itemName);
          analyser.CurrentLocation = location;
          if (item->RowCount() == 0) {
            MatchArray(itemWords, true);
          } else {
            for (int64_t c = 0; c < item->RowCount(); ++c) {
              const ValueTreeRow* child = ChildAt(item, c);
              const Array* words = WordsIn(child);
              if (CellText(child, k.Type) == u"Functions" || words == nullptr || !TextHasSearchWords(wanted, words)) {
                continue;
              }
              MatchArray(words, true);
            }
          }
        }
        FindSearchArrayInPropertyStructure(item, [&] { return AStr(groupName) + u"." + AStr(itemName); });
      }
    }
  }

  void SearchFileTexts(ClassRMT& a, const ValueTreeRow* node, ValueTreeRow* file) {
    for (int64_t c = 0; c < file->RowCount(); ++c) {
      const ValueTreeRow* child = ChildAt(file, c);
      const Array* words = WordsIn(child);
      if (words == nullptr || !TextHasSearchWords(wanted, words)) continue;
      a.CurrentLocation = a.ShownPath(GetExternalFilePath(a, node, file, a.GetFromPropertyStructureString(file, u"Description"),
                                                          a.GetFromPropertyStructureString(file, u"Extension")));
      MatchArray(words, true);
    }
  }

  static void CollectModules(ValueTreeRow* object, Array* modules) {
    // Depth first in row order, without recursion: a module group's rows are functions. A node's
    // Type column is found once, and a child's cell read at its position (a row's index); the
    // text "Functions" is known by its interned number, so no text is compared.
    struct Node {
      ValueTreeRow* row;
      const ValueTableColumn* types;
      int64_t next;
    };
    static std::vector<Node> stack;  // kept: one walk per object
    const int64_t functions = FunctionsNumber();
    auto push = [](ValueTreeRow* row) { stack.push_back({row, row->ColumnByKey(K().Type), 0}); };
    stack.clear();
    push(object);
    while (!stack.empty()) {
      Node& node = stack.back();
      if (node.next >= node.row->RowCount()) {
        stack.pop_back();
        continue;
      }
      const int64_t at = node.next++;
      ValueTreeRow* child = ChildAt(node.row, at);
      const Type64 type = node.types == nullptr || at >= node.types->values.count ? 0 : node.types->values.items[at];
      if (IsStringValue(type) && StringNumberOf(type) == functions) {
        modules->values.AddObject(child, child->kind);
      } else if (child->RowCount() > 0) {
        push(child);
      }
    }
  }

  // The interned number of the text "Functions" (0 when it is not interned: no cell holds it).
  static int64_t FunctionsNumber() {
    if (names::Functions != 0) return StringNumberOf(names::Functions);
    return FindInternedNumber(u"Functions");
  }

  // The objects of a class the walk reads: their table, and whether they are file-library files.
  struct KindToSearch {
    const ValueTreeRow* kind;  // its TableConfiguration row
    ValueTreeRow* objects;
    bool files;
    bool ruledOut = false;  // no object of the class holds some wanted word
  };

  // True when every wanted word is held by some object of the class (any of a set's words).
  bool KindMayHold(const ObjectWordIndex::Kind& kind) const {
    for (const WantedWord& element : wanted.elements) {
      if (!element.isSet) {
        if (element.id != 0 && !kind.Holds(element.id)) return false;
        continue;
      }
      if (std::none_of(element.ids.begin(), element.ids.end(), [&](int64_t id) { return kind.Holds(id); })) return false;
    }
    return true;
  }

  void SetObjectPosition(ValueTreeRow* object, bool files) {
    const Keys& k = K();
    if (files) {
      analyser.CurrentType = object->GetLByName(u"IsDirectory") == 1 ? AStr(u"Folder") : AStr(u"File");
      analyser.CurrentName.clear();
      analyser.CurrentId = object->GetLByName(u"Id");
    } else {
      analyser.CurrentType.assign(CellText(object, k.Type));
      analyser.CurrentName.assign(CellText(object, k.Name));
      analyser.CurrentId = 0;
    }
  }

  void SearchModule(ValueTreeRow* module) {
    const Keys& k = K();
    ValueTreeRow* parent = module->owner;
    if (parent == nullptr) return;
    const AStrView parentType = CellText(parent, k.Type);
    if ((parentType == u"Form" || parentType == u"Command") && parent->owner != nullptr &&
        parent->owner->owner != nullptr) {
      const ValueTreeRow* group = parent->owner;
      const ValueTreeRow* object = group->owner;
      analyser.CurrentType.assign(CellText(object, k.Type));
      analyser.CurrentName.assign(CellText(object, k.Name));
      analyser.CurrentLocation.assign(CellText(group, k.Name));
      analyser.CurrentLocation += u'.';
      analyser.CurrentLocation += CellText(parent, k.Name);
      analyser.CurrentLocation += u".Functions";
    } else {
      analyser.CurrentType.assign(CellText(parent, k.Type));
      analyser.CurrentName.assign(CellText(parent, k.Name));
      analyser.CurrentLocation.assign(CellText(module, k.Name));
    }
    analyser.CurrentId = 0;
    SearchModuleFunctions(module);
  }

  // Every object whose word set holds the wanted words gives first the lines of its properties and
  // items, then, after all objects, the lines of its modules, in object order. The walk gives the
  // same rows in the same order while reading less: an object's properties and items are read
  // only when their indexed words hold the wanted ones, and the modules are collected object by
  // object as the module pass reaches them, so the pass ends with the limit. ModuleRows then holds
  // the module rows of the objects the walk reached.
  void SearchConfiguration(bool withoutMetadata, int64_t classId) {
    analyser.SearchHitLimitReached = 0;
    if (analyser.ModuleRows == nullptr) analyser.ModuleRows = NewArray();
    analyser.ModuleRows->values.Clear();
    std::vector<KindToSearch> kinds;
    const ValueTreeRow* classes = analyser.TableConfiguration;
    for (int64_t t = 0; classes != nullptr && t < classes->RowCount(); ++t) {
      const ValueTreeRow* kind = ChildAt(classes, t);
      const int64_t idType = kind->GetLByName(u"IdType");
      if (idType == 0 || (classId != -1 && idType != classId)) continue;
      auto* objects = static_cast<ValueTreeRow*>(kind->GetVByName(u"VT"));
      if (objects != nullptr) kinds.push_back({kind, objects, CellText(kind, K().Name) == u"ExternalFile"});
    }

    // Objects: properties and items. The walk stops before the object at (stopKind, stopObject).
    size_t stopKind = kinds.size();
    int64_t stopObject = 0;
    for (size_t t = 0; t < kinds.size() && stopKind == kinds.size(); ++t) {
      ValueTreeRow* objects = kinds[t].objects;
      const bool files = kinds[t].files;
      const ObjectWordIndex::Kind* indexed = files ? nullptr : &IndexedObjectWords(analyser, objects);
      // A class none of whose objects holds a wanted word is passed over whole, modules too.
      kinds[t].ruledOut = indexed != nullptr && !KindMayHold(*indexed);
      if (kinds[t].ruledOut) {
        if (objects->RowCount() > 0 && LimitReached()) {
          analyser.SearchHitLimitReached = 1;
          stopKind = t;
        }
        continue;
      }
      for (int64_t o = 0; o < objects->RowCount(); ++o) {
        if (LimitReached()) {
          analyser.SearchHitLimitReached = 1;
          stopKind = t;
          stopObject = o;
          break;
        }
        if (withoutMetadata) continue;  // files have no modules either
        if (indexed != nullptr && !SortedHasSearchWords(wanted, indexed->Of(static_cast<size_t>(o)))) continue;
        ValueTreeRow* object = ChildAt(objects, o);
        if (!TextHasSearchWords(wanted, WordsIn(object))) continue;
        SetObjectPosition(object, files);
        analyser.CurrentLocation.clear();
        analyser.CurrentFunction.clear();
        analyser.CurrentSection.clear();
        FindSearchArrayInPropertyStructure(object, [] { return AStr(); });
        analyser.CurrentSection.clear();
        if (files) {
          SearchFileTexts(analyser, kinds[t].kind, object);
        } else {
          SearchItemTexts(object);
        }
      }
    }

    // Modules of the objects before the stop, in object order, until the limit.
    analyser.CurrentFunction.clear();
    analyser.CurrentSection.clear();
    analyser.CurrentLocation.clear();
    Array* modules = analyser.ModuleRows;
    for (size_t t = 0; t < kinds.size() && t <= stopKind; ++t) {
      if (kinds[t].files || kinds[t].ruledOut) continue;
      ValueTreeRow* objects = kinds[t].objects;
      const int64_t end = t == stopKind ? stopObject : objects->RowCount();
      for (int64_t o = 0; o < end; ++o) {
        ValueTreeRow* object = ChildAt(objects, o);
        if (!TextHasSearchWords(wanted, WordsIn(object))) continue;
        const int64_t from = modules->values.count;
        CollectModules(object, modules);
        for (int64_t m = from; m < modules->values.count; ++m) {
          if (LimitReached()) {
            analyser.SearchHitLimitReached = 1;
            return;
          }
          SearchModule(static_cast<ValueTreeRow*>(Type64ToObject(modules->values.items[m])));
        }
      }
    }
  }
};

ValueTreeRow* ChildBySearchString(const ValueTreeRow* parent, AStrView text) {
  for (int64_t i = 0; i < parent->RowCount(); ++i) {
    ValueTreeRow* row = ChildAt(parent, i);
    if (row->GetS(K().StringSearch) == text) return row;
  }
  return nullptr;
}

ValueTreeRow* SearchRoot(ClassRMT& analyser) {
  analyser.PrepareAnalyserTable(u"SearchTree", false);
  ValueTreeRow* tree = analyser.SearchTree;
  ValueTreeRow* root = ChildBySearchString(tree, kAllSearches);
  if (root == nullptr) {
    root = tree->AddRow(-1);
    root->SetS(K().StringSearch, kAllSearches);
  }
  return root;
}

// Each run stamps its row; beyond the kept number the least recently run strings are freed
// with their results (and the searches made within them).
uint64_t NextSearchStamp() {
  static uint64_t stamp = 0;
  return ++stamp;
}

void ForgetOldSearches(ValueTreeRow* root, const ValueTreeRow* keep) {
  while (root->RowCount() > kKeptSearchStrings) {
    int64_t oldest = -1;
    for (int64_t i = 0; i < root->RowCount(); ++i) {
      const ValueTreeRow* row = ChildAt(root, i);
      if (row == keep) continue;
      if (oldest < 0 || row->useStamp < ChildAt(root, oldest)->useStamp) oldest = i;
    }
    if (oldest < 0) return;
    root->DeleteRow(oldest);
  }
}

}  // namespace

AStr SeparateSearchTokens(AStrView text, AStrView separators) {
  AStr out;
  if (text.empty()) return out;
  out.reserve(text.size() * 2);
  out += text[0];
  auto isSeparator = [&](char16_t c) { return separators.find(c) != AStrView::npos; };
  for (size_t i = 1; i < text.size(); ++i) {
    const char16_t c = text[i];
    const char16_t p = text[i - 1];
    if (isSeparator(c)) {
      if (!(c == u')' && p == u'(') && !(c == u']' && p == u'[')) out += u' ';
    } else if (isSeparator(p) || (p == u'*' && c == u'*')) {
      out += u' ';
    }
    out += c;
  }
  return out;
}

bool WordFitsPattern(AStrView part, AStrView word) { return Fits(CompilePattern(part), word); }

WantedWords BuildWantedWords(ClassRMT& analyser, AStrView searchText, std::vector<AStr>* similar) {
  WantedWords wanted;
  if (std::count(searchText.begin(), searchText.end(), u'*') > kMaxSearchAsterisks) {
    LogMessageDetail(u"Error! The search text holds too many \"*\", the search is not run", IntToAStr(kMaxSearchAsterisks));
    wanted.failed = true;
    return wanted;
  }
  const bool caseSensitive = Lower(searchText) != searchText;
  const AStr separated = SeparateSearchTokens(searchText, kSearchSeparators);
  std::vector<AStr> parts;
  size_t from = 0;
  for (size_t at = separated.find(u' '); at != AStr::npos; at = separated.find(u' ', from)) {
    parts.push_back(separated.substr(from, at - from));
    from = at + 1;
  }
  parts.push_back(separated.substr(from));
  if (!caseSensitive && parts.size() == 1 && parts[0].find(u'*') == AStr::npos && !parts[0].empty()) {
    parts[0] = u"*" + parts[0] + u"*";
  }
  const LowerWords* lower = caseSensitive ? nullptr : &LowerWordsOf(analyser);
  const int64_t wordCount = analyser.WordCount();
  for (const AStr& part : parts) {
    if (part.empty()) continue;
    if (part == u"*") {
      wanted.elements.emplace_back();
      continue;
    }
    if (part.find(u'*') == AStr::npos) {
      if (!caseSensitive) {
        const auto found = lower->ids.find(part);
        if (found == lower->ids.end()) {
          wanted.failed = true;
          return wanted;
        }
        wanted.elements.push_back(SetOf(found->second, wordCount));
        continue;
      }
      const int64_t id = analyser.FindWordId(part);
      if (id == 0) {
        wanted.failed = true;
        return wanted;
      }
      WantedWord element;
      element.id = id;
      wanted.elements.push_back(std::move(element));
      if (parts.size() == 1 && similar != nullptr) {
        const LowerWords& all = LowerWordsOf(analyser);
        const auto found = all.ids.find(Lower(part));
        if (found != all.ids.end()) {
          for (int64_t other : found->second) {
            if (other != id) similar->emplace_back(analyser.WordTextView(other));
          }
        }
      }
      continue;
    }
    const Pattern pattern = CompilePattern(part);
    std::vector<int64_t> ids;
    for (int64_t id = 1; id <= wordCount; ++id) {
      const AStrView word = caseSensitive ? analyser.WordTextView(id) : lower->TextOf(id);
      if (Fits(pattern, word)) ids.push_back(id);
    }
    if (ids.empty()) {
      wanted.failed = true;
      return wanted;
    }
    wanted.elements.push_back(SetOf(std::move(ids), wordCount));
  }
  return wanted;
}

bool TextHasSearchWords(const WantedWords& wanted, const Array* words) {
  if (words == nullptr) return false;
  const int64_t* begin = words->values.items;
  const int64_t count = words->values.count;
  if (words->sorted == 0) return RangeHasSearchWords(wanted, begin, begin + count);
  return SortedHasSearchWords(wanted, std::span<const int64_t>(begin, static_cast<size_t>(count)));
}

ValueTreeRow* FindSearchRow(ClassRMT& analyser, AStrView searchString, AStrView earlierSearch) {
  if (analyser.SearchTree == nullptr) return nullptr;
  const ValueTreeRow* root = ChildBySearchString(analyser.SearchTree, kAllSearches);
  if (root == nullptr) return nullptr;
  if (!earlierSearch.empty()) {
    root = ChildBySearchString(root, earlierSearch);
    if (root == nullptr) return nullptr;
  }
  return ChildBySearchString(root, searchString);
}

void RunStringSearch(ClassRMT& analyser, AStrView earlierSearch, bool withinEarlier, bool withoutComments,
                     bool withoutMetadata, bool arbitraryCode, AStrView classWord) {
  const auto started = std::chrono::steady_clock::now();
  analyser.SearchHitLimitReached = 0;
  if (analyser.SearchWordIds == nullptr) analyser.SearchWordIds = NewArray();
  analyser.SearchWordIds->values.Clear();
  std::vector<AStr> similar;
  const WantedWords wanted = BuildWantedWords(analyser, analyser.SearchString, &similar);
  for (const AStr& text : similar) analyser.SearchWordIds->values.Add(StringValue(InternString(text)));  // a text, whatever it looks like

  const Keys& k = K();
  ValueTreeRow* root = SearchRoot(analyser);
  ValueTreeRow* parent = root;
  ValueTreeRow* earlierRow = nullptr;
  if (withinEarlier) {
    earlierRow = ChildBySearchString(root, earlierSearch);
    if (earlierRow != nullptr) parent = earlierRow;
  }
  ValueTreeRow* row = ChildBySearchString(parent, analyser.SearchString);
  if (row == nullptr) {
    row = parent->AddRow(-1);
    SetText(row, k.StringSearch, analyser.SearchString);
    row->SetO(k.TV, NewValueTable(kResultColumns));
  }
  row->useStamp = NextSearchStamp();
  if (earlierRow != nullptr) earlierRow->useStamp = NextSearchStamp();
  ForgetOldSearches(root, earlierRow != nullptr ? earlierRow : row);
  auto* table = static_cast<ValueTreeRow*>(row->GetV(k.TV));

  if (!wanted.failed && !wanted.elements.empty()) {
    table->DeleteAllRows();
    Search search{analyser, wanted, table, withoutComments, analyser.SearchHitLimit};
    if (arbitraryCode) {
      analyser.CurrentType.clear();
      analyser.CurrentName.clear();
      analyser.CurrentLocation.clear();
      analyser.CurrentSection.clear();
      analyser.CurrentId = 0;
      StringList lines;
      SetStringListText(lines, analyser.SearchText);
      Array* words = NewArray();
      int64_t last = 0;
      if (!lines.empty()) TokenizeLines(analyser, words, lines, 1, last, 0);
      ValueTreeRow* module = NewValueTree(u"Type,Name,TextWords");
      ValueTreeRow* function = module->AddRow(-1);
      function->SetS(k.Type, u"Function");
      function->SetS(k.Name, u"ArbitraryCode");
      function->SetO(k.TextWords, words);
      search.SearchModuleFunctions(module);
      analyser.CurrentFunctionRow = nullptr;
      DeleteObject1C(module);
    } else if (earlierRow != nullptr) {
      // Within earlier results: the lines found before are the texts searched.
      const auto* earlier = static_cast<const ValueTreeRow*>(earlierRow->GetV(k.TV));
      for (int64_t i = 0; earlier != nullptr && i < earlier->RowCount(); ++i) {
        const ValueTreeRow* found = ChildAt(earlier, i);
        const Array* words = WordsIn(found);
        if (words == nullptr || !TextHasSearchWords(wanted, words)) continue;
        analyser.CurrentType = found->GetS(k.Type);
        analyser.CurrentName = found->GetS(k.Name);
        analyser.CurrentId = found->GetL(k.Id);
        analyser.CurrentLocation = found->GetS(k.Location);
        analyser.CurrentFunction.clear();
        analyser.CurrentSection = found->GetS(k.Page);
        search.MatchArray(words, !withoutComments);
      }
    } else {
      int64_t classId = -1;
      if (!classWord.empty()) {
        classId = analyser.FindWordId(classWord);
        if (classId == 0) classId = -2;  // no kind of that name: nothing is searched
      }
      search.SearchConfiguration(withoutMetadata, classId);
    }
  }
  const auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started);
  row->SetL(k.TimeSearch, elapsed.count());
  row->SetL(k.FoundLines, table->RowCount());
}

int64_t FindWordCountingLines(const int64_t* words, int64_t from, int64_t count, int64_t id, int64_t& line,
                              int64_t& lineStart, bool wideCompares) {
  return FindCountingLines(words, from, count, id, line, lineStart, wideCompares);
}

// ---- Helpers of the search group ----

int64_t FindWordIdOrAdd(ClassRMT& analyser, AStrView text, bool add) {
  const int64_t id = analyser.FindWordId(text);
  if (id != 0 || !add) return id;
  return analyser.GetWordId(text);
}

Array* SettingsSectionNames(const StringList& lines) {
  Array* names = NewArray();
  for (const AStr& line : lines) {
    const AStr trimmed = TrimAll(line);
    if (!trimmed.starts_with(u'[')) continue;
    names->values.Add(StringValue(InternString(trimmed.size() < 2 ? AStr() : trimmed.substr(1, trimmed.size() - 2))));
  }
  return names;
}

AStr CopySettingsSection(const StringList& lines, TextDocument& document, AStrView name) {
  const AStr header = u"[" + AStr(name) + u"]";
  bool inside = false;
  for (const AStr& line : lines) {
    if (inside && line.starts_with(u'[')) break;
    if (inside) {
      if (!line.empty()) document.lines.push_back(line);
    } else if (line == header) {
      inside = true;
    }
  }
  return IntToAStr(static_cast<int64_t>(document.lines.size()));
}

int64_t CountWordUse(ClassRMT& analyser, bool cleanCode) {
  const auto started = std::chrono::steady_clock::now();
  if (analyser.TableWords == nullptr || analyser.TableWords->RowCount() == 0) FillWordsTable(analyser);
  ValueTreeRow* table = analyser.TableWords;
  const Type64 idKey = StrToType64(u"IdWord");
  const Type64 usedKey = StrToType64(u"Used");
  // The row of each id, whatever order an earlier count left the table in.
  std::vector<int64_t> uses(static_cast<size_t>(analyser.WordCount()) + 1, 0);
  Array* modules = NewArray();
  const ValueTreeRow* classes = analyser.TableConfiguration;
  for (int64_t t = 0; classes != nullptr && t < classes->RowCount(); ++t) {
    auto* objects = static_cast<ValueTreeRow*>(ChildAt(classes, t)->GetVByName(u"VT"));
    for (int64_t o = 0; objects != nullptr && o < objects->RowCount(); ++o) {
      Search::CollectModules(ChildAt(objects, o), modules);
    }
  }
  for (int64_t m = 0; m < modules->values.count; ++m) {
    auto* module = static_cast<ValueTreeRow*>(Type64ToObject(modules->values.items[m]));
    for (int64_t f = 0; f < module->RowCount(); ++f) {
      ValueTreeRow* function = ChildAt(module, f);
      const AStr type = function->GetS(K().Type);
      if (type != u"Function" && type != u"Procedure") continue;
      if (cleanCode) BuildCleanCode(analyser, function, true);
      const Array* words = ArrayInCell(function, cleanCode ? StrToType64(u"CleanCode") : K().TextWords);
      for (int64_t i = 0; words != nullptr && i < words->values.count; ++i) {
        const int64_t id = words->values.items[i];
        if (id > 0 && id < static_cast<int64_t>(uses.size())) ++uses[static_cast<size_t>(id)];
      }
    }
  }
  FreeArray(modules);
  for (int64_t i = 0; i < table->RowCount(); ++i) {
    ValueTreeRow* row = ChildAt(table, i);
    const int64_t id = row->GetL(idKey);
    row->SetL(usedKey, id > 0 && id < static_cast<int64_t>(uses.size()) ? uses[static_cast<size_t>(id)] : 0);
  }
  SortRows(table, u"Used,Word");
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started).count();
}

int64_t RunCommonFunctionsCheckAll(ClassRMT& analyser) {
  const auto started = std::chrono::steady_clock::now();
  CollectModuleRows(analyser, true);
  CheckCommonFunctions(analyser, false, kCountingMode, nullptr);
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started).count();
}

}  // namespace kovra
