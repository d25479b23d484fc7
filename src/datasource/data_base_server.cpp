// The served base: its construction and release, the table of base kinds, opening and closing a
// base, the path title, the file-library directories and the program title with its version.
#include "datasource/data_base_server.h"

#include "datasource/main_module_1c.h"
#include "datasource/module_registry.h"
#include "runtime/builtins_strings.h"
#include "runtime/exception.h"
#include "runtime/file_system.h"
#include "runtime/message_log.h"
#include "runtime/paths.h"
#include "runtime/text_helpers.h"
#include "runtime/unique_strings.h"
#include "script/script_interpreter.h"
#include "users/settings_save.h"
#include "web/login_properties.h"
#include "web/session_bounds.h"
#include "web/session_tab_store.h"
#include "web/web_context.h"

namespace kovra {

// Opens and closes the one base the process serves. Connect first closes an open base, then resets
// the module registry and either connects to 1C (BaseKind 1) or makes a web context; after that it
// starts the interpreter and fills the directories. Closing releases the web context and the 1C
// module, then the connection and the session logins. The parts meet through globals:
// CurrentWebContext, ModuleRegistry and ServedBase, which the free functions at the end test for
// null before they reach the server. Open is 1 only while a base is usable, and the directory and
// session methods test it.
TDataBaseServer* ServedBase = nullptr;
AStr ProgramName = u"Kovra";

namespace {

constexpr char16_t kDirectoryColumns[] = u"Path,Name,FilterByExtentions";
// The settings text of the first search-and-check variant, under the settings directory.
constexpr char16_t kFirstVariantSettings[] = u"SearchAndCheck/VS1.ini";

// The last element of the program's folder.
AStr ProgramFolderName() { return PathElementFromEnd(ProgramFolder(), 0); }

// The folder named by the first "CatalgModulesConfiguration" or "CatalogExternalModules" line of
// a settings text; "" when there is none.
AStr FolderNamedInSettings(const StringList& lines) {
  // The first matching line decides, even when its value is empty; later lines are not looked at.
  for (const AStr& line : lines) {
    const AStr name = TextBefore(line, u"=");
    if (name != u"CatalgModulesConfiguration" && name != u"CatalogExternalModules") continue;
    AStr value = RightOfSeparator(line, u"=");
    // The trailing remark has to go before the test for ".": ". // here" is cut to "." and only
    // then becomes the program folder's name.
    if (value.find(u"//") != AStr::npos) value = TrimAll(TextBefore(value, u"//"));
    if (value == u".") value = ProgramFolderName();
    return value;
  }
  return AStr();
}

}  // namespace

// ---- Base kinds, version and title ----

const std::vector<TDataBaseKind>& DataBaseKinds() {
  // The lookups below index by position, so a new row must stand at the index equal to its number.
  static const std::vector<TDataBaseKind> kinds = {{0, u"Kovra", u"Kovra"},
                                                   {1, u"Com1C83", u"Com 1C 8.3"}};
  return kinds;
}

AStr DataBaseKindKey(int n) {
  const auto& kinds = DataBaseKinds();
  // The range is tested on the signed number, because a negative one cast to size_t would become a
  // huge index.
  return n < 0 || n >= static_cast<int>(kinds.size()) ? AStr() : kinds[static_cast<size_t>(n)].key;
}

AStr DataBaseKindCaption(int n) {
  const auto& kinds = DataBaseKinds();
  return n < 0 || n >= static_cast<int>(kinds.size()) ? AStr()
                                                     : kinds[static_cast<size_t>(n)].caption;
}

// Takes the layout of __DATE__, "Mmm dd yyyy", and gives last digit of the year, month, day: "Jun
// 5 2024" becomes "4-6-5". An unknown month name gives month 0. Years ten apart give the same
// text.
AStr VersionTextFromBuildDate(AStrView buildDate) {
  static constexpr const char16_t* kMonths[] = {u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun",
                                                u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};
  int month = 0;
  const AStrView abbreviation = buildDate.substr(0, 3);
  for (int i = 0; i < 12; ++i) {
    if (abbreviation == kMonths[i]) month = i + 1;
  }
  // __DATE__ pads a one-digit day with a space, which the trim removes; a text of four characters
  // or fewer has no day.
  const AStr day = TrimAll(buildDate.size() > 4 ? buildDate.substr(4, 2) : AStrView());
  const AStr lastDigit = buildDate.empty() ? AStr() : AStr(buildDate.substr(buildDate.size() - 1));
  return lastDigit + u"-" + IntToAStr(month) + u"-" + day;
}

AStr TDataBaseServer::ProgramTitleWithVersion() const { return ProgramName + u"-" + VersionText; }

// ---- Construction and release ----

TDataBaseServer::TDataBaseServer()
    : VersionText(VersionTextFromBuildDate(Utf8ToAStr(__DATE__))),
      Directories(NewValueTable(kDirectoryColumns)),
      PhpExchange(std::make_unique<TPhpExchange>()),
      Interpreter(std::make_unique<TScriptInterpreter>()) {
  for (EncodedStringList* list : {&InternalQuestionLines, &InternalAnswerLines, &WorkLines}) {
    list->defaultEncoding = TextEncoding::Utf8;
  }
}

// ServedBase is cleared only after closing, so a session login dropped meanwhile still finds this
// object, and only when it points here, so releasing another server leaves it alone.
TDataBaseServer::~TDataBaseServer() {
  if (Open == 1) {
    CloseContext();
    Open = 0;
  }
  if (ServedBase == this) ServedBase = nullptr;
  DeleteObject1C(Directories);
}

// ---- Opening and closing ----

void TDataBaseServer::ReleaseContextAndBridge() {
  // The settings store and the answer files are dealt with while the context still exists;
  // destroying it comes last.
  if (CurrentWebContext != nullptr) {
    CloseSettingsStore(*CurrentWebContext);
    TransferAnswerFiles(0);
    DestroyWebContext();
  }
  delete CurrentMainModule1C;
  // Nulling the pointer lets this run again without a second delete.
  CurrentMainModule1C = nullptr;
}

// Leaves Open as it is: the callers set it to 0 themselves. The result is always 0.
int TDataBaseServer::CloseContext() {
  ReleaseContextAndBridge();
  Connection1C.Release();
  SessionLogins.clear();
  return 0;
}

// Flag 0 only closes; any other value closes and opens again. Without a module registry the base
// stays closed.
void TDataBaseServer::Connect(int flag) {
  if (Open == 1) {
    CloseContext();
    Open = 0;
  }
  if (flag == 0) return;
  TModuleRegistry* registry = ModuleRegistry;
  if (registry == nullptr) {
    LogMessage(u"The module registry is not made: the base cannot be opened");
    return;
  }
  registry->Reset();

  if (BaseKind == 1) {
    // A failed connection skips only the module reload. The steps after the branch still run, and
    // FillDirectories returns at its own test of Open.
    Open = Connect1C();
    if (Open == 1) registry->ReloadModules();
  } else {
    TWebContext* context = OpenWebContext(ModulesFolder, SettingsFolder, 1);
    context->ScriptInterpreter = Interpreter.get();
    // Every answer carries it to web users: the folder by its own name, never a path of the server.
    context->HeaderPath = ShownPathBelow(DefinePathTitle(), {});
    if (!registry->ConfigurationPath.empty()) {
      context->ConfigurationCode = u"CMS";
    } else {
      context->ConfigurationCode = Directories->RowCount() > 0 ? u"FLB" : u"SAC";
    }
    registry->ReloadModules();
    // The root properties flow in opposite directions: without a configuration they are written
    // from the context, with one the header is read from them, for example "Shop - 2.1 (CMS)".
    if (registry->ConfigurationPath.empty()) {
      registry->SetRootProperty(u"Name", context->ConfigurationCode);
      registry->SetRootProperty(u"Synonym", context->HeaderConf);
      registry->SetRootProperty(u"Version", ProgramTitleWithVersion());
    } else {
      context->HeaderConf = registry->GetConfigurationSynonym() + u" - " +
                            registry->GetRootPropertyText(u"Version") + u" (" +
                            context->ConfigurationCode + u")";
    }
    context->HeaderProg = ProgramTitleWithVersion();
    context->HeaderOrg.clear();
    // Must be set before FillDirectories, which does nothing unless Open is 1.
    Open = 1;
  }

  Interpreter->Start(registry->GetMainAnalyser());
  Interpreter->Base1C = BaseKind == 1 ? 1 : 0;
  registry->GetKindRow(StrToType64(u"Subsystem"), u"Subsystems");
  FillDirectories();
}

// A configuration path wins over the settings file, and that over the program folder's name. A
// settings file that names no folder gives an empty title, with no fall back to the program
// folder.
AStr TDataBaseServer::DefinePathTitle() {
  AStr title;
  const AStr settings = SettingsFolder.empty() ? AStr() : JoinPath(SettingsFolder, kFirstVariantSettings);
  if (ModuleRegistry != nullptr && !ModuleRegistry->ConfigurationPath.empty()) {
    title = ModuleRegistry->ConfigurationPath;
  } else if (!settings.empty() && FileExists(settings)) {
    // InternalQuestionLines serves as scratch here and is left empty, so a question held in it
    // would be lost.
    LoadStringsFromFile(InternalQuestionLines, settings);
    title = FolderNamedInSettings(InternalQuestionLines.lines);
    InternalQuestionLines.lines.clear();
  } else {
    title = ProgramFolderName();
  }
  PathTitle = title;
  return title;
}

void TDataBaseServer::FillDirectories() {
  TWebContext* context = CurrentWebContext;
  if (Open != 1 || context == nullptr || ModuleRegistry == nullptr) return;
  ValueTreeRow* kind = ModuleRegistry->GetKindRow(StrToType64(u"Dir"), u"Directories");
  ValueTable* target = context->FileLibraryDirectories;
  // Emptying the target first keeps a repeated call from doubling the rows.
  target->DeleteAllRows();
  for (int64_t i = 0; i < Directories->RowCount(); ++i) {
    AppendTableRow(target)->CopyCellsFrom((*Directories->rows)[static_cast<size_t>(i)]);
  }
  kind->SetL(names::Count, Directories->RowCount());
  // A failure to write the settings is only logged: the rows and the count are already in place
  // and the base stays open.
  try {
    WriteSearchOnFilesSettings(*context);
  } catch (const Exception& error) {
    LogMessage(error.Message());
  }
}

int TDataBaseServer::EndSessions(const std::vector<AStr>& sessionIds, AStrView why) {
  if (sessionIds.empty()) return 0;
  std::vector<AStr> ended;
  if (Open == 1 && CurrentWebContext != nullptr) {
    // The qualifier is needed because the member of the same name hides the free function.
    ended = kovra::EndSessions(*CurrentWebContext, sessionIds, nullptr);
  } else {
    for (const AStr& id : sessionIds) {
      // Only ids that had a login count as ended, so an unknown or repeated id adds nothing: "a",
      // "a" gives 1.
      if (SessionLogins.erase(id) != 0) ended.push_back(id);
    }
  }
  if (ended.empty()) return 0;
  LogEndedSessions(ended, why);
  // The texts only their rows held, and the memory they took, go back.
  SweepPassingTexts();
  return static_cast<int>(ended.size());
}

// Works only through the web context; without one it returns 0 and leaves the logins untouched.
int TDataBaseServer::EndIdleSessions() {
  if (Open != 1 || CurrentWebContext == nullptr) return 0;
  const auto ended = static_cast<int>(kovra::EndIdleSessions(*CurrentWebContext, false));
  if (ended > 0) SweepPassingTexts();
  return ended;
}

// An id without a login, or no served base, makes this a no-op.
void ForgetSessionLogin(AStrView sessionId) {
  if (ServedBase != nullptr) ServedBase->SessionLogins.erase(AStr(sessionId));
}

void SharedSessionsEnded(const std::vector<AStr>& sessionIds) {
  if (ServedBase != nullptr) ServedBase->RemoveEndedSharedSessions(sessionIds);
}

}  // namespace kovra
