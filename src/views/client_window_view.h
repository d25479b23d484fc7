// The client window on the screen: a wxFrame that shows a TFormClient model (the top panel with
// its buttons and address box, the bases panel with its editable tree and base fields, the tabs
// tree with its pictures and menu, the web view with its status line, the bottom pages with the
// messages, the downloads list, the settings and the description) and its tray icon, and passes
// what the user does back to the model.
#pragma once
#include <map>
#include <memory>
#include <vector>

#include <wx/frame.h>

#include "client/form_client.h"

class wxButton;
class wxCheckBox;
class wxNotebook;
class wxPanel;
class wxSplitterWindow;
class wxStaticText;
class wxTextCtrl;
class wxTreeCtrl;
class wxTreeEvent;
class wxTreeItemId;

namespace kovra {

class ModelTray;
class ModelListCtrl;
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
  // Shows every control of the model as it is now.
  void ShowModel();
  // The first show places the window at the model's bounds, inside the screen's work area.
  bool Show(bool show = true) override;
  // True when a tray icon is shown for the window.
  bool HasTray() const { return tray_ != nullptr; }

 private:
  // An edit of the model and the wx field (with its label) that shows it.
  struct EditBinding {
    Edit* model = nullptr;
    wxTextCtrl* field = nullptr;
    wxWindow* caption = nullptr;
    bool commitOnLeave = false;  // passed to the model on Enter or leaving, not at each key
  };
  struct PageWindow {
    Page* page = nullptr;
    wxWindow* window = nullptr;
  };

  void BuildTop(wxWindow* parent, wxSizer* sizer);
  wxWindow* BuildBasesPanel(wxWindow* parent);
  wxWindow* BuildBottomPages(wxWindow* parent);
  wxWindow* BuildSettingsPage(wxWindow* parent);
  wxButton* AddButton(wxWindow* parent, Button& model);
  wxCheckBox* AddCheckBox(wxWindow* parent, CheckBox& model);
  // tabStop false: the Tab key passes the field over.
  EditBinding& AddEdit(wxWindow* parent, Edit& model, long style, wxWindow* caption = nullptr, bool tabStop = true);
  wxTextCtrl* AddMemo(wxWindow* parent, Memo& model);
  void ObserveModel();
  void ShowTree(wxTreeCtrl* tree, TreeView& model, std::map<void*, TreeNode*>& byItem, std::vector<AStr>& shown);
  void ShowTabImages();
  void ShowPages();
  // Gives the panes and the window the least sizes their controls need (the bases panel's too
  // while it is shown).
  void KeepLeastSizes();
  void ShowLayout();
  void FitBottomPanel();
  void KeepLayout();
  TreeNode* NodeOf(const std::map<void*, TreeNode*>& byItem, const wxTreeItemId& item) const;
  void OnTabSelected(wxTreeEvent& event);
  void OnBaseSelected(wxTreeEvent& event);
  void OnBaseEdited(wxTreeEvent& event);
  void OnPageTabMouse(wxMouseEvent& event, MouseButton button);
  void OnClose(wxCloseEvent& event);

  WxBrowserView* browser_ = nullptr;
  std::unique_ptr<TFormClient> owned_;  // null once handed over
  TFormClient* model_ = nullptr;
  // False from the start of the destructor: handlers of widgets that fire while the frame's
  // children are destroyed leave the model alone.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

  wxSplitterWindow* bottomSplit_ = nullptr;  // the middle above, the bottom pages below
  wxSplitterWindow* basesSplit_ = nullptr;   // the bases panel at the left, when shown
  wxSplitterWindow* tabsSplit_ = nullptr;    // the tabs tree at the left of the web view
  wxWindow* basesPanel_ = nullptr;
  wxWindow* allPanel_ = nullptr;
  wxWindow* topPanel_ = nullptr;
  wxWindow* rightPanel_ = nullptr;  // the web view and its status line
  wxButton* favButton_ = nullptr;
  wxTreeCtrl* bases_ = nullptr;
  wxTreeCtrl* tabs_ = nullptr;
  std::vector<AStr> shownImageNames_;
  wxNotebook* pages_ = nullptr;
  wxWindow* pageHolder_ = nullptr;  // hidden: the windows of the pages not shown
  std::vector<PageWindow> pageWindows_;
  std::vector<Page*> shownPages_;
  ModelListCtrl* downloads_ = nullptr;
  std::vector<std::unique_ptr<EditBinding>> edits_;
  std::map<Control*, wxWindow*> widgets_;  // buttons, check boxes and memos by their model
  std::map<void*, TreeNode*> baseItems_;
  std::map<void*, TreeNode*> tabItems_;
  std::vector<AStr> shownBases_;
  std::vector<AStr> shownTabs_;
  ModelTray* tray_ = nullptr;
  int shownBottomHeight_ = -1;  // the bottom height the splitter was last given
  bool draggingBottom_ = false;  // the user drags the bottom splitter's sash
  bool placed_ = false;  // shown once, at the model's bounds
  bool editingBase_ = false;
  bool refreshing_ = false;
  bool refreshPosted_ = false;
};

}  // namespace kovra
