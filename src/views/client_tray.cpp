// The client's tray icon over wxTaskBarIcon.
#include "views/client_tray.h"

#include <wx/artprov.h>

#include "views/model_menu.h"
#include "views/wx_text.h"

namespace kovra {

ClientTray::ClientTray(TFormClient& model) : model_(model) {
  Bind(wxEVT_TASKBAR_LEFT_DOWN, [this](wxTaskBarIconEvent&) { model_.TrayIconClient.MouseDown(MouseButton::Left, 0, 0); });
}

void ClientTray::ShowModel() {
  const TrayIcon& icon = model_.TrayIconClient;
  if (!icon.Visible()) {
    if (IsIconInstalled()) RemoveIcon();
    return;
  }
  // The standalone client and the one the server hosts wear different pictures.
  const wxArtID art = icon.Icon() == u"ImageTrayThis" ? wxART_GO_HOME : wxART_HELP_BOOK;
  SetIcon(wxArtProvider::GetIcon(art, wxART_OTHER, wxSize(22, 22)), ToWx(icon.Hint()));
}

wxMenu* ClientTray::CreatePopupMenu() {
  // The right button first brings the "Current time" item up to date.
  model_.TrayIconClient.MouseDown(MouseButton::Right, 0, 0);
  auto* menu = new wxMenu;
  AppendModelMenu(menu, model_.PMClient.Items());
  return menu;
}

}  // namespace kovra
