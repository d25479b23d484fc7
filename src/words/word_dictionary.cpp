// The word dictionary of an analyser: ids for words (GetWordId), built-in words (DefineWord), the
// predefined fill (InitPredefinedWords), texts of ids, the case variants of built-in words, the
// word sets, and the table form of the index (TableUniqueWords).
#include "words/word_dictionary.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "analyser/class_rmt.h"
#include "runtime/case_mapping.h"
#include "runtime/message_log.h"
#include "runtime/templates.h"
#include "runtime/unique_strings.h"
#include "words/predefined_words.h"

namespace kovra {

namespace {

// Adds an id to a word set: appended, or put at its sorted place (once) when the set is sorted.
void AddToSet(Array* set, int64_t id) {
  if (set->sorted != 0) set->values.AddSorted(id); else set->values.Add(id);
}

// The pointer is taken by reference, so the new Array lands in the caller's own field and later
// calls find it there.
Array* EnsureArray(Array*& array) {
  if (array == nullptr) array = NewArray();
  return array;
}

Structure* NewStructure() {
  auto* structure = new Structure;
  InitMap(structure);
  structure->kind = KindStructure;
  return structure;
}

void UpperInto(AStrView word, AStr& upper) {
  upper.assign(word);
  for (char16_t& unit : upper) unit = UpperUnit(unit);
}

// An unknown number reads as the empty text. The empty text is static because a reference to it is
// returned.
const AStr& InternedTextOf(int64_t number) {
  static const AStr kNone;
  const AStr* text = InternedText(number);
  return text == nullptr ? kNone : *text;
}

// A new table row of kind ValueTableRow at the end of the table.
ValueTreeRow* AppendTableRow(ValueTreeRow* table) {
  ValueTreeRow* row = table->AddRow(-1);
  row->kind = KindValueTableRow;
  return row;
}

// Records the length and first unit of an upper-cased built-in word for the quick rejection.
void NoteBuiltInShape(WordLookup& lookup, AStrView upper) {
  if (upper.empty()) return;
  // The vector is indexed by length, so it needs one slot more than the longest word: with 64
  // slots, a form of 70 units grows it to 71.
  if (upper.size() >= lookup.builtInLengths.size()) lookup.builtInLengths.resize(upper.size() + 1, false);
  lookup.builtInLengths[upper.size()] = true;
  lookup.builtInFirstUnits[upper[0]] = true;
}

// Adds the upper-case form of a built-in word for the variant check (the first of a form wins),
// and the forms of its other spellings, which stand for the same word.
void NoteBuiltInForm(WordLookup& lookup, const AStr& upper, BuiltInSpelling spelling) {
  lookup.builtInByUpper.try_emplace(upper, spelling);
  NoteBuiltInShape(lookup, upper);
  for (const OtherSpelling& other : OtherSpellings()) {
    if (other.id != spelling.id) continue;
    AStr form;
    UpperInto(other.text, form);
    // The other spelling leads to the same number and id as the main one, so a case variant of
    // either is recorded against the main word.
    lookup.builtInByUpper.try_emplace(form, spelling);
    NoteBuiltInShape(lookup, form);
  }
}

// False is final, but true is just a hint: the length and the first unit may come from two
// different built-in words, so the caller still has to look in builtInByUpper. An empty word fails
// at the length test, since NoteBuiltInShape skips empty forms, and word[0] is then not read.
bool MayBeBuiltIn(const WordLookup& lookup, AStrView word) {
  return word.size() < lookup.builtInLengths.size() && lookup.builtInLengths[word.size()] &&
         lookup.builtInFirstUnits[UpperUnit(word[0])];
}

}  // namespace

// Drops what was derived from the word Array; the built-in forms stay, as they follow
// StructureDifinedWords. The version goes up instead of back to zero, so a table form made before
// the clearing no longer matches it.
void WordLookup::ClearWords() {
  index.Clear();
  recent.fill(Recent{});
  accountedFor = 0;
  variants.clear();
  variantOf.clear();
  variantsRowMade = false;
  variantsRowAfter = 0;
  ++version;
}

uint64_t WordLookup::RecentHash(AStrView word) {
  // Four units at a time, mixed by multiplication; the length keeps prefixes apart.
  uint64_t hash = word.size() * 0x9E3779B97F4A7C15ull;
  size_t i = 0;
  // Four units fill the 8 bytes of a chunk, and memcpy reads them without needing alignment. A
  // word of 6 units takes one chunk here and two single steps below.
  for (; i + 4 <= word.size(); i += 4) {
    uint64_t chunk;
    std::memcpy(&chunk, word.data() + i, sizeof chunk);
    hash = (hash ^ chunk) * 0xFF51AFD7ED558CCDull;
  }
  for (; i < word.size(); ++i) hash = (hash ^ word[i]) * 0xC4CEB9FE1A85EC53ull;
  return hash;
}

// ---- Keeping the index in step with ArrayUniqueWords ----

void ClassRMT::SyncLookup() {
  WordLookup& lookup = *Lookup;
  const int64_t count = ArrayUniqueWords == nullptr ? 0 : ArrayUniqueWords->values.count;
  // Another Array, or one shorter than what was already indexed, means the known ids no longer
  // hold. RebuildLookup calls back into this method, but it has by then set words and lowered
  // accountedFor, so the second call goes on to the loop.
  if (lookup.words != ArrayUniqueWords || lookup.accountedFor > count) {
    RebuildLookup();
    return;
  }
  // Words appended behind the dictionary's back join the index.
  while (lookup.accountedFor < count) {
    const int64_t id = lookup.accountedFor + 1;
    const Type64 value = ArrayUniqueWords->values.items[id - 1];
    const int64_t number = StringNumberOf(value);
    // An element that is no string, or an empty one, gets no index entry but still uses up its id,
    // because an id is the element's position plus one.
    const AStrView word = IsStringValue(value) ? AStrView(InternedTextOf(number)) : AStrView();
    if (!word.empty()) {
      const TextIndex::Place place = lookup.index.Find(word);
      // When a text stands in the Array twice, the first id keeps the entry. Words that join this
      // way get no case-variant check.
      if (place.id == 0) lookup.index.Insert(place, word, id);
    }
    lookup.accountedFor = id;
    ++lookup.version;
  }
}

void ClassRMT::RebuildLookup() {
  WordLookup& lookup = *Lookup;
  lookup.ClearWords();
  lookup.words = ArrayUniqueWords;
  if (ArrayUniqueWords == nullptr) return;
  // A predefined fill reaches its one-character tokens by position only.
  const TInts64& words = ArrayUniqueWords->values;
  if (words.count >= wid::kLastSingleToken &&
      InternedTextOf(StringNumberOf(words.items[0])) == PredefinedWordText(wid::LineBreak)) {
    // The one-character tokens are counted as done, so the SyncLookup below starts with id 31 and
    // gives them no index entries.
    lookup.accountedFor = wid::kLastSingleToken;
  }
  SyncLookup();
  // The case variants come back from the table form when it holds them: the row "*" whose
  // sub-table has the column IdCorrect (words beginning with "*" have a row "*" of their own).
  if (TableUniqueWords == nullptr || TableUniqueWords->rows == nullptr ||
      TableUniqueWords->ColumnByKey(names::TV) == nullptr) {
    return;
  }
  const ValueTreeRow* variantsRow = nullptr;
  const ValueTreeRow* variants = nullptr;
  for (const ValueTreeRow* row : *TableUniqueWords->rows) {
    if (row->GetSByName(u"BeginWord") != u"*") continue;
    const auto* sub = static_cast<const ValueTreeRow*>(row->GetVByName(u"TV"));
    if (sub != nullptr && sub->rows != nullptr && sub->ColumnByKey(names::IdCorrect) != nullptr) {
      variantsRow = row;
      variants = sub;
      break;
    }
  }
  if (variants == nullptr) return;
  lookup.variantsRowMade = true;
  // The row's index is taken as the number of letter groups standing before it. The cap keeps it
  // within the groups the index really has: index 5 with 3 groups becomes 3, which puts the row
  // last.
  lookup.variantsRowAfter = std::min<int64_t>(variantsRow->index, lookup.index.GroupCount());
  for (const ValueTreeRow* row : *variants->rows) {
    // The Word column holds a string value, and StringNumberOf takes its intern number back out,
    // the reverse of what UniqueWordsTable writes.
    const CaseVariant variant{row->GetL(names::Id), StringNumberOf(row->GetL(names::Word)),
                              row->GetL(names::IdCorrect)};
    lookup.AddVariant(variant);
  }
}

void ClassRMT::SyncBuiltInSpellings() {
  WordLookup& lookup = *Lookup;
  const int64_t count = StructureDifinedWords == nullptr ? 0 : StructureDifinedWords->Count();
  // The forms count as current while both the Structure and its number of entries are the same.
  // DefineWord and ClearWordDictionary set builtInsCount to -1, which equals no real count and so
  // forces the refill.
  if (lookup.builtInsOf == StructureDifinedWords && lookup.builtInsCount == count) return;
  lookup.builtInByUpper.clear();
  lookup.builtInLengths.assign(64, false);
  // One flag for each possible char16_t value, so MayBeBuiltIn can index by a unit without a range
  // check.
  lookup.builtInFirstUnits.assign(65536, false);
  lookup.builtInsOf = StructureDifinedWords;
  lookup.builtInsCount = count;
  if (count == 0) return;
  // Entries are walked in definition order from "Val" on; the first of a form wins.
  const TInts64& keys = StructureDifinedWords->keys->values;
  const TInts64& values = StructureDifinedWords->values->values;
  // Stays 0 when "Val" is not among the keys, and then all entries are taken.
  int64_t start = 0;
  for (int64_t i = 0; i < count; ++i) {
    if (InternedTextOf(StringNumberOf(keys.items[i])) == PredefinedWordText(wid::Val)) {
      start = i;
      break;
    }
  }
  AStr upper;
  for (int64_t i = start; i < count; ++i) {
    const int64_t number = StringNumberOf(keys.items[i]);
    UpperInto(InternedTextOf(number), upper);
    NoteBuiltInForm(lookup, upper, BuiltInSpelling{number, values.items[i]});
  }
}

void ClassRMT::EnsurePredefinedWords() {
  // GetWordId comes back here while InitPredefinedWords is running. The recursion ends because the
  // first 30 texts are put into the Array directly, before the fill makes its first GetWordId
  // call.
  if (ArrayUniqueWords == nullptr || ArrayUniqueWords->values.count == 0) InitPredefinedWords();
}

// ---- Words and ids ----

namespace {

// The id of a one-character token's text (ids 1-30, the line break being CR LF), else 0. These
// ids are reached by position and have no index entries, so a direct search would add the same
// text again under a new id.
int64_t SingleTokenId(AStrView word) {
  static const auto kByChar = [] {
    std::array<int8_t, 128> byChar{};
    for (int64_t id = wid::Blank; id <= wid::kLastSingleToken; ++id) {
      byChar[PredefinedWordText(id)[0]] = static_cast<int8_t>(id);
    }
    return byChar;
  }();
  // Characters from 128 up are kept away from the table, which has 128 places. A place left at 0
  // means the character is no token and the caller goes on to the index.
  if (word.size() == 1) return word[0] < 128 ? kByChar[word[0]] : 0;
  return word == PredefinedWordText(wid::LineBreak) ? int64_t{wid::LineBreak} : int64_t{0};
}

}  // namespace

// Looks in three places, cheapest first: the token table, the recent slots and the index. A word
// found in none of them is appended, and its id is its new 1-based position in ArrayUniqueWords.
int64_t ClassRMT::GetWordId(AStrView word, bool noVariantCheck) {
  if (word.empty()) return 0;
  EnsurePredefinedWords();
  if (word.size() <= 2) {
    if (const int64_t token = SingleTokenId(word); token != 0) return token;
  }
  SyncLookup();
  WordLookup& lookup = *Lookup;
  const uint64_t hash = WordLookup::RecentHash(word);
  const auto tag = static_cast<uint32_t>(hash);
  // The slot comes from the top 12 bits of the hash and the tag from the low 32, so the two are
  // independent. The mask needs kRecentSlots to be a power of two.
  WordLookup::Recent& recent = lookup.recent[(hash >> 52) & (WordLookup::kRecentSlots - 1)];
  // The bound on the id keeps WordTextView from raising its index error, and the text comparison
  // settles the case of two words with the same tag and slot.
  if (recent.tag == tag && recent.id != 0 && recent.id <= ArrayUniqueWords->values.count &&
      WordTextView(recent.id) == word) {
    return recent.id;
  }
  const TextIndex::Place place = lookup.index.Find(word);
  if (place.id != 0) {
    recent = {static_cast<uint32_t>(place.id), tag};
    return place.id;
  }
  const int64_t number = InternString(word);
  const int64_t id = ArrayUniqueWords->values.count + 1;
  ArrayUniqueWords->values.Add(StringValue(number));
  // The place found above is still good here, because nothing between Find and Insert changes the
  // index.
  lookup.index.Insert(place, word, id);
  recent = {static_cast<uint32_t>(id), tag};
  // Marks the new word as indexed; otherwise the next SyncLookup would walk over it again.
  lookup.accountedFor = id;
  ++lookup.version;
  if (!noVariantCheck) RecordCaseVariant(id, word);
  return id;
}

// Unlike GetWordId, an unknown word gives 0 and is not added, though an empty dictionary still
// gets its predefined fill.
int64_t ClassRMT::FindWordId(AStrView word) {
  if (word.empty()) return 0;
  EnsurePredefinedWords();
  if (word.size() <= 2) {
    if (const int64_t token = SingleTokenId(word); token != 0) return token;
  }
  SyncLookup();
  return Lookup->index.Find(word).id;
}

void ClassRMT::RecordCaseVariant(int64_t id, AStrView word) {
  WordLookup& lookup = *Lookup;
  // The first word checked fixes the place of the "*" row, even if it turns out to be no variant.
  // GetWordId has indexed the word by then, so its own group already counts as standing before the
  // row.
  if (!lookup.variantsRowMade) {
    lookup.variantsRowMade = true;
    lookup.variantsRowAfter = lookup.index.GroupCount();
    ++lookup.version;
  }
  SyncBuiltInSpellings();
  if (!MayBeBuiltIn(lookup, word)) return;
  UpperInto(word, lookup.upperScratch);
  const auto found = lookup.builtInByUpper.find(lookup.upperScratch);
  if (found == lookup.builtInByUpper.end()) return;
  const BuiltInSpelling builtIn = found->second;
  // If a built-in word Abc has id 60 and ABC arrives as new word 800, the record is 800, the text
  // number of Abc, and 60.
  if (lookup.AddVariant(CaseVariant{id, builtIn.number, builtIn.id})) ++lookup.version;
  // Other spellings of these built-in words join the sets too, so a test against a set covers them
  // as well as the main word.
  if (builtIn.id == wid::Val) AddToSet(EnsureArray(ValWords), id);
  if (builtIn.id == wid::EndFunction || builtIn.id == wid::EndProcedure) {
    AddToSet(EnsureArray(EndFunctionWords), id);
  }
}

int64_t ClassRMT::DefineWord(AStrView word) {
  if (StructureDifinedWords == nullptr) StructureDifinedWords = NewStructure();
  const Type64 key = StringValue(InternString(word));
  const int64_t existing = StructureDifinedWords->IndexOfKey(key);
  if (existing >= 0) AddMessage(u"Error, MOS already exists", word);
  // The check is off because a built-in word is not to be recorded as a variant of another one
  // with the same upper-case form.
  const int64_t id = GetWordId(word, true);
  // GetWordId may have filled an empty dictionary, which makes the Structure when missing.
  const bool inStep = Lookup->builtInsOf == StructureDifinedWords &&
                      Lookup->builtInsCount == StructureDifinedWords->Count();
  StructureDifinedWords->SetLByKey(key, id);
  // Redefining a word leaves the count unchanged, so the count alone would not show it. "Val"
  // moves the point where the walk over the entries starts, which drops the forms before it.
  if (existing >= 0 || !inStep || word == PredefinedWordText(wid::Val)) {
    Lookup->builtInsCount = -1;  // rebuilt on the next check
  } else {
    // The new last entry: it only matters when no earlier entry has its form.
    UpperInto(word, Lookup->upperScratch);
    NoteBuiltInForm(*Lookup, Lookup->upperScratch, BuiltInSpelling{StringNumberOf(key), id});
    // With the count brought up to date, the next SyncBuiltInSpellings returns at once, so the
    // predefined fill does not rebuild the map for each word.
    Lookup->builtInsCount = StructureDifinedWords->Count();
  }
  return id;
}

void ClassRMT::InitPredefinedWords() {
  if (ArrayUniqueWords == nullptr) {
    ArrayUniqueWords = NewArray();
    if (SearchWordIds == nullptr) SearchWordIds = NewArray();
  }
  if (StructureDifinedWords == nullptr) StructureDifinedWords = NewStructure();
  if (TableUniqueWords == nullptr) TableUniqueWords = NewValueTable(u"");
  EnsureArray(GlobalContextWords);
  EnsureArray(ValWords);
  EnsureArray(EndFunctionWords);
  EnsureArray(AVTypesForReferences);
  // Ties the index to the Array in use before the fill sets accountedFor by hand; a rebuild after
  // that would reset it.
  SyncLookup();

  if (ArrayUniqueWords->values.count == 0) {
    // Ids 1-30 by position, without index entries.
    for (int64_t id = 1; id <= wid::kLastSingleToken; ++id) {
      ArrayUniqueWords->values.Add(StringValue(InternString(PredefinedWordText(id))));
    }
    Lookup->accountedFor = wid::kLastSingleToken;
    ++Lookup->version;
    // Ids 31-56: two-character tokens and digits.
    for (int64_t id = wid::kLastSingleToken + 1; id < wid::kFirstBuiltIn; ++id) {
      // GetWordId hands out the count plus one, so the id matches the constant as long as each
      // text is new. A repeated text would return its old id and shift all ids after it.
      GetWordId(PredefinedWordText(id), true);
    }
    // Ids 57-734: the built-in words; the global-context words join their set as they come.
    const auto extras = GlobalContextExtras();
    for (int64_t id = wid::kFirstBuiltIn; id <= wid::kLastPredefined; ++id) {
      DefineWord(PredefinedWordText(id));
      if (id >= wid::kFirstGlobalContext) AddToSet(GlobalContextWords, id);
      for (const GlobalContextExtra& extra : extras) {
        // An extra id goes in right after the id it names, which sets its place in an unsorted
        // set.
        if (extra.after == id) AddToSet(GlobalContextWords, extra.id);
      }
    }
    FillTranslationWords();
  }

  // These sets are checked apart from the fill, so they also get their main words when the
  // dictionary was already filled but the sets are empty.
  if (ValWords->values.count == 0) AddToSet(ValWords, wid::Val);
  if (EndFunctionWords->values.count == 0) {
    AddToSet(EndFunctionWords, wid::EndFunction);
    AddToSet(EndFunctionWords, wid::EndProcedure);
  }
}

void ClassRMT::FillTranslationWords() {
  AVTypesForReferences->values.Clear();
  DeleteObject1C(TranslationWordPairs);
  // Set to null at once, since a new table is made just for the language "ru" and the field would
  // otherwise point to a deleted object.
  TranslationWordPairs = nullptr;
  ValueTreeRow* pairs = TableFromTemplate(GetTemplate(u"ClassRMT.TableForTranslationXML"));
  const bool translate = Language == u"ru";
  if (translate) TranslationWordPairs = NewValueTable(u"IdWord,IdWord2");
  if (pairs->rows != nullptr) {
    for (const ValueTreeRow* row : *pairs->rows) {
      const AStr from = row->GetSByName(u"Field1");
      const AStr to = row->GetSByName(u"Field2");
      if (!translate) {
        // Without translation the Field2 words alone are needed; Field1 gets no id and no pair is
        // stored.
        AddToSet(AVTypesForReferences, GetWordId(to, false));
        continue;
      }
      const int64_t idFrom = GetWordId(from, false);
      const int64_t idTo = GetWordId(to, false);
      ValueTreeRow* pair = AppendTableRow(TranslationWordPairs);
      pair->SetL(names::IdWord, idFrom);
      pair->SetL(names::IdWord2, idTo);
      AddToSet(AVTypesForReferences, idTo);
      // A missing name is just reported: the pair and its reference type have been stored already.
      if (TableForTranslationNames == nullptr ||
          TableForTranslationNames->FindRowByS(to, names::Field2) == nullptr) {
        LogMessage(u"Error! все строки ТаблицаДляПереводаXML должны быть в ТаблицаДляПереводаИмен, "
                   u"нет строки " + from + u"-" + to);
      }
    }
  }
  DeleteObject1C(pairs);
}

AStr ClassRMT::GetWordText(int64_t id) const {
  // A negative id stands for a number rather than a word: -5 gives the text of 5.
  if (id < 0) return FormatIntGrouped(-id);
  if (id == 0) return AStr();
  return AStr(WordTextView(id));
}

// Unlike GetWordText, which answers for zero and negative ids itself, this takes ids from 1 to the
// word count and raises the index error for others. An element that is no string gives an empty
// view.
AStrView ClassRMT::WordTextView(int64_t id) const {
  static const TInts64 kNoWords;
  const TInts64& words = ArrayUniqueWords == nullptr ? kNoWords : ArrayUniqueWords->values;
  if (id < 1 || id > words.count) [[unlikely]] {
    (void)words.GetS(id - 1);  // raises the value array's index error
  }
  const Type64 value = words.items[id - 1];
  if (!IsStringValue(value)) return {};
  return InternedTextOf(StringNumberOf(value));
}

int64_t ClassRMT::WordCount() const { return ArrayUniqueWords == nullptr ? 0 : ArrayUniqueWords->values.count; }

void ClassRMT::FillMetadataWordSets() {
  // Emptied first, so that a second call does not gather the same ids again.
  EnsureArray(MetadataCollectionWords)->values.Clear();
  EnsureArray(MetadataKindWords)->values.Clear();
  for (AStrView name : MetadataCollectionNames()) AddToSet(MetadataCollectionWords, GetWordId(name, false));
  for (AStrView name : MetadataKindNames()) AddToSet(MetadataKindWords, GetWordId(name, false));
}

// Gives 0 for a plain word and also for a built-in word in its main spelling, as neither is
// recorded as a variant.
int64_t ClassRMT::BuiltInIdOfVariant(int64_t id) const {
  const auto found = Lookup->variantOf.find(id);
  return found == Lookup->variantOf.end() ? 0 : Lookup->variants[found->second].builtInId;
}

bool WordLookup::AddVariant(const CaseVariant& variant) {
  if (variantOf.contains(variant.id)) return false;
  // The position is read before push_back, so it is the index the new record is about to get.
  variantOf.emplace(variant.id, variants.size());
  variants.push_back(variant);
  return true;
}

// ---- Reset and the table form ----

void ClassRMT::ClearWordDictionary() {
  // The Array is emptied in place, so pointers to it stay good. With no words left, the next
  // GetWordId starts the predefined fill again.
  EnsureArray(ArrayUniqueWords)->values.Clear();
  if (StructureDifinedWords == nullptr) {
    StructureDifinedWords = NewStructure();
  } else {
    StructureDifinedWords->keys->values.Clear();
    StructureDifinedWords->values->values.Clear();
    StructureDifinedWords->cursor->index = -1;
  }
  if (TableUniqueWords == nullptr) TableUniqueWords = NewValueTable(u"");
  TableUniqueWords->DeleteAllRows();
  TableUniqueWords->AddMissingColumns(u"BeginWord,TV");
  if (ValWords != nullptr) ValWords->values.Clear();
  if (EndFunctionWords != nullptr) EndFunctionWords->values.Clear();

  WordLookup& lookup = *Lookup;
  lookup.ClearWords();
  lookup.words = ArrayUniqueWords;
  // The Structure is the same object as before, so its pointer would not show that its entries are
  // gone.
  lookup.builtInsCount = -1;
  // The empty table already agrees with the empty index, so UniqueWordsTable can hand it out
  // without building it.
  lookup.tableVersion = lookup.version;
  lookup.tableOf = TableUniqueWords;
}

ValueTreeRow* ClassRMT::UniqueWordsTable() {
  // Words appended to the Array from outside raise the version here, before it is compared with
  // the table's.
  SyncLookup();
  WordLookup& lookup = *Lookup;
  if (TableUniqueWords == nullptr) TableUniqueWords = NewValueTable(u"");
  if (lookup.tableOf == TableUniqueWords && lookup.tableVersion == lookup.version) return TableUniqueWords;

  ValueTreeRow* table = TableUniqueWords;
  table->DeleteAllRows();
  table->AddMissingColumns(u"BeginWord,TV");

  auto addVariantsRow = [&] {
    ValueTreeRow* row = AppendTableRow(table);
    row->SetS(names::BeginWord, u"*");
    ValueTreeRow* sub = NewValueTable(u"Id,Word,IdCorrect,LengthWord");
    for (const CaseVariant& variant : lookup.variants) {
      ValueTreeRow* line = AppendTableRow(sub);
      line->SetL(names::Id, variant.id);
      line->SetL(names::Word, StringValue(variant.builtInNumber));
      line->SetL(names::IdCorrect, variant.builtInId);
      line->SetL(names::LengthWord, static_cast<int64_t>(InternedTextOf(variant.builtInNumber).size()));
    }
    row->SetO(names::TV, sub);
  };

  for (int64_t g = 0; g < lookup.index.GroupCount(); ++g) {
    if (lookup.variantsRowMade && lookup.variantsRowAfter == g) addVariantsRow();
    const TextIndex::Group& group = lookup.index.GroupAt(g);
    ValueTreeRow* row = AppendTableRow(table);
    row->SetS(names::BeginWord, AStr(1, group.first));
    ValueTreeRow* sub = NewValueTable(u"Id,Word,LengthWord");
    // All rows are made first, so the columns below can be written by position. The indexes 0, 1
    // and 2 follow the order of names in the NewValueTable call.
    for (int64_t i = 0; i < group.count; ++i) AppendTableRow(sub);
    TInts64& ids = (*sub->Cols)[0]->values;
    TInts64& texts = (*sub->Cols)[1]->values;
    TInts64& lengths = (*sub->Cols)[2]->values;
    int64_t at = 0;
    for (const auto& block : group.blocks) {
      for (size_t i = 0; i < block->count; ++i) {
        const int64_t id = block->ids[i];
        ids.items[at] = id;
        texts.items[at] = ArrayUniqueWords->values.items[id - 1];
        // The tail leaves out the first unit, which the whole group shares, so a word of 5 units
        // has a tail of 4 and the 1 is added back.
        lengths.items[at] = static_cast<int64_t>(block->TailAt(i).size()) + 1;
        ++at;
      }
    }
    row->SetO(names::TV, sub);
  }
  // The loop stops at the last group, so a "*" row that belongs after all of them, or stands alone
  // when there are none, is added here.
  if (lookup.variantsRowMade && lookup.variantsRowAfter >= lookup.index.GroupCount()) addVariantsRow();

  lookup.tableVersion = lookup.version;
  lookup.tableOf = table;
  return table;
}

}  // namespace kovra
