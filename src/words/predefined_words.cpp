// The texts of the predefined words, built from predefined_words.inc, and the fixed name lists of
// the dictionary's word sets.
#include "words/predefined_words.h"

#include <array>

namespace kovra {

namespace {

// Every predefined text at position id - 1. The ids in the data must run 1, 2, 3, ... without a
// gap; the check below proves it at compile time.
struct Predefined {
  int64_t id;
  AStrView text;
};

constexpr Predefined kPredefined[] = {
#define KOVRA_SINGLE_TOKEN(id, identifier, text) {id, text},
#define KOVRA_TOKEN(id, identifier, text) {id, text},
#define KOVRA_BUILTIN_WORD(id, identifier, text) {id, text},
#include "words/predefined_words.inc"
#undef KOVRA_SINGLE_TOKEN
#undef KOVRA_TOKEN
#undef KOVRA_BUILTIN_WORD
};

constexpr bool IdsRunWithoutGaps() {
  int64_t expected = 1;
  for (const Predefined& word : kPredefined) {
    if (word.id != expected++) return false;
  }
  return expected == wid::kLastPredefined + 1;
}
static_assert(IdsRunWithoutGaps(), "predefined word ids must be 1..734 in order");

constexpr GlobalContextExtra kGlobalContextExtras[] = {
    {wid::FilterCriteria, wid::Left},
    {wid::Sequences, wid::Right},
};

constexpr OtherSpelling kOtherSpellings[] = {
    {u"ElsIf", wid::ElseIf},
};

constexpr AStrView kMetadataCollectionNames[] = {
    u"Constants",        u"Catalogs",          u"Documents",
    u"Enums",            u"Reports",           u"DataProcessors",
    u"ChartsOfCharacteristicTypes",            u"ChartsOfAccounts",
    u"ChartsOfCalculationTypes",               u"InformationRegisters",
    u"AccumulationRegisters",                  u"AccountingRegisters",
};

constexpr AStrView kMetadataKindNames[] = {
    u"Catalog",         u"Document",        u"Enum",
    u"ChartOfCharacteristicTypes",          u"ChartOfAccounts",
    u"ChartOfCalculationTypes",             u"InformationRegister",
    u"AccumulationRegister",                u"AccountingRegister",
};

}  // namespace

AStrView PredefinedWordText(int64_t id) {
  if (id < 1 || id > wid::kLastPredefined) return {};
  return kPredefined[id - 1].text;
}

std::span<const GlobalContextExtra> GlobalContextExtras() { return kGlobalContextExtras; }

std::span<const OtherSpelling> OtherSpellings() { return kOtherSpellings; }

std::span<const AStrView> MetadataCollectionNames() { return kMetadataCollectionNames; }

std::span<const AStrView> MetadataKindNames() { return kMetadataKindNames; }

}  // namespace kovra
