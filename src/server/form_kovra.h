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
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "datasource/data_base_server.h"
#include "datasource/module_registry.h"
#include "datasource/relay_link.h"
#include "platform/controls.h"
#include "platform/event_loop.h"
#include "platform/instance_guard.h"
#include "platform/list_views.h"
#include "platform/window.h"
#include "runtime/text_files.h"
#include "runtime/window_bounds.h"
#include "server/server_settings_file.h"

namespace kovra {

// What the program gives the server window besides the hand-over text.
struct ServerWindowOptions {
  // The program file; empty: this process's own file.
  AStr programPath;
  // First-run values the program adds to the window's own when no settings file exists yet: the
  // shared folder of the exchange (made when missing) and file-library folders to serve.
  AStr firstRunSharedFolder;
  std::vector<AStr> firstRunDirectories;
  // A first run prepares the first connection through the shared folder: a key file in the
  // settings folder when the key the settings name is too short, a client settings file beside
  // the settings file whose one base asks this server there, and, in a settings store made by
  // this run, the login "Administrator" set to scramble so that the shared folder accepts it.
  bool firstRunConnection = false;
  // No window of the server is ever shown (the program runs without a display): the log gives
  // no hints about the window's pages.
  bool headless = false;
};

// The brand whose program file name brings its own site address; that address (a setting).
inline constexpr char16_t kBrandName[] = u"Velmaris";
extern AStr BrandSiteAddress;
// The error text of a 1C infobase whose automation server stopped answering.
inline constexpr char16_t kLostLink1C[] = u"Failure when calling a procedure remotely";
// The least exchange interval, milliseconds.
inline constexpr int32_t kLeastExchangeInterval = 300;
// Log lines the Messages page keeps.
inline constexpr int kMessagesPageLines = 10000;
// The QR-code picture service and the relay site's support mailbox (settings; the service is
// kept in the settings file as "QrCodeService" when it differs from the shipped one).
inline constexpr char16_t kDefaultQrCodeService[] = u"https://chart.example.org/chart";
extern AStr QrCodeServiceAddress;
extern AStr RelaySupportAddress;
// The screen scale of the first monitor in percent (0 without a monitor), set by the server
// window's construction.
extern int ScreenScale;

// What a client is told of a question that failed inside the server (the log keeps the reason).
inline constexpr char16_t kQuestionNotAnsweredText[] = u"the server could not answer this question";

class TFormClient;
struct ClientWindowOptions;
struct SharedFolderWatch;

// The font colour of a link label; Default is the toolkit's own.
enum class LinkColour { Default, Navy, Blue };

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
  EncodedStringList WorkList;      // scratch lines (settings file, tray hint)
  // What this server and its relay site agree on: the hosts a relay address may name and the
  // site's readiness text. Kept in the settings file ("RelayHosts", a comma list, and
  // "RelayReadyText"), written only when they differ from the shipped values.
  RelaySiteSettings RelaySite = DefaultRelaySiteSettings();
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
  bool BoundsFromSettings = false; // the settings file gave "FormBounds"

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
  // Puts the window out of the way: hidden to the tray when the desktop shows one, else
  // minimised, where the desktop's window list still reaches it.
  void HideToTray();
  // The view tells where the window is and how large (its frame, in screen pixels), whenever the
  // user or the window manager moves or sizes it; the settings file keeps it.
  void SetFormBounds(int left, int top, int width, int height);

  // ---- The settings file ----
  void ReadSettings();
  void WriteSettings();
  // The settings file's lines taken apart (UTF-8, or the system's code page without a byte order
  // mark); a file that cannot be read is logged and gives no settings.
  ServerSettingsFile ReadServerSettingsFile();
  // The update site ("UpdateSiteAddress") and the QR picture service ("QrCodeService") the file
  // names, when it names them.
  void ApplyServiceAddresses(const ServerSettingsFile& file);
  // The work list written whole to the path (UTF-8 with a byte order mark, CR LF, owner-only
  // access, the folder made when missing): 1; -1 after logging "Error when writing a file - ".
  int SaveStrings(AStrView path);
  // The folder (ending in "/") of a settings text: kind 1 the settings directory, any other kind
  // the external modules folder; made when missing.
  AStr SettingsDirectory(AStrView text, int kind);
  void Edit1CPathSettingExit();
  // The interval fields' checks: each reads its field, puts the nearest allowed number in place
  // of one out of range (the default for a text that is no number) and applies it. The operator's
  // typing is kept as typed: a field is checked when it is left (telling in the log what it
  // corrected) or when its value is used before that (WriteSettings, the exchange start).
  void EditTimerIntervalChange();
  void EditTimerIntervalWaitChange();
  void EditTimerStartIntervalChange();
  void EditTimerIntervalRereadModulesChange();
  // Checks every interval field typed in and not checked since.
  void ApplyTypedIntervals();
  // Checks the interval field when it was typed in and not checked since (its corrections
  // logged); false when there was nothing to check.
  bool CheckTypedInterval(const AStr& field);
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

