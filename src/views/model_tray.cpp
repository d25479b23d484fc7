// The tray icon of a window over wxTaskBarIcon.
#include "views/model_tray.h"

#include "views/model_menu.h"
#include "views/wx_text.h"

namespace kovra {

ModelTray::ModelTray(TrayIcon& icon, std::function<wxArtID(const AStr&)> picture)
    : icon_(icon), picture_(std::move(picture)) {
  Bind(wxEVT_TASKBAR_LEFT_DOWN, [this](wxTaskBarIconEvent&) { icon_.MouseDown(MouseButton::Left, 0, 0); });
}

void ModelTray::ShowModel() {
  if (!icon_.Visible()) {
    if (IsIconInstalled()) RemoveIcon();
    return;
  }
  SetIcon(wxArtProvider::GetIcon(picture_(icon_.Icon()), wxART_OTHER, wxSize(22, 22)),
          menuOpen_ ? wxString() : ToWx(icon_.Hint()));
}

wxMenu* ModelTray::CreatePopupMenu() {
  // The right button first brings the model's items up to date ("Current time" and the like).
  icon_.MouseDown(MouseButton::Right, 0, 0);
  auto* menu = new wxMenu;
  if (icon_.PopupMenu() != nullptr) AppendModelMenu(menu, icon_.PopupMenu()->Items());
  return menu;
}

bool ModelTray::PopupMenu(wxMenu* menu) {
  // The pointer rests on the icon while the menu is open: its hint would show over the menu.
  menuOpen_ = true;
  ShowModel();
  const bool shown = wxTaskBarIcon::PopupMenu(menu);
  menuOpen_ = false;
  ShowModel();
  return shown;
}

}  // namespace kovra
