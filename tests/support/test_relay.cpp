// The loopback relay site of the tests: cpp-httplib serving the relay scripts from a queue of
// questions, a store of answers and files, and a list of pending faults.
#include "support/test_relay.h"

#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <memory>

namespace kovra::testing {

namespace {

// Multipart bodies are read by the relay itself, byte by byte, so the header under which the
// client sent the content type is moved aside before the library would parse the body.
constexpr char kMovedPrefix[] = "X-Relay-Moved-";

// The sizes are compared first, so std::equal, which gets no end for b, cannot read past it.
bool SameName(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // The cast to unsigned char is needed because std::tolower is undefined for negative
           // values, which a plain char can hold for bytes above 127.
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// The value of name="..." (or filename="...") inside a disposition header line.
std::string QuotedAttribute(const std::string& line, const std::string& attribute) {
  size_t at = 0;
  while ((at = line.find(attribute + "=\"", at)) != std::string::npos) {
    // The text name=" also occurs inside filename=", so a hit counts only at the start of the line
    // or after a space or semicolon. In 'filename="7-1.a"; name="x"' a search for "name" first
    // hits after "file", sees an 'e' before it and moves on.
    if (at == 0 || line[at - 1] == ' ' || line[at - 1] == ';') {
      const size_t start = at + attribute.size() + 2;
      const size_t end = line.find('"', start);
      // A value without its closing quote gives "", the same as a missing attribute.
      return end == std::string::npos ? std::string() : line.substr(start, end - start);
    }
    at += attribute.size();
  }
  return std::string();
}

// Reads a multipart body: "--B" CR LF, part headers, an empty line, content, CR LF "--B", and
// so on, up to "--B--". False when the body does not keep to that layout.
bool ReadMultipart(const std::string& body, const std::string& boundary, std::vector<RecordedPart>& parts) {
  const std::string dashes = "--" + boundary;
  // compare() cuts its range at the end of the body, so a body shorter than the first boundary
  // line is just unequal. With boundary "B" the first line is "--B" CR LF and reading goes on at
  // byte 5.
  if (boundary.empty() || body.compare(0, dashes.size() + 2, dashes + "\r\n") != 0) return false;
  size_t pos = dashes.size() + 2;
  for (;;) {
    const size_t headersEnd = body.find("\r\n\r\n", pos);
    if (headersEnd == std::string::npos) return false;
    RecordedPart part;
    // The + 2 keeps the CR LF of the last header line. Each line then ends in CR LF, so the find
    // in the loop below cannot fail and lineEnd needs no check.
    part.headers = body.substr(pos, headersEnd + 2 - pos);
    size_t lineStart = 0;
    while (lineStart < part.headers.size()) {
      const size_t lineEnd = part.headers.find("\r\n", lineStart);
      const std::string line = part.headers.substr(lineStart, lineEnd - lineStart);
      // "Content-Disposition:" is 20 characters long. A shorter line gives a shorter substr, which
      // SameName rejects by its size.
      if (SameName(line.substr(0, 20), "Content-Disposition:")) {
        part.name = QuotedAttribute(line, "name");
        part.fileName = QuotedAttribute(line, "filename");
      }
      lineStart = lineEnd + 2;
    }
    const size_t contentStart = headersEnd + 4;
    // The CR LF before the boundary belongs to the boundary and not to the content. An empty part
    // has it right at contentStart and gets a content of length 0.
    const size_t next = body.find("\r\n" + dashes, contentStart);
    if (next == std::string::npos) return false;
    part.content = body.substr(contentStart, next - contentStart);
    // Parts are handed over as they are read, so a false result further on still leaves the
    // earlier ones in the list; multipartRead tells whether the whole body kept to the layout.
    parts.push_back(std::move(part));
    pos = next + 2 + dashes.size();
    // The closing boundary must be the last thing in the body; bytes after it make the result
    // false.
    if (body.compare(pos, 4, "--\r\n") == 0) return pos + 4 == body.size();
    if (body.compare(pos, 2, "\r\n") != 0) return false;
    pos += 2;
  }
}

// "/rdbs/TEST-RELAY-01/7/1.ab" gives "1.ab"; a path that ends in a slash gives "".
std::string LastElement(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::vector<std::string> SplitCrLf(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  // A CR LF at the very end moves start to the size and ends the loop, so it adds no empty last
  // line: "a" CR LF gives one line, while "a" CR LF CR LF "b" gives "a", "" and "b".
  while (start < text.size()) {
    const size_t end = text.find("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// Joining what SplitCrLf cut restores the text, except that a last line that had no CR LF gets
// one.
std::string JoinCrLf(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// Handle strips the moved-aside prefix before it records the names, so the content type is found
// here under "Content-Type".
std::string RecordedRequest::Header(const std::string& name) const {
  for (const auto& [key, value] : headers) {
    if (SameName(key, name)) return value;
  }
  return std::string();
}

// Tells a missing header (0) from one sent with an empty value, which Header() both reports as "".
size_t RecordedRequest::HeaderCount(const std::string& name) const {
  return static_cast<size_t>(
      std::count_if(headers.begin(), headers.end(), [&](const auto& header) { return SameName(header.first, name); }));
}

// An absent parameter and an empty one look the same. The scripts rely on this: a query without
// "num" matches a browser question, whose num is "".
std::string RecordedRequest::Query(const std::string& name) const {
  const auto found = query.find(name);
  return found == query.end() ? std::string() : found->second;
}

std::string RecordedRequest::Field(const std::string& name) const {
  for (const RecordedPart& part : parts) {
    if (part.name == name && part.fileName.empty()) return part.content;
  }
  return std::string();
}

// The pointer leads into parts and lasts only as long as this request and its list stay unchanged.
const RecordedPart* RecordedRequest::DataFile() const {
  for (const RecordedPart& part : parts) {
    if (part.name == "datafile") return &part;
  }
  return nullptr;
}

// Listening starts in the constructor's body, when the members exist, because the server's threads
// use them at once. A failed bind does not throw: server_ stays null and Running() is false.
TestRelay::TestRelay(std::string host) : readiness_("kovra relay ready"), host_(std::move(host)) { Start(0); }

// The threads must have ended before the mutex and the lists they use are destroyed.
TestRelay::~TestRelay() { StopListening(); }

std::string TestRelay::Base() const {
  const std::string host = host_.find(':') != std::string::npos ? "[" + host_ + "]" : host_;
  return "http://" + host + ":" + std::to_string(port_) + "/rdbs/" + RelayId();
}

bool TestRelay::Start(int port) {
  auto server = std::make_unique<httplib::Server>();
  server->set_pre_routing_handler([](const httplib::Request& request, httplib::Response&) {
    // The request object is the library's own, not a constant one; only its header names change.
    auto& headers = const_cast<httplib::Request&>(request).headers;
    for (auto it = headers.begin(); it != headers.end(); ++it) {
      if (SameName(it->first, "Content-Type")) {
        // The pair is copied before the erase, which destroys the element that it points to. The
        // loop then ends at once, since the iterator is no longer valid; one content type header
        // is moved per request.
        std::pair<std::string, std::string> moved(kMovedPrefix + it->first, it->second);
        headers.erase(it);
        headers.insert(std::move(moved));
        break;
      }
    }
    // Unhandled lets the library go on to the Get and Post handlers below.
    return httplib::Server::HandlerResponse::Unhandled;
  });
  // The handler keeps a pointer to this relay, so the object must stay in place; its copy
  // operations are deleted.
  auto handler = [this](const httplib::Request& request, httplib::Response& response) { Handle(request, response); };
  server->Get(".*", handler);
  server->Post(".*", handler);
  // One request per connection: the client has to connect again for the next one, so closing the
  // socket shows at its next request.
  server->set_keep_alive_max_count(1);
  if (port == 0) {
    port = server->bind_to_any_port(host_);
    if (port <= 0) return false;
  } else if (!server->bind_to_port(host_, port)) {
    return false;
  }
  // Kept after StopListening, so Listen comes back on the same port and the addresses given out by
  // Base() stay valid.
  port_ = port;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Cleared before the loop runs; left set from an earlier stop, it would cut short the slow and
    // piecewise replies of the new server.
    stopping_ = false;
  }
  httplib::Server* raw = server.get();
  server_ = std::move(server);
  // The thread works on the raw pointer and does not touch server_. It stays valid because
  // StopListening joins the thread before it resets server_.
  thread_ = std::thread([raw] { raw->listen_after_bind(); });
  // The server can only be stopped once its loop runs: wait for it.
  for (int i = 0; i < 5000 && !raw->is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return raw->is_running();
}

// The order matters: stopping_ is set and the waiting handlers are woken first, then the server is
// stopped and its thread joined, and only then is the server destroyed. Without the wake-up the
// join could last as long as a held-back reply. A second call does nothing.
void TestRelay::StopListening() {
  if (!server_) return;
  {
    // Changing the flag under the mutex keeps a handler from missing the wake-up between its test
    // of the flag and its wait. The lock ends before the join, because handlers need the mutex to
    // finish.
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  server_->stop();
  if (thread_.joinable()) thread_.join();
  server_.reset();
}

bool TestRelay::Listen() {
  if (server_) return true;
  // If no bind has succeeded yet, port_ is still 0 and any free port is taken.
  return Start(port_);
}

// Tests call the setters while the server's threads answer requests, so this one and those below
// take the mutex.
void TestRelay::SetReadinessText(const std::string& text) {
  std::lock_guard<std::mutex> lock(mutex_);
  readiness_ = text;
}

std::string TestRelay::ReadinessText() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return readiness_;
}

// The key is compared with the "pwd" field of the posts to "rb-qa.php"; the other scripts do not
// look at it.
void TestRelay::SetAccessKey(const std::string& key) {
  std::lock_guard<std::mutex> lock(mutex_);
  accessKey_ = key;
}

void TestRelay::SetClientReplyMode(ClientReplyMode mode) {
  std::lock_guard<std::mutex> lock(mutex_);
  clientReplyMode_ = mode;
}

void TestRelay::PutQuestion(const std::string& idq, const std::vector<std::string>& lines) {
  // The empty request number marks a browser question: it is listed under the bare idq and
  // answered by the file "S.txt".
  PutClientQuestion(idq, "", lines, false);
}

void TestRelay::PutClientQuestion(const std::string& idq, const std::string& num,
                                  const std::vector<std::string>& lines, bool offerAsFetch) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Questions are offered in the order they were put. The same idq and num may be queued twice; an
  // answer then settles the oldest one still waiting.
  questions_.push_back({idq, num, lines, offerAsFetch, false});
  NoteSession(idq);
}

void TestRelay::SetQueriesReply(const std::string& bytes) {
  std::lock_guard<std::mutex> lock(mutex_);
  // A second call before the next "?action=queries" replaces the first. The bytes are used up only
  // when the script is really served, so a request that gets an error fault instead leaves them in
  // place.
  queriesOverride_ = bytes;
}

size_t TestRelay::WaitingCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<size_t>(
      std::count_if(questions_.begin(), questions_.end(), [](const Question& q) { return !q.answered; }));
}

std::optional<std::string> TestRelay::AnswerFor(const std::string& idq, const std::string& num) const {
  std::lock_guard<std::mutex> lock(mutex_);
  // The key is "7-1" for idq "7" and num "1", and just "7" when num is empty.
  const auto found = answers_.find(num.empty() ? idq : idq + "-" + num);
  if (found == answers_.end()) return std::nullopt;
  return found->second;
}

void TestRelay::SetAnswer(const std::string& idq, const std::string& num, const std::string& bytes) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Looked up at the moment the client posts its question, so it must be set before that; a
  // question already queued is not answered by it. The entry is not used up and serves repeated
  // posts of the same name.
  prepared_[idq + "-" + num] = bytes;
}

std::optional<std::string> TestRelay::File(const std::string& relativePath) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto found = files_.find(relativePath);
  if (found == files_.end()) return std::nullopt;
  return found->second;
}

void TestRelay::PutFile(const std::string& relativePath, const std::string& bytes) {
  std::lock_guard<std::mutex> lock(mutex_);
  files_[relativePath] = bytes;
}

void TestRelay::RemoveFile(const std::string& relativePath) {
  std::lock_guard<std::mutex> lock(mutex_);
  files_.erase(relativePath);
}

void TestRelay::SetSessionState(const std::string& idq, const std::string& state) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto& session : sessions_) {
    if (session.first == idq) {
      // The state is changed in place, so the session keeps its position in the list of
      // "rb-cc.php"; an unknown session goes to the end.
      session.second = state;
      return;
    }
  }
  sessions_.emplace_back(idq, state);
}

void TestRelay::InjectFault(RelayFault fault, int times, const std::string& script, const std::string& action) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Faults wait in order, and a request takes the first one whose script and action fit. A times
  // of 0 or less still gives the fault once, since TakeFault counts down after choosing it.
  faults_.push_back({fault, times, script, action});
}

void TestRelay::ClearFaults() {
  std::lock_guard<std::mutex> lock(mutex_);
  faults_.clear();
}

// Unlike faults, refusals are not counted down. The text is sent only with status 200; another
// status gets a fixed HTML page.
void TestRelay::RefuseAnswer(const std::string& name, int status, const std::string& text) {
  std::lock_guard<std::mutex> lock(mutex_);
  refusals_.push_back({false, name, status, text});
}

void TestRelay::RefuseFetch(const std::string& name, int status, const std::string& text) {
  std::lock_guard<std::mutex> lock(mutex_);
  refusals_.push_back({true, name, status, text});
}

void TestRelay::ClearRefusals() {
  std::lock_guard<std::mutex> lock(mutex_);
  refusals_.clear();
}

bool TestRelay::RestartWithoutState() {
  // Stopping first means that no handler is at work while the lists are emptied. StopListening and
  // Listen lock the mutex themselves, so it is held only for the block between them.
  StopListening();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    questions_.clear();
    queriesOverride_.reset();
    answers_.clear();
    prepared_.clear();
    files_.clear();
    sessions_.clear();
  }
  return Listen();
}

