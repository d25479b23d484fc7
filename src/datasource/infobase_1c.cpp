// Opening a 1C infobase over automation: the connection, the main module and the context it
// fills, the operator's version lines, the full-text index commands and the small services of a
// connected infobase.
#include "datasource/infobase_1c.h"

#include <vector>

#include "datasource/data_base_server.h"
#include "datasource/main_module_1c.h"
#include "datasource/module_registry.h"
#include "runtime/builtins_dates.h"
#include "runtime/builtins_strings.h"
#include "runtime/builtins_values.h"
#include "runtime/file_system.h"
#include "runtime/message_log.h"
#include "runtime/paths.h"
#include "runtime/text_helpers.h"
#include "script/script_interpreter.h"
#include "users/settings_store.h"
#include "web/session_tab_store.h"
#include "web/web_context.h"

namespace kovra {

namespace {

// A quoted part of the connection string: inner quotes doubled.
AStr Quoted(AStrView text) { return u"\"" + ReplaceAll(text, u"\"", u"\"\"") + u"\""; }

// A message on one log line: every line feed becomes " - ".
AStr OneLine(AStrView text) { return ReplaceAll(ReplaceAll(text, u"\r", u""), u"\n", u" - "); }

// A server's error text as the log may show it: the connection string and the password, should
// the server repeat them, are masked.
AStr WithoutSecrets(AStrView text, AStrView connection, AStrView password) {
  AStr out = ReplaceAll(text, connection, u"***");
  if (!password.empty()) {
    out = ReplaceAll(out, ReplaceAll(password, u"\"", u"\"\""), u"***");
    out = ReplaceAll(out, password, u"***");
  }
  return out;
}

// The parts of a connection text between its ";" (a ";" inside double quotes belongs to its part).
std::vector<AStrView> ConnectionParts(AStrView text) {
  std::vector<AStrView> parts;
  size_t start = 0;
  bool quoted = false;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text[i] == u'"') quoted = !quoted;
    if (i < text.size() && (quoted || text[i] != u';')) continue;
    parts.push_back(text.substr(start, i - start));
    start = i + 1;
  }
  return parts;
}

// The name of a part before its "=", trimmed and in lower case; "" when it has no "=".
AStr PartName(AStrView part) {
  const size_t equals = part.find(u'=');
  return equals == AStrView::npos ? AStr() : Lower(TrimAll(part.substr(0, equals)));
}

AStr JoinedParts(const std::vector<AStr>& parts) {
  AStr result;
  for (size_t i = 0; i < parts.size(); ++i) result += (i > 0 ? u";" : u"") + parts[i];
  return result;
}

}  // namespace

AStr ConnectionTextWithoutPassword(AStrView text) {
  std::vector<AStr> parts;
  for (const AStrView part : ConnectionParts(text)) {
    if (PartName(part) != u"pwd") parts.emplace_back(part);
  }
  return JoinedParts(parts);
}

AStr ShownConnectionText(AStrView text) {
  const AStr plain = ConnectionTextWithoutPassword(text);
  if (plain.find(u'=') == AStr::npos) return ShownPathBelow(TrimAll(plain), {});
  std::vector<AStr> parts;
  for (const AStrView part : ConnectionParts(plain)) {
    if (PartName(part) != u"file") {
      parts.emplace_back(part);
      continue;
    }
    const size_t equals = part.find(u'=');
    AStr path = TrimAll(part.substr(equals + 1));
    if (path.size() >= 2 && path.front() == u'"' && path.back() == u'"') {
      path = ReplaceAll(AStrView(path).substr(1, path.size() - 2), u"\"\"", u"\"");
    }
    parts.push_back(AStr(part.substr(0, equals + 1)) + Quoted(ShownPathBelow(path, {})));
  }
  return JoinedParts(parts);
}

AStr BuildConnectionString1C(AStrView path, AStrView user, AStrView password) {
  AStr text;
  if (path.starts_with(u"Srvr")) {
    text = AStr(path);
    if (text.ends_with(u";")) text.pop_back();
  } else {
    text = u"File=" + Quoted(path);
  }
  if (!user.empty()) text += u"; Usr=" + Quoted(user);
  if (!password.empty()) text += u"; Pwd=" + Quoted(password);
  return text;
}

// ---- Opening ----

int TDataBaseServer::Connect1C() {
  const AStr configuration =
      ModuleRegistry == nullptr ? AStr() : ExpandProgramPath(ModuleRegistry->ConfigurationPath);
  if (configuration.empty()) {
    LogMessage(u"Not set path to configuration!");
    return 0;
  }
  if (!FileExists(JoinPath(configuration, u"Configuration.xml"))) {
    LogMessage(u"Not found files configuration!");
    return 0;
  }
  if (Path1C.empty()) {
    LogMessage(u"Not set path to database 1C!");
    return 0;
  }

  const AStr connection = BuildConnectionString1C(Path1C, User1C, Password1C);
  int result = 0;
  try {
    Connection1C = CreateAutomationObject(kV83Application);
    Connection1C.CallTexts(u"Connect", {connection});
    Connection1C.Put(u"Visible", AutomationValue::FromInt32(0));
    try {
      result = ConnectMainModule();
    } catch (const Exception& error) {
      LogMessage(u"Error when creating the main module - " +
                 OneLine(WithoutSecrets(error.Message(), connection, Password1C)));
      result = 0;
    }
    // A failed opening leaves nothing behind: the new context, the bridge and the connection go.
    if (result != 1) {
      CloseContext();
      Open = 0;
    }
  } catch (const Exception& error) {
    const AStr message = OneLine(WithoutSecrets(error.Message(), connection, Password1C));
    LogMessage(u"error when connecting 1C - " + message);
    if (TextContains(message, u"ласс")) MessageRegServerHint();
    Connection1C.Release();
    result = 0;
  }

  if (result == 1) {
    const AStr version = CurrentMainModule1C->CurrentVersionApplication;
    LogMessage(u"Connection to V83.Application (" + version + u") finish (" + Path1C + u")");
  } else {
    LogMessage(u"Connection to V83.Application failed (" + Path1C + u")");
  }
  return result;
}

