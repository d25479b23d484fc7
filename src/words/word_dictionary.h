// The search data that a word dictionary keeps beside its fields in the analyser: the word index
// (the sorted words of each first character), the recorded case variants of the built-in words,
// and the upper-case forms of the built-in words.
//
// The dictionary's fields in ClassRMT (ArrayUniqueWords, StructureDifinedWords, TableUniqueWords
// and the word sets) remain what the rest of the system reads. ArrayUniqueWords is the authority
// on ids; the index is derived from it and catches up by itself when the Array was replaced,
// shortened or extended behind the dictionary's back (a restored state, for example).
// TableUniqueWords, the table form of the index ("BeginWord,TV" with one sorted sub-table
// "Id,Word,LengthWord" per first character and the row "*" of case variants), is written from
// the index on request (ClassRMT::UniqueWordsTable), so adding a word never reorders table rows.
// The dictionary operations themselves are methods of ClassRMT (word_dictionary.cpp).
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "runtime/astr.h"
#include "runtime/value_array.h"
#include "runtime/value_map.h"
#include "runtime/value_tree.h"
#include "runtime/text_index.h"

namespace kovra {

// A word whose upper-case form equals that of a built-in word.
struct CaseVariant {
  int64_t id = 0;             // the variant's own id
  int64_t builtInNumber = 0;  // interned number of the built-in spelling it stands for
  int64_t builtInId = 0;      // the built-in word's id
};

// A built-in word as the case-variant check finds it.
struct BuiltInSpelling {
  int64_t number = 0;  // interned number of its spelling
  int64_t id = 0;
};

struct LowerWords;
struct ObjectWordIndex;

struct WordLookup {
  TextIndex index;

  // ArrayUniqueWords as the index last saw it: the Array and how many of its ids are accounted
  // for (indexed, or the one-character tokens that are reached by position only).
  const Array* words = nullptr;
  int64_t accountedFor = 0;

  // Case variants in recording order, and each variant's position by its id.
  std::vector<CaseVariant> variants;
  std::unordered_map<int64_t, size_t> variantOf;
  // Records a variant not recorded yet; false when its id has one already.
  bool AddVariant(const CaseVariant& variant);
  bool variantsRowMade = false;     // the row "*" exists (made by the first variant check)
  int64_t variantsRowAfter = 0;     // the number of first-character groups made before it

  // Upper-case form -> the first built-in word (from "Val" on) with that form; valid while
  // StructureDifinedWords is the same object with the same number of entries.
  std::unordered_map<AStr, BuiltInSpelling> builtInByUpper;
  // Lengths and upper-case first units that some built-in word has: a word with neither is no
  // variant, without upper-casing it.
  std::vector<bool> builtInLengths;
  std::vector<bool> builtInFirstUnits;
  const Structure* builtInsOf = nullptr;
  int64_t builtInsCount = -1;
  AStr upperScratch;  // reused by the case-variant check

  // The ids last found, by a hash of their texts: a module repeats its words, so most lookups end
  // here with one comparison of texts instead of a search of the index. A slot keeps the id and
  // other bits of the hash; only an id whose bits match has its text compared (an id of another
  // text then just sends the lookup on to the index), so a miss reads no text.
  struct Recent {
    uint32_t id = 0;
    uint32_t tag = 0;
  };
  static constexpr size_t kRecentSlots = 4096;
  std::array<Recent, kRecentSlots> recent{};

  // The lower-cased copy of the words and the lower text -> ids map (words/lower_words.h), made
  // on first use and kept in step with the words added since.
  std::shared_ptr<LowerWords> lower;
  // The string search's word sets of the objects' properties and items
  // (checks/string_search_index.h), made on the first search and checked against the objects on
  // every use.
  std::shared_ptr<ObjectWordIndex> objectWords;

  // Grows with every change; TableUniqueWords is current while tableVersion equals it.
  uint64_t version = 1;
  uint64_t tableVersion = 0;
  const ValueTreeRow* tableOf = nullptr;

  // Forgets words and variants, keeping the built-in spellings.
  void ClearWords();
  // The hash of a text for recent: the slot is its top bits, the tag its low half.
  static uint64_t RecentHash(AStrView word);
};

}  // namespace kovra
