// TDataBaseClient: the client side of one base entry of the client window. It keeps the base's
// connection data, derives from the address how its questions travel (ModeConnection), sends the
// question of one tab by that road (the served base of this process, a shared folder, the relay
// site), scrambles the questions and unscrambles the answers of a scrambled base, fetches the
// files an answer names, and merges the values a page posted into the tab's question.
//
// Roads: 0 the served base of the same process; 1 a shared folder (shared_folder_client.cpp);
// 2 the relay site with scrambling. Addresses of roads 3 and 4 are answered with an error line;
// 5 and 6 send nothing. No operation raises for a transport failure: what went wrong reaches the
// tab's answer lines as a line of text.
//
// A scrambled base on roads 1 and 2 asks in a session that its login question opened. A session
// the server no longer knows (it restarted, or ended the session: idle too long, past the
// login's count of sessions, to make room) is left for a new one: the client logs in again by
// itself and asks the question in the new session. A shared-folder session is known to be gone
// when its files are; any session, when the server answers that it knows no login for it.
//
// Everything runs on the client window's thread. The shared-folder road blocks it for up to
// three seconds per wait (a call that logs in again waits for the login, then for the answer);
// the fetch of answer files from the relay pauses before each file.
#pragma once
#include <cstdint>
#include <functional>
#include <map>

#include "runtime/astr.h"
#include "runtime/string_list.h"
#include "runtime/text_files.h"
#include "runtime/values.h"

namespace kovra {

class TDataBaseServer;

// One open tab of the client window, as far as the client side of a question reads and writes it.
struct TClientTab {
  StringList QuestionLines;  // name and value lines in pairs
  StringList AnswerLines;    // the answer as the client window renders it
  Type64 StartMoment = 0;    // when the current request started; 0 before the first sending
  int64_t Elapsed = 0;       // whole seconds from the start moment to the end of the last ask
  int64_t Bytes = 0;         // size of the last answer
  AStr Address;              // the tab's address text
  int32_t RequestNumber = 0; // the request the tab waits for
  int32_t Waiting = 0;       // 1 while the answer of the current request has not arrived
  AStr Session;              // the session the current request was sent in; "" before it was sent
};

// The roads of ModeConnection.
inline constexpr int kRoadInProcess = 0;
inline constexpr int kRoadSharedFolder = 1;
inline constexpr int kRoadRelay = 2;
inline constexpr int kRoadRelayPlain = 3;
inline constexpr int kRoadOtherWeb = 4;
inline constexpr int kRoadFilePath = 5;
inline constexpr int kRoadNone = 6;

// Texts that reach a tab's answer lines.
inline constexpr char16_t kNoKeyFileSet[] = u"Compression file not specified";
inline constexpr char16_t kKeyFileMissing[] = u"Compression file not found - ";
inline constexpr char16_t kSharedFolderRoadFailed[] = u"Error! in ProcessQueryPublicDir";
inline constexpr char16_t kRelayRoadFailed[] = u"Error! in ProcessQueryPhp";
inline constexpr char16_t kRoad3Refused[] = u"Error! TDataBaseClient::ClientQuery - (ModeConnection==3)";
inline constexpr char16_t kRoad4Refused[] = u"Error! TDataBaseClient::ClientQuery - (ModeConnection==4)";
inline constexpr char16_t kRelaySendFailed[] = u"Error! send data in http = ";
inline constexpr char16_t kAnswerNotDecoded[] = u"error cryptdata - ";
inline constexpr char16_t kAnswerNotScrambled[] = u"not found string cryptcrc";
inline constexpr char16_t kWaitingForServer[] = u"Waiting for server response (";
inline constexpr char16_t kSessionTerminated[] =
    u"Session was terminated by the server, try restarting the application";
inline constexpr char16_t kRelayWaitingAnswer[] = u"WaitingAnswer";
inline constexpr char16_t kFileLoadFailed[] = u"Error! load file ";
// Added to the server's refusal of a plain question when the base is without compression.
inline constexpr char16_t kServerAsksForCompression[] =
    u" - the server asks for compression: tick \"Compression and encoding\" and choose the server's key file";

// The relay's session ids count seconds from this Unix time.
inline constexpr int64_t kRelaySessionEpoch = 1590000000;
// Shared-folder session ids are the Unix time modulo this number (one to six digits).
inline constexpr int64_t kSharedSessionModulus = 1000000;

class TDataBaseClient {
 public:
  TDataBaseClient();

  // ---- Fields, in the program's order ----
  EncodedStringList LoginQuestionLines;  // the login question; also the empty content of markers
  EncodedStringList ScrambledLines;      // "cryptcrc", the sum and the scrambled question
  EncodedStringList ProofLines;          // scratch of the login proof
  EncodedStringList AnswerLines;         // the raw answer of the last question
  EncodedStringList PendingRequests;     // shared-folder requests whose files are to be deleted
  EncodedStringList FileItems;           // triples: element key, file name, size text
  AStr Address;
  int32_t ModeConnection = 0;
  int32_t RequestCounter = 0;            // the last request number handed out
  AStr Login;
  AStr Password;                         // the digest when scrambling is on, else as typed
  AStr KeyFilePath;
  AStr SessionId = u"1";
  int32_t Scrambled = 0;                 // nonzero: questions and answers travel scrambled
  AStr Name;
  TClientTab* RootTab = nullptr;         // the base's own tab of the client window, or none

