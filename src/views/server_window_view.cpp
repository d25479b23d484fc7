// The server window's frame: each control of the model is shown by a wx control placed on the
// page the layout table names, kept in step with the model after every change, and passes the
// user's acts back. The model does the work; this file only shows it.
#include "views/server_window_view.h"

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/cursor.h>
#include <wx/image.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/notifmsg.h>
#include <wx/panel.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/generic/stattextg.h>
#include <wx/settings.h>
#include <wx/statusbr.h>
#include <wx/taskbar.h>
#include <wx/textctrl.h>

#include "server/picture_fit.h"
#include "views/client_window_view.h"
#include "views/model_list_ctrl.h"
#include "views/model_menu.h"
#include "views/model_tray.h"
#include "views/wx_text.h"

namespace kovra {

namespace {

struct PageContent {
  const char16_t* page;
  std::vector<const char16_t*> controls;
};

// Where each control stands: the pages of the window and of the database page, top to bottom.
const std::vector<PageContent>& PageLayout() {
  static const std::vector<PageContent> layout = {
      {u"TabSheetMessages", {u"MemoInform"}},
      {u"TabSheetDebugLast", {u"ListViewQ", u"ListViewA", u"ListViewQ2", u"ListViewA2"}},
      {u"TabSheetDB",
       {u"CBTypeBase", u"EditNameConf", u"Label6", u"EditPathPublicDir", u"Label19", u"Edit1CPathSetting",
        u"Label1CPathSetting", u"ButtonRereadOnlyChanges", u"LabelLastReread", u"ButtonRereadAll", u"LabelAllReread",
        u"PageControlForDB"}},
      {u"TabSheetDirs", {u"ListViewDirs", u"SBDirsAdd", u"SBDirsDel", u"SBDirsOpen"}},
      {u"TabSheetConf", {u"Label1", u"EditPathCms", u"MemoCf", u"ButtonExampleSettingCf"}},
      {u"TabSheetCom",
       {u"Label27", u"Edit1CPathExe", u"SBSelPath1C", u"Label4", u"Edit1CPath", u"SBSelPath", u"Label20", u"Edit1CLogin",
        u"Edit1CPassword", u"CBShow1CPwd", u"Label18", u"Edit1CPathModules", u"Label1CPathModules",
        u"ButtonInitialFilling", u"ButtonTestConnect1C", u"ButtonConf", u"ButtonRegCom83", u"ButtonDumpConfigToFiles",
        u"CBAutDumpConfig"}},
      {u"TabSheetSAC", {u"LabelSACCount", u"ButtonOpenPathSAC", u"ButtonCreateIniSAC"}},
      {u"TabSheetSetPhp",
       {u"CBConnectPhp", u"EditPhpAddress", u"LabelPhpError", u"EditPhpPassword", u"CBShowPhpPwd", u"Label24",
        u"ButtonGoSite", u"ButtonGetPhpPwd", u"LabelGetPwd", u"ButtonClearOldConnnect", u"ButtonQRCode", u"ButtonNewID",
        u"ImageQRCode"}},
      {u"TabSheetUpdate", {u"PanelUpdateTop", u"ButtonUpdateCheck", u"ButtonUpdateEpfs", u"ListViewUpdateFiles"}},
      {u"TabSheetAdditionally",
       {u"CBAutoStart", u"CBInTray", u"CBOnlyLocal", u"CBDebug", u"CBDebug2", u"CBAutoUpdateModules", u"CBKeepStatistic",
        u"CBAdminOff", u"CBDebugOnSite", u"EditLoginDebugOnSite", u"EditTimerInterval", u"EditTimerIntervalWait",
        u"EditTimerStartInterval", u"EditTimerIntervalRereadModules", u"Label5", u"EditPfneCry", u"SBSelFileCry",
        u"LabelAboutFileCry", u"BBCreateFileCrypt", u"ButtonOpenFolderProgram"}},
      {u"TabSheetAbout", {u"Label13", u"ButtonUpdate", u"LabelUpdate"}},
  };
  return layout;
}

// A page's size in the window at its first size, before the page control sizes it.
const wxSize kFirstPageSize(800, 400);

const std::vector<const char16_t*> kTopControls = {u"PanelTop", u"ButtonShowDebug", u"ButtonClient", u"CBConnect",
                                                   u"LabelVersion", u"LabelProgramSite"};

// The colour a link label is drawn in; the toolkit's own text colour for Default.
wxColour ColourOf(LinkColour colour) {
  switch (colour) {
    case LinkColour::Navy:
      return wxColour(0, 0, 128);
    case LinkColour::Blue:
      return wxColour(0, 0, 255);
    case LinkColour::Default:
      break;
  }
  return wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT);
}

bool IsQuestionOrAnswerList(AStrView name) {
  return name == u"ListViewQ" || name == u"ListViewA" || name == u"ListViewQ2" || name == u"ListViewA2";
}

// The tray icon: its menu is made from the model's menu each time it opens.

}  // namespace

