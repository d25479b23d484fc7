// The virtual list control over a list view model.
#include "views/model_list_ctrl.h"

#include <algorithm>

#include "views/wx_text.h"

namespace kovra {

// Draws a list straight from its model: the control holds no row texts, and asks for text and
// check state through the OnGetItem methods while painting. What the user selects, checks, presses
// or activates goes to the model from the handlers bound here. ShowModel brings columns, row count
// and selection into step and has to run again when the model's rows change, since the control
// knows only the count it was last given.
ModelListCtrl::ModelListCtrl(wxWindow* parent, ListView& model)
    : wxListCtrl(parent, wxID_ANY, wxDefaultPosition, wxSize(-1, 160), wxLC_REPORT | wxLC_VIRTUAL | wxLC_HRULES | wxLC_VRULES),
      model_(model) {
  if (model_.CheckBoxes()) EnableCheckBoxes(true);
  Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent& event) { model_.SetItemIndex(static_cast<int>(event.GetIndex())); });
  // The box is drawn from the model's row, so a check that was not stored there would be gone at
  // the next repaint.
  Bind(wxEVT_LIST_ITEM_CHECKED, [this](wxListEvent& event) { model_.SetRowChecked(static_cast<int>(event.GetIndex()), true); });
  Bind(wxEVT_LIST_ITEM_UNCHECKED,
       [this](wxListEvent& event) { model_.SetRowChecked(static_cast<int>(event.GetIndex()), false); });
  Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& event) {
    model_.MouseDown(MouseButton::Left, event.GetX(), event.GetY());
    // Skipping lets the list handle the press as well; otherwise a click would not select a row.
    event.Skip();
  });
  Bind(wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent&) { model_.DblClick(); });
  ShowModel();
}

void ModelListCtrl::ShowModel() {
  const auto& columns = model_.Columns();
  // Columns are remade only when their number or a caption differs. If just a model width goes
  // from 80 to 120, they stay, and so do widths the user or WidenColumnsToText has set.
  bool same = columns.size() == columns_;
  for (size_t i = 0; same && i < columns.size(); ++i) {
    wxListItem item;
    item.SetMask(wxLIST_MASK_TEXT);
    GetColumn(static_cast<int>(i), item);
    same = item.GetText() == ToWx(columns[i].caption);
  }
  if (!same) {
    DeleteAllColumns();
    for (size_t i = 0; i < columns.size(); ++i) {
      AppendColumn(ToWx(columns[i].caption), wxLIST_FORMAT_LEFT, columns[i].width);
    }
    columns_ = columns.size();
  }
  SetItemCount(model_.RowCount());
  const int selected = model_.ItemIndex();
  // Selecting a row raises the selected event, which writes back to the model, so it is done only
  // for a row in range that is not already the selected one.
  if (selected >= 0 && selected < GetItemCount() && GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED) != selected) {
    SetItemState(selected, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
  }
  // The count can be unchanged while the texts differ, so the rows are redrawn in any case.
  Refresh();
}

namespace {
// Rows measured for a column's width: enough for a page of them, bounded for long lists.
constexpr int kMeasuredRows = 500;
// Room the toolkit keeps around a cell's text.
constexpr int kCellPadding = 24;
}  // namespace

int ModelListCtrl::TextWidthOfColumn(int column) const {
  const auto& columns = model_.Columns();
  if (column < 0 || static_cast<size_t>(column) >= columns.size()) return 0;
  // The caption sets the least width, which is all an empty list has. With a caption of 60 pixels
  // and a widest cell of 90 the result is 90 + 24 = 114; of 2000 rows only the first 500 are
  // measured.
  int widest = GetTextExtent(ToWx(columns[static_cast<size_t>(column)].caption)).GetWidth();
  const int rows = std::min(model_.RowCount(), kMeasuredRows);
  for (int row = 0; row < rows; ++row) {
    widest = std::max(widest, GetTextExtent(OnGetItemText(row, column)).GetWidth());
  }
  return widest + kCellPadding;
}

void ModelListCtrl::WidenColumnsToText() {
  for (int column = 0; column < GetColumnCount(); ++column) {
    const int wanted = TextWidthOfColumn(column);
    if (GetColumnWidth(column) < wanted) SetColumnWidth(column, wanted);
  }
}

wxString ModelListCtrl::OnGetItemText(long item, long column) const {
  return ToWx(model_.Row(static_cast<int>(item)).Cell(static_cast<size_t>(column)));
}

bool ModelListCtrl::OnGetItemIsChecked(long item) const { return model_.Row(static_cast<int>(item)).checked; }

}  // namespace kovra
