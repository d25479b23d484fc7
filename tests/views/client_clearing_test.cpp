// Clearing the client's data in its window on a real display, as rows of what the folders may hold
// that cannot be cleared now: a program started from the Temp folder that still runs, a file that
// vanishes between the listing and its wipe, and a folder the user cannot enter. The user clicks
// "Clear all data on the client" on the Settings page, then closes the window (clearing on close is
// on): neither aborts, everything else is wiped and removed, and what stayed is named on the
// Messages page and in the log.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/uiaction.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "client/form_client.h"
#include "client_page_wait.h"
#include "runtime/beneath_files.h"
#include "runtime/message_log.h"
#include "screen_capture.h"
#include "server_desktop_probe.h"
#include "support/clearing_obstacles.h"
#include "support/temp_folder.h"

namespace kovra::testing {
namespace {

std::string Native(const AStr& text) { return AStrToUtf8(text); }

// Writes a file with its folders.
void WriteFile(const std::string& path, const std::string& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// The log's lines so far, one text.
std::string LogText() {
  std::string text;
  for (int64_t i = 0; i < LogCount(); ++i) text += Native(LogLine(i)) + "\n";
  return text;
}

TEST(ClientClearing, ClearingAndClosingGoPastWhatCannotBeClearedAndNameIt) {
  struct Row {
    const char* what;
    const char* stays;   // below the settings folder; "" nothing stays
    const char* reason;
    // Lays the obstacle into the settings folder (given as native path) and may hand back an act
    // run when the clearing opens an entry (the entry's name).
    std::function<std::function<void(const AStr&)>(const std::string& folder)> lay;
  };
  std::unique_ptr<BusyProgram> busy;
  const Row rows[] = {
      {"a program started from Temp still runs", "Temp/tool", "Text file busy",
       [&](const std::string& folder) {
         busy = std::make_unique<BusyProgram>(folder + "/Temp/tool");
         EXPECT_TRUE(busy->running());
         return std::function<void(const AStr&)>();
       }},
      {"a file vanishes between the listing and its wipe", "", "",
       [](const std::string& folder) {
         WriteFile(folder + "/Downloads/b-vanishing.txt", "v");
         return std::function<void(const AStr&)>([folder](const AStr& name) {
           if (name == u"a-first.txt") std::filesystem::remove(folder + "/Downloads/b-vanishing.txt");
         });
       }},
      {"a folder the user cannot enter", "Downloads/locked", "Permission denied",
       [](const std::string& folder) {
         WriteFile(folder + "/Downloads/locked/inside.txt", "inside");
         chmod((folder + "/Downloads/locked").c_str(), 0);
         return std::function<void(const AStr&)>();
       }},
  };
  wxUIActionSimulator input;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    TempFolder folder;
    ASSERT_TRUE(folder.ok());
    folder.Write("bin/kovra-Client.ini", "site\r\n[Setting]\r\nFormBounds=10,10,1000,680\r\nCBClearDataOnClose=1\r\n"
                                         "[Bases]\r\nq=Menu,Guest,,0,,Local\r\n");
    const std::string settings = folder.Native("bin/kovra-Client");
    LogClear();
    {
      // Made before the window, so that it still holds while the window is released.
      std::optional<OwnerPermissionsOnly> asOwner;
      OwnClientWindow window(folder);
      TFormClient& model = window.Model();
      window.Show();
      ASSERT_TRUE(ClientPageShown(*window.View())) << Native(model.MemoInform.Text());
      ASSERT_TRUE(WindowPlaced(window.View()));
      for (const char* plain : {"Temp/a-first.txt", "Temp/page.html", "Downloads/a-first.txt", "Downloads/report.txt"}) {
        folder.Write(std::string("bin/kovra-Client/") + plain, "plain bytes");
      }
      const std::function<void(const AStr&)> onOpen = row.lay(settings);
      if (onOpen) SetBeneathOpenObserver([&](int, const AStr&, AStrView name) { onOpen(AStr(name)); });
      asOwner.emplace();

      // The user's click on the button of the Settings page.
      model.PageControlBottom.SetActivePage(&model.TabSheetSetting);
      wxWindow* button = nullptr;
      ASSERT_TRUE(PumpUntil([&] {
        button = wxWindow::FindWindowByName("ButtonClearDataClient", window.View());
        return button != nullptr && button->IsShownOnScreen();
      }));
      input.MouseMove(button->GetScreenRect().GetPosition() + button->GetSize() / 2);
      Pump(50);
      input.MouseClick();
      ASSERT_TRUE(PumpUntil([&] { return Native(model.MemoInform.Text()).find("To permanently reset") != std::string::npos; }));
      const std::string messages = Native(model.MemoInform.Text());
      for (const char* plain : {"Temp/a-first.txt", "Temp/page.html", "Downloads/a-first.txt", "Downloads/report.txt",
                                "Downloads/b-vanishing.txt"}) {
        EXPECT_FALSE(folder.Exists(std::string("bin/kovra-Client/") + plain)) << plain;
      }
      if (*row.stays == '\0') {
        EXPECT_NE(messages.find("Reset to zero and removed all temporary and downloaded files."), std::string::npos)
            << messages;
        EXPECT_EQ(messages.find("Not cleared"), std::string::npos) << messages;
      } else {
        EXPECT_NE(messages.find("except those that stayed"), std::string::npos) << messages;
        EXPECT_NE(messages.find("Not cleared - " + settings + "/" + row.stays + " - " + row.reason), std::string::npos)
            << messages;
        EXPECT_TRUE(folder.Exists(std::string("bin/kovra-Client/") + row.stays));
      }
      SetBeneathOpenObserver(nullptr);
      // Then the window is closed, and released with clearing on close.
      folder.Write("bin/kovra-Client/Temp/next.html", "plain bytes");
    }
    EXPECT_FALSE(folder.Exists("bin/kovra-Client/Temp/next.html"));
    const std::string log = LogText();
    if (*row.stays != '\0') {
      const std::string named = "Not cleared - " + settings + "/" + row.stays + " - " + row.reason;
      const size_t click = log.find(named);
      ASSERT_NE(click, std::string::npos) << log;
      EXPECT_NE(log.find(named, click + 1), std::string::npos) << "named again on close: " << log;
    }
    chmod((settings + "/Downloads/locked").c_str(), 0700);
    busy.reset();
  }
}

}  // namespace
}  // namespace kovra::testing