// A model control and the wx controls that show it.
struct ServerWindowView::Binding {
  Control* control = nullptr;
  wxWindow* widget = nullptr;   // the control itself
  wxWindow* plain = nullptr;    // a password edit's unmasked twin
  wxStaticText* caption = nullptr;  // an edit's label
  AStr shownPicture;            // the picture file an image shows
  int shownWidth = 0;
};

ServerWindowView::ServerWindowView(EventLoop& loop, ServerWindowOptions options)
    : wxFrame(nullptr, wxID_ANY, "Kovra", wxDefaultPosition, wxSize(860, 600)) {
  SetMinSize(wxSize(820, 485));
  model_ = std::make_unique<TFormKovra>(loop, std::move(options));
  auto* outer = new wxBoxSizer(wxVERTICAL);
  auto* top = new wxPanel(this, wxID_ANY);
  auto* topSizer = new wxBoxSizer(wxHORIZONTAL);
  BuildTop(top, topSizer);
  top->SetSizer(topSizer);
  outer->Add(top, 0, wxEXPAND);
  pages_ = new wxNotebook(this, wxID_ANY);
  for (Page* page : model_->Get<PageControl>(u"PageControl").PageList()) {
    pageWindows_[page] = BuildPage(pages_, page->Name());
  }
  outer->Add(pages_, 1, wxEXPAND);
  SetSizer(outer);
  status_ = CreateStatusBar(6);

  // "Client" opens the client window on the display; the model keeps it, this view frees its frame.
  model_->MakeClientWindow = [this](EventLoop& clientLoop, ClientWindowOptions&& clientOptions) {
    auto* client = new ClientWindowView(clientLoop, std::move(clientOptions));
    clientFrame_ = client;
    return client->HandOverModel();
  };
  model_->DropClientWindow = [this](TFormClient&) { FreeClientFrame(); };

  if (wxTaskBarIcon::IsAvailable()) {
    tray_ = new ModelTray(model_->Get<TrayIcon>(u"TrayIconServer"), [](const AStr& picture) {
      return picture == u"ImageTrayOn" ? wxART_TICK_MARK : wxART_INFORMATION;
    });
  } else {
    // Without a tray the window is never hidden to one.
    model_->Get<TrayIcon>(u"TrayIconServer").SetVisible(false);
  }
  pages_->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, [this](wxBookCtrlEvent& event) {
    if (refreshing_ || event.GetEventObject() != pages_) return;
    // The notebook tells its new page once the change is over.
    CallAfter([this] {
      const int at = pages_->GetSelection();
      if (at >= 0 && at < static_cast<int>(shownPages_.size())) {
        model_->Get<PageControl>(u"PageControl").SetActivePage(shownPages_[static_cast<size_t>(at)]);
      }
    });
  });
  Bind(wxEVT_ICONIZE, [this](wxIconizeEvent& event) {
    model_->SetState(event.IsIconized() ? WindowState::Minimized : WindowState::Normal);
  });
  Bind(wxEVT_ACTIVATE, [this](wxActivateEvent& event) {
    if (event.GetActive()) model_->FormActivate();
    event.Skip();
  });
  Bind(wxEVT_QUERY_END_SESSION, [this](wxCloseEvent&) { model_->EndSessionQuery(); });
  Bind(wxEVT_END_SESSION, [this](wxCloseEvent&) { model_->EndSessionQuery(); });
  Bind(wxEVT_CLOSE_WINDOW, &ServerWindowView::OnClose, this);
  ObserveModel();
  ShowModel();
  // The focus starts on the page control. Left to the toolkit, it went to the first control it
  // met on any page, shown or not (the directories list), and moved from there without the
  // window having known of it.
  pages_->SetFocus();
}

