// The fixed ids of the predefined words (tokens, digits and built-in words) as constants, their
// texts, and the fixed lists of the dictionary's word sets. The words themselves are data in
// predefined_words.inc; every dictionary gives them the same ids, so code compares word ids
// with these constants (wid::LineBreak is 1, wid::Function 58, wid::Date 734).
#pragma once
#include <cstdint>
#include <span>

#include "runtime/astr.h"

namespace kovra {

namespace wid {
enum WordId : int64_t {
  NoWord = 0,
#define KOVRA_SINGLE_TOKEN(id, identifier, text) identifier = id,
#define KOVRA_TOKEN(id, identifier, text) identifier = id,
#define KOVRA_BUILTIN_WORD(id, identifier, text) identifier = id,
#include "words/predefined_words.inc"
#undef KOVRA_SINGLE_TOKEN
#undef KOVRA_TOKEN
#undef KOVRA_BUILTIN_WORD
};

constexpr int64_t kLastSingleToken = Bar;         // 30: ids 1-30 are the one-character tokens
constexpr int64_t kFirstBuiltIn = Val;            // 57: the built-in words run from "Val"
constexpr int64_t kFirstGlobalContext = ACos;     // 306: the global-context words run from "ACos"
constexpr int64_t kLastPredefined = Date;         // 734
static_assert(kLastSingleToken == 30 && kFirstBuiltIn == 57 && kLastPredefined == 734);
}  // namespace wid

// The text of a predefined id (1-734); the empty view for any other id.
AStrView PredefinedWordText(int64_t id);

// Global-context ids that stand outside the run from "ACos": each is added to the set right
// after the word named by `after` is defined.
struct GlobalContextExtra {
  int64_t after;
  int64_t id;
};
std::span<const GlobalContextExtra> GlobalContextExtras();

// Other spellings of built-in words that 1C code uses for the same word ("ElsIf" of "ElseIf").
// The built-in word keeps its id and its text; a word spelled so is recorded as its variant, as
// one that differs only in letter case is, and is read as the built-in word wherever code is read.
struct OtherSpelling {
  AStrView text;
  int64_t id;
};
std::span<const OtherSpelling> OtherSpellings();

// The metadata collection names and the metadata object kinds, in set order.
std::span<const AStrView> MetadataCollectionNames();
std::span<const AStrView> MetadataKindNames();

}  // namespace kovra
