// Tests of the string search: the wanted list (case rules, "*" forms, separators), the matching
// of lines (blanks, comments, line breaks, one row per line), the walk (properties, classes,
// limit), the kept search strings and the refused search texts.
#include "checks/string_search.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "sacmodule/file_library.h"
#include "runtime/message_log.h"
#include "words/quick_search.h"
#include "configuration_rows.h"
#include "found_rows.h"

namespace kovra {
namespace {

using testing::ConfigurationRows;
using testing::FoundRowTexts;

constexpr char16_t kGoodsModule[] =
    u"Procedure Fill()\r\n"
    u"\tCatalogs . Goods.FindByCode(1); // Goods note\r\n"
    u"\tx = a c a b;\r\n"
    u"\ty = a a b;\r\n"
    u"\tQuery = New Query;\r\n"
    u"\tGOODS = 1;\r\n"
    u"EndProcedure";

class StringSearch : public ::testing::Test {
 protected:
  void SetUp() override {
    InitAnalyser(analyser_, false);
    rows_ = std::make_unique<ConfigurationRows>(analyser_);
    ConfigurationRows& rows = *rows_;
    ValueTreeRow* catalogs = rows.Kind(u"Catalog", u"Catalogs", u"Catalogs");
    goods_ = rows.Object(catalogs, u"Catalog", u"Goods");
    rows.Module(goods_, u"Functions", kGoodsModule);
    analyser_.SetPropertyText(goods_, u"Synonym", u"Goods list");
    ValueTreeRow* other = rows.Object(catalogs, u"Catalog", u"Other");
    rows.Module(other, u"Manager", u"Function Made()\r\n\tReturn Catalogs.Goods;\r\nEndFunction");
    ValueTreeRow* documents = rows.Kind(u"Document", u"Documents", u"Documents");
    ValueTreeRow* order = rows.Object(documents, u"Document", u"Order");
    rows.Form(order, u"Main", u"Procedure Go()\r\n\tCatalogs.Goods.Empty();\r\nEndProcedure");
    for (ValueTreeRow* object : {goods_, other, order}) UpdateWordsForQuickSearch(analyser_, object);
  }

  // Runs the search and answers its rows as "Type.Name|Location|line|occurrence".
  std::vector<std::string> Search(AStrView text, bool withoutComments = false, AStrView classWord = u"",
                                  bool withoutMetadata = false) {
    analyser_.SearchString = AStr(text);
    RunStringSearch(analyser_, u"", false, withoutComments, withoutMetadata, false, classWord);
    return Rows(text);
  }

  std::vector<std::string> Rows(AStrView text) {
    return FoundRowTexts(analyser_, text, {u"Location", u"LineNumber", u"Occurrence"});
  }

