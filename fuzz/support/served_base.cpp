// The served base of the question targets (see served_base.h).
#include "support/served_base.h"

#include <filesystem>
#include <string>

#include "runtime/message_log.h"
#include "runtime/password_digest.h"
#include "support/fuzz_support.h"
#include "users/settings_store.h"
#include "web/session_tab_store.h"
#include "web/web_context.h"

namespace kovra::fuzz {

namespace {

namespace fs = std::filesystem;

constexpr size_t kKeyBytes = size_t{8} << 20;  // the least a key file may hold

// The key file's bytes: the xorshift units of the unit tests' key files, low byte first.
std::string KeyBytes() {
  std::string bytes(kKeyBytes, '\0');
  uint32_t x = 2463534242u;
  for (size_t i = 0; i < kKeyBytes / 2; ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    const auto unit = static_cast<uint16_t>((x >> 7) & 0xFFFF);
    bytes[2 * i] = static_cast<char>(unit & 0xFF);
    bytes[2 * i + 1] = static_cast<char>(unit >> 8);
  }
  return bytes;
}

ValueTreeRow* AddLogin(TWebContext& context, AStrView name, AStrView password, AStrView includ, AStrView deflate) {
  ValueTreeRow* row = AppendTableRow(context.TableLogins);
  SetCellByName(row, u"Description", name);
  SetCellByName(row, u"Password", PasswordDigest(password));
  SetCellByName(row, u"Includ", includ);
  SetCellByName(row, u"Deflate", deflate);
  SetCellByName(row, u"Rights", u"Administrator");
  return row;
}

std::string Native(const AStr& path) { return AStrToUtf8(path); }

// The folder emptied and filled with a copy of the kept one. The fuzzer's timer signal can
// interrupt the copy (the library gives up on EINTR), so a failed copy is tried again.
void PutBack(const std::string& folder, const std::string& kept) {
  std::error_code error;
  for (int attempt = 0; attempt < 5; ++attempt) {
    error.clear();
    fs::remove_all(folder, error);
    fs::copy(kept, folder, fs::copy_options::recursive, error);
    if (!error) return;
  }
  Fail("cannot put the settings folder back", Utf8ToAStr(error.message()));
}

}  // namespace

ServedBaseState& KeptServedBase() {
  return KeptState([] {
    auto* state = new ServedBaseState;
    const AStr folder = KeptTempFolder();
    state->keyFile = folder + u"/key.cry";
    if (!WriteWholeFile(Native(state->keyFile), KeyBytes())) Fail("cannot write the key file");
    fs::create_directories(Native(folder) + "/settings");
    fs::create_directories(Native(folder) + "/shared");
    ModuleRegistry = &state->registry;
    ServedBase = &state->base;
    TDataBaseServer& base = state->base;
    base.SettingsFolder = folder + u"/settings/";
    base.SharedFolder = folder + u"/shared";
    base.SetCompressionFile(state->keyFile);
    Check(base.KeyChecksum == kFuzzKeyChecksum, "the key file loads with its checksum", base.KeyChecksum);
    base.Connect(1);
    Check(base.Open == 1 && CurrentWebContext != nullptr, "the served base opens");
    base.CloseContext();
    base.Open = 0;
    // The files of the first opening, which every run starts from.
    fs::copy(Native(folder) + "/settings", Native(folder) + "/settings.kept", fs::copy_options::recursive);
    fs::copy(Native(folder) + "/shared", Native(folder) + "/shared.kept", fs::copy_options::recursive);
    LogClear();
    return state;
  });
}

void OpenServedContext(ServedBaseState& state) {
  TDataBaseServer& base = state.base;
  if (base.Open == 1) return;
  const std::string settings = Native(base.SettingsFolder);
  PutBack(settings, settings.substr(0, settings.size() - 1) + ".kept");
  PutBack(Native(base.SharedFolder), Native(base.SharedFolder) + ".kept");
  // What Connect does for the program's own kinds, the registry left as it is.
  TWebContext* context = OpenWebContext(base.ModulesFolder, base.SettingsFolder, 1);
  context->ScriptInterpreter = base.Interpreter.get();
  context->HeaderPath = base.PathTitle;
  context->ConfigurationCode = u"SAC";
  context->HeaderProg = base.ProgramTitleWithVersion();
  context->HeaderOrg.clear();
  base.Open = 1;
  AddLogin(*context, u"Bob", u"bob", u"1", u"");
  AddLogin(*context, u"Carol", u"carol", u"1", u"1");
  AddLogin(*context, u"Dave", u"dave", u"", u"");
  SetCellByName(AddLogin(*context, u"SiteAdministrator", u"admin", u"1", u""), u"Properties", u"AllFunctions=1");
}

void CloseServedContext(ServedBaseState& state) {
  // Files an answer left for the relay site are not sent: there is no relay here.
  if (CurrentWebContext != nullptr) CurrentWebContext->AnswerFiles->Clear();
  state.base.CloseContext();
  state.base.Open = 0;
}

}  // namespace kovra::fuzz
