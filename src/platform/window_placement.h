// Where a window opens on the screen: its saved bounds kept inside the work area of the screen
// (the screen less the desktop's panels), so that no part of it, its title bar least of all,
// opens out of reach.
#pragma once
#include "runtime/window_bounds.h"

namespace kovra {

// A rectangle of the screen in pixels.
struct ScreenArea {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
};

// The bounds a window of at least leastWidth x leastHeight opens at in the area: the size is
// the wanted one, made no larger than the area and no smaller than the least size (the least
// size wins over an area too small for it); the place is the wanted one, moved the least way
// that keeps the window inside the area (its top left corner inside when it cannot fit whole).
// An empty area (no screen) changes nothing but the least size. Never maximised.
WindowBounds FitBoundsToArea(const WindowBounds& wanted, const ScreenArea& area, int leastWidth, int leastHeight);

}  // namespace kovra
