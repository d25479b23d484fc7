// A virtual wxListCtrl over a list view model: the rows are asked of the model as they are
// drawn, so a list of any length opens at once and always shows the model's rows as they are.
#pragma once
#include <wx/listctrl.h>

#include "platform/list_views.h"

namespace kovra {

class ModelListCtrl : public wxListCtrl {
 public:
  ModelListCtrl(wxWindow* parent, ListView& model);
  // Columns, row count, check boxes and selection as the model has them now.
  void ShowModel();
  ListView& Model() { return model_; }
  // Widens every column whose caption or texts (of the first rows) would be cut; never narrows.
  void WidenColumnsToText();
  // The width a column needs to show its caption and the texts of its first rows whole.
  int TextWidthOfColumn(int column) const;

 protected:
  wxString OnGetItemText(long item, long column) const override;
  bool OnGetItemIsChecked(long item) const override;

 private:
  ListView& model_;
  size_t columns_ = 0;
};

}  // namespace kovra
