// Shared fixture of the web tests: a context whose settings store is loaded from a fresh
// temporary settings directory, and a helper that binds a question to its session and tab the
// way the dispatcher does.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

#include "runtime/astr.h"
#include "users/accessible_objects.h"
#include "users/password_check.h"
#include "users/settings_save.h"
#include "users/settings_store.h"
#include "web/web_context.h"

namespace kovra::testing {

// A new empty folder under the system's temporary folder.
inline std::filesystem::path MakeTempFolder() {
  std::random_device random;
  const auto base = std::filesystem::temp_directory_path();
  for (;;) {
    auto folder = base / ("kovra-web-" + std::to_string(random()));
    if (std::filesystem::create_directory(folder)) return folder;
  }
}

class LoadedContext : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = MakeTempFolder();
    context_ = NewLoadedContext();
  }
  void TearDown() override {
    CloseAndFree(context_);
    std::filesystem::remove_all(folder_);
  }

  // A context over the fixture's settings directory for the login Bob.
  TWebContext* NewLoadedContext() {
    auto* context = new TWebContext;
    context->CatalogExternalSettings = Utf8ToAStr(folder_.string());
    LoadSettingsStore(*context);
    context->CurrrentLogin = u"Bob";
    context->LoginSessionsTable = GetLoginSessionsTable(*context, u"Bob");
    return context;
  }
  static void CloseAndFree(TWebContext*& context) {
    if (context == nullptr) return;
    CloseSettingsStore(*context);
    delete context;
    context = nullptr;
  }

  // Binds a question of a session, with or without a tab id, as the dispatcher does.
  AStr Ask(AStrView session, AStrView tab = u"", bool force = false) {
    context_->QuestionParameters->Clear();
    context_->AnswerParameters->Clear();
    context_->ParametersTabsAlreadyDefined = 0;
    if (!tab.empty()) context_->SetQuestionParameter(u"idps", tab);
    context_->CurrentSession = AStr(session);
    const AStr id = context_->DefineTab(force);
    context_->CurrentTabProperties = context_->GetTabPropertiesTable(session, id);
    return id;
  }

  std::filesystem::path folder_;
  TWebContext* context_ = nullptr;
};

}  // namespace kovra::testing
