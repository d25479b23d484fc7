// The client window's frame: each control of the model is shown by a wx control placed as the
// window's layout has it, kept in step with the model after every change, and the user's acts are
// passed back. The model does the work; this file only shows it.
#include "views/client_window_view.h"

#include <algorithm>

#include <wx/app.h>
#include <wx/artprov.h>
#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/cursor.h>
#include <wx/image.h>
#include <wx/imaglist.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/splitter.h>
#include <wx/stattext.h>
#include <wx/generic/stattextg.h>
#include <wx/taskbar.h>
#include <wx/textctrl.h>
#include <wx/treectrl.h>
#include <wx/valtext.h>
#include <wx/webview.h>

#include "runtime/message_log.h"
#include "runtime/paths.h"
#include "views/model_list_ctrl.h"
#include "views/model_menu.h"
#include "views/model_tray.h"
#include "views/wx_browser_view.h"
#include "views/wx_desktop.h"
#include "views/wx_text.h"

namespace kovra {

namespace {

constexpr int kTabImageSize = 16;
constexpr int kBasesPanelWidth = 250;
constexpr int kTabsTreeWidth = 200;
// The least size of a page's scrolled control: below it the toolkit cannot fit the control's
// scroll bars (and says so); a lower bottom panel shows part of the control instead.
const wxSize kLeastScrolledSize(120, 64);
// The least size of the trees and of the web view: room for their scroll bars.
const wxSize kLeastPaneSize(64, 64);
// The least width of the address box.
constexpr int kLeastAddressWidth = 80;
// The room the toolkit's notebook needs around its tab row, beyond what it reports for the row.
constexpr int kNotebookFrame = 6;

// Keeps the content at least at its own least size inside the holder that it fills: a holder
// made smaller shows part of the content rather than the toolkit squeezing its controls below
// the size they can be drawn at.
void FillKeepingLeastSize(wxWindow* holder, wxWindow* content) {
  wxSize least = content->GetEffectiveMinSize();
  least.IncTo(kLeastScrolledSize);
  content->SetSize(least);
  holder->Bind(wxEVT_SIZE, [content, least](wxSizeEvent& event) {
    wxSize size = event.GetSize();
    size.IncTo(least);
    content->SetSize(size);
    event.Skip();
  });
}

// The key code the model knows for a wx key; 0 for a key it does not hear.
int ModelKey(int wxKey) {
  switch (wxKey) {
    case WXK_UP: return kKeyUp;
    case WXK_DOWN: return kKeyDown;
    case WXK_ESCAPE: return kKeyEscape;
    default: return 0;
  }
}

// A text box that the Tab key passes over: it is reached by the mouse only.
class NoTabStopText : public wxTextCtrl {
 public:
  using wxTextCtrl::wxTextCtrl;
  bool AcceptsFocusFromKeyboard() const override { return false; }
};

// A picture of the tab images folder at the size of a tab picture; an empty one when it does
// not load, so the positions of the others stay those of the model's names.
wxBitmap TabPicture(const AStr& file) {
  wxImage picture;
  if (!wxFileExists(ToWx(file)) || !picture.LoadFile(ToWx(file), wxBITMAP_TYPE_JPEG)) {
    picture.Create(kTabImageSize, kTabImageSize);
    picture.SetMaskColour(0, 0, 0);
  }
  picture.Rescale(kTabImageSize, kTabImageSize, wxIMAGE_QUALITY_HIGH);
  return wxBitmap(picture);
}

}  // namespace

ClientWindowView::ClientWindowView(EventLoop& loop, ClientWindowOptions options)
    : wxFrame(nullptr, wxID_ANY, "Kovra", wxDefaultPosition, wxSize(984, 666)) {
  // The frame's panes first: the web view must exist before the model that drives it.
  auto* outer = new wxBoxSizer(wxVERTICAL);
  auto* top = new wxPanel(this, wxID_ANY);  // PanelTop
  bottomSplit_ = new wxSplitterWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSP_3D | wxSP_LIVE_UPDATE);
  bottomSplit_->SetSashGravity(1.0);
  bottomSplit_->SetMinimumPaneSize(20);
  basesSplit_ = new wxSplitterWindow(bottomSplit_, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSP_3D | wxSP_LIVE_UPDATE);
  basesSplit_->SetMinimumPaneSize(40);
  allPanel_ = new wxPanel(basesSplit_, wxID_ANY);  // PanelAll
  tabsSplit_ = new wxSplitterWindow(allPanel_, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSP_3D | wxSP_LIVE_UPDATE);
  tabsSplit_->SetMinimumPaneSize(40);
  tabs_ = new wxTreeCtrl(tabsSplit_, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                         wxTR_DEFAULT_STYLE | wxTR_HIDE_ROOT | wxTR_FULL_ROW_HIGHLIGHT | wxTR_SINGLE);
  tabs_->SetName("TreeViewTabs");
  auto* right = new wxPanel(tabsSplit_, wxID_ANY);  // PanelRight
  auto browser = std::make_unique<WxBrowserView>(right);
  browser_ = browser.get();
  const bool hosted = options.hosted;
  options.browser = std::move(browser);
  owned_ = std::make_unique<TFormClient>(loop, std::move(options));
  model_ = owned_.get();
  TFormClient& m = *model_;

  // The top panel.
  auto* topSizer = new wxBoxSizer(wxHORIZONTAL);
  BuildTop(top, topSizer);
  top->SetSizer(topSizer);

