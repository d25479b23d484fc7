// Tests of the quick-search word sets: a node's set from its functions, contents, nested forms
// and properties, its size, the clean code made on the way, and the log lines of rows and values
// that hold no searchable words.
#include <gtest/gtest.h>

#include <algorithm>

#include "runtime/array_strings.h"
#include "runtime/message_log.h"
#include "runtime/unique_strings.h"
#include "support/test_values.h"
#include "word_test_helpers.h"
#include "words/quick_search.h"

namespace kovra {
namespace {

struct QuickSearchTest : ::testing::Test {
  std::unique_ptr<ClassRMT> analyser = FilledAnalyser();
  TableHolder tree{NewValueTree(u"Type,Name,Presentation,Text,TextWords,CleanCode,MPS,IdName,StructureProperties")};
  ~QuickSearchTest() override { tree->ClearStructureProperties(); }

  void SetUp() override { LogClear(); }

  ValueTreeRow* Add(ValueTreeRow* parent, AStrView type, AStrView name) {
    ValueTreeRow* row = parent->AddRow(-1);
    row->SetS(names::Type, type);
    row->SetS(names::Name, name);
    return row;
  }
  ValueTreeRow* AddText(ValueTreeRow* parent, AStrView type, AStrView name, AStrView text) {
    ValueTreeRow* row = Add(parent, type, name);
    StringList lines;
    SetStringListText(lines, text);
    row->SetO(names::TextWords, TextToWords(*analyser, &lines));
    return row;
  }
  std::vector<int64_t> SetOf(const ValueTreeRow* row) { return IdsOf(static_cast<Array*>(row->GetV(names::TextWords))); }
  std::vector<int64_t> IdsOfWords(std::initializer_list<AStrView> words) {
    std::vector<int64_t> ids;
    for (AStrView word : words) ids.push_back(analyser->GetWordId(word));
    std::sort(ids.begin(), ids.end());
    return ids;
  }
  std::vector<AStr> Log() {
    std::vector<AStr> lines;
    for (int64_t i = 0; i < LogCount(); ++i) lines.push_back(LogLine(i));
    return lines;
  }
  bool Logged(AStrView text) {
    for (const AStr& line : Log()) {
      if (line.find(text) != AStr::npos) return true;
    }
    return false;
  }
};

TEST_F(QuickSearchTest, FunctionsShareOneSortedSetAndItsSizeIsStored) {
  ValueTreeRow* node = Add(tree, u"Catalog", u"Goods");
  ValueTreeRow* group = Add(node, u"Functions", u"Functions");
  ValueTreeRow* first = AddText(group, u"Procedure", u"P1", u"A = B;");
  ValueTreeRow* second = AddText(group, u"Procedure", u"P2", u"B = C;\r\nA = C;");
  UpdateWordsForQuickSearch(*analyser, node);

  const std::vector<int64_t> expected = IdsOfWords({u"A", u"B", u"C", u" ", u"=", u";", u"\r\n"});
  EXPECT_EQ(SetOf(node), expected);
  EXPECT_EQ(SetOf(group), expected);
  EXPECT_EQ(static_cast<Array*>(node->GetV(names::TextWords))->sorted, 1);
  // UniqueWords is a number property, stored negated.
  EXPECT_EQ(GetPropertyValueRaw(node, StrToType64(u"UniqueWords")), -static_cast<int64_t>(expected.size()));
  // The clean code of the function rows is made on the way.
  EXPECT_NE(first->GetV(names::CleanCode), nullptr);
  EXPECT_NE(second->GetV(names::MPS), nullptr);
  EXPECT_TRUE(Log().empty());

  // A second run starts from scratch: the same set, not a larger one.
  UpdateWordsForQuickSearch(*analyser, node);
  EXPECT_EQ(SetOf(node), expected);
  EXPECT_EQ(node->ownedObjects->size(), 2u);  // its set and its properties
}

TEST_F(QuickSearchTest, NestedFormsContentsAndRowsOfOtherTypes) {
  ValueTreeRow* node = Add(tree, u"Document", u"Order");
  AddText(node, u"Content", u"Content", u"Заказ");
  ValueTreeRow* forms = Add(node, u"Forms", u"Forms");
  ValueTreeRow* form = Add(forms, u"Form", u"ItemForm");
  ValueTreeRow* formFunctions = Add(form, u"Functions", u"Functions");
  AddText(formFunctions, u"Procedure", u"OnOpen", u"Открыть");
  AddText(forms, u"Template", u"Print", u"Печать");  // searched, but with no set of its own
  ValueTreeRow* attributes = Add(node, u"Attributes", u"Attributes");
  ValueTreeRow* attribute = AddText(attributes, u"Attribute", u"Sum", u"Сумма");
  attribute->SetPropertyWord(u"Synonym", analyser->GetWordId(u"Итог"));
  UpdateWordsForQuickSearch(*analyser, node);

  // The form's set is built first and then merged; the attribute row gives only its property.
  EXPECT_EQ(SetOf(form), IdsOfWords({u"Открыть"}));
  EXPECT_EQ(GetPropertyValueRaw(form, StrToType64(u"UniqueWords")), -1);
  EXPECT_EQ(SetOf(node), IdsOfWords({u"Заказ", u"Открыть", u"Печать", u"Итог"}));
  EXPECT_EQ(Log().size(), 2u);
  EXPECT_TRUE(Logged(u"UpdateWordsForQuickSearch - This type is not included in the search, Type== Attribute"));
  EXPECT_TRUE(Logged(u"UpdateWordsForQuickSearch - Длина STVAdd.TextWords== 1"));
}

TEST_F(QuickSearchTest, PropertyValuesByType) {
  ValueTreeRow* node = Add(tree, u"Catalog", u"Goods");
  const int64_t word = analyser->GetWordId(u"Товары");
  const int64_t other = analyser->GetWordId(u"Услуги");
  node->SetPropertyWord(u"Synonym", word);
  node->SetPropertyNumber(u"NumberLength", 9);          // stored as -9: a number, no word
  node->SetPropertyWord(u"Broken", 1);                   // the line break is never a property word
  node->SetPropertyArray(u"Comment", ArrayOfIds({other, word}));
  node->SetPropertyMoment(u"Changed", At(2024, 1, 2));
  PropertyStructureOf(node)->SetS(u"Text", u"plain text");
  auto* lines = NewArrayStrings();
  lines->Add(u"not words");
  PropertyStructureOf(node)->SetV(u"Lines", lines);
  ValueTreeRow* table = NewValueTable(u"Name,Type,Note");
  ValueTreeRow* row = table->AddRow(-1);
  row->SetL(names::Name, analyser->GetWordId(u"Цена"));
  row->SetL(StrToType64(u"Type"), ObjectValueOf(ArrayOfIds({wid::Number})));
  row->SetS(StrToType64(u"Note"), u"text cell");
  table->AddRow(-1);  // an empty row adds nothing
  node->SetPropertyTable(u"TablePropertiesAttributes", table);

  ArrayHolder set;
  UpdateWordsForQuickSearchFromPropertiesStructure(node, set);
  EXPECT_EQ(IdsOf(set), IdsOfWords({u"Товары", u"Услуги", u"Цена", u"Number"}));
  EXPECT_EQ(Log().size(), 3u);
  EXPECT_TRUE(Logged(u"Error in UpdateWordsForQuickSearchFromPropertiesStructure,Id=1!"));
  EXPECT_TRUE(Logged(u"Error in UpdateWordsForQuickSearchFromPropertyStructure, type in Text Not processed!"));
  EXPECT_TRUE(Logged(u"Ошибка в ОбновитьСловаДляБыстрогоПоискаИзСтруктурыСвойств, тип в колонке Note in "
                     u"TablePropertiesAttributes Not processed!"));
  // The Array of the Type cell belongs to nobody else: free it with the table's cells.
  DeleteObject1C(Type64ToObject(row->GetL(StrToType64(u"Type"))));
  row->SetL(StrToType64(u"Type"), 0);
  // A row without properties adds nothing.
  UpdateWordsForQuickSearchFromPropertiesStructure(Add(tree, u"Catalog", u"Empty"), set);
  EXPECT_EQ(set->values.count, 4);
}

}  // namespace
}  // namespace kovra
