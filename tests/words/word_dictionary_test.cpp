// Tests of the word dictionary: the fixed ids, case variants, word sets, translation pairs, the
// sorted first-character tables and the dictionary's life across resets and analysers.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include "analyser/class_rmt.h"
#include "runtime/message_log.h"
#include "runtime/templates.h"
#include "runtime/unique_strings.h"
#include "support/error_text.h"
#include "words/predefined_words.h"

namespace kovra {
namespace {

// Copies the ids in stored order, without sorting, so comparisons also check the order of
// insertion. A null set gives an empty list.
std::vector<int64_t> Ids(const Array* set) {
  if (set == nullptr) return {};
  return std::vector<int64_t>(set->values.items, set->values.items + set->values.count);
}

bool Holds(const Array* set, int64_t id) { return ArrayHasValue(set, id); }

// An analyser whose dictionary holds its predefined words.
std::unique_ptr<ClassRMT> FilledAnalyser(AStrView language = u"") {
  auto analyser = std::make_unique<ClassRMT>();
  // The language and the table of translated names must be in place before InitPredefinedWords,
  // because the fill reads both: they decide whether translation pairs are made and which names
  // are reported as missing.
  analyser->Language = AStr(language);
  if (language == u"ru") {
    analyser->TableForTranslationNames = TableFromTemplate(GetTemplate(u"ClassRMT.TableForTranslationNames"));
  }
  analyser->InitPredefinedWords();
  return analyser;
}

// The rows of a sub-table of TableUniqueWords as (Id, Word) pairs in table order.
std::vector<std::pair<int64_t, AStr>> SubTable(ClassRMT& analyser, AStrView first) {
  std::vector<std::pair<int64_t, AStr>> rows;
  // The table is asked for on each call, so words added since the last call are in it.
  ValueTreeRow* table = analyser.UniqueWordsTable();
  const ValueTreeRow* row = table->FindRowByS(first, names::BeginWord);
  // A character without a row gives an empty list, the same result as a row with an empty
  // sub-table.
  if (row == nullptr) return rows;
  const auto* sub = static_cast<const ValueTreeRow*>(row->GetV(names::TV));
  for (const ValueTreeRow* line : *sub->rows) rows.emplace_back(line->GetL(names::Id), line->GetS(names::Word));
  return rows;
}

TEST(PredefinedWords, SpotIdsAcrossTheFixedRanges) {
  auto analyser = FilledAnalyser();
  const struct {
    int64_t id;
    AStrView text;
  } cases[] = {
      {1, u"\r\n"}, {2, u" "}, {3, u"\t"}, {4, u"*"}, {6, u"\""}, {20, u"\\"}, {30, u"|"},
      {31, u"\"\""}, {32, u"''"}, {34, u"//"}, {35, u"<>"}, {40, u"\\\""}, {42, u"/*"},
      {43, u"\\\\"}, {46, u"[]"}, {47, u"0"}, {56, u"9"},
      {57, u"Val"}, {58, u"Function"}, {59, u"EndFunction"}, {61, u"EndProcedure"},
      {63, u"If"}, {118, u"Where"}, {133, u"Left"}, {147, u"Right"}, {225, u"Вщс"},
      {305, u"FromEnd"}, {306, u"ACos"}, {407, u"FilterCriteria"}, {408, u"Max"},
      {596, u"Sequences"}, {597, u"AccessRight"}, {656, u"StrLen"}, {733, u"Type"}, {734, u"Date"},
  };
  // Checks both directions: the text of the id, from the dictionary and from the fixed list, and
  // the id of the text. A word stored twice or at a shifted position would break one of them.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(analyser->GetWordText(c.id), c.text);
    EXPECT_EQ(PredefinedWordText(c.id), c.text);
    EXPECT_EQ(analyser->GetWordId(c.text), c.id);
  }
  EXPECT_EQ(wid::Function, 58);
  EXPECT_EQ(wid::ValueTreeTypeName, 225);
  EXPECT_EQ(wid::Date, 734);
  // Every built-in word is recorded with its id, in definition order.
  ASSERT_EQ(analyser->StructureDifinedWords->Count(), 678);
  for (int64_t id = wid::kFirstBuiltIn; id <= wid::kLastPredefined; ++id) {
    // Position 0 belongs to id 57 (Val) and position 677 to id 734 (Date), which makes the 734 -
    // 57 + 1 = 678 entries asserted above. Inserting a built-in word shifts the ids after it and
    // so breaks the constants in wid.
    const int64_t at = id - wid::kFirstBuiltIn;
    ASSERT_EQ(Type64ToStr(analyser->StructureDifinedWords->keys->values.items[at]), PredefinedWordText(id));
    ASSERT_EQ(analyser->StructureDifinedWords->values->values.items[at], id);
  }
}

TEST(PredefinedWords, TwoAnalysersAgreeOnEveryIdAndOnTheFirstNewWords) {
  for (AStrView language : {AStrView(u""), AStrView(u"ru")}) {
    SCOPED_TRACE(AStrToUtf8(language));
    auto first = FilledAnalyser(language);
    auto second = FilledAnalyser(language);
    // The first name of the translation template that the dictionary lacks follows "Date".
    EXPECT_EQ(first->GetWordId(u"Configuration"), 735);
    EXPECT_EQ(second->GetWordId(u"Configuration"), 735);
    ASSERT_EQ(first->WordCount(), second->WordCount());
    for (int64_t id = 1; id <= first->WordCount(); ++id) {
      ASSERT_EQ(first->GetWordText(id), second->GetWordText(id)) << id;
    }
    // The first word a text brings gets the next id in both, whichever analyser meets it first.
    const int64_t next = first->WordCount() + 1;
    // Each analyser counts for itself, so two different words may carry the same id in two
    // analysers. Ids above the shared start must not be carried from one analyser to another.
    EXPECT_EQ(first->GetWordId(u"ПервоеНовоеСлово"), next);
    EXPECT_EQ(second->GetWordId(u"ДругоеСлово"), next);
  }
  // The template names follow in template order: 21 names without translation, 22 with it
  // (the 15th row translates ChartOfAccountsRefs into ChartOfAccounts).
  EXPECT_EQ(FilledAnalyser(u"")->WordCount(), 755);
  // 734 predefined words and 22 names give 756. Without translation the source name
  // ChartOfAccountsRefs is not looked up, and its target ChartOfAccounts is already predefined, so
  // the count there is 755.
  auto ru = FilledAnalyser(u"ru");
  EXPECT_EQ(ru->WordCount(), 756);
  EXPECT_EQ(ru->GetWordText(738), u"ChartOfAccountsRefs");
  EXPECT_EQ(ru->GetWordText(756), u"FilterCriterion");
}

TEST(PredefinedWords, FilledOnFirstUseAndAgainAfterAReset) {
  ClassRMT analyser;
  EXPECT_EQ(analyser.ArrayUniqueWords, nullptr);
  // A word asked of an empty dictionary never takes a predefined id.
  const int64_t x = analyser.GetWordId(u"x");
  // The lookup first fills the predefined words and the template names and then adds x, so x has
  // the highest id.
  EXPECT_EQ(x, analyser.WordCount());
  EXPECT_GT(x, wid::kLastPredefined);
  EXPECT_EQ(analyser.GetWordText(wid::EndIf), u"EndIf");
  EXPECT_EQ(Ids(analyser.GlobalContextWords).size(), 431u);

  // The reset empties the words, the record of built-in words and the table, but leaves
  // GlobalContextWords as it is. The next GetWordId fills the dictionary again, which is why that
  // set grows from 431 to 2 x 431 = 862 entries.
  analyser.ClearWordDictionary();
  EXPECT_EQ(analyser.WordCount(), 0);
  EXPECT_EQ(analyser.StructureDifinedWords->Count(), 0);
  EXPECT_EQ(analyser.UniqueWordsTable()->RowCount(), 0);
  EXPECT_EQ(analyser.GetWordId(u"While"), wid::While);
  // The refill appends the global-context ids once more; membership is unchanged.
  EXPECT_EQ(Ids(analyser.GlobalContextWords).size(), 862u);
  EXPECT_TRUE(Holds(analyser.GlobalContextWords, wid::ACos));
}

TEST(PredefinedWords, FillOfAFilledDictionaryOnlyRestoresTheKeywordSets) {
  auto analyser = FilledAnalyser();
  const int64_t count = analyser->WordCount();
  // The three sets are emptied by hand to see which of them a repeated fill brings back. The two
  // keyword sets return with their built-in ids, while GlobalContextWords stays empty because no
  // word is defined this time. Emptying that set alone therefore loses it until the dictionary is
  // reset.
  analyser->ValWords->values.Clear();
  analyser->EndFunctionWords->values.Clear();
  analyser->GlobalContextWords->values.Clear();
  analyser->InitPredefinedWords();
  EXPECT_EQ(analyser->WordCount(), count);
  EXPECT_EQ(Ids(analyser->ValWords), (std::vector<int64_t>{57}));
  EXPECT_EQ(Ids(analyser->EndFunctionWords), (std::vector<int64_t>{59, 61}));
  EXPECT_TRUE(Ids(analyser->GlobalContextWords).empty());
}

TEST(WordSets, GlobalContextWordsRunFromACosWithLeftAndRightInTheirPlaces) {
  auto analyser = FilledAnalyser();
  // The size follows from the ids: 306 (ACos) to 734 (Date) are 429 words, and Left (133) and
  // Right (147) make 431. These two had their ids earlier but stand where they come in definition
  // order, between 407 and 408 and between 596 and 597, so the set is not in ascending order.
  const std::vector<int64_t> ids = Ids(analyser->GlobalContextWords);
  ASSERT_EQ(ids.size(), 431u);
  EXPECT_EQ(ids.front(), wid::ACos);
  EXPECT_EQ(ids.back(), wid::Date);
  const auto left = std::find(ids.begin(), ids.end(), wid::Left);
  ASSERT_NE(left, ids.end());
  EXPECT_EQ(*(left - 1), wid::FilterCriteria);
  EXPECT_EQ(*(left + 1), wid::Max);
  const auto right = std::find(ids.begin(), ids.end(), wid::Right);
  ASSERT_NE(right, ids.end());
  EXPECT_EQ(*(right - 1), wid::Sequences);
  EXPECT_EQ(*(right + 1), wid::AccessRight);
  // FromEnd has id 305, the one just before ACos, and marks the lower edge of the set.
  EXPECT_FALSE(Holds(analyser->GlobalContextWords, wid::FromEnd));
}

TEST(WordSets, MetadataWordSetsAreRefilledInOrder) {
  auto analyser = FilledAnalyser();
  // Called twice on purpose: if the sets were not emptied at the start of each call, the lists
  // compared below would hold each id twice.
  analyser->FillMetadataWordSets();
  analyser->FillMetadataWordSets();
  EXPECT_EQ(Ids(analyser->MetadataCollectionWords),
            (std::vector<int64_t>{wid::Constants, wid::Catalogs, wid::Documents, wid::Enums, wid::Reports,
                                  wid::DataProcessors, wid::ChartsOfCharacteristicTypes, wid::ChartsOfAccounts,
                                  wid::ChartsOfCalculationTypes, wid::InformationRegisters,
                                  wid::AccumulationRegisters, wid::AccountingRegisters}));
  EXPECT_EQ(Ids(analyser->MetadataKindWords),
            (std::vector<int64_t>{wid::Catalog, wid::Document, wid::Enum, wid::ChartOfCharacteristicTypes,
                                  wid::ChartOfAccounts, wid::ChartOfCalculationTypes, wid::InformationRegister,
                                  wid::AccumulationRegister, wid::AccountingRegister}));
}

TEST(TranslationWordPairs, RussianAnalyserTranslatesTheTemplateNames) {
  // The log outlives a single analyser, and the loop at the end scans all its lines, so messages
  // from earlier tests must be gone before the fill starts.
  LogClear();
  auto analyser = FilledAnalyser(u"ru");
  const ValueTreeRow* pairs = analyser->TranslationWordPairs;
  ASSERT_NE(pairs, nullptr);
  ASSERT_EQ(pairs->RowCount(), 42);
  std::vector<int64_t> targets;
  for (int64_t i = 0; i < pairs->RowCount(); ++i) {
    const ValueTreeRow* row = (*pairs->rows)[static_cast<size_t>(i)];
    EXPECT_EQ(row->kind, KindValueTableRow);
    targets.push_back(row->GetL(names::IdWord2));
    // Index 14 is the fifteenth row, the one whose source and target names differ. In the other
    // rows both columns hold the same id.
    if (i != 14) {
      EXPECT_EQ(row->GetL(names::IdWord), row->GetL(names::IdWord2)) << i;
    }
  }
  const ValueTreeRow* fifteenth = (*pairs->rows)[14];
  EXPECT_EQ(analyser->GetWordText(fifteenth->GetL(names::IdWord)), u"ChartOfAccountsRefs");
  EXPECT_EQ(fifteenth->GetL(names::IdWord2), wid::ChartOfAccounts);
  EXPECT_EQ(analyser->GetWordText(targets.front()), u"Configuration");
  EXPECT_EQ(analyser->GetWordText(targets.back()), u"FilterCriterion");
  // AVTypesForReferences must match the IdWord2 column row by row, with order and repeats kept.
  EXPECT_EQ(Ids(analyser->AVTypesForReferences), targets);
  // Every name of the template is among the translated names: nothing to report.
  for (int64_t i = 0; i < LogCount(); ++i) EXPECT_EQ(LogLine(i).find(u"Error!"), AStr::npos) << AStrToUtf8(LogLine(i));
}

TEST(TranslationWordPairs, OtherLanguagesKeepOnlyTheTargetNames) {
  auto analyser = FilledAnalyser(u"");
  EXPECT_EQ(analyser->TranslationWordPairs, nullptr);
  const std::vector<int64_t> targets = Ids(analyser->AVTypesForReferences);
  // One target is kept per template row, not per distinct word: ChartOfAccounts appears at 14,
  // translated from ChartOfAccountsRefs, and again at 20 under its own name. Code that uses this
  // list has to expect repeats.
  ASSERT_EQ(targets.size(), 42u);
  EXPECT_EQ(targets[14], wid::ChartOfAccounts);
  EXPECT_EQ(targets[20], wid::ChartOfAccounts);
  EXPECT_EQ(analyser->GetWordText(targets[0]), u"Configuration");
}

TEST(TranslationWordPairs, NamesMissingFromTheTranslatedNamesAreReported) {
  LogClear();
  ClassRMT analyser;
  analyser.Language = u"ru";
  // The table knows a single name, Configuration, so 42 - 1 = 41 template rows are reported as
  // missing. Reports go to the log and do not stop the fill.
  analyser.TableForTranslationNames = NewValueTable(u"Field1,Field2");
  ValueTreeRow* known = analyser.TableForTranslationNames->AddRow(-1);
  known->SetS(names::Field2, u"Configuration");
  analyser.InitPredefinedWords();
  int64_t reported = 0;
  bool chartReported = false;
  for (int64_t i = 0; i < LogCount(); ++i) {
    const AStr line = LogLine(i);
    if (line.find(u"Error! все строки ТаблицаДляПереводаXML должны быть в ТаблицаДляПереводаИмен, нет строки ") ==
        AStr::npos) {
      continue;
    }
    ++reported;
    EXPECT_EQ(line.find(u"нет строки Configuration-Configuration"), AStr::npos);
    if (line.find(u"нет строки ChartOfAccountsRefs-ChartOfAccounts") != AStr::npos) chartReported = true;
  }
  EXPECT_EQ(reported, 41);
  EXPECT_TRUE(chartReported);
  EXPECT_EQ(analyser.TranslationWordPairs->RowCount(), 42);  // the rows are translated all the same
}

TEST(CaseVariants, VariantsOfBuiltInWordsAreRecorded) {
  auto analyser = FilledAnalyser();
  const struct {
    AStrView spelling;
    int64_t builtIn;
    // A pointer to member lets the table name a set before it is applied to this test's own
    // analyser.
    Array* ClassRMT::*set;  // the keyword set the variant joins, if any
  } cases[] = {
      {u"VAL", wid::Val, &ClassRMT::ValWords},
      {u"val", wid::Val, &ClassRMT::ValWords},
      {u"endfunction", wid::EndFunction, &ClassRMT::EndFunctionWords},
      {u"ENDPROCEDURE", wid::EndProcedure, &ClassRMT::EndFunctionWords},
      {u"iF", wid::If, nullptr},
      {u"вЩС", wid::ValueTreeTypeName, nullptr},
      // The other spelling 1C code uses for ElseIf, in any letter case.
      {u"ElsIf", wid::ElseIf, nullptr},
      {u"ELSIF", wid::ElseIf, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(AStrToUtf8(c.spelling));
    // The order of the cases matters: the checks after the loop address the variant rows by
    // position, so a case inserted in the middle shifts the indexes 2, 5 and 6.
    const int64_t id = analyser->GetWordId(c.spelling);
    // A variant is a word of its own with a new id, and only the link to the built-in id tells
    // that both mean the same. Code that compares ids with wid constants has to go through
    // BuiltInIdOfVariant to recognise it.
    EXPECT_GT(id, wid::kLastPredefined);
    EXPECT_EQ(analyser->GetWordId(c.spelling), id);
    EXPECT_EQ(analyser->BuiltInIdOfVariant(id), c.builtIn);
    if (c.set != nullptr) {
      EXPECT_TRUE(Holds((*analyser).*(c.set), id));
    }
  }
  // Val with VAL and val makes three. EndFunction and EndProcedure with one variant each make
  // four, although each spelling was looked up twice.
  EXPECT_EQ(Ids(analyser->ValWords).size(), 3u);
  EXPECT_EQ(Ids(analyser->EndFunctionWords).size(), 4u);

  // The variants row lists them in recording order with the built-in spelling.
  const auto variants = SubTable(*analyser, u"*");
  ASSERT_EQ(variants.size(), 8u);
  EXPECT_EQ(variants[0], std::make_pair(analyser->GetWordId(u"VAL"), AStr(u"Val")));
  EXPECT_EQ(variants[5].second, u"Вщс");
  EXPECT_EQ(variants[6], std::make_pair(analyser->GetWordId(u"ElsIf"), AStr(u"ElseIf")));
  // The built-in word keeps its id and its text; the other spelling keeps its own text.
  EXPECT_EQ(analyser->GetWordId(u"ElseIf"), wid::ElseIf);
  EXPECT_EQ(analyser->GetWordText(wid::ElseIf), u"ElseIf");
  EXPECT_EQ(analyser->GetWordText(analyser->GetWordId(u"ElsIf")), u"ElsIf");
  const ValueTreeRow* star = analyser->UniqueWordsTable()->FindRowByS(u"*", names::BeginWord);
  const auto* sub = static_cast<const ValueTreeRow*>(star->GetV(names::TV));
  // Index 2 is the third case, endfunction: IdCorrect holds the built-in id 59, and the length is
  // 11 characters.
  EXPECT_EQ((*sub->rows)[2]->GetL(names::IdCorrect), wid::EndFunction);
  EXPECT_EQ((*sub->rows)[2]->GetL(names::LengthWord), 11);
}

TEST(CaseVariants, WordsThatAreNoVariantsOrAreAskedWithoutTheCheck) {
  auto analyser = FilledAnalyser();
  const int64_t plain = analyser->GetWordId(u"Valx");
  EXPECT_EQ(analyser->BuiltInIdOfVariant(plain), 0);
  // With true as the second argument the word gets an id but is not compared with the built-in
  // words, so ELSE stays without a link to Else.
  const int64_t unchecked = analyser->GetWordId(u"ELSE", true);
  EXPECT_EQ(analyser->BuiltInIdOfVariant(unchecked), 0);
  // Zero means "not a recorded variant", not "not a built-in word": the built-in id itself also
  // gives 0, so a caller must test for it separately.
  EXPECT_EQ(analyser->BuiltInIdOfVariant(wid::Else), 0);  // the built-in word itself
  // Tokens and digits are not built-in words: a variant check never matches them.
  EXPECT_EQ(analyser->BuiltInIdOfVariant(analyser->GetWordId(u"00")), 0);
  EXPECT_EQ(Ids(analyser->ValWords), (std::vector<int64_t>{57}));
}

TEST(WordIds, SameTextSameIdAndTheEdgesOfTheLookup) {
  auto analyser = FilledAnalyser();
  const int64_t count = analyser->WordCount();
  // The empty text gives 0 and adds no word. Real ids start at 1, so 0 is free to mean "no word".
  EXPECT_EQ(analyser->GetWordId(u""), 0);
  EXPECT_EQ(analyser->WordCount(), count);
  const int64_t id = analyser->GetWordId(u"Номенклатура");
  EXPECT_EQ(id, count + 1);
  EXPECT_EQ(analyser->GetWordId(u"Номенклатура"), id);
  // Lookup tells letter case apart, and because this word is not built in, its two spellings are
  // simply two words.
  EXPECT_NE(analyser->GetWordId(u"номенклатура"), id);
  // One-character tokens keep their fixed ids; they are reached by position, never added twice.
  EXPECT_EQ(analyser->GetWordId(u","), wid::Comma);
  EXPECT_EQ(analyser->GetWordId(u"\r\n"), wid::LineBreak);
  EXPECT_EQ(analyser->GetWordId(u"|"), wid::Bar);
  // A word beginning with "*" is a word like any other, apart from the case variants.
  const int64_t star = analyser->GetWordId(u"*x");
  EXPECT_EQ(analyser->GetWordId(u"*x"), star);
  EXPECT_EQ(analyser->BuiltInIdOfVariant(star), 0);
  EXPECT_EQ(analyser->GetWordText(star), u"*x");
}

TEST(WordIds, TextsOfIds) {
  auto analyser = FilledAnalyser();
  // A negative id is a number stored negated, so it needs no dictionary entry. Thousands are set
  // apart by a no-break space: -1234 reads as 1 234 with U+00A0 between, while -999 has nothing to
  // group.
  EXPECT_EQ(analyser->GetWordText(-1234), u"1\u00A0234");
  EXPECT_EQ(analyser->GetWordText(-999), u"999");
  EXPECT_EQ(analyser->GetWordText(0), u"");
  const AStr error = ErrorOf([&] { analyser->GetWordText(analyser->WordCount() + 1); });
  EXPECT_EQ(error.rfind(u"Error in TInts64::GetS", 0), 0u) << AStrToUtf8(error);
  ClassRMT empty;
  // Unlike GetWordId, reading a text does not fill an empty dictionary, so even the predefined id
  // 1 raises an error here.
  EXPECT_NE(ErrorOf([&] { empty.GetWordText(1); }), u"(none)");
}

TEST(DefineWord, ADefinedWordDefinedAgainIsReported) {
  auto analyser = FilledAnalyser();
  // The report of a repeated definition is a row in TableMessages, so that table is prepared
  // before DefineWord is called.
  analyser->PrepareAnalyserTable(u"TableMessages", true);
  EXPECT_EQ(analyser->DefineWord(u"If"), wid::If);
  ASSERT_EQ(analyser->TableMessages->RowCount(), 1);
  EXPECT_EQ((*analyser->TableMessages->rows)[0]->GetS(names::Message), u"Error, MOS already exists - If");
  // The repeated definition returned the old id and recorded nothing new, so the count is still
  // 678.
  EXPECT_EQ(analyser->StructureDifinedWords->Count(), 678);

  // A new built-in word takes part in the case-variant check from then on.
  const int64_t defined = analyser->DefineWord(u"Новое");
  EXPECT_EQ(analyser->BuiltInIdOfVariant(analyser->GetWordId(u"НОВОЕ")), defined);
}

TEST(UniqueWordsTable, FirstCharacterTablesAreSortedOrdinally) {
  auto analyser = FilledAnalyser();
  for (AStrView word : {u"abc", u"aa", u"ab", u"aB", u"a", u"b"}) analyser->GetWordId(word);
  const auto a = SubTable(*analyser, u"a");
  // Ordinal order compares code units: "aB" comes before "aa" because B (U+0042) is less than a
  // (U+0061), and a word comes before the longer words it begins.
  std::vector<AStr> words;
  for (const auto& [id, word] : a) words.push_back(word);
  EXPECT_EQ(words, (std::vector<AStr>{u"a", u"aB", u"aa", u"ab", u"abc"}));
  EXPECT_EQ(a[0].first, analyser->GetWordId(u"a"));

  ValueTreeRow* table = analyser->UniqueWordsTable();
  EXPECT_EQ(table->ColumnCount(), 2);
  // No rows for the one-character tokens; the table begins with the two-character tokens,
  // their first characters in the order first met.
  EXPECT_EQ((*table->rows)[0]->GetS(names::BeginWord), u"\"");
  EXPECT_EQ(table->FindRowByS(u"|", names::BeginWord), nullptr);
  // Digits are one character long too, yet unlike the one-character tokens they are listed: 9 has
  // a row of its own whose sub-table holds id 56 alone.
  const ValueTreeRow* digits = table->FindRowByS(u"9", names::BeginWord);
  ASSERT_NE(digits, nullptr);
  const auto* nine = static_cast<const ValueTreeRow*>(digits->GetV(names::TV));
  ASSERT_EQ(nine->RowCount(), 1);
  EXPECT_EQ((*nine->rows)[0]->GetL(names::Id), 56);
  EXPECT_EQ((*nine->rows)[0]->GetL(names::LengthWord), 1);
  EXPECT_EQ((*nine->rows)[0]->kind, KindValueTableRow);
}

// Thousands of words sharing first characters and long prefixes: every word keeps its id, and
// every sub-table is the sorted, complete list of its character's words.
TEST(UniqueWordsTable, ManyWordsStaySortedAndFindable) {
  auto analyser = FilledAnalyser();
  std::mt19937 random(7);
  const AStrView stems[] = {u"Получить", u"ПолучитьДанные", u"Get", u"G", u"Заполнить"};
  // The map orders its keys by code units, the same order the sub-tables keep, so walking it later
  // gives the wanted lists already sorted.
  std::map<AStr, int64_t> expected;
  for (int i = 0; i < 6000; ++i) {
    AStr word(stems[random() % 5]);
    const int tail = static_cast<int>(random() % 4);
    for (int k = 0; k < tail; ++k) word += static_cast<char16_t>(u'a' + random() % 3);
    word += AsciiToAStr(std::to_string(random() % 700));
    const int64_t id = analyser->GetWordId(word);
    // A repeated word does not replace the stored id, so the check compares the new answer with
    // the first one. Repeats are to be expected: words without a tail have only 5 x 700 = 3500
    // forms, and about a quarter of the 6000 draws are such words.
    const auto [at, added] = expected.emplace(word, id);
    ASSERT_EQ(at->second, id) << AStrToUtf8(word);
  }
  // Asks for each word again after all insertions, since a later word sorted in between could
  // disturb the search for an earlier one.
  for (const auto& [word, id] : expected) ASSERT_EQ(analyser->GetWordId(word), id);

  for (AStrView first : {AStrView(u"П"), AStrView(u"G"), AStrView(u"З")}) {
    std::vector<std::pair<int64_t, AStr>> wanted;
    for (const auto& [word, id] : expected) {
      if (word[0] == first[0]) wanted.emplace_back(id, word);
    }
    std::vector<std::pair<int64_t, AStr>> got;
    for (const auto& row : SubTable(*analyser, first)) {
      // Predefined words with the same first character share the sub-table but are not in the map,
      // so they are left out by id.
      if (row.first > wid::kLastPredefined) got.push_back(row);
    }
    EXPECT_EQ(got, wanted);
  }
}

TEST(UniqueWordsTable, TheTableFollowsTheDictionary) {
  auto analyser = FilledAnalyser();
  ValueTreeRow* table = analyser->UniqueWordsTable();
  const int64_t rows = table->RowCount();
  EXPECT_EQ(analyser->UniqueWordsTable(), table);
  analyser->GetWordId(u"Ёлка");
  // Ё begins no earlier word, so the table gains exactly one row. It is the same table object,
  // brought up to date when it is asked for.
  EXPECT_EQ(analyser->UniqueWordsTable()->RowCount(), rows + 1);
  EXPECT_EQ(SubTable(*analyser, u"Ё").size(), 1u);
}

TEST(Dictionary, ReplacedWordArrayIsFollowed) {
  auto analyser = FilledAnalyser();
  const int64_t variant = analyser->GetWordId(u"ENDDO");
  analyser->GetWordId(u"*star");
  // Brings the table up to date while ENDDO is known as a variant, because after the swap the
  // variants are read back from it. Склад is added later and has to be found through the replaced
  // Array.
  analyser->UniqueWordsTable();
  const int64_t id = analyser->GetWordId(u"Склад");
  // A state restored from elsewhere puts another Array with the same words in place.
  Array* copy = NewArray();
  copy->values.Assign(analyser->ArrayUniqueWords->values);
  FreeArray(analyser->ArrayUniqueWords);
  // The field is assigned directly, without telling the dictionary, so the next lookup has to
  // notice the change and rebuild what it keeps for searching.
  analyser->ArrayUniqueWords = copy;
  EXPECT_EQ(analyser->GetWordId(u"Склад"), id);
  EXPECT_EQ(analyser->GetWordId(u"Function"), wid::Function);
  // The case variants come back from the table form.
  EXPECT_EQ(analyser->BuiltInIdOfVariant(variant), wid::EndDo);
  // This word begins with the same character that labels the variants row, so the rebuild must
  // keep the two apart. It was added right after ENDDO and therefore has the next id.
  EXPECT_EQ(analyser->GetWordId(u"*star"), variant + 1);
  EXPECT_EQ(analyser->GetWordId(u"Новый"), id + 1);
  // Words appended to the Array directly are found as well.
  copy->values.Add(StringValue(InternString(u"Добавлено")));
  // Новый took id + 1, so the word appended by hand is at id + 2. Its position in the Array is its
  // id.
  EXPECT_EQ(analyser->GetWordId(u"Добавлено"), id + 2);
}

TEST(Dictionary, AnAnalyserFreedAndMadeAgain) {
  int64_t firstId = 0;
  for (int round = 0; round < 2; ++round) {
    auto analyser = FilledAnalyser(u"ru");
    const int64_t id = analyser->GetWordId(u"Контрагенты");
    analyser->GetWordId(u"ENDIF");
    analyser->UniqueWordsTable();
    // The first round sets the expected id and the second must repeat it, which shows that a new
    // analyser inherits no words from the one freed before.
    if (round == 0) firstId = id;
    EXPECT_EQ(id, firstId);
  }
  // Freed data and refilled on the next use.
  auto analyser = FilledAnalyser();
  analyser->GetWordId(u"VAL");
  analyser->FreeAnalyserData();
  EXPECT_EQ(analyser->ArrayUniqueWords, nullptr);
  EXPECT_EQ(analyser->TableUniqueWords, nullptr);
  // The data was freed but the analyser still works: this lookup fills the predefined words again
  // and then adds VAL as the last word, with its link to Val restored.
  const int64_t id = analyser->GetWordId(u"VAL");
  EXPECT_EQ(id, analyser->WordCount());
  EXPECT_EQ(analyser->BuiltInIdOfVariant(id), wid::Val);
  EXPECT_EQ(analyser->GetWordText(wid::Date), u"Date");
}

TEST(Dictionary, ResetForgetsTheVariantsOfTheOldWords) {
  auto analyser = FilledAnalyser();
  const int64_t variant = analyser->GetWordId(u"ENDFUNCTION");
  analyser->ClearWordDictionary();
  // Asked while the dictionary is still empty, so the answer shows that the reset itself dropped
  // the link, not the refill.
  EXPECT_EQ(analyser->BuiltInIdOfVariant(variant), 0);
  analyser->InitPredefinedWords();
  EXPECT_EQ(Ids(analyser->EndFunctionWords), (std::vector<int64_t>{59, 61}));
  // The same id now names another word.
  const int64_t other = analyser->GetWordId(u"Другое");
  // The refill ends at the same count, so the first new word takes the id ENDFUNCTION had. If that
  // id were still in EndFunctionWords, an ordinary word would be taken for the end of a function.
  EXPECT_EQ(other, variant);
  EXPECT_FALSE(Holds(analyser->EndFunctionWords, other));
}

}  // namespace
}  // namespace kovra
