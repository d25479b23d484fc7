// TDataBaseServer: the served base, one per process. It knows what is published (the base kind
// and where it lies), owns the relay client and the script interpreter, opens and closes the
// base (and with it the web-interface context), and is the one door through which every
// question from outside reaches the web answer engine: the relay, the shared folder, the client
// window running in the server's process and the server's own internal questions all hand their
// question lines to ProcessQuestion and take back answer lines and a result text.
//
// Question lines are outside input: nothing they hold may crash the processing. What cannot be
// answered is refused with a result text beginning "Error! "; a question whose lines cannot be
// read at all (an odd number of lines, bad scrambled data) raises an Exception that the caller
// records.
//
// Ownership: the served base owns its lists, the directories table, the relay client, the
// interpreter and the automation connection; while a base is open it also owns the process-wide
// web-interface context (CurrentWebContext) and, for a 1C infobase, the main-module bridge
// (CurrentMainModule1C), which it makes in Connect and destroys in CloseContext. It reaches the process-wide module registry (ModuleRegistry), which the program
// makes before it.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "datasource/php_exchange.h"
#include "datasource/scrambling.h"
#include "platform/automation.h"
#include "runtime/astr.h"
#include "runtime/collections.h"
#include "runtime/string_list.h"
#include "runtime/text_files.h"

namespace kovra {

class TScriptInterpreter;
class TWebContext;

// One entry of the base-kind table.
struct TDataBaseKind {
  int kind;
  AStr key;
  AStr caption;
};
// The base kinds in list order: (0, "Kovra", "Kovra") for the program's own kinds (file library,
// configuration analysis, search and check) and (1, "Com1C83", "Com 1C 8.3") for a 1C infobase.
const std::vector<TDataBaseKind>& DataBaseKinds();
// The key and the caption of entry n; "" outside the table.
AStr DataBaseKindKey(int n);
AStr DataBaseKindCaption(int n);

// The program's name in titles; starts as "Kovra".
extern AStr ProgramName;
// The version text of a build date written as "Apr 25 2024": the year's last digit, "-", the
// month number (0 for an unknown month), "-", the day ("4-4-25").
AStr VersionTextFromBuildDate(AStrView buildDate);

// Texts of the served base's own refusals.
inline constexpr char16_t kLoginEmpty[] = u"Error! login empty";
inline constexpr char16_t kLoginNotFound[] = u"Error! login not found";
inline constexpr char16_t kLoginDisabled[] = u"Error! login disable";
inline constexpr char16_t kCompressionRequired[] = u"Error! file compression required";
inline constexpr char16_t kCompressionNotRequired[] = u"Error! file compression not required";
inline constexpr char16_t kDecryptFailed[] = u"Error! DecryptStrings";
// The message log's mark of a login whose password checks are refused after too many failures.
inline constexpr char16_t kMaxPasswordErrors[] = u"Error! max errors pwd";
inline constexpr char16_t kBaseNotOpen[] = u"Error! Local DB not access";
// A session id handed over by a transport that is not made of digits only.
inline constexpr char16_t kSessionIdRefused[] = u"Error! session id is not a number";

class TDataBaseServer {
 public:
  TDataBaseServer();
  ~TDataBaseServer();
  TDataBaseServer(const TDataBaseServer&) = delete;
  TDataBaseServer& operator=(const TDataBaseServer&) = delete;

