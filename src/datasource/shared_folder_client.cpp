// The client's road through a shared folder F that the server watches. With S the session id
// and N a request number:
//   F/S.idq  the login question (request 1), written by the client
//   F/S.ida  the server's answer to it; F/S the session's folder, made by the server on success
//   F/S/N.qb the question, then F/S/N.qe (no line) when it is complete
//   F/S/N.ab the answer, then F/S/N.ae (no line) when it is complete; F/S/N.ar the read receipt
// The content file is always written before its marker, and read only after the marker is seen.
// Whole files are written through a temporary name, so the server never reads half a question.
// A session whose S.ida or folder the server took away has ended: the client logs in again in a
// new session (data_base_client.cpp).
//
// Two clients may start in the same second and so draw the same session id. The login question
// is therefore laid down only under a name no one holds: S.idq is made by linking a finished
// temporary file to it, which fails when another client's S.idq is there, and a session whose
// S.ida or folder already exists is never taken. A client that loses the name draws the next
// free session id.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "datasource/data_base_client.h"
#include "datasource/data_base_server.h"
#include "datasource/scrambling.h"
#include "runtime/file_system.h"
#include "runtime/paths.h"
#include "runtime/str_to_number.h"
#include "runtime/text_files.h"

namespace kovra {

namespace {

// Waits of a question: this many pauses of this many milliseconds (three seconds in all).
constexpr int kWaitRounds = 6;
constexpr int kWaitPauseMs = 500;
// Session ids tried before the clock's one is taken regardless.
constexpr int kSessionTries = 1000;
// Ids below this have one digit, and a one-digit session sends no answer files ("1" is also
// the id of the client inside the server's process).
constexpr int64_t kLeastSharedSession = 10;

// The bytes of question lines as the shared folder holds them: UTF-8 with its byte order mark
// for a scrambled base, code page 1251 without one for a plain base; CR LF after every line.
std::string QuestionFileBytes(const StringList& lines, bool scrambled) {
  AStr text;
  for (const AStr& line : lines) text += line + u"\r\n";
  return EncodeTextBytes(text, scrambled ? TextEncoding::Utf8 : TextEncoding::Cp1251, scrambled);
}

bool WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

// Makes the file with the bytes only when no file of that name exists. True when this call made
// it. The bytes go to a temporary file first, which is then linked to the name: the link fails
// when the name is taken, and the file appears whole. Where links are not possible the file is
// created exclusively and written in place.
bool CreateExclusive(AStrView path, const std::string& bytes) {
  const std::string target = PathToNative(path);
  std::string temp = target + ".claim-XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd >= 0) {
    const bool written = WriteAll(fd, bytes);
    ::close(fd);
    int linked = -1;
    int error = 0;
    if (written) {
      linked = ::link(temp.c_str(), target.c_str());
      error = errno;
    }
    ::unlink(temp.c_str());
    if (linked == 0) return true;
    if (!written || error == EEXIST) return false;
  }
  const int direct = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (direct < 0) return false;
  const bool written = WriteAll(direct, bytes);
  ::close(direct);
  return written;
}

// Saves the lines (a scrambled base's as UTF-8 with a byte order mark, a plain base's in code
// page 1251) as the whole file; an empty list gives a marker file.
bool SaveQuestionFile(const StringList& lines, AStrView path, bool scrambled) {
  EncodedStringList list;
  list.defaultEncoding = scrambled ? TextEncoding::Utf8 : TextEncoding::Cp1251;
  list.lines = lines;
  return SaveStringsToFile(list, path);
}

bool SaveMarkerFile(AStrView path) {
  EncodedStringList list;
  list.defaultEncoding = TextEncoding::Utf8;
  return SaveStringsToFile(list, path);
}

}  // namespace

AStr TDataBaseClient::FreeSharedSessionId(int64_t start) const {
  const AStr folder = NormalizeSeparators(Address);
  int64_t id = start;
  for (int tries = 0; tries < kSessionTries; ++tries) {
    if (id < kLeastSharedSession) id = kLeastSharedSession;
    const AStr s = IntToAStr(id);
    if (!FileExists(JoinPath(folder, s + u".idq")) && !FileExists(JoinPath(folder, s + u".ida")) &&
        !DirectoryExists(JoinPath(folder, s))) {
      return s;
    }
    id = (id + 1) % kSharedSessionModulus;
  }
  return IntToAStr(start < kLeastSharedSession ? kLeastSharedSession : start);
}

