// Tests of clean code: what it keeps and drops, the line starts, case variants, block comments
// of C++ texts only, and the making, keeping and remaking of a row's CleanCode and MPS.
#include <gtest/gtest.h>

#include <algorithm>

#include "runtime/exception.h"
#include "runtime/unique_strings.h"
#include "support/test_values.h"
#include "word_test_helpers.h"
#include "words/clean_code.h"

namespace kovra {
namespace {

struct CleanCodeTest : ::testing::Test {
  std::unique_ptr<ClassRMT> analyser = FilledAnalyser();
  std::vector<int64_t> lineStarts;

  // The clean code of the lines tokenised in the mode, as the texts of its ids; the three closing
  // blanks are checked and left out.
  std::vector<AStr> Clean(const StringList& lines, int mode = kModuleText,
                          CodeLanguage language = CodeLanguage::OneC) {
    ArrayHolder words;
    int64_t last = 0;
    TokenizeLines(*analyser, words, lines, 1, last, mode);
    return CleanOf(words, language);
  }
  std::vector<AStr> CleanOf(const Array* words, CodeLanguage language = CodeLanguage::OneC) {
    ArrayHolder clean;
    ArrayHolder starts;
    MakeCleanCode(*analyser, words, clean, starts, language);
    lineStarts = IdsOf(starts);
    std::vector<int64_t> ids = IdsOf(clean);
    EXPECT_GE(ids.size(), 3u);
    EXPECT_EQ(std::vector<int64_t>(ids.end() - 3, ids.end()), (std::vector<int64_t>{2, 2, 2}));
    std::vector<AStr> texts;
    for (size_t i = 0; i + 3 < ids.size(); ++i) texts.push_back(analyser->GetWordText(ids[i]));
    return texts;
  }
};

using Texts = std::vector<AStr>;

TEST_F(CleanCodeTest, WorkedExampleWithLineStarts) {
  EXPECT_EQ(Clean({u"A = 1; // set A", u"B = 2;"}), (Texts{u"A", u"=", u"1", u";", u"B", u"=", u"2", u";"}));
  EXPECT_EQ(lineStarts, (std::vector<int64_t>{4}));
}

TEST_F(CleanCodeTest, WhatIsKeptAndWhatIsDropped) {
  const struct {
    const char* name;
    StringList lines;
    Texts clean;
    std::vector<int64_t> starts;
  } cases[] = {
      {"blanks and tabs go outside strings, stay inside", {u"\tx = \" a\tb \";"},
       {u"x", u"=", u"\"", u" ", u"a", u"\t", u"b", u" ", u"\"", u";"}, {}},
      {"a preprocessor line leaves only its line start", {u"#Если Сервер Тогда", u"x();", u"#КонецЕсли"},
       {u"x", u"()", u";"}, {0, 3}},
      {"a comment on the last line ends the text", {u"x = 1;", u"// the end"}, {u"x", u"=", u"1", u";"}, {4}},
      {"empty lines keep their line starts", {u"", u"x", u"", u""}, {u"x"}, {0, 1, 1}},
      {"a continuation line that starts with // is a comment; // after text in a string is kept",
       {u"s = \"a", u"  // dropped", u"|b // kept\";"},
       {u"s", u"=", u"\"", u"a", u" ", u" ", u"|", u"b", u" ", u"//", u" ", u"kept", u"\"", u";"}, {4, 6}},
      {"# inside a string after text is kept", {u"s = \"#1\";"}, {u"s", u"=", u"\"", u"#", u"1", u"\"", u";"}, {}},
      {"a text that ends inside a string keeps the string", {u"s = \"abc", u"|de f"},
       {u"s", u"=", u"\"", u"abc", u"|", u"de", u" ", u"f"}, {4}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Clean(c.lines), c.clean);
    EXPECT_EQ(lineStarts, c.starts);
  }
}

TEST_F(CleanCodeTest, CaseVariantsBecomeTheBuiltInIds) {
  ArrayHolder words;
  int64_t last = 0;
  TokenizeLines(*analyser, words, {u"PROCEDURE P()", u"ENDPROCEDURE"}, 1, last, kModuleText);
  const int64_t variant = words->values.items[words->values.count - 1];
  EXPECT_NE(variant, wid::EndProcedure);
  ArrayHolder clean;
  ArrayHolder starts;
  MakeCleanCode(*analyser, words, clean, starts, CodeLanguage::OneC);
  EXPECT_EQ(IdsOf(clean),
            (std::vector<int64_t>{wid::Procedure, analyser->GetWordId(u"P"), wid::EmptyParens, wid::EndProcedure, 2, 2, 2}));
  // The text keeps the variant's own id.
  EXPECT_EQ(words->values.items[words->values.count - 1], variant);
}

TEST_F(CleanCodeTest, BlockCommentsOnlyInCppTexts) {
  // 1C has no block comments: "/*" in a string, or anywhere, drops nothing.
  EXPECT_EQ(Clean({u"s = \"/* not a comment\";", u"x = 1;"}),
            (Texts{u"s", u"=", u"\"", u"/", u"*", u" ", u"not", u" ", u"a", u" ", u"comment", u"\"", u";", u"x", u"=",
                   u"1", u";"}));
  // Even a word text that holds the block-comment token inside a 1C string keeps its code.
  ArrayHolder words(ArrayOfIds({analyser->GetWordId(u"s"), wid::Equals, wid::Quote, wid::BlockCommentOpen, wid::Quote,
                                wid::Semicolon, wid::LineBreak, analyser->GetWordId(u"x"), wid::Equals, wid::Digit1}));
  EXPECT_EQ(CleanOf(words), (Texts{u"s", u"=", u"\"", u"/*", u"\"", u";", u"x", u"=", u"1"}));
  EXPECT_EQ(lineStarts, (std::vector<int64_t>{6}));

  // In C++ blocks go, one right after the other too, and their line breaks still start lines.
  EXPECT_EQ(Clean({u"/* a */x/* b */y;", u"/* c", u"d */ z;"}, kCppSource, CodeLanguage::Cpp),
            (Texts{u"x", u"y", u";", u"z", u";"}));
  EXPECT_EQ(lineStarts, (std::vector<int64_t>{3, 3}));
  EXPECT_EQ(Clean({u"a; /**/ /***/ b;"}, kCppSource, CodeLanguage::Cpp), (Texts{u"a", u";", u"b", u";"}));
  // A block never closed drops the rest of the text.
  EXPECT_EQ(Clean({u"a; /* open", u"b;"}, kCppSource, CodeLanguage::Cpp), (Texts{u"a", u";"}));
  EXPECT_EQ(lineStarts, (std::vector<int64_t>{2}));
  // The same C++ text read as 1C keeps its comment words.
  EXPECT_EQ(Clean({u"/* a */x;"}, kCppSource, CodeLanguage::OneC), (Texts{u"/*", u"a", u"*", u"/", u"x", u";"}));
}

TEST_F(CleanCodeTest, EmptyOrMissingTextGivesTheThreeBlanks) {
  EXPECT_EQ(CleanOf(nullptr), Texts{});
  ArrayHolder empty;
  EXPECT_EQ(CleanOf(empty), Texts{});
  EXPECT_EQ(lineStarts, std::vector<int64_t>{});
}

// ---- A row's CleanCode and MPS ----

struct CleanCodeRows : ::testing::Test {
  std::unique_ptr<ClassRMT> analyser = FilledAnalyser();
  TableHolder tree{NewValueTree(u"Type,Name,Presentation,Text,TextWords,CleanCode,MPS,IdName,StructureProperties")};
  ~CleanCodeRows() override { tree->ClearStructureProperties(); }