// Called with the mutex held.
const TestRelay::Refusal* TestRelay::RefusalFor(const RecordedRequest& request) const {
  // The first refusal that fits wins. The result points into refusals_, so the caller must copy it
  // before it lets the mutex go.
  for (const Refusal& refusal : refusals_) {
    if (refusal.fetch) {
      // The name is built from the query as "S-N": idq=7 and num=1 match a refusal of "7-1".
      if (request.method == "GET" && request.script == "rb-qa.php" && request.Query("action") == "query" &&
          request.Query("idq") + "-" + request.Query("num") == refusal.name) {
        return &refusal;
      }
      continue;
    }
    const RecordedPart* file = request.method == "POST" && request.multipartRead ? request.DataFile() : nullptr;
    if (file == nullptr) continue;
    const std::string& fileName = file->fileName;
    const std::string folder = request.Field("folder");
    // With "*", a post with a data file to "rb-cr.php" matches whatever the file is called; one to
    // another script must carry an idq or a folder.
    if (refusal.name == "*") {
      // Every post of an answer or of an answer file; the site's own files go on.
      if (request.script == "rb-cr.php" || !request.Field("idq").empty() || !folder.empty()) return &refusal;
      continue;
    }
    // "7-1" matches the file "7-1.a" and "7" matches "7.txt"; an answer file is matched below by
    // its folder and name.
    if (fileName == refusal.name + ".a" || fileName == refusal.name + ".txt") return &refusal;
    if (!folder.empty() && folder + "/" + fileName == refusal.name) return &refusal;
  }
  return nullptr;
}

