// TFormKovra: the server's main window as a model. It owns every server-side activity: its
// construction makes the process-wide module registry and served base, reads the settings file
// and prepares the exchange; its fields hold the state of the exchange loop; its close query
// hides the window or, when the exit is requested, stops the exchange, writes the settings and
// frees the process-wide objects. Every question, whatever brought it, runs through RunQuestion.
//
// The window's controls are the plain objects of the window layer, known by the names the
// program uses for them ("EditNameConf", "CBConnect", "Timer" ...). The handlers of the exchange
// (the click of "Launch an exchange", the autorun and exchange timer ticks, the passes over the
// shared folder and the relay) and of the window's periphery (rereads, updates, 1C tools, key
// file, lists, tray menu) attach themselves to those controls; until they do, the events of
// those controls do nothing.
//
// One window per process: FormKovra points to it while it lives.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "datasource/data_base_server.h"
#include "datasource/module_registry.h"
#include "platform/event_loop.h"
#include "platform/list_views.h"
#include "platform/window.h"
#include "runtime/text_files.h"
#include "runtime/window_bounds.h"

namespace kovra {

// What the program gives the server window besides the hand-over text.
struct ServerWindowOptions {
  // The program file; empty: this process's own file.
  AStr programPath;
  // First-run values the program adds to the window's own when no settings file exists yet: the
  // shared folder of the exchange (made when missing) and file-library folders to serve.
  AStr firstRunSharedFolder;
  std::vector<AStr> firstRunDirectories;
};

// The brand whose program file name brings its own site address; that address (a setting).
inline constexpr char16_t kBrandName[] = u"Velmaris";
extern AStr BrandSiteAddress;
// The text of the top panel.
inline constexpr char16_t kServerPanelTitle[] = u"Virudaduz oviv izevuzeved - Server";
// The error text of a 1C infobase whose automation server stopped answering.
inline constexpr char16_t kLostLink1C[] = u"Failure when calling a procedure remotely";
// Log lines the Messages page keeps.
inline constexpr int kMessagesPageLines = 10000;
// The screen scale of the first monitor in percent (0 without a monitor), set by the server
// window's construction.
extern int ScreenScale;

class TFormKovra : public Window {
 public:
  // The construction (see form_kovra.cpp for its order). In update mode it runs the program
  // update and ends before the window is shown.
  explicit TFormKovra(EventLoop& loop, ServerWindowOptions options = {});
  // Tears down what is still alive, then releases the controls.
  ~TFormKovra() override;

  // ---- Fields, in the program's order ----
  Type64 QuestionStart = 0;        // moment the current relay question started
  Type64 LastActivity = 0;         // moment of the last pass that handled something
  int32_t LongestQuestion = 0;     // longest relay question, milliseconds
  int32_t StandbyInterval = 8000;  // exchange timer interval in standby, milliseconds
  int32_t QuestionsAnswered = 0;   // relay questions run
  int32_t SecondsCounter = 0;      // whole seconds counted by the exchange timer
  int32_t AutorunCounter = 0;      // autorun countdown; 3 or more: the exchange switch is live
  int SettingsFromCommandLine = 0; // 1 when the settings path came from the command line
  int ExitRequested = 0;           // 1: closing the window ends the program
  AStr StartDay;                   // "yyyy-mm-dd" of the construction
  AStr Title;                      // the text of the top panel
  AStr TrayHint;                   // the text behind the tray icon's hint
  int NightUpdateDone = 0;         // 1 once the night check ran in the current 03 hour
  EncodedStringList WorkList;      // scratch lines (settings file, tray hint, error records)
  EncodedStringList SectionList;   // scratch lines of settings sections
  EncodedStringList RequestLines;  // question lines read from the shared folder
  EncodedStringList AnswerLines;   // answer lines written to the shared folder, relay replies
  EncodedStringList RelayQuestionList;  // the relay's list of waiting questions
  EncodedStringList KnownSessions;      // session ids this server opened in this run
  AStr LastChosenFolder;           // the folder last picked in the folder dialog
  AStr CurrentLogin;               // login of the relay question being run; "0" when none
  AStr ProgramFolder;              // folder of the program file, without a trailing "/"
  AStr SettingsPath;               // path of the server settings file
  WindowBounds Bounds;             // position and size kept in the settings file

