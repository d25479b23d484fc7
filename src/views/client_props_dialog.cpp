// The base properties dialog: wx controls laid out as the model's panels, the model's captions on
// them, and every button passed to the model, which decides whether the dialog closes.
#include "views/client_props_dialog.h"

#include <gtk/gtk.h>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "views/wx_desktop.h"
#include "views/wx_text.h"

// Last: the X headers define words (None, Bool, Status) that other headers use as names.
#include <gdk/gdkx.h>
#undef None
#undef Bool
#undef Status

namespace kovra {

namespace {

// The window a window manager frames the dialog's own window in (its ancestor just below the
// root); the dialog's own window when nothing frames it; 0 without an X display.
unsigned long ScreenFrameOf(wxWindow* dialog) {
  GtkWidget* widget = dialog->GetHandle();
  GdkWindow* own = widget != nullptr ? gtk_widget_get_window(widget) : nullptr;
  if (own == nullptr || !GDK_IS_X11_WINDOW(own)) return 0;
  Display* display = GDK_DISPLAY_XDISPLAY(gdk_window_get_display(own));
  ::Window window = gdk_x11_window_get_xid(own);
  for (;;) {
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, window, &root, &parent, &children, &count) == 0) return window;
    if (children != nullptr) XFree(children);
    if (parent == 0 || parent == root) return window;
    window = parent;
  }
}

// Waits, a second at most, until the X window is off the screen (unmapped or gone).
void AwaitOffScreen(unsigned long window) {
  GdkDisplay* gdk = gdk_display_get_default();
  if (window == 0 || gdk == nullptr || !GDK_IS_X11_DISPLAY(gdk)) return;
  Display* display = GDK_DISPLAY_XDISPLAY(gdk);
  for (int waited = 0; waited < 1000; waited += 5) {
    gdk_x11_display_error_trap_push(gdk);
    XWindowAttributes attributes{};
    const bool shown = XGetWindowAttributes(display, window, &attributes) != 0 && attributes.map_state == IsViewable;
    gdk_x11_display_error_trap_pop_ignored(gdk);
    if (!shown) return;
    g_usleep(5000);
  }
}

// One labelled edit of the base fields: the label at the left, the box stretching.
wxTextCtrl* AddLabelledEdit(wxWindow* parent, wxFlexGridSizer* grid, const Edit& edit, long style = 0) {
  grid->Add(new wxStaticText(parent, wxID_ANY, ToWx(edit.Caption())), 0, wxALIGN_CENTER_VERTICAL | wxALL, 4);
  auto* box = new wxTextCtrl(parent, wxID_ANY, ToWx(edit.Text()), wxDefaultPosition, wxDefaultSize, style);
  box->SetToolTip(ToWx(edit.Hint()));
  grid->Add(box, 1, wxEXPAND | wxALL, 4);
  return box;
}

}  // namespace

