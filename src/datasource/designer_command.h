// The command lines of the 1C:Enterprise designer ("1cv8.exe" in its bin folder): the infobase
// argument, the designer's path, and the batch unloading of the infobase's configuration into a
// folder of XML files. The designer is started from an argument vector through the platform's
// Shell, never through a command interpreter, and is not waited for.
//
// The designer takes the infobase password only on its command line ("/P" + password); on this
// platform the arguments of a running program are visible to local users. The password never
// reaches the message log.
#pragma once
#include <cstdint>
#include <vector>

#include "runtime/astr.h"

namespace kovra {

// Results of BuildDumpConfigCommand.
inline constexpr int8_t kDesignerStarted = 1;
inline constexpr int8_t kDesignerNotFound = -1;
inline constexpr int8_t kDumpFolderNotMade = -2;
inline constexpr int8_t kDesignerNotStarted = -3;

// The infobase argument: a path beginning "Srvr" gives /S"server\base" (every "Srvr=" removed,
// "Ref=" written "\", every ";" and double quote removed); any other path /F"path".
AStr InfobaseArgument1C(AStrView path);
// The folder itself, or the program's folder (without its final "/") for ".".
AStr ExpandProgramDir(AStrView folder);
// The bin folder's "1cv8.exe" when it exists, else its "1cv8t.exe".
AStr Path1cv8Exe(AStrView binFolder);

// A designer command: the text of its command line and the arguments the designer reads from it.
struct DesignerCommand {
  AStr text;
  std::vector<AStr> arguments;  // without the program itself
};

// The command that unloads the configuration of the infobase into the dump folder:
//   config /DisableStartupMessages <infobase> [/N<user>] [/P<password>]
//          /DumpConfigToFiles "<folder>" /OUT "<folder>/DumpConfigToFiles.log"
// The arguments are those of the text split at blanks outside quotes with the quotes dropped,
// except that "/N" + user and "/P" + password are one argument each, blanks and all.
DesignerCommand DumpConfigCommand(AStrView path, AStrView user, AStrView password, AStrView dumpFolder);

// Splits a command-line text at blanks outside double quotes; the quotes are dropped and a
// quoted empty text gives an empty argument.
std::vector<AStr> SplitCommandLine(AStrView text);

// Unloads the configuration: kDesignerNotFound when the designer program is missing,
// kDumpFolderNotMade when the dump folder (with its missing parents) cannot be made,
// kDesignerNotStarted when starting it failed, kDesignerStarted when it runs.
int8_t BuildDumpConfigCommand(AStrView binFolder, AStrView path, AStrView user, AStrView password,
                              AStrView dumpFolder);

}  // namespace kovra
