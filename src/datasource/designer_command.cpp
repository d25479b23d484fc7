// The designer's command lines and the start of the configuration unloading.
#include "datasource/designer_command.h"

#include "platform/shell.h"
#include "runtime/file_system.h"
#include "runtime/paths.h"
#include "runtime/text_helpers.h"

namespace kovra {

namespace {

constexpr char16_t kQuote[] = u"\"";
constexpr char16_t kDumpLogName[] = u"DumpConfigToFiles.log";

// The infobase argument without its quotes: what the designer reads from it.
AStr InfobaseArgumentValue(AStrView path) {
  // The replacements run in order, so Srvr="srv";Ref="base"; loses "Srvr=", has "Ref=" turned into
  // a backslash, then loses semicolons and quotes, ending as /Ssrv\base. The prefix test is
  // case-sensitive; anything else is taken as a folder path.
  if (!path.starts_with(u"Srvr")) return u"/F" + AStr(path);
  AStr text = ReplaceAll(path, u"Srvr=", u"");
  text = ReplaceAll(text, u"Ref=", u"\\");
  text = ReplaceAll(text, u";", u"");
  text = ReplaceAll(text, kQuote, u"");
  return u"/S" + text;
}

}  // namespace

AStr InfobaseArgument1C(AStrView path) {
  // Both switches, /F and /S, are two characters long, so cutting at 2 puts the quotes around the
  // value alone: /FC:\base becomes /F"C:\base".
  const AStr value = InfobaseArgumentValue(path);
  return value.substr(0, 2) + kQuote + value.substr(2) + kQuote;
}

AStr ExpandProgramDir(AStrView folder) {
  if (folder != u".") return AStr(folder);
  AStr programFolder = ProgramFolder();
  // The size test keeps a program folder of "/" from becoming an empty text.
  if (programFolder.size() > 1 && programFolder.back() == u'/') programFolder.pop_back();
  return programFolder;
}

AStr Path1cv8Exe(AStrView binFolder) {
  const AStr designer = JoinPath(binFolder, u"1cv8.exe");
  // The fallback path is returned without a look at the disk, so a caller must check that it
  // exists.
  return FileExists(designer) ? designer : JoinPath(binFolder, u"1cv8t.exe");
}

DesignerCommand DumpConfigCommand(AStrView path, AStrView user, AStrView password, AStrView dumpFolder) {
  const AStr report = JoinPath(ExpandProgramDir(dumpFolder), kDumpLogName);
  DesignerCommand command;
  // The text and the argument list are built side by side and must stay in step: a switch added to
  // one belongs in the other. Only the arguments are used to start the designer. Both hold the
  // password in plain form.
  command.text = u"config /DisableStartupMessages " + InfobaseArgument1C(path);
  command.arguments = {u"config", u"/DisableStartupMessages", InfobaseArgumentValue(path)};
  // An empty user or password leaves its whole switch out.
  if (!user.empty()) {
    command.text += u" /N" + AStr(user);
    command.arguments.push_back(u"/N" + AStr(user));
  }
  if (!password.empty()) {
    command.text += u" /P" + AStr(password);
    command.arguments.push_back(u"/P" + AStr(password));
  }
  command.text += u" /DumpConfigToFiles " + (kQuote + AStr(dumpFolder) + kQuote) + u" /OUT " + kQuote + report + kQuote;
  command.arguments.insert(command.arguments.end(), {u"/DumpConfigToFiles", AStr(dumpFolder), u"/OUT", report});
  return command;
}

std::vector<AStr> SplitCommandLine(AStrView text) {
  std::vector<AStr> arguments;
  AStr current;
  bool inQuotes = false;
  // Quotes only switch the mode and do not end an argument, so /F"C:\my base" gives the single
  // argument /FC:\my base. After an unclosed quote, the rest of the text joins the last argument.
  bool started = false;  // an argument has begun (a quoted empty text counts)
  for (const char16_t c : text) {
    if (c == u'"') {
      inQuotes = !inQuotes;
      started = true;
    } else if (c == u' ' && !inQuotes) {
      // In a run of blanks only the first one ends an argument, so no empty arguments arise.
      if (started) arguments.push_back(current);
      current.clear();
      started = false;
    } else {
      current.push_back(c);
      started = true;
    }
  }
  if (started) arguments.push_back(current);
  return arguments;
}

int8_t BuildDumpConfigCommand(AStrView binFolder, AStrView path, AStrView user, AStrView password,
                              AStrView dumpFolder) {
  const AStr designer = Path1cv8Exe(binFolder);
  // Path1cv8Exe may return a path that does not exist. Testing it before the dump folder is made
  // means a missing designer leaves no new folder behind.
  if (!FileExists(designer)) return kDesignerNotFound;
  if (dumpFolder.empty() || !EnsureDirectory(dumpFolder)) return kDumpFolderNotMade;
  const DesignerCommand command = DumpConfigCommand(path, user, password, dumpFolder);
  std::vector<AStr> argv = {designer};
  argv.insert(argv.end(), command.arguments.begin(), command.arguments.end());
  return Shell::Start(argv).started ? kDesignerStarted : kDesignerNotStarted;
}

}  // namespace kovra