  // The process-wide objects this window made; null after the teardown.
  TDataBaseServer* Base() const { return base_.get(); }
  TModuleRegistry* Registry() const { return registry_.get(); }
  EventLoop& Loop() const { return loop_; }
  // True when the settings file did not exist when the window was made.
  bool FirstRun() const { return firstRun_; }
  // The update mark of the update button: 2 in update mode.
  bool UpdateMode() const;

  // ---- Construction, state and teardown ----
  // The tray icon shows the picture; its hint is the tray hint, cut to 123 characters and ".."
  // when longer than 125.
  void UpdateTrayIcon(AStrView image);
  // The close query: in update mode the close is allowed; with the exit requested the exchange
  // is stopped, the settings written and the window torn down; otherwise the close is refused
  // and the window is hidden (or shown again).
  void FormCloseQuery(bool& canClose);
  // Frees the served base (closing the base), then the module registry, then the lists.
  void Teardown();
  // Requests the exit and closes the window (the tray menu's exit, the command file, a signal).
  void RequestExit();

  // ---- The settings file ----
  void ReadSettings();
  void WriteSettings();
  // The work list written whole to the path (UTF-8 with a byte order mark, CR LF, owner-only
  // access, the folder made when missing): 1; -1 after logging "Error when writing a file - ".
  int SaveStrings(AStrView path);
  // The folder (ending in "/") of a settings text: kind 1 the settings directory, any other kind
  // the external modules folder; made when missing.
  AStr SettingsDirectory(AStrView text, int kind);
  void Edit1CPathSettingExit();
  void EditTimerIntervalChange();
  void EditTimerIntervalWaitChange();
  void EditTimerStartIntervalChange();
  void EditTimerIntervalRereadModulesChange();
  // Hands the settings to the served base and the module registry and opens the base; gives the
  // base's open flag.
  int ApplyModuleParameters();
  void ButtonExampleSettingCfClick();

  // ---- Running a question ----
  // Runs the relay client's question lines for the session: 3 answered, -1 failed (recorded in
  // the error record of the login or session; a lost 1C link stops the exchange).
  int RunQuestion(AStrView session);
  // The in-process entry: the request lines run as the relay client's question; the answer lines
  // and the result text come back.
  AStr LocalQuery(const StringList& requestLines, StringList& answerLines, AStrView session);

  // ---- What the exchange and the window need of this part ----
  // Moves the message log to the Messages page, newest line first (at most 10000 lines); with
  // showPage the Messages page becomes the active one.
  void FlushMessages(int showPage);
  // 0 stops the exchange. Starting it belongs to the exchange, which attaches itself to
  // "Launch an exchange"; until then a start is refused with a log line.
  void SwitchExchange(int on);
  // Serving without an operator (no display): opens the base with the settings as they are and
  // says in the log what is served and where.
  void ServeWithoutOperator();

  // Handlers of the window's switches that the settings reading runs.
  void CBTypeBaseChange();
  void CBDebug2Click();
  void CBKeepStatisticClick();
  void CBAdminOffClick();

 private:
  void BuildLayout();
  void AttachHandlers();
  void ApplyProgramFirstRun();
  void ApplyNameConfDefault();
  void WriteErrorRecord(AStrView message, AStrView session);
  void StopExchange();
  // Reads an interval field: its number, or the default for a text that is no number; writes the
  // number back when the field shows another text.
  int32_t ReadIntervalField(AStrView field, int32_t fallback, int32_t lowest);

  EventLoop& loop_;
  ServerWindowOptions options_;
  std::unique_ptr<TModuleRegistry> registry_;
  std::unique_ptr<TDataBaseServer> base_;
  bool firstRun_ = false;
};

// The server window while it lives; null otherwise.
extern TFormKovra* FormKovra;

// The site address the window shows: the program site's, or the brand's for the brand's program.
AStr ServerSiteAddress();

}  // namespace kovra
