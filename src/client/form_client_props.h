// TFormClientProps: the modal dialog that shows the properties of a tab (read only) or edits
// those of a base, with the check of the base fields on OK; and SelectFileDialog, the chooser of
// a key file that the client window, this dialog and the server window share.
#pragma once
#include "platform/window.h"

namespace kovra {

class TFormClientProps : public Window {
 public:
  TFormClientProps();

  Panel& PanelTop;
  Button& BitBtnGo;
  Button& BitBtnCancel;
  Panel& PanelBasesSet;
  Edit& LECaption;
  Edit& LEAddress;
  Edit& LELogin;
  Edit& LEPwd;
  CheckBox& CBShowPwd;
  CheckBox& CBFileCompression;
  Edit& LEFileCompression;
  Button& BitBtnFileCompressionSelect;
  Label& LabelError;
  Panel& PanelPars;
  Memo& MemoProps;
  Memo& MemoPars;

  // The settings folder of the served base: a chosen key file inside it is kept relative.
  AStr BaseFolder;

  // Checks the base fields; closes the dialog with OK when they pass.
  void BitBtnGoClick();
  void CBShowPwdClick();
  void BitBtnFileCompressionSelectClick();
};

// The captions the base fields carry in the client window and in this dialog alike: address,
// login, password (masked), the compression switch, the key file and its chooser button.
void CaptionBaseFields(Edit& address, Edit& login, Edit& password, CheckBox& compression, Edit& keyFile,
                       Button& keyFileSelect);

// The open-file dialog for one file, starting at the current path's folder (or the base folder
// when the current path is empty), with the current path's extension offered first. A file
// chosen inside the base folder comes back relative to it; a cancelled dialog gives "". A key is
// read whole from the file chosen, so a path that names anything but a regular file (a folder, a
// device, a pipe) is refused with a message and the current path stays; a missing file is told
// when the key is read.
AStr SelectFileDialog(AStrView currentPath, AStrView baseFolder);

}  // namespace kovra