  // The middle: the tabs tree, the web view and the status line under it.
  auto* rightSizer = new wxBoxSizer(wxVERTICAL);
  if (browser_->Web() != nullptr) rightSizer->Add(browser_->Web(), 1, wxEXPAND);
  rightSizer->Add(AddEdit(right, m.EditStatusRight, wxTE_READONLY | wxBORDER_NONE).field, 0, wxEXPAND);
  right->SetSizer(rightSizer);
  rightPanel_ = right;
  tabsSplit_->SplitVertically(tabs_, right, m.TreeViewTabs.Width() > 0 ? m.TreeViewTabs.Width() : kTabsTreeWidth);
  auto* allSizer = new wxBoxSizer(wxVERTICAL);
  allSizer->Add(tabsSplit_, 1, wxEXPAND);
  allPanel_->SetSizer(allSizer);
  basesPanel_ = BuildBasesPanel(basesSplit_);
  basesPanel_->Hide();
  basesSplit_->Initialize(allPanel_);

  // The bottom pages, below their splitter.
  wxWindow* bottom = BuildBottomPages(bottomSplit_);
  bottomSplit_->SplitHorizontally(basesSplit_, bottom, -m.PageControlBottom.Height());

  outer->Add(top, 0, wxEXPAND);
  outer->Add(bottomSplit_, 1, wxEXPAND);
  SetSizer(outer);
  topPanel_ = top;
  KeepLeastSizes();

  // The bottom panel and its page control are one area here: it starts at the saved height.
  m.PanelBottom.SetSize(m.PanelBottom.Width(), m.PageControlBottom.Height());
  if (m.Bounds.width > 0 && m.Bounds.height > 0) SetSize(m.Bounds.width, m.Bounds.height);

  if (wxTaskBarIcon::IsAvailable()) {
    // The standalone client and the one the server hosts wear different pictures.
    tray_ = new ModelTray(m.TrayIconClient,
                          [](const AStr& picture) { return picture == u"ImageTrayThis" ? wxART_GO_HOME : wxART_HELP_BOOK; });
  } else if (!hosted) {
    // Without a tray the window is never hidden to one: it stays where the user can reach it.
    m.TrayIconClient.SetVisible(false);
    LogMessage(u"The desktop has no tray: the client window stays on the screen and is never hidden to the tray");
  }
  browser_->ReportCreation();

  tabs_->Bind(wxEVT_TREE_SEL_CHANGED, [this, alive = alive_](wxTreeEvent& event) {
    if (*alive) OnTabSelected(event);
  });
  tabs_->Bind(wxEVT_TREE_ITEM_ACTIVATED, [this](wxTreeEvent&) { model_->TreeViewTabs.DblClick(); });
  tabs_->Bind(wxEVT_TREE_ITEM_RIGHT_CLICK, [this](wxTreeEvent& event) {
    // A right click selects its node first, then opens the tab menu.
    if (TreeNode* node = NodeOf(tabItems_, event.GetItem())) model_->TreeViewTabs.Select(node);
    model_->TreeViewTabs.MouseUp(MouseButton::Right, 0, 0);
  });
  tabs_->Bind(wxEVT_TREE_ITEM_MIDDLE_CLICK, [this](wxTreeEvent&) { model_->TreeViewTabs.MouseUp(MouseButton::Middle, 0, 0); });
  tabs_->Bind(wxEVT_SET_FOCUS, [this, alive = alive_](wxFocusEvent& event) {
    if (*alive) model_->SetFocus(&model_->TreeViewTabs);
    event.Skip();
  });
  tabsSplit_->Bind(wxEVT_SPLITTER_SASH_POS_CHANGED, [this, alive = alive_](wxSplitterEvent& event) {
    if (*alive) KeepLayout();
    event.Skip();
  });
  basesSplit_->Bind(wxEVT_SPLITTER_SASH_POS_CHANGED, [this, alive = alive_](wxSplitterEvent& event) {
    if (*alive) KeepLayout();
    event.Skip();
  });
  // Only a sash the user drags sets the bottom height the model keeps: the splitter also moves it
  // itself when the window is resized, and the window when it gives the page its share.
  bottomSplit_->Bind(wxEVT_SPLITTER_SASH_POS_CHANGING, [this](wxSplitterEvent& event) {
    draggingBottom_ = true;
    event.Skip();
  });
  bottomSplit_->Bind(wxEVT_SPLITTER_SASH_POS_CHANGED, [this](wxSplitterEvent& event) {
    event.Skip();
    if (!draggingBottom_) return;
    draggingBottom_ = false;
    const int height = bottomSplit_->GetClientSize().GetHeight() - event.GetSashPosition() - bottomSplit_->GetSashSize();
    model_->PanelBottom.SetSize(model_->PanelBottom.Width(), height);
    model_->PageControlBottom.SetSize(model_->PageControlBottom.Width(), height);
    shownBottomHeight_ = height;
  });
  bottomSplit_->Bind(wxEVT_SPLITTER_DOUBLECLICKED, [](wxSplitterEvent& event) { event.Veto(); });
  bottomSplit_->Bind(wxEVT_SIZE, [this, alive = alive_](wxSizeEvent& event) {
    event.Skip();
    if (!*alive) return;
    // Once the splitter has placed its panes at the new size.
    wxWeakRef<ClientWindowView> self(this);
    CallAfter([self] {
      if (self) self->FitBottomPanel();
    });
  });
  Bind(wxEVT_SIZE, [this, alive = alive_](wxSizeEvent& event) {
    if (*alive) KeepLayout();
    event.Skip();
  });
  Bind(wxEVT_MOVE, [this, alive = alive_](wxMoveEvent& event) {
    if (*alive) KeepLayout();
    event.Skip();
  });
  Bind(wxEVT_CLOSE_WINDOW, &ClientWindowView::OnClose, this);
  ObserveModel();
  SetTitle(ToWx(m.Caption()));
  ShowModel();
}

