// What the whole application shares between its entry and its main window: the hand-over text
// (the application-wide hint text) that the entry sets before it makes the window and that the
// window reads and clears.
#pragma once

#include "runtime/astr.h"

namespace kovra {

// "update" in update mode, the settings path the entry chose or was given, or empty.
extern AStr ApplicationHint;

}  // namespace kovra
