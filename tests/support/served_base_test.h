// Shared base of the fixtures that test a served base the way every transport asks it: a module
// registry and a served base over a fresh temporary settings folder, logins of known passwords,
// rights profiles with their accessible objects, and questions handed over as question lines of
// one session, the answer lines and result text kept for the checks.
#pragma once
#include <gtest/gtest.h>

#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "datasource/data_base_server.h"
#include "datasource/module_registry.h"
#include "runtime/collections.h"
#include "runtime/message_log.h"
#include "runtime/objects.h"
#include "runtime/password_digest.h"
#include "support/temp_folder.h"
#include "support/test_relay.h"
#include "users/accessible_objects.h"
#include "users/settings_store.h"
#include "web/web_context.h"

namespace kovra::testing {

using Params = std::vector<std::pair<std::u16string, std::u16string>>;

class ServedBaseTest : public ::testing::Test {
 protected:
  // The session every question of the tests belongs to.
  static constexpr char16_t kSession[] = u"101";

  // Points the process at this test's registry and served base, whose settings folder is
  // "settings" in the temporary folder; the caller connects it with ConnectBase.
  void PrepareBase() {
    ASSERT_TRUE(folder_.ok());
    ModuleRegistry = &registry_;
    ServedBase = &base_;
    base_.SettingsFolder = folder_.Path("settings") + u"/";
    folder_.MakeFolder("settings");
  }
  void ConnectBase() {
    base_.Connect(1);
    ASSERT_EQ(base_.Open, 1);
  }
  void TearDown() override {
    base_.Connect(0);
    ServedBase = nullptr;
    ModuleRegistry = nullptr;
    LogClear();
  }

  TWebContext& context() { return *CurrentWebContext; }

  // Points the served base's relay client at the loopback relay site, so that the answer files
  // of a relay session are posted somewhere real.
  void ConnectRelay(const TestRelay& relay) {
    ASSERT_TRUE(relay.Running());
    TPhpExchange& exchange = *base_.PhpExchange;
    exchange.RelayAddress = Utf8ToAStr(relay.RelayAddress());
    exchange.Timeouts.connectMs = 2000;
    exchange.Timeouts.totalMs = 3000;
    ASSERT_EQ(exchange.ConnectPhp(), 1);
  }

  ValueTreeRow* AddLogin(AStrView name, AStrView password, AStrView includ, AStrView rights,
                         AStrView properties) {
    ValueTreeRow* row = AppendTableRow(context().TableLogins);
    SetCellByName(row, u"Description", name);
    SetCellByName(row, u"Password", PasswordDigest(password));
    SetCellByName(row, u"Includ", includ);
    SetCellByName(row, u"Rights", rights);
    SetCellByName(row, u"Properties", properties);
    passwords_[AStr(name)] = AStr(password);
    return row;
  }

  // A rights profile (no access for new objects; read-only when readOnly is "1") whose
  // accessible-objects file holds the rows (Type, Name): it is read on first use.
  void WriteProfile(AStrView profile,
                    std::initializer_list<std::pair<const char16_t*, const char16_t*>> rows,
                    AStrView readOnly = u"") {
    ValueTreeRow* rights = AppendTableRow(context().TableRights);
    SetCellByName(rights, u"Description", profile);
    SetCellByName(rights, u"ReadOnly", readOnly);
    ValueTable* table = NewValueTable(kAccessibleColumns);
    for (const auto& [type, name] : rows) {
      ValueTreeRow* row = AppendTableRow(table);
      SetCellByName(row, u"Type", type);
      SetCellByName(row, u"Name", name);
    }
    SaveAccessibleObjects(context(), table, profile);
    DeleteObject1C(table);
  }

  // A question of a login (the password AddLogin gave it filled in), the pairs in order.
  Params As(const std::u16string& login, Params more) const {
    const auto known = passwords_.find(login);
    Params params = {{u"login", login},
                     {u"pwd", known == passwords_.end() ? std::u16string() : known->second}};
    params.insert(params.end(), more.begin(), more.end());
    return params;
  }

  // Hands the pairs to the served base as question lines of the test session and keeps its
  // answer lines and result text.
  void Answer(const Params& params) { AnswerAs(params, kSession); }
  // The same as another session (a shared-folder session id has at most 6 characters, a relay
  // session id 7 or more).
  void AnswerAs(const Params& params, AStrView session) {
    StringList question;
    for (const auto& [name, value] : params) {
      question.push_back(name);
      question.push_back(value);
    }
    result_ = base_.ProcessQuestion(question, answer_, session);
  }

  // The result text of the last question.
  std::string Text() const { return AStrToUtf8(result_); }
  // The answer lines as "name=value" lines whose names begin with the prefix.
  std::string Lines(const std::string& prefix = "") const {
    std::string out;
    for (const auto& [name, value] : Pairs()) {
      if (name.compare(0, prefix.size(), prefix) == 0) out += name + "=" + value + "\n";
    }
    return out;
  }
  // The value of the answer line of that name; "<absent>" when there is none.
  std::string Value(const std::string& name) const {
    for (const auto& [key, value] : Pairs()) {
      if (key == name) return value;
    }
    return "<absent>";
  }
  // True when some answer value contains the text.
  bool AnswerMentions(const std::string& text) const {
    for (const auto& entry : Pairs()) {
      if (entry.second.find(text) != std::string::npos) return true;
    }
    return false;
  }
  // The answer lines as (name, value) pairs.
  std::vector<std::pair<std::string, std::string>> Pairs() const {
    std::vector<std::pair<std::string, std::string>> pairs;
    for (size_t i = 0; i + 1 < answer_.size(); i += 2) {
      pairs.emplace_back(AStrToUtf8(answer_[i]), AStrToUtf8(answer_[i + 1]));
    }
    return pairs;
  }
  // The result text and every answer line, for failure messages.
  std::string Dump() const { return "text=" + Text() + "\n" + Lines(); }

  TempFolder folder_;
  TModuleRegistry registry_;
  TDataBaseServer base_;
  StringList answer_;
  AStr result_;
  std::map<AStr, AStr> passwords_;  // login -> password, as AddLogin gave them
};

}  // namespace kovra::testing