ServerWindowView::~ServerWindowView() {
  *alive_ = false;
  FreeClientFrame();
  model_->MakeClientWindow = nullptr;
  model_->DropClientWindow = nullptr;
  if (tray_ != nullptr) {
    tray_->RemoveIcon();
    delete tray_;
  }
  for (const auto& control : model_->Controls()) control->SetObserver(nullptr);
  model_->SetObserver(nullptr);
  model_.reset();
}

void ServerWindowView::BuildTop(wxWindow* parent, wxSizer* sizer) {
  for (const char16_t* name : kTopControls) AddControl(parent, sizer, name);
}

wxWindow* ServerWindowView::BuildPage(wxWindow* parent, AStrView pageName) {
  // Made at the size a page has in the window at its first size: laid out at the toolkit's
  // default size, its controls would get less room than they can be drawn in (and the toolkit
  // says so on standard error) before the page control gives the page its real size.
  auto* window = new wxScrolledWindow(parent, wxID_ANY, wxDefaultPosition, kFirstPageSize);
  window->SetScrollRate(0, 10);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  for (const PageContent& content : PageLayout()) {
    if (pageName != content.page) continue;
    for (const char16_t* name : content.controls) {
      if (AStrView(name) == u"PageControlForDB") {
        innerPages_ = new wxNotebook(window, wxID_ANY);
        for (Page* page : model_->Get<PageControl>(u"PageControlForDB").PageList()) {
          pageWindows_[page] = BuildPage(innerPages_, page->Name());
        }
        innerPages_->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, [this](wxBookCtrlEvent& event) {
          if (refreshing_ || event.GetEventObject() != innerPages_) return;
          CallAfter([this] {
            const int at = innerPages_->GetSelection();
            if (at >= 0 && at < static_cast<int>(shownInner_.size())) {
              model_->Get<PageControl>(u"PageControlForDB").SetActivePage(shownInner_[static_cast<size_t>(at)]);
            }
          });
        });
        sizer->Add(innerPages_, 1, wxEXPAND | wxALL, 4);
      } else {
        AddControl(window, sizer, name);
      }
    }
  }
  window->SetSizer(sizer);
  return window;
}

