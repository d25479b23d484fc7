// Templates into words: the lines of a cell table (escaped line breaks, "0" cells, empty cells),
// the brace-text spreadsheet walk, the XML spreadsheet, text templates, and the cell budget that
// keeps a file naming huge row or column numbers from taking all memory.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "analyser/metadata_test_helpers.h"
#include "analyser/template_readers.h"
#include "runtime/file_system.h"
#include "runtime/objects.h"

using namespace kovra;
using namespace kovra::testing;

namespace {

struct Cell {
  int64_t row;
  int64_t column;
  AStr text;
};

// The spreadsheet cells of an XML template: rowsItem per row index, "c" per column position
// (a position without text written as an empty "c").
std::string SpreadsheetXml(const std::vector<std::pair<int64_t, std::vector<std::string>>>& rows,
                           const std::string& extra = "") {
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<document xmlns=\"http://v8.1c.ru/8.2/data/spreadsheet\" "
      "xmlns:v8=\"http://v8.1c.ru/8.1/data/core\"><languageSettings/><columns><size>3</size></columns>" + extra;
  for (const auto& [index, cells] : rows) {
    xml += "<rowsItem><index>" + std::to_string(index) + "</index><row>";
    for (const std::string& text : cells) {
      if (text.empty()) {
        xml += "<c/>";
      } else {
        xml += "<c><c><f>0</f><tl><v8:item><v8:lang>ru</v8:lang><v8:content>" + text +
               "</v8:content></v8:item></tl></c></c>";
      }
    }
    xml += "</row></rowsItem>";
  }
  return xml + "<format><width>10</width></format></document>";
}

}  // namespace

class TemplateTest : public MetadataTest {
 protected:
  ValueTreeRow* TemplateRow() { return NewObjectRow(u"Template", u"T"); }
};

