// The program entry: the mode (update, server or client) and the settings file from the command
// line and the settings files beside the program, one running server per settings file, the
// first-launch question, the main window of the mode and the message loop until the program
// ends. Without a display the server runs headless: its log goes to standard output, dialogs take
// their default answer and say so, and SIGINT or SIGTERM stops it as its exit would.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "runtime/astr.h"

namespace kovra {

class InstanceGuard;
struct ServerWindowOptions;

enum class ProgramMode { Update, Server, Client, Undecided };

// The settings path of a server program file: its extension replaced by ".ini" regardless of
// letter case, or ".ini" appended when it has none, so it never names the program file itself.
AStr DefaultServerSettingsPath(AStrView programPath);
// The client's settings path beside a server settings path: its final ".ini" replaced by
// "-Client.ini" (appended when it does not end with ".ini").
AStr ClientSettingsPath(AStrView serverSettingsPath);
// The settings path a command text names: a relative path is taken from the folder the program
// was started in (currentFolder), so that it names the file the user meant whatever folder the
// program lies in; an absolute path, "update" and the empty text stay as they are.
AStr SettingsPathFromCommand(AStrView commandText, AStrView currentFolder);
// The path without its final ".ini".
AStr WithoutIniExtension(AStrView path);

struct EntryDecision {
  ProgramMode mode = ProgramMode::Undecided;
  AStr settingsPath;  // the settings file the instance check and the window use
  AStr handOver;      // the hand-over text for the window
};

// The mode from the command text (the command line trimmed of blanks and control characters):
// "update"; a settings path (a client one when it contains "-Client.ini", exact letter case); or
// nothing, when the server settings file beside the program decides, then the client one, and
// when neither exists the mode is undecided.
EntryDecision DecideProgramMode(AStrView commandText, AStrView programPath,
                                const std::function<bool(AStrView)>& fileExists);

// The first-launch question "First launch, use as a server?" on the current desktop: Yes gives
// the server, any other answer the client.
ProgramMode AskFirstLaunch();

// What the program gives the entry.
struct ProgramOptions {
  // A folder of sample files the server serves as a file library on its first run ("" none).
  AStr sampleLibrary;
  // Runs the client window on a display until it closes (set by the program when it carries the
  // window views), with the instance guard of its settings file (or null); false when there is no
  // display, and the client then runs headless.
  std::function<bool(InstanceGuard* guard)> runClientOnDisplay;
  // Runs the server window on a display until it closes, with the instance guard (or null) and
  // the window's first-run options; false when the display cannot be used, and the server then
  // runs headless.
  std::function<bool(InstanceGuard* guard, const ServerWindowOptions& start)> runServerOnDisplay;
};

// SIGINT and SIGTERM wake the loop through a pipe: its read end, or -1 when it cannot be made
// (the signals then end the program as usual).
int CatchStopSignals();

// The exit code of a command line the program does not take.
inline constexpr int kUsageExitCode = 2;

// Runs the program with its arguments (argv[0] first) and gives the process exit code: 0, or
// kUsageExitCode after a usage line on standard error, with nothing made, when an argument
// begins with "-" and the command line names no file (an option the program does not have).
int RunProgram(const std::vector<std::string>& arguments, const ProgramOptions& options);

}  // namespace kovra