void ServerWindowView::AddControl(wxWindow* parent, wxSizer* sizer, AStrView name) {
  Control* control = model_->Find(name);
  if (control == nullptr) return;
  auto binding = std::make_unique<Binding>();
  binding->control = control;
  const int flags = wxLEFT | wxRIGHT | wxTOP;
  if (auto* edit = dynamic_cast<Edit*>(control)) {
    binding->caption = new wxStaticText(parent, wxID_ANY, ToWx(edit->Caption()));
    sizer->Add(binding->caption, 0, flags, 4);
    // GTK cannot unmask a password field: a masked and a plain field take turns.
    auto* masked = new wxTextCtrl(parent, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, wxTE_PASSWORD);
    auto* plain = new wxTextCtrl(parent, wxID_ANY);
    for (wxTextCtrl* field : {masked, plain}) {
      sizer->Add(field, 0, wxEXPAND | flags, 4);
      field->Bind(wxEVT_TEXT, [this, edit, field](wxCommandEvent&) {
        if (!refreshing_) edit->SetText(FromWx(field->GetValue()));
      });
      // The field also loses the focus while the frame is being destroyed, after the model.
      field->Bind(wxEVT_KILL_FOCUS, [alive = alive_, edit](wxFocusEvent& event) {
        if (*alive) edit->Exit();
        event.Skip();
      });
    }
    binding->widget = masked;
    binding->plain = plain;
    bindings_.push_back(std::move(binding));
    return;
  } else if (auto* check = dynamic_cast<CheckBox*>(control)) {
    auto* box = new wxCheckBox(parent, wxID_ANY, ToWx(check->Caption()));
    box->Bind(wxEVT_CHECKBOX, [check, box](wxCommandEvent&) { check->SetChecked(box->GetValue()); });
    binding->widget = box;
  } else if (auto* button = dynamic_cast<Button*>(control)) {
    auto* made = new wxButton(parent, wxID_ANY, ToWx(button->Caption()));
    made->Bind(wxEVT_BUTTON, [button](wxCommandEvent&) { button->Click(); });
    binding->widget = made;
  } else if (auto* label = dynamic_cast<Label*>(control)) {
    if (TFormKovra::IsLinkLabel(name)) {
      // A link label draws itself, so it hears the pointer come, go and press.
      auto* text = new wxGenericStaticText(parent, wxID_ANY, ToWx(label->Caption()));
      text->SetCursor(wxCursor(wxCURSOR_HAND));
      Binding* bound = binding.get();
      const AStr which(name);
      text->Bind(wxEVT_LEFT_DOWN, [label](wxMouseEvent&) { label->Click(); });
      const auto hover = [this, bound, which](bool over) {
        if (over) {
          model_->LabelProgramSiteMouseMove(which);
        } else {
          model_->LabelProgramSiteMouseLeave(which);
        }
        ShowBinding(*bound);
      };
      text->Bind(wxEVT_ENTER_WINDOW, [hover](wxMouseEvent& event) {
        hover(true);
        event.Skip();
      });
      text->Bind(wxEVT_MOTION, [hover](wxMouseEvent& event) {
        hover(true);
        event.Skip();
      });
      text->Bind(wxEVT_LEAVE_WINDOW, [hover](wxMouseEvent& event) {
        hover(false);
        event.Skip();
      });
      binding->widget = text;
    } else {
      binding->widget = new wxStaticText(parent, wxID_ANY, ToWx(label->Caption()));
    }
  } else if (dynamic_cast<Panel*>(control) != nullptr) {
    binding->widget = new wxStaticText(parent, wxID_ANY, ToWx(control->Caption()));
  } else if (auto* memo = dynamic_cast<Memo*>(control)) {
    long style = wxTE_MULTILINE | wxHSCROLL;
    if (memo->ReadOnly()) style |= wxTE_READONLY;
    auto* text = new wxTextCtrl(parent, wxID_ANY, "", wxDefaultPosition, wxSize(-1, 260), style);
    text->Bind(wxEVT_TEXT, [this, memo, text](wxCommandEvent&) {
      if (!refreshing_ && !memo->ReadOnly()) memo->SetText(FromWx(text->GetValue()));
    });
    if (name == u"MemoInform") {
      text->Bind(wxEVT_RIGHT_DOWN, [this](wxMouseEvent& event) {
        // A press on the body of the page never clears it: only the tab row's does.
        event.Skip();
      });
    }
    binding->widget = text;
  } else if (auto* combo = dynamic_cast<ComboBox*>(control)) {
    auto* choice = new wxChoice(parent, wxID_ANY);
    choice->Bind(wxEVT_CHOICE, [combo, choice](wxCommandEvent&) { combo->SetItemIndex(choice->GetSelection()); });
    binding->caption = new wxStaticText(parent, wxID_ANY, ToWx(combo->Caption()));
    sizer->Add(binding->caption, 0, flags, 4);
    binding->widget = choice;
  } else if (auto* list = dynamic_cast<ListView*>(control)) {
    auto* made = new ModelListCtrl(parent, *list);
    made->Bind(wxEVT_SIZE, [alive = alive_, list, made](wxSizeEvent& event) {
      const wxSize size = made->GetClientSize();
      if (*alive && size.GetWidth() != list->Width()) list->SetSize(size.GetWidth(), size.GetHeight());
      event.Skip();
    });
    if (IsQuestionOrAnswerList(name)) {
      const AStr which(name);
      made->Bind(wxEVT_CONTEXT_MENU, [this, which, made](wxContextMenuEvent&) {
        wxMenu menu;
        const int text = menu.Append(wxID_ANY, ToWx(model_->Get<Menu>(u"PMLists").Find(u"N1")->Caption()))->GetId();
        const int table = menu.Append(wxID_ANY, ToWx(model_->Get<Menu>(u"PMLists").Find(u"N2")->Caption()))->GetId();
        const int chosen = made->GetPopupMenuSelectionFromUser(menu);
        if (chosen == text) model_->N1Click(which);
        if (chosen == table) model_->N2Click(which);
      });
    }
    binding->widget = made;
  } else if (dynamic_cast<Image*>(control) != nullptr) {
    binding->widget = new wxStaticBitmap(parent, wxID_ANY, wxBitmap(1, 1), wxDefaultPosition, wxSize(200, 200));
  } else {
    return;
  }
  const bool grows = dynamic_cast<ListView*>(control) != nullptr || dynamic_cast<Memo*>(control) != nullptr;
  sizer->Add(binding->widget, grows ? 1 : 0, (grows ? wxEXPAND : 0) | flags, 4);
  bindings_.push_back(std::move(binding));
}

