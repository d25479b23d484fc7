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

#include "support/served_base_test.h"
#include "web/session_tab_store.h"

namespace kovra::testing {

class SacTest : public ServedBaseTest {
 protected:
  void SetUp() override {
    PrepareBase();
    ConnectBase();
    context().TableLogins->DeleteAllRows();
    AddLogin(u"Administrator", u"adm", u"Administrator");
    WriteProfile(u"Analysts", u"");
    WriteProfile(u"Readers", u"1");
    AddLogin(u"Bob", u"bob", u"Analysts");
    AddLogin(u"Rita", u"rita", u"Readers");
  }

  using ServedBaseTest::AddLogin;
  using ServedBaseTest::WriteProfile;
  void AddLogin(AStrView name, AStrView password, AStrView rights) {
    AddLogin(name, password, u"1", rights, u"");
  }
  // A rights profile granting the module.
  void WriteProfile(AStrView profile, AStrView readOnly) {
    WriteProfile(profile, {{u"Module", u"SearchByFilesConfigurations"}}, readOnly);
  }

  // ---- Settings texts of variants ----
  std::string VariantFile(const std::string& name) const {
    return folder_.Native("settings") + "/SearchAndCheck/" + name + ".ini";
  }
  // A variant reading the fixture dump, with the checks that find errors in it when asked, and
  // the further settings lines given.
  void WriteVariant(const std::string& name, bool checks = true, const std::string& more = "") {
    std::string text = "[ParametersCheckingModules]\r\n";
    text += "CatalgModulesConfiguration=" + std::string(KOVRA_FIXTURES) + "/dump\r\n";
    if (checks) {
      for (const char* key : {"CheckConfigurationModules", "CheckUnusedVariables",
                              "CheckFunctionParameters", "CheckUnusedFunctions"}) {
        text += std::string(key) + "=\r\n";
      }
    }
    WriteFile(VariantFile(name), text + more);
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

  // The error lines of the answer, joined by "|".
  std::string Errors() const {
    std::string out;
    for (const auto& [key, value] : Pairs()) {
      if (key.rfind("e:", 0) == 0 && key != "e:c") out += value + "|";
    }
    return out;
  }
};

}  // namespace kovra::testing
