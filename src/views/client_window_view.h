// The client window on the screen: a wxFrame that shows a TFormClient model (the bases and tabs
// trees, the address box, the web view, the status line and the Messages page) and passes what
// the user does back to the model.
#pragma once
#include <map>
#include <memory>

#include <wx/frame.h>

#include "client/form_client.h"

class wxTreeCtrl;
class wxTextCtrl;
class wxTreeEvent;
class wxTreeItemId;

namespace kovra {

class WxBrowserView;

class ClientWindowView : public wxFrame {
 public:
  // Makes the frame, its web view and the model over the loop (options.browser is filled here).
  ClientWindowView(EventLoop& loop, ClientWindowOptions options);
  ~ClientWindowView() override;

  TFormClient& Model() { return *model_; }
  // Gives the model to a caller that keeps it (the server window keeps the client window it
  // opened): the view then shows it until the view is freed, which must happen first, and its
  // close box only hides it.
  std::unique_ptr<TFormClient> HandOverModel();
  WxBrowserView& Browser() { return *browser_; }
  // Shows the trees, boxes and messages of the model again.
  void ShowModel();

 private:
  void FillTree(wxTreeCtrl* tree, TreeView& model, std::map<void*, TreeNode*>& byItem);
  void OnTabSelected(wxTreeEvent& event);
  void OnBaseActivated(wxTreeEvent& event);
  void OnAddressEnter();
  void OnClose(wxCloseEvent& event);

  WxBrowserView* browser_ = nullptr;
  std::unique_ptr<TFormClient> owned_;  // null once handed over
  TFormClient* model_ = nullptr;
  wxTreeCtrl* bases_ = nullptr;
  wxTreeCtrl* tabs_ = nullptr;
  wxTextCtrl* address_ = nullptr;
  wxTextCtrl* status_ = nullptr;
  wxTextCtrl* messages_ = nullptr;
  std::map<void*, TreeNode*> baseItems_;
  std::map<void*, TreeNode*> tabItems_;
  bool refreshing_ = false;
  bool refreshPosted_ = false;
};

}  // namespace kovra