void ServerWindowView::ObserveModel() {
  const auto changed = [this](Control& control, ViewChange change) {
    if (change == ViewChange::Balloon) {
      const TrayIcon& tray = static_cast<TrayIcon&>(control);
      // The last balloon lives until the next one replaces it.
      balloon_ = std::make_unique<wxNotificationMessage>(ToWx(tray.BalloonTitle()), ToWx(tray.BalloonText()), this);
      balloon_->Show();
      return;
    }
    if (change == ViewChange::Popup) return;  // the tray's menu opens by itself
    if (refreshing_ || refreshPosted_) return;
    refreshPosted_ = true;
    wxWeakRef<ServerWindowView> self(this);
    CallAfter([self] {
      if (self) self->ShowModel();
    });
  };
  for (const auto& control : model_->Controls()) control->SetObserver(changed);
  model_->SetObserver([this](Control&, ViewChange change) {
    if (change == ViewChange::BringToFront) {
      Show();
      Raise();
      return;
    }
    if (!model_->Visible() && IsShown()) Hide();
    if (model_->Visible() && !IsShown()) Show();
  });
}

void ServerWindowView::ShowBinding(Binding& binding) {
  Control& control = *binding.control;
  wxWindow* widget = binding.widget;
  if (auto* edit = dynamic_cast<Edit*>(&control)) {
    auto* masked = static_cast<wxTextCtrl*>(binding.widget);
    auto* plain = static_cast<wxTextCtrl*>(binding.plain);
    const wxString text = ToWx(edit->Text());
    for (wxTextCtrl* field : {masked, plain}) {
      if (field->GetValue() != text) field->ChangeValue(text);
      field->SetEditable(!edit->ReadOnly());
      field->Enable(edit->Enabled());
      field->SetToolTip(ToWx(edit->Hint()));
    }
    masked->Show(edit->Visible() && edit->Masked());
    plain->Show(edit->Visible() && !edit->Masked());
    binding.caption->SetLabel(ToWx(edit->Caption()));
    // A link label that reads like the edit's caption stands for it (it opens the edit's folder).
    bool linked = false;
    for (const auto& other : bindings_) {
      const Control& label = *other->control;
      linked = linked || (TFormKovra::IsLinkLabel(label.Name()) && label.Caption() == edit->Caption());
    }
    binding.caption->Show(edit->Visible() && !edit->Caption().empty() && !linked);
    return;
  }
  widget->Show(control.Visible());
  widget->Enable(control.Enabled());
  if (!control.Hint().empty()) widget->SetToolTip(ToWx(control.Hint()));
  if (auto* check = dynamic_cast<CheckBox*>(&control)) {
    auto* box = static_cast<wxCheckBox*>(widget);
    box->SetLabel(ToWx(check->Caption()));
    if (box->GetValue() != check->Checked()) box->SetValue(check->Checked());
  } else if (dynamic_cast<Button*>(&control) != nullptr) {
    static_cast<wxButton*>(widget)->SetLabel(ToWx(control.Caption()));
  } else if (auto* generic = dynamic_cast<wxGenericStaticText*>(widget)) {
    if (generic->GetLabel() != ToWx(control.Caption())) generic->SetLabel(ToWx(control.Caption()));
    const wxColour colour = ColourOf(model_->LinkColourOf(control.Name()));
    if (generic->GetForegroundColour() != colour) {
      generic->SetForegroundColour(colour);
      generic->Refresh();
    }
  } else if (dynamic_cast<Label*>(&control) != nullptr || dynamic_cast<Panel*>(&control) != nullptr) {
    static_cast<wxStaticText*>(widget)->SetLabel(ToWx(control.Caption()));
    if (control.Name() == u"LabelPhpError") widget->SetForegroundColour(*wxRED);
  } else if (auto* memo = dynamic_cast<Memo*>(&control)) {
    const wxString text = ToWx(memo->Text());
    auto* field = static_cast<wxTextCtrl*>(widget);
    if (field->GetValue() != text) field->ChangeValue(text);
  } else if (auto* combo = dynamic_cast<ComboBox*>(&control)) {
    auto* choice = static_cast<wxChoice*>(widget);
    if (choice->GetCount() != combo->Items().size()) {
      choice->Clear();
      for (const AStr& item : combo->Items()) choice->Append(ToWx(item));
    }
    choice->SetSelection(combo->ItemIndex());
    binding.caption->Show(combo->Visible());
  } else if (dynamic_cast<ListView*>(&control) != nullptr) {
    static_cast<ModelListCtrl*>(widget)->ShowModel();
  } else if (auto* image = dynamic_cast<Image*>(&control)) {
    if (image->PictureFile() != binding.shownPicture || image->PictureWidth() != binding.shownWidth) {
      binding.shownPicture = image->PictureFile();
      binding.shownWidth = image->PictureWidth();
      const PictureKind kind = PictureKindOfFile(image->PictureFile());
      wxImage picture;
      const bool loaded = kind != PictureKind::None &&
                          picture.LoadFile(ToWx(image->PictureFile()),
                                           kind == PictureKind::Png ? wxBITMAP_TYPE_PNG : wxBITMAP_TYPE_JPEG);
      if (loaded) {
        const PictureSize size =
            FitPicture(image->PictureWidth(), image->PictureHeight(), picture.GetWidth(), picture.GetHeight());
        picture.Rescale(std::max(1, size.width), std::max(1, size.height), wxIMAGE_QUALITY_HIGH);
        static_cast<wxStaticBitmap*>(widget)->SetBitmap(wxBitmap(picture));
      }
    }
  }
}