ClientWindowView::~ClientWindowView() {
  *alive_ = false;
  if (tray_ != nullptr) {
    tray_->RemoveIcon();
    delete tray_;
  }
  for (const auto& control : model_->Controls()) control->SetObserver(nullptr);
  model_->SetObserver(nullptr);
  owned_.reset();
}

std::unique_ptr<TFormClient> ClientWindowView::HandOverModel() { return std::move(owned_); }

// ---- Building ----

void ClientWindowView::BuildTop(wxWindow* parent, wxSizer* sizer) {
  TFormClient& m = *model_;
  favButton_ = AddButton(parent, m.BitBtnFav);  // PanelTopLeft
  sizer->Add(favButton_, 0, wxALL, 2);
  for (Button* button : {&m.BBAdd, &m.BBDel}) {
    wxButton* made = AddButton(parent, *button);
    made->SetMinSize(wxSize(36, -1));
    sizer->Add(made, 0, wxALL, 2);
  }
  sizer->Add(AddButton(parent, m.BitBtnUpdate), 0, wxALL, 2);
  EditBinding& address = AddEdit(parent, m.EditAddress, wxTE_PROCESS_ENTER, nullptr, false);
  address.commitOnLeave = true;
  sizer->Add(address.field, 1, wxALL | wxALIGN_CENTER_VERTICAL, 2);
}

wxWindow* ClientWindowView::BuildBasesPanel(wxWindow* parent) {
  TFormClient& m = *model_;
  auto* panel = new wxPanel(parent, wxID_ANY);  // PanelBases
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  bases_ = new wxTreeCtrl(panel, wxID_ANY, wxDefaultPosition, kLeastScrolledSize,
                          wxTR_DEFAULT_STYLE | wxTR_HIDE_ROOT | wxTR_EDIT_LABELS | wxTR_FULL_ROW_HIGHLIGHT | wxTR_SINGLE);
  bases_->SetName("TreeViewFavs");
  sizer->Add(bases_, 1, wxEXPAND);

  // PanelBasesSet: the fields of the selected base.
  auto* set = new wxFlexGridSizer(2, wxSize(4, 4));
  set->AddGrowableCol(1);
  for (Edit* edit : {&m.LEAddress, &m.LELogin, &m.LEPwd}) {
    EditBinding& bound = AddEdit(panel, *edit, 0);
    set->Add(bound.caption, 0, wxALIGN_CENTER_VERTICAL);
    set->Add(bound.field, 1, wxEXPAND);
  }
  set->AddSpacer(0);
  set->Add(AddCheckBox(panel, m.CBFileCompression));
  // The key-file row keeps its room while it is hidden, so that ticking the check box moves no
  // field under the pointer.
  // The label of the key file acts as a link: it opens the file's folder.
  auto* fileLabel = new wxGenericStaticText(panel, wxID_ANY, ToWx(m.LEFileCompression.Caption()));
  fileLabel->SetName("LEFileCompressionLabel");
  fileLabel->SetCursor(wxCursor(wxCURSOR_HAND));
  fileLabel->SetForegroundColour(wxColour(0, 0, 255));
  fileLabel->Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent&) { model_->LEFileCompressionSubLabelClick(); });
  EditBinding& file = AddEdit(panel, m.LEFileCompression, 0, fileLabel);
  auto* fileRow = new wxBoxSizer(wxHORIZONTAL);
  fileRow->Add(file.field, 1, wxEXPAND | wxRESERVE_SPACE_EVEN_IF_HIDDEN);
  wxButton* select = AddButton(panel, m.BitBtnFileCompressionSelect);
  select->SetMinSize(wxSize(36, -1));
  fileRow->Add(select, 0, wxLEFT | wxRESERVE_SPACE_EVEN_IF_HIDDEN, 2);
  set->Add(fileLabel, 0, wxALIGN_CENTER_VERTICAL | wxRESERVE_SPACE_EVEN_IF_HIDDEN);
  set->Add(fileRow, 1, wxEXPAND);
  sizer->Add(set, 0, wxEXPAND | wxALL, 4);
  auto* go = new wxBitmapButton(panel, wxID_ANY, wxArtProvider::GetBitmap(wxART_GO_FORWARD, wxART_BUTTON));
  go->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { model_->BitBtnGo.Click(); });
  go->SetName("BitBtnGo");
  go->SetToolTip(ToWx(m.BitBtnGo.Hint()));
  widgets_[&m.BitBtnGo] = go;
  sizer->Add(go, 0, wxALIGN_RIGHT | wxALL, 4);
  panel->SetSizer(sizer);

  bases_->Bind(wxEVT_TREE_SEL_CHANGED, [this, alive = alive_](wxTreeEvent& event) {
    if (*alive) OnBaseSelected(event);
  });
  bases_->Bind(wxEVT_TREE_ITEM_ACTIVATED, [this](wxTreeEvent& event) {
    if (TreeNode* node = NodeOf(baseItems_, event.GetItem())) model_->TreeViewFavs.Select(node);
    model_->TreeViewFavs.DblClick();
  });
  bases_->Bind(wxEVT_TREE_ITEM_RIGHT_CLICK, [this](wxTreeEvent& event) {
    if (TreeNode* node = NodeOf(baseItems_, event.GetItem())) model_->TreeViewFavs.Select(node);
  });
  bases_->Bind(wxEVT_TREE_BEGIN_LABEL_EDIT, [this](wxTreeEvent& event) {
    if (model_->TreeViewFavs.ReadOnly() || NodeOf(baseItems_, event.GetItem()) == nullptr) {
      event.Veto();
      return;
    }
    editingBase_ = true;
  });
  // An edit still open when the frame goes ends while its children are destroyed.
  bases_->Bind(wxEVT_TREE_END_LABEL_EDIT, [this, alive = alive_](wxTreeEvent& event) {
    if (*alive) OnBaseEdited(event);
  });
  bases_->Bind(wxEVT_SET_FOCUS, [this, alive = alive_](wxFocusEvent& event) {
    if (*alive) model_->SetFocus(&model_->TreeViewFavs);
    event.Skip();
  });
  return panel;
}