  // ---- The shared-folder exchange (shared_folder_pass.cpp) ----
  // One pass over the served base's shared folder: the questions of the known sessions and the
  // new login questions are answered. Gives the number of logins and questions answered.
  int SharedFolderPass();

  // ---- What the exchange and the window need of this part ----
  // Moves the message log to the Messages page, newest line first (at most 10000 lines); with
  // showPage the Messages page becomes the active one.
  void FlushMessages(int showPage);
  // 1 starts the exchange (key file, relay check, the base opened, the relay's files posted,
  // the exchange timer on); anything else stops it. A failed start leaves "Launch an exchange"
  // unchecked with the reason in the log.
  void SwitchExchange(int on);
  // Serving without an operator (no display): starts the exchange (unless the autorun will), or
  // at least opens the base with the settings as they are, and says in the log what is served
  // and where.
  void ServeWithoutOperator();

  // ---- Exchange start and stop (exchange.cpp) ----
  // The click of "Launch an exchange": switches the exchange to the box's state once the autorun
  // countdown is over, and sets the window's controls for the new state.
  void CBConnectClick();
  // A tick of the autorun countdown: 3, 2, 1 in the top panel, then the exchange starts.
  void TimerStartTimer();
  // " (disabled)" on the relay settings tab while "Connect to PHP" is off.
  void CBConnectPhpClick();
  // " (Only locally)" on "Launch an exchange" while "Only locally" is on.
  void CBOnlyLocalClick();

  // ---- Exchange timer and standby (exchange_timer.cpp) ----
  // One tick: the shared-folder and relay passes, idle count, hourly clearing of old relay
  // sessions, standby and the command file.
  void TimerTimer();
  // Reads and deletes the command file; its section "RunNow" starting with "Close()" ends the
  // program.
  void CheckCommandFile();
  // The check of external modules once in the night hour 03 (standby ticks only); now is the
  // moment as "yyyy-mm-dd hh:mm:ss".
  void NightUpdate(AStrView now);
  // Work came: the exchange timer goes back from the standby interval to the exchange interval.
  void LeaveStandby();

  // ---- Relay exchange (relay_pass.cpp) ----
  // One pass over the relay's waiting questions: 0 when the relay gave nothing, else 1 plus the
  // number of groups handled.
  int RelayPass();
  // Lets the web answer engine forget the sessions the relay lists as "delete"; report 1 always
  // logs the counts.
  void ClearOldConnections(int report);
  void ButtonClearOldConnnectClick();
  // The connection to the relay while the exchange runs: checked, its files posted, then asked
  // for questions; a failure leads to Down, from which the check is tried again after a pause
  // that grows from 1 s to 60 s. The shared folder is served whatever the state.
  enum class RelayState { Off, Checking, Publishing, Ready, Down };
  RelayState RelayLinkState() const { return relayLink_.state; }
  // Takes the relay worker's result when one waits (what the loop runs when the worker signals).
  void RelayWorkDone();
  // Waits for the relay worker and takes its results until it is idle; false after the time.
  bool SettleRelay(int64_t timeoutMs = 10000);
  // The relay groups handled since the last call (and the last tick): 0 when the relay gave
  // nothing, else 1 plus the number of groups.
  int TakeRelayGroupsHandled();
  // 1 when the address looks like a configured relay address ("http...", "/rdbs", no "-XXX-");
  // otherwise the error label says so and 0.
  int CheckConnectionAddress(AStrView address);

  // Handlers of the window's switches that the settings reading runs.
  void CBTypeBaseChange();
  void CBDebug2Click();
  void CBKeepStatisticClick();
  void CBAdminOffClick();

