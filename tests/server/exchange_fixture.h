// Fixture of the exchange tests: a server window whose relay settings point at a loopback test
// relay, with the test key file for scrambled sessions, helpers to start the exchange, run timer
// ticks, add logins and build what a client sends.
#pragma once
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "datasource/key_files.h"
#include "datasource/login_question.h"
#include "datasource/scrambling.h"
#include "runtime/password_digest.h"
#include "server_fixture.h"
#include "support/test_relay.h"
#include "users/settings_store.h"
#include "web/session_tab_store.h"
#include "web/web_context.h"

namespace kovra::testing {

// The access key the relay and the server share in these tests.
inline constexpr char kRelayKey[] = "relay-key-4711";

class ExchangeTest : public ServerWindowTest {
 protected:
  void SetUp() override {
    ServerWindowTest::SetUp();
    ASSERT_TRUE(relay_.Running());
    relay_.SetAccessKey(kRelayKey);
  }

  // A window set up to use the test relay (not started).
  TFormKovra& MakeForRelay(const ServerWindowOptions& options = {}) {
    TFormKovra& w = Make(u"", options);
    w.Get<CheckBox>(u"CBConnectPhp").SetChecked(true);
    EditOf(u"EditPhpAddress").SetText(Utf8ToAStr(relay_.RelayAddress()));
    EditOf(u"EditPhpPassword").SetText(Utf8ToAStr(kRelayKey));
    EditOf(u"EditPfneCry").SetText(KeyFiles::Get().Full());
    // Failures of the loopback relay come back at once; a slow reply is waited for.
    w.Base()->PhpExchange->Timeouts.connectMs = 2000;
    return w;
  }
  // The click of "Launch an exchange", and the relay worker's check and posts of the start.
  void Start() {
    CheckOf(u"CBConnect").SetChecked(true);
    if (form().Base() != nullptr) {
      EXPECT_TRUE(form().SettleRelay());
    }
  }
  bool Running() { return CheckOf(u"CBConnect").Checked() && form().Base() != nullptr && form().Base()->Open == 1; }
  // A window started over the test relay, with the web logins Bob (plain) and Carol (scrambled).
  TFormKovra& StartedOverRelay(const ServerWindowOptions& options = {}) {
    TFormKovra& w = MakeForRelay(options);
    Start();
    EXPECT_TRUE(Running());
    AddLogin(u"Bob", u"bob", false);
    AddLogin(u"Carol", u"carol", true);
    return w;
  }
  void AddLogin(AStrView name, AStrView password, bool scrambled) {
    ValueTreeRow* row = AppendTableRow(CurrentWebContext->TableLogins);
    SetCellByName(row, u"Description", name);
    SetCellByName(row, u"Password", PasswordDigest(password));
    SetCellByName(row, u"Includ", u"1");
    SetCellByName(row, u"Rights", u"Administrator");
    if (scrambled) SetCellByName(row, u"Deflate", u"1");
  }
  // One tick of the exchange timer, as the loop runs it, and the relay worker's jobs it started.
  void Tick() {
    loop_.Advance(form().Get<Timer>(u"Timer").Interval());
    if (form().Base() != nullptr) {
      EXPECT_TRUE(form().SettleRelay());
    }
  }

  // The lines of the answer posted for a question; empty when none came.
  std::vector<std::string> Answer(const std::string& idq, const std::string& num = "") {
    const std::optional<std::string> posted = relay_.AnswerFor(idq, num);
    return posted ? SplitCrLf(*posted) : std::vector<std::string>{};
  }
  // A browser's plain question of the home page.
  static std::vector<std::string> PlainQuestion(const std::string& login, const std::string& password) {
    return {"login", login, "pwd", password, "q", "Menu"};
  }
  // One relay pass and the worker's jobs it started: the pass's count (0 when the relay gave
  // nothing, else 1 plus the groups handled).
  int Pass() {
    form().RelayPass();
    EXPECT_TRUE(form().SettleRelay());
    return form().TakeRelayGroupsHandled();
  }
  // The clearing of old connections, waited for.
  void Clear(int report) {
    form().ClearOldConnections(report);
    EXPECT_TRUE(form().SettleRelay());
  }

  // The lines a client with the test key sends to open the session for the login.
  StringList LoginLines(AStrView login, AStrView password, AStrView session) {
    StringList lines;
    EXPECT_EQ(BuildLoginQuestion(client(), lines, login, PasswordDigest(password), session), u"");
    return lines;
  }
  // A client's question scrambled for the session.
  StringList Scrambled(const StringList& plain, AStrView session) {
    StringList lines{u"cryptcrc", u""};
    lines[1] = client().EncryptStrings(plain, lines, session);
    return lines;
  }
  // An answer the relay got, decoded as the client decodes it.
  StringList Decoded(const std::string& posted, AStrView session) {
    const std::vector<std::string> raw = SplitCrLf(posted);
    StringList lines;
    for (const std::string& line : raw) lines.push_back(Utf8ToAStr(line));
    StringList plain;
    if (lines.size() < 2 || lines[0] != u"cryptcrc") return plain;
    EXPECT_TRUE(client().DecryptStrings(lines, plain, session, lines[1]));
    return plain;
  }
  static std::vector<std::string> Utf8(const StringList& lines) {
    std::vector<std::string> out;
    for (const AStr& line : lines) out.push_back(AStrToUtf8(line));
    return out;
  }
  static std::string Pair(const StringList& lines, AStrView name) {
    for (size_t i = 0; i + 1 < lines.size(); i += 2) {
      if (lines[i] == name) return AStrToUtf8(lines[i + 1]);
    }
    return "<none>";
  }
  // The home page's text, the answer to q=Menu of the program's own kinds.
  std::string HomePage() {
    return AStrToUtf8(EditOf(u"EditNameConf").Text() + u" - " + form().Base()->ProgramTitleWithVersion());
  }

  TDataBaseServer& client() {
    if (!client_) {
      client_ = std::make_unique<TDataBaseServer>();
      client_->SetCompressionFile(KeyFiles::Get().Full());
    }
    return *client_;
  }

  TestRelay relay_;
  std::unique_ptr<TDataBaseServer> client_;
};

}  // namespace kovra::testing
