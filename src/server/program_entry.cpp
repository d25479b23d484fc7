// The program entry: the usage line of an unknown option, mode and settings file, single
// instance, first-launch question, the window of the mode, the message loop and the stop on
// SIGINT and SIGTERM.
#include "server/program_entry.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "analyser/dump_loader.h"
#include "client/form_client.h"
#include "platform/application.h"
#include "platform/desktop.h"
#include "platform/event_loop.h"
#include "platform/instance_guard.h"
#include "runtime/builtins_strings.h"
#include "runtime/case_mapping.h"
#include "runtime/exception.h"
#include "runtime/file_system.h"
#include "runtime/message_log.h"
#include "runtime/paths.h"
#include "runtime/unique_strings.h"
#include "server/form_kovra.h"

namespace kovra {

namespace {

constexpr char16_t kIni[] = u".ini";
constexpr char16_t kClientIni[] = u"-Client.ini";

// The log on standard output, a line at a time.
void PrintLogLine(AStrView line) {
  const std::string text = AStrToUtf8(line) + "\n";
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

// The write end of the pipe through which the signal handler wakes the loop.
int g_signalPipe = -1;

void OnStopSignal(int) {
  const int saved = errno;
  // A load under way ends at its next file, so the loop sees the stop soon.
  RequestDumpLoadStop();
  const char byte = 's';
  if (g_signalPipe >= 0) {
    [[maybe_unused]] const ssize_t n = write(g_signalPipe, &byte, 1);
  }
  errno = saved;
}

}  // namespace

int CatchStopSignals() {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return -1;
  g_signalPipe = ends[1];
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  // A closed standard output must not end the server.
  signal(SIGPIPE, SIG_IGN);
  return ends[0];
}

namespace {

bool HasDisplay() {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x11 != nullptr && *x11 != '\0') || (wayland != nullptr && *wayland != '\0');
}

// The folder the program was started in ("" when it cannot be told).
AStr CurrentFolder() {
  char buffer[4096];
  return getcwd(buffer, sizeof buffer) != nullptr ? Utf8ToAStr(buffer) : AStr();
}

AStr OwnProgramFile() {
  char buffer[4096];
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  return n > 0 ? Utf8ToAStr(std::string(buffer, static_cast<size_t>(n))) : AStr(u"./kovra");
}

// Shows an error that reached the loop in the error box (headless: the log) and goes on.
void ShowLoopError(AStrView message) {
  CurrentDesktop().MessageBox(message, ProgramName, MessageButtons::Ok, MessageIcon::Error);
}

// Runs the loop until it is quit; an error raised by a handler is shown and the loop goes on.
void RunLoop(PollLoop& loop) {
  for (;;) {
    try {
      loop.Run();
      return;
    } catch (const Exception& error) {
      ShowLoopError(error.Message());
    } catch (const std::exception&) {
      ShowLoopError(u"");
    }
  }
}

// Runs the server window until it closes.
void RunServer(PollLoop& loop, InstanceGuard* guard, const ProgramOptions& options) {
  ServerWindowOptions start;
  start.firstRunSharedFolder = ProgramDir + u"Exchange";
  start.firstRunConnection = true;
  if (!options.sampleLibrary.empty() && DirectoryExists(options.sampleLibrary)) {
    start.firstRunDirectories.push_back(options.sampleLibrary);
  }
  if (HasDisplay() && options.runServerOnDisplay && options.runServerOnDisplay(guard, start)) return;
  // Stop signals are caught before the window is made: its construction may already start the
  // exchange and load the configuration, which a stop then cuts short.
  const int signals = CatchStopSignals();
  start.headless = true;
  TFormKovra form(loop, start);
  if (form.UpdateMode()) return;  // the update ran inside the construction

  if (guard != nullptr) {
    guard->ListenBringToFront(loop, [&form] {
      LogMessage(u"Another start of the program for this settings file was handed over to this one");
      form.BringToFront();
    });
  }
  if (signals >= 0) {
    loop.WatchDescriptor(signals, [&form, &loop, signals] {
      char bytes[16];
      while (read(signals, bytes, sizeof bytes) > 0) {
      }
      LogMessage(u"Stop requested");
      form.RequestExit();
      loop.Quit();
    });
  }
  form.OnClose = [&loop] { loop.Quit(); };

  form.ServeWithoutOperator();
  RunLoop(loop);
  if (signals >= 0) loop.UnwatchDescriptor(signals);
}

// Runs the client window without a display until it closes or a stop signal comes; a later start
// for its settings file is handed over to it through the guard (when it holds the lock).
void RunClient(PollLoop& loop, InstanceGuard* guard) {
  TFormClient window(loop);
  if (guard != nullptr) {
    guard->ListenBringToFront(loop, [&window] {
      LogMessage(u"Another start of the client for this settings file was handed over to this one");
      window.SetVisible(true);
      window.BringToFront();
    });
  }
  // Stop signals are caught before the start is logged, so a stop asked for at once still closes
  // the window in order.
  const int signals = CatchStopSignals();
  LogMessageDetail(u"The client window runs without a display, its settings file", window.SettingsPath);
  if (signals >= 0) {
    loop.WatchDescriptor(signals, [&window, &loop, signals] {
      char bytes[16];
      while (read(signals, bytes, sizeof bytes) > 0) {
      }
      LogMessage(u"Stop requested");
      window.FormClose();
      loop.Quit();
    });
  }
  window.OnClose = [&window, &loop] {
    window.FormClose();
    loop.Quit();
  };
  window.Show();
  RunLoop(loop);
  if (signals >= 0) loop.UnwatchDescriptor(signals);
  if (guard != nullptr) guard->StopListening();
}

// True when an argument begins with "-" and the command line, read as a settings path, names no
// file: an option the program does not have.
bool IsUnknownOption(const std::vector<std::string>& arguments, AStrView commandPath) {
  for (size_t i = 1; i < arguments.size(); ++i) {
    if (TrimAll(Utf8ToAStr(arguments[i])).starts_with(u'-')) return !FileExists(commandPath);
  }
  return false;
}

}  // namespace

AStr WithoutIniExtension(AStrView path) {
  AStr text(path);
  if (text.ends_with(kIni)) text.resize(text.size() - 4);
  return text;
}

AStr DefaultServerSettingsPath(AStrView programPath) {
  const size_t slash = programPath.rfind(u'/');
  const size_t dot = programPath.rfind(u'.');
  const bool hasExtension = dot != AStrView::npos && (slash == AStrView::npos || dot > slash + 1);
  return AStr(hasExtension ? programPath.substr(0, dot) : programPath) + kIni;
}

AStr SettingsPathFromCommand(AStrView commandText, AStrView currentFolder) {
  if (commandText.empty() || commandText == u"update" || IsAbsolutePath(commandText) || currentFolder.empty()) {
    return AStr(commandText);
  }
  AStr relative(commandText);
  while (relative.starts_with(u"./")) relative.erase(0, 2);
  return JoinPath(currentFolder, relative);
}

AStr ClientSettingsPath(AStrView serverSettingsPath) {
  return WithoutIniExtension(serverSettingsPath) + kClientIni;
}

EntryDecision DecideProgramMode(AStrView commandText, AStrView programPath,
                                const std::function<bool(AStrView)>& fileExists) {
  EntryDecision decision;
  if (commandText == u"update") {
    decision.mode = ProgramMode::Update;
    decision.handOver = u"update";
    decision.settingsPath = DefaultServerSettingsPath(programPath);
    return decision;
  }
  if (!commandText.empty()) {
    decision.settingsPath = AStr(commandText);
    decision.handOver = AStr(commandText);
    decision.mode = commandText.find(kClientIni) != AStrView::npos ? ProgramMode::Client : ProgramMode::Server;
    return decision;
  }
  decision.settingsPath = DefaultServerSettingsPath(programPath);
  if (fileExists(decision.settingsPath)) {
    decision.mode = ProgramMode::Server;
    return decision;
  }
  const AStr client = ClientSettingsPath(decision.settingsPath);
  if (fileExists(client)) {
    decision.mode = ProgramMode::Client;
    decision.settingsPath = client;
    decision.handOver = client;
    return decision;
  }
  decision.mode = ProgramMode::Undecided;
  return decision;
}

ProgramMode AskFirstLaunch() {
  const DialogResult answer = CurrentDesktop().MessageBox(u"First launch, use as a server?", ProgramName,
                                                          MessageButtons::YesNo, MessageIcon::Question);
  return answer == DialogResult::Yes ? ProgramMode::Server : ProgramMode::Client;
}

int RunProgram(const std::vector<std::string>& arguments, const ProgramOptions& options) {
  AStr command;
  for (size_t i = 1; i < arguments.size(); ++i) {
    if (i > 1) command += u' ';
    command += Utf8ToAStr(arguments[i]);
  }
  command = SettingsPathFromCommand(TrimAll(command), CurrentFolder());
  // Checked before anything is made: an option such as "--version" would otherwise become the
  // name of a settings file, with its lock and the program's default settings created for it.
  if (IsUnknownOption(arguments, command)) {
    const std::string name = arguments.empty() ? "kovra" : AStrToUtf8(FileNameOfPath(Utf8ToAStr(arguments[0])));
    std::fprintf(stderr, "Usage: %s [update | SETTINGS.ini | SETTINGS-Client.ini]\n", name.c_str());
    return kUsageExitCode;
  }
  SetLogSink(PrintLogLine);
  if (InitGlobalNames() != 1) {
    std::fputs("The value runtime did not start\n", stderr);
    return 0;
  }
  const AStr programFile = OwnProgramFile();
  EntryDecision decision = DecideProgramMode(command, programFile, [](AStrView path) { return FileExists(path); });

  try {
    PollLoop loop;
    // One server per settings file, and one client per client settings file: the folder beside it
    // holds the client's pages and downloads, which two clients would clear under each other.
    std::optional<InstanceGuard> guard;
    // Takes the lock of the settings file; true when another program holds it, which is then
    // brought to the front.
    const auto runsAlready = [&guard](AStrView settingsPath, AStrView what) {
      guard.emplace(settingsPath);
      if (guard->Acquire() != InstanceGuard::State::Running) return false;
      LogMessageDetail(AStr(what) + u" already runs for this settings file, it is brought to the front", settingsPath);
      guard->Send();
      return true;
    };
    if (decision.mode == ProgramMode::Server || decision.mode == ProgramMode::Undecided) {
      if (runsAlready(decision.settingsPath, u"The program")) return 0;
    }
    if (!HasDisplay()) {
      LogMessage(u"No display: the program runs headless, its log on standard output, dialogs take their default "
                 u"answer");
    }
    if (decision.mode == ProgramMode::Undecided) {
      decision.mode = AskFirstLaunch();
      if (decision.mode == ProgramMode::Client) guard.reset();
    }
    ApplicationHint = decision.handOver;

    if (decision.mode == ProgramMode::Client) {
      ApplicationHint = decision.handOver.empty() ? ClientSettingsPath(DefaultServerSettingsPath(programFile))
                                                  : decision.handOver;
      if (runsAlready(ApplicationHint, u"The client")) return 0;
      InstanceGuard* held = guard->LockDescriptor() >= 0 ? &*guard : nullptr;
      if (options.runClientOnDisplay && options.runClientOnDisplay(held)) return 0;
      RunClient(loop, held);
      return 0;
    }
    InstanceGuard* held = guard && guard->LockDescriptor() >= 0 ? &*guard : nullptr;
    RunServer(loop, held, options);
  } catch (const Exception& error) {
    CurrentDesktop().MessageBox(error.Message(), ProgramName, MessageButtons::Ok, MessageIcon::Error);
  } catch (const std::exception&) {
    CurrentDesktop().MessageBox(u"", ProgramName, MessageButtons::Ok, MessageIcon::Error);
  }
  return 0;
}

}  // namespace kovra