  // ---- Fields, in the program's order ----
  std::vector<uint16_t> KeyData;        // the key data; empty until loaded
  EncodedStringList InternalQuestionLines;  // internal questions; scratch for settings files
  EncodedStringList InternalAnswerLines;    // answers of internal questions
  EncodedStringList WorkLines;          // scratch of the question processing
  int Open = 0;                         // 1 while a base is open
  AStr KeyFilePath;                     // full path of the key file
  AStr KeyChecksum;                     // decimal sum of the key units
  int64_t KeyLength = 8388608;          // key units (16 MiB of key data)
  AStr VersionText;                     // from the build date
  int QuestionCompressed = 0;           // 1 while the current question travels scrambled
  int IdleTicks = 0;                    // exchange ticks without a question (server window)
  AutomationValue Connection1C;         // the 1C automation object; the integer 0 when none
  int BaseKind = 0;                     // index into DataBaseKinds
  AStr Path1C;                          // infobase folder or server reference
  AStr User1C;
  AStr Password1C;
  AStr ModulesFolder;                   // folder of the external modules
  AStr SettingsFolder;                  // settings directory of the web interface, "/" at the end
  AStr PathTitle;                       // the answer header "path"
  AStr SharedFolder;                    // shared folder of the exchange
  AStr LogErrorText;                    // operator's text of the last failed login question
  AStr AnswerErrorText;                 // client's text of the last failed login question
  AStr LastQuestionKind;                // q of the last answered question
  int CacheModules = 0;                 // 1 unless the server's debugging option is on
  ValueTable* Directories = nullptr;    // "Path,Name,FilterByExtentions": file-library folders
  int OwnQuestionMark = 0;              // 2 while the program runs a question of its own
  std::unique_ptr<TPhpExchange> PhpExchange;       // the relay client
  std::unique_ptr<TScriptInterpreter> Interpreter; // the script interpreter
  std::map<AStr, AStr> SessionLogins;   // session id -> login accepted by its login question

  // ---- Opening and closing ----
  // Flag 0 only closes an open base; any other flag (re)opens the base of BaseKind. Callers set
  // the key file, the registry's configuration path and settings lines, the 1C settings,
  // CacheModules, ModulesFolder and SettingsFolder first, then read Open.
  void Connect(int flag);
  // Closes the settings store (which lists the relay site's files for deletion), sends that
  // list, destroys the context, drops the automation connection and forgets the sessions'
  // logins. Returns 0.
  int CloseContext();
  // The configuration path; else the configuration or modules folder named in the settings
  // directory's "SearchAndCheck/VS1.ini" ("" when none is named there); else the name of the
  // program's folder. Kept in PathTitle.
  AStr DefinePathTitle();
  // While open: copies Directories into the context's FileLibraryDirectories, counts them in the
  // kind "Dir" of the configuration tree, and rewrites the directories' search settings files.
  void FillDirectories();
  // Does nothing (the server window's "Initial filling").
  void InitialFilling() {}
  // The program name, "-" and the version text.
  AStr ProgramTitleWithVersion() const;
  TScriptInterpreter* GetScriptInterpreter() { return Interpreter.get(); }

  // ---- A 1C infobase over automation (infobase_1c.cpp) ----
  // Checks the configuration and infobase settings, creates "V83.Application", connects it to
  // the infobase and opens the main module (ConnectMainModule). 1 connected, 0 not; every
  // failure goes to the message log, which never shows the connection string or the password.
  int Connect1C();
  // Replaces the context and the bridge by new ones over "MainModule.epf" of the modules folder
  // and fills the context from the bridge. 1 connected, 0 not.
  int ConnectMainModule();
  // Logs the versions of the platform and of the external modules read from a temporary main
  // module, then leaves the base closed.
  void LogVersions1C();
  // The full-text index of the infobase. Update and Check give the method's result plus 1;
  // IsFullTextIndexActual nonzero when the index is up to date. Failures raise.
  void ClearFullTextIndex();
  int UpdateFullTextIndex();
  int CheckFullTextIndex();
  int IsFullTextIndexActual();

