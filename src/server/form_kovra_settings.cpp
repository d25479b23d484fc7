// The server window's settings file: reading it into the controls, writing it from them, the
// folders of the settings texts, the interval fields and handing the settings to the served base.
#include <climits>

#include "client/form_client.h"
#include "datasource/data_base_client.h"
#include "platform/desktop.h"
#include "platform/protected_text.h"
#include "runtime/builtins_strings.h"
#include "runtime/case_mapping.h"
#include "runtime/exception.h"
#include "runtime/file_system.h"
#include "runtime/message_log.h"
#include "runtime/paths.h"
#include "runtime/text_helpers.h"
#include "runtime/unique_strings.h"
#include "server/form_kovra.h"
#include "server/program_entry.h"
#include "server/server_settings_file.h"
#include "users/logins_rights.h"
#include "web/session_tab_store.h"
#include "web/web_context.h"

namespace kovra {

namespace {

bool IsSecretKey(AStrView key) {
  for (const char16_t* secret : kSettingsSecretKeys) {
    if (key == secret) return true;
  }
  return false;
}

// The host name of the site address: what follows the scheme, up to the next "/".
AStr SiteHost(AStrView site) {
  AStrView rest = site;
  const size_t scheme = rest.find(u"://");
  if (scheme != AStrView::npos) rest = rest.substr(scheme + 3);
  return AStr(rest.substr(0, rest.find(u'/')));
}

AStr Decimal(int64_t value) { return IntToString(value); }

// The login of the first connection, and the name of its base in the client settings file.
constexpr char16_t kFirstLogin[] = u"Administrator";
constexpr char16_t kFirstBaseName[] = u"Local";

// The host names of a "RelayHosts" value: comma-separated, blanks around each trimmed, empty
// items dropped.
std::vector<AStr> SplitRelayHosts(AStrView list) {
  std::vector<AStr> hosts;
  size_t start = 0;
  while (start <= list.size()) {
    size_t end = list.find(u',', start);
    if (end == AStrView::npos) end = list.size();
    AStrView item = list.substr(start, end - start);
    while (!item.empty() && item.front() == u' ') item.remove_prefix(1);
    while (!item.empty() && item.back() == u' ') item.remove_suffix(1);
    if (!item.empty()) hosts.emplace_back(item);
    start = end + 1;
  }
  return hosts;
}

}  // namespace

// ---- Reading ----

void TFormKovra::ReadSettings() {
  if (!FileExists(SettingsPath)) {
    firstRun_ = true;
    // A hint about the window's Messages page, which a program without one never shows.
    if (!options_.headless) LogMessage(u"To clear messages, right-click on the Message page");
    if (FileExists(ProgramFolder + u"/Configuration.xml")) Get<Edit>(u"EditPathCms").SetText(u".");
    Get<Label>(u"Label24").SetCaption(u"Set your access key when you first start (at least 6 characters)");
    return;
  }
  firstRun_ = false;
  const ServerSettingsFile file = ReadServerSettingsFile();

  // The directories and the analyser settings.
  ValueTable* directories = base_->Directories;
  directories->DeleteAllRows();
  for (const SettingsDirectoryRow& row : file.directories) {
    ValueTreeRow* added = AppendTableRow(directories);
    added->SetSByName(u"Path", row.path);
    added->SetSByName(u"Name", row.name);
    added->SetSByName(u"FilterByExtentions", row.filter);
  }
  Memo& analyser = Get<Memo>(u"MemoCf");
  for (const AStr& line : file.analyserLines) analyser.AddLine(line);

  // The relay site's settings, when the file names them.
  RelaySite = DefaultRelaySiteSettings();
  if (const AStr hosts = file.Value(u"RelayHosts"); !hosts.empty()) {
    RelaySite.acceptedHosts.clear();
    for (const AStr& host : SplitRelayHosts(hosts)) RelaySite.acceptedHosts.push_back(host);
  }
  if (const AStr ready = file.Value(u"RelayReadyText"); !ready.empty()) RelaySite.readinessText = ready;
  for (const RelayLimitKey& key : RelayLimitKeys(RelaySite.limits)) {
    int32_t value = 0;
    if (ReadDecimalInteger(file.Value(key.name), value) && value > 0) *key.value = value;
  }
  ApplyServiceAddresses(file);

  // Position and size.
  BoundsFromSettings = !file.Value(u"FormBounds").empty();
  RestoreFormBounds(file.Value(u"FormBounds"), Bounds);
  if (Bounds.maximized) {
    SetState(WindowState::Maximized);
  } else {
    SetSize(Bounds.width, Bounds.height);
  }

  // Edits and check boxes: each set as a user would, so their handlers run on a real change.
  for (const char16_t* key : kSettingsEditKeys) {
    AStr value = file.Value(key);
    if (IsSecretKey(key)) {
      AStr plain;
      AStr error;
      if (!UnprotectText(value, key, plain, error)) {
        LogMessage(u"Error! The saved value of " + AStr(key) + u" cannot be opened, it is left empty - " + error);
      }
      value = std::move(plain);
    }
    Get<Edit>(key).SetText(value);
  }
  // The interval fields the file changed are checked as if typed.
  ApplyTypedIntervals();
  for (const char16_t* key : kSettingsCheckKeys) Get<CheckBox>(key).SetChecked(ReadCheckValue(file.Value(key)));

  // The base kind: the item of that text, else the first. The kind is applied by the
  // construction right after.
  {
    ComboBox& kinds = Get<ComboBox>(u"CBTypeBase");
    SilentHandlers quiet(kinds);
    const AStr kind = file.Value(u"CBTypeBase");
    int chosen = 0;
    for (size_t i = 0; i < kinds.Items().size(); ++i) {
      if (SameTextIgnoringCase(kinds.Items()[i], kind)) chosen = static_cast<int>(i);
    }
    kinds.SetItemIndex(chosen);
  }

  // The standby interval as the field reads now.
  Edit& wait = Get<Edit>(u"EditTimerIntervalWait");
  int32_t standby = 8000;
  if (!ReadDecimalInteger(wait.Text(), standby)) standby = 8000;
  StandbyInterval = standby;
  wait.SetText(Decimal(standby));

  EditTimerStartIntervalChange();
  EditTimerIntervalChange();
  // The key file check is the exit handler of the key file edit.
  Get<Edit>(u"EditPfneCry").Exit();
  Get<Label>(u"Label24").SetCaption(u"The access key is not stored on the site, it can only be reset");
}

ServerSettingsFile TFormKovra::ReadServerSettingsFile() {
  if (!LoadStringsFromFile(WorkList, SettingsPath)) {
    // Not UTF-8 and no byte order mark: a file written in the code page of the system.
    EncodedStringList ansi;
    ansi.defaultEncoding = TextEncoding::Cp1251;
    if (LoadStringsFromFile(ansi, SettingsPath)) {
      WorkList.lines = std::move(ansi.lines);
    } else {
      LogMessageDetail(u"Error! The settings file cannot be read", SettingsPath);
    }
  }
  ServerSettingsFile file = ParseServerSettings(std::move(WorkList.lines));
  WorkList.lines.clear();
  return file;
}

void TFormKovra::ApplyServiceAddresses(const ServerSettingsFile& file) {
  // The update site and the QR picture service, when the file names others than the shipped ones.
  if (const AStr site = file.Value(u"UpdateSiteAddress"); !site.empty()) SiteAddress = BrandSiteAddress = site;
  if (const AStr qr = file.Value(u"QrCodeService"); !qr.empty()) QrCodeServiceAddress = qr;
}

// ---- Writing ----

void TFormKovra::WriteSettings() {
  // An interval still being typed is checked before it is kept.
  ApplyTypedIntervals();
  std::vector<std::pair<AStr, AStr>> pairs;
  WindowBounds bounds = Bounds;
  bounds.maximized = State() == WindowState::Maximized;
  if (!bounds.maximized) {
    bounds.width = Width();
    bounds.height = Height();
  }
  pairs.emplace_back(u"FormBounds", FormBoundsToString(bounds));
  for (const char16_t* key : kSettingsEditKeys) {
    AStr value = Get<Edit>(key).Text();
    if (IsSecretKey(key)) {
      AStr stored;
      AStr error;
      if (!ProtectText(value, key, stored, error)) {
        LogMessage(u"Error! The value of " + AStr(key) + u" cannot be protected, it is not written - " + error);
      }
      value = std::move(stored);
    }
    pairs.emplace_back(key, std::move(value));
  }
  for (const char16_t* key : kSettingsCheckWriteOrder) {
    pairs.emplace_back(key, Get<CheckBox>(key).Checked() ? u"1" : u"0");
  }
  pairs.emplace_back(u"CBTypeBase", Get<ComboBox>(u"CBTypeBase").Text());
  const RelaySiteSettings shipped = DefaultRelaySiteSettings();
  if (RelaySite.acceptedHosts != shipped.acceptedHosts) {
    AStr hosts;
    for (const AStr& host : RelaySite.acceptedHosts) hosts += (hosts.empty() ? u"" : u",") + host;
    pairs.emplace_back(u"RelayHosts", hosts);
  }
  if (RelaySite.readinessText != shipped.readinessText) pairs.emplace_back(u"RelayReadyText", RelaySite.readinessText);
  RelayLimits shippedLimits = shipped.limits;
  const std::vector<RelayLimitKey> limits = RelayLimitKeys(RelaySite.limits);
  const std::vector<RelayLimitKey> defaults = RelayLimitKeys(shippedLimits);
  for (size_t i = 0; i < limits.size(); ++i) {
    if (*limits[i].value != *defaults[i].value) pairs.emplace_back(limits[i].name, IntToAStr(*limits[i].value));
  }
  if (ServerSiteAddress() != AStr(kDefaultSiteAddress)) pairs.emplace_back(u"UpdateSiteAddress", ServerSiteAddress());
  if (QrCodeServiceAddress != AStr(kDefaultQrCodeService)) pairs.emplace_back(u"QrCodeService", QrCodeServiceAddress);

  std::vector<SettingsDirectoryRow> directories;
  if (base_) {
    for (const ValueTreeRow* row : *base_->Directories->rows) {
      directories.push_back(
          SettingsDirectoryRow{row->GetSByName(u"Path"), row->GetSByName(u"Name"), row->GetSByName(u"FilterByExtentions")});
    }
  }
  WorkList.lines = ComposeServerSettings(SiteHost(ServerSiteAddress()), pairs, directories, Get<Memo>(u"MemoCf").Lines());
  const int saved = SaveStrings(SettingsPath);
  WorkList.lines.clear();
  if (saved == -1) {
    CurrentDesktop().MessageBox(SettingsPath, u"Can not write a file!", MessageButtons::Ok, MessageIcon::Error);
  }
}

int TFormKovra::SaveStrings(AStrView path) {
  try {
    const AStr folder = ExtractFolder(path);
    if (!folder.empty()) EnsureDirectory(folder);
    WriteFileAtomically(path, EncodeTextBytes(StringListText(WorkList.lines), TextEncoding::Utf8, true), true);
    return 1;
  } catch (const Exception&) {
    LogMessage(u"Error when writing a file - " + AStr(path));
    return -1;
  }
}

// ---- Folders ----

AStr TFormKovra::SettingsDirectory(AStrView text, int kind) {
  AStr folder;
  if (kind == 1 && text.empty() && SettingsFromCommandLine == 1) {
    // A settings file given on the command line keeps its settings in a folder of its name.
    folder = WithoutIniExtension(SettingsPath) + u"/";
    if (!IsAbsolutePath(folder)) folder = ProgramFolder + u"/" + folder;
    EnsureDirectory(folder);
    return folder;
  }
  if (text.empty()) {
    folder = ProgramFolder + (kind == 1 ? u"/Data/" : u"/Epfs-8-3/");
  } else if (text[0] == u'\\' && (text.size() < 2 || text[1] != u'\\')) {
    // "\Conf": below the program folder.
    folder = ProgramFolder + NormalizeSeparators(text);
  } else {
    folder = NormalizeSeparators(text);
  }
  EnsureDirectory(folder);
  if (folder.back() != u'/') folder += u'/';
  return folder;
}

void TFormKovra::Edit1CPathSettingExit() {
  base_->SettingsFolder = SettingsDirectory(Get<Edit>(u"Edit1CPathSetting").Text(), 1);
  Get<Label>(u"Label1CPathModules").SetCaption(u"- if empty, it is used " + ProgramFolder + u"/Epfs-8-3");
  Get<Label>(u"Label1CPathSetting").SetCaption(u"- if empty, it is used " + base_->SettingsFolder);
}

// ---- Interval fields ----

namespace {

// The largest interval a field holds: the timers count milliseconds in 32 bits.
constexpr int32_t kLargestInterval = INT32_MAX;
// The most of a typed text a log line quotes.
constexpr size_t kQuotedTypingLimit = 40;

// How an interval field's text reads.
enum class IntervalText { Number, TooLarge, TooSmall, NoNumber };

// A whole number in the value; digits past what 32 bits hold read as too large (or too small,
// with a minus sign); anything else is no number.
IntervalText ReadIntervalText(AStrView text, int32_t& value) {
  if (ReadDecimalInteger(text, value)) return IntervalText::Number;
  size_t i = 0;
  while (i < text.size() && text[i] == u' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
  if (i == text.size()) return IntervalText::NoNumber;
  for (; i < text.size(); ++i) {
    if (text[i] < u'0' || text[i] > u'9') return IntervalText::NoNumber;
  }
  return negative ? IntervalText::TooSmall : IntervalText::TooLarge;
}

AStr QuotedTyping(AStrView text) {
  if (text.size() <= kQuotedTypingLimit) return u"\"" + AStr(text) + u"\"";
  return u"\"" + AStr(text.substr(0, kQuotedTypingLimit)) + u"...\"";
}

// The number an interval field's text stands for: its own, the nearest allowed one when it is out
// of range (why tells how), or the fallback for a text that is no number.
int32_t BoundedInterval(AStrView text, int32_t fallback, int32_t lowest, bool zeroAllowed, AStr& why) {
  int32_t value = fallback;
  switch (ReadIntervalText(text, value)) {
    case IntervalText::Number:
      if (value < lowest && !(zeroAllowed && value == 0)) {
        why = u"is less than the least allowed " + Decimal(lowest);
        value = lowest;
      }
      break;
    case IntervalText::TooLarge:
      why = u"is more than the largest allowed " + Decimal(kLargestInterval);
      value = kLargestInterval;
      break;
    case IntervalText::TooSmall:
      why = u"is less than the least allowed " + Decimal(lowest);
      value = lowest;
      break;
    case IntervalText::NoNumber:
      why = u"is not a number";
      value = fallback;
      break;
  }
  return value;
}

}  // namespace

int32_t TFormKovra::IntervalOfField(AStrView field, int32_t fallback, int32_t lowest) const {
  AStr why;
  return BoundedInterval(Get<Edit>(field).Text(), fallback, lowest, false, why);
}

int32_t TFormKovra::ReadIntervalField(AStrView field, int32_t fallback, int32_t lowest, bool zeroAllowed) {
  Edit& edit = Get<Edit>(field);
  AStr why;
  const int32_t value = BoundedInterval(edit.Text(), fallback, lowest, zeroAllowed, why);
  if (edit.Text() != Decimal(value)) {
    if (checkingTyped_ == field) {
      LogMessage(edit.Caption() + u" " + QuotedTyping(edit.Text()) + u" " + why + u", " + Decimal(value) +
                 u" is used");
    }
    // Written back without counting as typing.
    SilentHandlers quiet(edit);
    edit.SetText(Decimal(value));
  }
  return value;
}

void TFormKovra::EditTimerIntervalChange() {
  Get<Timer>(u"Timer").SetInterval(ReadIntervalField(u"EditTimerInterval", 2000, kLeastExchangeInterval));
}

void TFormKovra::EditTimerIntervalWaitChange() {
  StandbyInterval = ReadIntervalField(u"EditTimerIntervalWait", 8000, 6000);
}

void TFormKovra::EditTimerStartIntervalChange() {
  Get<Timer>(u"TimerStart").SetInterval(ReadIntervalField(u"EditTimerStartInterval", 3000, 1000));
}

void TFormKovra::EditTimerIntervalRereadModulesChange() {
  const int32_t seconds = ReadIntervalField(u"EditTimerIntervalRereadModules", 3600, 60, true);
  Timer& reread = Get<Timer>(u"TimerIntervalRereadModules");
  if (seconds == 0) {
    reread.SetEnabled(false);
    return;
  }
  reread.SetInterval(static_cast<int64_t>(seconds) * 1000);
  reread.SetEnabled(true);
}

void TFormKovra::AttachIntervalField(AStrView field, void (TFormKovra::*check)()) {
  Edit& edit = Get<Edit>(field);
  const AStr name(field);
  // Typing is kept as it is typed: a half-typed number is no value to correct or apply.
  edit.OnChange = [this, name, check] { typedIntervals_[name] = check; };
  edit.OnExit = [this, name] {
    if (CheckTypedInterval(name)) FlushMessages(0);
  };
}

bool TFormKovra::CheckTypedInterval(const AStr& field) {
  const auto typed = typedIntervals_.find(field);
  if (typed == typedIntervals_.end()) return false;
  const auto check = typed->second;
  typedIntervals_.erase(typed);
  checkingTyped_ = field;
  (this->*check)();
  checkingTyped_.clear();
  return true;
}

void TFormKovra::ApplyTypedIntervals() {
  while (!typedIntervals_.empty()) CheckTypedInterval(AStr(typedIntervals_.begin()->first));
}

// ---- Handing the settings over ----

int TFormKovra::ApplyModuleParameters() {
  TDataBaseServer& base = *base_;
  TModuleRegistry& registry = *registry_;
  base.SetCompressionFile(Get<Edit>(u"EditPfneCry").Text());
  registry.SettingsLines.clear();
  const AStr configuration = Get<Edit>(u"EditPathCms").Text();
  registry.ConfigurationPath = configuration == u"." ? ProgramFolder : NormalizeSeparators(configuration);
  const Memo& analyser = Get<Memo>(u"MemoCf");
  if (analyser.LineCount() > 0) {
    registry.SettingsLines.push_back(u"[ParametersCheckingModules]");
    for (const AStr& line : analyser.Lines()) registry.SettingsLines.push_back(line);
  }
  if (base.BaseKind == 1) {
    base.Path1C = Get<Edit>(u"Edit1CPath").Text();
    base.User1C = Get<Edit>(u"Edit1CLogin").Text();
    base.Password1C = Get<Edit>(u"Edit1CPassword").Text();
    base.CacheModules = Get<CheckBox>(u"CBDebug2").Checked() ? 0 : 1;
    base.ModulesFolder = SettingsDirectory(Get<Edit>(u"Edit1CPathModules").Text(), 0);
    LogMessage(u"Catalog of external modules  - " + base.ModulesFolder);
  }
  LogMessage(u"External Settings directory - " + base.SettingsFolder);
  base.Connect(1);
  if (base.Open != 0 && base.BaseKind == 0) {
    Edit& name = Get<Edit>(u"EditNameConf");
    if (!registry.ConfigurationPath.empty()) {
      name.SetText(registry.GetConfigurationSynonym() + u" - " + registry.GetRootPropertyText(u"Version") + u" (CMS)");
    } else {
      registry.SetRootProperty(u"Synonym", name.Text());
    }
  }
  FlushMessages(1);
  return base.Open;
}

// ---- The first connection ----

void TFormKovra::WriteFirstClientSettings(AStrView keyFile) {
  const AStr path = ClientSettingsPath(SettingsPath);
  // A client settings file already there is the user's: it stays as it is.
  if (FileExists(path)) return;
  TDataBaseClient first;
  first.Scrambled = 1;
  first.Login = kFirstLogin;
  first.SetPassword(DefaultAdministratorPassword);
  first.KeyFilePath = AStr(keyFile);
  first.Name = kFirstBaseName;
  first.SetAddress(Get<Edit>(u"EditPathPublicDir").Text());
  WorkList.lines = {ClientSiteAddress, u"[Setting]", AStr(u"NameSelectBase=") + kFirstBaseName, u"[Bases]",
                    BasesLineOf(first, first.Password)};
  const int saved = SaveStrings(path);
  WorkList.lines.clear();
  if (saved == 1) LogMessageDetail(u"A client settings file for the first connection through the shared folder", path);
}

void TFormKovra::ButtonExampleSettingCfClick() {
  StringList example;
  registry_->GetDefaultParametersText(example);
  if (!example.empty()) example.erase(example.begin());
  Memo& analyser = Get<Memo>(u"MemoCf");
  StringList lines = analyser.Lines();
  lines.push_back(u"//");
  lines.insert(lines.end(), example.begin(), example.end());
  analyser.SetLines(std::move(lines));
}

}  // namespace kovra
