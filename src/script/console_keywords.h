// The script console's second keyword set: the Russian forms of the language's keywords and of
// the built-in functions the console runs, read in a console script as the words they stand for.
// Module texts the analyser reads keep the one keyword set of the word dictionary.
#pragma once
#include <cstdint>
#include <span>

#include "runtime/astr.h"

namespace kovra {

class ClassRMT;
struct Array;

struct ConsoleKeyword {
  AStrView text;  // the Russian form
  int64_t id;     // the predefined word it stands for
};
std::span<const ConsoleKeyword> ConsoleKeywords();

// Replaces in a script's word ids every word that is one of the Russian forms, in any letter
// case, by the id of the word it stands for; words inside string literals and comments and words
// after "." (names of properties and methods) stay. True when any word was replaced.
bool ReadConsoleKeywords(const ClassRMT& analyser, Array* words);

// True when the text holds the keyword Return in either keyword set.
bool HoldsReturnWord(AStrView text);

}  // namespace kovra
