// Table text files: the cell-line codec with its escaped form, the layout writer and reader, the
// whole-file writer (temporary name, then rename) and the loader with column reconciliation.
#include "runtime/table_file.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "runtime/exception.h"
#include "runtime/file_system.h"
#include "runtime/message_log.h"
#include "runtime/paths.h"
#include "runtime/text_files.h"
#include "runtime/unique_strings.h"

namespace kovra {

namespace {

constexpr char16_t kEscapeMarker = u'\x1B';
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// A table without columns has no cells to confirm its row count: a count above this is taken
// as damage (a dozen bytes would otherwise make a million rows).
constexpr int64_t kMaxRowsWithoutColumns = 10000;

// ---- Cell lines ----

bool HasMomentShape(AStrView t) {
  return t.size() == 19 && t[4] == u'-' && t[7] == u'-' && t[10] == u' ' && t[13] == u':' &&
         t[16] == u':';
}

bool HasUuidShape(AStrView t) {
  return t.size() == 36 && t[8] == u'-' && t[13] == u'-' && t[18] == u'-' && t[23] == u'-';
}

bool IsHexDigit(char16_t c) {
  return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// True for a moment- or UUID-shaped text that StrToType64 would refuse (written plain, such a
// string would end the reading of the whole file) or would read as a moment or UUID that writes
// back as another text ("2024-03-01 00:00:+0", upper-case hex digits): the string would change.
bool ReaderWouldNotGiveBack(AStrView text) {
  if (HasMomentShape(text)) {
    try {
      return MomentToStr(StrToMoment(text)) != text;
    } catch (const Exception&) {
      return true;
    }
  }
  if (HasUuidShape(text)) {
    for (size_t k = 0; k < text.size(); ++k) {
      if (k == 8 || k == 13 || k == 18 || k == 23) continue;
      if (!IsHexDigit(text[k]) || (text[k] >= u'A' && text[k] <= u'F')) return true;
    }
  }
  return false;
}

bool NeedsEscape(Type64 value, AStrView text) {
  if (text.empty()) return false;
  if (text[0] == kEscapeMarker) return true;
  if (text.find_first_of(u"\r\n") != AStrView::npos) return true;
  return IsStringValue(value) && ReaderWouldNotGiveBack(text);
}

AStr EscapedLine(AStrView text) {
  AStr line(1, kEscapeMarker);
  for (char16_t c : text) {
    switch (c) {
      case u'\\': line += u"\\\\"; break;
      case u'\r': line += u"\\r"; break;
      case u'\n': line += u"\\n"; break;
      default: line += c;
    }
  }
  return line;
}

// The text of an escaped line (marker dropped); an unknown "\" pair is kept as it stands.
AStr UnescapedText(AStrView line) {
  AStr text;
  for (size_t k = 1; k < line.size(); ++k) {
    if (line[k] == u'\\' && k + 1 < line.size()) {
      const char16_t next = line[k + 1];
      if (next == u'\\' || next == u'r' || next == u'n') {
        text += next == u'\\' ? u'\\' : (next == u'r' ? u'\r' : u'\n');
        ++k;
        continue;
      }
    }
    text += line[k];
  }
  return text;
}

AStr CellLine(Type64 value) {
  AStr text = Type64ToStr(value);
  return NeedsEscape(value, text) ? EscapedLine(text) : text;
}

// The value of a cell line; raises what StrToType64 raises.
Type64 CellValue(AStrView line) {
  if (!line.empty() && line[0] == kEscapeMarker) return StringValue(InternString(UnescapedText(line)));
  return StrToType64(line);
}

// A count line: an optional sign and decimal digits within the 32-bit range.
bool ReadCount(AStrView text, int64_t& count) {
  size_t k = 0;
  bool negative = false;
  if (k < text.size() && (text[k] == u'+' || text[k] == u'-')) negative = text[k++] == u'-';
  if (k == text.size()) return false;
  int64_t n = 0;
  for (; k < text.size(); ++k) {
    if (text[k] < u'0' || text[k] > u'9') return false;
    n = n * 10 + (text[k] - u'0');
    if (n > 2147483648LL) return false;
  }
  n = negative ? -n : n;
  if (n > 2147483647LL) return false;
  count = n;
  return true;
}

}  // namespace

// ---- Layout ----

StringList TableToLines(const ValueTreeRow* table) {
  const int64_t columns = table->ColumnCount();
  const int64_t rows = table->RowCount();
  StringList lines;
  lines.reserve(static_cast<size_t>(2 + columns + columns * rows));
  lines.push_back(IntToAStr(columns));
  lines.push_back(IntToAStr(rows));
  if (columns == 0) return lines;
  for (const ValueTableColumn* column : *table->Cols) lines.push_back(CellLine(column->nameKey));
  for (const ValueTableColumn* column : *table->Cols) {
    for (int64_t r = 0; r < rows; ++r) lines.push_back(CellLine(column->values.items[r]));
  }
  return lines;
}

int SaveTableToFile(const ValueTreeRow* table, AStrView path) {
  try {
    std::string bytes(kByteOrderMark);
    for (const AStr& line : TableToLines(table)) {
      bytes += AStrToUtf8(line);
      bytes += "\r\n";
    }
    WriteFileAtomically(path, bytes);
    return 1;
  } catch (const std::exception&) {
    return -1;
  }
}

bool LoadTableFromLines(ValueTreeRow* table, const StringList& lines) {
  table->ClearAll();
  const int64_t lineCount = static_cast<int64_t>(lines.size());
  int64_t columns = 0;
  int64_t rows = 0;
  if (lineCount < 2 || !ReadCount(lines[0], columns) || !ReadCount(lines[1], rows)) return false;
  bool whole = true;
  const int64_t rowLimit = columns > 0 ? lineCount : kMaxRowsWithoutColumns;
  const int64_t rowsMade = rows > rowLimit ? rowLimit : rows;
  if (rowsMade < rows) whole = false;
  for (int64_t r = 0; r < rowsMade; ++r) table->AddRow(-1)->kind = KindValueTableRow;
  try {
    for (int64_t d = 0; d < columns; ++d) {
      if (2 + d >= lineCount) return false;
      ValueTableColumn* column = table->AddColumn(-1, CellValue(lines[static_cast<size_t>(2 + d)]));
      for (int64_t r = 0; r < rowsMade; ++r) {
        const int64_t at = columns + 2 + d * rows + r;
        if (at >= lineCount) return false;
        column->values.items[r] = CellValue(lines[static_cast<size_t>(at)]);
      }
    }
  } catch (const Exception&) {
    return false;
  }
  return whole;
}

int LoadTableFromFile(ValueTreeRow* table, AStrView path, AStrView expectedColumns) {
  if (!FileExists(path)) {
    table->AddMissingColumns(expectedColumns);
    return 0;
  }
  std::string bytes;
  AStr error;
  if (!ReadFileBytes(path, bytes, error)) {
    throw Exception(u"Error in LoadTableFromFile, can not read the file - " + AStr(path));
  }
  std::string_view text = bytes;
  AStr decoded;
  bool damaged = false;
  if (text.starts_with("\xFF\xFE") || text.starts_with("\xFE\xFF")) {
    // A UTF-16 byte order mark decides the encoding; an odd last byte is a cut file.
    TextEncoding found = TextEncoding::Utf8;
    AStr ignored;
    DecodeTextBytes(text, TextEncoding::Utf8, decoded, found, ignored);
    damaged = text.size() % 2 != 0;
  } else {
    if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
    damaged = !IsValidUtf8(text);
    decoded = Utf8ToAStr(text);
  }
  if (!decoded.empty() && decoded.back() != u'\n' && decoded.back() != u'\r') damaged = true;
  StringList lines;
  SetStringListText(lines, decoded);
  if (!LoadTableFromLines(table, lines)) damaged = true;
  if (damaged) LogMessageDetail(u"Error in LoadTableFromFile, damaged table file", path);

  const StringList expected = SplitAtChars(expectedColumns, u",", true);
  for (const AStr& name : expected) {
    const Type64 key = StrToType64(name);
    if (table->ColumnByPositionOrName(key) == nullptr) table->AddColumn(-1, key);
  }
  for (int64_t d = 0; d < table->ColumnCount();) {
    const AStr name = Type64ToStr((*table->Cols)[static_cast<size_t>(d)]->nameKey);
    if (std::find(expected.begin(), expected.end(), name) != expected.end()) {
      ++d;
    } else {
      table->DeleteColumn(d);
    }
  }
  return 1;
}

}  // namespace kovra
