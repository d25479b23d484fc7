// The server's passes over the shared folder F, run once per exchange tick. Clients lay their
// login questions as F/S.idq and their questions as F/S/N.qb with the marker F/S/N.qe; the
// server answers a login in F/S.ida (making the folder F/S when the login is accepted) and a
// question in F/S/N.ab with the marker F/S/N.ae written after it, and deletes both when the
// client's receipt F/S/N.ar appears. Only sessions whose login this server accepted since the
// exchange started (the window's known sessions) are served.
//
// File names in the folder are outside input: a session id is one to six digits and a request
// number digits only, so every path built from them stays inside F; other names are passed
// over. The server never deletes the client's files and writes whole files through a temporary
// name, so a client never reads half an answer. The files a client lays are read beneath the
// shared folder on their own descriptor: a link out of the folder, a device or a FIFO is refused
// and logged once, and the server goes on answering.
//
// A known session whose folder is gone has ended: it is forgotten and ends in the served base
// with everything it held. Sessions idle past the answer engine's idle time end at a pass too.
// A session the served base ends, however it ends, leaves the shared folder (its ".ida", its
// ".idq" and its folder), as every start clears the sessions: its client logs in again.
//
// An idle session costs one look at its folder's time: a folder whose time has not changed since
// it was read (and settled a while before that) is not read again, except now and then. A pass
// answers at most a share of each session's questions, so one session's flood keeps the others
// waiting for one share at most.
#include "server/shared_folder_pass.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <optional>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "datasource/data_base_server.h"
#include "datasource/php_exchange.h"
#include "datasource/question_lines.h"
#include "runtime/beneath_files.h"
#include "runtime/exception.h"
#include "runtime/file_system.h"
#include "runtime/message_log.h"
#include "runtime/paths.h"
#include "runtime/text_files.h"
#include "server/form_kovra.h"