void TestRelay::SetTrickleMs(int ms) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Read anew before each byte, so a change also reaches a trickling reply already under way.
  trickleMs_ = ms;
}

void TestRelay::SetReplyPadding(uint64_t bytes) {
  std::lock_guard<std::mutex> lock(mutex_);
  padding_ = bytes;
}

void TestRelay::SetHugeReplyBytes(uint64_t bytes) {
  std::lock_guard<std::mutex> lock(mutex_);
  hugeBytes_ = bytes;
}

int TestRelay::FaultsGiven() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return faultsGiven_;
}

void TestRelay::SetSlowReplyMs(int ms) {
  std::lock_guard<std::mutex> lock(mutex_);
  slowMs_ = ms;
}

std::vector<RecordedRequest> TestRelay::Requests() const {
  // The list is returned as a copy, which later requests do not change.
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

std::vector<RecordedRequest> TestRelay::RequestsTo(const std::string& script) const {
  std::vector<RecordedRequest> chosen;
  // Requests() takes the mutex and returns a copy, so the mutex must not be held here, and moving
  // elements out leaves the relay's own record whole.
  for (RecordedRequest& request : Requests()) {
    if (request.script == script) chosen.push_back(std::move(request));
  }
  return chosen;
}

void TestRelay::ClearRequests() {
  std::lock_guard<std::mutex> lock(mutex_);
  requests_.clear();
}

void TestRelay::ForgetAnswered() {
  std::lock_guard<std::mutex> lock(mutex_);
  // Waiting questions and prepared answers stay. The session list is emptied whole, and a session
  // returns to it with its next question or SetSessionState.
  std::erase_if(questions_, [](const Question& question) { return question.answered; });
  answers_.clear();
  files_.clear();
  sessions_.clear();
  requests_.clear();
}

// Called with the mutex held.
void TestRelay::NoteSession(const std::string& idq) {
  for (const auto& session : sessions_) {
    // A known session keeps its state, so a new question does not turn a "delete" back into
    // "active".
    if (session.first == idq) return;
  }
  sessions_.emplace_back(idq, "active");
}

// Called with the mutex held.
TestRelay::Question* TestRelay::FindQuestion(const std::string& idq, const std::string& num) {
  for (Question& question : questions_) {
    // Answered questions are passed over, so the same idq and num can be asked again. The pointer
    // leads into questions_ and must not outlive the lock or an added question.
    if (question.idq == idq && question.num == num && !question.answered) return &question;
  }
  return nullptr;
}

// Called with the mutex held.
std::optional<RelayFault> TestRelay::TakeFault(const RecordedRequest& request) {
  for (auto it = faults_.begin(); it != faults_.end(); ++it) {
    if (!it->script.empty() && it->script != request.script) continue;
    if (!it->action.empty() && it->action != request.Query("action")) continue;
    const RelayFault fault = it->fault;
    // With times 2 the first fitting request leaves 1 and the second brings it to 0 and removes
    // the entry. The fault was copied before that, and the return right after keeps the erased
    // iterator from being used.
    if (--it->times <= 0) faults_.erase(it);
    return fault;
  }
  return std::nullopt;
}

void TestRelay::WaitSlow() {
  std::unique_lock<std::mutex> lock(mutex_);
  // The wait releases the mutex, so other requests are served meanwhile, and StopListening ends it
  // early.
  wake_.wait_for(lock, std::chrono::milliseconds(slowMs_), [this] { return stopping_; });
}

// Runs on the library's threads, perhaps several at once, so shared state is touched only under
// short locks. The request is recorded first, then a fault or refusal is chosen, and only a
// request without an early reply reaches Serve.
void TestRelay::Handle(const httplib::Request& request, httplib::Response& response) {
  RecordedRequest record;
  record.method = request.method;
  record.target = request.target;
  record.path = request.path;
  record.script = LastElement(request.path);
  for (const auto& [name, value] : request.params) record.query.emplace(name, value);
  std::string contentType;
  for (const auto& [name, value] : request.headers) {
    std::string sent = name;
    if (sent.rfind(kMovedPrefix, 0) == 0) {
      // sizeof counts the closing zero of the array, hence the - 1: 14 characters are cut off,
      // which restores the name as the client sent it.
      sent = sent.substr(sizeof(kMovedPrefix) - 1);
      contentType = value;
    }
    // Headers the library adds for its own bookkeeping are not the client's.
    if (SameName(sent, "REMOTE_ADDR") || SameName(sent, "REMOTE_PORT") || SameName(sent, "LOCAL_ADDR") ||
        SameName(sent, "LOCAL_PORT")) {
      continue;
    }
    record.headers.emplace_back(sent, value);
  }
  record.body = request.body;
  static const std::string kMultipart = "multipart/form-data; boundary=";
  // The rest of the value is taken as the boundary just as it stands. With another content type
  // the parts stay empty and multipartRead stays false.
  if (contentType.rfind(kMultipart, 0) == 0) {
    record.multipartRead = ReadMultipart(record.body, contentType.substr(kMultipart.size()), record.parts);
  }

  std::optional<RelayFault> fault;
  std::optional<Refusal> refusal;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Recorded before a fault is chosen, so tests also see the requests that were failed.
    // Recording and choosing share one lock, so parallel requests take faults in the order they
    // are recorded.
    requests_.push_back(record);
    fault = TakeFault(record);
    if (fault) ++faultsGiven_;
    // A fault goes before a refusal. The refusal is copied because the list may change once the
    // lock ends.
    if (const Refusal* found = fault ? nullptr : RefusalFor(record)) refusal = *found;
  }
  if (refusal) {
    response.status = refusal->status;
    response.set_content(refusal->status == 200 ? refusal->text : "<html><body>Refused</body></html>\r\n",
                         refusal->status == 200 ? "text/plain" : "text/html");
    return;
  }
  // The faults that return from here on never reach Serve, so the site does not change: an answer
  // posted into an HTTP 500 is not stored and its question stays waiting.
  if (fault == RelayFault::ParkingPage) {
    response.status = 200;
    response.set_content(
        "<!DOCTYPE html>\r\n<html><head><title>This domain is parked</title></head>\r\n"
        "<body><h1>This domain is parked free of charge</h1>\r\n<p>Coming soon.</p></body></html>\r\n",
        "text/html");
    return;
  }
  if (fault == RelayFault::Http500) {
    response.status = 500;
    response.set_content("<html><body>Internal Server Error</body></html>\r\n", "text/html");
    return;
  }
  if (fault == RelayFault::EmptyReply) {
    response.status = 200;
    response.set_content("", "text/plain");
    return;
  }
  if (fault == RelayFault::OneLineReply) {
    response.status = 200;
    response.set_content("fault", "text/plain");
    return;
  }
  if (fault == RelayFault::Redirect || fault == RelayFault::Found) {
    response.status = fault == RelayFault::Found ? 302 : 301;
    // path has no query, so the parameters of the request are missing from the new address.
    response.set_header("Location", "https://moved.example.org" + request.path);
    response.set_content("<html><body>Moved</body></html>\r\n", "text/html");
    return;
  }
  // The wait comes before Serve and the request is served afterwards in any case: a posted answer
  // is stored late, even if the client has stopped waiting.
  if (fault == RelayFault::SlowReply) WaitSlow();
  if (fault == RelayFault::Dropped) {
    // A length is promised and never kept: the client sees the connection end early.
    response.set_content_provider(100, "text/plain", [](size_t, size_t, httplib::DataSink&) { return false; });
    return;
  }
  if (fault == RelayFault::HugeReply) {
    uint64_t total = 0;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      total = hugeBytes_;
    }
    // Groups of six lines, each a whole question of the login Bob, in pieces of 64 KiB made once.
    auto piece = std::make_shared<std::string>();
    // A group has 33 bytes, so the piece ends after 1986 of them with 65538 bytes, always on a
    // whole group, and repeats join cleanly. The sessions therefore start again at 9000000 with
    // each piece.
    for (uint64_t session = 9000000; piece->size() < 65536; ++session) {
      *piece += "6\r\n" + std::to_string(session) + "\r\nlogin\r\nBob\r\nq\r\nMenu\r\n";
    }
    // The library calls this after Handle has returned, so it holds the total by value and the
    // piece by shared pointer.
    response.set_chunked_content_provider("text/plain", [this, total, piece](size_t offset, httplib::DataSink& sink) {
      // The last piece is cut to the bytes left: a total of 100000 is sent as 65538 and then
      // 34462, which may end inside a group.
      const size_t size = static_cast<size_t>(std::min<uint64_t>(piece->size(), total - offset));
      {
        std::lock_guard<std::mutex> lock(mutex_);
        // Without this check a large reply would go on after a stop and hold up the join.
        if (stopping_) return false;
      }
      if (size > 0 && !sink.write(piece->data(), size)) return false;
      if (offset + size >= total) sink.done();
      return true;
    });
    return;
  }

  std::string reply;
  int status = 200;
  // Serve and the functions it calls lock the mutex themselves, so it must not be held here.
  Serve(record, reply, status);
  response.status = status;
  if (fault == RelayFault::Trickle) {
    auto bytes = std::make_shared<std::string>(std::move(reply));
    response.set_chunked_content_provider("text/plain", [this, bytes](size_t offset, httplib::DataSink& sink) {
      {
        std::unique_lock<std::mutex> lock(mutex_);
        // The wait comes before each byte and once more before the end: 3 bytes at 2000 ms take
        // about 8 seconds.
        if (wake_.wait_for(lock, std::chrono::milliseconds(trickleMs_), [this] { return stopping_; })) return false;
      }
      if (offset >= bytes->size()) {
        sink.done();
        return true;
      }
      return sink.write(bytes->data() + offset, 1);
    });
    return;
  }
  uint64_t padding = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    padding = padding_;
  }
  // The "?action=queries" list is not padded, nor is a reply already as long as the padding.
  if (padding > reply.size() && (record.method == "POST" || record.Query("action") == "query")) {
    // The reply, then lines of "x" up to the padded length, made piece by piece while sent.
    auto head = std::make_shared<std::string>(reply + "\r\n");
    auto piece = std::make_shared<std::string>();
    while (piece->size() < 65536) *piece += std::string(1022, 'x') + "\r\n";
    // The head is two bytes longer than the reply. For a reply of 100 bytes and a padding of 101
    // the length becomes 102, so the promised length covers the whole head.
    const uint64_t total = std::max<uint64_t>(padding, head->size());
    response.set_content_provider(static_cast<size_t>(total), "text/plain",
                                  [this, head, piece](size_t offset, size_t length, httplib::DataSink& sink) {
                                    {
                                      std::lock_guard<std::mutex> lock(mutex_);
                                      if (stopping_) return false;
                                    }
                                    if (offset < head->size()) {
                                      const size_t size = std::min(length, head->size() - offset);
                                      return sink.write(head->data() + offset, size);
                                    }
                                    // The filler is taken from the start of the piece on each
                                    // call, and length limits the last one, so the end may fall
                                    // inside a line.
                                    const size_t size = std::min(length, piece->size());
                                    return sink.write(piece->data(), size);
                                  });
    return;
  }
  response.set_content(reply, "text/plain; charset=utf-8");
}

