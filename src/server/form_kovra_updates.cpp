// Updating the program and the external 1C modules from the update site the settings name. A
// downloaded file is installed only after its Ed25519 signature (the file's address + ".sig")
// checks out against the update key; it then replaces the local file atomically, so any failure
// leaves the old file as it was. A program update that fails leaves the server serving: checked
// before the running server stops, and, should the finishing copy still fail, the old program
// is started again; the reason is shown in the window.
#include <sys/stat.h>

#include <chrono>
#include <thread>

#include "datasource/php_exchange.h"
#include "platform/desktop.h"
#include "platform/instance_guard.h"
#include "platform/shell.h"
#include "runtime/builtins_strings.h"
#include "runtime/date_text.h"
#include "runtime/file_system.h"
#include "runtime/message_log.h"
#include "runtime/paths.h"
#include "runtime/text_helpers.h"
#include "server/form_kovra.h"
#include "server/update_install.h"

namespace kovra {

namespace {

// Columns of the update list.
enum UpdateColumn { kColumnFile, kColumnSiteMoment, kColumnLocalMoment, kColumnResult, kColumnDirectory };

AStr Site() {
  AStr site = ServerSiteAddress();
  while (!site.empty() && site.back() == u'/') site.pop_back();
  return site;
}

// The modification moment of a local file, empty when there is none.
AStr LocalMoment(AStrView path) { return FileExists(path) ? FormatMomentAs(GetFileMoment(path), kFormYMDHMS) : AStr(); }

// Why the relay client's last download gave the count, in words: its transport failure, a file
// above the download limit (with its announced size when the site gave one), or an empty file.
AStr DownloadFailure(const TPhpExchange& relay, int count) {
  const HttpResult& result = relay.LastDownload;
  if (count == kTransportNoSession) return u"no connection";
  if (result.cut) {
    const AStr limit = IntToAStr(relay.DownloadLimit);
    const AStr size = result.announcedBytes > relay.DownloadLimit ? IntToAStr(result.announcedBytes)
                                                                   : u"more than " + limit;
    return u"too large: " + size + u" bytes, the limit is " + limit;
  }
  if (count == 0) return u"the file is empty";
  return Utf8ToAStr(HttpFailureText(result));
}

// Fetches a file and its signature; true with the file's bytes when the signature is good. The
// reason of a refusal goes to `error`: the file or its signature file that could not be
// downloaded and why, or a signature that does not match.
bool FetchVerified(TPhpExchange& relay, AStrView address, std::string& bytes, AStr& error) {
  const int count = relay.LoadUrlToStream(address);
  if (count <= 0) {
    error = u"Can not download the file - " + AStr(address) + u" - " + DownloadFailure(relay, count);
    return false;
  }
  bytes = std::move(relay.DownloadStream);
  relay.DownloadStream.clear();
  const AStr signatureAddress = SignatureAddress(address);
  const int signatureCount = relay.LoadUrlToStream(signatureAddress);
  const std::string signature = std::move(relay.DownloadStream);
  relay.DownloadStream.clear();
  if (signatureCount <= 0) {
    error = u"The signature file cannot be downloaded - " + signatureAddress + u" - " +
            DownloadFailure(relay, signatureCount);
    return false;
  }
  if (!VerifyUpdateSignature(bytes, signature, UpdatePublicKey())) {
    error = u"The signature of the file does not match - " + AStr(address);
    return false;
  }
  return true;
}

// The relay client's HTTP session lent to the requests of an update: the update site is asked
// directly (the relay site plays no part in it), through the session the client holds, or one
// opened on demand and closed when the update is done. Closing it leaves the relay's readiness
// as it was: a running exchange goes on asking the relay.
class SiteSession {
 public:
  explicit SiteSession(TPhpExchange& relay) : relay_(relay), opensHere_(!relay.HasSession()) {}
  ~SiteSession() {
    if (!opensHere_ || !relay_.HasSession()) return;
    const int status = relay_.Status;
    relay_.ClosePhp();
    relay_.Status = status;
  }
  SiteSession(const SiteSession&) = delete;
  SiteSession& operator=(const SiteSession&) = delete;

