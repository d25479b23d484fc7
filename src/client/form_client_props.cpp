// The base properties dialog: its controls, the check of the base fields, the password display
// and the choice of the key file; the base fields' captions it shares with the client window.
#include "client/form_client_props.h"

#include <sys/stat.h>

#include "platform/desktop.h"
#include "runtime/message_log.h"
#include "runtime/paths.h"

namespace kovra {

// Builds a modal dialog whose controls are made in the initializer list and then captioned, sized
// and wired to three click handlers. OK leads through BitBtnGoClick, which gives the dialog its
// result only once the required fields are filled; until then the reason stands in LabelError. The
// key file button takes its path from SelectFileDialog, a free function that holds no dialog
// state.
TFormClientProps::TFormClientProps()
    : Window(u"FormClientProps"),
      PanelTop(Add<Panel>(u"PanelTop")),
      BitBtnGo(Add<Button>(u"BitBtnGo")),
      BitBtnCancel(Add<Button>(u"BitBtnCancel")),
      PanelBasesSet(Add<Panel>(u"PanelBasesSet")),
      LECaption(Add<Edit>(u"LECaption")),
      LEAddress(Add<Edit>(u"LEAddress")),
      LELogin(Add<Edit>(u"LELogin")),
      LEPwd(Add<Edit>(u"LEPwd")),
      CBShowPwd(Add<CheckBox>(u"CBShowPwd")),
      CBFileCompression(Add<CheckBox>(u"CBFileCompression")),
      LEFileCompression(Add<Edit>(u"LEFileCompression")),
      BitBtnFileCompressionSelect(Add<Button>(u"BitBtnFileCompressionSelect")),
      LabelError(Add<Label>(u"LabelError")),
      PanelPars(Add<Panel>(u"PanelPars")),
      MemoProps(Add<Memo>(u"MemoProps")),
      MemoPars(Add<Memo>(u"MemoPars")) {
  SetCaption(u"Properties");
  SetSize(816, 474);
  BitBtnGo.SetCaption(u"OK");
  BitBtnGo.SetHint(u"Logon");
  BitBtnCancel.SetCaption(u"Cancellation");
  BitBtnCancel.SetHint(u"Logon");
  // Cancel carries its result itself, so it needs no handler and skips the field check. OK gets no
  // result here, because BitBtnGoClick must check first.
  BitBtnCancel.SetModalResult(DialogResult::Cancel);
  LECaption.SetCaption(u"Name:");
  CaptionBaseFields(LEAddress, LELogin, LEPwd, CBFileCompression, LEFileCompression, BitBtnFileCompressionSelect);
  CBShowPwd.SetCaption(u"Show password");
  LEFileCompression.SetHint(u"File to compress");
  LabelError.SetCaption(u"");
  MemoProps.SetReadOnly(true);
  MemoPars.SetReadOnly(true);
  PanelBasesSet.SetSize(800, 220);
  PanelPars.SetSize(800, 300);
  PanelTop.SetSize(816, 40);
  BitBtnGo.OnClick = [this] { BitBtnGoClick(); };
  CBShowPwd.OnClick = [this] { CBShowPwdClick(); };
  BitBtnFileCompressionSelect.OnClick = [this] { BitBtnFileCompressionSelectClick(); };
}

// The captions also serve as field names in the error text of BitBtnGoClick, so a changed caption
// changes that message too.
void CaptionBaseFields(Edit& address, Edit& login, Edit& password, CheckBox& compression, Edit& keyFile,
                       Button& keyFileSelect) {
  address.SetCaption(u"Address:");
  login.SetCaption(u"Login:");
  password.SetCaption(u"Password:");
  password.SetMasked(true);
  compression.SetCaption(u"Compression and encoding");
  keyFile.SetCaption(u"File:");
  keyFileSelect.SetCaption(u"...");
}

void TFormClientProps::BitBtnGoClick() {
  std::vector<Edit*> required = {&LECaption, &LEAddress, &LELogin};
  // Without compression an empty password is accepted; with it, both the key file and the password
  // must be filled.
  if (CBFileCompression.Checked()) {
    required.push_back(&LEFileCompression);
    required.push_back(&LEPwd);
  }
  // The first empty field in list order is the one reported: with name and login both empty, the
  // label reads "Required to set Name:".
  for (Edit* edit : required) {
    if (edit->Text().empty()) {
      LabelError.SetCaption(u"Required to set " + edit->Caption());
      return;
    }
  }
  LabelError.SetCaption(u"");
  SetModalResult(DialogResult::Ok);
}

void TFormClientProps::CBShowPwdClick() { LEPwd.SetMasked(!CBShowPwd.Checked()); }

void TFormClientProps::BitBtnFileCompressionSelectClick() {
  LEFileCompression.SetText(SelectFileDialog(LEFileCompression.Text(), BaseFolder));
  LEFileCompression.SetVisible(!LEFileCompression.Text().empty() && CBFileCompression.Checked());
}

AStr SelectFileDialog(AStrView currentPath, AStrView baseFolder) {
  FileDialogOptions options;
  const AStr current = NormalizeSeparators(currentPath);
  if (current.empty()) {
    options.folder = AStr(baseFolder);
  } else {
    options.folder = ExtractFolder(current);
    options.fileName = FileNameOfPath(current);
    const size_t dot = options.fileName.rfind(u'.');
    // A dot at position 0 is no extension, so ".key" sets no filter, while "a.b.key" gives
    // "(*.key)|*.key|(*.*)|*.*".
    if (dot != AStr::npos && dot > 0) {
      const AStr extension = options.fileName.substr(dot);
      options.filter = u"(*" + extension + u")|*" + extension + u"|(*.*)|*.*";
    }
  }
  AStr chosen = CurrentDesktop().OpenFile(options);
  struct stat info {};
  // Only an existing path that is no regular file, such as a folder, is refused and the old path
  // kept. A path that stat cannot read goes on unchanged.
  if (!chosen.empty() && stat(PathToNative(chosen).c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
    LogMessageDetail(u"The key file must be a regular file", chosen);
    return AStr(currentPath);
  }
  // Only a leading base folder is cut, so the path stays relative to it.
  const bool inside = !baseFolder.empty() && chosen.size() > baseFolder.size() &&
                      AStrView(chosen).substr(0, baseFolder.size()) == baseFolder &&
                      (baseFolder.back() == u'/' || chosen[baseFolder.size()] == u'/');
  // With base "/srv/app", "/srv/app/keys/a.key" becomes "keys/a.key", but "/srv/app2/a.key" stays
  // whole, because the character after the prefix is "2" and not a slash.
  if (inside) {
    chosen = chosen.substr(baseFolder.size());
    while (!chosen.empty() && chosen[0] == u'/') chosen.erase(0, 1);
  }
  return chosen;
}

}  // namespace kovra