  ClassRMT analyser_;
  std::unique_ptr<ConfigurationRows> rows_;
  ValueTreeRow* goods_ = nullptr;
};

TEST(SearchTokens, SeparatorsAndAsterisksAreSetApart) {
  struct Case {
    const char16_t* text;
    const char16_t* separated;
  } cases[] = {
      {u"Catalogs.Goods", u"Catalogs . Goods"},
      {u"f()", u"f ()"},        // ")" right after "(" stays with it
      {u"a(b)", u"a ( b )"},
      {u"a**b", u"a* *b"},      // two asterisks in a row split the part
      {u".x", u". x"},          // the first character is copied as it is
      {u"", u""},
  };
  for (const Case& c : cases) EXPECT_EQ(SeparateSearchTokens(c.text, kSearchSeparators), c.separated) << AStrToUtf8(c.text);
}

TEST(SearchTokens, PatternsFitWordsByFirstOccurrences) {
  struct Case {
    const char16_t* part;
    const char16_t* word;
    bool fits;
  } cases[] = {
      {u"*od*", u"goods", true},
      {u"*abc", u"xabc", true},
      {u"*abc", u"abc", false},      // must be longer than the piece
      {u"*abc", u"abcxabc", false},  // the first occurrence must end the word
      {u"abc*", u"abc", true},
      {u"abc*", u"xabc", false},
      {u"a*c", u"abc", true},
      {u"a*c", u"cba", false},
      {u"a*c", u"ab", false},        // the second piece must occur
      {u"a*b*c", u"axbxc", true},
      {u"a*b*c", u"cab", false},
      {u"a*b*", u"ab", false},       // an empty trailing piece fits nothing
      {u"a*b*", u"abb", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WordFitsPattern(c.part, c.word), c.fits) << AStrToUtf8(c.part) << " / " << AStrToUtf8(c.word);
  }
}

TEST_F(StringSearch, LinesMatchByCaseRulesSeparatorsAndBlanks) {
  struct Case {
    const char16_t* text;
    std::vector<std::string> rows;
  } cases[] = {
      // A word with a capital letter finds that exact word only.
      {u"Goods", {"Catalog.Goods|Synonym||Goods", "Catalog.Goods|Functions.Fill|2|Goods",
                  "Catalog.Other|Manager.Made|2|Goods", "Document.Order|Forms.Main.Functions.Go|2|Goods"}},
      // Lower case: every word that contains it, in any case; one row per line.
      {u"goods", {"Catalog.Goods|Synonym||Goods", "Catalog.Goods|Functions.Fill|2|Goods",
                  "Catalog.Goods|Functions.Fill|6|GOODS", "Catalog.Other|Manager.Made|2|Goods",
                  "Document.Order|Forms.Main.Functions.Go|2|Goods"}},
      // Separated words follow each other, blanks between them in the text ignored, none added.
      {u"Catalogs.Goods.FindByCode", {"Catalog.Goods|Functions.Fill|2|Catalogs.Goods.FindByCode"}},
      // Two words: a c a b matches at the second a, a a b does not.
      {u"a b", {"Catalog.Goods|Functions.Fill|3|a b"}},
      // A keyword and a name keep one blank between them.
      {u"New Query", {"Catalog.Goods|Functions.Fill|5|New Query"}},
      // "*" stands for any one word.
      {u"x = *", {"Catalog.Goods|Functions.Fill|3|x=a"}},
      // A match may not span a line break.
      {u"Fill() Catalogs", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Search(c.text), c.rows) << AStrToUtf8(c.text);
}

TEST_F(StringSearch, CapitalisedWordListsItsOtherSpellings) {
  Search(u"Goods");
  ASSERT_NE(analyser_.SearchWordIds, nullptr);
  ASSERT_EQ(analyser_.SearchWordIds->values.count, 1);
  EXPECT_EQ(Type64ToStr(analyser_.SearchWordIds->values.items[0]), u"GOODS");
  Search(u"goods");
  EXPECT_EQ(analyser_.SearchWordIds->values.count, 0);
}

TEST_F(StringSearch, CommentsCountUnlessLeftOut) {
  EXPECT_EQ(Search(u"Goods note"), (std::vector<std::string>{"Catalog.Goods|Functions.Fill|2|Goods note"}));
  EXPECT_EQ(Search(u"Goods note", true), (std::vector<std::string>{}));
}

TEST_F(StringSearch, ClassWordAndWithoutMetadataNarrowTheWalk) {
  EXPECT_EQ(Search(u"Goods", false, u"Document"),
            (std::vector<std::string>{"Document.Order|Forms.Main.Functions.Go|2|Goods"}));
  EXPECT_EQ(Search(u"Goods", false, u"NoSuchKind"), (std::vector<std::string>{}));
  const std::vector<std::string> rows = Search(u"Goods", false, u"Catalog", true);
  EXPECT_EQ(rows, (std::vector<std::string>{"Catalog.Goods|Functions.Fill|2|Goods", "Catalog.Other|Manager.Made|2|Goods"}));
}

TEST_F(StringSearch, PropertyHitsNameTheirPageAndKeepTheLineEmpty) {
  Search(u"list");
  const ValueTreeRow* row = FindSearchRow(analyser_, u"list");
  const auto* table = static_cast<const ValueTreeRow*>(row->GetVByName(u"TV"));
  ASSERT_EQ(table->RowCount(), 1);
  const ValueTreeRow* hit = (*table->rows)[0];
  EXPECT_EQ(hit->GetSByName(u"Page"), u"Properties");
  EXPECT_EQ(hit->GetSByName(u"String"), u"Goods list");
  EXPECT_EQ(hit->GetSByName(u"LineNumber"), u"");
  EXPECT_EQ(row->GetLByName(u"FoundLines"), 1);
}

TEST_F(StringSearch, LimitStopsBeforeTheNextObject) {
  analyser_.SearchHitLimit = 1;
  const std::vector<std::string> rows = Search(u"Goods");
  EXPECT_EQ(analyser_.SearchHitLimitReached, 1);
  // The first object may run past the limit; no further object or module is searched.
  EXPECT_EQ(rows, (std::vector<std::string>{"Catalog.Goods|Synonym||Goods"}));
}

TEST_F(StringSearch, FailedSearchLeavesEarlierResults) {
  struct Case {
    const char16_t* text;
  } cases[] = {
      {u"Nowhere"},             // a capitalised word not in the dictionary
      {u"zzqq"},                // a lower-case piece in no word
      {u"Goods a*b*"},          // an inner and a trailing asterisk fit no word
  };
  for (const Case& c : cases) {
    analyser_.SearchString = c.text;
    RunStringSearch(analyser_, u"", false, false, false, false, u"");
    const ValueTreeRow* row = FindSearchRow(analyser_, c.text);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->GetLByName(u"FoundLines"), 0) << AStrToUtf8(c.text);
  }
}

TEST_F(StringSearch, TooManyAsterisksFailWithALogLine) {
  AStr text = u"Goods";
  for (int i = 0; i <= kMaxSearchAsterisks; ++i) text += u" *";
  const int64_t mark = LogCount();
  EXPECT_EQ(Search(text), (std::vector<std::string>{}));
  bool logged = false;
  for (int64_t i = mark; i < LogCount(); ++i) logged |= LogLine(i).find(u"too many") != AStr::npos;
  EXPECT_TRUE(logged);
  // Exactly the allowed number still builds its wanted list.
  AStr allowed = u"Goods";
  for (int i = 0; i < kMaxSearchAsterisks; ++i) allowed += u" *";
  const WantedWords wanted = BuildWantedWords(analyser_, allowed, nullptr);
  EXPECT_FALSE(wanted.failed);
  EXPECT_EQ(wanted.elements.size(), static_cast<size_t>(kMaxSearchAsterisks + 1));
}

TEST_F(StringSearch, PatternsShapedLikeNumbersOrUuidsStayTexts) {
  // Found by fuzzing: the spellings of a pattern were turned into values, and one shaped like
  // a number or a UUID that is none raised.
  for (const char16_t* text : {u"Go-**o-------------------dc-----\u00e9G", u"zzzzzzzz-zzzz-zzzz-zzzz-zzzzzzzzzzzz",
                                u"2026-13-45 99:99:99"}) {
    EXPECT_NO_THROW(Search(text)) << AStrToUtf8(text);
  }
}

TEST_F(StringSearch, RerunReplacesResultsAndOldStringsAreFreed) {
  Search(u"Goods");
  const std::vector<std::string> again = Search(u"Goods");
  EXPECT_EQ(again.size(), 4u);
  for (int i = 0; i < kKeptSearchStrings + 5; ++i) Search(u"x" + IntToAStr(i));
  const ValueTreeRow* root = (*analyser_.SearchTree->rows)[0];
  EXPECT_EQ(root->RowCount(), kKeptSearchStrings);
  EXPECT_EQ(FindSearchRow(analyser_, u"Goods"), nullptr);
  EXPECT_EQ(FindSearchRow(analyser_, u"x0"), nullptr);
  EXPECT_NE(FindSearchRow(analyser_, u"x" + IntToAStr(kKeptSearchStrings + 4)), nullptr);
  // A string run again is kept although it was first run long ago.
  Search(u"x10");
  Search(u"new one");
  EXPECT_NE(FindSearchRow(analyser_, u"x10"), nullptr);
  EXPECT_EQ(FindSearchRow(analyser_, u"x5"), nullptr);
  EXPECT_NE(FindSearchRow(analyser_, u"x6"), nullptr);
}

TEST_F(StringSearch, WithinEarlierResultsAndArbitraryCode) {
  Search(u"Goods");
  analyser_.SearchString = u"FindByCode";
  RunStringSearch(analyser_, u"Goods", true, false, false, false, u"");
  EXPECT_EQ(Rows(u"FindByCode"), (std::vector<std::string>{"no search row"})) << "kept below the earlier search";
  const ValueTreeRow* within = FindSearchRow(analyser_, u"FindByCode", u"Goods");
  ASSERT_NE(within, nullptr);
  EXPECT_EQ(within->GetLByName(u"FoundLines"), 1);

  analyser_.SearchText = u"Procedure P()\r\n\tx = 1;\r\n\tGoods = x;\r\nEndProcedure";
  analyser_.SearchString = u"Goods =";
  RunStringSearch(analyser_, u"", false, false, false, true, u"");
  EXPECT_EQ(Rows(u"Goods ="), (std::vector<std::string>{".|.ArbitraryCode|3|Goods="}));
}

TEST_F(StringSearch, OneLetterSearchFitsEveryWordHoldingIt) {
  // The set of a one-letter part is tested through its bitset: every object holds some word
  // with an "o".
  const std::vector<std::string> rows = Search(u"o");
  EXPECT_GE(rows.size(), 5u);
  EXPECT_EQ(rows.front(), "Catalog.Goods|Synonym||Goods");
}

}  // namespace
}  // namespace kovra

