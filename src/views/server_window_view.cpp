// The server window's frame: each control of the model is shown by a wx control placed on the
// page the layout table names, kept in step with the model after every change, and passes the
// user's acts back. The model does the work; this file only shows it.
#include "views/server_window_view.h"

#include <algorithm>

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/cursor.h>
#include <wx/display.h>
#include <wx/gbsizer.h>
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
#include <wx/wrapsizer.h>

#include "views/wx_desktop.h"
#include "server/picture_fit.h"
#include "views/client_window_view.h"
#include "views/model_list_ctrl.h"
#include "views/model_menu.h"
#include "views/model_tray.h"
#include "views/wx_text.h"

namespace kovra {

// A line of a page: its controls side by side. A line that begins with a captioned edit or list
// box, or with a link label standing for the caption of the edit after it, puts that caption in
// the page's first column and the rest in the second; a line that begins with kUnderField leaves
// the first column empty (a note under the field above it); any other line spans both columns.
struct ServerWindowView::PageLine {
  std::vector<const char16_t*> controls;
};

namespace {

// The size of a first start, made smaller where the screen's work area is smaller.
const wxSize kFirstSize(860, 600);
// The least size the window allows: room for its top line, the page tabs and some lines of a
// page, which scrolls the rest. A screen of 640 x 480 holds it with its window manager's frame.
const wxSize kLeastSize(600, 420);
// The room between controls and around a page.
constexpr int kGap = 4;
// Pixels a page scrolls by one step.
constexpr int kScrollStep = 10;
// The least size of the database page's inner pages: their tabs and a few lines.
const wxSize kLeastInnerPages(-1, 170);
// An edit is never narrower, a list or memo never smaller: they give up room before the
// controls around them do.
constexpr int kLeastFieldWidth = 80;
const wxSize kLeastGrowing(120, 60);

struct PageContent {
  const char16_t* page;
  std::vector<ServerWindowView::PageLine> lines;
};

constexpr char16_t kUnderField[] = u"";

// Where each control stands: the pages of the window and of the database page, line by line.
const std::vector<PageContent>& PageLayout() {
  static const std::vector<PageContent> layout = {
      {u"TabSheetMessages", {{{u"MemoInform"}}}},
      {u"TabSheetDebugLast", {{{u"ListViewQ", u"ListViewA"}}, {{u"ListViewQ2", u"ListViewA2"}}}},
      {u"TabSheetDB",
       {{{u"CBTypeBase"}},
        {{u"EditNameConf"}},
        {{u"Label6", u"EditPathPublicDir"}},
        {{u"Label19", u"Edit1CPathSetting"}},
        {{kUnderField, u"Label1CPathSetting"}},
        {{u"ButtonRereadOnlyChanges", u"LabelLastReread"}},
        {{u"ButtonRereadAll", u"LabelAllReread"}},
        {{u"PageControlForDB"}}}},
      {u"TabSheetDirs", {{{u"ListViewDirs"}}, {{u"SBDirsAdd", u"SBDirsDel", u"SBDirsOpen"}}}},
      {u"TabSheetConf", {{{u"Label1", u"EditPathCms"}}, {{u"MemoCf"}}, {{u"ButtonExampleSettingCf"}}}},
      {u"TabSheetCom",
       {{{u"Label27", u"Edit1CPathExe", u"SBSelPath1C"}},
        {{u"Label4", u"Edit1CPath", u"SBSelPath"}},
        {{kUnderField, u"Label20"}},
        {{u"Edit1CLogin"}},
        {{u"Edit1CPassword", u"CBShow1CPwd"}},
        {{u"Label18", u"Edit1CPathModules"}},
        {{kUnderField, u"Label1CPathModules"}},
        {{u"ButtonInitialFilling", u"ButtonTestConnect1C", u"ButtonConf"}},
        {{u"ButtonRegCom83", u"ButtonDumpConfigToFiles", u"CBAutDumpConfig"}}}},
      {u"TabSheetSAC", {{{u"LabelSACCount"}}, {{u"ButtonOpenPathSAC", u"ButtonCreateIniSAC"}}}},
      {u"TabSheetSetPhp",
       {{{u"CBConnectPhp"}},
        {{u"EditPhpAddress"}},
        {{kUnderField, u"LabelPhpError"}},
        {{u"EditPhpPassword", u"CBShowPhpPwd"}},
        {{kUnderField, u"Label24"}},
        {{u"ButtonGoSite", u"ButtonGetPhpPwd"}},
        {{u"LabelGetPwd"}},
        {{u"ButtonClearOldConnnect", u"ButtonQRCode", u"ButtonNewID"}},
        {{u"ImageQRCode"}}}},
      {u"TabSheetUpdate",
       {{{u"PanelUpdateTop"}}, {{u"ButtonUpdateCheck", u"ButtonUpdateEpfs"}}, {{u"ListViewUpdateFiles"}}}},
      {u"TabSheetAdditionally",
       {{{u"CBAutoStart"}},
        {{u"CBInTray"}},
        {{u"CBOnlyLocal"}},
        {{u"CBDebug"}},
        {{u"CBDebug2"}},
        {{u"CBAutoUpdateModules"}},
        {{u"CBKeepStatistic"}},
        {{u"CBAdminOff"}},
        {{u"CBDebugOnSite", u"EditLoginDebugOnSite"}},
        {{u"EditTimerInterval"}},
        {{u"EditTimerIntervalWait"}},
        {{u"EditTimerStartInterval"}},
        {{u"EditTimerIntervalRereadModules"}},
        {{u"Label5", u"EditPfneCry", u"SBSelFileCry"}},
        {{kUnderField, u"LabelAboutFileCry"}},
        {{u"BBCreateFileCrypt", u"ButtonOpenFolderProgram"}}}},
      {u"TabSheetAbout", {{{u"Label13"}}, {{u"ButtonUpdate"}}, {{u"LabelUpdate"}}}},
  };
  return layout;
}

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
    : wxFrame(nullptr, wxID_ANY, "Kovra", wxDefaultPosition, kFirstSize) {
  // The saved place is checked against the screens there are: a window saved further right
  // than the first screen reaches (on a wider desktop) keeps its place.
  int screensRight = 0;
  for (unsigned i = 0; i < wxDisplay::GetCount(); ++i) {
    screensRight = std::max(screensRight, wxDisplay(i).GetGeometry().GetRight() + 1);
  }
  if (screensRight > 0) ScreenWidth = screensRight;
  model_ = std::make_unique<TFormKovra>(loop, std::move(options));
  auto* outer = new wxBoxSizer(wxVERTICAL);
  auto* top = new wxPanel(this, wxID_ANY);
  // The top line's controls go on to a second line where the window is too narrow for them.
  auto* topSizer = new wxWrapSizer(wxHORIZONTAL);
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
  // The window's least size: the top line wraps and the pages scroll, so it holds them all.
  SetMinSize(kLeastSize);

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
  FollowPageChanges(pages_, u"PageControl", shownPages_);
  Bind(wxEVT_ICONIZE, [this](wxIconizeEvent& event) {
    model_->SetState(event.IsIconized() ? WindowState::Minimized : WindowState::Normal);
  });
  Bind(wxEVT_MAXIMIZE, [this](wxMaximizeEvent& event) {
    model_->SetState(WindowState::Maximized);
    event.Skip();
  });
  Bind(wxEVT_MOVE, [alive = alive_, this](wxMoveEvent& event) {
    if (*alive) KeepBounds();
    event.Skip();
  });
  Bind(wxEVT_SIZE, [alive = alive_, this](wxSizeEvent& event) {
    if (*alive) KeepBounds();
    event.Skip();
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
  PlaceOnScreen();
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

wxWindow* ServerWindowView::WidgetOf(AStrView name) const {
  for (const auto& binding : bindings_) {
    if (binding->control->Name() != name) continue;
    const auto* edit = dynamic_cast<const Edit*>(binding->control);
    return edit != nullptr && !edit->Masked() ? binding->plain : binding->widget;
  }
  return nullptr;
}

void ServerWindowView::PlaceOnScreen() {
  TFormKovra& model = *model_;
  // The saved bounds, or on a first start the first size where the window manager puts it.
  WindowBounds wanted = model.Bounds;
  const bool saved = model.BoundsFromSettings && !model.Bounds.maximized;
  if (!saved) {
    wanted.width = kFirstSize.GetWidth();
    wanted.height = kFirstSize.GetHeight();
  }
  PlaceWindow(*this, wanted, saved);
  if (model.Bounds.maximized) {
    model_->SetState(WindowState::Maximized);
    Maximize();
  }
}

void ServerWindowView::KeepBounds() {
  // Only the place and size of a normal window are kept: a minimised or maximised one comes
  // back to them.
  if (!IsShown() || IsIconized()) return;
  if (IsMaximized()) {
    model_->SetState(WindowState::Maximized);
    return;
  }
  if (model_->State() == WindowState::Maximized) model_->SetState(WindowState::Normal);
  const wxRect rect = GetRect();
  model_->SetFormBounds(rect.GetX(), rect.GetY(), rect.GetWidth(), rect.GetHeight());
}

void ServerWindowView::BuildTop(wxWindow* parent, wxSizer* sizer) {
  for (const char16_t* name : kTopControls) {
    Binding* binding = MakeBinding(parent, name);
    if (binding == nullptr) continue;
    sizer->Add(binding->widget, 0, wxALIGN_CENTER_VERTICAL | wxALL, kGap);
  }
}

// A page scrolls both ways what does not fit, so its controls always get the room they need to
// be drawn in (squeezed below it, the toolkit warns on standard error and cuts them). It scrolls
// one panel that holds the controls: the toolkit, scrolling a window, moves each child of it and
// warns of every hidden one (a page has hidden controls), but this child is never hidden.
class ServerWindowView::ScrolledPage : public wxScrolledWindow {
 public:
  explicit ScrolledPage(wxWindow* parent) : wxScrolledWindow(parent, wxID_ANY) {
    SetScrollRate(kScrollStep, kScrollStep);
    content_ = new wxPanel(this, wxID_ANY);
    auto* holder = new wxBoxSizer(wxVERTICAL);
    holder->Add(content_, 1, wxEXPAND);
    SetSizer(holder);
    Bind(wxEVT_CHILD_FOCUS, &ScrolledPage::OnChildFocus, this);
  }
  wxPanel* Content() const { return content_; }
  // Scrolls over the controls as they are shown now.
  void Refit() {
    content_->InvalidateBestSize();
    FitInside();
    Layout();
  }

 protected:
  // The toolkit would bring the panel into view, not the control in it.
  bool ShouldScrollToChildOnFocus(wxWindow*) override { return false; }

 private:
  // A control that gets the keyboard focus is scrolled into view, the least way.
  void OnChildFocus(wxChildFocusEvent& event) {
    event.Skip();  // a page around this one brings it into its view too
    wxWindow* focused = wxWindow::FindFocus();
    if (focused == nullptr || !content_->IsDescendant(focused)) return;
    const wxSize view = GetClientSize();
    const wxRect rect(ScreenToClient(focused->GetScreenPosition()), focused->GetSize());
    const auto shift = [](int from, int to, int room) {
      if (to > room) return to - room > from ? from : to - room;  // past the end: its start stays in view
      return from < 0 ? from : 0;
    };
    const int dx = shift(rect.GetLeft(), rect.GetRight() + 1, view.GetWidth());
    const int dy = shift(rect.GetTop(), rect.GetBottom() + 1, view.GetHeight());
    if (dx == 0 && dy == 0) return;
    const wxPoint start = GetViewStart();
    const auto steps = [](int pixels) {
      return pixels >= 0 ? (pixels + kScrollStep - 1) / kScrollStep : -((-pixels + kScrollStep - 1) / kScrollStep);
    };
    Scroll(start.x + steps(dx), start.y + steps(dy));
  }

  wxPanel* content_ = nullptr;
};

ServerWindowView::ScrolledPage* ServerWindowView::BuildPage(wxWindow* parent, AStrView pageName) {
  auto* page = new ScrolledPage(parent);
  wxPanel* content = page->Content();
  auto* grid = new wxGridBagSizer(kGap, kGap);
  grid->SetEmptyCellSize(wxSize(0, 0));  // a line whose controls are all hidden takes no room
  int line = 0;
  for (const PageContent& layout : PageLayout()) {
    if (pageName != layout.page) continue;
    for (const PageLine& pageLine : layout.lines) {
      if (PlaceLine(content, grid, line, pageLine)) grid->AddGrowableRow(static_cast<size_t>(line));
      ++line;
    }
  }
  grid->AddGrowableCol(1);
  auto* border = new wxBoxSizer(wxVERTICAL);
  border->Add(grid, 1, wxEXPAND | wxALL, kGap);
  content->SetSizer(border);
  return page;
}

wxWindow* ServerWindowView::BuildInnerPages(wxWindow* parent) {
  innerPages_ = new wxNotebook(parent, wxID_ANY);
  for (Page* page : model_->Get<PageControl>(u"PageControlForDB").PageList()) {
    pageWindows_[page] = BuildPage(innerPages_, page->Name());
  }
  innerPages_->SetMinSize(kLeastInnerPages);
  FollowPageChanges(innerPages_, u"PageControlForDB", shownInner_);
  return innerPages_;
}

void ServerWindowView::FollowPageChanges(wxNotebook* book, const char16_t* control, const std::vector<Page*>& shown) {
  book->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, [this, book, control, &shown](wxBookCtrlEvent& event) {
    if (refreshing_ || event.GetEventObject() != book) return;
    // The notebook tells its new page once the change is over.
    CallAfter([this, book, control, &shown] {
      const int at = book->GetSelection();
      if (at >= 0 && at < static_cast<int>(shown.size())) {
        model_->Get<PageControl>(control).SetActivePage(shown[static_cast<size_t>(at)]);
      }
    });
  });
}

bool ServerWindowView::PlaceLine(wxWindow* parent, wxGridBagSizer* grid, int line, const PageLine& pageLine) {
  const std::vector<const char16_t*>& names = pageLine.controls;
  size_t next = 0;
  // The first column: a link label that stands for the caption of the edit after it, an edit's
  // or list box's own caption, or nothing under a field.
  wxWindow* caption = nullptr;
  bool captioned = false;
  bool linkCaption = false;
  if (AStrView(names[0]) == kUnderField) {
    captioned = true;
    next = 1;
  } else if (TFormKovra::IsLinkLabel(names[0]) && names.size() > 1 && dynamic_cast<Edit*>(model_->Find(names[1]))) {
    Binding* link = MakeBinding(parent, names[0]);
    caption = link != nullptr ? link->widget : nullptr;
    linkCaption = true;
    captioned = true;
    next = 1;
  } else if (Control* first = model_->Find(names[0]);
             first != nullptr && !first->Caption().empty() &&
             (dynamic_cast<Edit*>(first) != nullptr || dynamic_cast<ComboBox*>(first) != nullptr)) {
    captioned = true;
  }
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  bool grows = false;
  for (size_t i = next; i < names.size(); ++i) {
    wxWindow* made = nullptr;
    Binding* binding = nullptr;
    if (AStrView(names[i]) == u"PageControlForDB") {
      made = BuildInnerPages(parent);
    } else {
      binding = MakeBinding(parent, names[i], !(linkCaption && i == next));
      if (binding == nullptr) continue;
      made = binding->widget;
    }
    Control* control = model_->Find(names[i]);
    const bool growing = made == innerPages_ || dynamic_cast<ListView*>(control) != nullptr ||
                         dynamic_cast<Memo*>(control) != nullptr;
    const bool field = dynamic_cast<Edit*>(control) != nullptr;
    grows = grows || growing;
    if (binding != nullptr && binding->caption != nullptr) {
      // The caption of the line's first control stands in the first column; another one's before it.
      if (i == 0 && captioned) {
        caption = binding->caption;
      } else {
        row->Add(binding->caption, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, kGap);
      }
    }
    if (i > next) row->AddSpacer(kGap);
    row->Add(made, growing || field ? 1 : 0, growing ? static_cast<int>(wxEXPAND) : static_cast<int>(wxALIGN_CENTER_VERTICAL));
    if (binding != nullptr && binding->plain != nullptr) {
      row->Add(binding->plain, 1, wxALIGN_CENTER_VERTICAL);
    }
  }
  const int flags = grows ? wxEXPAND : (wxEXPAND | wxALIGN_CENTER_VERTICAL);
  if (captioned) {
    if (caption != nullptr) grid->Add(caption, wxGBPosition(line, 0), wxDefaultSpan, wxALIGN_CENTER_VERTICAL);
    grid->Add(row, wxGBPosition(line, 1), wxDefaultSpan, flags);
  } else {
    grid->Add(row, wxGBPosition(line, 0), wxGBSpan(1, 2), flags);
  }
  return grows;
}

ServerWindowView::Binding* ServerWindowView::MakeBinding(wxWindow* parent, AStrView name, bool captioned) {
  Control* control = model_->Find(name);
  if (control == nullptr) return nullptr;
  auto binding = std::make_unique<Binding>();
  binding->control = control;
  if (auto* edit = dynamic_cast<Edit*>(control)) {
    if (captioned && !edit->Caption().empty()) {
      binding->caption = new wxStaticText(parent, wxID_ANY, ToWx(edit->Caption()));
    }
    // GTK cannot unmask a password field: a masked and a plain field take turns.
    auto* masked = new wxTextCtrl(parent, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, wxTE_PASSWORD);
    auto* plain = new wxTextCtrl(parent, wxID_ANY);
    for (wxTextCtrl* field : {masked, plain}) {
      field->SetMinSize(wxSize(kLeastFieldWidth, -1));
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
    auto* text = new wxTextCtrl(parent, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, style);
    text->SetMinSize(kLeastGrowing);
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
    binding->widget = choice;
  } else if (auto* list = dynamic_cast<ListView*>(control)) {
    auto* made = new ModelListCtrl(parent, *list);
    made->SetMinSize(kLeastGrowing);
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
    return nullptr;
  }
  bindings_.push_back(std::move(binding));
  return bindings_.back().get();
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
      if (IsIconized()) Iconize(false);
      Raise();
      return;
    }
    switch (model_->State()) {
      case WindowState::Minimized:
        if (!IsIconized()) Iconize(true);
        break;
      case WindowState::Maximized:
        if (!IsMaximized()) Maximize(true);
        break;
      case WindowState::Normal:
        if (IsIconized()) Iconize(false);
        break;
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
      if (field->GetValue() != text) {
        // The caret stays where it was (the toolkit would put it at the start).
        const long caret = field->GetInsertionPoint();
        field->ChangeValue(text);
        field->SetInsertionPoint(std::min(caret, field->GetLastPosition()));
      }
      field->SetEditable(!edit->ReadOnly());
      field->Enable(edit->Enabled());
      field->SetToolTip(ToWx(edit->Hint()));
    }
    masked->Show(edit->Visible() && edit->Masked());
    plain->Show(edit->Visible() && !edit->Masked());
    if (binding.caption != nullptr) {
      binding.caption->SetLabel(ToWx(edit->Caption()));
      binding.caption->Show(edit->Visible());
    }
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
  for (const auto& [page, window] : pageWindows_) window->Refit();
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
