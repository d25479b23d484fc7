// Quick-search word sets: an object node of the configuration tree keeps in its TextWords the
// sorted set of every word id below it (texts of its functions and contents, the sets of the
// nodes below it that have their own, the word-valued properties of its rows), and the set's
// size as its property UniqueWords. The string search skips a subtree whose set lacks a word.
#pragma once
#include <cstdint>

#include "runtime/value_array.h"
#include "runtime/value_tree.h"

namespace kovra {

class ClassRMT;

// Rebuilds the node's set from scratch (and the sets of the rows below it whose type has one of
// its own, and of its module groups), making the clean code of function rows on the way, and
// stores the set's size as UniqueWords. Unexpected rows and values are logged and skipped.
void UpdateWordsForQuickSearch(ClassRMT& analyser, ValueTreeRow* node);

// Grows with every UpdateWordsForQuickSearch call: a reader that keeps facts drawn from the sets
// and the rows below them (the string search's object index) knows them stale once it changed.
uint64_t QuickSearchGeneration();

// Adds to the set the word ids held in the row's properties: word ids above 1, word-id Arrays, and
// those in the cells of a property table. Stored numbers (negative) and moments add nothing; a
// word id of 1 and values of other types are logged.
void UpdateWordsForQuickSearchFromPropertiesStructure(const ValueTreeRow* row, Array* set);

}  // namespace kovra