void ServerWindowView::ShowModel() {
  refreshPosted_ = false;
  refreshing_ = true;
  for (const auto& binding : bindings_) ShowBinding(*binding);

  // The pages shown are the model's visible ones, in order; the model's active page is chosen.
  const auto showPages = [this](wxNotebook* book, PageControl& model, std::vector<Page*>& shown) {
    std::vector<Page*> visible;
    for (Page* page : model.PageList()) {
      if (page->Visible()) visible.push_back(page);
    }
    bool same = visible.size() == shown.size();
    for (size_t i = 0; same && i < visible.size(); ++i) same = visible[i] == shown[i];
    if (!same) {
      while (book->GetPageCount() > 0) book->RemovePage(0);
      // GTK shows no page whose window is hidden: pages in the book are shown, the others hidden.
      for (Page* page : model.PageList()) pageWindows_[page]->Show(page->Visible());
      for (Page* page : visible) {
        pageWindows_[page]->Show();
        book->AddPage(pageWindows_[page], ToWx(page->Caption()));
      }
      shown = visible;
    }
    for (size_t i = 0; i < shown.size(); ++i) book->SetPageText(i, ToWx(shown[i]->Caption()));
    for (size_t i = 0; i < shown.size(); ++i) {
      if (shown[i] == model.ActivePage() && book->GetSelection() != static_cast<int>(i)) book->ChangeSelection(i);
    }
  };
  showPages(pages_, model_->Get<PageControl>(u"PageControl"), shownPages_);
  if (innerPages_ != nullptr) showPages(innerPages_, model_->Get<PageControl>(u"PageControlForDB"), shownInner_);

  const StatusBar& bar = model_->Get<StatusBar>(u"StatusBar");
  for (int i = 0; i < 6; ++i) status_->SetStatusText(ToWx(bar.PanelText(i)), i);
  SetTitle(ToWx(model_->Caption()));
  if (tray_ != nullptr) tray_->ShowModel();
  // A page scrolls to show what does not fit: its controls keep at least their own size.
  for (const auto& [page, window] : pageWindows_) {
    window->FitInside();
    window->Layout();
  }
  Layout();
  refreshing_ = false;
}

void ServerWindowView::FreeClientFrame() {
  // Freed at once, not at the next idle time: the client window's model and its browser go right
  // after, and the frame's web view must not outlive them.
  if (wxFrame* frame = clientFrame_.get()) delete frame;
}

void ServerWindowView::OnClose(wxCloseEvent& event) {
  if (!model_->Close() && event.CanVeto()) {
    event.Veto();
    return;
  }
  if (OnClosed) OnClosed();
  Destroy();
}

}  // namespace kovra
