// A programmer reading code in the client window on a real display, driven by synthetic input:
// the address box asks a typed question on the start tab and on a second tab, each showing the
// page asked and the box its question; a string search's hit opens the module's whole text where
// keywords, strings and the searched word are drawn in colours of their own (read from the
// screen's pixels). The in-process base serves a search-and-check variant of the dump with
// region modules.
#include <gtest/gtest.h>
#include <unistd.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/stattext.h>
#include <wx/timer.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>
#include <wx/webview.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "client/form_client.h"
#include "datasource/data_base_server.h"
#include "client_page_wait.h"
#include "client_served_window.h"
#include "screen_capture.h"
#include "server_desktop_probe.h"
#include "support/temp_folder.h"
#include "views/client_window_view.h"
#include "views/wx_browser_view.h"
#include "views/wx_desktop.h"
#include "views/wx_event_loop.h"

namespace kovra::testing {
namespace {

std::string Native(const AStr& text) { return AStrToUtf8(text); }

struct Colour {
  int red = 255, green = 255, blue = 255;
  int Distance(const Colour& other) const {
    return std::abs(red - other.red) + std::abs(green - other.green) + std::abs(blue - other.blue);
  }
};

// The colour of a text's letters: the mean of the pixels farthest from the white page.
Colour InkColour(const wxImage& image) {
  int darkest = 765;
  for (int y = 0; y < image.GetHeight(); ++y) {
    for (int x = 0; x < image.GetWidth(); ++x) {
      darkest = std::min(darkest, image.GetRed(x, y) + image.GetGreen(x, y) + image.GetBlue(x, y));
    }
  }
  long red = 0, green = 0, blue = 0, count = 0;
  for (int y = 0; y < image.GetHeight(); ++y) {
    for (int x = 0; x < image.GetWidth(); ++x) {
      if (image.GetRed(x, y) + image.GetGreen(x, y) + image.GetBlue(x, y) > darkest + 60) continue;
      red += image.GetRed(x, y);
      green += image.GetGreen(x, y);
      blue += image.GetBlue(x, y);
      ++count;
    }
  }
  if (count == 0) return Colour{};
  return Colour{static_cast<int>(red / count), static_cast<int>(green / count), static_cast<int>(blue / count)};
}

// The colour most of the area shows (its background).
Colour AreaColour(const wxImage& image) {
  std::map<long, int> counts;
  for (int y = 0; y < image.GetHeight(); ++y) {
    for (int x = 0; x < image.GetWidth(); ++x) {
      ++counts[(static_cast<long>(image.GetRed(x, y)) << 16) | (image.GetGreen(x, y) << 8) | image.GetBlue(x, y)];
    }
  }
  long best = 0xFFFFFF;
  int most = -1;
  for (const auto& [colour, count] : counts) {
    if (count > most) {
      most = count;
      best = colour;
    }
  }
  return Colour{static_cast<int>(best >> 16), static_cast<int>((best >> 8) & 255), static_cast<int>(best & 255)};
}

std::string Text(const Colour& c) {
  return std::to_string(c.red) + "," + std::to_string(c.green) + "," + std::to_string(c.blue);
}

class ClientCodePages : public ClientServedWindow {
 protected:
  void SetUp() override {
    folder_.Write("settings/SearchAndCheck/VS1.ini", "[ParametersCheckingModules]\r\nCatalgModulesConfiguration=" +
                                                         std::string(KOVRA_FIXTURES) + "/dump_regions\r\n");
    ASSERT_NO_FATAL_FAILURE(OpenWindow("10,10,1100,760"));
  }
};

TEST_F(ClientCodePages, TheAddressBoxAsksOnEveryTabAndAHitOpensColouredCode) {
  TFormClient& model = Model();
  ASSERT_EQ(model.TreeViewTabs.AllNodes().size(), 1u);
  TreeNode* start = model.TreeViewTabs.Selected();

  // The start tab: a typed search replaces the menu.
  const std::string search = "q=SAC.VS1&findstr=TrailingMarker";
  ASSERT_NO_FATAL_FAILURE(AskInAddressBox(search));
  ASSERT_TRUE(PageHolds("Occurrences found")) << Messages() << Source().substr(0, 2000);
  EXPECT_EQ(model.TreeViewTabs.Selected(), start);
  EXPECT_EQ(model.TreeViewTabs.AllNodes().size(), 1u) << "asked in the same tab";
  EXPECT_EQ(Native(model.EditAddress.Text()).rfind("q=SAC.VS1", 0), 0u) << Native(model.EditAddress.Text());
  EXPECT_TRUE(SaveScreenshot(CaptureWindow(view_), "client_address_box_start_tab.png"));

  // The hit's link opens the whole module in a second tab, the hit marked.
  const wxRect hit = ElementOnScreen(Web(), "a[href*=\"view=ModuleCompletely\"]");
  ASSERT_FALSE(hit.IsEmpty()) << Source().substr(0, 3000);
  Click(hit.GetPosition() + wxPoint(4, hit.GetHeight() / 2));
  ASSERT_TRUE(PumpUntil([&] { return model.TreeViewTabs.AllNodes().size() == 2; })) << Messages();
  ASSERT_TRUE(PageHolds("class=\"findstr\"")) << Messages() << Source().substr(0, 3000);
  TreeNode* second = model.TreeViewTabs.Selected();
  ASSERT_NE(second, start);
  EXPECT_EQ(Native(model.EditAddress.Text()),
            "q=SAC.VS1.CommonModule.Tools&page=Functions&view=ModuleCompletely&findstr=TrailingMarker&findline=24")
      << "the box shows the question of the page on screen";

  // Keywords, strings and the searched word, each in a colour of its own: each read from the
  // screen once it is scrolled into view and drawn there.
  EXPECT_TRUE(SaveScreenshot(CaptureWindow(view_), "client_module_coloured_text.png"));
  const auto drawn = [&](const char* selector) {
    const wxRect rect = ElementOnScreen(Web(), selector, 6);
    return rect.IsEmpty() ? wxImage() : CaptureSettled(rect);
  };
  const wxImage keyword = drawn(".cd1cr");  // "Procedure", "EndProcedure"
  const wxImage literal = drawn(".cd1cb");
  const wxImage found = drawn(".findstr");  // the hit
  ASSERT_TRUE(keyword.IsOk());
  ASSERT_TRUE(literal.IsOk());
  ASSERT_TRUE(found.IsOk());
  const Colour keywordInk = InkColour(keyword);
  const Colour literalInk = InkColour(literal);
  const Colour foundArea = AreaColour(found);
  const Colour white{};
  SCOPED_TRACE("keyword " + Text(keywordInk) + ", string " + Text(literalInk) + ", found " + Text(foundArea));
  EXPECT_GT(keywordInk.Distance(literalInk), 120) << "keywords and strings are told apart";
  EXPECT_GT(keywordInk.blue, keywordInk.red + 60) << "keywords are blue";
  EXPECT_GT(literalInk.red, literalInk.blue + 60) << "strings are red";
  EXPECT_GT(foundArea.Distance(white), 100) << "the searched word stands on a highlight";
  EXPECT_GT(foundArea.red, foundArea.blue + 100) << "a yellow highlight";
  EXPECT_GT(foundArea.green, foundArea.blue + 80) << "a yellow highlight";
  EXPECT_GT(foundArea.Distance(keywordInk), 150);
  EXPECT_GT(foundArea.Distance(literalInk), 150);

  // The second tab: a typed question shows its page there, and the box its question.
  const std::string kind = "q=SAC.VS1.CommonModule";
  ASSERT_NO_FATAL_FAILURE(AskInAddressBox(kind));
  ASSERT_TRUE(PageHolds("Callers")) << Messages() << Source().substr(0, 2000);
  EXPECT_EQ(Source().find("class=\"findstr\""), std::string::npos) << "the module text is gone";
  EXPECT_EQ(model.TreeViewTabs.Selected(), second);
  EXPECT_EQ(model.TreeViewTabs.AllNodes().size(), 2u);
  EXPECT_EQ(Native(model.EditAddress.Text()).rfind(kind, 0), 0u) << Native(model.EditAddress.Text());
  EXPECT_TRUE(SaveScreenshot(CaptureWindow(view_), "client_address_box_second_tab.png"));
}

// The first launch on a display: the user cancels the dialog, by its cancel button or by Esc. No
// base is kept, none is asked, the settings file names none, and nothing of the dialog stays on
// the screen.
TEST(ClientFirstLaunchCancel, CancellingTheDialogByItsButtonOrEscKeepsNoBase) {
  for (const bool byEsc : {false, true}) {
    SCOPED_TRACE(byEsc ? "Esc" : "the cancel button");
    TempFolder folder;
    ASSERT_TRUE(folder.ok());
    folder.MakeFolder("bin");  // no settings file: the first launch
    OwnClientWindow window(folder);
    ClientWindowView* view = window.View();
    TFormClient& model = window.Model();
    ASSERT_TRUE(model.FirstLaunch);

    wxUIActionSimulator input;
    std::string heading;
    wxRect dialogArea;
    wxImage dialogShown;
    WhenModal cancel([&] {
      for (wxWindow* window : wxTopLevelWindows) {
        if (window == view || !window->IsShownOnScreen()) continue;
        std::vector<wxStaticText*> labels;
        Collect(window, labels);
        if (!labels.empty()) heading = labels.front()->GetLabel().utf8_string();
        dialogArea = window->GetScreenRect();
        dialogShown = CaptureWindow(window);
        SaveScreenshot(dialogShown, "client_first_launch_cancel.png");
        if (byEsc) {
          input.Char(WXK_ESCAPE);
          return;
        }
        std::vector<wxButton*> buttons;
        Collect(window, buttons);
        for (wxButton* button : buttons) {
          if (button->GetLabel() != "Cancellation" || !button->IsShownOnScreen()) continue;
          input.MouseMove(button->GetScreenRect().GetPosition() + button->GetSize() / 2);
          Pump(50);
          input.MouseClick();
        }
      }
    });
    window.Show();  // the first show runs the dialog until the user closes it
    ASSERT_TRUE(cancel.Acted()) << "no dialog on the screen";
    EXPECT_FALSE(cancel.Rescued()) << "the dialog stayed open";
    EXPECT_EQ(heading, "First launch of the client");
    // The dialog gone from the screen, the window alone where the window manager leaves it.
    ASSERT_TRUE(PumpUntil([&] { return ShownWindowsOf(getpid()).size() == 1; })) << "the dialog stays on the screen";
    ASSERT_TRUE(WindowPlaced(view));
    // Where the dialog was, the window below shows itself as it draws itself when asked again: no
    // painted remains of the dialog.
    const wxRect area = dialogArea.Intersect(view->GetScreenRect());
    ASSERT_FALSE(area.IsEmpty());
    const wxImage left = CaptureSettled(area);
    SaveScreenshot(left, "client_first_launch_after_cancel.png");
    view->Refresh();
    view->Update();
    const wxImage redrawn = CaptureSettled(area);
    EXPECT_LT(DifferingShare(left, redrawn), 0.01) << "parts of the dialog stay painted";
    EXPECT_GT(DifferingShare(left, dialogShown.GetSubImage(wxRect(area.GetPosition() - dialogArea.GetPosition(), area.GetSize()))), 0.2);
    EXPECT_EQ(model.CurrentBase, nullptr);
    EXPECT_EQ(model.TreeViewFavs.AllNodes().size(), 1u) << "only the root of the bases";
    EXPECT_TRUE(model.TreeViewTabs.AllNodes().empty()) << "nothing asked";
    EXPECT_EQ(Native(model.MemoInform.Text()).find("Could not connect"), std::string::npos);
    const std::string file = folder.Read("bin/kovra-Client.ini");
    EXPECT_NE(file.find("[Bases]\r\n"), std::string::npos) << file;
    EXPECT_EQ(file.find("Demo"), std::string::npos) << file;
  }
}

}  // namespace
}  // namespace kovra::testing
