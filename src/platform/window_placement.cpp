// Keeping a window's bounds inside the screen's work area.
#include "platform/window_placement.h"

#include <algorithm>
#include <cstdint>

namespace kovra {

namespace {

// The start of a span of `size` placed as near `wanted` as it can within [from, from + room).
int Place(int wanted, int size, int from, int room) {
  const int64_t last = static_cast<int64_t>(from) + room - size;
  int64_t at = std::min<int64_t>(wanted, last);
  at = std::max<int64_t>(at, from);
  return static_cast<int>(at);
}

}  // namespace

WindowBounds FitBoundsToArea(const WindowBounds& wanted, const ScreenArea& area, int leastWidth, int leastHeight) {
  WindowBounds fitted = wanted;
  fitted.maximized = false;
  if (area.width > 0 && area.height > 0) {
    fitted.width = std::min(fitted.width, area.width);
    fitted.height = std::min(fitted.height, area.height);
  }
  fitted.width = std::max(fitted.width, leastWidth);
  fitted.height = std::max(fitted.height, leastHeight);
  if (area.width > 0 && area.height > 0) {
    fitted.left = Place(fitted.left, fitted.width, area.left, area.width);
    fitted.top = Place(fitted.top, fitted.height, area.top, area.height);
  }
  return fitted;
}

}  // namespace kovra
