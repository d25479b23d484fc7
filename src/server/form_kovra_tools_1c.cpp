// The 1C tools of the server window: initial filling, connection test, starting the designer on
// the infobase, registering the automation server, dumping the configuration to files, and the
// page's link labels. Programs are started from argument vectors; a password is one argument
// and never reaches the log.
#include "datasource/designer_command.h"
#include "platform/shell.h"
#include "runtime/builtins_values.h"
#include "runtime/file_system.h"
#include "runtime/message_log.h"
#include "runtime/unique_strings.h"
#include "runtime/values.h"
#include "server/form_kovra.h"

namespace kovra {

namespace {

// Takes the window's edit fields as they stand at the click, drives 1C from them and reports
// through the message log, which the buttons flush before they return. The initial filling and the
// connection itself go through base_, and run only while CBConnect is unchecked and
// ApplyModuleParameters gives 1. Starting the designer, registering and dumping work without base_
// and build their commands from the fields alone. The label handlers open folders or put a sample
// connection string into the path field.
constexpr char16_t kDisableExchangeFirst[] = u"Disable the exchange first";

}  // namespace

void TFormKovra::ButtonInitialFillingClick() {
  FlushMessages(1);
  if (Get<CheckBox>(u"CBConnect").Checked()) {
    LogMessage(kDisableExchangeFirst);
    FlushMessages(1);
    return;
  }
  // ApplyModuleParameters is reached only when base_ exists, and any result but 1 ends the click
  // before the filling starts.
  if (!base_ || ApplyModuleParameters() != 1) {
    FlushMessages(1);
    return;
  }
  LogMessage(u"Initial filling...");
  base_->InitialFilling();
  base_->Connect(0);
  LogMessage(u"Initial filling is completed.");
  LogSeparator();
  FlushMessages(1);
}

void TFormKovra::ButtonTestConnect1CClick() {
  FlushMessages(1);
  if (Get<CheckBox>(u"CBConnect").Checked()) {
    LogMessage(kDisableExchangeFirst);
  } else if (base_) {
    LogSeparator();
    // The three texts are taken before ApplyModuleParameters runs and written back below whatever
    // it returns, so the fields end up with what they held at the click.
    const AStr path = Get<Edit>(u"Edit1CPath").Text();
    const AStr login = Get<Edit>(u"Edit1CLogin").Text();
    const AStr password = Get<Edit>(u"Edit1CPassword").Text();
    if (ApplyModuleParameters() == 1) {
      base_->LogVersions1C();
      base_->Connect(0);
      LogMessage(u"Connection to the database is completed");
      LogSeparator();
    }
    Get<Edit>(u"Edit1CPath").SetText(path);
    Get<Edit>(u"Edit1CLogin").SetText(login);
    Get<Edit>(u"Edit1CPassword").SetText(password);
  }
  // Both counts are logged on every path, also when the exchange is on or base_ is null; a null
  // UuidTable counts as 0.
  LogMessage(u"Count of UUID== " + IntToAStr(UuidTable != nullptr ? UuidTable->count : 0));
  LogMessage(u"Count of unique rows, rows== " + IntToAStr(InternedCount()));
  FlushMessages(1);
}

void TFormKovra::ButtonConfClick() {
  const AStr bin = Get<Edit>(u"Edit1CPathExe").Text();
  const AStr path = Get<Edit>(u"Edit1CPath").Text();
  const AStr user = Get<Edit>(u"Edit1CLogin").Text();
  const AStr password = Get<Edit>(u"Edit1CPassword").Text();
  if (!bin.empty() && !path.empty() && !user.empty()) {
    LogSeparator();
    const AStr designer = Path1cv8Exe(bin);
    const AStr argument = InfobaseArgument1C(path);
    if (FileExists(designer)) {
      // The logged line leaves the password out.
      LogMessage(designer + u" " + u"config " + argument + u" /N" + user);
      std::vector<AStr> argv = {designer, u"config"};
      // The infobase argument can hold several parts, so it is split into separate elements. The
      // user name is appended unsplit: Admin gives the single element /NAdmin, and a space inside
      // a name does not break it in two.
      for (const AStr& part : SplitCommandLine(argument)) argv.push_back(part);
      argv.push_back(u"/N" + user);
      // The password is not among the required fields; an empty one adds no /P element at all.
      if (!password.empty()) argv.push_back(u"/P" + password);
      Shell::Start(argv);
    } else {
      LogMessage(u"File not found - " + designer);
    }
    LogSeparator();
  } else {
    // Every empty field gets its own line, so one click names all that is missing.
    if (bin.empty()) LogMessage(u"No set path to 1C bin");
    if (path.empty()) LogMessage(u"Not set path to database");
    if (user.empty()) LogMessage(u"Not set user");
  }
  FlushMessages(1);
}

void TFormKovra::ButtonRegCom83Click() {
  const AStr bin = Get<Edit>(u"Edit1CPathExe").Text();
  if (bin.empty()) {
    LogMessage(u"Not set path to 1C bin");
  } else {
    LogSeparator();
    const AStr designer = Path1cv8Exe(bin);
    if (FileExists(designer)) {
      // Path and switch are separate elements, so a space in the bin path needs no quoting.
      Shell::Start({designer, u"/regserver"});
      LogMessage(u"(if Com is not found, then you need to register under the Administrator)");
      LogMessage(u"Com registration has been made, make a connection test");
      LogMessage(u"ShellExecute(" + designer + u" " + u"/regserver" + u")");
    } else {
      MessageRegServerHint();
      LogMessage(u"File not found - " + designer);
      LogSeparator();
    }
  }
  FlushMessages(1);
}

void TFormKovra::ButtonDumpConfigToFilesClick() {
  LogSeparator();
  const AStr bin = Get<Edit>(u"Edit1CPathExe").Text();
  const AStr path = Get<Edit>(u"Edit1CPath").Text();
  const AStr user = Get<Edit>(u"Edit1CLogin").Text();
  const AStr password = Get<Edit>(u"Edit1CPassword").Text();
  const AStr cms = Get<Edit>(u"EditPathCms").Text();
  if (!bin.empty() && !path.empty() && !user.empty() && !cms.empty()) {
    // Expanded once, so the logged folder and the one handed to the command are the same.
    const AStr folder = ExpandProgramDir(cms);
    LogMessage(u"Unloading the configuration " + path + u" to xml files in the directory " + folder);
    FlushMessages(1);
    const int8_t result = BuildDumpConfigCommand(bin, path, user, password, folder);
    // Only kDesignerStarted is logged as Finish; any other result reads Not completed.
    LogMessage(result == kDesignerStarted ? u"Finish" : u"Not completed");
    FlushMessages(1);
    return;
  }
  if (bin.empty()) LogMessage(u"No set path to 1C bin");
  if (path.empty()) LogMessage(u"Not set path to database");
  if (user.empty()) LogMessage(u"Not set user");
  if (cms.empty()) LogMessage(u"Not set path to files Cms");
  FlushMessages(1);
}

void TFormKovra::CBAutDumpConfigClick() {
  LogMessageDetail(u"AutDumpConfig in developing", ExpandProgramDir(Get<Edit>(u"EditPathCms").Text()));
  FlushMessages(1);
}

void TFormKovra::Label20Click() {
  Edit& path = Get<Edit>(u"Edit1CPath");
  // The search is case-sensitive. A text that already contains Srvr is kept, while any other, an
  // empty field or a folder path included, is replaced by the sample.
  if (path.Text().find(u"Srvr") != AStr::npos) return;
  path.SetText(u"Srvr=\"SRV01\";Ref=\"DB1C\";");
}

void TFormKovra::Label27Click() { OpenFolderIfExists(Get<Edit>(u"Edit1CPathExe").Text()); }

void TFormKovra::Label4Click() { OpenFolderIfExists(Get<Edit>(u"Edit1CPath").Text()); }

void TFormKovra::Label18Click() {
  const AStr folder = SettingsDirectory(Get<Edit>(u"Edit1CPathModules").Text(), 0);
  // Stored before the folder is known to exist; a double click on the update list later opens this
  // same ModulesFolder.
  if (base_) base_->ModulesFolder = folder;
  OpenFolderIfExists(folder);
}

}  // namespace kovra
