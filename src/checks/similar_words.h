// Similar words: the pairs of dictionary words of one first character and one length that end
// with the same character and differ in exactly a given number of the characters in between.
#pragma once
#include <cstdint>

#include "runtime/astr.h"
#include "runtime/value_tree.h"

namespace kovra {

class ClassRMT;

// A new table "Word,SameWords" (the caller owns it): one row per word, in the dictionary's
// table order, that has similar words later in its first-character group; SameWords lists them
// joined with ",". Words shorter than minLength are left out; a non-empty beginning limits the
// first word of a pair to words that begin with it. Groups of digits and of case variants are
// skipped.
ValueTreeRow* FindSimilarWords(ClassRMT& analyser, int64_t minLength, int64_t differences, AStrView beginning);

}  // namespace kovra
