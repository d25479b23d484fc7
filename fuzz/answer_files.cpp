// Fuzz target: answer files of the shared folder as the client reads them. The input is laid as
// a session's answer N.ab (with its marker) and as the login answer S.ida, and a scrambled base
// takes it: a file that is no scrambled text, a wrong checksum, digits that are not hexadecimal
// or any other bytes are reported in the tab's answer lines, never raised; a decoded answer's
// lines are what the plain text held.
#include "datasource/data_base_client.h"
#include "datasource/data_base_server.h"
#include "runtime/file_system.h"
#include "runtime/paths.h"
#include "support/fuzz_support.h"
#include "support/key_bytes.h"

using namespace kovra;

namespace {

struct State {
  TDataBaseServer base;
  AStr shared;
  AStr keyFile;
};

State& Kept() {
  return fuzz::KeptState([] {
    auto* state = new State;
    const AStr folder = fuzz::KeptTempFolder();
    state->base.SettingsFolder = JoinPath(folder, u"settings") + u"/";
    state->shared = JoinPath(folder, u"shared");
    state->keyFile = JoinPath(folder, u"key.cry");
    EnsureDirectory(state->shared);
    // A key file of the least accepted size, of a fixed sequence.
    fuzz::WriteWholeFile(PathToNative(state->keyFile), kovra::testing::FixedKeyBytes(8388608));
    state->base.SetCompressionFile(state->keyFile);
    return state;
  });
}

void Check(const TClientTab& tab, const TDataBaseClient& client, const char* road) {
  fuzz::Check(tab.Waiting == 0, "the answer was found", Utf8ToAStr(road));
  const StringList& raw = client.AnswerLines.lines;
  fuzz::Check(!raw.empty(), "the road always leaves an answer", Utf8ToAStr(road));
  // A scrambled text may decode to nothing; anything else reaches the tab.
  const bool scrambled = raw.size() > 2 && raw[0] == u"cryptcrc";
  fuzz::Check(scrambled || !tab.AnswerLines.empty(), "an answer reaches the tab", Utf8ToAStr(road));
  if (SessionLoginUnknown(raw)) {
    // The server's word that it knows no login for the session is said in words.
    fuzz::Check(tab.AnswerLines == StringList{kSessionTerminated}, "an unknown session is said in words",
                Utf8ToAStr(road));
  } else if (raw.size() <= 2) {
    fuzz::Check(tab.AnswerLines == raw, "a short answer is taken as it stands", Utf8ToAStr(road));
  } else if (raw[0] != u"cryptcrc") {
    fuzz::Check(tab.AnswerLines == StringList{u"not found string cryptcrc"}, "a plain answer is reported");
  }
}

// The login answer the server lays for a session it accepts: a main menu scrambled for it.
std::string AcceptedLogin(TDataBaseServer& base, AStrView session) {
  StringList lines = {u"cryptcrc", AStr()};
  lines[1] = base.EncryptStrings({u"q", u"Menu", u"a", u"Main menu"}, lines, session);
  std::string text;
  for (const AStr& line : lines) text += AStrToUtf8(line) + "\r\n";
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::StartRun();
  State& state = Kept();
  ServedBase = &state.base;
  const std::string_view bytes = fuzz::Bytes(data, size);

  TDataBaseClient client;
  client.Sleep = [](int) {};
  client.UnixTime = [] { return int64_t{1765000123}; };
  client.Scrambled = 1;
  client.KeyFilePath = state.keyFile;
  client.SetAddress(state.shared);
  const auto sessionPath = [&](AStrView name) { return PathToNative(JoinPath(state.shared, name)); };

  // The input as the login's answer, laid by the "server" during the client's first pause.
  client.Sleep = [&](int) { fuzz::WriteWholeFile(sessionPath(client.SessionId + u".ida"), bytes); };
  TClientTab tab;
  tab.RequestNumber = client.NextRequestNumber();
  client.ClientQuery(tab);
  Check(tab, client, "the login's answer is read");

  // The input as the answer of a question. The client asks in a session its login opened: the
  // "server" accepts the login of whatever session the client is in (an input that refused the
  // first one makes the client log in again) and answers the question it waits for with the input.
  client.Sleep = [&](int) {
    const AStr session = client.SessionId;
    EnsureDirectory(JoinPath(state.shared, session));
    if (!FileExists(JoinPath(state.shared, session + u".ida"))) {
      fuzz::WriteWholeFile(sessionPath(session + u".ida"), AcceptedLogin(state.base, session));
    }
    const AStr request = session + u"/" + IntToAStr(tab.RequestNumber);
    fuzz::WriteWholeFile(sessionPath(request + u".ab"), bytes);
    fuzz::WriteWholeFile(sessionPath(request + u".ae"), "");
  };
  tab.QuestionLines = {u"q", u"Menu"};
  tab.RequestNumber = client.NextRequestNumber();
  client.ClientQuery(tab);
  Check(tab, client, "a question's answer is read");

  // Every session the run made goes.
  DeletePathQuietly(state.shared);
  EnsureDirectory(state.shared);
  ServedBase = nullptr;
  fuzz::EndRun();
  return 0;
}