 private:
  TPhpExchange& relay_;
  bool opensHere_;
};

}  // namespace

void TFormKovra::ButtonUpdateClick() {
  if (!base_) return;
  Button& button = Get<Button>(u"ButtonUpdate");
  Label& label = Get<Label>(u"LabelUpdate");
  TPhpExchange& relay = *base_->PhpExchange;

  if (UpdateMode()) {
    // Update mode runs before the window reads its settings; the site is the one they name.
    if (FileExists(SettingsPath)) ApplyServiceAddresses(ReadServerSettingsFile());
    int installed = -1;
    {
      const SiteSession session(relay);
      installed = DownloadProgramUpdate();
    }
    // The old server lets its settings lock go as it ends; the program then starts after that
    // (or after the wait runs out, when its own instance check decides): the new program, or
    // after a failure the old one, so the settings file is served again either way.
    {
      InstanceGuard guard(SettingsPath);
      const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(UpdateLockWaitMs);
      while (guard.Acquire() == InstanceGuard::State::Running && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
    }
    Shell::Start({ProgramFolder + u"/" + ProgramName});
    if (installed != 1) {
      CurrentDesktop().MessageBox(LastUpdateFailure.text, LastUpdateFailure.caption, MessageButtons::Ok, MessageIcon::Error);
    }
    RequestExit();
    return;
  }

  {
    // The session ends before the window may close below.
    const SiteSession session(relay);
    const AStr versionAddress = Site() + u"/update.php?version=" + ProgramName;
    const int fetched = relay.LoadUrlToStream(versionAddress);
    const AStr siteVersion = TrimAll(Utf8ToAStr(relay.DownloadStream));
    relay.DownloadStream.clear();
    if (fetched < 0) {
      label.SetCaption(u"No connection to the site " + Site());
      return;
    }
    // Version texts are compared as texts, unit by unit.
    if (base_->VersionText >= siteVersion) {
      label.SetCaption(u"Your version of the program " + base_->VersionText + u" current");
      return;
    }
    if (button.Tag() == 0) {
      label.SetCaption(u"Released new version program " + siteVersion);
      button.SetTag(1);
      button.SetCaption(u"Refresh and restart");
      return;
    }

    // The second click. The new program is fetched and checked first, while this server still
    // serves: a download that fails or a signature refused leaves everything running and says why.
    std::string bytes;
    AStr error;
    if (!FetchVerified(relay, ProgramUpdateAddress(), bytes, error)) {
      LogMessage(error);
      label.SetCaption(error);
      return;
    }
  }
  // Then the copies, still serving, and the "-old" copy finishes the update once the exchange
  // has stopped.
  CopyFileTo(SettingsPath, ReplaceAll(SettingsPath, u".ini", u"-old.ini"));
  const AStr oldProgram = programPath_ + u"-old";
  if (!CopyFileTo(programPath_, oldProgram)) {
    label.SetCaption(u"Can not create " + oldProgram);
    return;
  }
  chmod(AStrToUtf8(oldProgram).c_str(), 0755);
  if (Get<CheckBox>(u"CBConnect").Checked()) Get<CheckBox>(u"CBConnect").SetChecked(false);
  Shell::Start({oldProgram, u"update"});
  RequestExit();
}

AStr TFormKovra::ProgramUpdateAddress() const { return Site() + u"/Updates/" + ProgramName + u".e_e"; }

int TFormKovra::DownloadProgramUpdate() {
  const AStr address = ProgramUpdateAddress();
  const AStr target = ProgramFolder + u"/" + ProgramName;
  std::string bytes;
  AStr error;
  if (!FetchVerified(*base_->PhpExchange, address, bytes, error)) {
    LogMessage(error);
    LastUpdateFailure = {u"Can not download the file", error};
    return -1;
  }
  error = ReplaceFileAtomically(target, bytes, 0755);
  if (!error.empty()) {
    LogMessage(error);
    LastUpdateFailure = {u"Can not write a file", target + u" - " + error};
    return -1;
  }
  LastUpdateFailure = {};
  return 1;
}

void TFormKovra::PageControlChange() {
  const Page* page = Get<PageControl>(u"PageControl").ActivePage();
  if (page == &Get<Page>(u"TabSheetAbout")) {
    Get<Label>(u"LabelUpdate").SetCaption(u"");
    Button& button = Get<Button>(u"ButtonUpdate");
    button.SetTag(0);
    button.SetCaption(u"Check new version program");
  } else if (page == &Get<Page>(u"TabSheetSetPhp")) {
    Get<Label>(u"LabelPhpError").SetCaption(u"");
  }
}

void TFormKovra::ButtonUpdateCheckClick(bool sender) {
  if (!base_) return;
  bool failed = false;
  const AStr folder = SettingsDirectory(Get<Edit>(u"Edit1CPathModules").Text(), 0);
  base_->ModulesFolder = folder;
  TPhpExchange& relay = *base_->PhpExchange;
  const AStr address = Site() + u"/Updates/Epfs-8-3/Epfs-8-3.ini";
  if (!DirectoryExists(folder)) {
    LogMessage(u"Catalog of external modules is set incorrectly! - " + folder);
    failed = true;
  } else {
    const SiteSession session(relay);
    const int fetched = relay.LoadUrlToStream(address);
    if (fetched == kTransportNoSession) {
      LogMessageDetail(u"No internet connection", address);
      failed = true;
    } else if (fetched < 0) {
      LogMessageDetail(u"File was not found on the site", address);
      failed = true;
    } else {
      const std::vector<ModuleListEntry> entries = ParseModuleList(relay.DownloadStream);
      relay.DownloadStream.clear();
      ListView& list = Get<ListView>(u"ListViewUpdateFiles");
      list.ClearRows();
      for (const ModuleListEntry& entry : entries) {
        // Only a plain name is looked at in the folder; any other is listed but never fetched.
        const AStr local = IsPlainFileName(entry.name) ? LocalMoment(folder + entry.name) : AStr();
        ListRow& row = list.AddRow({entry.name, entry.moment, local, u"", folder});
        list.SetRowChecked(list.RowCount() - 1, entry.moment > local);
        (void)row;
      }
    }
  }
  FlushMessages(failed ? 1 : 0);
  if (sender && !failed) {
    Get<ListView>(u"ListViewUpdateFiles").SetVisible(true);
    Get<Button>(u"ButtonUpdateEpfs").SetVisible(true);
  }
}

void TFormKovra::ButtonUpdateEpfsClick() {
  if (!base_) return;
  const AStr folder = SettingsDirectory(Get<Edit>(u"Edit1CPathModules").Text(), 0);
  if (!DirectoryExists(folder)) return;
  TPhpExchange& relay = *base_->PhpExchange;
  const SiteSession session(relay);
  ListView& list = Get<ListView>(u"ListViewUpdateFiles");
  for (int i = 0; i < list.RowCount(); ++i) {
    ListRow row = list.Row(i);
    if (!row.checked) continue;
    const AStr name = row.Cell(kColumnFile);
    if (!IsPlainFileName(name)) {
      LogMessage(u"The file name is refused - " + name);
      continue;
    }
    const AStr address = Site() + u"/Updates/Epfs-8-3/" + name;
    const AStr local = folder + name;
    std::string bytes;
    AStr error;
    const bool verified = FetchVerified(relay, address, bytes, error);
    LogMessage(u"Updating the external module - " + local + u", byte - " + IntToAStr(static_cast<int64_t>(bytes.size())));
    if (verified && !bytes.empty()) error = ReplaceFileAtomically(local, bytes, 0644);
    if (!verified || !error.empty() || bytes.empty()) {
      LogMessage(error);
      continue;
    }
    row.checked = false;
    row.cells.resize(kColumnDirectory + 1);
    row.cells[kColumnLocalMoment] = LocalMoment(local);
    row.cells[kColumnResult] = u"Updated";
    list.SetRow(i, std::move(row));
  }
}

void TFormKovra::ListViewUpdateFilesDblClick() {
  if (base_) OpenFolderIfExists(base_->ModulesFolder);
}

}  // namespace kovra
