// The client window's frame: the model's trees, boxes and messages shown in wx controls, and the
// user's acts passed back to the model. The model does the work; this file only shows it.
#include "views/client_window_view.h"

#include <wx/app.h>
#include <wx/sizer.h>
#include <wx/splitter.h>
#include <wx/textctrl.h>
#include <wx/treectrl.h>
#include <wx/webview.h>

#include "views/wx_browser_view.h"

namespace kovra {

namespace {

wxString ToWx(AStrView text) { return wxString::FromUTF8(AStrToUtf8(text)); }
AStr FromWx(const wxString& text) { return Utf8ToAStr(text.utf8_string()); }

}  // namespace

ClientWindowView::ClientWindowView(EventLoop& loop, ClientWindowOptions options)
    : wxFrame(nullptr, wxID_ANY, "Kovra", wxDefaultPosition, wxSize(984, 666)) {
  auto* outer = new wxSplitterWindow(this, wxID_ANY);
  auto* left = new wxSplitterWindow(outer, wxID_ANY);
  bases_ = new wxTreeCtrl(left, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTR_DEFAULT_STYLE | wxTR_HIDE_ROOT);
  tabs_ = new wxTreeCtrl(left, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTR_DEFAULT_STYLE | wxTR_HIDE_ROOT);
  left->SplitHorizontally(bases_, tabs_, 150);
  auto* right = new wxPanel(outer, wxID_ANY);
  address_ = new wxTextCtrl(right, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER);
  auto browser = std::make_unique<WxBrowserView>(right);
  browser_ = browser.get();
  status_ = new wxTextCtrl(right, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, wxTE_READONLY | wxBORDER_NONE);
  messages_ = new wxTextCtrl(right, wxID_ANY, "", wxDefaultPosition, wxSize(-1, 120), wxTE_MULTILINE | wxTE_READONLY);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(address_, 0, wxEXPAND);
  if (browser_->Web() != nullptr) sizer->Add(browser_->Web(), 1, wxEXPAND);
  sizer->Add(status_, 0, wxEXPAND);
  sizer->Add(messages_, 0, wxEXPAND);
  right->SetSizer(sizer);
  outer->SplitVertically(left, right, 220);

  options.browser = std::move(browser);
  owned_ = std::make_unique<TFormClient>(loop, std::move(options));
  model_ = owned_.get();
  browser_->ReportCreation();
  SetTitle(ToWx(model_->Caption()));

  // Every change of the model's state is shown once the current event is over.
  const auto changed = [this](Control&, ViewChange) {
    if (refreshing_ || refreshPosted_) return;
    refreshPosted_ = true;
    wxWeakRef<ClientWindowView> self(this);
    CallAfter([self] {
      if (self) self->ShowModel();
    });
  };
  for (const auto& control : model_->Controls()) control->SetObserver(changed);
  model_->SetObserver([this](Control& control, ViewChange change) {
    if (change != ViewChange::State || &control != model_) return;
    if (!model_->Visible()) {
      if (IsShown()) Hide();
      return;
    }
    if (!IsShown()) Show();
    if (model_->State() == WindowState::Maximized && !IsMaximized()) Maximize();
    if (model_->State() == WindowState::Minimized && !IsIconized()) Iconize();
    ShowModel();
  });

  tabs_->Bind(wxEVT_TREE_SEL_CHANGED, &ClientWindowView::OnTabSelected, this);
  bases_->Bind(wxEVT_TREE_ITEM_ACTIVATED, &ClientWindowView::OnBaseActivated, this);
  address_->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { OnAddressEnter(); });
  Bind(wxEVT_CLOSE_WINDOW, &ClientWindowView::OnClose, this);
}

ClientWindowView::~ClientWindowView() {
  for (const auto& control : model_->Controls()) control->SetObserver(nullptr);
  model_->SetObserver(nullptr);
  owned_.reset();
}

std::unique_ptr<TFormClient> ClientWindowView::HandOverModel() { return std::move(owned_); }

void ClientWindowView::FillTree(wxTreeCtrl* tree, TreeView& model, std::map<void*, TreeNode*>& byItem) {
  tree->DeleteAllItems();
  byItem.clear();
  const wxTreeItemId root = tree->AddRoot("");
  std::map<const TreeNode*, wxTreeItemId> items;
  wxTreeItemId selected;
  for (TreeNode* node : model.AllNodes()) {
    const wxTreeItemId parent = node->Parent() != nullptr ? items[node->Parent()] : root;
    const wxTreeItemId item = tree->AppendItem(parent, ToWx(node->Caption()));
    items[node] = item;
    byItem[item.GetID()] = node;
    if (node == model.Selected()) selected = item;
  }
  tree->ExpandAll();
  if (selected.IsOk()) tree->SelectItem(selected);
}

void ClientWindowView::ShowModel() {
  refreshPosted_ = false;
  refreshing_ = true;
  FillTree(bases_, model_->TreeViewFavs, baseItems_);
  FillTree(tabs_, model_->TreeViewTabs, tabItems_);
  if (FromWx(address_->GetValue()) != model_->EditAddress.Text()) address_->ChangeValue(ToWx(model_->EditAddress.Text()));
  status_->ChangeValue(ToWx(model_->EditStatusRight.Text()));
  messages_->ChangeValue(ToWx(model_->MemoInform.Text()));
  SetTitle(ToWx(model_->Caption()));
  refreshing_ = false;
}

void ClientWindowView::OnTabSelected(wxTreeEvent& event) {
  if (refreshing_) return;
  const auto found = tabItems_.find(event.GetItem().GetID());
  if (found == tabItems_.end()) return;
  if (!model_->TreeViewTabs.Select(found->second)) ShowModel();  // refused while a page loads
}

void ClientWindowView::OnBaseActivated(wxTreeEvent& event) {
  const auto found = baseItems_.find(event.GetItem().GetID());
  if (found == baseItems_.end()) return;
  model_->TreeViewFavs.Select(found->second);
  model_->TreeViewFavs.DblClick();
}

void ClientWindowView::OnAddressEnter() {
  model_->EditAddress.SetText(FromWx(address_->GetValue()));
  model_->EditAddress.KeyDown(kKeyEnter);
}

void ClientWindowView::OnClose(wxCloseEvent& event) {
  const bool closed = model_->Close();
  // A window kept by its opener lives on hidden (the model hid it) until the opener frees it.
  if ((!closed || !owned_) && event.CanVeto()) {
    event.Veto();
    return;
  }
  Destroy();
}

}  // namespace kovra