namespace kovra {
namespace {

TEST(SearchHelpers, SettingsSectionsAreNamedAndCopied) {
  StringList lines;
  SetStringListText(lines, u"; head\n [First] \nkey=1\n\nkey2=2\n[Second]\nother=3\n[First]\nlate=4");
  Array* names = SettingsSectionNames(lines);
  EXPECT_EQ(StrConcatArray(names, u","), u"First,Second,First");
  FreeArray(names);
  // A section named like a number or a UUID is still a name.
  StringList oddNames;
  SetStringListText(oddNames, u"[2026-13-45]\n[zzzzzzzz-zzzz-zzzz-zzzz-zzzzzzzzzzzz]");
  names = SettingsSectionNames(oddNames);
  EXPECT_EQ(StrConcatArray(names, u","), u"2026-13-45,zzzzzzzz-zzzz-zzzz-zzzz-zzzzzzzzzzzz");
  FreeArray(names);
  // The section starts at its exact header line only (the first one above is indented) and ends
  // at the next line beginning with "["; empty lines are left out.
  TextDocument document;
  EXPECT_EQ(CopySettingsSection(lines, document, u"Second"), u"1");
  EXPECT_EQ(CopySettingsSection(lines, document, u"First"), u"2");
  EXPECT_EQ(document.lines, (StringList{u"other=3", u"late=4"}));
  EXPECT_EQ(CopySettingsSection(lines, document, u"Missing"), u"2");
}

TEST_F(StringSearch, WordIdsAreFoundOrAddedOnRequest) {
  const int64_t words = analyser_.WordCount();
  EXPECT_EQ(FindWordIdOrAdd(analyser_, u"Goods", false), analyser_.FindWordId(u"Goods"));
  EXPECT_EQ(FindWordIdOrAdd(analyser_, u"Brandnew", false), 0);
  EXPECT_EQ(analyser_.WordCount(), words);
  EXPECT_EQ(FindWordIdOrAdd(analyser_, u"Brandnew", true), words + 1);
}

TEST_F(StringSearch, WordUseIsCountedOverAllFunctions) {
  auto used = [&](AStrView word) {
    const ValueTreeRow* table = analyser_.TableWords;
    for (int64_t i = 0; i < table->RowCount(); ++i) {
      const ValueTreeRow* row = (*table->rows)[static_cast<size_t>(i)];
      if (row->GetSByName(u"Word") == word) return row->GetLByName(u"Used");
    }
    return int64_t{-1};
  };
  CountWordUse(analyser_, false);
  EXPECT_EQ(used(u"Goods"), 4);   // three modules, the comment included
  EXPECT_EQ(used(u"note"), 1);
  EXPECT_EQ(used(u"Synonym"), 0);  // property texts are no function texts
  // The table is sorted by use; a second count finds the rows by id again. Clean code has no
  // comments.
  CountWordUse(analyser_, true);
  EXPECT_EQ(used(u"Goods"), 3);
  EXPECT_EQ(used(u"note"), 0);
  const ValueTreeRow* table = analyser_.TableWords;
  for (int64_t i = 1; i < table->RowCount(); ++i) {
    EXPECT_LE((*table->rows)[static_cast<size_t>(i - 1)]->GetLByName(u"Used"),
              (*table->rows)[static_cast<size_t>(i)]->GetLByName(u"Used"));
  }
}

}  // namespace
}  // namespace kovra

