// The tokeniser: lines of a 1C module, a C++ source, a file-library text or a module quoted inside
// a brace-format file, turned into word ids of an analyser's dictionary. Every character becomes
// part of exactly one token (words, single characters with blanks and tabs, a fixed set of
// two-character tokens) and a line-break token stands between lines, so the texts of the ids
// joined give the lines back. Comments and strings stay in; the clean code drops them.
#pragma once
#include <cstdint>
#include <vector>

#include "runtime/astr.h"
#include "runtime/string_list.h"
#include "runtime/value_array.h"

namespace kovra {

class ClassRMT;

// How the lines are read.
enum TokenizeMode : int {
  kModuleText = 0,        // a 1C module: the common rules
  kBraceQuotedModule = 1, // a module quoted inside a brace-format file: doubled quotes become
                          // single ones, and the quoted text ends at its closing line
  kFileLibraryText = 2,   // a file-library text: like 0, the content of "<binary ...>" blocks is
                          // skipped
  kCppSource = 3,         // a C++ source: the common rules and the C++ tokens and escapes
  kCppContent = 4,        // a C++ text kept whole under a "Content" row: like 3
};

// Appends the word ids of lines firstLine..lastLine (1-based) to words: sorted insertion when the
// Array is sorted, else appended; the line-break word (1) between lines and none after the last.
// firstLine below 1 counts as 1; lastLine below 1 means the last line of the list and is set to
// it. Returns the number of lines consumed: the lines walked plus, in mode 2, the lines skipped
// inside binary blocks; 0 when lastLine < firstLine. In mode 1 a closing line ends the call:
// lastLine receives its number and the lines before it are counted. The dictionary must hold its
// predefined words. A lastLine beyond the list raises the string list's index error.
int64_t TokenizeLines(ClassRMT& analyser, Array* words, const StringList& lines, int64_t firstLine,
                      int64_t& lastLine, int mode);

// A text cut into tokens away from any dictionary, so that it can be done on any thread: the ids
// the tokeniser gives, except that a word is -(k + 1) for the k-th distinct word text in order
// of first appearance; TakeTokenizedText later turns them into the dictionary's ids, asking the
// dictionary for each distinct text in that order, so the ids come out as TokenizeLines would
// have given them at that moment.
struct TokenizedText {
  TInts64 ids;
  AStr texts;                       // the distinct word texts one after the other
  std::vector<uint32_t> ends;       // where each ends in texts
  std::vector<bool> noVariantCheck; // how each is to be asked of the dictionary
  int64_t linesConsumed = 0;        // as TokenizeLines returns it
  int64_t lineCount = 0;            // the lines of the text
};

// Tokenises all the lines in the mode into out (which is emptied first). Touches no table.
void TokenizeText(const StringList& lines, int mode, TokenizedText& out);

// Appends the dictionary's ids of the tokenised text to an unsorted Array, as TokenizeLines
// would; the text's ids are used up (an empty Array takes their buffer over). A sorted Array gets
// each id by sorted insertion (in mode 1 the dropping of the closing quote then differs from what
// TokenizeLines does to a sorted Array).
void TakeTokenizedText(ClassRMT& analyser, Array* words, TokenizedText& text);

// A new word-id Array of all the lines in mode 0; the dictionary gets its predefined words first
// when it is empty. A missing list gives an empty Array. The caller owns the result.
Array* TextToWords(ClassRMT& analyser, const StringList* lines);

// Tokenises all the lines in mode 0 onto the end of words (the dictionary is not filled first);
// returns the number of lines. A missing list or Array appends nothing and returns 0.
int64_t AppendTextWords(ClassRMT& analyser, Array* words, const StringList* lines);

// Looks for "</" followed by word from position (1-based) of line lineNumber on, then on every
// following line of the list. Found: lineNumber and lineLength become that line's, position the
// place just past the closing tag (the "<" + length of word + 3), and true. Not found:
// lineNumber goes past the last line of the list and the answer is false.
bool SkipBinaryBlock(const StringList& lines, int64_t& lineNumber, int64_t& position, int64_t& lineLength,
                     AStrView word);

}  // namespace kovra
