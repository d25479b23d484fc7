// The debug window on the screen: the model's tree, memo and list in a modal dialog.
#pragma once
#include <map>

#include <wx/dialog.h>

#include "server/form_management.h"

class wxTreeCtrl;
class wxTextCtrl;

namespace kovra {

class ModelListCtrl;

class DebugWindowView : public wxDialog {
 public:
  explicit DebugWindowView(TFormManagement& model);
  ~DebugWindowView() override;
  void ShowModel();

 private:
  TFormManagement& model_;
  wxTreeCtrl* tree_ = nullptr;
  wxTextCtrl* memo_ = nullptr;
  ModelListCtrl* list_ = nullptr;
  std::map<void*, TreeNode*> items_;
  bool refreshing_ = false;
};

}  // namespace kovra
