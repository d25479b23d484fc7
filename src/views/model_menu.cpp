// The wx menu of a menu model.
#include "views/model_menu.h"

#include <gtk/gtk.h>

#include "views/wx_text.h"

namespace kovra {

namespace {

// The theme draws a menu's separators in a tint close to the menu's own background, which a
// plain display shows as nothing: they get a grey line of their own, once for the program.
void DrawMenuSeparators() {
  static bool styled = false;
  if (styled) return;
  styled = true;
  GdkScreen* screen = gdk_screen_get_default();
  if (screen == nullptr) return;
  GtkCssProvider* provider = gtk_css_provider_new();
  gtk_css_provider_load_from_data(provider, "menu separator { background-color: #a0a0a0; min-height: 1px; }", -1,
                                  nullptr);
  gtk_style_context_add_provider_for_screen(screen, GTK_STYLE_PROVIDER(provider),
                                            GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(provider);
}

}  // namespace

void AppendModelMenu(wxMenu* menu, const std::vector<std::unique_ptr<MenuItem>>& items) {
  DrawMenuSeparators();
  for (const auto& item : items) {
    if (!item->Visible()) continue;
    if (item->IsSeparator()) {
      menu->AppendSeparator();
    } else if (!item->Items().empty()) {
      auto* sub = new wxMenu;
      AppendModelMenu(sub, item->Items());
      menu->AppendSubMenu(sub, ToWx(item->Caption()));
    } else {
      wxMenuItem* made = menu->Append(wxID_ANY, ToWx(item->Caption()));
      made->Enable(item->Enabled());
      MenuItem* model = item.get();
      menu->Bind(wxEVT_MENU, [model](wxCommandEvent&) { model->Click(); }, made->GetId());
    }
  }
}

}  // namespace kovra
