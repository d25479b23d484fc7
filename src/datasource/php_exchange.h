// TPhpExchange: the program's HTTP client towards the relay site (the scripts "index.php",
// "rb-qa.php", "rb-cr.php" and "rb-cc.php" in one folder of a web site). The server uses it to
// check the relay, fetch waiting questions and post answers; clients post their questions and
// poll for answers through it; downloads of updates go through it too. Its question and answer
// lines are the buffers every question and answer of the server passes through.
//
// Transport results are the system's codes (platform/http_client.h). No operation raises for a
// network failure; lists and texts keep what was written before a failure. The access key and
// the passwords inside posted lines never reach the message log.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "datasource/relay_requests.h"
#include "datasource/relay_worker.h"
#include "datasource/relay_statistics.h"
#include "platform/http_client.h"
#include "runtime/astr.h"
#include "runtime/calendar.h"
#include "runtime/string_list.h"

namespace kovra {

// The limits of the relay's requests and passes, kept as settings.
struct RelayLimits {
  int32_t totalSeconds = 30;         // one request, whole ("RelayTotalSeconds")
  int32_t lowSpeedBytes = 1024;      // a request slower than this many bytes a second ...
  int32_t lowSpeedSeconds = 10;      // ... for this long fails ("RelayLowSpeedBytes", "RelayLowSpeedSeconds")
  int32_t replyBytes = 33554432;     // a longer reply is refused before it is read whole ("RelayReplyLimit")
  int32_t questionsPerPass = 100;    // groups one pass answers; the rest wait ("RelayQuestionsPerPass")
  // Reply bytes one pass holds at once (the list and the fetched questions); the groups past it
  // wait for the next pass ("RelayPassReplyBytes").
  int32_t passReplyBytes = 67108864;
  // Questions one shared-folder pass answers of each session before it turns to the next; the
  // rest wait for the next pass ("SharedQuestionsPerSession").
  int32_t sessionShare = 8;
  // Minutes the link may stay without a question before the relay is checked again and given its
  // two files again, in case it restarted and lost them ("RelayRecheckMinutes").
  int32_t recheckMinutes = 10;
  bool operator==(const RelayLimits&) const = default;
  // The time limits of one request.
  HttpTimeouts Timeouts(long connectMs) const;
};

// The settings file's keys of the limits, each with the field it sets.
struct RelayLimitKey {
  const char16_t* name;
  int32_t* value;
};
std::vector<RelayLimitKey> RelayLimitKeys(RelayLimits& limits);

// What the program and the relay site agree on, kept as settings.
struct RelaySiteSettings {
  // Host names a relay address may name as its host (compared whole, ignoring letter case).
  std::vector<AStr> acceptedHosts;
  // The text "rb-qa.php?action=check" answers with when the site is ready.
  AStr readinessText;
  RelayLimits limits;
};

// True when the address (blanks around it aside) is an http or https address, read by the HTTP
// library, without a user
// name or password, whose host is one of the accepted hosts: the whole host compared ignoring
// letter case (an IPv6 address in brackets). "www." before a name, a longer name ending in one,
// or a trailing dot is another host.
bool IsAcceptedRelayAddress(AStrView address, const std::vector<AStr>& acceptedHosts);
// Why the address is not accepted as above, in words for the log that name the part refused
// (never quoting what may be a password); empty when it is. normalized,
// when given, receives the address as the HTTP library reads it, which every request then uses:
// the address checked is the address asked.
AStr RelayAddressRefusal(AStrView address, const std::vector<AStr>& acceptedHosts, AStr* normalized = nullptr);

// Outside text as a log line may quote it: at most 200 characters, every control character and
// backslash written as an escape ("\r", "\n", "\t", "\\", "\xHH"), and "..." plus the number of
// characters left out when it was longer.
AStr QuoteOutsideText(AStrView text);
inline constexpr size_t kLogQuoteLimit = 200;

// The shipped values of the settings above.
RelaySiteSettings DefaultRelaySiteSettings();

// The answer to a question that could not be read or run.
inline constexpr char16_t kUnreadableQuestionText[] = u"Error! the question could not be read";

// The agent name of every request.
inline constexpr char kRelayAgentName[] = "kovra";
// Downloads (LoadUrlToStream) stop after this many bytes: 100000 reads of the receive buffer the
// protocol names.
inline constexpr int64_t kDownloadLimit = int64_t{100000} * 10240;

// Kinds of AnswerSendData: what the file part carries.
inline constexpr int kPostAnswerLines = 0;    // the answer lines (also any kind not below)
inline constexpr int kPostDownloadStream = 1; // the bytes of the download stream
inline constexpr int kPostSecondAnswer = 3;   // the second answer lines (the delete list)

class TPhpExchange {
 public:
  TPhpExchange();
  ~TPhpExchange();
  TPhpExchange(const TPhpExchange&) = delete;
  TPhpExchange& operator=(const TPhpExchange&) = delete;