wxWindow* ClientWindowView::BuildBottomPages(wxWindow* parent) {
  TFormClient& m = *model_;
  pages_ = new wxNotebook(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, "PageControlBottom");
  // The windows of hidden pages wait in a hidden holder: left inside the notebook, they would
  // take the clicks meant for the first page's tab.
  pageHolder_ = new wxPanel(this, wxID_ANY);
  pageHolder_->Hide();
  for (Page* page : m.PageControlBottom.PageList()) {
    // Each page is a plain panel around its controls: the notebook then asks no more height than
    // its tab row, whatever a page holds, and the bottom panel may be as low as the user wants.
    auto* window = new wxPanel(page->Visible() ? static_cast<wxWindow*>(pages_) : pageHolder_, wxID_ANY);
    window->SetName(ToWx(page->Name()));
    wxWindow* content = nullptr;
    if (page == &m.TabSheetMessages) {
      content = AddMemo(window, m.MemoInform);
    } else if (page == &m.TabSheetDownloads) {
      downloads_ = new ModelListCtrl(window, m.ListViewDownloads);
      downloads_->SetName("ListViewDownloads");
      downloads_->SetMinSize(kLeastScrolledSize);
      content = downloads_;
    } else if (page == &m.TabSheetQA) {
      auto* panel = new wxPanel(window, wxID_ANY);
      auto* sizer = new wxBoxSizer(wxHORIZONTAL);
      sizer->Add(AddMemo(panel, m.MemoPars), 1, wxEXPAND);
      sizer->Add(AddMemo(panel, m.MemoResult), 1, wxEXPAND);
      panel->SetSizer(sizer);
      content = panel;
    } else if (page == &m.TabSheetHtml) {
      content = AddMemo(window, m.MemoHtml);
    } else if (page == &m.TabSheetSetting) {
      content = BuildSettingsPage(window);
    } else if (page == &m.TabSheetAbout) {
      content = AddMemo(window, m.MemoAbout);
    }
    // The content fills its page, but never below the size its controls need: a page smaller
    // than that (a collapsed bottom panel, a narrow window) shows the top left of it.
    if (content != nullptr) FillKeepingLeastSize(window, content);
    pageWindows_.push_back({page, window});
  }
  pages_->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, [this](wxBookCtrlEvent& event) {
    if (refreshing_ || event.GetEventObject() != pages_) return;
    // The notebook tells its new page once the change is over.
    wxWeakRef<ClientWindowView> self(this);
    CallAfter([self] {
      if (!self) return;
      const int at = self->pages_->GetSelection();
      if (at >= 0 && at < static_cast<int>(self->shownPages_.size())) {
        self->model_->PageControlBottom.SetActivePage(self->shownPages_[static_cast<size_t>(at)]);
      }
    });
  });
  pages_->Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& event) { OnPageTabMouse(event, MouseButton::Left); });
  pages_->Bind(wxEVT_RIGHT_DOWN, [this](wxMouseEvent& event) { OnPageTabMouse(event, MouseButton::Right); });
  return pages_;
}

