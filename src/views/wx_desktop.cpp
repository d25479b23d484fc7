// wxWidgets dialogs, clipboard and screen behind the desktop interface, and the placing of windows.
#include "views/wx_desktop.h"

#include <gtk/gtk.h>

#include <algorithm>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/clipbrd.h>
#include <wx/dcscreen.h>
#include <wx/dirdlg.h>
#include <wx/display.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/textctrl.h>
#include <wx/textdlg.h>
#include <wx/toplevel.h>
#include <wx/weakref.h>

#include "client/form_client_props.h"
#include "platform/window_placement.h"
#include "server/form_management.h"
#include "views/client_props_dialog.h"
#include "views/debug_window_view.h"
#include "views/wx_start.h"
#include "views/wx_text.h"

namespace kovra {

namespace {

// Waits for the window manager to show the window it placed, then moves it to its bounds.
struct PlacedWindow {
  wxWeakRef<wxTopLevelWindow> window;
  wxRect bounds;
  gulong handler = 0;
};

gboolean OnMapped(GtkWidget* widget, GdkEvent*, gpointer data) {
  auto* placed = static_cast<PlacedWindow*>(data);
  // The move once the toolkit has taken in where the window manager put the window.
  wxWeakRef<wxTopLevelWindow> window = placed->window;
  const wxRect bounds = placed->bounds;
  g_signal_handler_disconnect(widget, placed->handler);  // frees `placed`
  wxTheApp->CallAfter([window, bounds] {
    if (!window || window->IsMaximized()) return;
    // The toolkit may not know yet where the window manager put the window: it is asked to move
    // it whatever it believes.
    gtk_window_move(GTK_WINDOW(window->GetHandle()), bounds.x, bounds.y);
    window->SetSize(bounds);
  });
  return FALSE;
}

void FreePlaced(gpointer data, GClosure*) { delete static_cast<PlacedWindow*>(data); }

}  // namespace

void PlaceWindow(wxTopLevelWindow& window, const WindowBounds& bounds, bool keepPlace) {
  const wxPoint middle(bounds.left + bounds.width / 2, bounds.top + bounds.height / 2);
  const int found = wxDisplay::GetFromPoint(middle);
  const wxRect work = wxDisplay(static_cast<unsigned>(found == wxNOT_FOUND ? 0 : found)).GetClientArea();
  const wxSize least = window.GetMinSize();
  const WindowBounds fitted = FitBoundsToArea(bounds, ScreenArea{work.GetX(), work.GetY(), work.GetWidth(), work.GetHeight()},
                                              least.GetWidth(), least.GetHeight());
  const wxRect rect(fitted.left, fitted.top, fitted.width, fitted.height);
  if (!keepPlace) {
    window.SetSize(rect.GetSize());
    return;
  }
  window.SetSize(rect);
  GtkWidget* widget = window.GetHandle();
  if (widget == nullptr || gtk_widget_get_mapped(widget)) return;
  auto* placed = new PlacedWindow{&window, rect, 0};
  placed->handler = g_signal_connect_data(widget, "map-event", G_CALLBACK(OnMapped), placed, FreePlaced, GConnectFlags(0));
}

namespace {

// Presses the button as a click would; false when it is not there to be pressed.
bool PressButton(wxButton* button) {
  if (button == nullptr || !button->IsShownOnScreen() || !button->IsEnabled()) return false;
  wxCommandEvent click(wxEVT_BUTTON, button->GetId());
  click.SetEventObject(button);
  button->GetEventHandler()->ProcessEvent(click);
  return true;
}

}  // namespace

void UseDialogKeys(wxDialog& dialog, wxButton* defaultButton, wxButton* cancelButton) {
  if (defaultButton != nullptr) defaultButton->SetDefault();
  wxWeakRef<wxButton> confirm(defaultButton);
  wxWeakRef<wxButton> cancel(cancelButton);
  dialog.Bind(wxEVT_CHAR_HOOK, [&dialog, confirm, cancel](wxKeyEvent& event) {
    const int key = event.GetKeyCode();
    if (key == WXK_ESCAPE && event.GetModifiers() == wxMOD_NONE) {
      if (!PressButton(cancel.get())) dialog.Close();
      return;
    }
    if ((key == WXK_RETURN || key == WXK_NUMPAD_ENTER) && event.GetModifiers() == wxMOD_NONE) {
      wxWindow* focus = wxWindow::FindFocus();
      auto* text = dynamic_cast<wxTextCtrl*>(focus);
      const bool ownEnter = dynamic_cast<wxButton*>(focus) != nullptr ||
                            (text != nullptr && text->IsMultiLine() && text->IsEditable());
      if (!ownEnter && PressButton(confirm.get())) return;
    }
    event.Skip();
  });
}

namespace {

constexpr char kCloseRedirected[] = "kovra-close-redirected";

// A close request to a popup window: a menu in it is closed (it holds the pointer and keys, so
// the window under it would not hear the request), and the window the popup belongs to is closed
// instead. The popup itself stays the toolkit's.
gboolean OnPopupCloseRequest(GtkWidget* popup, GdkEvent*, gpointer) {
  GtkWidget* child = gtk_bin_get_child(GTK_BIN(popup));
  if (child != nullptr && GTK_IS_MENU_SHELL(child)) gtk_menu_shell_cancel(GTK_MENU_SHELL(child));
  // The window the popup shows over is the one it is transient for; a hidden one (the toolkit's
  // own holder of a tray menu) is closed by nobody.
  GtkWidget* owner = GTK_WIDGET(gtk_window_get_transient_for(GTK_WINDOW(popup)));
  wxWindow* target = nullptr;
  for (wxWindow* window : wxTopLevelWindows) {
    if (owner != nullptr && window->GetHandle() == owner && window->IsShown()) target = window;
  }
  wxWeakRef<wxWindow> weak(target);
  wxTheApp->CallAfter([weak] {
    if (weak) weak->Close();
  });
  return TRUE;
}

// Runs as every widget is realized: a popup window hears close requests through the handler above.
gboolean WatchPopup(GSignalInvocationHint*, guint count, const GValue* params, gpointer) {
  if (count < 1) return TRUE;
  auto* object = static_cast<GObject*>(g_value_get_object(&params[0]));
  if (object == nullptr || !GTK_IS_WINDOW(object) || g_object_get_data(object, kCloseRedirected) != nullptr) return TRUE;
  if (gtk_window_get_window_type(GTK_WINDOW(object)) != GTK_WINDOW_POPUP) return TRUE;
  g_object_set_data(object, kCloseRedirected, GINT_TO_POINTER(1));
  g_signal_connect(object, "delete-event", G_CALLBACK(OnPopupCloseRequest), nullptr);
  return TRUE;  // stay hooked
}

}  // namespace

WxDesktop::WxDesktop() {
  static bool watching = false;
  if (watching || wxTheApp == nullptr) return;
  const guint realize = g_signal_lookup("realize", GTK_TYPE_WIDGET);
  if (realize == 0) return;
  g_signal_add_emission_hook(realize, 0, WatchPopup, nullptr, nullptr);
  watching = true;
}

DialogResult WxDesktop::MessageBox(AStrView text, AStrView caption, MessageButtons buttons, MessageIcon icon,
                                   int defaultButton) {
  if (!StartWx()) return HeadlessDesktop::MessageBox(text, caption, buttons, icon, defaultButton);
  // wx offers OK/Cancel and Yes/No/Cancel; the other sets are those buttons relabelled, and the
  // answer is the model's button at the same position.
  const std::vector<DialogResult> shown = ButtonsOf(buttons);
  const bool twoOkCancel = buttons == MessageButtons::OkCancel || buttons == MessageButtons::RetryCancel;
  long style = buttons == MessageButtons::Ok ? wxOK : twoOkCancel ? (wxOK | wxCANCEL)
               : buttons == MessageButtons::YesNo ? wxYES_NO : (wxYES_NO | wxCANCEL);
  switch (icon) {
    case MessageIcon::Error: style |= wxICON_ERROR; break;
    case MessageIcon::Warning: style |= wxICON_WARNING; break;
    case MessageIcon::Question: style |= wxICON_QUESTION; break;
    case MessageIcon::Information: style |= wxICON_INFORMATION; break;
    default: break;
  }
  if (defaultButton == 1) style |= twoOkCancel ? wxCANCEL_DEFAULT : wxNO_DEFAULT;
  if (defaultButton == 2) style |= wxCANCEL_DEFAULT;
  wxMessageDialog dialog(nullptr, ToWx(text), ToWx(caption), style);
  if (buttons == MessageButtons::RetryCancel) dialog.SetOKCancelLabels("Retry", "Cancel");
  if (buttons == MessageButtons::AbortRetryIgnore) dialog.SetYesNoCancelLabels("Abort", "Retry", "Ignore");
  size_t position = 0;
  switch (dialog.ShowModal()) {
    case wxID_OK:
    case wxID_YES: position = 0; break;
    case wxID_NO: position = 1; break;
    default: position = twoOkCancel ? 1 : 2; break;
  }
  // A dialog closed without a button answers with its last button (Cancel where there is one).
  return shown[std::min(position, shown.size() - 1)];
}

bool WxDesktop::InputQuery(AStrView caption, AStrView prompt, AStr& value) {
  if (!StartWx()) return HeadlessDesktop::InputQuery(caption, prompt, value);
  wxTextEntryDialog dialog(nullptr, ToWx(prompt), ToWx(caption), ToWx(value));
  if (dialog.ShowModal() != wxID_OK) return false;
  value = FromWx(dialog.GetValue());
  return true;
}

AStr WxDesktop::OpenFile(const FileDialogOptions& options) {
  if (!StartWx()) return HeadlessDesktop::OpenFile(options);
  wxFileDialog dialog(nullptr, ToWx(options.title), ToWx(options.folder), ToWx(options.fileName),
                      options.filter.empty() ? wxString(wxFileSelectorDefaultWildcardStr) : ToWx(options.filter),
                      wxFD_OPEN | wxFD_FILE_MUST_EXIST);
  return dialog.ShowModal() == wxID_OK ? FromWx(dialog.GetPath()) : AStr();
}

AStr WxDesktop::SaveFile(const FileDialogOptions& options) {
  if (!StartWx()) return HeadlessDesktop::SaveFile(options);
  wxFileDialog dialog(nullptr, ToWx(options.title), ToWx(options.folder), ToWx(options.fileName),
                      options.filter.empty() ? wxString(wxFileSelectorDefaultWildcardStr) : ToWx(options.filter),
                      wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
  return dialog.ShowModal() == wxID_OK ? FromWx(dialog.GetPath()) : AStr();
}

AStr WxDesktop::SelectFolder(AStrView title, AStrView startFolder) {
  if (!StartWx()) return HeadlessDesktop::SelectFolder(title, startFolder);
  wxDirDialog dialog(nullptr, ToWx(title), ToWx(startFolder), wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST);
  return dialog.ShowModal() == wxID_OK ? FromWx(dialog.GetPath()) : AStr();
}

DialogResult WxDesktop::RunModal(Window& window) {
  if (!StartWx()) return HeadlessDesktop::RunModal(window);
  if (auto* debug = dynamic_cast<TFormManagement*>(&window)) {
    DebugWindowView view(*debug);
    view.ShowModal();
    return DialogResult::Cancel;
  }
  if (auto* props = dynamic_cast<TFormClientProps*>(&window)) {
    ClientPropsDialog dialog(*props);
    return dialog.Run();
  }
  return HeadlessDesktop::RunModal(window);
}

void WxDesktop::SetClipboardText(AStrView text) {
  HeadlessDesktop::SetClipboardText(text);
  if (StartWx() && wxTheClipboard->Open()) {
    wxTheClipboard->SetData(new wxTextDataObject(ToWx(text)));
    wxTheClipboard->Close();
  }
}

AStr WxDesktop::ClipboardText() {
  AStr text = HeadlessDesktop::ClipboardText();
  if (StartWx() && wxTheClipboard->Open()) {
    wxTextDataObject data;
    if (wxTheClipboard->GetData(data)) text = FromWx(data.GetText());
    wxTheClipboard->Close();
  }
  return text;
}

int WxDesktop::ScreenPixelsPerInch() { return StartWx() ? wxScreenDC().GetPPI().GetWidth() : 0; }

}  // namespace kovra
