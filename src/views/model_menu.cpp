// The wx menu of a menu model.
#include "views/model_menu.h"

#include "views/wx_text.h"

namespace kovra {

void AppendModelMenu(wxMenu* menu, const std::vector<std::unique_ptr<MenuItem>>& items) {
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
