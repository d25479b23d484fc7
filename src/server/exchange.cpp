// Exchange start and stop of the server window: the click of "Launch an exchange", the autorun
// countdown, SwitchExchange with its start sequence, and the captions that follow "Connect to
// PHP" and "Only locally".
#include <chrono>
#include <thread>

#include "datasource/php_exchange.h"
#include "runtime/builtins_strings.h"
#include "runtime/file_system.h"
#include "runtime/message_log.h"
#include "runtime/paths.h"
#include "runtime/text_helpers.h"
#include "server/form_kovra.h"
#include "server/server_settings_file.h"
#include "users/logins_rights.h"

namespace kovra {

namespace {

// A relay access key shorter than this is refused (except the default administrator password).
constexpr size_t kShortestAccessKey = 6;
// The pause after a start, so the operator sees the tray icon change before the window hides.
constexpr int kStartPauseMs = 500;

// The key file as the served base reads it: a relative path lies below the settings directory.
AStr ResolvedKeyFile(AStrView path, AStrView settingsFolder) {
  const AStr resolved = NormalizeSeparators(path);
  return IsAbsolutePath(resolved) ? resolved : JoinPath(settingsFolder, resolved);
}

}  // namespace

void TFormKovra::AttachExchangeHandlers() {
  Get<CheckBox>(u"CBConnect").OnClick = [this] { CBConnectClick(); };
  Get<Timer>(u"TimerStart").OnTimer = [this] { TimerStartTimer(); };
  Get<Timer>(u"Timer").OnTimer = [this] { TimerTimer(); };
  Get<CheckBox>(u"CBConnectPhp").OnClick = [this] { CBConnectPhpClick(); };
  Get<CheckBox>(u"CBOnlyLocal").OnClick = [this] { CBOnlyLocalClick(); };
  Get<Button>(u"ButtonClearOldConnnect").OnClick = [this] { ButtonClearOldConnnectClick(); };
}

// ---- Autorun and the click ----

void TFormKovra::TimerStartTimer() {
  Timer& autorun = Get<Timer>(u"TimerStart");
  if (!Get<CheckBox>(u"CBConnect").Checked()) {
    // The operator unchecked the box during the countdown.
    autorun.SetEnabled(false);
    AutorunCounter = 3;
    Get<Panel>(u"PanelTop").SetCaption(Title);
    return;
  }
  if (AutorunCounter > 2) {
    autorun.SetEnabled(false);
    CBConnectClick();
    return;
  }
  Get<Panel>(u"PanelTop").SetCaption(u"Autorun of the exchange - " + IntToAStr(3 - AutorunCounter));
  ++AutorunCounter;
}

void TFormKovra::CBConnectClick() {
  if (AutorunCounter <= 2 || !base_) return;
  CheckBox& connect = Get<CheckBox>(u"CBConnect");
  Get<Panel>(u"PanelTop").SetCaption(Title);
  CBConnectPhpClick();

  AStr shared = NormalizeSeparators(Get<Edit>(u"EditPathPublicDir").Text());
  if (!shared.empty() && !DirectoryExists(shared)) {
    shared.clear();
    LogMessage(u"Error! Network sharing path is not available");
  }
  base_->SharedFolder = shared;

  Get<PageControl>(u"PageControl").SetActivePage(&Get<Page>(u"TabSheetMessages"));
  SwitchExchange(connect.Checked() ? 1 : 0);
  FlushMessages(1);
  if (!base_) return;

  const bool running = connect.Checked();
  Button& rereadAll = Get<Button>(u"ButtonRereadAll");
  if (running) {
    // The reread of all data is the handler of its button.
    rereadAll.SetEnabled(true);
    rereadAll.Click();
    WriteSettings();
    Page& updates = Get<Page>(u"TabSheetUpdate");
    if (updates.Visible()) updates.SetVisible(false);
  } else if (base_->BaseKind == 1) {
    Get<Page>(u"TabSheetUpdate").SetVisible(true);
  }

  for (const char16_t* name : {u"Edit1CPathSetting", u"EditPathPublicDir", u"EditNameConf"}) {
    Get<Edit>(name).SetReadOnly(running);
  }
  for (const char16_t* name : {u"ButtonRereadOnlyChanges", u"ButtonRereadAll", u"ButtonClient"}) {
    Get<Button>(name).SetEnabled(running);
  }
  CBAdminOffClick();
  CBOnlyLocalClick();
}

void TFormKovra::CBConnectPhpClick() {
  Page& page = Get<Page>(u"TabSheetSetPhp");
  AStr caption = ReplaceAll(page.Caption(), u" (disabled)", u"");
  if (!Get<CheckBox>(u"CBConnectPhp").Checked()) caption += u" (disabled)";
  page.SetCaption(caption);
}

void TFormKovra::CBOnlyLocalClick() {
  Get<CheckBox>(u"CBConnect")
      .SetCaption(Get<CheckBox>(u"CBOnlyLocal").Checked() ? u"Launch an exchange (Only locally)"
                                                          : u"Launch an exchange");
}

// ---- Start and stop ----

void TFormKovra::SwitchExchange(int on) {
  if (on != 1) {
    StopExchange();
    // The statistics since the last clearing of old connections are not lost with the stop.
    if (base_) base_->PhpExchange->SaveIdqStatistics(SettingsPath);
    return;
  }
  if (!base_) return;
  CheckBox& connect = Get<CheckBox>(u"CBConnect");
  bool started = false;
  {
    // The start unchecks the box itself when it fails; its click must not run then.
    SilentHandlers quiet(connect);
    started = StartExchange();
    if (!started) connect.SetChecked(false);
  }
  if (started) SetExchangeControls(true);
}

bool TFormKovra::StartExchange() {
  TDataBaseServer& base = *base_;
  TPhpExchange& relay = *base.PhpExchange;
  SecondsCounter = 0;

  const AStr& keyFile = Get<Edit>(u"EditPfneCry").Text();
  if (!keyFile.empty() && !FileExists(ResolvedKeyFile(keyFile, base.SettingsFolder))) {
    LogMessageDetail(u"File not found", keyFile);
    return false;
  }
  LogKeyFileFault();
  KnownSessions.lines.clear();

  const bool useRelay = Get<CheckBox>(u"CBConnectPhp").Checked();
  if (useRelay) {
    const AStr& key = Get<Edit>(u"EditPhpPassword").Text();
    const bool defaultKey = !key.empty() && key == DefaultAdministratorPassword;
    if (key.size() < kShortestAccessKey && !defaultKey) {
      LogMessage(u"The Php access key cannot be less than 6 characters!");
      return false;
    }
    // An "https://" address stays as it is: the relay is reached over TLS with its certificate
    // checked. Blanks around it are no part of it, as everywhere in the settings text.
    relay.RelayAddress = TrimAll(Get<Edit>(u"EditPhpAddress").Text());
    relay.Settings = RelaySite;
    relay.AccessKey = key;
    relay.Timeouts = RelaySite.limits.Timeouts(relay.Timeouts.connectMs);
    // An address the relay cannot have is the operator's to mend: the start fails. A relay that
    // does not answer is tried again while the exchange runs.
    if (relay.RelayAddress.empty()) {
      LogMessage(u"Php address not set! - " + relay.RelayAddress);
      return false;
    }
    // The address is read once, by the HTTP library: the host checked here is the host every
    // request goes to, so an address either works or is refused now, with the reason.
    AStr normalized;
    const AStr refusal = RelayAddressRefusal(relay.RelayAddress, relay.Settings.acceptedHosts, &normalized);
    if (!refusal.empty()) {
      LogMessage(u"Wrong address Php! - " + QuoteOutsideText(MaskAddressUserInfo(relay.RelayAddress)) + u" - " + refusal);
      return false;
    }
    relay.RelayAddress = normalized;
  }

  ApplyModuleParameters();
  if (base.Open == 0) return false;

  // Every start forgets the sessions of the shared folder, the relay used or not: this run knows
  // none of them, and their clients log in again at their next question.
  const bool sharedFolder = base.SharedFolder.size() > 3;
  if (sharedFolder) {
    base.ClearSessionFiles();
    sharedWatch_.reset();
  }

  const AStr baseType = Get<ComboBox>(u"CBTypeBase").Text();
  AStr suffix;
  Timer& exchangeTimer = Get<Timer>(u"Timer");
  if (useRelay) {
    // The check, the files of the relay (what is served and who may log in) and every later
    // request go through the relay worker; the shared folder is served meanwhile.
    StartRelayLink();
    exchangeTimer.SetEnabled(true);
    suffix = u" - Connected";
  } else if (sharedFolder) {
    LogMessage(u"Network sharing enabled (" + base.SharedFolder + u"), Type base== " + baseType);
    suffix = u" - Network connected";
    exchangeTimer.SetEnabled(true);
  } else {
    LogMessage(u"Only in-app sharing is enabled, database type== " + baseType);
    suffix = u" - Connected locally";
  }

  EditTimerIntervalRereadModulesChange();
  BuildRunningTrayHint(suffix);
  UpdateTrayIcon(u"ImageTrayOn");
  std::this_thread::sleep_for(std::chrono::milliseconds(kStartPauseMs));
  if (Get<CheckBox>(u"CBInTray").Checked()) HideToTray();
  return true;
}

void TFormKovra::BuildRunningTrayHint(AStrView suffix) {
  const TDataBaseServer& base = *base_;
  StringList& lines = WorkList.lines;
  lines.clear();
  // The analyser settings of the program's own kinds are read from this file of the settings
  // directory.
  const AStr analyserSettings = base.SettingsFolder + u"SearchAndCheck/VS1.ini";
  if (base.BaseKind == 1) {
    lines.push_back(Get<ComboBox>(u"CBTypeBase").Text() + u": " + Get<Edit>(u"Edit1CPath").Text() + AStr(suffix));
  } else if (registry_ && !registry_->ConfigurationPath.empty()) {
    lines.push_back(u"SAC: " + analyserSettings + AStr(suffix));
  } else if (base.Directories != nullptr && base.Directories->RowCount() > 0) {
    lines.push_back(PathElementFromEnd(ProgramFolder, 0) + u" (" + base.VersionText + u")" + AStr(suffix));
    const ValueTreeRow* first = (*base.Directories->rows)[0];
    AStr directory = first->GetSByName(u"Path");
    const AStr filter = first->GetSByName(u"FilterByExtentions");
    if (!filter.empty()) directory += u" (" + filter + u")";
    const int64_t more = base.Directories->RowCount() - 1;
    if (more > 0) directory += u" ( + more " + IntToAStr(more) + u")";
    if (!directory.empty()) lines.push_back(directory);
  } else {
    lines.push_back(u"SAC: " + analyserSettings + AStr(suffix));
  }
  if (Get<CheckBox>(u"CBConnectPhp").Checked()) {
    const AStr address = ReplaceAll(ReplaceAll(base.PhpExchange->RelayAddress, u"http://", u""), u"/index.php", u"");
    lines.push_back(u"PHP: " + address);
  } else if (!base.SharedFolder.empty()) {
    lines.push_back(u"LAN: " + base.SharedFolder);
  }
  TrayHint = StringListText(lines);
  lines.clear();
}

void TFormKovra::SetExchangeControls(bool running) {
  for (const char16_t* name : {u"Edit1CPath", u"Edit1CLogin", u"Edit1CPassword", u"EditPhpAddress", u"EditPhpPassword"}) {
    Get<Edit>(name).SetReadOnly(running);
  }
  Get<Button>(u"SBSelPath").SetEnabled(!running);
}

}  // namespace kovra
