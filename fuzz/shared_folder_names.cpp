// Fuzz target: names of the shared folder that come from outside. Each line of the input is taken
// as a file's base name in the shared folder (the server's passes take only session ids and
// request numbers), as a file name an answer names (the client fetches it into its Temp folder
// only when it stays inside), and as a client's base address (the road and session id derived
// from it). No name leads outside its folder, and ids are digits of the right length.
#include "datasource/data_base_client.h"
#include "datasource/data_base_server.h"
#include "datasource/question_lines.h"
#include "runtime/file_system.h"
#include "runtime/paths.h"
#include "server/shared_folder_pass.h"
#include "support/fuzz_support.h"

using namespace kovra;

namespace {

bool Digits(AStrView text) {
  if (text.empty()) return false;
  for (const char16_t c : text) {
    if (c < u'0' || c > u'9') return false;
  }
  return true;
}

// True when the joined path is the folder, "/", and a relative rest without ".." elements.
bool Inside(AStrView folder, AStrView joined) {
  const AStr prefix = AStr(folder) + u"/";
  if (joined.substr(0, prefix.size()) != prefix) return false;
  const AStr rest = AStr(joined.substr(prefix.size()));
  if (rest.empty() || rest[0] == u'/') return false;
  size_t start = 0;
  while (start <= rest.size()) {
    const size_t end = rest.find(u'/', start);
    const AStr element = rest.substr(start, end == AStr::npos ? AStr::npos : end - start);
    if (element == u"..") return false;
    if (end == AStr::npos) break;
    start = end + 1;
  }
  return true;
}

struct State {
  TDataBaseServer base;
  AStr folder;
};

State& Kept() {
  return fuzz::KeptState([] {
    auto* state = new State;
    state->folder = fuzz::KeptTempFolder();
    state->base.SettingsFolder = JoinPath(state->folder, u"settings") + u"/";
    state->base.SharedFolder = JoinPath(state->folder, u"shared");
    EnsureDirectory(state->base.SharedFolder);
    return state;
  });
}

void SessionName(AStrView name) {
  if (!IsSharedSessionName(name)) return;
  fuzz::Check(Digits(name) && name.size() <= 6, "a shared-folder session is one to six digits", name);
  fuzz::Check(Inside(u"/f", JoinPath(u"/f", name)), "a session's folder stays inside the shared folder", name);
  fuzz::Check(IsSessionIdText(name), "a shared-folder session is a session id", name);
}

void AnswerFileName(State& state, AStrView name) {
  TDataBaseClient client;
  client.Sleep = [](int) {};
  client.SetAddress(state.base.SharedFolder);
  client.AddFileItem(u"k", name);
  client.SetFileItemValue(u"k", u"1");
  const AStr temp = JoinPath(state.base.SettingsFolder, u"Temp");
  const AStr local = SafeJoin(temp, name);
  if (!local.empty()) {
    fuzz::Check(Inside(temp, local), "an answer file lands inside the Temp folder", name);
  }
  const AStr error = client.LoadAnswerFiles();
  if (local.empty()) fuzz::Check(!error.empty(), "a name leading outside is refused", name);
  fuzz::Check(!FileExists(JoinPath(state.folder, u"escaped")), "nothing is written beside the folders", name);
}

void Address(AStrView address) {
  TDataBaseClient client;
  client.UnixTime = [] { return int64_t{1765000123}; };
  client.Scrambled = address.size() % 2 == 0 ? 1 : 0;
  client.SetAddress(address);
  const int road = client.ModeConnection;
  fuzz::Check(road >= kRoadInProcess && road <= kRoadNone, "a road of the table", address);
  fuzz::Check(client.RequestCounter == 0, "a new session starts at request 1", address);
  if (road == kRoadSharedFolder) {
    fuzz::Check(Digits(client.SessionId) && client.SessionId.size() >= 2 && client.SessionId.size() <= 6,
                "a shared-folder session is two to six digits", client.SessionId);
  } else if (road == kRoadRelay) {
    fuzz::Check(Digits(client.SessionId) && client.SessionId.size() > 6, "a relay session is longer", client.SessionId);
  } else if (road == kRoadRelayPlain) {
    fuzz::Check(client.SessionId.empty(), "a plain relay base has no session", address);
  } else {
    fuzz::Check(client.SessionId == u"1", "other roads keep the session 1", address);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::StartRun();
  State& state = Kept();
  ServedBase = &state.base;
  const StringList lines = fuzz::Utf8Lines(fuzz::Bytes(data, size));
  for (size_t i = 0; i < lines.size() && i < 16; ++i) {
    SessionName(lines[i]);
    AnswerFileName(state, lines[i]);
    Address(lines[i]);
  }
  ServedBase = nullptr;
  fuzz::EndRun();
  return 0;
}
