// Shared fixture of the served base tests: a module registry and a served base over a fresh
// temporary folder (settings directory "settings/", shared folder "shared"), made the
// process-wide ones, with helpers to open the base, add logins and read the message log and
// answer lines.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "datasource/data_base_server.h"
#include "datasource/module_registry.h"
#include "runtime/message_log.h"
#include "runtime/password_digest.h"
#include "support/logged_texts.h"
#include "support/temp_folder.h"
#include "users/settings_store.h"
#include "web/web_context.h"

namespace kovra::testing {

class ServedBaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.ok());
    LogClear();
    ModuleRegistry = &registry_;
    ServedBase = &base_;
    base_.SettingsFolder = folder_.Path("settings") + u"/";
    base_.SharedFolder = folder_.Path("shared");
    folder_.MakeFolder("settings");
    folder_.MakeFolder("shared");
  }
  void TearDown() override {
    base_.Connect(0);
    ServedBase = nullptr;
    ModuleRegistry = nullptr;
    LogClear();
  }

  // Opens the base of the program's own kinds and adds the test logins: Bob (password "bob"),
  // Carol (password "carol", scrambling), Dave (disabled).
  void Open() {
    base_.Connect(1);
    ASSERT_EQ(base_.Open, 1);
    ASSERT_NE(CurrentWebContext, nullptr);
    AddLogin(u"Bob", u"bob", u"1", u"");
    AddLogin(u"Carol", u"carol", u"1", u"1");
    AddLogin(u"Dave", u"dave", u"", u"");
    LogClear();
  }
  TWebContext& context() { return *CurrentWebContext; }

  void AddLogin(AStrView name, AStrView password, AStrView includ, AStrView deflate) {
    ValueTreeRow* row = AppendTableRow(context().TableLogins);
    SetCellByName(row, u"Description", name);
    SetCellByName(row, u"Password", PasswordDigest(password));
    SetCellByName(row, u"Includ", includ);
    SetCellByName(row, u"Deflate", deflate);
    SetCellByName(row, u"Rights", u"Administrator");
  }

  // The texts of the log lines after their time stamps (raw lines as they stand).
  static std::vector<std::string> Logged() { return LoggedTexts(); }
  static bool LoggedLine(const std::string& text) {
    for (const std::string& line : Logged()) {
      if (line == text) return true;
    }
    return false;
  }

  // The value of the first pair of that name in answer lines; "<none>" when there is none.
  static std::string PairValue(const StringList& lines, const std::u16string& name) {
    for (size_t i = 0; i + 1 < lines.size(); i += 2) {
      if (lines[i] == name) return AStrToUtf8(lines[i + 1]);
    }
    return "<none>";
  }

  TempFolder folder_;
  TModuleRegistry registry_;
  TDataBaseServer base_;
};

}  // namespace kovra::testing