wxWindow* ClientWindowView::BuildSettingsPage(wxWindow* parent) {
  TFormClient& m = *model_;
  auto* page = new wxPanel(parent, wxID_ANY);  // TabSheetSetting
  // Three rows, so that all of it shows at the bottom panel's first height of 150, each narrow
  // enough to show whole in a window 800 wide: the interval with its note; the scaling factor with
  // the fetching of auxiliary files; the clearing of the client's data with its check box.
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  auto* rows = new wxFlexGridSizer(3, wxSize(6, 2));
  EditBinding& wait = AddEdit(page, m.EditIntervalWait, wxTE_PROCESS_ENTER);
  // The interval is taken once typed: a number on its way to a larger one is not cut to 3000.
  wait.commitOnLeave = true;
  rows->Add(wait.caption, 0, wxALIGN_CENTER_VERTICAL);
  rows->Add(wait.field, 0);
  rows->Add(new wxStaticText(page, wxID_ANY, "- with slow internet on the server side increase"), 0,
            wxALIGN_CENTER_VERTICAL);
  EditBinding& zoom = AddEdit(page, m.EditZoomFactor, 0);
  rows->Add(zoom.caption, 0, wxALIGN_CENTER_VERTICAL);
  rows->Add(zoom.field, 0);
  rows->Add(AddButton(page, m.ButtonUpdateFilesForCllient), 0, wxALIGN_CENTER_VERTICAL);
  sizer->Add(rows, 0, wxLEFT | wxRIGHT | wxTOP, 4);
  auto* clearing = new wxBoxSizer(wxHORIZONTAL);
  clearing->Add(AddButton(page, m.ButtonClearDataClient), 0, wxRIGHT, 8);
  clearing->Add(AddCheckBox(page, m.CBClearDataOnClose), 0, wxALIGN_CENTER_VERTICAL);
  sizer->Add(clearing, 0, wxLEFT | wxRIGHT | wxTOP, 4);
  page->SetSizer(sizer);
  return page;
}