namespace kovra {
namespace {

// A file-library node: the folder "a" (id 1) holding the text file "b.txt" (id 2) and the file
// "c.log" (id 3) whose path is stored with it.
class FileLibrarySearch : public ::testing::Test {
 protected:
  void SetUp() override {
    InitAnalyser(analyser_, false);
    analyser_.PrepareAnalyserTable(u"TableConfiguration", false);
    node_ = analyser_.TableConfiguration->AddRow(-1);
    node_->kind = KindValueTableRow;
    node_->SetSByName(u"Name", u"ExternalFile");
    analyser_.CatalogExternalFiles = u"/lib";
    node_->SetSByName(u"Catalogue", analyser_.CatalogExternalFiles);
    node_->SetLByName(u"IdType", analyser_.GetWordId(u"ExternalFile"));
    node_->SetOByName(u"VT", NewValueTree(u"Type,Name,IsDirectory,Id,IdParent,TextWords,StructureProperties,Length,"
                                          u"MomentChange,IdName,Presentation,CleanCode,MPS"));
    auto* tree = static_cast<ValueTreeRow*>(node_->GetVByName(u"VT"));
    folder_ = Row(tree, 1, 0, u"a", u"", true);
    file_ = Row(tree, 2, 1, u"b", u"txt", false);
    Content(file_, u"first line\r\nhello world");
    ValueTreeRow* stored = Row(tree, 3, 1, u"c", u"log", false);
    analyser_.SetPropertyText(stored, u"PathToFile", u"/elsewhere/c.log");
    Content(stored, u"world");
  }