void TestRelay::Serve(const RecordedRequest& request, std::string& reply, int& status) {
  const std::string folder = "/rdbs/" + RelayId() + "/";
  // Paths outside the relay's own folder get a 404, even if a file of that name was posted.
  if (request.path.rfind(folder, 0) != 0) {
    status = 404;
    reply = "not found";
    return;
  }
  // "/rdbs/TEST-RELAY-01/7/1.ab" leaves "7/1.ab", the form of the keys in files_. The script names
  // are tested first, so a stored file cannot take their place.
  const std::string inside = request.path.substr(folder.size());
  if (inside == "index.php") {
    reply = "<html><body>Relay " + RelayId() + "</body></html>";
  } else if (inside == "rb-qa.php") {
    ServeQa(request, reply);
  } else if (inside == "rb-cr.php") {
    ServeCr(request, reply);
  } else if (inside == "rb-cc.php") {
    ServeCc(reply);
  } else {
    // Only this branch locks here; the script functions lock for themselves, and the mutex cannot
    // be locked twice by one thread.
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = files_.find(inside);
    if (found == files_.end()) {
      status = 404;
      reply = "not found";
    } else {
      reply = found->second;
    }
  }
}

// Called with the mutex held.
std::string TestRelay::QueriesReply() const {
  std::vector<std::string> lines;
  for (const Question& question : questions_) {
    if (question.answered) continue;
    const std::string header = question.num.empty() ? question.idq : question.idq + "-" + question.num;
    if (question.offerAsFetch) {
      // Only the header is offered, in a group of two lines; the client has to ask for the
      // question's own lines with "?action=query".
      lines.insert(lines.end(), {"2", header});
      continue;
    }
    // The count includes itself and the header: question 7-1 with 3 lines is sent as "5", "7-1"
    // and the 3 lines. Listing does not mark it, so it is offered again until answered.
    lines.push_back(std::to_string(question.lines.size() + 2));
    lines.push_back(header);
    lines.insert(lines.end(), question.lines.begin(), question.lines.end());
  }
  return JoinCrLf(lines);
}

