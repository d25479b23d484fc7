// Tests of the string search's walk over larger configurations: a search stopped by its limit
// gives exactly the first rows of the same search without a limit, whatever the limit, and the
// word sets the walk keeps of the objects' properties and items follow the configuration when
// objects, properties and item texts change between searches.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "checks/string_search.h"
#include "configuration_rows.h"
#include "found_rows.h"
#include "runtime/objects.h"
#include "words/quick_search.h"

namespace kovra {
namespace {

using testing::ConfigurationRows;
using testing::FoundRowTexts;
using testing::WordsOf;

class StringSearchWalk : public ::testing::Test {
 protected:
  void SetUp() override {
    InitAnalyser(analyser_, false);
    rows_ = std::make_unique<ConfigurationRows>(analyser_);
    catalogs_ = rows_->Kind(u"Catalog", u"Catalogs", u"Catalogs");
    documents_ = rows_->Kind(u"Document", u"Documents", u"Documents");
    // Hits in properties, template texts, form properties and modules, spread over the objects
    // and classes so that every place can hold the row at which a limit falls.
    for (int n = 0; n < 6; ++n) {
      ValueTreeRow* kind = n % 2 == 0 ? catalogs_ : documents_;
      ValueTreeRow* object = rows_->Object(kind, n % 2 == 0 ? u"Catalog" : u"Document", u"Item" + IntToAStr(n));
      if (n % 3 != 1) analyser_.SetPropertyText(object, u"Comment", u"Marker of item " + IntToAStr(n));
      rows_->Module(object, u"Functions",
                    u"Procedure A()\r\n\tMarker = 1;\r\n\tx = 2;\r\n\tMarker = Marker + 1;\r\nEndProcedure\r\n"
                    u"Function B()\r\n\tReturn Catalogs.Item1;\r\nEndFunction");
      if (n % 2 == 1) rows_->Module(object, u"Manager", u"Procedure M()\r\n\tmarker = 3;\r\nEndProcedure");
      if (n != 2) AddTemplate(object, u"Layout", u"Head\r\nMarker line\r\nTail Marker");
      ValueTreeRow* form = rows_->Form(object, u"Main", u"Procedure OnOpen()\r\n\tCatalogs.Item2.Fill(Marker);\r\nEndProcedure");
      if (n == 3) analyser_.SetPropertyText(form, u"Title", u"Marker form");
      objects_.push_back(object);
    }
    for (ValueTreeRow* object : objects_) UpdateWordsForQuickSearch(analyser_, object);
  }

  // A "Templates" group item whose text is the given lines.
  void AddTemplate(ValueTreeRow* object, AStrView name, AStrView text) {
    ValueTreeRow* item = rows_->Group(object, u"Templates")->AddRow(-1);
    item->SetSByName(u"Name", name);
    item->SetSByName(u"Type", u"Template");
    WordsOf words(analyser_, text);
    Array* own = NewArray();
    for (int64_t i = 0; i < words.words->values.count; ++i) own->values.Add(words.words->values.items[i]);
    item->SetOByName(u"TextWords", own);
  }

  // The rows of a search as "Type.Name|Location|Page|line|occurrence|string".
  std::vector<std::string> Search(AStrView text, int64_t limit, AStrView classWord = u"") {
    analyser_.SearchString = AStr(text);
    analyser_.SearchHitLimit = limit;
    RunStringSearch(analyser_, u"", false, false, false, false, classWord);
    return FoundRowTexts(analyser_, text, {u"Location", u"Page", u"LineNumber", u"Occurrence", u"String"});
  }

