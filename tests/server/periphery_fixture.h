// Shared fixture of the server window's periphery tests: a desktop that answers dialogs from a
// script and records what was asked, and a shell that records the programs the window would
// start instead of starting them.
#pragma once
#include <optional>
#include <vector>

#include "platform/desktop.h"
#include "platform/shell.h"
#include "server_fixture.h"

namespace kovra::testing {

class ScriptedDesktop : public HeadlessDesktop {
 public:
  std::vector<AStr> fileAnswers;    // OpenFile answers in turn ("" cancels); cancelled when none left
  std::vector<AStr> folderAnswers;  // SelectFolder answers in turn
  std::vector<std::optional<AStr>> inputAnswers;  // InputQuery answers; nullopt cancels
  std::vector<FileDialogOptions> fileAsks;
  std::vector<std::pair<AStr, AStr>> folderAsks;  // title, start folder
  std::vector<std::pair<AStr, AStr>> inputAsks;   // caption, prompt
  std::vector<std::pair<AStr, AStr>> messages;    // text, caption

  DialogResult MessageBox(AStrView text, AStrView caption, MessageButtons, MessageIcon, int) override {
    messages.emplace_back(AStr(text), AStr(caption));
    return DialogResult::Ok;
  }
  AStr OpenFile(const FileDialogOptions& options) override {
    fileAsks.push_back(options);
    return Next(fileAnswers);
  }
  AStr SelectFolder(AStrView title, AStrView start) override {
    folderAsks.emplace_back(AStr(title), AStr(start));
    return Next(folderAnswers);
  }
  bool InputQuery(AStrView caption, AStrView prompt, AStr& value) override {
    inputAsks.emplace_back(AStr(caption), AStr(prompt));
    if (inputAnswers.empty() || !inputAnswers.front().has_value()) {
      if (!inputAnswers.empty()) inputAnswers.erase(inputAnswers.begin());
      return false;
    }
    value = *inputAnswers.front();
    inputAnswers.erase(inputAnswers.begin());
    return true;
  }

 private:
  static AStr Next(std::vector<AStr>& answers) {
    if (answers.empty()) return {};
    AStr answer = answers.front();
    answers.erase(answers.begin());
    return answer;
  }
};

// Makes the shell record what it is asked to start, as started, instead of starting it.
inline void RecordStartedPrograms(std::vector<std::vector<AStr>>& started) {
  Shell::SetRecorder([&started](const std::vector<AStr>& argv, bool) {
    started.push_back(argv);
    ProgramRun run;
    run.started = true;
    return run;
  });
}

class PeripheryTest : public ServerWindowTest {
 protected:
  void SetUp() override {
    ServerWindowTest::SetUp();
    SetCurrentDesktop(&desktop_);
    RecordStartedPrograms(started_);
  }
  void TearDown() override {
    ServerWindowTest::TearDown();
    Shell::SetRecorder(nullptr);
    SetCurrentDesktop(nullptr);
  }
  // The targets opened with the desktop's handler.
  std::vector<AStr> Opened() const {
    std::vector<AStr> targets;
    for (const auto& argv : started_) {
      if (argv.size() == 2 && argv[0] == u"xdg-open") targets.push_back(argv[1]);
    }
    return targets;
  }

  ScriptedDesktop desktop_;
  std::vector<std::vector<AStr>> started_;
};

}  // namespace kovra::testing