  int Status = 0;                 // last readiness check: 1 ready, 0 or -3 otherwise; 0 after ClosePhp
  StringList AnswerLines;         // answer of the question being processed; posted back by default
  StringList PrevAnswerLines;     // copy kept for the debug view
  StringList SecondAnswerLines;   // content of kind 3 posts (the delete list "delfiles.ini")
  StringList QuestionLines;       // the question being processed; also the reply of "rb-cc.php"
  StringList PrevQuestionLines;   // copy kept for the debug view
  StringList IdqList;             // filled by GetIdqs, emptied by GetQueries
  std::string DownloadStream;     // bytes of the last LoadUrlToStream; content of kind 1 posts
  // The byte cap of LoadUrlToStream (a longer reply is refused whole), and the outcome of its last
  // request, which names why a download failed.
  int64_t DownloadLimit = kDownloadLimit;
  HttpResult LastDownload;
  std::string RequestBody;        // the multipart body being sent; emptied after every post
  AStr RelayAddress;              // ".../rdbs/<relay id>/index.php"
  AStr AccessKey;                 // posted as the field "pwd"
  AStr ResultText;                // text of the last GetTextFromUrl, or of the question run last
  AStr PostReplyText;             // reply of the last AnswerSendData
  int RequestCounter = 0;         // posts opened since construction
  int StatisticsFlag = 0;         // nonzero while connection statistics are kept
  int64_t BytesPosted = 0;        // sizes of AnswerSendData bodies before their closing line

  RelaySiteSettings Settings = DefaultRelaySiteSettings();
  HttpTimeouts Timeouts = DefaultRelaySiteSettings().limits.Timeouts(30000);  // every request made here

  // While set, AnswerSendData prepares its post and appends it here instead of sending it, and
  // gives 1: the relay pass sends such posts with the question's answer, off the window thread.
  std::vector<RelayRequest>* DeferredPosts = nullptr;
  // The worker of the relay pass (made on first use, stopped with the object).
  RelayWorker& Worker();
  bool HasWorker() const { return worker_ != nullptr; }

  // The requests of the relay protocol as the worker makes them.
  RelayRequest PrepareAnswerPost(AStrView idq, AStrView extraFields, AStrView fileName, int kind);
  RelayRequest PrepareCrPost(AStrView name, AStrView extension, AStrView scriptUrl, const StringList& content);
  RelayRequest PrepareGet(AStrView url, AStrView label);
  // What AnswerSendData does with the reply of its post: kept as the post reply text, logged
  // (quoted) when it holds "error".
  void TakeAnswerReply(std::string_view reply);
  // The local time read for post boundaries; the system clock unless a test sets another.
  std::function<DateTimeParts()> Clock;

  // The session: opened by CheckPhpReady (a new one each time), on demand by SendDataToCR and
  // LoadUrlToStream, closed by ClosePhp.
  bool HasSession() const { return session_ != nullptr; }

  // Stores the result of CheckPhpReady as the status and returns it.
  int ConnectPhp();
  // 1 ready; 0 address empty, refused or no session; -3 the relay did not answer ready.
  int CheckPhpReady();
  // Closes the session; the status becomes 0.
  void ClosePhp();

  // GET into the result text: 1 done, -24 no session, -36 the address could not be opened.
  int GetTextFromUrl(AStrView url);
  // GET into the download stream: the number of bytes (0 when nothing came), -24 or -36.
  int LoadUrlToStream(AStrView url);
  // LoadUrlToStream, then the bytes written to the local path (folders made) when any came.
  // A file that cannot be written is logged and gives 0.
  int DownloadFile(AStrView url, AStrView localPath);

  // Server side GETs of "rb-qa.php"; nothing is asked while the status is 0.
  int GetQueries();                                 // "?action=queries": 1 when a reply came
  int GetQuery(AStrView idq, AStrView num);          // "?action=query&idq=..&num=..": 1 when a reply came
  int GetIdqs();                                    // "?action=idqs": the number of session ids
  AStr GetIdq(int index) const;                     // an entry of the idq list (checked access)