  // The program file this window runs as.
  const AStr& ProgramPath() const { return programPath_; }
  // The current moment; a test may set another clock.
  std::function<Type64()> Now;
  // The check errors of the registry's analysers (newFlag 1: the new ones); a test may fake them.
  std::function<int64_t(int newFlag)> CountErrors;

  // ---- Rereading modules and data (form_kovra_rereads.cpp) ----
  void ButtonRereadAllClick();
  // sender: true for the button and the tray menu, false for the reread timer.
  void ButtonRereadOnlyChangesClick(bool sender);
  void TimerIntervalRereadModulesTimer();
  void ButtonCreateIniSACClick();

  // ---- Relay settings page (form_kovra_relay_page.cpp) ----
  void ButtonGoSiteClick();
  void ButtonGetPhpPwdClick();
  void ButtonQRCodeClick();
  void ButtonNewIDClick();
  void EditPhpAddressChange();
  void CBShowPhpPwdClick();
  void CBShow1CPwdClick();
  // Draws the picture file fitted into the image's box when its kind is known; gives 0.
  int ShowQrCode(Image& image, int width, int height, AStrView file);
  // The QR picture file beside the program.
  AStr QrPictureFile() const { return programPath_ + u".pne"; }

  // ---- Program and module updates (form_kovra_updates.cpp) ----
  void ButtonUpdateClick();
  // 1 when the new program file is in place, -1 otherwise (the reason in LastUpdateFailure).
  int DownloadProgramUpdate();
  // The address of the program file on the update site.
  AStr ProgramUpdateAddress() const;
  // Why the last program download of update mode failed: a message box's caption and text.
  struct UpdateFailure {
    AStr caption;
    AStr text;
  };
  UpdateFailure LastUpdateFailure;
  void PageControlChange();
  // sender: true for a click, false for the night check of the exchange timer.
  void ButtonUpdateCheckClick(bool sender);
  void ButtonUpdateEpfsClick();
  void ListViewUpdateFilesDblClick();
  // How long update mode waits for the old server to let its settings lock go.
  int UpdateLockWaitMs = 10000;

  // ---- 1C tools (form_kovra_tools_1c.cpp) ----
  void ButtonInitialFillingClick();
  void ButtonTestConnect1CClick();
  void ButtonConfClick();
  void ButtonRegCom83Click();
  void ButtonDumpConfigToFilesClick();
  void CBAutDumpConfigClick();
  void Label20Click();
  void Label27Click();
  void Label18Click();
  void Label4Click();

  // ---- Key file controls (form_kovra_key_file.cpp) ----
  // sender: true for a click (the file dialog first), false for the check alone.
  void SBSelFileCryClick(bool sender);
  void EditPfneCryExit();
  void Label5Click();
  void BBCreateFileCryptClick();
  // At the start of the exchange: a key file (the program file when none is set) that cannot be
  // a key is named in the log with why, its size and the least size.
  void LogKeyFileFault();

  // ---- Window controls, lists and tray (form_kovra_controls.cpp) ----
  // The folder dialog titled with the title and ":", opening on the last folder chosen; the
  // chosen folder, or empty when cancelled.
  AStr SelectFolderDialog(AStrView title);
  void SBDirsAddClick();
  void SBDirsDelClick();
  // x: the pointer's distance from the list's left edge; width: the list's width in pixels.
  void ListViewDirsDblClick(int x, int width);
  void ListViewDirsData(int index, ListRow& row);
  void SBDirsOpenClick();
  void SBSelPathClick();
  void SBSelPath1CClick();
  // The row of a question or answer list: which names the list.
  void QuestionListData(AStrView which, int index, ListRow& row);
  // "Copy as text" (N1) and "Copy as a table" (N2); focused names the list with the keyboard
  // focus (empty: none).
  void N1Click(AStrView focused);
  void N2Click(AStrView focused);
  void PageControlForDBChange();
  void ButtonOpenPathSACClick();
  void CBDebugClick();
  void ButtonClientClick();
  void ButtonFormManagementClick();
  // A press on the page control: rightButton, and y pixels below its top edge.
  void PageControlMouseDown(bool rightButton, int y);
  void FormActivate();
  void FormResize(bool minimised);
  // A press on the tray icon.
  void TrayIconServerMouseDown(bool rightButton);
  void PMServerFormServerClick();
  void PMServerFormClientClick();
  void OpenProgramSite();
  void OpenSettingsFolder();
  void Label19Click();
  void Label1Click();
  void Label6Click();
  // The link labels: shown with the hand cursor, navy, blue while the pointer is over them.
  static bool IsLinkLabel(AStrView name);
  LinkColour LinkColourOf(AStrView name) const;
  // The window was shown: the two site labels turn navy.
  void FormShow();
  // The pointer moved over a link label, or left it.
  void LabelProgramSiteMouseMove(AStrView name);
  void LabelProgramSiteMouseLeave(AStrView name);
  // The system's end-of-session query.
  void EndSessionQuery();
  // The client window once made ("Client"), and whether the server window showed it.
  TFormClient* ClientWindow() const { return client_.get(); }
  bool ClientShownFromServer = false;
  // Makes the client window from the options this window prepared (a view shows it on the
  // display and gives it a browser); null: a window without a display.
  std::function<std::unique_ptr<TFormClient>(EventLoop&, ClientWindowOptions&&)> MakeClientWindow;
  // Told just before the client window made by MakeClientWindow is freed, so its view goes first.
  std::function<void(TFormClient&)> DropClientWindow;

