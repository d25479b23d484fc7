// Text and spreadsheet templates into word ids: the text template through ScratchText, the XML and
// brace spreadsheets through a cell table held within a fixed budget, and the cell table's lines.
#include "analyser/template_readers.h"

#include <algorithm>
#include <limits>

#include "analyser/class_rmt.h"
#include "analyser/metadata_reading.h"
#include "analyser/xml_reader.h"
#include "runtime/builtins_strings.h"
#include "runtime/file_system.h"
#include "runtime/message_log.h"
#include "runtime/objects.h"
#include "runtime/str_to_number.h"
#include "runtime/text_files.h"
#include "runtime/unique_strings.h"
#include "runtime/value_array.h"
#include "runtime/value_tree.h"
#include "words/tokenizer.h"

namespace kovra {

namespace {

// A template file of this many bytes or fewer (an empty UTF-8 file with its mark) counts as absent.
constexpr int64_t kAbsentFileSize = 3;

// Stores the words as the row's TextWords, freeing a text the row held there before. A row whose
// table has no TextWords column keeps nothing and the words are freed.
void StoreRowWords(ValueTreeRow* row, Array* words) {
  if (row->owner == nullptr || row->owner->ColumnByKey(names::TextWords) == nullptr) {
    FreeArray(words);
    return;
  }
  const Type64 old = row->GetL(names::TextWords);
  if (IsObjectValue(old) && row->ownedObjects != nullptr) {
    void* object = Type64ToObject(old);
    const auto owned = std::find(row->ownedObjects->begin(), row->ownedObjects->end(), object);
    if (owned != row->ownedObjects->end()) {
      row->ownedObjects->erase(owned);
      DeleteObject1C(object);
    }
  }
  row->SetO(names::TextWords, words);
}

// Tokenises all the lines into a new Array (module-text rules); the dictionary gets its predefined
// words first when it is empty. linesRead receives what the tokeniser reports.
Array* TokenizeAll(ClassRMT& analyser, const StringList& lines, int64_t& linesRead) {
  if (analyser.WordCount() == 0) analyser.InitPredefinedWords();
  Array* words = NewArray();
  int64_t lastLine = static_cast<int64_t>(lines.size());
  linesRead = lines.empty() ? 0 : TokenizeLines(analyser, words, lines, 1, lastLine, kModuleText);
  return words;
}

// A cell text on one line: CR LF, then a lone CR, then a lone LF written as marks.
AStr EscapeLineBreaks(AStrView text) {
  if (text.find_first_of(u"\r\n") == AStrView::npos) return AStr(text);
  return StrReplace(StrReplace(StrReplace(text, u"\r\n", u"<CRLF>"), u"\r", u"<CR>"), u"\n", u"<LF>");
}

bool StartsWith(AStrView text, AStrView prefix) { return text.substr(0, prefix.size()) == prefix; }

// The line with only its "{", "}" and "," kept.
AStr BraceMarks(AStrView line) {
  AStr marks;
  for (char16_t c : line) {
    if (c == u'{' || c == u'}' || c == u',') marks.push_back(c);
  }
  return marks;
}

// The number in the comma-separated field at the 0-based position; 0 when there is none.
int64_t FieldNumber(AStrView line, size_t position) {
  size_t start = 0;
  for (size_t k = 0; k < position; ++k) {
    start = line.find(u',', start);
    if (start == AStrView::npos) return 0;
    ++start;
  }
  const size_t end = line.find(u',', start);
  return StrToNumber(line.substr(start, end == AStrView::npos ? AStrView::npos : end - start));
}

// One more, without passing the top of the integer range.
int64_t Next(int64_t n) { return n == std::numeric_limits<int64_t>::max() ? n : n + 1; }

}  // namespace

bool CellTable::Set(int64_t row, int64_t column, AStrView text) {
  const bool inside = row >= 0 && column >= 0 && row < kMaxTemplateCells && column < kMaxTemplateCells &&
                      std::max(rows_, row + 1) * std::max(columns_, column + 1) <= kMaxTemplateCells;
  if (!inside) {
    if (!overflowLogged_) {
      LogMessage(u"Spreadsheet template larger than 4000000 cells, cells beyond it skipped, File = " + name_);
      overflowLogged_ = true;
    }
    return false;
  }
  rows_ = std::max(rows_, row + 1);
  columns_ = std::max(columns_, column + 1);
  cells_[{column, row}] = AStr(text);
  return true;
}

AStrView CellTable::Cell(int64_t row, int64_t column) const {
  const auto found = cells_.find({column, row});
  return found == cells_.end() ? AStrView() : AStrView(found->second);
}

int64_t ReadTextTemplate(ClassRMT& analyser, ValueTreeRow* row, AStrView path) {
  if (FileSizeOf(path) <= kAbsentFileSize) return 0;
  if (analyser.ScratchText == nullptr) analyser.ScratchText = new TextDocument;
  StringList& lines = analyser.ScratchText->lines;
  // The reader keeps the old lines when the file cannot be read: they must not become this text.
  lines.clear();
  analyser.ScratchText->Read(path);
  const int64_t count = static_cast<int64_t>(lines.size());
  if (count > 0) {
    int64_t linesRead = 0;
    Array* words = TokenizeAll(analyser, lines, linesRead);
    analyser.LinesRead += linesRead;
    StoreRowWords(row, words);
  }
  lines.clear();
  return count;
}

void ReadSpreadsheetTemplateXml(ClassRMT& analyser, ValueTreeRow* row, AStrView path) {
  XMLReader reader;
  reader.OpenFile(path);
  const XmlNode start = reader.SelectFirstNode(u"/*");  // the document element, whatever its name
  if (!start) {
    reader.Close();
    return;
  }
  const std::span<const AStrView> names = reader.ChildNameList(start);
  for (AStrView name : names) {
    if (name == u"languageSettings" || name == u"columns" || name == u"templateMode" || name == u"defaultFormatIndex" ||
        name == u"height" || name == u"vgRows" || name == u"merge" || name == u"line" || name == u"font" ||
        name == u"format" || name == u"namedItem" || name == u"leftFooter" || name == u"leftHeader") {
      continue;
    }
    if (name != u"rowsItem") {
      LogMessage(u"Node not recognized for Template.xml - " + AStr(name) + u", File = " + AStr(path));
      continue;
    }
    CellTable table(path);
    for (XmlNode item : reader.ChildrenNamed(start, u"rowsItem")) {
      const int64_t index = StrToNumber(reader.GetChildText(item, u"index"));
      const XmlNode cells = reader.GetChildNode(item, u"row");
      int64_t k = 0;
      for (XmlNode cell : reader.ChildrenNamed(cells, u"c")) {
        const XmlNode tl = reader.GetChildNode(reader.GetChildNode(cell, u"c"), u"tl");
        if (tl) table.Set(index, k, reader.GetTextRu(tl));
        ++k;
      }
    }
    if (table.RowCount() > 0) CellTableToWords(analyser, table, row);
  }
  reader.Close();
}

void ReadBraceSpreadsheet(ClassRMT& analyser, ValueTreeRow* row, AStrView path) {
  EncodedStringList list;
  list.defaultEncoding = TextEncoding::Utf8;
  LoadStringsFromFile(list, path);
  const StringList& lines = list.lines;
  if (lines.size() <= 2) return;
  CellTable table(path);
  int64_t r = 0;
  int64_t c = 0;
  for (size_t i = 2; i < lines.size(); ++i) {
    const AStrView line = lines[i];
    if (StartsWith(line, u"{\"ru\",")) {
      // {"ru","text"}: the text between the quotes; a shorter line holds none.
      const AStrView text = line.size() >= 9 ? line.substr(7, line.size() - 9) : AStrView();
      table.Set(r, c, text);
      c = Next(c);
    } else if (StartsWith(line, u"{0,") && BraceMarks(line) == u"{,},,") {
      c = Next(c);
    } else if (StartsWith(line, u"{0,") && BraceMarks(line) == u"{,},,,,,") {
      c = FieldNumber(line, 5);
      r = Next(r);
    } else if (StartsWith(line, u"},") && BraceMarks(line) == u"},,,,,") {
      c = FieldNumber(line, 4);
      r = Next(r);
    } else if (line == u"{1,0}") {
      c = Next(c);
    } else if (StartsWith(line, u"{\"N\",")) {
      break;
    }
  }
  if (r > 0) CellTableToWords(analyser, table, row);
}

void CellTableToWords(ClassRMT& analyser, const CellTable& table, ValueTreeRow* row) {
  const int64_t rows = table.RowCount();
  const int64_t columns = table.ColumnCount();
  TextDocument text;
  StringList& lines = text.lines;
  lines.reserve(static_cast<size_t>(2 + columns + rows * columns));
  lines.push_back(IntToAStr(columns));
  lines.push_back(IntToAStr(rows));
  for (int64_t k = 1; k <= columns; ++k) lines.push_back(u"C" + IntToAStr(k));
  // The cells set come in (column, row) order; the lines between them are empty cells.
  auto cell = table.Cells().begin();
  const auto end = table.Cells().end();
  for (int64_t k = 0; k < columns; ++k) {
    for (int64_t r = 0; r < rows; ++r) {
      if (cell != end && cell->first.first == k && cell->first.second == r) {
        const AStr& value = cell->second;
        lines.push_back(value == u"0" ? AStr() : EscapeLineBreaks(value));
        ++cell;
      } else {
        lines.emplace_back();
      }
    }
  }
  int64_t linesRead = 0;
  StoreRowWords(row, TokenizeAll(analyser, lines, linesRead));
}

}  // namespace kovra
