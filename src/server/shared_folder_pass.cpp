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
// name, so a client never reads half an answer.
#include "server/shared_folder_pass.h"

#include <sys/stat.h>

#include <ctime>

#include "datasource/data_base_server.h"
#include "datasource/php_exchange.h"
#include "datasource/question_lines.h"
#include "runtime/file_system.h"
#include "runtime/message_log.h"
#include "runtime/paths.h"
#include "runtime/text_files.h"
#include "server/form_kovra.h"

namespace kovra {

namespace {

// Shared-folder session ids are the Unix time modulo 1000000: at most six digits. Longer ids
// belong to the relay (their answer files go there).
constexpr size_t kSharedSessionDigits = 6;

// The base names of the files of the folder with that extension ("." included), in name order.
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

// True when the client's file is larger than the limit: it is refused by its size, unread.
bool TooLarge(AStrView path, int64_t limit) { return FileSizeOf(path) > limit; }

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

// A file a client wrote, read with byte-order-mark detection and as UTF-8 otherwise.
bool LoadFromClient(EncodedStringList& into, AStrView path) {
  EncodedStringList list;
  list.defaultEncoding = TextEncoding::Utf8;
  const bool loaded = LoadStringsFromFile(list, path);
  into.lines = std::move(list.lines);
  return loaded;
}

}  // namespace

bool IsSharedSessionName(AStrView name) {
  return name.size() <= kSharedSessionDigits && IsSessionIdText(name);
}

int SessionFolderPass(TFormKovra& window, AStrView session) {
  const AStr folder = JoinPath(window.Base()->SharedFolder, session);
  const StringList complete = BaseNames(folder, u".qe");
  const StringList received = BaseNames(folder, u".ar");
  int answered = 0;
  for (const AStr& number : complete) {
    if (!IsSessionIdText(number)) continue;
    const AStr request = JoinPath(folder, number);
    if (Listed(received, number)) {
      DeleteFileIfExists(request + u".ae");
      DeleteFileIfExists(request + u".ab");
      continue;
    }
    if (FileExists(request + u".ae")) continue;
    const AStr questionPath = request + u".qb";
    if (!FileExists(questionPath)) continue;
    window.AnswerLines.lines.clear();
    if (TooLarge(questionPath, kSharedQuestionLimit)) {
      LogMessage(u"Error! the question file is larger than " + IntToAStr(kSharedQuestionLimit) +
                 u" bytes and is not read - " + questionPath);
      window.AnswerLines.lines = {u"a", kQuestionTooLargeText};
    } else if (!LoadFromClient(window.RequestLines, questionPath)) {
      window.AnswerLines.lines = {u"a", kUnreadableQuestionText};
    } else {
      const AStr result = window.LocalQuery(window.RequestLines.lines, window.AnswerLines.lines, session);
      // A question that gave no answer (it could not be unscrambled, or was refused) still gets
      // one the client shows: the reason.
      if (window.AnswerLines.lines.empty()) {
        window.AnswerLines.lines = {u"a", result.empty() ? AStr(kUnreadableQuestionText) : result};
      }
    }
    // The answer first, its marker after it.
    if (SaveForClient(window.AnswerLines.lines, request + u".ab")) {
      window.AnswerLines.lines.clear();
      SaveForClient(window.AnswerLines.lines, request + u".ae");
    }
    ++answered;
  }
  // Answers whose question files are gone (the client took its files away before the receipt
  // was seen) are removed once they are older than the waiting time.
  for (const AStr& number : BaseNames(folder, u".ae")) {
    if (!IsSessionIdText(number) || Listed(complete, number)) continue;
    const AStr request = JoinPath(folder, number);
    if (FileExists(request + u".qe") || AgeSeconds(request + u".ae") < kOrphanAnswerSeconds) continue;
    DeleteFileIfExists(request + u".ab");
    DeleteFileIfExists(request + u".ae");
  }
  return answered;
}

int TFormKovra::SharedFolderPass() {
  TDataBaseServer& base = *base_;
  const AStr folder = base.SharedFolder;
  if (folder.size() <= 3) return 0;
  const StringList answeredLogins = BaseNames(folder, u".ida");
  const StringList logins = BaseNames(folder, u".idq");
  int count = 0;

  for (const AStr& session : answeredLogins) {
    if (!IsSharedSessionName(session)) continue;
    if (DirectoryExists(JoinPath(folder, session)) && Listed(KnownSessions.lines, session)) {
      count += SessionFolderPass(*this, session);
    }
  }

  for (const AStr& session : logins) {
    if (!IsSharedSessionName(session)) continue;
    const AStr answerPath = JoinPath(folder, session + u".ida");
    if (FileExists(answerPath)) continue;
    RequestLines.lines.clear();
    AnswerLines.lines.clear();
    const AStr loginPath = JoinPath(folder, session + u".idq");
    if (TooLarge(loginPath, kSharedLoginLimit)) {
      LogMessage(u"Error! the login file is larger than " + IntToAStr(kSharedLoginLimit) + u" bytes and is not read - " +
                 loginPath);
      AnswerLines.lines = {kQuestionTooLargeText};
      SaveForClient(AnswerLines.lines, answerPath);
      ++count;
      continue;
    }
    LoadFromClient(RequestLines, loginPath);
    if (base.CheckFirstSessionQuery(RequestLines.lines, 0, session)) {
      EnsureDirectory(JoinPath(folder, session));
      if (!Listed(KnownSessions.lines, session)) KnownSessions.lines.push_back(session);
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
  }
  return count;
}

}  // namespace kovra