 private:
  void BuildLayout();
  void AttachHandlers();
  void ApplyProgramFirstRun();
  // The first connection of a first run (ServerWindowOptions::firstRunConnection): the key file,
  // then the client settings file. The settings store the base makes lets Administrator in with
  // scrambled questions only, as every new store does.
  void PrepareFirstConnection();
  void WriteFirstClientSettings(AStrView keyFile);
  // The client settings file has one writer. True when a client started by itself holds it: that
  // client is brought to the front instead of a second window opening on the file. Otherwise
  // this process takes the file's lock for the window "Client" makes, and a client started on
  // the file later is handed over to that window.
  bool ClientRunsElsewhere();
  // Makes a new key file at the path and names it in "EditPfneCry"; false when it cannot.
  bool MakeKeyFile(AStrView file);
  void ApplyNameConfDefault();
  void WriteErrorRecord(AStrView message, AStrView session);
  void StopExchange();
  // The start half of SwitchExchange: true when the exchange runs.
  bool StartExchange();
  // The common end of a start or stop: what may be edited while the exchange runs.
  void SetExchangeControls(bool running);
  // The tray hint lines of a running exchange.
  void BuildRunningTrayHint(AStrView suffix);
  void AttachExchangeHandlers();
  // Reads an interval field: its number, or the default for a text that is no number; a number
  // below the lowest (or past the largest an interval holds) becomes the nearest allowed one,
  // 0 stays 0 when zeroAllowed; the number is written back when the field shows another text,
  // and the log tells so when the operator typed it.
  int32_t ReadIntervalField(AStrView field, int32_t fallback, int32_t lowest, bool zeroAllowed = false);
  // The interval a field's text stands for, bounded as its check bounds it, the field left as it is.
  int32_t IntervalOfField(AStrView field, int32_t fallback, int32_t lowest) const;
  // Attaches the check of an interval field to its being left and notes its typing.
  void AttachIntervalField(AStrView field, void (TFormKovra::*check)());

  // The module rows of the update list: checked modules are downloaded by ButtonUpdateEpfsClick.
  void FillUpdateRow(int index, AStrView folder);
  // Opens a folder in the file browser when it exists.
  static void OpenFolderIfExists(AStrView folder);
  void AttachPeripheryHandlers();
  // Runs an internal question with the base opened for it when needed; false when it would not open.
  bool RereadWithBase(AStrView query);

