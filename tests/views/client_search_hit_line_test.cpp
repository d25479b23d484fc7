// A string search's hits in one long module, opened in the client window on a real display by
// clicking their links: each opens the module's whole text with its own line in view and its
// occurrence marked as the hit, not at the module's first occurrence. The in-process base serves
// a search-and-check variant of the dump with region modules, to which the test adds a module of
// 600 lines holding the searched word near its top and near its end.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>
#include <wx/webview.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "client/form_client.h"
#include "client_page_wait.h"
#include "client_served_window.h"
#include "datasource/data_base_server.h"
#include "screen_capture.h"
#include "support/temp_folder.h"
#include "views/client_window_view.h"
#include "views/wx_browser_view.h"
#include "views/wx_desktop.h"
#include "views/wx_event_loop.h"

namespace kovra::testing {
namespace {

std::string Native(const AStr& text) { return AStrToUtf8(text); }

constexpr int kNearTop = 3;       // the line of the first hit
constexpr int kModuleLines = 600;

// A module with the word "FarMarker" on line 3 (in one region) and on the line before the last
// (in another), many plain lines between.
std::string LongModule(int& farLine) {
  std::string text = "\xEF\xBB\xBF// A long module\n#Region Settings\nFarMarker = 1;\n";
  int line = 3;
  while (line < kModuleLines - 4) {
    ++line;
    text += "Value" + std::to_string(line) + " = " + std::to_string(line) + ";\n";
  }
  text += "#EndRegion\n#Region Tail\nFarMarker = 2;\n#EndRegion\n";
  farLine = line + 3;
  return text;
}

// Where an element stands in the page's view, without scrolling: its top and bottom and the
// view's height, and the text that follows it on its line.
struct Placed {
  int top = 0, bottom = 0, viewHeight = 0;
  std::string lineText;
  bool found = false;
};

Placed PlaceOf(wxWebView* web, const std::string& selector) {
  wxString out;
  const std::string script =
      "(function(){var e=document.querySelector('" + selector + "');if(!e)return '';"
      "var r=e.getBoundingClientRect();var t=e.textContent;"
      "for(var n=e.nextSibling;n&&n.nodeName!=='BR';n=n.nextSibling)t+=n.textContent;"
      "return [Math.round(r.top),Math.round(r.bottom),window.innerHeight].join(',')+'|'+t;})()";
  Placed placed;
  if (!web->RunScript(script, &out) || out.empty()) return placed;
  const std::string text = out.utf8_string();
  const size_t bar = text.find('|');
  if (bar == std::string::npos) return placed;
  if (std::sscanf(text.substr(0, bar).c_str(), "%d,%d,%d", &placed.top, &placed.bottom, &placed.viewHeight) != 3) {
    return placed;
  }
  placed.lineText = text.substr(bar + 1);
  placed.found = true;
  return placed;
}

class ClientSearchHitLine : public ClientServedWindow {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.ok());
    // The dump with region modules and one long module more.
    const std::string dump = folder_.Native("dump");
    std::filesystem::copy(std::string(KOVRA_FIXTURES) + "/dump_regions", dump, std::filesystem::copy_options::recursive);
    std::string configuration = folder_.Read("dump/Configuration.xml");
    const std::string listed = "<CommonModule>Tools</CommonModule>";
    const size_t at = configuration.find(listed);
    ASSERT_NE(at, std::string::npos);
    configuration.insert(at + listed.size(), "\n\t\t\t<CommonModule>Long</CommonModule>");
    folder_.Write("dump/Configuration.xml", configuration);
    std::string description = folder_.Read("dump/CommonModules/Tools.xml");
    description.replace(description.find("<Name>Tools</Name>"), 18, "<Name>Long</Name>");
    description.replace(description.find("000000000901"), 12, "000000000999");
    folder_.Write("dump/CommonModules/Long.xml", description);
    folder_.Write("dump/CommonModules/Long/Ext/Module.bsl", LongModule(farLine_));

    folder_.Write("settings/SearchAndCheck/VS1.ini",
                  "[ParametersCheckingModules]\r\nCatalgModulesConfiguration=" + dump + "\r\n");
    ASSERT_NO_FATAL_FAILURE(OpenWindow("10,10,1024,700"));
  }
  // Clicks the result link whose address holds the text, scrolled into view first.
  void ClickLink(const std::string& hrefPart) {
    const wxRect link = ElementOnScreen(Web(), "a[href*=\"" + hrefPart + "\"]");
    ASSERT_FALSE(link.IsEmpty()) << hrefPart << "\n" << Source().substr(0, 4000);
    Click(link.GetPosition() + wxPoint(4, link.GetHeight() / 2));
  }

  int farLine_ = 0;
};

TEST_F(ClientSearchHitLine, EachHitOpensItsModuleAtItsOwnLine) {
  TFormClient& model = Model();

  const struct {
    int line;
    const char* lineText;
  } hits[] = {{farLine_, "FarMarker = 2;"}, {kNearTop, "FarMarker = 1;"}};
  size_t tabs = model.TreeViewTabs.AllNodes().size();
  for (const auto& hit : hits) {
    SCOPED_TRACE("line " + std::to_string(hit.line));
    // The search typed into the address box, on the tab shown.
    ASSERT_NO_FATAL_FAILURE(AskInAddressBox("q=SAC.VS1&findstr=FarMarker"));
    ASSERT_TRUE(PageHolds("Occurrences found: 2")) << Messages() << Source().substr(0, 3000);
    ASSERT_NO_FATAL_FAILURE(ClickLink("findline=" + std::to_string(hit.line)));
    ASSERT_TRUE(PumpUntil([&] { return model.TreeViewTabs.AllNodes().size() == tabs + 1; })) << Messages();
    ++tabs;
    ASSERT_TRUE(PageHolds("class=\"findstr\"")) << Messages() << Source().substr(0, 3000);
    EXPECT_EQ(Native(model.EditAddress.Text()),
              "q=SAC.VS1.CommonModule.Long&page=Functions&view=ModuleCompletely&findstr=FarMarker&findline=" +
                  std::to_string(hit.line));
    // The client brings the hit into view once the page has loaded.
    Placed marked;
    ASSERT_TRUE(PumpUntil(
        [&] {
          marked = PlaceOf(Web(), ".cd1c .findstr");
          return marked.found && marked.top >= 0 && marked.bottom <= marked.viewHeight;
        }))
        << "the hit is not in view: top " << marked.top << ", bottom " << marked.bottom << ", view "
        << marked.viewHeight;
    EXPECT_EQ(marked.lineText, hit.lineText) << "the marked occurrence stands on the hit's line";
    const Placed other = PlaceOf(Web(), ".cd1c .cd1cy");
    ASSERT_TRUE(other.found) << "the other occurrence is highlighted";
    EXPECT_NE(other.lineText, hit.lineText);
    if (hit.line == farLine_) {
      EXPECT_LT(other.bottom, 0) << "the module's first occurrence, far above, is out of view";
      EXPECT_TRUE(SaveScreenshot(CaptureWindow(view_), "client_search_hit_far_line.png"));
    }
  }
}

}  // namespace
}  // namespace kovra::testing
