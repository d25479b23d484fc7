// The table element writer: the header with its sort links, mark of all rows and totals, the
// rows of the current piece with their numbers, pictures and marks, plain cells with links,
// alignment and indentation, and editable cells as field widgets.
#include "web/table_writer.h"

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

#include "runtime/builtins_strings.h"
#include "runtime/builtins_values.h"
#include "runtime/str_to_number.h"
#include "runtime/text_helpers.h"
#include "runtime/unique_strings.h"
#include "web/answer_keys.h"
#include "web/cell_format.h"
#include "web/element_properties.h"
#include "web/field_widget.h"
#include "web/markup_escape.h"
#include "web/page_helpers.h"
#include "web/session_tab_store.h"
#include "web/web_context.h"

namespace kovra {

namespace {

using namespace answer_keys;

constexpr char16_t kOnNextRow[] = u"OnNextRow";
constexpr char16_t kAllRowsUi[] = u"chall";
constexpr char16_t kTooLargePiece[] = u"was transferred all TV, but OnePart== 1";

// One row of the ColumnsTable.
struct Column {
  AStr name;            // the data column, or a column key, "." and the data column
  AStr description;     // header text
  AStr dataType;        // type prefix of row links built from ColumnUI
  AStr format;          // non-empty: right-aligned, text not reworked
  AStr width;           // header width; width of an editable cell's widget
  AStr align;           // "OnNextRow": shown on a new line of the previous cell
  AStr showTotals;      // "Header": the column's sum in its header
  AStr kindField;       // non-empty: editable; "List": editable as a choice list
  AStr values;          // choice list of a "List" column without ColumnVariantsList
  AStr variantsList;    // data column holding each row's choice list
  AStr typeFieldEnter;  // data column holding each row's input type
  bool onNextRow() const { return align == kOnNextRow; }
};

std::vector<Column> ReadColumns(const ValueTable* columns) {
  std::vector<Column> list;
  for (int64_t i = 0; columns != nullptr && i < columns->RowCount(); ++i) {
    const ValueTreeRow* row = (*columns->rows)[static_cast<size_t>(i)];
    Column column;
    column.name = row->GetSByName(u"Name");
    column.description = row->GetSByName(u"Description");
    column.dataType = row->GetSByName(u"DataType");
    column.format = row->GetSByName(u"Format");
    column.width = row->GetSByName(u"WidthColumn");
    column.align = row->GetSByName(u"Align");
    column.showTotals = row->GetSByName(u"ShowTotals");
    column.kindField = row->GetSByName(u"KindField");
    column.values = row->GetSByName(u"Values");
    column.variantsList = row->GetSByName(u"ColumnVariantsList");
    column.typeFieldEnter = row->GetSByName(u"ColumnTypeFieldEnter");
    list.push_back(std::move(column));
  }
  return list;
}

// "[" and "]" of a caption would end the link markup early; written as character references
// (the conversion to anchors turns "#&" into ";").
AStr EscapeCaptionBrackets(AStrView caption) {
  return ReplaceAll(ReplaceAll(caption, u"[", u"&#91#&"), u"]", u"&#93#&");
}

// An integer cell read as a number; any other value as its text read by StrToNumber.
int64_t CellNumber(const ValueTreeRow* row, AStrView column) {
  const Type64 value = row->GetLByName(column);
  if (IsInteger(value)) return value;
  return StrToNumber(Type64ToStr(value));
}

// a + b and a * b kept within the integer range.
int64_t SaturatingAdd(int64_t a, int64_t b) {
  int64_t sum = 0;
  if (!__builtin_add_overflow(a, b, &sum)) return sum;
  return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
}

// A cell text that a date presentation ends with a zero time shows the date alone, and one of
// the empty date shows the time alone; the empty date with a zero time shows nothing.
AStr WithoutEmptyDateParts(AStr text) {
  if (text.size() >= 8 && StrEndsWith(text, u" 0:00:00")) {
    text = Left(text, 10);
    if (text == u"01.01.0001") return AStr();
  }
  if (Left(text, 10) == u"01.01.0001") text = Right(text, 8);
  return text;
}

class TableWriter {
 public:
  TableWriter(TWebContext& context, AStrView tableKey, ValueTable* data,
              const Structure* properties, AStrView tableName, const ValueTable* columns)
      : context_(context),
        key_(tableKey),
        data_(data),
        tableName_(tableName),
        columns_(ReadColumns(columns)),
        columnUi_(PropertyText(properties, u"ColumnUI")),
        columnMarked_(PropertyText(properties, u"ColumnNameForMarked")) {
    marksShown_ = PropertyNumber(properties, u"WithoutMarked") == 0 &&
                  (!columnUi_.empty() || !columnMarked_.empty());
    cellCount_ = static_cast<int64_t>(columns_.size()) + (marksShown_ ? 1 : 0);
    for (const Column& column : columns_) {
      if (column.onNextRow()) --cellCount_;
    }
    linkTarget_ = context.FormListAsChoice != 0
                      ? AStr(u"0")
                      : IntToAStr(PropertyNumber(properties, u"Onetab"));
    hasPictogram_ = HasDataColumn(u"Pictogram");
    hasLevel_ = HasDataColumn(u"LevelString");
  }

