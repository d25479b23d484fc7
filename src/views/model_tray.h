// The tray icon of a window over wxTaskBarIcon: the model's picture and hint, a left click passed
// to the model (which shows or hides its window), and the model's tray menu made afresh each time
// it opens, with the icon's hint taken off while it is open so that the hint never covers it.
#pragma once
#include <functional>

#include <wx/artprov.h>
#include <wx/taskbar.h>

#include "platform/controls.h"

namespace kovra {

class ModelTray : public wxTaskBarIcon {
 public:
  // `picture` gives the art shown for a picture name of the model's icon.
  ModelTray(TrayIcon& icon, std::function<wxArtID(const AStr& picture)> picture);
  // Shows the icon with the model's picture and hint, or removes it while the model hides it.
  void ShowModel();

 protected:
  wxMenu* CreatePopupMenu() override;
  bool PopupMenu(wxMenu* menu) override;

 private:
  TrayIcon& icon_;
  std::function<wxArtID(const AStr&)> picture_;
  bool menuOpen_ = false;
};

}  // namespace kovra
