// String search over everything an analyser has read: the search phrase becomes a list of wanted
// words (exact words, word patterns with "*", any word), and every line of module functions,
// property values, item texts and file-library files in which those words follow one another
// (blanks ignored) becomes a result row in the analyser's SearchTree.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "runtime/astr.h"
#include "runtime/objects.h"
#include "runtime/string_list.h"
#include "runtime/value_array.h"
#include "runtime/value_tree.h"

namespace kovra {

class ClassRMT;

// A search text with more "*" than this fails as a part that fits no word would: each "*" part
// scans the whole dictionary.
inline constexpr int64_t kMaxSearchAsterisks = 32;
// The search strings whose results SearchTree keeps; the least recently run are freed.
inline constexpr int64_t kKeptSearchStrings = 200;

// The characters that SeparateSearchTokens puts apart from their neighbours, in their order.
inline constexpr char16_t kSearchSeparators[] = u"=.();,+-\"#$%^:&?";

// One element of the wanted list: any one word (id 0, no set), exactly one word (id > 0), or any
// word of a set of ids (tested through a bitset over the dictionary's ids).
struct WantedWord {
  int64_t id = 0;
  bool isSet = false;
  std::vector<int64_t> ids;    // ascending, for a set
  std::vector<uint64_t> bits;  // bit i set when id i is in the set

  bool Fits(int64_t word) const {
    if (!isSet) return id == 0 || id == word;
    if (word <= 0) return false;
    const auto at = static_cast<uint64_t>(word);
    return (at >> 6) < bits.size() && ((bits[at >> 6] >> (at & 63)) & 1) != 0;
  }
};

struct WantedWords {
  std::vector<WantedWord> elements;
  bool failed = false;  // a part fitted no word, or the text held too many "*"
};

// Puts a blank before every separator character (except ")" after "(") and before the first
// character after a separator, and between two "*" in a row. The first character is copied as it
// is.
AStr SeparateSearchTokens(AStrView text, AStrView separators);

// True when the word fits a search part holding "*" (the part's pieces found at their first
// occurrences): "*C*" contains C, "*C" ends with its first C and is longer, "C*" begins with C,
// "A*B" has A's first occurrence before B's, more pieces each at or after the one before (an
// empty inner or trailing piece fits nothing). The caller lowers both sides for a search that
// ignores case.
bool WordFitsPattern(AStrView part, AStrView word);

// The wanted list of a search text, as RunStringSearch builds it. similar receives the other
// spellings of a one-word search written with a capital letter (may be null).
WantedWords BuildWantedWords(ClassRMT& analyser, AStrView searchText, std::vector<AStr>* similar);

// True when every wanted element other than "any word" is among the words (a set: one of its
// ids). Walks the smaller side of a set against a sorted Array.
bool TextHasSearchWords(const WantedWords& wanted, const Array* words);

// Searches analyser.SearchString and keeps the result rows in SearchTree under the search's row
// (below the earlier search's row when searching within earlier results). The caller sets
// SearchString and SearchHitLimit first. The class word limits the walk to one kind of the
// configuration; arbitraryCode searches the text of SearchText instead. Fills
// SearchHitLimitReached and SearchWordIds (the other spellings, as texts).
void RunStringSearch(ClassRMT& analyser, AStrView earlierSearch, bool withinEarlier, bool withoutComments,
                     bool withoutMetadata, bool arbitraryCode, AStrView classWord);

// The position of the first `id` in words[from, count) (count when absent), found in one pass
// that also counts the line breaks (wid::LineBreak) before it into `line` and moves `lineStart`
// past the last of them. wideCompares: with the processor's 256-bit compares where it has them;
// false always compares without them (the same answer).
int64_t FindWordCountingLines(const int64_t* words, int64_t from, int64_t count, int64_t id, int64_t& line,
                              int64_t& lineStart, bool wideCompares = true);

// The SearchTree row of a search string run before (below the root, or below the earlier search's
// row); null when none.
ValueTreeRow* FindSearchRow(ClassRMT& analyser, AStrView searchString, AStrView earlierSearch = AStrView());

// ---- Helpers of the search group ----

// The id of the word; when the dictionary lacks it, added when add is set, else 0.
int64_t FindWordIdOrAdd(ClassRMT& analyser, AStrView text, bool add);
// A new Array (the caller owns it) of the names of the sections of settings lines: every line
// that, trimmed, begins with "[", trimmed and without its first and last character.
Array* SettingsSectionNames(const StringList& lines);
// Adds to the document every non-empty line after the line "[" + name + "]" up to the next line
// that begins with "["; the document's line count as decimal text.
AStr CopySettingsSection(const StringList& lines, TextDocument& document, AStrView name);
// Counts in the words table ("IdWord,Word,CodeWord,Used", filled when empty) how many times
// each word stands in the texts of all functions (their clean code, made afresh, when cleanCode
// is set), then sorts the table by "Used,Word". Returns the whole seconds taken.
int64_t CountWordUse(ClassRMT& analyser, bool cleanCode);
// Puts the module rows of every configuration class into ModuleRows and runs the common-function
// check in the counting mode of its page, over every common module (no module list). Returns
// the whole seconds taken; IntervalExecution, the duration of the last full run, is left alone.
int64_t RunCommonFunctionsCheckAll(ClassRMT& analyser);

}  // namespace kovra
