// Where the client window opens on a desktop with a window manager: at the bounds its settings
// file keeps, moved and made smaller where they pass the screen's work area; the bounds written
// when it closes are where it stood, and the next start opens it there again.
#include <gtest/gtest.h>
#include <wx/app.h>

#include <cstdio>
#include <string>

#include "client/form_client.h"
#include "client_page_wait.h"
#include "screen_capture.h"
#include "server_desktop_probe.h"
#include "support/temp_folder.h"

namespace kovra::testing {
namespace {

std::string Text(const wxRect& rect) {
  return std::to_string(rect.x) + "," + std::to_string(rect.y) + "," + std::to_string(rect.width) + "," +
         std::to_string(rect.height);
}

// The bounds the settings file keeps ("FormBounds=" and its value).
std::string SavedBounds(TempFolder& folder) {
  const std::string text = folder.Read("bin/kovra-Client.ini");
  const size_t at = text.find("FormBounds=");
  if (at == std::string::npos) return "";
  const size_t start = at + std::string("FormBounds=").size();
  return text.substr(start, text.find('\r', start) - start);
}

wxRect ExpectedRect(const char* text) {
  int x = 0, y = 0, width = 0, height = 0;
  std::sscanf(text, "%d,%d,%d,%d", &x, &y, &width, &height);
  return wxRect(x, y, width, height);
}

// Starts the client window on the settings file, waits until the window manager shows it at the
// rectangle (however long that takes on a busy machine) and leaves it there, closes it as the
// desktop's close box does and gives where it stood.
wxRect StartAndClose(TempFolder& folder, const wxRect& expected) {
  OwnClientWindow window(folder);
  window.Show();
  PumpUntil([&] { return FrameOnScreen(window.View()) == expected; });
  const wxRect shown = FrameSettled(window.View());
  RequestClose(window.View());
  PumpUntil([&] { return window.View() == nullptr; });
  return shown;
}

TEST(ClientPlacement, TheWindowOpensInsideTheWorkAreaAtItsSavedPlaceAndAgainThereNextTime) {
  const wxRect area = WorkAreaOfScreen();
  ASSERT_EQ(Text(area), "0,0,1024,700") << "the rows below are for a screen of 1024 x 700";
  const struct {
    const char* saved;
    const char* opens;  // the window manager's frame, decorations included
  } rows[] = {
      {"40,34,700,500", "40,34,700,500"},      // fits: its own place
      {"0,0,1100,760", "0,0,1024,700"},        // larger than the screen
      {"900,600,800,500", "224,200,800,500"},  // past the right and bottom edges
      {"-50,-40,600,400", "10,0,600,400"},     // a left off the screen is put at 10, a top above it at 0
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string("saved ") + row.saved);
    TempFolder folder;
    ASSERT_TRUE(folder.ok());
    folder.Write("bin/kovra-Client.ini",
                 std::string("site\r\n[Setting]\r\nFormBounds=") + row.saved + "\r\n[Bases]\r\nq=Menu,Guest,,0,,Local\r\n");
    const wxRect first = StartAndClose(folder, ExpectedRect(row.opens));
    EXPECT_EQ(Text(first), row.opens) << "the first start";
    EXPECT_TRUE(area.Contains(first)) << Text(first);
    EXPECT_EQ(SavedBounds(folder), row.opens) << "the bounds written are where the window stood";
    const wxRect second = StartAndClose(folder, first);
    EXPECT_EQ(Text(second), row.opens) << "the second start";
    EXPECT_EQ(SavedBounds(folder), row.opens);
  }
}

}  // namespace
}  // namespace kovra::testing
