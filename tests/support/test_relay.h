// A loopback relay site for tests: an HTTP server on 127.0.0.1 (an ephemeral port, in a thread
// of the test process) that plays the relay scripts "index.php", "rb-qa.php", "rb-cr.php" and
// "rb-cc.php" and serves the files posted to it. It queues questions put by a test, records
// every request as it arrived, and injects faults (refused connections, HTTP 500, empty or
// one-line replies, slow replies). A test peer, not part of the program.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace kovra::testing {

// One part of a multipart body as the relay read it.
struct RecordedPart {
  std::string headers;   // the part's header lines as sent, each followed by CR LF
  std::string name;      // the name="..." of its disposition header
  std::string fileName;  // the filename="..." of its disposition header; empty for a field
  std::string content;   // the part's bytes
};

// One request as it reached the relay.
struct RecordedRequest {
  std::string method;
  std::string target;  // path and query as sent
  std::string path;    // path without the query
  std::string script;  // last element of the path ("rb-qa.php", "index.php", "7/1.ab" files: "1.ab")
  std::multimap<std::string, std::string> query;                // query parameters
  std::vector<std::pair<std::string, std::string>> headers;     // names as sent
  std::string body;                                             // raw bytes
  std::vector<RecordedPart> parts;                              // multipart bodies only
  bool multipartRead = false;  // the body was multipart and read to its closing boundary

  // The first header of that name (names compared ignoring case); "" when none. count: how many.
  std::string Header(const std::string& name) const;
  size_t HeaderCount(const std::string& name) const;
  std::string Query(const std::string& name) const;
  // The content of the first part of that name that is a field (no file name); "" when none.
  std::string Field(const std::string& name) const;
  // The part named "datafile", or null.
  const RecordedPart* DataFile() const;
};

enum class RelayFault {
  Http500,       // status 500 with a short error page
  EmptyReply,    // status 200, no bytes
  OneLineReply,  // status 200, the single line "fault"
  SlowReply,     // the reply is held back (SetSlowReplyMs), then given as usual
  Dropped,       // the headers of a reply of 100 bytes, then the connection is closed
  Trickle,       // the usual reply, one byte every SetTrickleMs, without a length
  HugeReply,     // SetHugeReplyBytes of valid question groups, made while sent, without a length
  Redirect,      // status 301 to "https://moved.example.org" + the same path; nothing is served
  Found,         // the same with status 302
  ParkingPage,   // status 200 with the HTML page of a parked domain; nothing is served
};

// How the relay replies to a client's question post ("rb-cr.php", S-N.q) when an answer for it
// was prepared with SetAnswer.
enum class ClientReplyMode {
  Waiting,  // "WaitingAnswer"; the answer is given to "?action=ga" later
  Echo,     // the name S-N; the answer waits in the file S/N.ab
  Inline,   // the answer's bytes themselves
};

class TestRelay {
 public:
  // Listens on the loopback address given ("127.0.0.1", or "::1" for IPv6).
  explicit TestRelay(std::string host = "127.0.0.1");
  ~TestRelay();
  TestRelay(const TestRelay&) = delete;
  TestRelay& operator=(const TestRelay&) = delete;

  bool Running() const { return server_ != nullptr; }
  int Port() const { return port_; }
  // "http://127.0.0.1:PORT/rdbs/<relay id>": the folder of the scripts (a client's base address).
  std::string Base() const;
  // Base() + "/index.php": the server's relay address.
  std::string RelayAddress() const { return Base() + "/index.php"; }
  std::string ScriptUrl(const std::string& script) const { return Base() + "/" + script; }
  static std::string RelayId() { return "TEST-RELAY-01"; }

  // Settings of the site.
  void SetReadinessText(const std::string& text);
  std::string ReadinessText() const;
  void SetAccessKey(const std::string& key);  // "" accepts any key
  void SetClientReplyMode(ClientReplyMode mode);

  // Questions waiting for the server. A browser question has no request number; a client
  // question of request number 1 with three lines is offered as a login group.
  void PutQuestion(const std::string& idq, const std::vector<std::string>& lines);
  void PutClientQuestion(const std::string& idq, const std::string& num, const std::vector<std::string>& lines,
                         bool offerAsFetch = false);
  // The next "?action=queries" replies with exactly these bytes instead of the queue.
  void SetQueriesReply(const std::string& bytes);
  // Questions not yet answered.
  size_t WaitingCount() const;
  // The answer posted for a question: S-N.a through "rb-cr.php", or S.txt through "rb-qa.php"
  // (idq "S", num ""). nullopt while none came.
  std::optional<std::string> AnswerFor(const std::string& idq, const std::string& num) const;
  // Prepares the answer a client's question will get (see ClientReplyMode).
  void SetAnswer(const std::string& idq, const std::string& num, const std::string& bytes);
  // A file posted to or laid on the site, by its path below the relay folder ("logins.ini",
  // "cr<folder>/<name>", "S/N.ab").
  std::optional<std::string> File(const std::string& relativePath) const;
  void PutFile(const std::string& relativePath, const std::string& bytes);
  void RemoveFile(const std::string& relativePath);  // asked for afterwards: status 404
  // Sessions "rb-cc.php" lists; a session seen in a question is "active". A "delete" is listed
  // once, then forgotten.
  void SetSessionState(const std::string& idq, const std::string& state);