ClientPropsDialog::ClientPropsDialog(TFormClientProps& model)
    : wxDialog(nullptr, wxID_ANY, ToWx(model.Caption()), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      model_(model) {
  auto* outer = new wxBoxSizer(wxVERTICAL);

  auto* top = new wxBoxSizer(wxHORIZONTAL);
  heading_ = new wxStaticText(this, wxID_ANY, ToWx(model.PanelTop.Caption()));
  top->Add(heading_, 1, wxALIGN_CENTER_VERTICAL | wxALL, 6);
  ok_ = new wxButton(this, wxID_ANY, ToWx(model.BitBtnGo.Caption()));
  ok_->SetToolTip(ToWx(model.BitBtnGo.Hint()));
  cancel_ = new wxButton(this, wxID_ANY, ToWx(model.BitBtnCancel.Caption()));
  cancel_->SetToolTip(ToWx(model.BitBtnCancel.Hint()));
  top->Add(ok_, 0, wxALL, 4);
  top->Add(cancel_, 0, wxALL, 4);
  outer->Add(top, 0, wxEXPAND);

  bases_ = new wxPanel(this, wxID_ANY);
  auto* grid = new wxFlexGridSizer(2, wxSize(4, 2));
  grid->AddGrowableCol(1);
  caption_ = AddLabelledEdit(bases_, grid, model.LECaption);
  address_ = AddLabelledEdit(bases_, grid, model.LEAddress);
  login_ = AddLabelledEdit(bases_, grid, model.LELogin);
  grid->Add(new wxStaticText(bases_, wxID_ANY, ToWx(model.LEPwd.Caption())), 0, wxALIGN_CENTER_VERTICAL | wxALL, 4);
  auto* passwordRow = new wxBoxSizer(wxHORIZONTAL);
  password_ = new wxTextCtrl(bases_, wxID_ANY, ToWx(model.LEPwd.Text()), wxDefaultPosition, wxDefaultSize,
                             wxTE_PASSWORD);
  passwordShown_ = new wxTextCtrl(bases_, wxID_ANY, "");
  passwordShown_->Hide();
  showPassword_ = new wxCheckBox(bases_, wxID_ANY, ToWx(model.CBShowPwd.Caption()));
  passwordRow->Add(password_, 1, wxEXPAND);
  passwordRow->Add(passwordShown_, 1, wxEXPAND);
  passwordRow->Add(showPassword_, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 6);
  grid->Add(passwordRow, 1, wxEXPAND | wxALL, 4);
  grid->AddSpacer(0);
  compression_ = new wxCheckBox(bases_, wxID_ANY, ToWx(model.CBFileCompression.Caption()));
  grid->Add(compression_, 0, wxALL, 4);
  grid->Add(new wxStaticText(bases_, wxID_ANY, ToWx(model.LEFileCompression.Caption())), 0,
            wxALIGN_CENTER_VERTICAL | wxALL, 4);
  auto* fileRow = new wxBoxSizer(wxHORIZONTAL);
  keyFile_ = new wxTextCtrl(bases_, wxID_ANY, "");
  keyFile_->SetToolTip(ToWx(model.LEFileCompression.Hint()));
  keyFileSelect_ = new wxButton(bases_, wxID_ANY, ToWx(model.BitBtnFileCompressionSelect.Caption()),
                                wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
  fileRow->Add(keyFile_, 1, wxEXPAND);
  fileRow->Add(keyFileSelect_, 0, wxLEFT, 4);
  grid->Add(fileRow, 1, wxEXPAND | wxALL, 4);
  grid->AddSpacer(0);
  error_ = new wxStaticText(bases_, wxID_ANY, "");
  error_->SetForegroundColour(*wxRED);
  grid->Add(error_, 0, wxEXPAND | wxALL, 4);
  bases_->SetSizer(grid);
  outer->Add(bases_, 0, wxEXPAND | wxALL, 4);

  pars_ = new wxPanel(this, wxID_ANY);
  auto* parsSizer = new wxBoxSizer(wxVERTICAL);
  props_ = new wxTextCtrl(pars_, wxID_ANY, "", wxDefaultPosition, wxSize(-1, 110), wxTE_MULTILINE | wxTE_READONLY);
  parameters_ = new wxTextCtrl(pars_, wxID_ANY, "", wxDefaultPosition, wxSize(-1, 180), wxTE_MULTILINE | wxTE_READONLY);
  parsSizer->Add(props_, 0, wxEXPAND | wxALL, 2);
  parsSizer->Add(parameters_, 1, wxEXPAND | wxALL, 2);
  pars_->SetSizer(parsSizer);
  outer->Add(pars_, 1, wxEXPAND | wxALL, 4);
  SetSizer(outer);

  ok_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ClickModel(model_.BitBtnGo); });
  cancel_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ClickModel(model_.BitBtnCancel); });
  keyFileSelect_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ClickModel(model_.BitBtnFileCompressionSelect); });
  showPassword_->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
    StoreFields();
    model_.CBShowPwd.Click();
    ShowModel();
  });
  compression_->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
    StoreFields();
    model_.CBFileCompression.Click();
    ShowModel();
  });
  // The password typed in either box is the same text.
  password_->Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
    if (passwordShown_->GetValue() != password_->GetValue()) passwordShown_->ChangeValue(password_->GetValue());
  });
  passwordShown_->Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
    if (password_->GetValue() != passwordShown_->GetValue()) password_->ChangeValue(passwordShown_->GetValue());
  });
  // Esc is Cancellation, Enter OK.
  UseDialogKeys(*this, ok_, cancel_);
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) {
    model_.SetModalResult(DialogResult::Cancel);
    EndWithModelResult();
  });

  ShowModel();
  SetMinSize(wxSize(560, -1));
  Fit();
  // Never smaller than its fields need: the toolkit would squeeze them below their least size.
  SetMinSize(GetSize());
  CentreOnScreen();
}