void TestRelay::ServeQa(const RecordedRequest& request, std::string& reply) {
  // Held for the whole call, so storing an answer and marking its question are one step for other
  // threads.
  std::lock_guard<std::mutex> lock(mutex_);
  if (request.method == "POST") {
    if (!request.multipartRead || request.Field("action") != "answer" || request.DataFile() == nullptr) {
      reply = "error request";
      return;
    }
    if (!accessKey_.empty() && request.Field("pwd") != accessKey_) {
      // Like a careless site, it names the key it refused: the client must not log it as is.
      reply = "error key access: " + request.Field("pwd");
      return;
    }
    const std::string idq = request.Field("idq");
    const std::string folder = request.Field("folder");
    const RecordedPart& file = *request.DataFile();
    // Each accepted post is kept as a file, under "cr7/a.txt" for folder "cr7" and file "a.txt".
    // Only a file named after the idq, "S.txt", also counts as an answer below.
    files_[folder.empty() ? file.fileName : folder + "/" + file.fileName] = file.content;
    if (!idq.empty() && file.fileName == idq + ".txt") {
      answers_[idq] = file.content;
      // The answer is kept even when no such question is waiting.
      if (Question* question = FindQuestion(idq, "")) question->answered = true;
    }
    reply = "ok";
    return;
  }
  const std::string action = request.Query("action");
  if (action == "check") {
    reply = readiness_;
  } else if (action == "queries") {
    if (queriesOverride_) {
      reply = *queriesOverride_;
      queriesOverride_.reset();
    } else {
      reply = QueriesReply();
    }
  } else if (action == "query") {
    // Fetching does not mark the question as answered, so it can be fetched again. An unknown or
    // answered one gives an empty reply with status 200.
    for (const Question& question : questions_) {
      if (question.idq == request.Query("idq") && question.num == request.Query("num") && !question.answered) {
        reply = JoinCrLf(question.lines);
        break;
      }
    }
  } else if (action == "idqs") {
    std::vector<std::string> ids;
    for (const Question& question : questions_) {
      // A session with several waiting questions is named once, at the place of its first.
      if (!question.answered && std::find(ids.begin(), ids.end(), question.idq) == ids.end()) ids.push_back(question.idq);
    }
    reply = JoinCrLf(ids);
  } else if (action == "ga") {
    const auto found = answers_.find(request.Query("idq") + "-" + request.Query("num"));
    reply = found == answers_.end() ? "WaitingAnswer" : found->second;
  } else {
    reply = "error action";
  }
}