int TDataBaseServer::ConnectMainModule() {
  // A second opening replaces the first: its store is closed and its context freed before the
  // bridge that context refers to.
  ReleaseContextAndBridge();
  CurrentWebContext = new TWebContext;

  const AStr modulePath = JoinPath(ModulesFolder, kMainModuleFileName);
  if (!FileExists(modulePath)) {
    LogMessageDetail(u"The main external module was not found", modulePath);
    return 0;
  }
  CurrentMainModule1C = new TMainModule1C(*this, modulePath);
  const TMainModule1C& bridge = *CurrentMainModule1C;
  if (!bridge.Connected) {
    LogMessageDetail(u"Error when connecting the main module", modulePath);
    return 0;
  }

  TWebContext& context = *CurrentWebContext;
  context.CatalogExternalModules = ModulesFolder;
  context.CatalogExternalSettings = SettingsFolder;
  context.CacheModules = CacheModules;
  LoadSettingsStore(context);  // takes the bridge as the context's MainModule
  context.ScriptInterpreter = Interpreter.get();
  context.ConfigurationCode = bridge.CodeConfiguration;
  context.HeaderProg = ProgramTitleWithVersion() + u" - " + bridge.CurrentVersionApplication;
  context.HeaderConf = bridge.CurrentConfiguration;
  context.HeaderOrg = bridge.CurrentOrganization;
  // Every answer may carry it to web users: the infobase's folder by its own name, no password.
  context.HeaderPath = ShownConnectionText(Path1C);
  if (CacheModules != 0) LogMessage(u"Module caching is enabled");
  return 1;
}

void TDataBaseServer::LogVersions1C() {
  try {
    if (BaseKind == 1) {
      const AStr modulePath = JoinPath(ModulesFolder, kMainModuleFileName);
      if (!FileExists(modulePath)) {
        LogMessage(u"File not found=" + modulePath);
      } else {
        // A temporary module of its own, independent of the bridge.
        AutomationValue module = Connection1C.Get(u"ExternalDataProcessors").CallTexts(u"Create", {modulePath});
        const AStr application = module.Call(u"GetAppVersion").AsText();
        const AStr modules = module.Call(u"ReturnVersionExternalModules").AsText();
        LogMessage(u"Library version V83.Application== " + application);
        LogMessage(u"Version of external modules=           = " + modules);
        module.Release();
      }
    }
  } catch (...) {
    if (Open == 1) {
      CloseContext();
      Open = 0;
    }
    throw;
  }
  if (Open == 1) {
    CloseContext();
    Open = 0;
  }
}

// ---- Full-text index ----

void TDataBaseServer::ClearFullTextIndex() { Connection1C.Get(u"FullTextSearch").Call(u"ClearIndex"); }

int TDataBaseServer::UpdateFullTextIndex() {
  return Connection1C.Get(u"FullTextSearch").Call(u"UpdateIndex").AsInt32() + 1;
}

int TDataBaseServer::CheckFullTextIndex() {
  return Connection1C.Get(u"FullTextSearch").Call(u"CheckIndex").AsInt32() + 1;
}

int TDataBaseServer::IsFullTextIndexActual() {
  return Connection1C.Get(u"FullTextSearch").Call(u"IndexTrue").AsInt32();
}

// ---- Services of a connected infobase ----

Type64 GetFullTextRelevanceDate() {
  if (CurrentMainModule1C == nullptr) return EmptyMoment;
  return TextToMoment(CurrentMainModule1C->MainModule.Call(u"DateRelevancePPString").AsText());
}

int GetCountConnections() {
  if (CurrentMainModule1C == nullptr) return 1;
  return CurrentMainModule1C->MainModule.Call(u"GetCountConnections").AsInt32();
}

void CopyMetadataCollection(const AutomationValue& handle, AStrView collection) {
  ValueTable* table = RegistryGetKindTable(collection);
  if (table == nullptr) return;
  table->ClearAll();
  table->AddMissingColumns(u"Name,Presentation,Comment");
  const AutomationValue items = handle.Get(collection);
  const int64_t count = items.Call(u"Count").AsInt64();
  for (int64_t i = 0; i < count; ++i) {
    const int32_t index = static_cast<int32_t>(i);
    ValueTreeRow* row = AppendTableRow(table);
    row->SetLByName(u"Name", StoredTextValue(items.CallInt(u"Get", index).Get(u"Name").AsText()));
    row->SetLByName(u"Presentation", StoredTextValue(items.CallInt(u"Get", index).Call(u"Presentation").AsText()));
    row->SetLByName(u"Comment", StoredTextValue(items.CallInt(u"Get", index).Get(u"Comment").AsText()));
  }
}

}  // namespace kovra
