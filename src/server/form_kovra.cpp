// The server window: its construction in order, the tray icon, the close query, the teardown,
// moving the log to the Messages page, the stop of the exchange and serving without an operator.
#include "server/form_kovra.h"

#include <unistd.h>

#include "client/form_client.h"
#include "datasource/module_runner.h"
#include "platform/application.h"
#include "platform/desktop.h"
#include "runtime/builtins_dates.h"
#include "runtime/date_text.h"
#include "runtime/file_system.h"
#include "runtime/message_log.h"
#include "runtime/paths.h"
#include "runtime/text_helpers.h"
#include "runtime/unique_strings.h"
#include "server/program_entry.h"
#include "users/logins_rights.h"
#include "web/session_tab_store.h"
#include "web/web_context.h"

namespace kovra {

TFormKovra* FormKovra = nullptr;
AStr BrandSiteAddress = u"http://localhost/";
int ScreenScale = 0;

namespace {

// The tray hint is cut to this length.
constexpr size_t kTrayHintLimit = 125;

// The program file of this process (from /proc/self/exe).
AStr OwnProgramPath() {
  char buffer[4096];
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  return n > 0 ? Utf8ToAStr(std::string(buffer, static_cast<size_t>(n))) : AStr(u"./kovra");
}

// The site address without its trailing "/".
AStr SiteWithoutSlash() {
  AStr site = ServerSiteAddress();
  while (!site.empty() && site.back() == u'/') site.pop_back();
  return site;
}

AStr NowText() { return FormatMomentAs(CurrentMoment(), kFormYMDHMS); }

}  // namespace

AStr ServerSiteAddress() { return ProgramName == kBrandName ? BrandSiteAddress : SiteAddress; }

bool TFormKovra::UpdateMode() const { return Get<Button>(u"ButtonUpdate").Tag() == 2; }

// ---- Construction ----

TFormKovra::TFormKovra(EventLoop& loop, ServerWindowOptions options)
    : Window(u"FormKovra"), loop_(loop), options_(std::move(options)) {
  FormKovra = this;
  // 1. The layout; the texts and moments of the window start empty.
  BuildLayout();
  StartDay.clear();
  Title.clear();
  TrayHint.clear();
  LastChosenFolder.clear();
  CurrentLogin.clear();
  ProgramFolder.clear();
  SettingsPath.clear();
  LastActivity = 0;
  QuestionStart = 0;
  ExitRequested = 0;

  // 2. Size, standby interval, settings not from the command line.
  SetSize(682, 400);
  Bounds.width = 682;
  Bounds.height = 400;
  StandbyInterval = 8000;
  SettingsFromCommandLine = 0;

  // 3. The settings path beside the program; update mode runs from the "-old" copy.
  const AStr programPath = options_.programPath.empty() ? OwnProgramPath() : options_.programPath;
  programPath_ = programPath;
  Now = [] { return CurrentMoment(); };
  CountErrors = [this](int newFlag) -> int64_t { return registry_ ? registry_->CountErrors(newFlag) : 0; };
  SettingsPath = DefaultServerSettingsPath(programPath);
  if (ApplicationHint == u"update") SettingsPath = ReplaceAll(SettingsPath, u"-old", u"");

  // 4. The program's name and site.
  ProgramName = WithoutIniExtension(FileNameOfPath(SettingsPath));
  const AStr site = ServerSiteAddress();
  if (ProgramName == kBrandName) {
    Get<Page>(u"TabSheetAbout").SetVisible(false);
    Get<Page>(u"TabSheetSetPhp").SetVisible(false);
  }

  // 5. Title, site labels, the relay address of a first run, no update mark.
  SetCaption(ProgramName);
  Get<Label>(u"LabelProgramSite").SetCaption(site);
  Get<Edit>(u"EditPhpAddress").SetText(SiteWithoutSlash() + u"/rdbs/XXX-XXX-XXX-XXX/index.php");
  Get<Button>(u"ButtonUpdate").SetTag(0);

  // 6. The hand-over text: update mode, or a settings path from the command line.
  if (ApplicationHint == u"update") {
    ApplicationHint.clear();
    Get<Button>(u"ButtonUpdate").SetTag(2);
  } else if (ApplicationHint.find(u".ini") != AStr::npos) {
    SettingsFromCommandLine = 1;
    SettingsPath = ApplicationHint;
    ApplicationHint.clear();
  }

  // 7. The title the instance check knows the window by.
  SetCaption(ProgramName + u" (" + SettingsPath + u")");

  // 8. Lists in UTF-8.
  Get<Label>(u"Label13").SetCaption(site);
  for (EncodedStringList* list :
       {&WorkList, &SectionList, &RequestLines, &AnswerLines, &RelayQuestionList, &KnownSessions}) {
    list->lines.clear();
    list->defaultEncoding = TextEncoding::Utf8;
  }

  // 9. Program folder, panels, no login yet.
  ProgramFolder = ExtractFolder(programPath);
  Title = ProductName + u" - Server";
  Get<Panel>(u"PanelTop").SetCaption(Title);
  Get<Panel>(u"PanelUpdateTop").SetCaption(u"Updating external modules for 1C from the site " + site);
  CurrentLogin = u"0";

  // 10. Pages shown and hidden.
  Get<Page>(u"TabSheetSAC").SetCaption(u"Setup SAC");
  Get<Page>(u"TabSheetDebugLast").SetVisible(false);
  Get<Page>(u"TabSheetUpdate").SetVisible(false);

  // 11. Counters, the Messages page, switches off.
  LastActivity = CurrentMoment();
  LongestQuestion = 0;
  QuestionsAnswered = 0;
  AutorunCounter = 0;
  Get<PageControl>(u"PageControl").SetActivePage(&Get<Page>(u"TabSheetMessages"));
  Get<CheckBox>(u"CBConnectPhp").SetChecked(false);
  Get<CheckBox>(u"CBOnlyLocal").SetChecked(false);
  Get<Button>(u"ButtonRereadOnlyChanges").SetEnabled(false);
  Get<Button>(u"ButtonRereadAll").SetEnabled(false);

  // 12. The start day.
  StartDay = NowText().substr(0, 10);

  // 13. The base kinds; the choice is applied once the settings are read.
  {
    ComboBox& kinds = Get<ComboBox>(u"CBTypeBase");
    SilentHandlers quiet(kinds);
    std::vector<AStr> keys;
    for (const TDataBaseKind& kind : DataBaseKinds()) keys.push_back(kind.key);
    kinds.SetItems(keys);
    kinds.SetItemIndex(0);
  }

  // 14. The value runtime. The entry seeds it before its first log line; seeding it again would
  // lose every interned text, so only a runtime not yet seeded is seeded here.
  if (SLUnique64 == nullptr) InitGlobalNames();
  ProgramDir = ProgramFolder + u"/";
  TempDir = ProgramDir + u"Temp/";

  // 15. The module registry, then the served base.
  registry_ = std::make_unique<TModuleRegistry>();
  ModuleRegistry = registry_.get();
  base_ = std::make_unique<TDataBaseServer>();
  ServedBase = base_.get();

  // 16. Screen scale and version label.
  const int ppi = CurrentDesktop().ScreenPixelsPerInch();
  ScreenScale = ppi == 96 ? 100 : ppi * 100 / 96;
  Label& version = Get<Label>(u"LabelVersion");
  version.SetCaption(u" " + base_->ProgramTitleWithVersion());
  version.SetSize(ScreenScale, version.Height());

  // 17. Update mode: the update runs here, and the window is never shown.
  if (UpdateMode()) {
    Get<Button>(u"ButtonUpdate").Click();
    return;
  }

  // 18.1 The settings.
  ReadSettings();
  Edit1CPathSettingExit();
  CBDebug2Click();
  if (firstRun_) ApplyProgramFirstRun();

  // 18.2 No shared folder: its edit and label are hidden.
  if (Get<Edit>(u"EditPathPublicDir").Text().empty()) {
    Get<Edit>(u"EditPathPublicDir").SetVisible(false);
    Get<Label>(u"Label6").SetVisible(false);
  }

  // 18.3 First-run defaults of the 1C fields, then the base kind.
  Edit& path1C = Get<Edit>(u"Edit1CPath");
  if (path1C.Text().empty()) {
    path1C.SetText(u"C:\\1CBases\\DB1");
    Get<Edit>(u"Edit1CLogin").SetText(u"Kovra");
    Get<Edit>(u"Edit1CPathModules").SetText(u"");
  }
  CBTypeBaseChange();

  // 18.4 - 18.5 The night check, the autorun.
  NightUpdateDone = 0;
  if (Get<CheckBox>(u"CBAutoStart").Checked()) {
    Get<Timer>(u"TimerStart").SetEnabled(true);
    Get<CheckBox>(u"CBConnect").SetChecked(true);
  } else {
    AutorunCounter = 3;
    TrayHint = Caption();
    UpdateTrayIcon(u"ImageTrayOff");
  }

  // 18.6 - 18.7 The directories list, the description.
  Get<ListView>(u"ListViewDirs").SetOwnerDataCount(static_cast<int>(base_->Directories->RowCount()));
  ApplyNameConfDefault();

  // 18.8 The debugging switch: the relay pass's debugging lines and the daily log file.
  CBDebugClick();

  // 18.9 Shown.
  Show();
  Get<Button>(u"BBCreateFileCrypt").SetVisible(Get<Edit>(u"EditPfneCry").Text().empty());
  if (Get<CheckBox>(u"CBAutoStart").Checked()) Get<Timer>(u"TimerForTest").SetEnabled(false);

  // 18.10 How the first login is made: Administrator of a new settings store answers the client
  // program only (its questions scrambled), never a browser.
  Get<Label>(u"LabelGetPwd").SetCaption(
      u"By default, when the client program connects for the first time:\r\n"
      u"Login: Administrator\r\nPassword: " +
      DefaultAdministratorPassword);

  // 18.11 - 18.13 Hints, hidden debugging controls, the fixed base kind.
  Get<Edit>(u"EditTimerIntervalRereadModules").SetHint(u"If 0, then the changes are not read");
  Get<Timer>(u"TimerForTest").SetEnabled(false);
  Get<Button>(u"ButtonShowDebug").SetVisible(false);
  Get<Button>(u"ButtonClient").SetEnabled(false);
  Get<ComboBox>(u"CBTypeBase").SetEnabled(false);
  for (const char16_t* name : {u"CBDebug2", u"CBAutoUpdateModules", u"CBDebugOnSite"}) {
    Get<CheckBox>(name).SetVisible(false);
    Get<CheckBox>(name).SetEnabled(false);
  }
  Get<Button>(u"ButtonTest").SetVisible(false);
  Get<Edit>(u"EditLoginDebugOnSite").SetVisible(false);

  // 18.14 The tray menu's start moment and settings folder.
  Menu& tray = Get<Menu>(u"PMServer");
  tray.Find(u"PMServerStartTime")->SetCaption(u"Getting started: " + NowText());
  tray.Find(u"PMServerOpenDir")->SetCaption(ExtractFolder(SettingsPath));
  Label& reread = Get<Label>(u"LabelLastReread");
  reread.SetSize(reread.Width() + 30, reread.Height());
}

TFormKovra::~TFormKovra() {
  Teardown();
  if (FormKovra == this) FormKovra = nullptr;
}

// The folder and the directories a first run of this program serves, beyond the window's own
// first-run values.
void TFormKovra::ApplyProgramFirstRun() {
  if (!options_.firstRunSharedFolder.empty()) {
    const AStr folder = NormalizeSeparators(options_.firstRunSharedFolder);
    if (!DirectoryExists(folder) && !EnsureDirectory(folder)) {
      LogMessageDetail(u"Error! The shared folder cannot be made", folder);
    }
    Get<Edit>(u"EditPathPublicDir").SetText(folder);
  }
  for (const AStr& path : options_.firstRunDirectories) {
    const AStr folder = NormalizeSeparators(path);
    ValueTreeRow* row = AppendTableRow(base_->Directories);
    row->SetSByName(u"Path", folder);
    row->SetSByName(u"Name", PathElementFromEnd(folder, 0));
    row->SetSByName(u"FilterByExtentions", u"");
  }
  if (options_.firstRunConnection) PrepareFirstConnection();
}

void TFormKovra::ApplyNameConfDefault() {
  Edit& name = Get<Edit>(u"EditNameConf");
  if (!name.Text().empty()) return;
  char host[256] = {};
  if (gethostname(host, sizeof host - 1) != 0) host[0] = '\0';
  AStr computer = Utf8ToAStr(host);
  if (computer.size() > 15) computer.resize(15);
  name.SetText(computer + u" - " + ProductName);
}

// ---- Tray icon, close and teardown ----

void TFormKovra::UpdateTrayIcon(AStrView image) {
  TrayIcon& tray = Get<TrayIcon>(u"TrayIconServer");
  tray.SetIcon(image);
  AStr hint = TrayHint;
  if (hint.size() > kTrayHintLimit) hint = hint.substr(0, kTrayHintLimit - 2) + u"..";
  tray.SetHint(hint);
}

void TFormKovra::FormCloseQuery(bool& canClose) {
  if (UpdateMode()) {
    canClose = true;
    return;
  }
  if (ExitRequested == 1) {
    // Once torn down the window has nothing left to stop or write.
    canClose = true;
    if (!base_) return;
    SwitchExchange(0);
    WriteSettings();
    Teardown();
    return;
  }
  canClose = false;
  if (!Get<TrayIcon>(u"TrayIconServer").Visible()) {
    // No tray to bring a hidden window back from: the close box minimises it instead.
    HideToTray();
    return;
  }
  SetVisible(!Visible());
}

void TFormKovra::HideToTray() {
  if (Get<TrayIcon>(u"TrayIconServer").Visible()) {
    Hide();
    return;
  }
  SetState(WindowState::Minimized);
}

void TFormKovra::SetFormBounds(int left, int top, int width, int height) {
  Bounds.left = left;
  Bounds.top = top;
  Bounds.width = width;
  Bounds.height = height;
  SetSize(width, height);
}

void TFormKovra::RequestExit() {
  ExitRequested = 1;
  Close();
}

void TFormKovra::Teardown() {
  StopDailyLogFile();
  if (client_ && DropClientWindow) DropClientWindow(*client_);
  client_.reset();
  clientGuard_.reset();
  if (base_) {
    StopRelayLink();
    base_.reset();
    ServedBase = nullptr;
  }
  if (registry_) {
    registry_.reset();
    ModuleRegistry = nullptr;
  }
  for (EncodedStringList* list :
       {&RelayQuestionList, &SectionList, &RequestLines, &AnswerLines, &WorkList, &KnownSessions}) {
    list->lines.clear();
  }
}

// ---- The log and the exchange ----

void TFormKovra::FlushMessages(int showPage) {
  Memo& page = Get<Memo>(u"MemoInform");
  if (LogCount() > 0) {
    // Each line goes to the top in turn, so the newest ends first; the oldest fall off the end.
    std::vector<AStr> lines;
    lines.reserve(static_cast<size_t>(kMessagesPageLines));
    for (int64_t i = LogCount() - 1; i >= 0 && lines.size() < static_cast<size_t>(kMessagesPageLines); --i) {
      lines.push_back(LogLine(i));
    }
    for (const AStr& line : page.Lines()) {
      if (lines.size() >= static_cast<size_t>(kMessagesPageLines)) break;
      lines.push_back(line);
    }
    page.SetLines(std::move(lines));
    LogClear();
  }
  if (showPage != 0) Get<PageControl>(u"PageControl").SetActivePage(&Get<Page>(u"TabSheetMessages"));
}

void TFormKovra::StopExchange() {
  CheckBox& connect = Get<CheckBox>(u"CBConnect");
  {
    // The click of "Launch an exchange" stays away while the stop unchecks it.
    SilentHandlers quiet(connect);
    SecondsCounter = 0;
    Get<Timer>(u"Timer").SetEnabled(false);
    Get<Timer>(u"TimerIntervalRereadModules").SetEnabled(false);
    connect.SetChecked(false);
    if (base_) {
      // The relay worker lets go first: a request in flight is stopped, not waited for.
      StopRelayLink();
      base_->Connect(0);
      base_->PhpExchange->ClosePhp();
    }
    LogMessage(u"Shutdown completed.");
    LogSeparator();
    TrayHint = Caption() + u" - The exchange is turned off";
    UpdateTrayIcon(u"ImageTrayOff");
  }
  // The common end: the connection edits are editable while the exchange is off.
  for (const char16_t* name : {u"Edit1CPath", u"Edit1CLogin", u"Edit1CPassword", u"EditPhpAddress", u"EditPhpPassword"}) {
    Get<Edit>(name).SetReadOnly(false);
  }
  Get<Button>(u"SBSelPath").SetEnabled(true);
}

void TFormKovra::ServeWithoutOperator() {
  LogMessageDetail(u"Settings file", SettingsPath);
  if (const AStr client = ClientSettingsPath(SettingsPath); FileExists(client)) {
    LogMessageDetail(u"Client settings file, opened by starting the program with it", client);
  }
  // Without an operator to click "Launch an exchange" the exchange starts now (or when the
  // autorun countdown ends); when it cannot start, questions are still answered in this process.
  CheckBox& connect = Get<CheckBox>(u"CBConnect");
  if (!Get<CheckBox>(u"CBAutoStart").Checked() && !connect.Checked()) connect.SetChecked(true);
  if (base_->Open == 0 && ApplyModuleParameters() == 0) {
    LogMessage(u"Error! The base did not open: nothing is served");
    FlushMessages(1);
    return;
  }
  const TWebContext* context = CurrentWebContext;
  const AStr mode = context != nullptr ? context->ConfigurationCode : AStr();
  if (base_->BaseKind == 1) {
    LogMessageDetail(u"Serving the 1C infobase", base_->Path1C);
  } else if (mode == u"FLB") {
    LogMessageNumber(u"Serving a file library of directories", base_->Directories->RowCount());
    for (const ValueTreeRow* row : *base_->Directories->rows) {
      const AStr filter = row->GetSByName(u"FilterByExtentions");
      LogMessageDetail(u"Served directory", row->GetSByName(u"Path") + (filter.empty() ? AStr() : u" (" + filter + u")"));
    }
  } else if (mode == u"CMS") {
    LogMessageDetail(u"Serving the analysis of the configuration", Registry()->ConfigurationPath);
  } else {
    LogMessage(u"Serving the search and check of modules");
  }
  const AStr shared = Get<Edit>(u"EditPathPublicDir").Text();
  if (!shared.empty()) LogMessageDetail(u"Shared folder of the exchange", shared);
  LogMessage(u"Questions are answered in this process; stop the program with SIGINT or SIGTERM");
  FlushMessages(1);
}

// ---- Switches the settings reading runs ----

void TFormKovra::CBTypeBaseChange() {
  const int kind = std::max(0, Get<ComboBox>(u"CBTypeBase").ItemIndex());
  if (base_) base_->BaseKind = kind;
  PageControl& inner = Get<PageControl>(u"PageControlForDB");
  if (kind == 0) {
    inner.SetActivePage(&Get<Page>(u"TabSheetDirs"));
    Get<Page>(u"TabSheetCom").SetVisible(false);
    Get<Page>(u"TabSheetUpdate").SetVisible(false);
    Get<Edit>(u"EditNameConf").SetVisible(true);
  } else {
    Get<Page>(u"TabSheetCom").SetVisible(true);
    Get<Page>(u"TabSheetUpdate").SetVisible(true);
    inner.SetActivePage(&Get<Page>(u"TabSheetCom"));
    Get<Edit>(u"EditNameConf").SetVisible(false);
  }
}

void TFormKovra::CBDebug2Click() {
  const bool on = Get<CheckBox>(u"CBDebug2").Checked();
  Page& page = Get<Page>(u"TabSheetDebugLast");
  page.SetVisible(on);
  const TPhpExchange* relay = base_ ? base_->PhpExchange.get() : nullptr;
  const std::pair<const char16_t*, const StringList*> lists[] = {
      {u"ListViewQ", relay ? &relay->QuestionLines : nullptr},
      {u"ListViewA", relay ? &relay->AnswerLines : nullptr},
      {u"ListViewQ2", relay ? &relay->PrevQuestionLines : nullptr},
      {u"ListViewA2", relay ? &relay->PrevAnswerLines : nullptr}};
  for (const auto& [name, lines] : lists) {
    ListView& list = Get<ListView>(name);
    list.SetOwnerDataCount(on && lines != nullptr ? static_cast<int>(lines->size() / 2) : 0);
    if (on && Get<PageControl>(u"PageControl").ActivePage() == &page) list.Invalidate();
  }
}

void TFormKovra::CBKeepStatisticClick() {
  if (base_) base_->PhpExchange->StatisticsFlag = Get<CheckBox>(u"CBKeepStatistic").Checked() ? 1 : 0;
}

void TFormKovra::CBAdminOffClick() { SetAdministratorOff(Get<CheckBox>(u"CBAdminOff").Checked() ? 1 : 0); }

}  // namespace kovra