void TestRelay::ServeCr(const RecordedRequest& request, std::string& reply) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (request.method == "GET") {
    if (request.Query("action") != "ga") {
      reply = "error action";
      return;
    }
    const auto found = answers_.find(request.Query("idq") + "-" + request.Query("num"));
    reply = found == answers_.end() ? "WaitingAnswer" : found->second;
    return;
  }
  const RecordedPart* file = request.multipartRead ? request.DataFile() : nullptr;
  if (file == nullptr) {
    reply = "error request";
    return;
  }
  const std::string& fileName = file->fileName;
  const size_t dot = fileName.rfind('.');
  const size_t dash = fileName.find('-');
  // The dash must come before the last dot, or the length taken for num would wrap around. "7-1.a"
  // has its dash at 1 and its dot at 3, which gives idq "7", num "1" and extension ".a".
  if (dot == std::string::npos || dash == std::string::npos || dash > dot) {
    reply = "error file name";
    return;
  }
  const std::string name = fileName.substr(0, dot);
  const std::string idq = fileName.substr(0, dash);
  const std::string num = fileName.substr(dash + 1, dot - dash - 1);
  const std::string extension = fileName.substr(dot);
  if (extension == ".a") {
    // Stored twice, as the client may fetch it either way: under "7-1" for "?action=ga" and as the
    // file "7/1.ab".
    answers_[name] = file->content;
    files_[idq + "/" + num + ".ab"] = file->content;
    if (Question* question = FindQuestion(idq, num)) question->answered = true;
    reply = name;
    return;
  }
  if (extension != ".q") {
    reply = "error file name";
    return;
  }
  // Queued even when an answer is prepared, so back() below is this very question.
  questions_.push_back({idq, num, SplitCrLf(file->content), false, false});
  NoteSession(idq);
  const auto prepared = prepared_.find(name);
  if (prepared == prepared_.end()) {
    reply = "WaitingAnswer";
    return;
  }
  // Marked at once under the same lock, so a prepared question is never offered to the server.
  questions_.back().answered = true;
  answers_[name] = prepared->second;
  if (clientReplyMode_ == ClientReplyMode::Waiting) {
    reply = "WaitingAnswer";
    return;
  }
  if (clientReplyMode_ == ClientReplyMode::Echo) {
    // The client gets only the name and then reads the answer from this file; in the Inline case
    // below the bytes are the reply and no file is made.
    files_[idq + "/" + num + ".ab"] = prepared->second;
    reply = name;
  } else {
    reply = prepared->second;
  }
}

void TestRelay::ServeCc(std::string& reply) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::string> lines;
  for (const auto& [idq, state] : sessions_) lines.insert(lines.end(), {idq, state});
  // Removed only after the lines were collected, so a "delete" appears in this reply and is gone
  // from the next.
  std::erase_if(sessions_, [](const auto& session) { return session.second == "delete"; });
  reply = JoinCrLf(lines);
}

}  // namespace kovra::testing