void ClientPropsDialog::StoreFields() {
  model_.LECaption.SetText(FromWx(caption_->GetValue()));
  model_.LEAddress.SetText(FromWx(address_->GetValue()));
  model_.LELogin.SetText(FromWx(login_->GetValue()));
  model_.LEPwd.SetText(FromWx(password_->GetValue()));
  model_.LEFileCompression.SetText(FromWx(keyFile_->GetValue()));
}

void ClientPropsDialog::ShowModel() {
  SetTitle(ToWx(model_.Caption()));
  heading_->SetLabel(ToWx(model_.PanelTop.Caption()));
  ok_->Enable(model_.BitBtnGo.Enabled());
  cancel_->Enable(model_.BitBtnCancel.Enabled());
  bases_->Show(model_.PanelBasesSet.Visible());
  bases_->Enable(model_.PanelBasesSet.Enabled());
  pars_->Show(model_.PanelPars.Visible());
  const auto showText = [](wxTextCtrl* box, const AStr& text) {
    if (FromWx(box->GetValue()) != text) box->ChangeValue(ToWx(text));
  };
  showText(caption_, model_.LECaption.Text());
  showText(address_, model_.LEAddress.Text());
  showText(login_, model_.LELogin.Text());
  showText(password_, model_.LEPwd.Text());
  showText(passwordShown_, model_.LEPwd.Text());
  const bool masked = model_.LEPwd.Masked();
  password_->Show(masked);
  passwordShown_->Show(!masked);
  showPassword_->SetValue(model_.CBShowPwd.Checked());
  compression_->SetValue(model_.CBFileCompression.Checked());
  showText(keyFile_, model_.LEFileCompression.Text());
  keyFile_->Show(model_.LEFileCompression.Visible());
  error_->SetLabel(ToWx(model_.LabelError.Caption()));
  props_->ChangeValue(ToWx(model_.MemoProps.Text()));
  parameters_->ChangeValue(ToWx(model_.MemoPars.Text()));
  Layout();
}

void ClientPropsDialog::ClickModel(Button& button) {
  StoreFields();
  button.Click();
  ShowModel();
  EndWithModelResult();
}

void ClientPropsDialog::EndWithModelResult() {
  if (model_.ModalResult() == DialogResult::None || !IsModal()) return;
  screenFrame_ = ScreenFrameOf(this);
  EndModal(model_.ModalResult() == DialogResult::Ok ? wxID_OK : wxID_CANCEL);
}

DialogResult ClientPropsDialog::Run() {
  model_.Show();
  ShowModel();
  // The user starts in the first field, where Enter takes OK as from any other.
  if (model_.PanelBasesSet.Visible()) caption_->SetFocus();
  ShowModal();
  // The windows under the dialog draw the area it covered at once, not at some later change. A
  // window manager takes the frame it put around the dialog away only after the dialog is
  // hidden; drawn before that, a web view that draws composited would keep the dialog's picture
  // where the frame stood.
  Hide();
  AwaitOffScreen(screenFrame_);
  for (wxWindow* window : wxTopLevelWindows) {
    if (window == this || !window->IsShown()) continue;
    window->Refresh();
    window->Update();
  }
  model_.Hide();
  StoreFields();
  const DialogResult result = model_.ModalResult();
  return result == DialogResult::None ? DialogResult::Cancel : result;
}

}  // namespace kovra