  // Posts to "rb-qa.php": the file part (per kind) under fileName and the fields action=answer,
  // pwd, idq and the extra fields. 1 sent (a reply holding "error" is logged), -25, -26 or -27.
  int AnswerSendData(AStrView idq, AStrView extraFields, AStrView fileName, int kind);
  // Posts content lines as the file name + extension to a "rb-cr.php" address and reads the
  // reply into result (see InterpretCrReply): 1, 0, -24, -25, -26, -27, or the result of the
  // answer file download.
  int SendDataToCR(AStrView name, AStrView extension, AStrView scriptUrl, const StringList& content,
                   StringList& result);

  // ---- Statistics and remote file lists (relay_statistics.cpp) ----
  // Session statistics, in order of the sessions' first counted question; kept while the
  // statistics flag is on.
  std::vector<TIdqStatistics> IdqStatistics;
  // The value of the first pair of the question lines with that name (case-sensitive); "" when
  // none. "login" gives "Guest" when its value is empty or missing.
  AStr GetQueryParameter(AStrView name) const;
  // While the statistics flag is on: the session's record (made when missing) counts one more
  // question and keeps the longest time, or, with the end flag, takes the moment as its end.
  void AddIdqStatistics(AStrView sessionId, AStrView login, int endFlag, int milliseconds);
  // While the statistics flag is on: forgets the sessions that ended before today and writes the
  // log of today (code page 1251, its owner's only) beside the settings file, replacing the one
  // written earlier. The lines an earlier run of the program wrote into today's log stay before
  // this run's: they are read once, at this run's first save of the day.
  void SaveIdqStatistics(AStrView settingsPath);
  AStr IdqStatisticsDay;        // the day of the log this run last wrote
  std::string IdqEarlierLines;  // the lines earlier runs wrote into that day's log (code page 1251)
  // Brings the local folder up to date from the list file of the site folder: every listed file
  // newer than the local one is downloaded. The log receives a line per file and per error; a
  // name that would leave the local folder is a bad line, which ends the update. Returns the
  // number of lines in the log afterwards.
  int UpdateFilesFromList(AStrView siteFolderUrl, AStrView listName, AStrView localFolder, StringList& log);

  // ---- Answer pairs and question lines (element_tree.cpp) ----
  // Appends the pair when both texts are filled; line breaks inside them become "<CRLF>".
  void AddAnswerPair(AStrView name, AStrView value);
  // Appends the name and the decimal text when the integer is not 0 and the name is filled.
  void AddAnswerPairInt(AStrView name, int32_t value);
  // The element under the key: its text, then ":c" (count), ":t", ":n" and ":v" when filled.
  void AddAnswerElement(AStrView key, int32_t count, AStrView text, AStrView t, AStrView n, AStrView v);
  // Appends the error "e:" + n and counts it in "e:c" (the count grows also for an empty text).
  void AddAnswerError(AStrView text);
  // 1 when a name line of the question lines is the name, else 0.
  int HasQuestionParameter(AStrView name) const;
  // The value after the first such name line as a decimal integer; 0 when absent or no number.
  int32_t GetQuestionParameterInt(AStrView name) const;
  // Replaces the value after the first such name line, or appends the pair.
  void SetQuestionLine(AStrView name, AStrView value);

  // The relay address with "index.php" replaced by the script (and its query).
  AStr ScriptAddress(AStrView script) const;
  // A text for the message log with the access key and any password of an address masked.
  AStr ForLog(AStrView text) const;
  // The text between the relay address's last "/" and the "/" before it.
  AStr RelayIdFromAddress() const;

 private:
  bool OpenSession();

  // The post of the body for fileName, prepared: address, headers and body.
  RelayRequest PreparePost(AStrView url, AStrView fileName, std::string_view content,
                           const std::vector<FormField>& fields, bool countBytes, size_t maxReply);

  std::unique_ptr<HttpClient> session_;
  std::unique_ptr<RelayWorker> worker_;
  int refusedReplies_ = 0;  // GetTextFromUrl replies refused for their size in a row
};

// " " written "_space_", then "." written "_dot_"; and back.
AStr EscapeSpacesDots(AStrView text);
AStr UnescapeSpacesDots(AStrView text);

// An address as written for the log: its user info (name and password, up to the "@"), if any,
// written "***"; the scheme, host, port and path stay as written. The user info is the one the
// HTTP library reads; in an address it cannot read, all a reader could take for user info.
AStr MaskAddressUserInfo(AStrView address);

}  // namespace kovra
