// The key file controls of the "Additionally" page: choosing and checking the key file, handing
// its path to the served base, opening its folder and creating a new key file named after the
// relay id; and the key of a first run's first connection.
#include "client/form_client_props.h"
#include "datasource/scrambling.h"
#include "runtime/file_system.h"
#include "runtime/message_log.h"
#include "runtime/paths.h"
#include "runtime/text_helpers.h"
#include "server/form_kovra.h"
#include "server/update_install.h"
#include "users/settings_store.h"

namespace kovra {

namespace {

// The smallest key file: the served base's key length in bytes.
constexpr int64_t kKeyFileBytes = kKeyUnitCount;
// The name of a key file made without a relay id to name it after, before ".cry".
constexpr char16_t kKeyFileName[] = u"Kovra";

}  // namespace

void TFormKovra::SBSelFileCryClick(bool sender) {
  if (!base_) return;
  Edit& path = Get<Edit>(u"EditPfneCry");
  Label& about = Get<Label>(u"LabelAboutFileCry");
  if (sender) {
    // A cancelled dialog leaves the path as it was (an empty path would make the program file
    // the key).
    const AStr chosen = SelectFileDialog(path.Text(), base_->SettingsFolder);
    if (!chosen.empty()) path.SetText(chosen);
  }
  const AStr text = path.Text();
  if (text.empty()) {
    about.SetCaption(u"You can select any file larger than 8 MB");
  } else {
    const AStr normal = NormalizeSeparators(text);
    const AStr resolved = !normal.empty() && normal[0] == u'/' ? normal : base_->SettingsFolder + normal;
    const AStr fault = KeyFileFault(resolved, kKeyFileBytes);
    if (fault == kKeyFileNotFound) {
      about.SetCaption(u"File not found!");
      return;
    }
    if (!fault.empty()) {
      // A short file is told as ever; a folder, a device or a pipe by what it is.
      about.SetCaption(fault == kKeyFileShort ? AStr(kKeyFileTooSmall) : u"The path " + fault + u"!");
      return;
    }
    base_->SetCompressionFile(text);
    about.SetCaption(u"CRC file== " + base_->KeyChecksum);
  }
  Get<Button>(u"BBCreateFileCrypt").SetVisible(path.Text().empty());
}

void TFormKovra::LogKeyFileFault() {
  if (!base_) return;
  const AStr text = Get<Edit>(u"EditPfneCry").Text();
  base_->SetCompressionFile(text);  // the path as the served base reads it
  const AStr& path = base_->KeyFilePath;
  const AStr fault = KeyFileFault(path, base_->KeyLength);
  if (fault.empty()) return;
  // Compressed logins fail with no better word than "file compression other": the operator
  // learns here which file and how much is missing.
  AStr detail = path;
  if (fault.starts_with(u"is shorter")) {
    detail += u" (" + IntToAStr(FileSizeOf(path)) + u" bytes, at least " + IntToAStr(base_->KeyLength) + u" bytes)";
  }
  if (text.empty()) detail += u" - no key file is set, the program file is the key";
  LogMessageDetail(u"Error! The key file " + fault + u", compressed questions and files can not be read", detail);
}

void TFormKovra::EditPfneCryExit() {
  if (!base_) return;
  const AStr text = Get<Edit>(u"EditPfneCry").Text();
  base_->SetCompressionFile(text);
  Get<Button>(u"BBCreateFileCrypt").SetVisible(text.empty());
}

void TFormKovra::Label5Click() {
  const AStr text = Get<Edit>(u"EditPfneCry").Text();
  if (text.empty() || !base_) return;
  const AStr normal = NormalizeSeparators(text);
  const AStr resolved = normal[0] == u'/' ? normal : base_->SettingsFolder + normal;
  OpenFolderIfExists(ExtractFolder(resolved));
}

bool TFormKovra::MakeKeyFile(AStrView file) {
  base_->SetCompressionFile(file);
  if (base_->CreateCompressionFile() != 1) {
    LogMessageDetail(u"Can not create a file", file);
    return false;
  }
  LogMessageDetail(u"A new file has been created, this file needs to be distributed to clients who have compression "
                   u"mode enabled",
                   file);
  Get<Edit>(u"EditPfneCry").SetText(file);
  Get<Button>(u"BBCreateFileCrypt").SetVisible(false);
  return true;
}

void TFormKovra::BBCreateFileCryptClick() {
  if (!base_) return;
  AStr name = TextBetween(Get<Edit>(u"EditPhpAddress").Text(), u"rdbs/", u"/index.php");
  // Only a plain file name can name the key: anything else keeps the file in the settings folder.
  if (!IsPlainFileName(name)) name = kKeyFileName;
  MakeKeyFile(SettingsDirectory(Get<Edit>(u"Edit1CPathSetting").Text(), 1) + name + u".cry");
  FlushMessages(1);
}

void TFormKovra::PrepareFirstConnection() {
  // The settings folder keeps the key, the logins with their password digests and the history
  // of questions: its owner's alone.
  MakeSettingsFolderPrivate(base_->SettingsFolder);
  // The key: the one the settings name (by default the program file) when it is long enough,
  // else a key file of the settings folder, made unless a whole one is there already (it may
  // have gone to clients before).
  Edit& named = Get<Edit>(u"EditPfneCry");
  base_->SetCompressionFile(named.Text());
  const bool whole = named.Text().empty() ? FileSizeOf(programPath_) >= base_->KeyLength : !base_->KeyData.empty();
  AStr key = named.Text().empty() ? programPath_ : base_->KeyFilePath;
  if (!whole) {
    key = base_->SettingsFolder + kKeyFileName + u".cry";
    base_->SetCompressionFile(key);
    if (!base_->KeyData.empty()) {
      named.SetText(key);
    } else if (!MakeKeyFile(key)) {
      return;
    }
  }
  WriteFirstClientSettings(key);
}

}  // namespace kovra