  // The pause of the blocking waits; a real sleep unless a test puts its own (which may, for
  // example, run the server's pass in between).
  std::function<void(int milliseconds)> Sleep;
  // The Unix time in whole seconds; the system's clock unless a test puts its own.
  std::function<int64_t()> UnixTime;

  // ---- Operations ----
  // Sends the tab's question by the base's road and puts the answer into the tab's answer lines;
  // returns the tab's caption (the base's name, or the server's result text on road 0).
  AStr ClientQuery(TClientTab& tab);
  // The login question lines: the login, the key checksum and the proof. "" when they are
  // ready, else the error (and the lines hold only the login and the checksum).
  AStr BuildLoginQuestion();
  // Takes the address; a changed address derives the road again.
  void SetAddress(AStrView address);
  // The road, the session id and request numbering from the address (see the .cpp's table).
  void DetectModeConnection();
  int32_t NextRequestNumber() { return ++RequestCounter; }
  // The status bar line of a tab.
  AStr StatusLine(const TClientTab& tab) const;
  // The password as the base properties show it: "***" for a scrambled base.
  AStr GetPassword() const;
  // "" empties the password, "***" keeps it; any other text is stored (its digest when
  // scrambling is on).
  void SetPassword(AStrView password);

  // ---- Files named by an answer ----
  void ClearFileItems() { FileItems.lines.clear(); }
  void AddFileItem(AStrView key, AStrView fileName);
  void SetFileItemValue(AStrView key, AStrView size);
  // Fetches the items with a size above 0 that are not yet in the local Temp folder: "" when
  // every fetch succeeded, else the error of the first that failed.
  AStr LoadAnswerFiles();

  // ---- The shared-folder road (shared_folder_client.cpp) ----
  // Deletes the request files of answers already read, while the session folder exists.
  void DeleteOldRequestFiles();
  // Fills the answer lines and the tab's waiting flag.
  void ProcessQueryPublicDir(TClientTab& tab, const StringList& questionLines);
  // The relay road: fills the answer lines and the tab's waiting flag.
  void ProcessQueryPhp(TClientTab& tab, const StringList& questionLines);

 private:
  // The served base of the process, whose key, relay client and folders the client borrows.
  TDataBaseServer* Served() const;
  // Waits for a marker file of the shared folder (see shared_folder_client.cpp); true when found.
  bool WaitForMarker(TClientTab& tab, AStrView marker);
  void ReportWaiting(TClientTab& tab);
  // Road 1: a session id not in use in the shared folder, starting from the clock's.
  AStr FreeSharedSessionId(int64_t start) const;
  // A new session id of the road (roads 1 and 2), other than the current one.
  AStr NewSessionId() const;

  // ---- The session of a scrambled base (roads 1 and 2) ----
  // The current session: no login sent in it yet, its login waiting for its answer, accepted,
  // refused (or not sent for an error), or no longer known to the server.
  enum class SessionState { None, Pending, Open, Refused, Gone };
  // A scrambled base on road 1 or 2: its questions go in sessions its login questions open.
  bool SessionRoad() const;
  // The tab's question goes in a session the login question opened: a scrambled base on road 1
  // or 2, a request after the first.
  bool InSession(const TClientTab& tab) const;
  // The tab's question needs a session opened first: the login was refused, the server no longer
  // knows the session (or, on the shared folder, took its files away), or one is being opened.
  bool NeedsNewSession(const TClientTab& tab) const;
  // Road 1: the server took away the session's files (it ended the session, or a start cleared it).
  bool SharedSessionGone() const;
  // A new session: a new id, request 1 of it the next to send (through loginTab_).
  void StartNewSession();
  // Logs in in a new session and asks the tab's question there. While the login waits for its
  // answer, the tab waits.
  AStr AskInNewSession(TClientTab& tab);
  // One ask of the tab by the base's road: what ClientQuery does within one session.
  AStr AskByRoad(TClientTab& tab);
  // The tab's question scrambled for the current session into ScrambledLines: "" or the error.
  AStr ScrambleQuestion(const TClientTab& tab);
  // Road 1, request 1: the login question laid down as S.idq only when no other client holds
  // that name; true when this client owns S.idq.
  bool ClaimLoginFile(const StringList& lines);
  // Road 0: the question run by the server of this process.
  AStr AskInProcess(const StringList& questionLines);
  // Road 0: the answer files of the last in-process answer (name -> local path).
  bool CopyInProcessFile(AStrView name, AStrView localPath);

  bool loginFileOwned_ = false;            // this session's S.idq was written by this client
  SessionState session_ = SessionState::None;
  bool reopening_ = false;                 // a new session's login is under way
  TClientTab loginTab_;                    // request 1 of a session opened again
  std::map<AStr, AStr> inProcessFiles_;    // road 0: answer file name -> local path
};

// True for the server's answer, in the clear, that it knows no login for the session the
// question came in: the session was ended (or the server restarted) while the client asked in it.
bool SessionLoginUnknown(const StringList& answer);

// Merges the posted pairs into the tab's question lines (with the reset flag, ticks of "ch:"
// and "p:" pairs are cleared and an "action" pair is blanked first) and returns the posted pairs
// as a query text.
AStr MergeTabParameters(TDataBaseClient& client, StringList& tabLines, const StringList& posted,
                        int reset);
// The first pair of that name gets the value "1"; without one the pair is appended.
void SetParameterOn(StringList& pairs, AStrView name);

}  // namespace kovra