  // ---- The relay link (relay_pass.cpp) ----
  // The kinds of requests, each with its failures, pause and budget of lines (RelayFailures), and
  // the questions that met trouble of their own (RelayBacklog). Only a failure of the link
  // itself pauses a kind; a refusal of one answer or one fetched question is that question's,
  // unless the relay refuses the answers of several questions alike and takes none: that is the
  // relay's trouble, which pauses the answers and keeps them.
  struct RelayLink {
    RelayState state = RelayState::Off;
    bool everReady = false;  // the relay answered ready once in this run of the exchange
    AStr host;               // the relay's host and port, for the log lines
    RelayFailures connection{u"The relay's readiness and files"};
    RelayFailures queries{u"The relay's list of questions"};
    RelayFailures fetches{u"Questions fetched from the relay"};
    RelayFailures answers{u"Answers posted to the relay"};
    RelayFailures sessions{u"The relay's list of sessions"};
    RelayFailures listShape{u"Lines of the relay's list of questions"};  // lists holding lines that are no group
    RelayFailures passCut{u"Passes over the relay's questions"};  // cut short by the reply budget or the line limit
    RelayFailures oversized{u"Questions of the relay over the reply limit"};  // fetched questions refused for their size
    RelayFailures backlogFull{u"Answers held for the relay"};  // the held answers fill what the link holds
    RelayBacklog backlog;
    // The pause of the answers comes of the relay refusing them all alike, not of a failed link:
    // the list still comes meanwhile, and an answer never posted goes at once (should the relay
    // take it, the trouble is over; should it not, the answer waits with the others).
    bool answersRefusedAlike = false;
    // The posts of the answers job in flight: the key of each one's question and its place there.
    std::vector<std::pair<std::string, size_t>> sending;
    AStr recheckReason;      // why the relay was checked again the last time: logged once per change
    int64_t idleMs = 0;      // the exchange's time the link has been ready without a question
    bool clearingWanted = false;
    int clearingReport = 0;
    int handled = 0;         // groups handled since the last tick asked
    int watchedFd = -1;
  };
  void StartRelayLink();
  void StopRelayLink();
  void SubmitRelayCheck();
  void SubmitRelayQueries();
  void SubmitRelaySessions();
  void ConsumeRelayResult(RelayJobResult& result);
  void ConsumeRelayCheck(const RelayReply& reply);
  void ConsumeRelayPublish(const RelayJobResult& result);
  void ConsumeRelayQueries(RelayJobResult& result);
  void ConsumeRelayAnswers(const RelayJobResult& result);
  void ConsumeRelaySessions(const RelayReply& reply);
  // Posts the held answers that are due (not on a pause of their own; while the answers pause
  // for a refusal alike, only those never posted), in one job that stops at the first failure of
  // the link.
  void SubmitRelayAnswers();
  // The held answers the link lets go without the relay having taken them: the copies of their
  // answer files that the relay did not take are forgotten, so that the next question naming one
  // sends it again.
  void ForgetUntakenFiles(const RelayHeldAnswer& answer);
  // A fetched question's trouble: its reply judged, its own refusals counted, given up at last.
  // True when the question came and can be answered.
  bool TakeFetchedQuestion(const RelayGroup& group, const std::string& key, RelayReply* question);
  // The readiness check and the relay's two files again (why: in words for the log, logged once
  // per change of reason).
  void RecheckRelay(AStrView why);
  // The connection failed (why): Down, the next check after the pause.
  void RelayDown(AStrView why);
  // " (host:port)" of the relay, for a failure's log line.
  AStr RelayHostNote() const;
  int HandleRelayGroups(const StringList& lines, const std::vector<RelayGroup>& groups,
                        std::vector<std::pair<std::string, RelayReply>>& fetched);
  RelayLink relayLink_;
  // What the shared-folder passes remember between ticks: the folders' times, the lists read
  // from them, the files refused (shared_folder_pass.cpp).
  std::shared_ptr<SharedFolderWatch> sharedWatch_;
  friend SharedFolderWatch& WatchOf(TFormKovra& window);

  EventLoop& loop_;
  ServerWindowOptions options_;
  AStr programPath_;
  int lastDirsX_ = -1;
  bool nightCheck_ = false;  // the night's module check is running  // where the last press in the directories list was
  std::unique_ptr<TFormClient> client_;
  // The lock of the client settings file while client_ lives (null when it could not be made).
  std::unique_ptr<InstanceGuard> clientGuard_;
  std::map<AStr, LinkColour> linkColours_;  // by label name; absent: Default
  std::unique_ptr<TModuleRegistry> registry_;
  std::unique_ptr<TDataBaseServer> base_;
  bool firstRun_ = false;
  // Interval fields typed in since they were last checked, and the check each runs.
  std::map<AStr, void (TFormKovra::*)()> typedIntervals_;
  // The field being checked because the operator typed in it: its corrections are logged.
  AStr checkingTyped_;
};

// The server window while it lives; null otherwise.
extern TFormKovra* FormKovra;

// The site address the window shows: the program site's, or the brand's for the brand's program.
AStr ServerSiteAddress();

}  // namespace kovra
