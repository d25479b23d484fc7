// wxWidgets dialogs, clipboard and screen behind the desktop interface.
#include "views/wx_desktop.h"

#include <algorithm>

#include <wx/clipbrd.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/dcscreen.h>
#include <wx/textdlg.h>

#include "client/form_client_props.h"
#include "server/form_management.h"
#include "views/client_props_dialog.h"
#include "views/debug_window_view.h"
#include "views/wx_start.h"
#include "views/wx_text.h"

namespace kovra {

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