  ValueTreeRow* FunctionRow(ValueTreeRow* parent, AStrView text) {
    ValueTreeRow* row = parent->AddRow(-1);
    row->SetS(names::Name, u"F");
    row->SetO(names::TextWords, NewArray());
    EXPECT_TRUE(ReplaceTextWords(*analyser, row, text));
    return row;
  }
  static Array* CellArray(const ValueTreeRow* row, Type64 key) { return static_cast<Array*>(row->GetV(key)); }
  static size_t Owned(const ValueTreeRow* row) { return row->ownedObjects == nullptr ? 0 : row->ownedObjects->size(); }
  static bool OwnsOnce(const ValueTreeRow* row, const void* object) {
    return row->ownedObjects != nullptr && std::count(row->ownedObjects->begin(), row->ownedObjects->end(), object) == 1;
  }
};

TEST_F(CleanCodeRows, MadeOnDemandKeptAndRemadeWhenTheTextChanges) {
  ValueTreeRow* row = FunctionRow(tree, u"A = 1;\r\nB = 2;");
  Array* clean = CellArray(row, names::CleanCode);
  Array* starts = CellArray(row, names::MPS);
  ASSERT_NE(clean, nullptr);
  ASSERT_NE(starts, nullptr);
  EXPECT_EQ(clean->values.count, 8 + 3);
  EXPECT_EQ(IdsOf(starts), (std::vector<int64_t>{4}));
  EXPECT_EQ(Owned(row), 3u);  // TextWords, CleanCode, MPS
  EXPECT_TRUE(OwnsOnce(row, clean) && OwnsOnce(row, starts));

  // Made only when missing.
  BuildCleanCode(*analyser, row, false);
  EXPECT_EQ(CellArray(row, names::CleanCode), clean);
  // The same text again changes nothing.
  EXPECT_FALSE(ReplaceTextWords(*analyser, row, u"A = 1;\r\nB = 2;"));
  EXPECT_EQ(CellArray(row, names::CleanCode), clean);

  // Each rebuild releases the old pair once: the row owns exactly the new pair, and freeing the
  // tree at the end frees each Array once (the sanitizers see any second free).
  for (int round = 0; round < 3; ++round) {
    BuildCleanCode(*analyser, row, true);
    EXPECT_EQ(Owned(row), 3u);
    EXPECT_TRUE(OwnsOnce(row, CellArray(row, names::CleanCode)));
    EXPECT_TRUE(OwnsOnce(row, CellArray(row, names::MPS)));
  }
  EXPECT_TRUE(ReplaceTextWords(*analyser, row, u"C = 3;"));
  EXPECT_EQ(Owned(row), 3u);
  EXPECT_EQ(WordsToText(*analyser, CellArray(row, names::CleanCode), 0, 0, false), u"C=3;   ");
  EXPECT_EQ(CellArray(row, names::MPS)->values.count, 0);
}

TEST_F(CleanCodeRows, ARowWithoutCleanCodeOrWithOnlyLineStarts) {
  ValueTreeRow* row = tree->AddRow(-1);
  row->SetO(names::TextWords, ArrayOfIds({analyser->GetWordId(u"x"), wid::Blank, wid::Semicolon}));
  // Line starts left without their clean code are dropped and made again with it.
  row->SetO(names::MPS, ArrayOfIds({7}));
  BuildCleanCode(*analyser, row, false);
  EXPECT_EQ(IdsOf(CellArray(row, names::CleanCode)), (std::vector<int64_t>{analyser->GetWordId(u"x"), 13, 2, 2, 2}));
  EXPECT_EQ(IdsOf(CellArray(row, names::MPS)), std::vector<int64_t>{});
  EXPECT_EQ(Owned(row), 3u);
  // A row without text gets the three blanks.
  ValueTreeRow* bare = tree->AddRow(-1);
  BuildCleanCode(*analyser, bare, false);
  EXPECT_EQ(IdsOf(CellArray(bare, names::CleanCode)), (std::vector<int64_t>{2, 2, 2}));
  // A table without the columns cannot hold clean code.
  TableHolder plain(NewValueTable(u"Name,TextWords"));
  ValueTreeRow* other = plain->AddRow(-1);
  EXPECT_THROW(BuildCleanCode(*analyser, other, false), Exception);
}

TEST_F(CleanCodeRows, TheFileExtensionAboveARowNamesItsLanguage) {
  ValueTreeRow* source = tree->AddRow(-1);
  analyser->SetPropertyText(source, u"Extension", u"cpp");
  ValueTreeRow* function = source->AddRow(-1)->AddRow(-1);  // under the source's group row
  Array* words = NewArray();
  int64_t last = 0;
  TokenizeLines(*analyser, words, {u"int f() { /* c */ return 1; }"}, 1, last, kCppSource);
  function->SetO(names::TextWords, words);
  BuildCleanCode(*analyser, function, false);
  EXPECT_EQ(LanguageOfRow(*analyser, function), CodeLanguage::Cpp);
  // Words that differ from built-in words only in case become those words, in C++ texts too.
  EXPECT_EQ(WordsToText(*analyser, CellArray(function, names::CleanCode), 0, 0, true), u"Int f(){Return 1;}   ");

  ValueTreeRow* processor = tree->AddRow(-1);
  analyser->SetPropertyText(processor, u"Extension", u"epf");
  ValueTreeRow* module = FunctionRow(processor->AddRow(-1), u"s = \"/*\"; x = 1;");
  EXPECT_EQ(LanguageOfRow(*analyser, module), CodeLanguage::OneC);
  EXPECT_EQ(WordsToText(*analyser, CellArray(module, names::CleanCode), 0, 0, false), u"s=\"/*\";x=1;   ");

  EXPECT_EQ(LanguageOfRow(*analyser, tree->AddRow(-1)), CodeLanguage::OneC);
  ValueTreeRow* header = tree->AddRow(-1);
  analyser->SetPropertyText(header, u"Extension", u"h");
  EXPECT_EQ(LanguageOfRow(*analyser, header), CodeLanguage::Cpp);
}

}  // namespace
}  // namespace kovra
