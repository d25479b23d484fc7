// Where a window opens: its saved bounds kept inside the screen's work area.
#include <gtest/gtest.h>

#include "platform/window_placement.h"

using namespace kovra;

namespace {

TEST(WindowPlacement, SavedBoundsAreKeptInsideTheWorkArea) {
  // A work area below a 30-pixel panel at the top of a 1024x700 screen; the least size 600x420.
  const ScreenArea area{0, 30, 1024, 670};
  struct Case {
    WindowBounds wanted;
    WindowBounds fitted;
  } cases[] = {
      {{120, 90, 700, 480}, {120, 90, 700, 480}},      // fits: as saved
      {{900, 650, 900, 800}, {124, 30, 900, 670}},     // past the right and bottom, too tall
      {{-50, -40, 640, 450}, {0, 30, 640, 450}},       // above and left of the area
      {{10, 40, 300, 200}, {10, 40, 600, 420}},        // smaller than the least
      {{10, 40, 5000, 5000}, {0, 30, 1024, 670}},      // larger than the screen
      {{10, 40, 700, 480, true}, {10, 40, 700, 480}},  // the maximised mark is the caller's
  };
  for (const Case& c : cases) {
    const WindowBounds fitted = FitBoundsToArea(c.wanted, area, 600, 420);
    EXPECT_EQ(fitted.left, c.fitted.left) << c.wanted.left << "," << c.wanted.top;
    EXPECT_EQ(fitted.top, c.fitted.top) << c.wanted.left << "," << c.wanted.top;
    EXPECT_EQ(fitted.width, c.fitted.width) << c.wanted.width;
    EXPECT_EQ(fitted.height, c.fitted.height) << c.wanted.height;
    EXPECT_FALSE(fitted.maximized);
  }
}

TEST(WindowPlacement, AnAreaSmallerThanTheLeastSizeKeepsTheTopLeftCornerInside) {
  const WindowBounds fitted = FitBoundsToArea({300, 300, 800, 600}, {0, 0, 640, 400}, 700, 450);
  EXPECT_EQ(fitted.left, 0);
  EXPECT_EQ(fitted.top, 0);
  EXPECT_EQ(fitted.width, 700);
  EXPECT_EQ(fitted.height, 450);
  // No screen: only the least size.
  const WindowBounds unplaced = FitBoundsToArea({-5, 7, 100, 100}, {}, 700, 450);
  EXPECT_EQ(unplaced.left, -5);
  EXPECT_EQ(unplaced.top, 7);
  EXPECT_EQ(unplaced.width, 700);
}

}  // namespace
