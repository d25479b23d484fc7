// Tests of word-encoded properties and cells: their texts and linked lines, the questions asked of
// them, property names, list columns, tables from tokenised table texts and the words table.
#include <gtest/gtest.h>

#include "runtime/message_log.h"
#include "runtime/unique_strings.h"
#include "support/test_values.h"
#include "word_test_helpers.h"
#include "words/word_properties.h"

namespace kovra {
namespace {

// Checks how word ids, row properties and cell values come back as text, link lines, column lists
// and tables. Each test gets a fresh analyser with its predefined words and a value tree holding
// one row. Words turns a text into an Array of ids from that analyser's dictionary, so the same
// analyser must be passed to the function under test. Results are compared as plain texts, and
// Lines also frees the list it is given.
struct WordPropertiesTest : ::testing::Test {
  std::unique_ptr<ClassRMT> analyser = FilledAnalyser();
  TableHolder tree{NewValueTree(u"Type,Name,TextWords,StructureProperties")};
  ValueTreeRow* row = tree->AddRow(-1);
  // The body runs before the members are destroyed, so the tree and its rows still exist while
  // their properties are cleared.
  ~WordPropertiesTest() override { tree->ClearStructureProperties(); }

  // The returned Array belongs to the caller: the tests put it in an ArrayHolder or free it
  // themselves.
  Array* Words(AStrView text) {
    StringList lines;
    SetStringListText(lines, text);
    return TextToWords(*analyser, &lines);
  }
  // Copies the lines out before freeing the list, so a result can be passed here only once. A null
  // result becomes "(none)", which keeps it distinct from an empty list.
  std::vector<AStr> Lines(ArrayStrings* strings) {
    if (strings == nullptr) return {AStr(u"(none)")};
    std::vector<AStr> lines(strings->lines.begin(), strings->lines.end());
    FreeArrayStrings(strings);
    return lines;
  }
};

TEST_F(WordPropertiesTest, AbsoluteValuesAndObjectsOfProperties) {
  row->SetPropertyNumber(u"Count", 42);  // stored as -42
  row->SetPropertyWord(u"Kind", 300);
  row->SetPropertyMoment(u"Changed", At(2024, 5, 6));
  Array* words = ArrayOfIds({5});
  row->SetPropertyArray(u"Comment", words);
  EXPECT_EQ(GetPropertyValueAbs(row, StrToType64(u"Count")), 42);
  EXPECT_EQ(GetPropertyValueAbs(row, StrToType64(u"Kind")), 300);
  // A moment reads as 0, exactly like the absent property below, so 0 alone does not show that a
  // property is missing.
  EXPECT_EQ(GetPropertyValueAbs(row, StrToType64(u"Changed")), 0);
  EXPECT_EQ(GetPropertyValueAbs(row, StrToType64(u"Absent")), 0);
  // Compares pointers: the property must return the very Array that was set, not an equal copy.
  EXPECT_EQ(GetPropertyObject(row, u"Comment"), words);
  EXPECT_EQ(GetPropertyObject(row, u"Kind"), nullptr);
  EXPECT_EQ(GetPropertyObject(row, u"Absent"), nullptr);
  // This row never had a property set, unlike the row above, which merely lacks the one asked for.
  ValueTreeRow* bare = tree->AddRow(-1);
  EXPECT_EQ(GetPropertyValueAbs(bare, StrToType64(u"Count")), 0);
  EXPECT_EQ(GetPropertyObject(bare, u"Comment"), nullptr);
}

TEST_F(WordPropertiesTest, LinkedLinesOfAText) {
  ArrayHolder five(Words(u"l1\r\nl2\r\nl3\r\nl4\r\nl5"));
  // The limit counts the closing amount line too: with limit 3, two of the five lines are kept and
  // the third states the full number.
  EXPECT_EQ(Lines(WordsToLinkedLines(*analyser, five, 3, u"", u"")), (std::vector<AStr>{u"l1", u"l2", u"...amount 5"}));
  const std::vector<AStr> all = {u"l1", u"l2", u"l3", u"l4", u"l5"};
  // Limits 5 and 6 are not exceeded by five lines, and 1, 0 or a negative limit cuts nothing. The
  // smallest limit that cuts is 2, tested next.
  for (int64_t limit : {5, 6, 0, 1, -3}) {
    EXPECT_EQ(Lines(WordsToLinkedLines(*analyser, five, limit, u"", u"")), all) << limit;
  }
  // The link target is the prefix joined directly to the line, so "More." and "...amount 5" meet
  // in four dots.
  EXPECT_EQ(Lines(WordsToLinkedLines(*analyser, five, 2, u"Doc.", u"More.")),
            (std::vector<AStr>{u"<a[Doc.l1]>l1</a>", u"<a[More....amount 5]>...amount 5</a>"}));
  // The two prefixes work independently: an empty first one leaves the ordinary lines plain while
  // the amount line is still linked.
  EXPECT_EQ(Lines(WordsToLinkedLines(*analyser, five, 4, u"", u"More.")),
            (std::vector<AStr>{u"l1", u"l2", u"l3", u"<a[More....amount 5]>...amount 5</a>"}));
  // A text that ends with a line break gives no empty last line.
  ArrayHolder ending(ArrayOfIds({analyser->GetWordId(u"a"), wid::Blank, analyser->GetWordId(u"b"), wid::LineBreak}));
  EXPECT_EQ(Lines(WordsToLinkedLines(*analyser, ending, 0, u"X.", u"")), (std::vector<AStr>{u"<a[X.a b]>a b</a>"}));
  ArrayHolder empty;
  EXPECT_EQ(WordsToLinkedLines(*analyser, empty, 0, u"", u""), nullptr);
  EXPECT_EQ(WordsToLinkedLines(*analyser, nullptr, 0, u"", u""), nullptr);
}

TEST_F(WordPropertiesTest, PropertyLinesAndCellTexts) {
  analyser->SetPropertyText(row, u"Single", u"Товар");
  analyser->SetPropertyText(row, u"Dotted", u"Catalog.Goods");
  analyser->SetPropertyText(row, u"Lines", u"first\r\nsecond");
  analyser->SetPropertyText(row, u"Plain", u"two words");
  row->SetPropertyNumber(u"Number", 7);

  EXPECT_EQ(Lines(PropertyLinesOfRow(*analyser, row, u"Lines", 0, u"", u"")), (std::vector<AStr>{u"first", u"second"}));
  EXPECT_EQ(Lines(PropertyLinesOfRow(*analyser, row, u"Single", 0, u"L.", u"")), (std::vector<AStr>{u"<a[L.Товар]>Товар</a>"}));
  EXPECT_EQ(PropertyLinesOfRow(*analyser, row, u"Absent", 0, u"", u""), nullptr);
  // A number property has no word lines, so it gives null just as an absent one does.
  EXPECT_EQ(PropertyLinesOfRow(*analyser, row, u"Number", 0, u"", u""), nullptr);

  // The marker text shows whether a call wrote to its output; it is set again before calls
  // expected to leave it alone.
  AStr text = u"unchanged";
  bool dot = false, lineBreak = false;
  EXPECT_EQ(GetPropertyCellText(*analyser, row, u"Single", text, dot, lineBreak), 0);
  EXPECT_EQ(text, u"Товар");
  text = u"unchanged";
  // The result 1 means the text holds a dot or a line break. The flags then tell which, and the
  // text is not written.
  EXPECT_EQ(GetPropertyCellText(*analyser, row, u"Dotted", text, dot, lineBreak), 1);
  EXPECT_TRUE(dot);
  EXPECT_FALSE(lineBreak);
  EXPECT_EQ(text, u"unchanged");
  EXPECT_EQ(GetPropertyCellText(*analyser, row, u"Lines", text, dot, lineBreak), 1);
  // The dot flag was true after the previous call, so this proves that both flags are written
  // anew.
  EXPECT_FALSE(dot);
  EXPECT_TRUE(lineBreak);
  EXPECT_EQ(GetPropertyCellText(*analyser, row, u"Plain", text, dot, lineBreak), 0);
  EXPECT_EQ(text, u"two words");
  EXPECT_FALSE(dot || lineBreak);
  EXPECT_EQ(GetPropertyCellText(*analyser, row, u"Number", text, dot, lineBreak), 0);
  EXPECT_EQ(text, u"7");
  text = u"unchanged";
  // The result is 0 here as well, so 0 does not promise that the text was filled in.
  EXPECT_EQ(GetPropertyCellText(*analyser, row, u"Absent", text, dot, lineBreak), 0);
  EXPECT_EQ(text, u"unchanged");
}

TEST_F(WordPropertiesTest, AttributeCellTexts) {
  TableHolder attributes(NewValueTable(u"Name,Synonym,Type,Comment"));
  ValueTreeRow* sum = attributes->AddRow(-1);
  sum->SetL(names::Name, analyser->GetWordId(u"Сумма"));
  ValueTreeRow* price = attributes->AddRow(-1);
  price->SetL(names::Name, analyser->GetWordId(u"Цена"));
  Array* synonym = Words(u"Цена товара");
  price->SetL(names::Synonym, ObjectValueOf(synonym));
  price->SetL(names::Type, wid::Number);
  price->SetS(names::Comment, u"a text cell");

  // This row has no synonym, so its presentation falls back to the name; the next row has one, and
  // it wins over the name.
  EXPECT_EQ(GetFromAttributePropertyStringString(*analyser, sum, u"Presentation"), u"Сумма");
  EXPECT_EQ(GetFromAttributePropertyStringString(*analyser, price, u"Presentation"), u"Цена товара");
  EXPECT_EQ(GetFromAttributePropertyStringString(*analyser, price, u"Synonym"), u"Цена товара");
  EXPECT_EQ(GetFromAttributePropertyStringString(*analyser, price, u"Type"), u"Number");
  EXPECT_EQ(GetFromAttributePropertyStringString(*analyser, sum, u"Type"), u"");
  EXPECT_EQ(GetFromAttributePropertyStringString(*analyser, sum, u"NoColumn"), u"");
  // Empties the log so that the count below covers the one failing call alone.
  LogClear();
  EXPECT_EQ(GetFromAttributePropertyStringString(*analyser, price, u"Comment"), u"");
  ASSERT_EQ(LogCount(), 1);
  EXPECT_NE(LogLine(0).find(u"Error in GetFromAttributePropertyStringString, type not processed!"), AStr::npos);
  // The cell still holds this pointer, so the Array may be freed only after the last lookup of
  // Synonym or Presentation.
  FreeArray(synonym);
}

TEST_F(WordPropertiesTest, PropertyNamesOfATable) {
  row->SetPropertyNumber(u"Zeta", 1);
  row->SetPropertyNumber(u"Alpha", 2);
  ValueTreeRow* second = tree->AddRow(-1);
  second->SetPropertyNumber(u"Alpha", 3);
  second->SetPropertyNumber(u"Hidden", 4);
  second->SetPropertyNumber(u"Beta", 5);
  // Alpha is set on two rows but must appear once; Hidden is left out, and Other matches no
  // property.
  ArrayHolder names(CollectPropertyNames(tree, u"Hidden,Other"));
  std::vector<AStr> texts;
  for (int64_t i = 0; i < names->values.count; ++i) texts.push_back(names->values.GetS(i));
  // The Array is ordered by its 64-bit values, which need not follow the alphabet, so the texts
  // are sorted before comparing.
  std::sort(texts.begin(), texts.end());
  EXPECT_EQ(texts, (std::vector<AStr>{u"Alpha", u"Beta", u"Zeta"}));
  EXPECT_EQ(names->sorted, 1);
  EXPECT_TRUE(names->values.IsSorted());
  ArrayHolder all(CollectPropertyNames(tree, u""));
  EXPECT_EQ(all->values.count, 4);
}

TEST_F(WordPropertiesTest, ListColumnsOfAClass) {
  analyser->PrepareAnalyserTable(u"TableConfiguration", true);
  ValueTreeRow* catalog = analyser->TableConfiguration->AddRow(-1);
  catalog->SetS(names::Name, u"Catalog");
  catalog->SetS(names::NamesPropsForList, u"Code,Owner");
  analyser->TableConfiguration->AddRow(-1)->SetS(names::Name, u"Enum");
  // The class's own columns go between Presentation and Comment. A class without such a list, or
  // an unknown one, gets just the fixed three.
  EXPECT_EQ(ListColumnsOfClass(*analyser, u"Catalog"), u"Name,Presentation,Code,Owner,Comment");
  EXPECT_EQ(ListColumnsOfClass(*analyser, u"Enum"), u"Name,Presentation,Comment");
  EXPECT_EQ(ListColumnsOfClass(*analyser, u"Unknown"), u"Name,Presentation,Comment");
}

TEST_F(WordPropertiesTest, TablesFromTokenisedTableTexts) {
  // Reads the cells row by row in column order; a table whose row list is null gives no rows.
  auto cells = [](const ValueTreeRow* table) {
    std::vector<std::vector<AStr>> rows;
    if (table->rows == nullptr) return rows;
    for (const ValueTreeRow* line : *table->rows) {
      std::vector<AStr> texts;
      for (const ValueTableColumn* column : *table->Cols) texts.push_back(line->GetS(column->nameKey));
      rows.push_back(texts);
    }
    return rows;
  };
  {
    // The lines are the column count, the row count, the column names, then the cells row by row:
    // 2 and 1 here, so A and B are names and x and y fill one row.
    ArrayHolder words(Words(u"2\r\n1\r\nA\r\nB\r\nx\r\ny"));
    TableHolder table(TableFromWords(*analyser, words));
    ASSERT_EQ(table->ColumnCount(), 2);
    EXPECT_EQ(Type64ToStr((*table->Cols)[0]->nameKey), u"A");
    EXPECT_EQ(cells(table), (std::vector<std::vector<AStr>>{{u"x", u"y"}}));
  }
  {
    // Cells are split at line breaks, not at blanks, so "p q" stays one cell.
    ArrayHolder words(Words(u"1\r\n2\r\nA\r\np q\r\nr"));
    TableHolder table(TableFromWords(*analyser, words));
    EXPECT_EQ(cells(table), (std::vector<std::vector<AStr>>{{u"p q"}, {u"r"}}));
  }
  {
    // Cells after the last column are ignored; missing ones stay empty.
    ArrayHolder words(Words(u"1\r\n3\r\nA\r\na\r\nb\r\nc\r\nextra"));
    TableHolder table(TableFromWords(*analyser, words));
    EXPECT_EQ(cells(table), (std::vector<std::vector<AStr>>{{u"a"}, {u"b"}, {u"c"}}));
    ArrayHolder shorter(Words(u"1\r\n3\r\nA\r\na"));
    TableHolder partial(TableFromWords(*analyser, shorter));
    EXPECT_EQ(cells(partial), (std::vector<std::vector<AStr>>{{u"a"}, {u""}, {u""}}));
  }
  {
    // The two counts alone, with no line after them, give a table without columns or rows.
    ArrayHolder few(Words(u"1\r\n1"));
    TableHolder empty(TableFromWords(*analyser, few));
    EXPECT_EQ(empty->ColumnCount(), 0);
    EXPECT_EQ(empty->RowCount(), 0);
    // A count that is not a number acts as 0: here no columns but still one row, and below one
    // column but no rows.
    ArrayHolder words(Words(u"x\r\n1\r\nA\r\nv"));
    TableHolder noColumns(TableFromWords(*analyser, words));
    EXPECT_EQ(noColumns->ColumnCount(), 0);
    EXPECT_EQ(noColumns->RowCount(), 1);
    ArrayHolder noRows(Words(u"1\r\nx\r\nA\r\nv"));
    TableHolder header(TableFromWords(*analyser, noRows));
    EXPECT_EQ(header->ColumnCount(), 1);
    EXPECT_EQ(header->RowCount(), 0);
  }
}

TEST_F(WordPropertiesTest, WordsTableListsTheDictionary) {
  // Both words are looked up before the fill, so they are already in the dictionary that the table
  // lists.
  const int64_t variant = analyser->GetWordId(u"FUNCTION");
  const int64_t plain = analyser->GetWordId(u"Товар");
  FillWordsTable(*analyser);
  ValueTreeRow* table = analyser->TableWords;
  ASSERT_EQ(table->ColumnCount(), 4);
  ASSERT_EQ(table->RowCount(), analyser->WordCount());
  // Ids start at 1 and rows at 0, so the word with id 1 is in row 0. The row count asserted above
  // keeps dictionary ids within range.
  auto at = [&](int64_t id) { return (*table->rows)[static_cast<size_t>(id - 1)]; };
  EXPECT_EQ(at(wid::Function)->GetL(names::IdWord), wid::Function);
  EXPECT_EQ(at(wid::Function)->GetS(names::Word), u"Function");
  EXPECT_EQ(at(wid::Function)->GetS(names::CodeWord), u"Function");
  EXPECT_EQ(at(variant)->GetS(names::Word), u"FUNCTION");
  // A case variant has its own id and spelling, while its code word leads to the predefined form;
  // a plain word has 0 there.
  EXPECT_EQ(at(variant)->GetS(names::CodeWord), u"Function");
  EXPECT_EQ(at(plain)->GetS(names::Word), u"Товар");
  EXPECT_EQ(at(plain)->GetL(names::CodeWord), 0);
  EXPECT_EQ(at(1)->GetS(names::Word), u"\r\n");
  EXPECT_EQ(at(plain)->GetL(names::Used), 0);
  // A second fill replaces the rows.
  FillWordsTable(*analyser);
  EXPECT_EQ(table->RowCount(), analyser->WordCount());
}

}  // namespace
}  // namespace kovra