  // ---- Questions ----
  // Answers the question lines into the answer lines (emptied first) for the session id: decodes
  // a scrambled question, reads the pairs ("<CRLF>" and "<AMPE>" unescaped), checks the login
  // unless the question is the program's own, lets the answer engine answer, writes the answer
  // parameters as lines (every line break inside a text as "<CRLF>"), scrambles them when the
  // question was scrambled, and sends the answer's files. Returns the result text. The session
  // id is empty (internal questions) or digits only; any other id is refused before anything is
  // read. Raises for lines that cannot be read. Failed passwords never stop the answering: the
  // password check refuses the login that passed the limit (users/password_check.h).
  AStr ProcessQuestion(StringList& questionLines, StringList& answerLines, AStrView sessionId);
  // The question of the client window inside the server's process: answered as a question of the
  // program itself with the client's scrambling setting, which is the client's own: the served
  // base's fields are the same afterwards as before. "Error! Local DB not access" while closed.
  AStr RunInProcessQuestion(StringList& questionLines, StringList& answerLines,
                            AStrView sessionId, int scrambled);
  // Runs a query text of name=value parts joined by "&" as a question of the program itself for
  // the login Administrator, and writes the outcome to the message log.
  void RunInternalQuestion(int validation, AStrView query);
  // Answers the own question q = file name ("infobase.ini" or "logins.ini") and posts the answer
  // lines to the relay site under that name. 1 done, 0 not (exchange not running, empty answer,
  // access key refused), or the relay client's negative code.
  int UpdateIniFileOnSite(AStrView fileName, AStrView baseTypeText);
  // Sends the context's answer files: mode 1 into the shared folder, any other mode to the relay
  // site; entries without a local path become the relay site's delete list.
  void TransferAnswerFiles(int mode);
  // The road the answer files of a session go by: 1 the shared folder (whose session ids have at
  // most six characters), 2 the relay site.
  static int AnswerFileRoad(AStrView sessionId) { return sessionId.size() <= 6 ? 1 : 2; }
  // The context's messages and errors into the message log (nothing without a context).
  void CopyMessagesToLog();
  void CopyErrorsToLog();
  // Ends the listed sessions, which ended by their own end (their clients' folders gone from the
  // shared folder, for example), with everything they hold: rows, long texts, counted holdings
  // and logins. The log gets one line naming them and why. Returns how many held anything.
  int EndSessions(const std::vector<AStr>& sessionIds, AStrView why);
  // Ends the sessions idle past the idle time of the answer engine, when a look for them is due.
  int EndIdleSessions();
  // Forgets every session of the shared folder: its ".ida" and ".idq" files and its folder are
  // deleted, its login forgotten and the session ended in every login's table with what it held.
  // Files whose names are no session ids are left alone. Returns the number of sessions.
  int ClearSessionFiles();
  // The ended sessions that were sessions of the shared folder go the same way: their ".ida" and
  // ".idq" files and their folders are removed, so that their clients log in again.
  void RemoveEndedSharedSessions(const std::vector<AStr>& sessionIds);

  // ---- Key file and scrambling (scrambling_key.cpp) ----
  // Loads KeyData and KeyChecksum from KeyFilePath: 1 loaded; 0 no path (the key held is kept);
  // -3 no such file or it cannot be read; -4 a file shorter than KeyLength bytes ("File smaller
  // than 8 Mb!"). After -3 and -4 no key data is held and KeyChecksum keeps its old text.
  int DefineDataForCrypt();
  // The key file as the user set it: "" is the program's own file, "\" reads as "/", a path
  // starting with "/" is taken as it stands and any other is taken below SettingsFolder. The key
  // is loaded when the path differs from KeyFilePath; nothing is reported.
  void SetCompressionFile(AStrView path);
  // Writes a new key file of random words (from the system's cryptographic source) at
  // KeyFilePath, readable by its owner only when it is new, and loads it. 1 done; 0 for no path,
  // the program's own file, or a file that cannot be written (logged).
  int CreateCompressionFile();
  // Appends the hexadecimal lines of the source's plain text (scrambled for the session id) to
  // the destination and returns the checksum line, or "Error! DefineDataForCrypt" when no key
  // data can be loaded. Raises ConversionError for a session id whose tail is not a number.
  AStr EncryptStrings(const StringList& source, StringList& destination, AStrView sessionId);
  // Decodes a scrambled text ("cryptcrc", checksum, hexadecimal lines) into the output: true
  // with the plain lines appended; false with the reason appended as a line ("error
  // DefineDataForCrypt", "empty decrypt data", "error decrypt data, SsIn->Count = " and the line
  // count). Raises ConversionError for digits that are not hexadecimal and for a session id
  // whose tail is not a number. A plain entry point: any lines may be given.
  bool DecryptStrings(const StringList& scrambled, StringList& output, AStrView sessionId,
                      AStrView checksumLine);
  // A whole stream scrambled or unscrambled into the destination (emptied first); the sum of the
  // plain units, or 4294967295 with the destination unchanged when no key data can be loaded.
  uint32_t ScrambleStream(const std::string& source, std::string& destination);
  uint32_t UnscrambleStream(const std::string& source, std::string& destination);

