// Fixture of the client window tests: a window over a fresh temporary program folder (program
// file "bin/kovra", settings "bin/kovra-Client.ini", settings folder "bin/kovra-Client/"), a
// manual clock, a recording browser and a recording shell. The window makes its own served base
// and module registry, as a standalone client does; OpenServedBase opens that base so that the
// in-process road ("q=Menu") answers.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "client/form_client.h"
#include "datasource/data_base_server.h"
#include "platform/application.h"
#include "platform/event_loop.h"
#include "runtime/message_log.h"
#include "support/recording_browser.h"
#include "support/temp_folder.h"

namespace kovra::testing {

class ClientWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.ok());
    // The protection key of the test user lives in the temporary folder.
    const char* old = std::getenv("XDG_CONFIG_HOME");
    savedConfigHome_ = old != nullptr ? old : "";
    hadConfigHome_ = old != nullptr;
    setenv("XDG_CONFIG_HOME", folder_.Native("config").c_str(), 1);
    folder_.MakeFolder("bin");
    folder_.MakeFolder("bin/css");  // no fetch of auxiliary files at the first show
    savedSite_ = ClientSiteAddress;
    LogClear();
  }
  void TearDown() override {
    CloseWindow();
    ClientSiteAddress = savedSite_;
    ApplicationHint.clear();
    if (hadConfigHome_) {
      setenv("XDG_CONFIG_HOME", savedConfigHome_.c_str(), 1);
    } else {
      unsetenv("XDG_CONFIG_HOME");
    }
    LogClear();
  }

  // Makes the window (the settings file, when written before, is read).
  TFormClient& MakeWindow() {
    auto browser = std::make_unique<RecordingBrowser>();
    browser_ = browser.get();
    ClientWindowOptions options;
    options.programFile = ProgramFile();
    options.browser = std::move(browser);
    window_ = std::make_unique<TFormClient>(loop_, std::move(options));
    window_->OpenInShell = [this](AStrView target) { opened_.emplace_back(target); };
    return *window_;
  }
  void CloseWindow() {
    if (!window_) return;
    if (ServedBase != nullptr && ServedBase->Open == 1) ServedBase->Connect(0);
    window_.reset();
  }
  // Opens the window's served base over its settings folder.
  void OpenServedBase() {
    ASSERT_NE(ServedBase, nullptr);
    folder_.MakeFolder("shared");
    ServedBase->SharedFolder = folder_.Path("shared");
    ServedBase->Connect(1);
    ASSERT_EQ(ServedBase->Open, 1);
  }

  AStr ProgramFile() const { return folder_.Path("bin/kovra"); }
  std::string SettingsFile() const { return "bin/kovra-Client.ini"; }
  void WriteSettings(const std::string& text) { folder_.Write(SettingsFile(), text); }

  // The texts of the window's Messages page.
  std::vector<std::string> Messages() const {
    std::vector<std::string> lines;
    for (const AStr& line : window_->MemoInform.Lines()) lines.push_back(AStrToUtf8(line));
    return lines;
  }
  bool HasMessage(const std::string& start) const {
    for (const std::string& line : Messages()) {
      if (line.rfind(start, 0) == 0) return true;
    }
    return false;
  }

  TempFolder folder_;
  ManualClock clock_;
  PollLoop loop_{clock_};
  RecordingBrowser* browser_ = nullptr;
  std::unique_ptr<TFormClient> window_;
  std::vector<AStr> opened_;
  AStr savedSite_;
  std::string savedConfigHome_;
  bool hadConfigHome_ = false;
};

inline std::string U8(const AStr& text) { return AStrToUtf8(text); }

}  // namespace kovra::testing