  // Faults: the next `times` requests (of the script, when one is named, and with the query
  // parameter "action" of that value, when one is named) get the fault.
  void InjectFault(RelayFault fault, int times = 1, const std::string& script = "", const std::string& action = "");
  // Forgets the faults not yet given.
  void ClearFaults();
  // Refusals of one question's requests, until ClearRefusals: the posts of the answer named
  // ("S-N" for S-N.a to "rb-cr.php", "S" for S.txt to "rb-qa.php", "<folder>/<name>" for an
  // answer file, "*" for every answer and answer file), or the "?action=query" of the question
  // "S-N", are answered with the status when it is not 200, else with status 200 and the text (a
  // refusal text of the site, such as "error question not found").
  void RefuseAnswer(const std::string& name, int status, const std::string& text = "");
  void RefuseFetch(const std::string& name, int status, const std::string& text = "");
  void ClearRefusals();
  // A restart of the site that loses its state: the connections of the moment are refused, and
  // the questions, answers, files posted and sessions are forgotten. Settings, faults and
  // refusals stay.
  bool RestartWithoutState();
  void SetSlowReplyMs(int ms);
  void SetTrickleMs(int ms);
  // The size of a HugeReply; its groups ask "q=Menu" of the login "Bob" for the sessions
  // 9000000, 9000001 ... (the bytes are made piece by piece, never held whole).
  void SetHugeReplyBytes(uint64_t bytes);
  // While not 0: every "?action=query" reply and every reply to a post is made that long by
  // lines of "x" after its own bytes, sent while made (with its length).
  void SetReplyPadding(uint64_t bytes);
  // Requests refused while the listening socket was closed do not reach the relay; this counts
  // the requests it answered with a fault.
  int FaultsGiven() const;
  // Closes the listening socket: connections are refused until Listen.
  void StopListening();
  // Listens again on the same port.
  bool Listen();

  std::vector<RecordedRequest> Requests() const;
  // The requests to a script (the last path element).
  std::vector<RecordedRequest> RequestsTo(const std::string& script) const;
  void ClearRequests();
  // Forgets the answered questions, the answers and the files posted (a long run's memory).
  void ForgetAnswered();

 private:
  struct Question {
    std::string idq;
    std::string num;
    std::vector<std::string> lines;
    bool offerAsFetch = false;
    bool answered = false;
  };
  struct Refusal {
    bool fetch = false;  // the "?action=query" of the question; else the posts of its answer
    std::string name;
    int status = 200;
    std::string text;
  };
  struct PendingFault {
    RelayFault fault;
    int times;
    std::string script;
    std::string action;
  };

  bool Start(int port);
  void Handle(const httplib::Request& request, httplib::Response& response);
  void Serve(const RecordedRequest& request, std::string& reply, int& status);
  void ServeQa(const RecordedRequest& request, std::string& reply);
  void ServeCr(const RecordedRequest& request, std::string& reply);
  void ServeCc(std::string& reply);
  std::string QueriesReply() const;
  Question* FindQuestion(const std::string& idq, const std::string& num);
  void NoteSession(const std::string& idq);
  std::optional<RelayFault> TakeFault(const RecordedRequest& request);
  const Refusal* RefusalFor(const RecordedRequest& request) const;
  void WaitSlow();

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_ = 0;

  std::string readiness_;
  std::string accessKey_;
  ClientReplyMode clientReplyMode_ = ClientReplyMode::Waiting;
  std::vector<Question> questions_;
  std::optional<std::string> queriesOverride_;
  std::map<std::string, std::string> answers_;   // "S-N" or "S" -> bytes
  std::map<std::string, std::string> prepared_;  // "S-N" -> bytes for SetAnswer
  std::map<std::string, std::string> files_;
  std::vector<std::pair<std::string, std::string>> sessions_;  // idq, state in order of arrival
  std::vector<PendingFault> faults_;
  std::vector<Refusal> refusals_;
  int slowMs_ = 2000;
  int trickleMs_ = 2000;
  uint64_t hugeBytes_ = 0;
  uint64_t padding_ = 0;
  std::string host_;
  int faultsGiven_ = 0;
  std::vector<RecordedRequest> requests_;
};

// The lines of a text cut at CR LF (a last line without one counts; "" gives none).
std::vector<std::string> SplitCrLf(const std::string& text);
// The lines each followed by CR LF.
std::string JoinCrLf(const std::vector<std::string>& lines);

}  // namespace kovra::testing