TEST_F(TemplateTest, CellTableLines) {
  struct Case {
    const char* what;
    std::vector<Cell> cells;
    AStr text;
  };
  const std::vector<Case> cases = {
      {"cells far apart", {{0, 0, u"A"}, {2, 1, u"B"}}, u"2\r\n3\r\nC1\r\nC2\r\nA\r\n\r\n\r\n\r\n\r\nB"},
      {"a two-line cell", {{0, 0, u"Total\r\nsum"}}, u"1\r\n1\r\nC1\r\nTotal<CRLF>sum"},
      {"lone breaks", {{0, 0, u"a\nb\rc\r\n"}}, u"1\r\n1\r\nC1\r\na<LF>b<CR>c<CRLF>"},
      {"a zero cell", {{0, 0, u"0"}, {1, 0, u"00"}}, u"1\r\n2\r\nC1\r\n\r\n00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CellTable table(u"t");
    for (const Cell& cell : c.cells) EXPECT_TRUE(table.Set(cell.row, cell.column, cell.text));
    ValueTreeRow* row = TemplateRow();
    CellTableToWords(*analyser, table, row);
    EXPECT_EQ(RowWords(*analyser, row), c.text);
  }
}

TEST_F(TemplateTest, CellBudgetSkipsCellsBeyondItWithOneMessage) {
  CellTable table(u"/d/Template.bin");
  EXPECT_TRUE(table.Set(0, 0, u"a"));
  EXPECT_TRUE(table.Set(kMaxTemplateCells - 1, 0, u"b"));  // one column of four million rows fits
  EXPECT_FALSE(table.Set(0, 1, u"c"));                     // a second column would not
  EXPECT_FALSE(table.Set(int64_t{1} << 62, 0, u"d"));
  EXPECT_FALSE(table.Set(-1, 0, u"e"));
  EXPECT_EQ(table.RowCount(), kMaxTemplateCells);
  EXPECT_EQ(table.ColumnCount(), 1);
  EXPECT_EQ(Log(), std::vector<AStr>{
                       u"Spreadsheet template larger than 4000000 cells, cells beyond it skipped, File = /d/Template.bin"});
}

TEST_F(TemplateTest, XmlSpreadsheetCells) {
  dump.Write("Template.xml", SpreadsheetXml({{0, {"Прайс", "", "Цена"}}, {2, {"0", "x"}}}, "<pageSetup/>"));
  ValueTreeRow* row = TemplateRow();
  ReadSpreadsheetTemplateXml(*analyser, row, dump.Path("Template.xml"));
  EXPECT_EQ(RowWords(*analyser, row), u"3\r\n3\r\nC1\r\nC2\r\nC3\r\nПрайс\r\n\r\n\r\n\r\n\r\nx\r\nЦена\r\n\r\n");
  EXPECT_EQ(Log(), std::vector<AStr>{u"Node not recognized for Template.xml - pageSetup, File = " +
                                     dump.Path("Template.xml")});
}

TEST_F(TemplateTest, XmlSpreadsheetWithHugeRowIndexes) {
  dump.Write("Template.xml", SpreadsheetXml({{1, {"a"}}, {999999999999, {"b"}}, {5000000, {"c", "d"}}}));
  ValueTreeRow* row = TemplateRow();
  ReadSpreadsheetTemplateXml(*analyser, row, dump.Path("Template.xml"));
  EXPECT_EQ(RowWords(*analyser, row), u"1\r\n2\r\nC1\r\n\r\na");
  EXPECT_EQ(Log(), std::vector<AStr>{u"Spreadsheet template larger than 4000000 cells, cells beyond it skipped, File = " +
                                     dump.Path("Template.xml")});
}

TEST_F(TemplateTest, XmlSpreadsheetWithoutCellsOrDocument) {
  dump.Write("Empty.xml", SpreadsheetXml({}));
  dump.Write("Broken.xml", "<document><rowsItem>");
  for (const char* file : {"Empty.xml", "Broken.xml", "Missing.xml"}) {
    ValueTreeRow* row = TemplateRow();
    ReadSpreadsheetTemplateXml(*analyser, row, dump.Path(file));
    EXPECT_EQ(CellArray(row, u"TextWords"), nullptr) << file;
  }
}

TEST_F(TemplateTest, BraceSpreadsheetWalk) {
  struct Case {
    const char* what;
    std::vector<std::string> lines;  // from the third line of the file on
    AStr text;                       // "" when nothing is stored
  };
  const std::vector<Case> cases = {
      // A row start sets the column from its 6th field; a column step moves one column on.
      {"rows and columns",
       {"{\"ru\",\"head\"}", "{0,0},1,2,3,1,5", "{\"ru\",\"b\"}", "{0,0},1,", "{\"ru\",\"c\"}",
        "},1,2,3,0,", "{\"ru\",\"d\"}", "{1,0}", "{\"ru\",\"e\"}"},
       u"4\r\n3\r\nC1\r\nC2\r\nC3\r\nC4\r\nhead\r\n\r\nd\r\n\r\nb\r\n\r\n\r\n\r\ne\r\n\r\nc\r\n"},
      {"a name line ends the walk",
       {"{0,0},1,2,3,0,5", "{\"ru\",\"kept\"}", "{\"N\",\"Area\"}", "{\"ru\",\"lost\"}"},
       u"1\r\n2\r\nC1\r\n\r\nkept"},
      // A cell line too short to hold quotes gives the empty text; quotes are taken as they stand.
      {"short and quoted cell lines",
       {"{0,0},1,2,3,0,5", "{\"ru\",}", "{\"ru\",\"say \"\"hi\"\"\"}"},
       u"2\r\n2\r\nC1\r\nC2\r\n\r\n\r\n\r\nsay \"\"hi\"\""},
      {"no row start", {"{\"ru\",\"a\"}", "{1,0}"}, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string file = "{1,\r\n{2,\r\n";
    for (const std::string& line : c.lines) file += line + "\r\n";
    dump.Write("Template", file);
    ValueTreeRow* row = TemplateRow();
    ReadBraceSpreadsheet(*analyser, row, dump.Path("Template"));
    EXPECT_EQ(RowWords(*analyser, row), c.text);
  }
  // Two lines or fewer: nothing.
  dump.Write("Short", "{0,0},1,2,3,0,5\r\n{\"ru\",\"a\"}\r\n");
  ValueTreeRow* row = TemplateRow();
  ReadBraceSpreadsheet(*analyser, row, dump.Path("Short"));
  EXPECT_EQ(CellArray(row, u"TextWords"), nullptr);
  EXPECT_EQ(Log(), std::vector<AStr>());
}

TEST_F(TemplateTest, BraceSpreadsheetWithAHugeColumnNumber) {
  dump.Write("Template", "{1,\r\n{2,\r\n{0,0},1,2,3,99999999999,5\r\n{\"ru\",\"far\"}\r\n{0,0},1,2,3,0,5\r\n"
                         "{\"ru\",\"near\"}\r\n");
  ValueTreeRow* row = TemplateRow();
  ReadBraceSpreadsheet(*analyser, row, dump.Path("Template"));
  EXPECT_EQ(RowWords(*analyser, row), u"1\r\n3\r\nC1\r\n\r\n\r\nnear");
  EXPECT_EQ(Log().size(), 1u);
}

TEST_F(TemplateTest, TextTemplates) {
  ValueTreeRow* row = TemplateRow();
  const int64_t before = analyser->LinesRead;
  dump.Write("Bom.txt", "\xEF\xBB\xBF");
  EXPECT_EQ(ReadTextTemplate(*analyser, row, dump.Path("Bom.txt")), 0);
  EXPECT_EQ(ReadTextTemplate(*analyser, row, dump.Path("Missing.txt")), 0);
  EXPECT_EQ(CellArray(row, u"TextWords"), nullptr);

  dump.Write("Text.txt", "\xEF\xBB\xBFПервая строка\r\nВторая [Поле]\r\nТретья");
  EXPECT_EQ(ReadTextTemplate(*analyser, row, dump.Path("Text.txt")), 3);
  EXPECT_EQ(RowWords(*analyser, row), u"Первая строка\r\nВторая [Поле]\r\nТретья");
  EXPECT_EQ(analyser->LinesRead, before + 3);
  EXPECT_TRUE(analyser->ScratchText->lines.empty());

  // Reading again replaces the words; the earlier Array is freed with no leak.
  dump.Write("Other.txt", "Другой\r\n");
  EXPECT_EQ(ReadTextTemplate(*analyser, row, dump.Path("Other.txt")), 1);
  EXPECT_EQ(RowWords(*analyser, row), u"Другой");
}

// A text template that exists but cannot be read must not take the words of the text that was
// last tokenised through ScratchText. A write-only kernel attribute is such a file even for root.
TEST_F(TemplateTest, AnUnreadableTextTemplateTakesNoEarlierText) {
  std::string unreadable;
  for (const char* candidate : {"/sys/bus/platform/uevent", "/sys/bus/pci/uevent", "/sys/bus/cpu/uevent"}) {
    if (FileSizeOf(Utf8ToAStr(candidate)) <= 3) continue;
    const int fd = open(candidate, O_RDONLY);
    if (fd < 0) {
      unreadable = candidate;
      break;
    }
    close(fd);
  }
  if (unreadable.empty()) GTEST_SKIP() << "no file here exists yet refuses to be read";
  std::filesystem::create_symlink(unreadable, dump.Native("Template.txt"));

  analyser->ScratchText->lines = {u"Текст прежнего свойства"};
  ValueTreeRow* row = TemplateRow();
  EXPECT_EQ(ReadTextTemplate(*analyser, row, dump.Path("Template.txt")), 0);
  EXPECT_EQ(CellArray(row, u"TextWords"), nullptr);
  EXPECT_TRUE(analyser->ScratchText->lines.empty());
}
