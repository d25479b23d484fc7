// The client window's tray icon: the model's icon and hint, a left click passed to the model
// (which shows or hides the window), and the model's tray menu made afresh each time it opens.
#pragma once
#include <wx/taskbar.h>

#include "client/form_client.h"

namespace kovra {

class ClientTray : public wxTaskBarIcon {
 public:
  explicit ClientTray(TFormClient& model);
  // Shows the icon with the model's hint, or removes it while the model hides it.
  void ShowModel();

 protected:
  wxMenu* CreatePopupMenu() override;

 private:
  TFormClient& model_;
};

}  // namespace kovra
