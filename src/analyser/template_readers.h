// Templates of dumped objects and of unpacked external modules turned into word ids in the
// TextWords cell of the template's row, so that the search finds their texts: a text template, a
// spreadsheet template dumped to XML, and a spreadsheet template in the brace text of an unpacked
// module. A spreadsheet's cells go into a cell table first, which is then written out as lines
// (column count, row count, column names, then every column's cells top to bottom) and tokenised.
#pragma once
#include <cstdint>
#include <map>
#include <utility>

#include "runtime/astr.h"

namespace kovra {

class ClassRMT;
struct ValueTreeRow;

// The most cells (rows times columns) a cell table may span. A spreadsheet file names the row
// and column of each cell itself; cells that would take a table beyond this are skipped.
inline constexpr int64_t kMaxTemplateCells = 4'000'000;

// The cells of a spreadsheet: columns "C1", "C2", ... and rows from 0, grown to the highest row
// and column set; a cell holds a text or stays empty. Only the cells set are kept.
class CellTable {
 public:
  // name is the file the cells come from, named by the message of the cell budget.
  explicit CellTable(AStrView name) : name_(name) {}

  // Sets the cell, growing the table. Beyond kMaxTemplateCells the cell is skipped, and the first
  // cell skipped logs one message naming the file. False when the cell was skipped.
  bool Set(int64_t row, int64_t column, AStrView text);

  int64_t RowCount() const { return rows_; }
  int64_t ColumnCount() const { return columns_; }
  // The text of a cell; "" for an empty one or one outside the table.
  AStrView Cell(int64_t row, int64_t column) const;
  // Cells set, by (column, row): the order in which the lines list them.
  const std::map<std::pair<int64_t, int64_t>, AStr>& Cells() const { return cells_; }

 private:
  AStr name_;
  int64_t rows_ = 0;
  int64_t columns_ = 0;
  bool overflowLogged_ = false;
  std::map<std::pair<int64_t, int64_t>, AStr> cells_;
};

// Reads a text template: 0 for a file of 3 bytes or less (a missing one too), the row unchanged.
// Otherwise its lines are tokenised into the row's TextWords (an earlier text there is freed),
// the line count is added to LinesRead and returned. ScratchText is emptied before and after.
int64_t ReadTextTemplate(ClassRMT& analyser, ValueTreeRow* row, AStrView path);

// Reads a spreadsheet template dumped to XML, starting at the file's document element whatever
// its name: the cells of its "rowsItem" children ("index" the row, the position of each "c" in
// "row" the column, the "ru" text of "c"/"c"/"tl" the text) into a cell table; a table with rows
// becomes the row's TextWords. Children other than the known spreadsheet elements are logged.
void ReadSpreadsheetTemplateXml(ClassRMT& analyser, ValueTreeRow* row, AStrView path);

// Reads a spreadsheet template in brace text (UTF-8): cell lines {"ru","text"} and the row and
// column marks between them, from the third line to a line starting {"N",. When at least one row
// was started, the cell table becomes the row's TextWords.
void ReadBraceSpreadsheet(ClassRMT& analyser, ValueTreeRow* row, AStrView path);

// Writes the table as lines (line breaks inside a cell escaped as "<CRLF>", "<CR>", "<LF>", a
// cell "0" as an empty line), tokenises them and stores the words as the row's TextWords.
void CellTableToWords(ClassRMT& analyser, const CellTable& table, ValueTreeRow* row);

}  // namespace kovra