  // ---- Answer files (scrambling_files.cpp) ----
  // The relay client's download stream and request body stream are the buffers, so one transfer
  // runs at a time. While QuestionCompressed is 1 files travel scrambled; when no key data can be
  // loaded then, nothing is sent or written. Names that come from answers (folder, file name)
  // must stay inside the folder they are meant for; other names are refused.
  // Both outgoing roads read the file in pieces, counting the bytes read against their limit
  // (the relay: the settings' limit of one offered file; the shared folder:
  // kSharedFolderFileLimit): a file past it, or one that changed while it was read, is not sent
  // or written, and LastFileError says why ("" after a success).
  // An answer file posted to the relay site into the folder (scrambled: "cr" + folder): the
  // relay client's code, 0 for a missing file or a refused name. The outcome is logged.
  int SendFileToSite(AStrView localPath, AStrView fileName, AStrView folder);
  // An answer file written into SharedFolder/folder/fileName: true when written.
  bool CopyFileToPublicDir(AStrView localPath, AStrView fileName, AStrView folder);
  // Sends one answer file the way TransferAnswerFiles does for the question's session (the
  // site name "folder/name"; mode 1 the shared folder, else the relay): "" when sent, else the
  // reason. Pages offer a file's link only after this succeeded.
  AStr SendAnswerFile(AStrView localPath, AStrView siteName, int mode);
  AStr LastFileError;  // why the last outgoing answer file was not sent ("" when it was)
  // The client's fetch of an answer file from the relay into the local path (folders made,
  // unscrambled while QuestionCompressed is 1): the bytes fetched, 0 when nothing came or
  // nothing could be written, or the relay client's negative code.
  int DownloadFileFromSite(AStrView localPath, AStrView url);
  // The client's copy of SharedFolder/fileName to the local path (unscrambled while
  // QuestionCompressed is 1): true when written.
  bool CopyFileFromPublicDir(AStrView localPath, AStrView fileName);
  // While QuestionCompressed is 1: the file unscrambled in place, 1; otherwise 0.
  int UnscrambleFile(AStrView path);
  // The client's copy of a file of a shared folder (the reference below it) to the local path,
  // unscrambled when asked, in pieces (CopySharedFileInPieces with the key data). False and the
  // reason when the key data cannot be loaded or the copy fails.
  bool CopySharedFile(AStrView sharedFolder, AStrView reference, AStrView localPath, bool scrambled, AStr& error);

  // ---- The login question of a session (login_question.cpp) ----
  // The login question of a session in lines b (login), b + 1 (key checksum), b + 2 (password
  // proof). True records the login in SessionLogins; false leaves the operator's reason in
  // LogErrorText and the client's in AnswerErrorText. Needs an open base for its logins. A plain
  // entry point: any lines may be given.
  bool CheckFirstSessionQuery(const StringList& lines, int64_t b, AStrView sessionId);
  // "" when the login may open a scrambled session with this proof, else the refusal.
  AStr CheckLogin(AStrView login, AStrView sessionId, AStrView proof);

 private:
  // Closes the store of the current context, sends its delete list, frees the context and then
  // the main-module bridge (so no context keeps a freed bridge).
  void ReleaseContextAndBridge();
  // The login tests of a question that is not the program's own; "" when it may be answered.
  AStr CheckQuestionLogin(const TWebContext& context, AStrView login, bool scrambled);
};

// The process-wide served base; null while none is made.
extern TDataBaseServer* ServedBase;

// The served base forgets the login that the login question of the session recorded.
void ForgetSessionLogin(AStrView sessionId);
// The sessions ended (every ending goes through the web answer engine's EndSessions): those of
// the shared folder are removed from it.
void SharedSessionsEnded(const std::vector<AStr>& sessionIds);

// Copies the file of a shared folder named by an answer's reference (a name below the folder,
// "\\" read as "/") to the local path, in pieces of a bounded buffer: read beneath the shared
// folder from a descriptor checked to be a regular file, unscrambled with the key when one is
// given (an empty key copies as it is), written through a temporary file renamed over the local
// path only when the whole file was copied. False and the reason otherwise.
bool CopySharedFileInPieces(AStrView sharedFolder, AStrView reference, AStrView localPath, KeyUnits unscrambleKey,
                            AStr& error);

}  // namespace kovra
