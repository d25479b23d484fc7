// wxWidgets dialogs, clipboard and screen behind the desktop interface.
#include "views/wx_desktop.h"

#include <wx/clipbrd.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/dcscreen.h>
#include <wx/textdlg.h>

#include "server/form_management.h"
#include "views/debug_window_view.h"
#include "views/wx_text.h"

namespace kovra {

DialogResult WxDesktop::MessageBox(AStrView text, AStrView caption, MessageButtons buttons, MessageIcon icon,
                                   int defaultButton) {
  long style = 0;
  switch (buttons) {
    case MessageButtons::Ok: style = wxOK; break;
    case MessageButtons::OkCancel: style = wxOK | wxCANCEL; break;
    case MessageButtons::YesNo: style = wxYES_NO; break;
    default: style = wxYES_NO | wxCANCEL; break;
  }
  switch (icon) {
    case MessageIcon::Error: style |= wxICON_ERROR; break;
    case MessageIcon::Warning: style |= wxICON_WARNING; break;
    case MessageIcon::Question: style |= wxICON_QUESTION; break;
    case MessageIcon::Information: style |= wxICON_INFORMATION; break;
    default: break;
  }
  if (defaultButton == 1) style |= (buttons == MessageButtons::YesNo ? wxNO_DEFAULT : wxCANCEL_DEFAULT);
  wxMessageDialog dialog(nullptr, ToWx(text), ToWx(caption), style);
  switch (dialog.ShowModal()) {
    case wxID_OK: return DialogResult::Ok;
    case wxID_YES: return DialogResult::Yes;
    case wxID_NO: return DialogResult::No;
    default: return DialogResult::Cancel;
  }
}

bool WxDesktop::InputQuery(AStrView caption, AStrView prompt, AStr& value) {
  wxTextEntryDialog dialog(nullptr, ToWx(prompt), ToWx(caption), ToWx(value));
  if (dialog.ShowModal() != wxID_OK) return false;
  value = FromWx(dialog.GetValue());
  return true;
}

AStr WxDesktop::OpenFile(const FileDialogOptions& options) {
  wxFileDialog dialog(nullptr, ToWx(options.title), ToWx(options.folder), ToWx(options.fileName),
                      options.filter.empty() ? wxString(wxFileSelectorDefaultWildcardStr) : ToWx(options.filter),
                      wxFD_OPEN | wxFD_FILE_MUST_EXIST);
  return dialog.ShowModal() == wxID_OK ? FromWx(dialog.GetPath()) : AStr();
}

AStr WxDesktop::SaveFile(const FileDialogOptions& options) {
  wxFileDialog dialog(nullptr, ToWx(options.title), ToWx(options.folder), ToWx(options.fileName),
                      options.filter.empty() ? wxString(wxFileSelectorDefaultWildcardStr) : ToWx(options.filter),
                      wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
  return dialog.ShowModal() == wxID_OK ? FromWx(dialog.GetPath()) : AStr();
}

AStr WxDesktop::SelectFolder(AStrView title, AStrView startFolder) {
  wxDirDialog dialog(nullptr, ToWx(title), ToWx(startFolder), wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST);
  return dialog.ShowModal() == wxID_OK ? FromWx(dialog.GetPath()) : AStr();
}

DialogResult WxDesktop::RunModal(Window& window) {
  if (auto* debug = dynamic_cast<TFormManagement*>(&window)) {
    DebugWindowView view(*debug);
    view.ShowModal();
    return DialogResult::Cancel;
  }
  return HeadlessDesktop::RunModal(window);
}

void WxDesktop::SetClipboardText(AStrView text) {
  HeadlessDesktop::SetClipboardText(text);
  if (wxTheClipboard->Open()) {
    wxTheClipboard->SetData(new wxTextDataObject(ToWx(text)));
    wxTheClipboard->Close();
  }
}

AStr WxDesktop::ClipboardText() {
  AStr text = HeadlessDesktop::ClipboardText();
  if (wxTheClipboard->Open()) {
    wxTextDataObject data;
    if (wxTheClipboard->GetData(data)) text = FromWx(data.GetText());
    wxTheClipboard->Close();
  }
  return text;
}

int WxDesktop::ScreenPixelsPerInch() { return wxScreenDC().GetPPI().GetWidth(); }

}  // namespace kovra