namespace kovra {

// The time of a folder when it was last read, and when that was (nanoseconds of the wall clock).
struct FolderStamp {
  int64_t mtimeNs = -1;
  int64_t readNs = 0;
};

struct SharedFolderWatch {
  struct Session {
    FolderStamp stamp;
    bool more = false;       // the last pass left questions for the next one
    int64_t recheckNs = 0;   // an answer waits to be old enough to be removed; 0 when none
  };
  // A session the pass serves: its id, its folder's native name in the shared folder, its notes.
  struct Served {
    const AStr* session;
    std::string native;
    Session* state;
  };
  AStr folder;                        // the shared folder these notes are of
  FolderStamp root;
  StringList answeredLogins, logins;  // base names of the folder's ".ida" and ".idq" files
  std::unordered_set<AStr> known;     // the window's known sessions, as a set
  size_t knownCount = static_cast<size_t>(-1);
  std::unordered_map<AStr, Session> sessions;
  std::vector<Served> served;         // made again when the lists or the known sessions change
  std::set<AStr> refused;             // files refused and logged
};

SharedFolderWatch& WatchOf(TFormKovra& window) {
  if (!window.sharedWatch_) window.sharedWatch_ = std::make_shared<SharedFolderWatch>();
  return *window.sharedWatch_;
}

namespace {

// Shared-folder session ids are the Unix time modulo 1000000: at most six digits. Longer ids
// belong to the relay (their answer files go there).
constexpr size_t kSharedSessionDigits = 6;
// A folder time this close to the moment it was read may still hide a change made in the same
// tick of the file system's clock: the folder is read again until its time is older than this.
constexpr int64_t kSettleNs = int64_t{2} * 1000000000;
// A folder that seems unchanged is read again after this long all the same.
constexpr int64_t kRereadNs = int64_t{300} * 1000000000;
// The refused files remembered (so that each is logged once); forgotten all at once past this.
constexpr size_t kRefusedRemembered = 10000;

int64_t NowNs() {
  timespec now {};
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

int64_t MtimeNs(const struct stat& info) {
  return static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
}

// True when the folder has to be read: its time changed, was still settling when it was last
// read, or it was read long ago. The stamp takes the new time and the moment.
bool FolderChanged(FolderStamp& stamp, const struct stat& info, int64_t now) {
  const int64_t mtime = MtimeNs(info);
  const bool same = mtime == stamp.mtimeNs && stamp.readNs - mtime >= kSettleNs && now - stamp.readNs < kRereadNs;
  if (same) return false;
  stamp.mtimeNs = mtime;
  stamp.readNs = now;
  return true;
}

// The base names of the folder's files with that extension ("." included), in name order.
StringList BaseNames(AStrView folder, AStrView extension) {
  StringList files;
  ListFolderFilesByExtension(folder, extension, files);
  for (AStr& file : files) file.resize(file.size() - extension.size());
  return files;
}

// Seconds since the file was last written; -1 when it cannot be looked at. A link is not followed.
int64_t AgeSeconds(AStrView path) {
  struct stat info {};
  if (lstat(AStrToUtf8(path).c_str(), &info) != 0) return -1;
  return static_cast<int64_t>(std::time(nullptr)) - static_cast<int64_t>(info.st_mtime);
}

bool Listed(const StringList& names, AStrView name) {
  return StringListIndexOf(names, name) >= 0;
}

// A file the client reads: UTF-8 with a byte order mark, CR LF after every line; no line gives a
// marker file.
bool SaveForClient(const StringList& lines, AStrView path) {
  EncodedStringList list;
  list.defaultEncoding = TextEncoding::Utf8;
  list.lines = lines;
  return SaveStringsToFile(list, path);
}

// Logs a refused file of the shared folder, once per file.
void Refuse(SharedFolderWatch& watch, AStrView path, AStrView why) {
  if (watch.refused.size() >= kRefusedRemembered) watch.refused.clear();
  if (!watch.refused.insert(AStr(path)).second) return;
  LogMessage(u"Error! a file of the shared folder is refused - " + AStr(why));
}

// True when the client's marker (a ".qe" or ".ar" file, never read) is a plain file; anything
// else there (a link, a FIFO, a device, a folder) is refused and logged once.
bool PlainMarker(SharedFolderWatch& watch, AStrView path) {
  struct stat info {};
  if (lstat(AStrToUtf8(path).c_str(), &info) != 0) return false;
  if (S_ISREG(info.st_mode)) return true;
  Refuse(watch, path, u"Not a file - " + AStr(path));
  return false;
}

enum class ClientRead { Read, TooLarge, Refused };

// Reads a file a client wrote (relative to the shared folder) beneath the shared folder: a regular
// file of at most limit bytes, decoded with byte-order-mark detection and as UTF-8 otherwise.
// Read also when it does not decode (the lines are empty then).
ClientRead ReadFromClient(SharedFolderWatch& watch, const BeneathRoot& root, AStrView relative, int64_t limit,
                          StringList& lines) {
  lines.clear();
  std::string bytes;
  try {
    bytes = root.ReadBytes(relative, limit);
  } catch (const Exception& refused) {
    if (refused.Message().starts_with(u"The file is too large")) return ClientRead::TooLarge;
    Refuse(watch, JoinPath(root.path(), relative), refused.Message());
    return ClientRead::Refused;
  }
  AStr text;
  AStr error;
  TextEncoding found = TextEncoding::Utf8;
  if (DecodeTextBytes(bytes, TextEncoding::Utf8, text, found, error)) SetStringListText(lines, text);
  return ClientRead::Read;
}

struct SessionPassResult {
  int answered = 0;
  bool more = false;      // questions were left for the next pass
  int64_t recheckNs = 0;  // when an answer whose question is gone becomes old enough; 0 when none
};

SessionPassResult PassSession(TFormKovra& window, SharedFolderWatch& watch, const BeneathRoot& root, AStrView session,
                              int share) {
  SessionPassResult result;
  const AStr folder = JoinPath(window.Base()->SharedFolder, session);
  const StringList complete = BaseNames(folder, u".qe");
  const StringList received = BaseNames(folder, u".ar");
  for (const AStr& number : complete) {
    if (!IsSessionIdText(number)) continue;
    const AStr request = JoinPath(folder, number);
    if (!PlainMarker(watch, request + u".qe")) continue;
    if (Listed(received, number) && PlainMarker(watch, request + u".ar")) {
      DeleteFileIfExists(request + u".ae");
      DeleteFileIfExists(request + u".ab");
      continue;
    }
    if (FileExists(request + u".ae")) continue;
    const AStr questionPath = request + u".qb";
    if (!FileExists(questionPath)) continue;
    if (result.answered >= share) {
      result.more = true;
      break;
    }
    window.AnswerLines.lines.clear();
    switch (ReadFromClient(watch, root, AStr(session) + u"/" + number + u".qb", kSharedQuestionLimit,
                           window.RequestLines.lines)) {
      case ClientRead::TooLarge:
        LogMessage(u"Error! the question file is larger than " + IntToAStr(kSharedQuestionLimit) +
                   u" bytes and is not read - " + questionPath);
        window.AnswerLines.lines = {u"a", kQuestionTooLargeText};
        break;
      case ClientRead::Refused:
        window.AnswerLines.lines = {u"a", kUnreadableQuestionText};
        break;
      case ClientRead::Read:
        if (window.RequestLines.lines.empty()) {
          window.AnswerLines.lines = {u"a", kUnreadableQuestionText};
          break;
        }
        {
          const AStr text = window.LocalQuery(window.RequestLines.lines, window.AnswerLines.lines, session);
          // A question that gave no answer (it could not be unscrambled, or was refused) still gets
          // one the client shows: the reason.
          if (window.AnswerLines.lines.empty()) {
            window.AnswerLines.lines = {u"a", text.empty() ? AStr(kUnreadableQuestionText) : text};
          }
        }
        break;
    }
    // The answer first, its marker after it.
    if (SaveForClient(window.AnswerLines.lines, request + u".ab")) {
      window.AnswerLines.lines.clear();
      SaveForClient(window.AnswerLines.lines, request + u".ae");
    }
    ++result.answered;
  }
  // Answers whose question files are gone (the client took its files away before the receipt
  // was seen) are removed once they are older than the waiting time.
  for (const AStr& number : BaseNames(folder, u".ae")) {
    if (!IsSessionIdText(number) || Listed(complete, number)) continue;
    const AStr request = JoinPath(folder, number);
    if (FileExists(request + u".qe")) continue;
    const int64_t age = AgeSeconds(request + u".ae");
    if (age < kOrphanAnswerSeconds) {
      const int64_t due = NowNs() + (kOrphanAnswerSeconds - std::max<int64_t>(age, 0) + 1) * 1000000000;
      result.recheckNs = result.recheckNs == 0 ? due : std::min(result.recheckNs, due);
      continue;
    }
    DeleteFileIfExists(request + u".ab");
    DeleteFileIfExists(request + u".ae");
  }
  return result;
}

int SessionShare(const TFormKovra& window) { return std::max(1, window.RelaySite.limits.sessionShare); }

// The known sessions of the shared folder whose session folders are gone (the client took its
// files away, or the folder was cleared) have ended: the server no longer knows them, and they
// end in the served base with everything they held.
void EndSessionsWithoutFolders(TFormKovra& window, SharedFolderWatch& watch, AStrView folder) {
  const int rootFd = open(AStrToUtf8(folder).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (rootFd < 0) return;
  std::unordered_set<AStr> gone;
  for (const AStr& session : window.KnownSessions.lines) {
    if (!IsSharedSessionName(session)) continue;
    struct stat info {};
    if (fstatat(rootFd, AStrToUtf8(session).c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT) {
      gone.insert(session);
    }
  }
  close(rootFd);
  if (gone.empty()) return;
  std::vector<AStr> ended;
  std::erase_if(window.KnownSessions.lines, [&](const AStr& session) {
    if (!gone.contains(session)) return false;
    ended.push_back(session);
    return true;
  });
  for (const AStr& session : ended) {
    watch.known.erase(session);
    watch.sessions.erase(session);
  }
  // The sessions served are made again without them.
  watch.knownCount = static_cast<size_t>(-1);
  window.Base()->EndSessions(ended, u"their folders in the shared folder are gone");
}

}  // namespace

bool IsSharedSessionName(AStrView name) {
  return name.size() <= kSharedSessionDigits && IsSessionIdText(name);
}

int SessionFolderPass(TFormKovra& window, AStrView session) {
  const BeneathRoot root(window.Base()->SharedFolder);
  return PassSession(window, WatchOf(window), root, session, SessionShare(window)).answered;
}

int TFormKovra::SharedFolderPass() {
  TDataBaseServer& base = *base_;
  const AStr folder = base.SharedFolder;
  if (folder.size() <= 3) return 0;
  SharedFolderWatch& watch = WatchOf(*this);
  if (watch.folder != folder) {
    *sharedWatch_ = SharedFolderWatch();
    watch.folder = folder;
  }
  const int64_t now = NowNs();
  struct stat info {};
  if (stat(AStrToUtf8(folder).c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return 0;
  // Logins are answered in the pass that finds them, so an unchanged folder has none waiting.
  const bool rootChanged = FolderChanged(watch.root, info, now);
  if (rootChanged) {
    watch.answeredLogins = BaseNames(folder, u".ida");
    watch.logins = BaseNames(folder, u".idq");
    // A session folder taken away changes the folder's time.
    EndSessionsWithoutFolders(*this, watch, folder);
  }
  // Sessions idle past the idle time end even while no question comes.
  base.EndIdleSessions();
  if (watch.knownCount != KnownSessions.lines.size() || rootChanged) {
    if (watch.knownCount != KnownSessions.lines.size()) {
      watch.known = std::unordered_set<AStr>(KnownSessions.lines.begin(), KnownSessions.lines.end());
      watch.knownCount = KnownSessions.lines.size();
    }
    // The sessions served: answered logins of sessions this server opened.
    watch.served.clear();
    for (const AStr& session : watch.answeredLogins) {
      if (!IsSharedSessionName(session) || watch.known.count(session) == 0) continue;
      watch.served.push_back({&session, AStrToUtf8(session), &watch.sessions[session]});
    }
  }
  std::optional<BeneathRoot> root;
  auto opened = [&]() -> const BeneathRoot& {
    if (!root) root.emplace(folder);
    return *root;
  };
  const int share = SessionShare(*this);
  int count = 0;

  // An idle session costs one look at its folder's time, by its name in the shared folder.
  const int rootFd = watch.served.empty() ? -1 : open(AStrToUtf8(folder).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  for (const SharedFolderWatch::Served& served : watch.served) {
    struct stat sessionInfo {};
    if (rootFd < 0 || fstatat(rootFd, served.native.c_str(), &sessionInfo, AT_SYMLINK_NOFOLLOW) != 0) continue;
    const AStr& session = *served.session;
    if (!S_ISDIR(sessionInfo.st_mode)) {
      const AStr sessionFolder = JoinPath(folder, session);
      Refuse(watch, sessionFolder, u"Not a folder - " + sessionFolder);
      continue;
    }
    SharedFolderWatch::Session& state = *served.state;
    const bool due = state.more || (state.recheckNs != 0 && now >= state.recheckNs);
    if (!FolderChanged(state.stamp, sessionInfo, now) && !due) continue;
    const SessionPassResult passed = PassSession(*this, watch, opened(), session, share);
    state.more = passed.more;
    state.recheckNs = passed.recheckNs;
    count += passed.answered;
    if (!base_) break;
  }
  if (rootFd >= 0) close(rootFd);
  if (!base_) return count;

  for (const AStr& session : rootChanged ? watch.logins : StringList()) {
    if (!IsSharedSessionName(session)) continue;
    const AStr answerPath = JoinPath(folder, session + u".ida");
    const AStr loginPath = JoinPath(folder, session + u".idq");
    // A login whose session ended in this pass (its files went with it) is no longer asked.
    if (FileExists(answerPath) || !FileExists(loginPath)) continue;
    RequestLines.lines.clear();
    AnswerLines.lines.clear();
    const ClientRead read = ReadFromClient(watch, opened(), session + u".idq", kSharedLoginLimit, RequestLines.lines);
    if (read == ClientRead::TooLarge) {
      LogMessage(u"Error! the login file is larger than " + IntToAStr(kSharedLoginLimit) + u" bytes and is not read - " +
                 loginPath);
      AnswerLines.lines = {kQuestionTooLargeText};
    } else if (read == ClientRead::Refused) {
      AnswerLines.lines = {kUnreadableQuestionText};
    } else if (base.CheckFirstSessionQuery(RequestLines.lines, 0, session)) {
      EnsureDirectory(JoinPath(folder, session));
      if (watch.known.insert(session).second) {
        KnownSessions.lines.push_back(session);
        watch.knownCount = KnownSessions.lines.size();
      }
      // The first question of the session, scrambled for it: the login's main menu.
      AnswerLines.lines = {u"login", RequestLines.lines[0], u"idq", session, u"q", u"Menu"};
      RequestLines.lines = {u"cryptcrc", AStr()};
      RequestLines.lines[1] = base.EncryptStrings(AnswerLines.lines, RequestLines.lines, session);
      AnswerLines.lines.clear();
      LocalQuery(RequestLines.lines, AnswerLines.lines, session);
    } else {
      // The operator reads why; the client gets the refusal a client is told, as over the relay
      // (the operator's text names the server's key file).
      LogMessage(QuoteOutsideText(base.LogErrorText));
      FlushMessages(1);
      AnswerLines.lines = {base.AnswerErrorText};
    }
    SaveForClient(AnswerLines.lines, answerPath);
    ++count;
    if (!base_) break;
  }
  return count;
}

}  // namespace kovra
