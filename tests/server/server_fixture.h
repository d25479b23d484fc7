// Shared fixture of the server window tests: a program folder of its own in a fresh temporary
// folder (the program file "Kovra" in it, so the default settings file is "Kovra.ini" there),
// the user's protection key below it, a loop on a manual clock, and helpers to make the window,
// read the log lines and the Messages page.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>
#include <string>
#include <vector>

#include "datasource/key_files.h"
#include "platform/application.h"
#include "platform/event_loop.h"
#include "runtime/message_log.h"
#include "runtime/unique_strings.h"
#include "server/form_kovra.h"
#include "support/temp_folder.h"
#include "web/form_tree.h"
#include "web/page_builder_hook.h"
#include "web/web_context.h"

namespace kovra::testing {

class ServerWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.ok());
    folder_.MakeFolder("program");
    const char* config = std::getenv("XDG_CONFIG_HOME");
    savedConfig_ = config != nullptr ? std::string(config) : std::string();
    hadConfig_ = config != nullptr;
    setenv("XDG_CONFIG_HOME", folder_.Native("config").c_str(), 1);
    savedProgramDir_ = ProgramDir;
    savedTempDir_ = TempDir;
    ApplicationHint.clear();
    LogClear();
  }
  void TearDown() override {
    form_.reset();
    ApplicationHint.clear();
    ProgramDir = savedProgramDir_;
    TempDir = savedTempDir_;
    if (hadConfig_) {
      setenv("XDG_CONFIG_HOME", savedConfig_.c_str(), 1);
    } else {
      unsetenv("XDG_CONFIG_HOME");
    }
    LogClear();
  }

  AStr Program() const { return folder_.Path("program/Kovra"); }
  AStr DefaultSettings() const { return folder_.Path("program/Kovra.ini"); }

  // A new window (the old one goes first), made with the hand-over text.
  TFormKovra& Make(AStrView handOver = u"", ServerWindowOptions options = {}) {
    form_.reset();
    ApplicationHint = AStr(handOver);
    if (options.programPath.empty()) options.programPath = Program();
    form_ = std::make_unique<TFormKovra>(loop_, options);
    return *form_;
  }
  TFormKovra& form() { return *form_; }
  Edit& EditOf(AStrView name) { return form_->Get<Edit>(name); }
  CheckBox& CheckOf(AStrView name) { return form_->Get<CheckBox>(name); }

  // The texts of the lines of the log and of the Messages page after their time stamps.
  std::vector<std::string> Logged() const {
    std::vector<std::string> texts;
    for (int64_t i = 0; i < LogCount(); ++i) texts.push_back(Text(LogLine(i)));
    if (form_) {
      for (const AStr& line : form_->Get<Memo>(u"MemoInform").Lines()) texts.push_back(Text(line));
    }
    return texts;
  }
  bool LoggedLine(const std::string& text) const {
    for (const std::string& line : Logged()) {
      if (line == text) return true;
    }
    return false;
  }
  bool LoggedPart(const std::string& part) const {
    for (const std::string& line : Logged()) {
      if (line.find(part) != std::string::npos) return true;
    }
    return false;
  }

  TempFolder folder_;
  ManualClock clock_;
  PollLoop loop_{clock_};
  std::unique_ptr<TFormKovra> form_;

 private:
  static std::string Text(const AStr& line) {
    const std::string text = AStrToUtf8(line);
    const size_t dash = text.find(") - ");
    return dash == std::string::npos ? text : text.substr(dash + 4);
  }

  std::string savedConfig_;
  bool hadConfig_ = false;
  AStr savedProgramDir_;
  AStr savedTempDir_;
};

// Makes every page answered through the page-builder hook a "Constants" page that names the
// picture, written to "served/pic.png" of the folder, as the answer file "fs/pic.png". The
// caller's TearDown sets PageBuilderHook back to nullptr.
// The served base of a window made with the test key file and the shared folder "shared" of
// the folder; null (with a failed assertion) when its module parameters do not apply.
inline TDataBaseServer* ServeSharedFolder(TFormKovra& window, TempFolder& folder) {
  EXPECT_EQ(window.ApplyModuleParameters(), 1);
  TDataBaseServer* base = window.Base();
  base->SetCompressionFile(KeyFiles::Get().Full());
  EXPECT_FALSE(base->KeyData.empty());
  folder.MakeFolder("shared");
  base->SharedFolder = folder.Path("shared");
  return base;
}

inline void ConstantsPageNamesPicture(TempFolder& folder, const std::string& picture) {
  folder.Write("served/pic.png", picture);
  PageBuilderHook = [&folder](TWebContext& context, AStrView, AStrView kind) {
    context.AnswerFiles->Add(folder.Path("served/pic.png"), u"fs/pic.png");
    FinishFormPage(context, u"", kind, u"");
    return AStr(u"Constants");
  };
}

}  // namespace kovra::testing