  ClassRMT analyser_;
  std::unique_ptr<ConfigurationRows> rows_;
  ValueTreeRow* catalogs_ = nullptr;
  ValueTreeRow* documents_ = nullptr;
  std::vector<ValueTreeRow*> objects_;
};

TEST_F(StringSearchWalk, LimitedSearchGivesTheFirstRowsOfTheUnlimitedOne) {
  struct Case {
    const char16_t* text;
    const char16_t* classWord;
  } cases[] = {
      {u"Marker", u""},           // exact word: properties, templates, form title, modules
      {u"marker", u""},           // lower case: every spelling, within longer words too
      {u"Catalogs.", u""},        // a capitalised word with a dot, in modules only
      {u"Marker", u"Document"},   // one class
      {u"* Marker", u""},         // any word first
  };
  for (const Case& c : cases) {
    const std::vector<std::string> all = Search(c.text, 0, c.classWord);
    ASSERT_GT(all.size(), 3u) << AStrToUtf8(c.text);
    EXPECT_EQ(analyser_.SearchHitLimitReached, 0);
    for (int64_t limit = 1; limit <= static_cast<int64_t>(all.size()) + 1; ++limit) {
      const std::vector<std::string> some = Search(c.text, limit, c.classWord);
      const std::string label = AStrToUtf8(c.text) + " limit " + std::to_string(limit);
      // The object or module that reaches the limit is searched to its end, nothing after it.
      ASSERT_GE(static_cast<int64_t>(some.size()), std::min<int64_t>(limit, static_cast<int64_t>(all.size()))) << label;
      ASSERT_LE(some.size(), all.size()) << label;
      EXPECT_EQ(some, std::vector<std::string>(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(some.size())))
          << label;
      if (some.size() < all.size()) {
        EXPECT_EQ(analyser_.SearchHitLimitReached, 1) << label;
      }
    }
  }
}

TEST_F(StringSearchWalk, PropertyAndItemHitsComeBeforeAllModuleHits) {
  const std::vector<std::string> all = Search(u"Marker", 0);
  size_t firstModule = all.size();
  for (size_t i = 0; i < all.size(); ++i) {
    const bool module = all[i].find("Functions") != std::string::npos;
    if (module && firstModule == all.size()) firstModule = i;
    if (!module) {
      EXPECT_EQ(firstModule, all.size()) << "a property or item row after a module row: " << all[i];
    }
  }
  EXPECT_EQ(all.front(), "Catalog.Item0|Comment|Properties||Marker|Marker of item 0");
  // A form's property keeps the form's name as its page, so its line is numbered.
  EXPECT_NE(std::find(all.begin(), all.end(), "Document.Item3|Forms.Main.Title|Main|1|Marker|Marker form"), all.end());
  EXPECT_NE(std::find(all.begin(), all.end(), "Catalog.Item0|Layout|Layout|2|Marker|Marker line"), all.end());
  // Item1 and Item4 hold the word only in their templates' texts.
  EXPECT_NE(std::find(all.begin(), all.end(), "Document.Item1|Layout|Layout|3|Marker|Tail Marker"), all.end());
  EXPECT_NE(std::find(all.begin(), all.end(), "Catalog.Item4|Layout|Layout|2|Marker|Marker line"), all.end());
  // A module of an object that comes later is searched after every object's properties.
  EXPECT_EQ(all[firstModule].rfind("Catalog.Item0|Functions.A|", 0), 0u) << all[firstModule];
}

TEST_F(StringSearchWalk, KeptWordSetsFollowTheConfiguration) {
  // A property changed after a search and its object's word set rebuilt.
  ASSERT_FALSE(Search(u"Marker", 0).empty());
  analyser_.SetPropertyText(objects_[4], u"Comment", u"Novelty here");
  UpdateWordsForQuickSearch(analyser_, objects_[4]);
  EXPECT_EQ(Search(u"Novelty", 0), (std::vector<std::string>{"Catalog.Item4|Comment|Properties||Novelty|Novelty here"}));

  // An object added after the first search, its set made.
  const size_t before = Search(u"Marker", 0).size();
  ValueTreeRow* added = rows_->Object(catalogs_, u"Catalog", u"Added");
  analyser_.SetPropertyText(added, u"Comment", u"Marker again");
  UpdateWordsForQuickSearch(analyser_, added);
  const std::vector<std::string> more = Search(u"Marker", 0);
  ASSERT_EQ(more.size(), before + 1);
  EXPECT_NE(std::find(more.begin(), more.end(), "Catalog.Added|Comment|Properties||Marker|Marker again"), more.end());

  // An object removed: the walk reads the table as it is now.
  auto* objects = static_cast<ValueTreeRow*>(catalogs_->GetVByName(u"VT"));
  analyser_.FreeRowWordArrays(added);
  objects->DeleteRow(added->index);
  EXPECT_EQ(Search(u"Marker", 0).size(), before);

  // A template's own text replaced by a new Array, the object's set made again.
  ValueTreeRow* layout = nullptr;
  for (int64_t g = 0; g < objects_[0]->RowCount(); ++g) {
    const ValueTreeRow* group = (*objects_[0]->rows)[static_cast<size_t>(g)];
    if (group->GetSByName(u"Name") == u"Templates") layout = (*group->rows)[0];
  }
  ASSERT_NE(layout, nullptr);
  WordsOf words(analyser_, u"Fresh text");
  Array* own = NewArray();
  for (int64_t i = 0; i < words.words->values.count; ++i) own->values.Add(words.words->values.items[i]);
  layout->SetOByName(u"TextWords", own);
  UpdateWordsForQuickSearch(analyser_, objects_[0]);
  EXPECT_EQ(Search(u"Fresh", 0), (std::vector<std::string>{"Catalog.Item0|Layout|Layout|1|Fresh|Fresh text"}));
}

}  // namespace
}  // namespace kovra
