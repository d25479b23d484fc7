// The debug window's dialog: a tree on the left, the memo or the virtual list beside it.
#include "views/debug_window_view.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/treectrl.h>

#include "views/model_list_ctrl.h"
#include "views/wx_desktop.h"
#include "views/wx_text.h"

namespace kovra {

// Shows the model's tree beside a memo and a list, which share the right side. Both the refresh
// button and a tree selection first act on the model, then call ShowModel, which rebuilds the tree
// and copies the model's texts and visibility over. The map items_ leads from a tree item back to
// its model node and is valid only until the next rebuild, while refreshing_ keeps a rebuild from
// answering its own selection events.
DebugWindowView::DebugWindowView(TFormManagement& model)
    : wxDialog(nullptr, wxID_ANY, ToWx(model.Caption()), wxDefaultPosition, wxSize(809, 495),
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      model_(model) {
  auto* refresh = new wxButton(this, wxID_ANY, ToWx(model.Get<Button>(u"BitBtnUpdate").Caption()));
  tree_ = new wxTreeCtrl(this, wxID_ANY, wxDefaultPosition, wxSize(208, -1), wxTR_DEFAULT_STYLE | wxTR_HIDE_ROOT);
  memo_ = new wxTextCtrl(this, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, wxTE_MULTILINE | wxTE_READONLY | wxHSCROLL);
  list_ = new ModelListCtrl(this, model.ListViewRight);
  auto* right = new wxBoxSizer(wxVERTICAL);
  right->Add(memo_, 1, wxEXPAND);
  right->Add(list_, 1, wxEXPAND);
  auto* body = new wxBoxSizer(wxHORIZONTAL);
  body->Add(tree_, 0, wxEXPAND);
  body->Add(right, 1, wxEXPAND);
  auto* outer = new wxBoxSizer(wxVERTICAL);
  outer->Add(refresh, 0, wxALL, 6);
  outer->Add(body, 1, wxEXPAND);
  SetSizer(outer);
  CentreOnScreen();

  // Esc closes the window, Enter refreshes it.
  UseDialogKeys(*this, refresh, nullptr);
  refresh->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    model_.BitBtnUpdateClick();
    ShowModel();
  });
  tree_->Bind(wxEVT_TREE_SEL_CHANGED, [this](wxTreeEvent& event) {
    // Deleting and selecting items in ShowModel can raise this event too; without this check each
    // rebuild could start another and change the model's selection.
    if (refreshing_) return;
    const auto found = items_.find(event.GetItem().GetID());
    if (found != items_.end()) model_.TreeViewTabs.Select(found->second);
    ShowModel();
  });
  ShowModel();
}

DebugWindowView::~DebugWindowView() = default;

void DebugWindowView::ShowModel() {
  refreshing_ = true;
  tree_->DeleteAllItems();
  items_.clear();
  const wxTreeItemId root = tree_->AddRoot("");
  std::map<const TreeNode*, wxTreeItemId> made;
  wxTreeItemId selected;
  // A parent has to come before its children in this list: made[] for a node not yet added would
  // give an invalid item to append to.
  for (TreeNode* node : model_.TreeViewTabs.AllNodes()) {
    const wxTreeItemId parent = node->Parent() != nullptr ? made[node->Parent()] : root;
    const wxTreeItemId item = tree_->AppendItem(parent, ToWx(node->Caption()));
    made[node] = item;
    items_[item.GetID()] = node;
    if (node == model_.TreeViewTabs.Selected()) selected = item;
  }
  tree_->ExpandAll();
  if (selected.IsOk()) tree_->SelectItem(selected);
  memo_->ChangeValue(ToWx(model_.MemoRight.Text()));
  memo_->Show(model_.MemoRight.Visible());
  list_->Show(model_.ListViewRight.Visible());
  list_->ShowModel();
  // Sizers pass over hidden windows, so a new layout gives the whole right side to whichever of
  // the memo and the list was just shown.
  Layout();
  refreshing_ = false;
}

}  // namespace kovra