  ValueTreeRow* Row(ValueTreeRow* tree, int64_t id, int64_t parent, AStrView name, AStrView extension, bool folder) {
    ValueTreeRow* row = tree->AddRow(-1);
    row->SetLByName(u"Id", id);
    row->SetLByName(u"IdParent", parent);
    row->SetLByName(u"IsDirectory", folder ? 1 : 0);
    analyser_.SetPropertyText(row, u"Description", name);
    if (!extension.empty()) analyser_.SetPropertyText(row, u"Extension", extension);
    return row;
  }

  void Content(ValueTreeRow* file, AStrView text) {
    ValueTreeRow* content = file->AddRow(-1);
    content->SetSByName(u"Type", u"Content");
    content->SetSByName(u"Name", u"Content");
    testing::WordsOf words(analyser_, text);
    Array* own = NewArray();
    Array* set = NewArray();
    set->sorted = 1;
    for (int64_t i = 0; i < words.words->values.count; ++i) {
      own->values.Add(words.words->values.items[i]);
      set->FindOrAdd(words.words->values.items[i]);
    }
    content->SetOByName(u"TextWords", own);
    file->SetOByName(u"TextWords", set);  // the file's quick-search set
  }

  ClassRMT analyser_;
  ValueTreeRow* node_ = nullptr;
  ValueTreeRow* folder_ = nullptr;
  ValueTreeRow* file_ = nullptr;
};

TEST_F(FileLibrarySearch, HitsNameTheFileByItsPath) {
  analyser_.SearchString = u"world";
  RunStringSearch(analyser_, u"", false, false, false, false, u"");
  const auto* table = static_cast<const ValueTreeRow*>(FindSearchRow(analyser_, u"world")->GetVByName(u"TV"));
  ASSERT_EQ(table->RowCount(), 2);
  const ValueTreeRow* hit = (*table->rows)[0];
  EXPECT_EQ(hit->GetSByName(u"Type"), u"File");
  EXPECT_EQ(hit->GetSByName(u"Name"), u"");
  EXPECT_EQ(hit->GetLByName(u"Id"), 2);
  // A hit names the file by its place inside the library's folder, never by its path.
  EXPECT_EQ(hit->GetSByName(u"Location"), u"a/b.txt");
  EXPECT_EQ(hit->GetSByName(u"LineNumber"), u"2");
  EXPECT_EQ(hit->GetSByName(u"String"), u"hello world");
  EXPECT_EQ((*table->rows)[1]->GetSByName(u"Location"), u"c.log");
}

TEST_F(FileLibrarySearch, PathsOfRows) {
  struct Case {
    const ValueTreeRow* row;
    const char16_t* name;
    const char16_t* extension;
    const char16_t* path;
  } cases[] = {
      {nullptr, u"", u"", u"/lib"},
      {folder_, u"", u"", u"/lib/a"},
      {file_, u"", u"txt", u"/lib/a/b.txt"},
      {file_, u"new", u"", u"/lib/a/new"},
  };
  for (const Case& c : cases) EXPECT_EQ(GetExternalFilePath(analyser_, node_, c.row, c.name, c.extension), c.path);
}

TEST_F(FileLibrarySearch, WithoutMetadataSearchesNoFileText) {
  // File texts belong to the objects' side of the walk, not to modules.
  analyser_.SearchString = u"world";
  RunStringSearch(analyser_, u"", false, false, true, false, u"");
  const auto* table = static_cast<const ValueTreeRow*>(FindSearchRow(analyser_, u"world")->GetVByName(u"TV"));
  EXPECT_EQ(table->RowCount(), 0);
  // With a limit of one row the first file's text is searched to its end, the second file not.
  analyser_.SearchHitLimit = 1;
  RunStringSearch(analyser_, u"", false, false, false, false, u"");
  ASSERT_EQ(table->RowCount(), 1);
  EXPECT_EQ((*table->rows)[0]->GetLByName(u"Id"), 2);
  EXPECT_EQ(analyser_.SearchHitLimitReached, 1);
}

}  // namespace
}  // namespace kovra