wxButton* ClientWindowView::AddButton(wxWindow* parent, Button& model) {
  auto* made = new wxButton(parent, wxID_ANY, ToWx(model.Caption()), wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
  made->Bind(wxEVT_BUTTON, [&model](wxCommandEvent&) { model.Click(); });
  made->SetName(ToWx(model.Name()));
  widgets_[&model] = made;
  return made;
}

wxCheckBox* ClientWindowView::AddCheckBox(wxWindow* parent, CheckBox& model) {
  auto* box = new wxCheckBox(parent, wxID_ANY, ToWx(model.Caption()));
  box->Bind(wxEVT_CHECKBOX, [this, &model, box](wxCommandEvent&) {
    if (!refreshing_) model.SetChecked(box->GetValue());
  });
  box->SetName(ToWx(model.Name()));
  widgets_[&model] = box;
  return box;
}

ClientWindowView::EditBinding& ClientWindowView::AddEdit(wxWindow* parent, Edit& model, long style, wxWindow* caption,
                                                         bool tabStop) {
  auto binding = std::make_unique<EditBinding>();
  EditBinding* bound = binding.get();
  bound->model = &model;
  // A masked edit is a password box: the toolkit draws its text as bullets and never shows it.
  if (model.Masked()) style |= wxTE_PASSWORD;
  if (model.ReadOnly()) style |= wxTE_READONLY;
  bound->field = tabStop
                     ? new wxTextCtrl(parent, wxID_ANY, ToWx(model.Text()), wxDefaultPosition, wxDefaultSize, style)
                     : new NoTabStopText(parent, wxID_ANY, ToWx(model.Text()), wxDefaultPosition, wxDefaultSize, style);
  if (model.NumbersOnly()) {
    bound->field->SetValidator(wxTextValidator(wxFILTER_DIGITS));
    bound->field->SetMinSize(wxSize(90, -1));
  }
  bound->field->SetName(ToWx(model.Name()));
  bound->caption = caption;
  if (bound->caption == nullptr && !model.Caption().empty()) {
    bound->caption = new wxStaticText(parent, wxID_ANY, ToWx(model.Caption()));
  }
  const auto commit = [this, bound] {
    const AStr text = FromWx(bound->field->GetValue());
    if (text != bound->model->Text()) bound->model->SetText(text);
  };
  bound->field->Bind(wxEVT_TEXT, [this, bound, commit](wxCommandEvent&) {
    if (!refreshing_ && !bound->commitOnLeave) commit();
  });
  if ((style & wxTE_PROCESS_ENTER) != 0) {
    bound->field->Bind(wxEVT_TEXT_ENTER, [bound, commit](wxCommandEvent&) {
      if (bound->commitOnLeave) commit();
      bound->model->KeyDown(kKeyEnter);
    });
  }
  bound->field->Bind(wxEVT_KEY_DOWN, [bound](wxKeyEvent& event) {
    const int key = ModelKey(event.GetKeyCode());
    if (key != 0) {
      bound->model->KeyDown(key);
      if (key == kKeyUp || key == kKeyDown) return;  // the arrows step the number, not the caret
    }
    event.Skip();
  });
  bound->field->Bind(wxEVT_SET_FOCUS, [this, alive = alive_, bound](wxFocusEvent& event) {
    if (*alive) model_->SetFocus(bound->model);
    event.Skip();
  });
  // The field also loses the focus while the frame is being destroyed, after the model.
  bound->field->Bind(wxEVT_KILL_FOCUS, [alive = alive_, bound, commit](wxFocusEvent& event) {
    if (*alive && bound->commitOnLeave) commit();
    event.Skip();
  });
  edits_.push_back(std::move(binding));
  return *bound;
}

wxTextCtrl* ClientWindowView::AddMemo(wxWindow* parent, Memo& model) {
  auto* text = new wxTextCtrl(parent, wxID_ANY, ToWx(model.Text()), wxDefaultPosition, kLeastScrolledSize,
                              wxTE_MULTILINE | wxTE_READONLY | wxHSCROLL);
  text->SetName(ToWx(model.Name()));
  text->SetMinSize(kLeastScrolledSize);  // also when the bottom panel is collapsed
  widgets_[&model] = text;
  return text;
}

// ---- Keeping in step with the model ----

void ClientWindowView::ObserveModel() {
  const auto changed = [this](Control& control, ViewChange change) {
    if (change == ViewChange::Popup) {
      // The tab menu, filled by the model as it opens, drops at the pointer once this event is over.
      if (&control != &model_->PMTreeViewTabs) return;
      wxWeakRef<ClientWindowView> self(this);
      CallAfter([self] {
        if (!self) return;
        wxMenu menu;
        AppendModelMenu(&menu, self->model_->PMTreeViewTabs.Items());
        self->tabs_->PopupMenu(&menu);
      });
      return;
    }
    if (change != ViewChange::State || refreshing_ || refreshPosted_) return;
    refreshPosted_ = true;
    wxWeakRef<ClientWindowView> self(this);
    CallAfter([self] {
      if (self) self->ShowModel();
    });
  };
  for (const auto& control : model_->Controls()) control->SetObserver(changed);
  model_->SetObserver([this](Control& control, ViewChange change) {
    if (&control != model_) return;
    if (change == ViewChange::BringToFront) {
      Show();
      Raise();
      return;
    }
    if (change != ViewChange::State) return;
    if (!model_->Visible()) {
      if (IsShown()) Hide();
      return;
    }
    if (!IsShown()) Show();
    if (model_->State() == WindowState::Maximized && !IsMaximized()) Maximize();
    if (model_->State() == WindowState::Minimized && !IsIconized()) Iconize();
    ShowModel();
  });
}

TreeNode* ClientWindowView::NodeOf(const std::map<void*, TreeNode*>& byItem, const wxTreeItemId& item) const {
  if (!item.IsOk()) return nullptr;
  const auto found = byItem.find(item.GetID());
  return found == byItem.end() ? nullptr : found->second;
}

void ClientWindowView::ShowTree(wxTreeCtrl* tree, TreeView& model, std::map<void*, TreeNode*>& byItem,
                                std::vector<AStr>& shown) {
  // The nodes as they are drawn; the tree is made again only when one of them changed.
  std::vector<AStr> drawn;
  const std::vector<TreeNode*> nodes = model.AllNodes();
  for (TreeNode* node : nodes) {
    drawn.push_back(IntToAStr(static_cast<int64_t>(reinterpret_cast<uintptr_t>(node))) + u"|" +
                    IntToAStr(static_cast<int64_t>(reinterpret_cast<uintptr_t>(node->Parent()))) + u"|" +
                    IntToAStr(node->ImageIndex()) + u"|" + node->Caption());
  }
  if (drawn != shown) {
    tree->DeleteAllItems();
    byItem.clear();
    const wxTreeItemId root = tree->AddRoot("");
    std::map<const TreeNode*, wxTreeItemId> items;
    const int images = tree->GetImageList() != nullptr ? tree->GetImageList()->GetImageCount() : 0;
    for (TreeNode* node : nodes) {
      const wxTreeItemId parent = node->Parent() != nullptr ? items[node->Parent()] : root;
      const int image = node->ImageIndex() >= 0 && node->ImageIndex() < images ? node->ImageIndex() : -1;
      const wxTreeItemId item = tree->AppendItem(parent, ToWx(node->Caption()), image, image);
      items[node] = item;
      byItem[item.GetID()] = node;
    }
    tree->ExpandAll();
    shown = std::move(drawn);
  }
  wxTreeItemId wanted;
  for (const auto& [id, node] : byItem) {
    if (node == model.Selected()) wanted = wxTreeItemId(id);
  }
  if (wanted.IsOk()) {
    if (tree->GetSelection() != wanted) tree->SelectItem(wanted);
  } else if (tree->GetSelection().IsOk()) {
    tree->UnselectAll();
  }
}

void ClientWindowView::ShowTabImages() {
  // ImageListTabs: the pictures of the images folder, at the positions of the model's names.
  const StringList& names = model_->TabImageNames;
  const std::vector<AStr> wanted(names.begin(), names.end());
  if (wanted == shownImageNames_ && tabs_->GetImageList() != nullptr) return;
  auto* list = new wxImageList(kTabImageSize, kTabImageSize, true, static_cast<int>(wanted.size()));
  const AStr folder = JoinPath(model_->ProgramFolder, u"images");
  for (const AStr& name : wanted) list->Add(TabPicture(JoinPath(folder, name + u".jpg")));
  tabs_->AssignImageList(list);
  shownImageNames_ = wanted;
  shownTabs_.clear();  // the nodes take their pictures again
}

void ClientWindowView::ShowPages() {
  // The pages shown are the model's visible ones, in order; the model's active page is chosen.
  std::vector<Page*> visible;
  for (const PageWindow& entry : pageWindows_) {
    if (entry.page->Visible()) visible.push_back(entry.page);
  }
  if (visible != shownPages_) {
    while (pages_->GetPageCount() > 0) pages_->RemovePage(0);
    // GTK shows no page whose window is hidden: pages in the book are shown, the others hidden
    // and kept in the holder.
    for (const PageWindow& entry : pageWindows_) {
      wxWindow* parent = entry.page->Visible() ? static_cast<wxWindow*>(pages_) : pageHolder_;
      if (entry.window->GetParent() != parent) entry.window->Reparent(parent);
      entry.window->Show(entry.page->Visible());
      if (entry.page->Visible()) pages_->AddPage(entry.window, ToWx(entry.page->Caption()));
    }
    shownPages_ = visible;
  }
  for (size_t i = 0; i < shownPages_.size(); ++i) {
    if (pages_->GetPageText(i) != ToWx(shownPages_[i]->Caption())) pages_->SetPageText(i, ToWx(shownPages_[i]->Caption()));
    if (shownPages_[i] == model_->PageControlBottom.ActivePage() && pages_->GetSelection() != static_cast<int>(i)) {
      pages_->ChangeSelection(i);
    }
  }
}

void ClientWindowView::KeepLeastSizes() {
  // Each pane never smaller than its controls can be drawn at (the splitters keep their panes'
  // least sizes), and the window never smaller than its panes together: the toolkit is never asked
  // to squeeze a control below its least size.
  const int sash = bottomSplit_->GetSashSize();
  tabs_->SetMinSize(kLeastPaneSize);
  wxWindow* status = FindWindowByName("EditStatusRight", rightPanel_);
  const int statusHeight = status != nullptr ? status->GetBestSize().GetHeight() : 0;
  if (browser_->Web() != nullptr) browser_->Web()->SetMinSize(kLeastPaneSize);
  rightPanel_->SetMinSize(wxSize(kLeastPaneSize.GetWidth(), kLeastPaneSize.GetHeight() + statusHeight));
  const wxSize all(2 * kLeastPaneSize.GetWidth() + tabsSplit_->GetSashSize(), rightPanel_->GetMinHeight());
  tabsSplit_->SetMinSize(all);
  allPanel_->SetMinSize(all);
  basesPanel_->SetMinSize(basesPanel_->GetBestSize());
  wxSize middle = all;
  if (basesSplit_->IsSplit()) {
    middle.x += basesPanel_->GetMinWidth() + basesSplit_->GetSashSize();
    middle.y = std::max(middle.y, basesPanel_->GetMinHeight());
  }
  basesSplit_->SetMinSize(middle);
  // The notebook: its tab row and the frame around its page.
  const int pagesHeight = pages_->CalcSizeFromPage(wxSize(0, 0)).GetHeight() + kNotebookFrame;
  pages_->SetMinSize(wxSize(kLeastScrolledSize.GetWidth(), pagesHeight));
  const wxSize split(std::max(middle.x, pages_->GetMinWidth()), middle.y + sash + pagesHeight);
  bottomSplit_->SetMinSize(split);
  wxWindow* address = FindWindowByName("EditAddress", topPanel_);
  if (address != nullptr) address->SetMinSize(wxSize(kLeastAddressWidth, -1));
  const wxSize top = topPanel_->GetSizer()->GetMinSize();
  const wxSize least(std::max(top.GetWidth(), split.GetWidth()), top.GetHeight() + split.GetHeight());
  if (GetMinClientSize() == least) return;
  SetMinClientSize(least);
  // A window already smaller grows to it.
  const wxSize now = GetClientSize();
  if (IsShown() && (now.GetWidth() < least.GetWidth() || now.GetHeight() < least.GetHeight())) {
    SetClientSize(wxSize(std::max(now.GetWidth(), least.GetWidth()), std::max(now.GetHeight(), least.GetHeight())));
  }
}

void ClientWindowView::ShowLayout() {
  TFormClient& m = *model_;
  // The bases panel at the left of the tabs, while the model shows it.
  if (m.PanelBases.Visible() && !basesSplit_->IsSplit()) {
    basesPanel_->Show();
    // Never narrower than its fields and their captions need.
    const int width = std::max(m.PanelBases.Width() > 0 ? m.PanelBases.Width() : kBasesPanelWidth,
                               basesPanel_->GetBestSize().GetWidth());
    basesSplit_->SplitVertically(basesPanel_, allPanel_, width);
    KeepLeastSizes();
  } else if (!m.PanelBases.Visible() && basesSplit_->IsSplit()) {
    basesSplit_->Unsplit(basesPanel_);
    KeepLeastSizes();
  }
  favButton_->Show(m.PanelTopLeft.Visible() && m.BitBtnFav.Visible());
  FitBottomPanel();
}

void ClientWindowView::FitBottomPanel() {
  // The bottom panel at the model's height (it is collapsed and restored by the model), but never
  // more than half of the room below the top panel: a low window keeps at least half for the
  // page. The model keeps its height for when the window grows again.
  const int height = model_->PanelBottom.Height();
  const int room = bottomSplit_->GetClientSize().GetHeight() - bottomSplit_->GetSashSize();
  if (height <= 0 || room <= 0) return;
  const int shown = std::min(height, room / 2);
  if (shown == shownBottomHeight_ && bottomSplit_->GetSashPosition() == room - shown) return;
  shownBottomHeight_ = shown;
  bottomSplit_->SetSashPosition(room - shown);
}

bool ClientWindowView::Show(bool show) {
  // The first show puts the window at the bounds the settings file keeps (a hosted window reads
  // them after it is made).
  if (show && !placed_) {
    placed_ = true;
    const WindowBounds& bounds = model_->Bounds;
    if (bounds.maximized) {
      Maximize();
    } else if (bounds.width > 0 && bounds.height > 0) {
      PlaceWindow(*this, bounds);
    }
  }
  return wxFrame::Show(show);
}

void ClientWindowView::KeepLayout() {
  TFormClient& m = *model_;
  // What the settings file keeps: the bounds, the width of the bases panel and of the tabs tree.
  // Before its first show the window has no place of its own yet.
  if (!placed_) return;
  if (IsMaximized()) {
    m.Bounds.maximized = true;
  } else if (!IsIconized()) {
    const wxRect rect = GetRect();
    m.Bounds = WindowBounds{rect.x, rect.y, rect.width, rect.height, false};
  }
  if (basesSplit_->IsSplit()) m.PanelBases.SetSize(basesSplit_->GetSashPosition(), m.PanelBases.Height());
  if (tabsSplit_->IsSplit()) m.TreeViewTabs.SetSize(tabsSplit_->GetSashPosition(), m.TreeViewTabs.Height());
}

void ClientWindowView::ShowModel() {
  refreshPosted_ = false;
  refreshing_ = true;
  TFormClient& m = *model_;
  ShowTabImages();
  if (!editingBase_) ShowTree(bases_, m.TreeViewFavs, baseItems_, shownBases_);
  ShowTree(tabs_, m.TreeViewTabs, tabItems_, shownTabs_);
  for (const auto& bound : edits_) {
    const Edit& edit = *bound->model;
    // A field being typed into keeps its text until it is passed on.
    const bool typing = bound->commitOnLeave && bound->field->HasFocus();
    if (!typing && FromWx(bound->field->GetValue()) != edit.Text()) bound->field->ChangeValue(ToWx(edit.Text()));
    bound->field->Show(edit.Visible());
    bound->field->Enable(edit.Enabled());
    if (!edit.Hint().empty()) bound->field->SetToolTip(ToWx(edit.Hint()));
    if (bound->caption != nullptr) bound->caption->Show(edit.Visible());
  }
  for (const auto& [control, widget] : widgets_) {
    widget->Show(control->Visible());
    widget->Enable(control->Enabled());
    if (!control->Hint().empty()) widget->SetToolTip(ToWx(control->Hint()));
    if (auto* check = dynamic_cast<CheckBox*>(control)) {
      auto* box = static_cast<wxCheckBox*>(widget);
      if (box->GetValue() != check->Checked()) box->SetValue(check->Checked());
    } else if (auto* memo = dynamic_cast<Memo*>(control)) {
      auto* text = static_cast<wxTextCtrl*>(widget);
      const wxString wanted = ToWx(memo->Text());
      if (text->GetValue() != wanted) {
        text->ChangeValue(wanted);
        text->ShowPosition(text->GetLastPosition());
      }
    } else if (dynamic_cast<Button*>(control) != nullptr && !control->Caption().empty()) {
      if (auto* button = dynamic_cast<wxButton*>(widget); button != nullptr && dynamic_cast<wxBitmapButton*>(widget) == nullptr) {
        if (button->GetLabel() != ToWx(control->Caption())) button->SetLabel(ToWx(control->Caption()));
      }
    }
  }
  downloads_->ShowModel();
  downloads_->WidenColumnsToText();
  ShowPages();
  ShowLayout();
  if (tray_ != nullptr) tray_->ShowModel();
  if (GetTitle() != ToWx(m.Caption())) SetTitle(ToWx(m.Caption()));
  Layout();
  // Hidden panels are laid out when shown: at their first tiny size their scrolled controls
  // would get less room than their scroll bars need.
  if (basesPanel_->IsShown()) basesPanel_->Layout();
  for (const PageWindow& entry : pageWindows_) {
    if (entry.window->GetParent() != pages_) continue;
    for (wxWindow* content : entry.window->GetChildren()) content->Layout();
  }
  refreshing_ = false;
}

// ---- The user's acts ----

void ClientWindowView::OnTabSelected(wxTreeEvent& event) {
  if (refreshing_) return;
  TreeNode* node = NodeOf(tabItems_, event.GetItem());
  if (node == nullptr) return;
  if (!model_->TreeViewTabs.Select(node)) ShowModel();  // refused while a page loads
}

void ClientWindowView::OnBaseSelected(wxTreeEvent& event) {
  if (refreshing_) return;
  if (TreeNode* node = NodeOf(baseItems_, event.GetItem())) model_->TreeViewFavs.Select(node);
}

void ClientWindowView::OnBaseEdited(wxTreeEvent& event) {
  editingBase_ = false;
  TreeNode* node = NodeOf(baseItems_, event.GetItem());
  if (event.IsEditCancelled() || node == nullptr) return;
  // The model names the node (it may change the caption); the tree then shows the model's caption.
  model_->TreeViewFavs.EditCaption(node, FromWx(event.GetLabel()));
}

void ClientWindowView::OnPageTabMouse(wxMouseEvent& event, MouseButton button) {
  event.Skip();
  // Only a press on a page's tab counts; the model reads the tab row as the top of the control.
  const int at = pages_->HitTest(event.GetPosition());
  if (at < 0 || at >= static_cast<int>(shownPages_.size())) return;
  Page* page = shownPages_[static_cast<size_t>(at)];
  const int x = event.GetX();
  wxWeakRef<ClientWindowView> self(this);
  CallAfter([self, page, button, x] {
    if (!self) return;
    self->model_->PageControlBottom.SetActivePage(page);
    self->model_->PageControlBottom.MouseDown(button, x, 0);
  });
}

void ClientWindowView::OnClose(wxCloseEvent& event) {
  KeepLayout();
  const bool closed = model_->Close();
  // A window kept by its opener lives on hidden (the model hid it) until the opener frees it.
  if ((!closed || !owned_) && event.CanVeto()) {
    event.Veto();
    return;
  }
  Destroy();
}

}  // namespace kovra
