// Sections of settings texts and window bounds kept as settings texts.
#include <gtest/gtest.h>

#include "runtime/settings_text.h"
#include "runtime/window_bounds.h"

using namespace kovra;

namespace {

std::vector<AStr> Lines(std::initializer_list<const char16_t*> texts) {
  std::vector<AStr> out;
  for (const char16_t* t : texts) out.emplace_back(t);
  return out;
}

const std::vector<AStr> kSettings = Lines({
    u"top=1",
    u"[Main]",
    u"Port=80",
    u"",
    u"Name=Base",
    u"[Logins]",
    u"admin",
    u"[Main]",
    u"Port=81",
    u"[Empty]",
});

// Restores the screen width after a test that changes it.
struct ScreenGuard {
  int saved = ScreenWidth;
  ~ScreenGuard() { ScreenWidth = saved; }
};

}  // namespace

TEST(SettingsText, ReadIniSectionCopiesTheFirstSectionOfThatName) {
  struct Case {
    const char16_t* name;
    std::vector<AStr> expected;
  } cases[] = {
      {u"Main", Lines({u"Port=80", u"", u"Name=Base"})},
      {u"main", Lines({u"Port=80", u"", u"Name=Base"})},  // headers match case-insensitively
      {u"LOGINS", Lines({u"admin"})},
      {u"Empty", Lines({})},  // the header is the last line
      {u"Missing", Lines({})},
      {u"", Lines({})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(AStrToUtf8(c.name));
    std::vector<AStr> target = Lines({u"stale"});
    EXPECT_EQ(ReadIniSection(kSettings, target, c.name), static_cast<int>(c.expected.size()));
    EXPECT_EQ(target, c.expected);
  }
}

TEST(SettingsText, DeleteIniSectionRemovesHeaderAndMovesItsLines) {
  std::vector<AStr> list = kSettings;
  std::vector<AStr> removed = Lines({u"stale"});
  EXPECT_EQ(DeleteIniSection(list, removed, u"MAIN"), 3);
  EXPECT_EQ(removed, Lines({u"Port=80", u"", u"Name=Base"}));
  EXPECT_EQ(list, Lines({u"top=1", u"[Logins]", u"admin", u"[Main]", u"Port=81", u"[Empty]"}));

  // The second section of that name is the first one now.
  EXPECT_EQ(DeleteIniSection(list, removed, u"Main"), 1);
  EXPECT_EQ(removed, Lines({u"Port=81"}));

  // A header without lines is deleted and nothing is moved.
  EXPECT_EQ(DeleteIniSection(list, removed, u"Empty"), 0);
  EXPECT_EQ(list, Lines({u"top=1", u"[Logins]", u"admin"}));

  removed = Lines({u"stale"});
  EXPECT_EQ(DeleteIniSection(list, removed, u"Missing"), 0);
  EXPECT_TRUE(removed.empty());
  EXPECT_EQ(list, Lines({u"top=1", u"[Logins]", u"admin"}));
}

TEST(WindowBounds, TextOfBounds) {
  WindowBounds window{12, 34, 800, 600, false};
  EXPECT_EQ(FormBoundsToString(window), u"12,34,800,600");
  window.left = -3;
  EXPECT_EQ(FormBoundsToString(window), u"-3,34,800,600");
  window.maximized = true;
  EXPECT_EQ(FormBoundsToString(window), u"wsMaximized");
}

TEST(WindowBounds, RestoreAppliesPartsAndKeepsTheWindowOnScreen) {
  ScreenGuard guard;
  ScreenWidth = 1920;
  const WindowBounds start{100, 200, 640, 480, false};
  struct Case {
    const char16_t* text;
    WindowBounds expected;
  } cases[] = {
      {u"10,20,800,600", {10, 20, 800, 600, false}},
      {u"", start},
      {u"wsMaximized", {100, 200, 640, 480, true}},
      {u"50,,800,600", {50, 200, 800, 600, false}},      // an empty part keeps the current top
      {u"x,20,abc,600", {100, 20, 640, 600, false}},     // parts that are no whole numbers
      {u"-5,-7,800,600", {10, -7, 800, 600, false}},     // a negative left becomes 10; the top stays
      {u"1500,0,800,600", {10, 0, 800, 600, false}},     // past the right edge
      {u"1120,0,800,600", {1120, 0, 800, 600, false}},   // exactly at the right edge
      {u"1,2,3", start},                                 // fewer than four parts
      {u"1,2,3,4,5", {1, 2, 3, 4, false}},
      {u"3000000000,1,2,3", {100, 1, 2, 3, false}},      // beyond an int: kept
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(AStrToUtf8(c.text));
    WindowBounds w = start;
    RestoreFormBounds(c.text, w);
    EXPECT_EQ(w.left, c.expected.left);
    EXPECT_EQ(w.top, c.expected.top);
    EXPECT_EQ(w.width, c.expected.width);
    EXPECT_EQ(w.height, c.expected.height);
    EXPECT_EQ(w.maximized, c.expected.maximized);
  }
}

TEST(WindowBounds, RestoreCorrectsAnOffScreenLeftEvenWithFewParts) {
  ScreenGuard guard;
  ScreenWidth = 1024;
  WindowBounds w{2000, 5, 300, 200, false};
  RestoreFormBounds(u"1,2", w);
  EXPECT_EQ(w.left, 10);
  EXPECT_EQ(w.top, 5);
}

TEST(WindowBounds, NoScreenChangesNothing) {
  ScreenGuard guard;
  ScreenWidth = 0;
  WindowBounds w{-50, 5, 300, 200, false};
  RestoreFormBounds(u"wsMaximized", w);
  RestoreFormBounds(u"1,2,3,4", w);
  EXPECT_EQ(w.left, -50);
  EXPECT_EQ(w.width, 300);
  EXPECT_FALSE(w.maximized);
}
