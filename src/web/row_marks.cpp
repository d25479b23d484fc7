// Marks of table rows: reading, clearing and applying the marks kept in a tab's properties.
#include "web/row_marks.h"

#include <vector>

#include "runtime/builtins_values.h"
#include "runtime/text_helpers.h"
#include "runtime/unique_strings.h"
#include "web/session_tab_store.h"
#include "web/web_context.h"

namespace kovra {

namespace {

constexpr char16_t kAllRows[] = u"chall";

ValueTreeRow* RowAt(const ValueTable* table, int64_t i) {
  return (*table->rows)[static_cast<size_t>(i)];
}

// Only the exact text "1" counts as set. HasMarkedRows is looser and accepts any filled Value.
bool IsSet(const ValueTreeRow* row) { return CellEquals(row, names::Value, u"1"); }

// The set marks of a group, in table order.
std::vector<ValueTreeRow*> SetMarksOfGroup(const ValueTable* table, AStrView group) {
  std::vector<ValueTreeRow*> marks;
  // A null table gives an empty list, so callers need no check of their own.
  for (int64_t i = 0; table != nullptr && i < table->RowCount(); ++i) {
    ValueTreeRow* row = RowAt(table, i);
    if (IsSet(row) && CellEquals(row, names::Property, group)) marks.push_back(row);
  }
  return marks;
}

// The cell of a data row as text; "" when the data table has no such column.
AStr DataCellText(const ValueTreeRow* row, AStrView column) { return row->GetSByName(column); }

}  // namespace

// The key comes back as stored: "|" is not turned into "." as ListMarkedRows does, and it can be
// "chall".
AStr GetMarkedPropertyUI(const ValueTable* tabTable, AStrView group) {
  const std::vector<ValueTreeRow*> marks = SetMarksOfGroup(tabTable, group);
  return marks.empty() ? AStr() : CellText(marks.front(), names::UI);
}

int64_t ClearMarkProperties(ValueTable* tabTable, AStrView group) {
  int64_t cleared = 0;
  for (int64_t i = 0; tabTable != nullptr && i < tabTable->RowCount(); ++i) {
    ValueTreeRow* row = RowAt(tabTable, i);
    if (!IsSet(row)) continue;
    // Ordinary properties may also hold "1", such as a page number; their empty UI keeps them from
    // being wiped here.
    if (CellText(row, names::UI).empty() && !CellEquals(row, names::Property, kAllRows)) continue;
    if (!group.empty() && !CellEquals(row, names::Property, group)) continue;
    // The row stays in the table with an empty Value, so the numbers of the other rows do not
    // shift.
    SetCellText(row, names::Value, u"");
    ++cleared;
  }
  return cleared;
}

bool HasMarkedRows(const ValueTable* tabTable) {
  for (int64_t i = 0; tabTable != nullptr && i < tabTable->RowCount(); ++i) {
    const ValueTreeRow* row = RowAt(tabTable, i);
    if (!CellText(row, names::UI).empty() && !CellText(row, names::Value).empty()) return true;
  }
  return false;
}

bool ApplyMarksToTable(ValueTable* tabTable, ValueTable* data, AStrView group,
                       AStrView keyColumn, AStrView flagColumn, int addMode, bool reset,
                       bool clear) {
  if (data == nullptr) return false;
  // An empty group matches only rows whose Property is empty; it does not mean every group as in
  // ClearMarkProperties.
  const std::vector<ValueTreeRow*> marks = SetMarksOfGroup(tabTable, group);
  if (data->ColumnByNameText(flagColumn) == nullptr) data->AddMissingColumns(flagColumn);
  // Without reset, flags already in the column stay and the marks add to them.
  if (reset) {
    for (int64_t i = 0; i < data->RowCount(); ++i) RowAt(data, i)->SetSByName(flagColumn, u"");
  }
  bool allRows = false;
  for (const ValueTreeRow* mark : marks) {
    const AStr key = CellText(mark, names::UI);
    if (key == kAllRows) {
      for (int64_t i = 0; i < data->RowCount(); ++i) RowAt(data, i)->SetLByName(flagColumn, 1);
      allRows = true;
      // Marks after this one are not looked up and append no rows, yet clear still empties them.
      break;
    }
    ValueTreeRow* found = nullptr;
    // Only the first row with the key is flagged: with keys A, B, B, a mark B flags the second row
    // alone. The count is read anew for each mark, so a row appended for one mark is found by a
    // later mark with the same key.
    for (int64_t i = 0; i < data->RowCount() && found == nullptr; ++i) {
      if (DataCellText(RowAt(data, i), keyColumn) == key) found = RowAt(data, i);
    }
    if (found == nullptr && addMode >= 1) {
      found = AppendTableRow(data);
      found->SetLByName(keyColumn, CellValue(mark, names::UI));
      if (addMode == 2) {
        found->SetLByName(u"Type", CellValue(mark, names::Type));
        found->SetLByName(u"Name", CellValue(mark, names::Name));
      }
    }
    if (found != nullptr) found->SetLByName(flagColumn, 1);
  }
  if (clear) {
    for (ValueTreeRow* mark : marks) SetCellText(mark, names::Value, u"");
  }
  return allRows;
}

// ---- Operations on the current tab ----

void TWebContext::MarkRowsFromColumn(const ValueTable* data, AStrView group, AStrView keyColumn,
                                     AStrView flagColumn) {
  if (data == nullptr) return;
  for (int64_t i = 0; i < data->RowCount(); ++i) {
    const ValueTreeRow* row = RowAt(data, i);
    // An unfilled flag is skipped and its earlier mark is not removed, so this only adds marks.
    if (!ValueIsFilled(row->GetLByName(flagColumn))) continue;
    SetTabProperty(CurrentTabProperties, group, u"1", DataCellText(row, keyColumn), u"", u"");
  }
}

StringList TWebContext::ListMarkedRows(AStrView group) {
  StringList keys;
  if (CurrentTab.empty()) return keys;
  for (const ValueTreeRow* mark : SetMarksOfGroup(CurrentTabProperties, group)) {
    // A key stored as "A|B" is returned as "A.B".
    keys.push_back(ReplaceAll(CellText(mark, names::UI), u"|", u"."));
  }
  return keys;
}

// Counting starts at 1 and passes over the all-rows mark: for chall, A, B, n = 2 gives B. Zero, a
// negative n or one past the last key gives "".
AStr TWebContext::GetNthMarkedRow(AStrView group, int64_t n) {
  int64_t seen = 0;
  for (const AStr& key : ListMarkedRows(group)) {
    if (key == kAllRows) continue;
    if (++seen == n) return key;
  }
  return AStr();
}

}  // namespace kovra