  void WriteHeader(int64_t totalRows);
  // Rows first..last of the data table as answer rows from firstAnswerRow, numbered from
  // numberBase + first.
  void WriteRows(int64_t first, int64_t last, int64_t firstAnswerRow, int64_t numberBase);

 private:
  bool HasDataColumn(AStrView name) const { return data_->ColumnByNameText(name) != nullptr; }
  void Add(AStrView name, AStrView value) { context_.AddAnswerParameter(name, value); }
  AStr SortLinkText(const Column& column) const;
  AStr TotalText(const Column& column, int64_t totalRows) const;
  void WriteMarkCell(const ValueTreeRow* row, const AStr& rowKey, int64_t number);
  AStr RowMarkState(const ValueTreeRow* row) const;
  AStr LinkedCellText(const ValueTreeRow* row, const Column& column, const AStr& columnKey,
                      AStr text) const;
  void WriteEditableCell(const ValueTreeRow* row, int64_t rowIndex, const Column& column,
                         const AStr& columnKey, const AStr& cellKey, const AStr& text);

  TWebContext& context_;
  const AStr key_;
  ValueTable* data_;
  const AStr tableName_;
  const std::vector<Column> columns_;
  const AStr columnUi_;
  const AStr columnMarked_;
  bool marksShown_ = false;
  int64_t cellCount_ = 0;
  AStr linkTarget_;
  bool hasPictogram_ = false;
  bool hasLevel_ = false;
  bool allMarked_ = false;
};

AStr TableWriter::SortLinkText(const Column& column) const {
  const AStr& sort = context_.SortText;
  AStr suffix;
  AStr arrow;
  if (sort == column.name) {
    suffix = u"-";
    arrow = u" &darr;";
  } else if (sort == column.name + u"-") {
    arrow = u" &uarr;";
  } else if (column.name == u"Length" || column.name == u"MomentChange") {
    suffix = u"-";  // sizes and moments are first sorted from the largest
  }
  const AStr markup = u"<a[" + context_.Question + u"&idps=" + context_.CurrentTab + u"&sort=" +
                      column.name + suffix + u"]>" + EscapeCaptionBrackets(column.description) +
                      arrow + u"</a>";
  return SafeLinkMarkupToAnchors(markup, u"1", false);
}

AStr TableWriter::TotalText(const Column& column, int64_t totalRows) const {
  if (column.showTotals != u"Header" || data_->RowCount() < totalRows) return AStr();
  // The column shown: after the column key when the name carries one.
  const AStr shown = Find(column.name, u".") > 0 ? TextAfter(column.name, u".") : column.name;
  int64_t sum = 0;
  for (int64_t i = 0; i < data_->RowCount(); ++i) {
    const Type64 value = (*data_->rows)[static_cast<size_t>(i)]->GetLByName(shown);
    // Only numbers add up: a text or a moment is no amount.
    if (IsInteger(value)) sum = SaturatingAdd(sum, value);
  }
  return NumberInParentheses2(sum);
}

void TableWriter::WriteHeader(int64_t totalRows) {
  const AStr row = Child(key_, 0);
  Add(Sub(row, kCode), codes::kHeaderRow);
  int64_t c = 0;
  if (marksShown_) {
    const AStr mark = Child(row, 0);
    const int64_t shown = totalRows != 0 ? totalRows : data_->RowCount();
    Add(mark, u"(" + IntToAStr(shown) + u")");
    const AStr allRows = tableName_ + u":all";
    if (GetTabProperty(context_.CurrentTabProperties, tableName_, kAllRowsUi) == u"1") {
      allMarked_ = true;
      Add(Sub(mark, kMarked), allRows);
    } else {
      Add(Sub(mark, kCheck), allRows);
    }
    Add(Sub(mark, kHint), u"all");
    c = 1;
  }
  AStr previous;  // the text of the previous header cell
  for (const Column& column : columns_) {
    if (column.onNextRow()) {
      previous += u"<br>" + column.description;
      const AStr cell = Child(row, c - 1);
      Add(cell, previous);
      Add(Sub(cell, kAlign), u"left");
      continue;
    }
    const AStr text = SortLinkText(column) + TotalText(column, totalRows);
    const AStr cell = Child(row, c);
    Add(cell, text);
    if (!column.width.empty()) Add(Sub(cell, kWidth), column.width);
    if (!column.format.empty()) Add(Sub(cell, kAlign), u"right");
    previous = text;
    ++c;
  }
  Add(Sub(row, kCount), IntToAStr(cellCount_));
}

AStr TableWriter::RowMarkState(const ValueTreeRow* row) const {
  const ValueTable* tab = context_.CurrentTabProperties;
  if (!columnUi_.empty()) {
    // The row key as the mark name carries it, and as a posted mark is stored.
    const AStr ui = ReplaceAll(row->GetSByName(columnUi_), u".", u"|");
    return ui.empty() ? AStr() : GetTabProperty(tab, tableName_, ui);
  }
  const AStr slot = row->GetSByName(columnMarked_);
  if (slot.empty() || tab == nullptr) return AStr();
  const int64_t n = StrToNumber(slot);
  if (n >= tab->RowCount()) return AStr();
  return CellText((*tab->rows)[static_cast<size_t>(n)], names::Value);
}

void TableWriter::WriteMarkCell(const ValueTreeRow* row, const AStr& rowKey, int64_t number) {
  const AStr key = !columnUi_.empty() ? row->GetSByName(columnUi_) : row->GetSByName(columnMarked_);
  const AStr markName = ReplaceAll(tableName_ + u":" + key, u".", u"|");
  const bool marked = !allMarked_ && Find(markName, u":") > 0 && !context_.CurrentTab.empty() &&
                      RowMarkState(row) == u"1";
  const AStr mark = Child(rowKey, 0);
  Add(mark, IntToAStr(number));
  if (hasPictogram_) Add(Sub(mark, kPicture), row->GetSByName(u"Pictogram"));
  Add(Sub(mark, marked ? kMarked : kCheck), markName);
}

AStr TableWriter::LinkedCellText(const ValueTreeRow* row, const Column& column,
                                 const AStr& columnKey, AStr text) const {
  if (text.empty()) return text;
  if (Find(text, u"<a[") > 0) return SafeLinkMarkupToAnchors(text, linkTarget_, false);
  const AStr uiColumn = u"UIFor" + columnKey;
  if (!HasDataColumn(uiColumn)) return text;
  const AStr reference = row->GetSByName(uiColumn);
  AStr target;
  if (IsUUIDString(reference)) {
    target = reference;
  } else if (!columnUi_.empty() && ValueIsFilled(row->GetLByName(columnUi_))) {
    target = column.dataType + u"." + row->GetSByName(columnUi_);
  } else {
    return text;
  }
  return SafeLinkMarkupToAnchors(MakeLinkMarkup(target, text), linkTarget_, false);
}

void TableWriter::WriteEditableCell(const ValueTreeRow* row, int64_t rowIndex,
                                    const Column& column, const AStr& columnKey,
                                    const AStr& cellKey, const AStr& text) {
  const AStr rowId = !columnUi_.empty() ? row->GetSByName(columnUi_) : IntToAStr(rowIndex);
  const AStr property = tableName_ + u":" + columnKey + u":" + rowId;
  AStr display = TrimAll(text);
  AStr value = text;
  AStr declaredType;
  AStr code = codes::kCellText;
  AStr kind;
  bool reference = false;
  OwnedStructure widget;
  Structure* widgetProperties = widget.get();
  AStr choiceValues;
  AStr choicePresentations;

  if (column.kindField == u"List") {
    kind = u"List";
    code = codes::kCellChoice;
    const AStr values =
        column.variantsList.empty() ? column.values : row->GetSByName(column.variantsList);
    widgetProperties->SetL(u"Values", StoredTextValue(values));
    declaredType = u"String";
  }
  AStr widgetType = declaredType;
  if (!column.typeFieldEnter.empty()) {
    const AStr rowType = row->GetSByName(column.typeFieldEnter);
    declaredType = rowType;
    widgetType = rowType;
    if (!rowType.empty() && context_.IsReferenceOrCompositeType(rowType)) {
      reference = true;
      if (!context_.CurrentTab.empty()) {
        // The type of the value the cell holds now decides the widget of a composite cell.
        AStr held = context_.GetSessionTabProperty(context_.CurrrentLogin, context_.CurrentSession,
                                                   context_.CurrentTab, property);
        if (rowType == u"Any") held = held.empty() ? AStr(u"Any") : u"Any." + held;
        AStr qualifier;
        widgetType = context_.SplitTypeQualifier(held, qualifier);
      }
    }
    if (StrStartsWith(rowType, u"Enum")) code = codes::kCellChoice;
  }
  if (!context_.CurrentTab.empty()) {
    value = context_.DefineTabProperty(property, declaredType, u"", false, false);
    if (!value.empty()) display = TrimAll(value);
    if (const ValueTreeRow* formData = FindPropertyRow(context_.FormDataTable, property)) {
      choiceValues = CellText(formData, names::VariantsValues);
      choicePresentations = CellText(formData, names::VariantsPresentations);
    }
  }
  if (widgetType == u"Boolean") {
    kind = u"List";
    code = codes::kCellChoice;
    widgetProperties->SetL(u"Values", StoredTextValue(u"Yes,No"));
    value = value == u"1" ? u"Yes" : u"No";
  }
  if (!column.width.empty()) widgetProperties->SetL(u"WidthColumn", StoredTextValue(column.width));
  Add(Sub(cellKey, kCount), u"1");
  WriteFieldWidget(context_, widgetType, Child(cellKey, 0), code, display, property,
                   reference ? u"1" : u"0", widgetProperties, value, kind, u"", choiceValues,
                   choicePresentations);
}

void TableWriter::WriteRows(int64_t first, int64_t last, int64_t firstAnswerRow,
                            int64_t numberBase) {
  int64_t answerRow = firstAnswerRow;
  for (int64_t i = first; i <= last; ++i, ++answerRow) {
    const ValueTreeRow* row = (*data_->rows)[static_cast<size_t>(i)];
    const AStr rowKey = Child(key_, answerRow);
    Add(Sub(rowKey, kCode), codes::kDataRow);
    Add(Sub(rowKey, kCount), IntToAStr(cellCount_));
    if (marksShown_) WriteMarkCell(row, rowKey, SaturatingAdd(numberBase, i));

    int64_t c = marksShown_ ? 1 : 0;
    AStr previous;  // the trimmed text of the last plain cell of this row
    for (const Column& column : columns_) {
      AStr columnKey = column.name;
      AStr dataColumn = column.name;
      if (Find(column.name, u".") > 0) {
        columnKey = TrimAll(TextBefore(column.name, u"."));
        dataColumn = TextAfter(column.name, u".");
      }
      AStr text = LinkedCellText(row, column, columnKey, FormatCellValue(row, dataColumn));
      const bool rightAligned = !column.format.empty() && !text.empty();
      if (column.format.empty() && columnKey != u"Description" && columnKey != u"Code") {
        text = ReplaceAll(ReplaceAll(TrimAll(text), u"\r\n", u"<br>"), u"\n", u"<br>");
      }
      text = WithoutEmptyDateParts(std::move(text));

      if (column.onNextRow()) {
        previous += u"<br>" + TrimAll(text);
        const AStr cell = Child(rowKey, c - 1);
        Add(cell, previous);
        if (column.format.empty()) Add(Sub(cell, kAlign), u"left");
        continue;
      }
      const AStr cell = Child(rowKey, c);
      if (rightAligned) Add(Sub(cell, kAlign), u"right");
      const bool editable =
          !column.kindField.empty() ||
          (!column.typeFieldEnter.empty() && row->GetSByName(column.typeFieldEnter) != u"_");
      if (editable) {
        WriteEditableCell(row, i, column, columnKey, cell, text);
      } else {
        if (hasLevel_) {
          const int64_t level = CellNumber(row, u"LevelString");
          if (marksShown_ && c <= 1) {
            Add(Sub(cell, kIndent), IntToAStr(level));
          } else if (columnKey == u"Name") {
            int64_t indent = 0;
            if (__builtin_mul_overflow(level, int64_t{5}, &indent)) indent = level;
            Add(Sub(cell, kIndent), IntToAStr(indent));
          }
        }
        Add(cell, text);
        previous = TrimAll(text);
      }
      ++c;
    }
  }
}

}  // namespace

int WriteTableElement(TWebContext& context, AStrView tableKey, ValueTable* data,
                      const Structure* properties, AStrView tableName, const ValueTable* columns,
                      int64_t totalRows, AStrView onePart, bool withoutHeader,
                      int64_t pieceNumber, int64_t rowsPerPiece) {
  if (data == nullptr) return 1;
  TableWriter writer(context, tableKey, data, properties, tableName, columns);
  if (!withoutHeader) writer.WriteHeader(totalRows);

  const int64_t rowCount = data->RowCount();
  int64_t first = 0;
  int64_t last = rowCount - 1;
  int64_t numberBase = 1;
  if (onePart == u"0") {
    last = context.DefineDataTablePiece(tableName, rowCount, first);
  } else {
    // The data table is the current piece: its rows are numbered from the piece's first row.
    int64_t before = 0;
    if (pieceNumber > 1 && rowsPerPiece > 0 &&
        !__builtin_mul_overflow(pieceNumber - 1, rowsPerPiece, &before)) {
      numberBase = SaturatingAdd(before, 1);
    }
    if (last > context.CountRowsPerOnePieceData) {
      context.AddErrorRow(kTooLargePiece, u"");
      last = context.CountRowsPerOnePieceData - 1;
    }
  }
  last = std::min(last, rowCount - 1);
  if (first <= last) writer.WriteRows(first, last, withoutHeader ? 0 : 1, numberBase);
  return 1;
}

}  // namespace kovra
