// The client window on a desktop with a window manager writes no toolkit warning: not while it is
// made and shown, not at any size down to the least it allows (with the bases panel hidden and
// shown), not when the bottom pages are switched or the bottom panel collapsed at that size; nor
// does its properties dialog, made as small as it allows.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/notebook.h>

#include <algorithm>
#include <string>
#include <vector>

#include "client/form_client.h"
#include "client/form_client_props.h"
#include "client_page_wait.h"
#include "screen_capture.h"
#include "server_desktop_probe.h"
#include "views/client_props_dialog.h"
#include "views/client_window_view.h"

namespace kovra::testing {
namespace {

// The toolkit's warnings written on standard error since the last call.
class NewWarnings {
 public:
  std::string operator()() {
    const std::string text = errors_.Text();
    const std::string fresh = ToolkitWarnings(text.substr(std::min(seen_, text.size())));
    seen_ = text.size();
    return fresh;
  }

 private:
  StandardErrorCapture errors_;
  size_t seen_ = 0;
};

TEST(ClientToolkitWarnings, NoneAtStartAtAnySizeOrWhenPagesSwitch) {
  TempFolder folder;
  ASSERT_TRUE(folder.ok());
  folder.Write("bin/kovra-Client.ini", "site\r\n[Bases]\r\nq=Menu,Guest,,0,,Local\r\n");
  NewWarnings warnings;
  OwnClientWindow window(folder);
  ClientWindowView* view = window.View();
  TFormClient& model = window.Model();
  window.Show();
  ASSERT_TRUE(ClientPageShown(*view)) << AStrToUtf8(model.MemoInform.Text());
  // What a change brings is laid out and drawn (and any warning of it written) once the screen
  // stops changing.
  const auto settled = [view] { CaptureSettled(view->GetScreenRect(), kPatienceMs, 300); };
  settled();
  EXPECT_EQ(warnings(), "") << "at start";

  const struct {
    int width, height;
  } sizes[] = {{1024, 700}, {800, 600}, {640, 400}, {500, 300}, {400, 260}, {300, 200}, {1, 1}, {1024, 700}};
  for (const bool bases : {false, true}) {
    if (bases != model.PanelBases.Visible()) model.BitBtnFav.Click();
    for (const auto& size : sizes) {
      const std::string step = std::string(bases ? "with" : "without") + " the bases panel at " +
                               std::to_string(size.width) + " x " + std::to_string(size.height);
      view->SetSize(size.width, size.height);
      settled();
      EXPECT_EQ(warnings(), "") << step << " (the window is " << view->GetSize().GetWidth() << " x "
                                                   << view->GetSize().GetHeight() << ")";
    }
  }
  // At the least size every bottom page is shown in turn, then the bottom panel is collapsed (a
  // second left click on the tab of the page clicked last) and restored.
  view->SetSize(1, 1);
  settled();
  for (Page* page : {&model.TabSheetDownloads, &model.TabSheetSetting, &model.TabSheetAbout, &model.TabSheetMessages}) {
    model.PageControlBottom.SetActivePage(page);
    settled();
    EXPECT_EQ(warnings(), "") << "showing the page " << AStrToUtf8(page->Caption());
  }
  for (const int size : {1024, 1}) {
    view->SetSize(size, size);
    for (int click = 0; click < 3; ++click) {
      model.PageControlBottom.MouseDown(MouseButton::Left, 10, 0);
      settled();
      EXPECT_EQ(warnings(), "") << "a left click on the Messages tab at " << size;
    }
  }
  // The properties dialog, of a base and of a tab, shown and made as small as it allows.
  for (const bool base : {true, false}) {
    TFormClientProps properties;
    properties.PanelBasesSet.SetVisible(base);
    properties.PanelPars.SetVisible(!base);
    properties.MemoPars.SetText(u"q\r\nMenu");
    WhenModal shrink([] {
      for (wxWindow* window : wxTopLevelWindows) {
        if (dynamic_cast<ClientPropsDialog*>(window) == nullptr) continue;
        window->SetSize(1, 1);
        CaptureSettled(window->GetScreenRect(), kPatienceMs, 300);
      }
      EndModalDialogsAndMenus();
    });
    properties.ShowModal();
    EXPECT_TRUE(shrink.Acted());
    EXPECT_EQ(warnings(), "") << "the properties dialog of a " << (base ? "base" : "tab");
  }
}

}  // namespace
}  // namespace kovra::testing