bool TDataBaseClient::ClaimLoginFile(const StringList& lines) {
  const AStr folder = NormalizeSeparators(Address);
  if (FileExists(JoinPath(folder, SessionId + u".ida")) || DirectoryExists(JoinPath(folder, SessionId))) {
    return false;
  }
  return CreateExclusive(JoinPath(folder, SessionId + u".idq"), QuestionFileBytes(lines, Scrambled != 0));
}

bool TDataBaseClient::SharedSessionGone() const {
  const AStr folder = NormalizeSeparators(Address);
  return !DirectoryExists(JoinPath(folder, SessionId)) || !FileExists(JoinPath(folder, SessionId + u".ida"));
}

void TDataBaseClient::DeleteOldRequestFiles() {
  StringList& pending = PendingRequests.lines;
  if (pending.empty()) return;
  const AStr session = JoinPath(NormalizeSeparators(Address), SessionId);
  if (!DirectoryExists(session)) return;
  // A request whose answer marker is still there has not had its receipt seen by the server:
  // its files stay until the server has dropped its answer, which it does only while the
  // question's marker and the receipt are both there.
  StringList waiting;
  for (const AStr& number : pending) {
    const AStr request = JoinPath(session, number);
    if (FileExists(request + u".ae")) {
      waiting.push_back(number);
      continue;
    }
    for (const char16_t* extension : {u".qe", u".qb", u".ar"}) DeleteFileIfExists(request + extension);
  }
  pending = std::move(waiting);
}

bool TDataBaseClient::WaitForMarker(TClientTab& tab, AStrView marker) {
  if (tab.Waiting == 0) {
    for (int round = 0; round < kWaitRounds; ++round) {
      Sleep(kWaitPauseMs);
      if (FileExists(marker)) return true;
    }
  } else if (FileExists(marker)) {
    return true;
  }
  tab.Waiting = 1;
  ReportWaiting(tab);
  return false;
}

void TDataBaseClient::ProcessQueryPublicDir(TClientTab& tab, const StringList& questionLines) {
  const AStr folder = NormalizeSeparators(Address);
  StringList& answer = AnswerLines.lines;

  if (tab.RequestNumber <= 1) {
    // A login the server answered and took away again before it was read (it ended the session
    // at once) is laid down again.
    if (loginFileOwned_ && !FileExists(JoinPath(folder, SessionId + u".ida")) &&
        !FileExists(JoinPath(folder, SessionId + u".idq"))) {
      loginFileOwned_ = false;
    }
    // The login: S.idq is laid down once, under a session id no other client holds.
    if (!loginFileOwned_) {
      const bool loginQuestion = &questionLines == &LoginQuestionLines.lines;
      for (int tries = 0; tries < kSessionTries && !loginFileOwned_; ++tries) {
        if (ClaimLoginFile(loginQuestion ? LoginQuestionLines.lines : questionLines)) {
          loginFileOwned_ = true;
          break;
        }
        // Taken by another client: the next free id, and the login question made for it.
        SessionId = FreeSharedSessionId((StrToNumber(SessionId) + 1) % kSharedSessionModulus);
        if (loginQuestion) BuildLoginQuestion();
      }
      if (!loginFileOwned_) return;
    }
    const AStr ida = JoinPath(folder, SessionId + u".ida");
    if (!WaitForMarker(tab, ida)) return;
    EncodedStringList read;
    read.defaultEncoding = TextEncoding::Utf8;
    LoadStringsFromFile(read, ida);
    answer = read.lines;
    DeleteFileIfExists(JoinPath(folder, SessionId + u".idq"));
    tab.Waiting = 0;
    return;
  }

  const AStr session = JoinPath(folder, SessionId);
  if (!DirectoryExists(session)) {
    tab.Waiting = 0;
    answer = {kSessionTerminated};
    return;
  }
  const AStr number = IntToAStr(tab.RequestNumber);
  const AStr base = JoinPath(session, number);
  if (!FileExists(base + u".ar") && tab.Waiting == 0 && !FileExists(base + u".qe")) {
    if (SaveQuestionFile(questionLines, base + u".qb", Scrambled != 0)) SaveMarkerFile(base + u".qe");
  }
  if (!WaitForMarker(tab, base + u".ae")) return;
  tab.Waiting = 0;
  EncodedStringList read;
  read.defaultEncoding = TextEncoding::Utf8;
  LoadStringsFromFile(read, base + u".ab");
  answer = read.lines;
  SaveMarkerFile(base + u".ar");
  PendingRequests.lines.push_back(number);
}

}  // namespace kovra
