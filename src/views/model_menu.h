// A wx menu made from a menu model: its visible items in order, separators, sub-menus, and a
// choice passed back to the model item it came from.
#pragma once
#include <memory>
#include <vector>

#include <wx/menu.h>

#include "platform/controls.h"

namespace kovra {

// Appends the items to the menu (a disabled item stays disabled, a hidden one is left out).
void AppendModelMenu(wxMenu* menu, const std::vector<std::unique_ptr<MenuItem>>& items);

}  // namespace kovra
