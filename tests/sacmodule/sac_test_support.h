// Shared fixture of the search-and-check module tests: a served base of the search-and-check
// kind over a fresh temporary settings directory, logins of known passwords (an administrator,
// a user who may change data, a read-only user), and questions asked the way every transport
// asks them: question lines into the served base, answer lines out. Settings texts of variants
// name the fixture configuration dump, which the analyser only reads.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "datasource/data_base_server.h"
#include "datasource/module_registry.h"
#include "runtime/message_log.h"
#include "runtime/objects.h"
#include "runtime/password_digest.h"
#include "support/temp_folder.h"
#include "users/accessible_objects.h"
#include "users/settings_store.h"
#include "web/session_tab_store.h"
#include "web/web_context.h"

namespace kovra::testing {

using Params = std::vector<std::pair<std::u16string, std::u16string>>;

class SacTest : public ::testing::Test {
 protected:
  static constexpr char16_t kSession[] = u"101";

  void SetUp() override {
    ASSERT_TRUE(folder_.ok());
    ModuleRegistry = &registry_;
    ServedBase = &base_;
    base_.SettingsFolder = folder_.Path("settings") + u"/";
    folder_.MakeFolder("settings");
    base_.Connect(1);
    ASSERT_EQ(base_.Open, 1);
    context().TableLogins->DeleteAllRows();
    AddLogin(u"Administrator", u"adm", u"Administrator");
    WriteProfile(u"Analysts", u"");
    WriteProfile(u"Readers", u"1");
    AddLogin(u"Bob", u"bob", u"Analysts");
    AddLogin(u"Rita", u"rita", u"Readers");
  }
  void TearDown() override {
    base_.Connect(0);
    ServedBase = nullptr;
    ModuleRegistry = nullptr;
    LogClear();
  }

  TWebContext& context() { return *CurrentWebContext; }

  void AddLogin(AStrView name, AStrView password, AStrView rights) {
    ValueTreeRow* row = AppendTableRow(context().TableLogins);
    SetCellByName(row, u"Description", name);
    SetCellByName(row, u"Password", PasswordDigest(password));
    SetCellByName(row, u"Includ", u"1");
    SetCellByName(row, u"Rights", rights);
  }
  // A rights profile granting the module.
  void WriteProfile(AStrView profile, AStrView readOnly) {
    ValueTreeRow* rights = AppendTableRow(context().TableRights);
    SetCellByName(rights, u"Description", profile);
    SetCellByName(rights, u"ReadOnly", readOnly);
    ValueTable* table = NewValueTable(kAccessibleColumns);
    ValueTreeRow* row = AppendTableRow(table);
    SetCellByName(row, u"Type", u"Module");
    SetCellByName(row, u"Name", u"SearchByFilesConfigurations");
    SaveAccessibleObjects(context(), table, profile);
    DeleteObject1C(table);
  }

  // ---- Settings texts of variants ----
  std::string VariantFile(const std::string& name) const {
    return folder_.Native("settings") + "/SearchAndCheck/" + name + ".ini";
  }
  // A variant reading the fixture dump with the checks that find errors in it.
  void WriteVariant(const std::string& name, bool checks = true) {
    std::string text = "[ParametersCheckingModules]\r\n";
    text += "CatalgModulesConfiguration=" + std::string(KOVRA_FIXTURES) + "/dump\r\n";
    if (checks) {
      for (const char* key : {"CheckConfigurationModules", "CheckUnusedVariables",
                              "CheckFunctionParameters", "CheckUnusedFunctions"}) {
        text += std::string(key) + "=\r\n";
      }
    }
    WriteFile(VariantFile(name), text);
  }
  static void WriteFile(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }
  static std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // Every file below the settings folder "SearchAndCheck" with its content.
  std::map<std::string, std::string> SettingsTexts() const {
    std::map<std::string, std::string> files;
    const std::filesystem::path root = folder_.Native("settings") + "/SearchAndCheck";
    if (!std::filesystem::exists(root)) return files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
      if (entry.is_regular_file()) {
        files[std::filesystem::relative(entry.path(), root).string()] = ReadFile(entry.path());
      }
    }
    return files;
  }

  // ---- Questions ----
  static Params As(const std::u16string& login, Params more) {
    static const std::map<std::u16string, std::u16string> passwords = {
        {u"Administrator", u"adm"}, {u"Bob", u"bob"}, {u"Rita", u"rita"}};
    const auto known = passwords.find(login);
    Params params = {{u"login", login},
                     {u"pwd", known == passwords.end() ? std::u16string() : known->second}};
    params.insert(params.end(), more.begin(), more.end());
    return params;
  }
  void Answer(const Params& params) {
    StringList question;
    for (const auto& [name, value] : params) {
      question.push_back(name);
      question.push_back(value);
    }
    result_ = base_.ProcessQuestion(question, answer_, kSession);
  }
  std::string Text() const { return AStrToUtf8(result_); }
  std::string Value(const std::string& name) const {
    for (const auto& [key, value] : Pairs()) {
      if (key == name) return value;
    }
    return "<absent>";
  }
  bool AnswerMentions(const std::string& text) const {
    for (const auto& entry : Pairs()) {
      if (entry.second.find(text) != std::string::npos) return true;
    }
    return false;
  }
  // The error lines of the answer, joined by "|".
  std::string Errors() const {
    std::string out;
    for (const auto& [key, value] : Pairs()) {
      if (key.rfind("e:", 0) == 0 && key != "e:c") out += value + "|";
    }
    return out;
  }
  std::vector<std::pair<std::string, std::string>> Pairs() const {
    std::vector<std::pair<std::string, std::string>> pairs;
    for (size_t i = 0; i + 1 < answer_.size(); i += 2) {
      pairs.emplace_back(AStrToUtf8(answer_[i]), AStrToUtf8(answer_[i + 1]));
    }
    return pairs;
  }
  std::string Dump() const {
    std::string out = "text=" + Text() + "\n";
    for (const auto& [key, value] : Pairs()) out += key + "=" + value + "\n";
    return out;
  }

  TempFolder folder_;
  TModuleRegistry registry_;
  TDataBaseServer base_;
  StringList answer_;
  AStr result_;
};

}  // namespace kovra::testing
