// Stand-in for the tokeniser until it is built: turns lines of 1C text into word ids with the
// word characters, the two-character tokens every mode knows and the one-character tokens.
// It keeps no string or comment state and ignores the mode; the tokeniser replaces it.
#pragma once
#include <cstdint>

#include "runtime/string_list.h"
#include "runtime/value_array.h"

namespace kovra {

class ClassRMT;

// Appends the word ids of lines firstLine..lastLine (1-based; firstLine below 1 counts as 1,
// lastLine below 1 means the last line) to words, with the line-break word between lines and
// none after the last; returns the number of lines. The dictionary must hold its predefined
// words.
int64_t TokenizeLines(ClassRMT& analyser, Array* words, const StringList& lines, int64_t firstLine,
                      int64_t& lastLine, int mode);

}  // namespace kovra
