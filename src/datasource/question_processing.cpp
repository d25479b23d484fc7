// The server's question processing: question lines into question parameters, the login tests,
// the answer engine, answer parameters into answer lines, and the operations built on it
// (internal questions, the ini answers on the relay site, answer files, the context's messages
// and errors in the message log, and the clearing of shared-folder sessions).
#include <exception>

#include "datasource/data_base_server.h"
#include "datasource/login_question.h"
#include "datasource/question_lines.h"
#include "datasource/scrambling.h"
#include "runtime/builtins_dates.h"
#include "runtime/builtins_strings.h"
#include "runtime/date_text.h"
#include "runtime/exception.h"
#include "runtime/file_system.h"
#include "runtime/message_log.h"
#include "runtime/paths.h"
#include "runtime/text_helpers.h"
#include "runtime/unique_strings.h"
#include "users/accessible_objects.h"
#include "web/answer_driver.h"
#include "web/dispatcher.h"
#include "web/session_tab_store.h"
#include "web/web_context.h"

namespace kovra {

namespace {

// The name of the delete list of answer files posted to the relay site.
constexpr char16_t kDeleteListName[] = u"delfiles.ini";

// Marks the question being run as the program's own for its duration and puts back what was
// there before, also when the question raises. With a scrambling flag it also lends the question
// that setting and restores the served base's own.
class OwnQuestionScope {
 public:
  explicit OwnQuestionScope(TDataBaseServer& base)
      : base_(base), savedMark_(base.OwnQuestionMark), savedCompressed_(base.QuestionCompressed) {
    base_.OwnQuestionMark = 2;
  }
  OwnQuestionScope(TDataBaseServer& base, int scrambled) : OwnQuestionScope(base) {
    restoreCompressed_ = true;
    base_.QuestionCompressed = scrambled != 0 ? 1 : 0;
  }
  ~OwnQuestionScope() {
    base_.OwnQuestionMark = savedMark_;
    if (restoreCompressed_) base_.QuestionCompressed = savedCompressed_;
  }
  OwnQuestionScope(const OwnQuestionScope&) = delete;
  OwnQuestionScope& operator=(const OwnQuestionScope&) = delete;

 private:
  TDataBaseServer& base_;
  int savedMark_;
  int savedCompressed_;
  bool restoreCompressed_ = false;
};

// The message of whatever a question raised.
AStr MessageOf(const std::exception& error) {
  if (const auto* own = dynamic_cast<const Exception*>(&error)) return own->Message();
  return Utf8ToAStr(error.what());
}

// True for a pair a question may not carry itself: the session of a question is the one its
// transport names, so a posted "idq" cannot put the question into another session.
bool TransportsPair(AStrView name, AStrView sessionId) { return name == u"idq" && !sessionId.empty(); }

// The pairs of a decoded scrambled question: a pair without a name, the question's own "login"
// (the session's login is added by the caller) and its own session id are left out; "<CRLF>" in
// a value is a line break.
void AppendDecodedPairs(ValueList* parameters, const StringList& lines, AStrView sessionId) {
  const auto count = static_cast<int64_t>(lines.size());
  for (int64_t k = 0; 2 * k < count; ++k) {
    const AStr& name = StringListGet(lines, 2 * k);
    const AStr& value = StringListGet(lines, 2 * k + 1);
    if (name.empty() || name == u"login" || TransportsPair(name, sessionId)) continue;
    parameters->Add(UnescapeLineBreaks(value), name);
  }
}

// Removes a session of the shared folder: the answer to its login (".ida"), the client's login
// question (".idq") and the session's folder with all it holds. Failures are passed over.
void RemoveSharedSession(AStrView folder, const AStr& id) {
  DeleteFileIfExists(JoinPath(folder, id + u".ida"));
  DeleteFileIfExists(JoinPath(folder, id + u".idq"));
  DeletePathQuietly(JoinPath(folder, id));
}

// The answer parameters with a value, each as a name line and a value line, every line break
// inside them written "<CRLF>".
void AppendAnswerPairs(const ValueList* answer, StringList& lines) {
  for (int64_t i = 0; i < answer->Count(); ++i) {
    const AStr& value = answer->values[static_cast<size_t>(i)];
    if (value.empty()) continue;
    lines.push_back(EscapeLineText(answer->presentations[static_cast<size_t>(i)]));
    lines.push_back(EscapeLineText(value));
  }
}

}  // namespace

// ---- One question ----

AStr TDataBaseServer::CheckQuestionLogin(const TWebContext& context, AStrView login,
                                         bool scrambled) {
  if (login.empty()) return kLoginEmpty;
  const ValueTreeRow* row = FindLoginRow(context.TableLogins, login);
  if (row == nullptr) return kLoginNotFound;
  if (!IsLoginFlagSet(row, u"Includ")) return kLoginDisabled;
  QuestionCompressed = IsLoginFlagSet(row, u"Deflate") ? 1 : 0;
  if (!scrambled && QuestionCompressed == 1) return kCompressionRequired;
  if (scrambled && QuestionCompressed == 0) return kCompressionNotRequired;
  return AStr();
}

AStr TDataBaseServer::ProcessQuestion(StringList& questionLines, StringList& answerLines,
                                      AStrView sessionId) {
  answerLines.clear();
  TWebContext* context = CurrentWebContext;
  if (context == nullptr || Open != 1) return kBaseNotOpen;
  // A session id chooses where answer files go and gives the login of a scrambled question; one
  // that is not a number is refused before it is used for anything.
  if (!sessionId.empty() && !IsSessionIdText(sessionId)) return kSessionIdRefused;

  context->Question.clear();
  context->ThisAdministrator = OwnQuestionMark;
  ValueList* parameters = context->QuestionParameters;
  parameters->Clear();
  parameters->Add(sessionId, u"idq");
  WorkLines.lines.clear();

  AStr login;
  bool needsScrambling = false;
  bool menuCry = false;
  bool decoded = false;
  const auto count = static_cast<int64_t>(questionLines.size());
  if (count >= 2) {
    for (int64_t k = 0; 2 * k < count; ++k) {
      const AStr name = StringListGet(questionLines, 2 * k);
      const AStr raw = StringListGet(questionLines, 2 * k + 1);
      if (name == kScrambledMarker) {
        if (!DecryptStrings(questionLines, WorkLines.lines, sessionId, raw)) {
          answerLines = {u"a", kDecryptFailed};
          return kDecryptFailed;
        }
        AppendDecodedPairs(parameters, WorkLines.lines, sessionId);
        const auto known = SessionLogins.find(AStr(sessionId));
        login = known == SessionLogins.end() ? AStr() : known->second;
        parameters->Add(login, u"login");
        QuestionCompressed = 1;
        context->ThisAdministrator = 3;
        needsScrambling = true;
        decoded = true;
        break;
      }
      if (name.empty() || TransportsPair(name, sessionId)) continue;
      AStr value = UnescapeQuestionValue(raw);
      if (name == u"login") login = value;
      if (name == u"q") {
        if (value == u"MenuCry") {
          value = u"Menu";
          menuCry = true;
        }
        context->Question = value;
      }
      parameters->Add(value, name);
    }
    if (!decoded) needsScrambling = menuCry;
  }
  WorkLines.lines.clear();

  if (context->ThisAdministrator != 2) {
    const AStr refusal = CheckQuestionLogin(*context, login, needsScrambling);
    if (!refusal.empty()) return refusal;
  }

  AnswerQuestion(*context);
  AStr result = context->AnswerText;
  LastQuestionKind = context->Question;

  if (QuestionCompressed == 1 && context->Question == u"Menu") {
    result += u", Session=" + AStr(sessionId);
  }
  const bool scrambleAnswer = needsScrambling && !menuCry;
  AppendAnswerPairs(context->AnswerParameters, scrambleAnswer ? WorkLines.lines : answerLines);
  if (needsScrambling) {
    answerLines.push_back(kScrambledMarker);
    const size_t checksumLine = answerLines.size();
    answerLines.push_back(AStr());
    answerLines[checksumLine] = EncryptStrings(WorkLines.lines, answerLines, sessionId);
  }
  WorkLines.lines.clear();

  if (sessionId.size() >= 2) TransferAnswerFiles(AnswerFileRoad(sessionId));
  return result;
}

AStr TDataBaseServer::RunInProcessQuestion(StringList& questionLines, StringList& answerLines,
                                           AStrView sessionId, int scrambled) {
  answerLines.clear();
  if (Open != 1) return kBaseNotOpen;
  OwnQuestionScope scope(*this, scrambled);
  return ProcessQuestion(questionLines, answerLines, sessionId);
}

// ---- Questions of the program itself ----

void TDataBaseServer::RunInternalQuestion(int validation, AStrView query) {
  StringList& question = InternalQuestionLines.lines;
  StringList& answer = InternalAnswerLines.lines;
  question = {u"login", u"Administrator"};
  answer.clear();
  for (const AStr& part : SplitAtChars(query, u"&", true)) {
    AStr value;
    const AStr name = SplitNameValue(part, value);
    question.push_back(name);
    question.push_back(value);
  }
  AStr result;
  {
    OwnQuestionScope scope(*this);
    try {
      result = ProcessQuestion(question, answer, u"");
    } catch (const std::exception& error) {
      result = MessageOf(error);
    }
  }
  CopyErrorsToLog();
  CopyMessagesToLog();
  if (validation != 0) {
    LogMessage(u"*******************");
    LogMessage(u"Validation Query - " + AStr(query));
    LogMessage(u"Validation Anwswer - " + result);
    for (const AStr& line : answer) LogAppendRaw(line);
  } else {
    LogMessage(u"Answer - " + result);
  }
}

int TDataBaseServer::UpdateIniFileOnSite(AStrView fileName, AStrView baseTypeText) {
  TPhpExchange& relay = *PhpExchange;
  if (Open != 1 || relay.Status != 1) {
    LogMessage(u"To update the ini files, you need to start the exchange.");
    return 0;
  }
  relay.QuestionLines = {u"q", AStr(fileName)};
  relay.AnswerLines.clear();
  {
    OwnQuestionScope scope(*this);
    try {
      relay.ResultText = ProcessQuestion(relay.QuestionLines, relay.AnswerLines, u"");
    } catch (const std::exception& error) {
      LogMessage(u"error ole when updating a file " + AStr(fileName) + u": " + MessageOf(error));
      relay.AnswerLines.clear();
    }
  }
  if (relay.AnswerLines.empty()) {
    if (fileName == u"logins.ini") return 1;  // no login to offer is a valid list
    LogMessage(u"The file on the site is empty - " + AStr(fileName));
    return 0;
  }
  if (fileName == u"infobase.ini") {
    relay.AnswerLines.insert(relay.AnswerLines.begin(), {u"typedb", AStr(baseTypeText)});
  }
  const int code = relay.AnswerSendData(u"", u"", fileName, kPostAnswerLines);
  if (code == 1) return StrStartsWith(relay.PostReplyText, u"error key access") ? 0 : 1;
  LogMessage(u"Error when updating a file on the site - " + AStr(fileName));
  LogMessage(u"Error code: - " + IntToAStr(code));
  return code;
}

// ---- Answer files, messages and sessions ----

AStr TDataBaseServer::SendAnswerFile(AStrView localPath, AStrView siteName, int mode) {
  const size_t slash = siteName.find(u'/');
  if (slash == AStrView::npos) return u"No folder in the file's name - " + AStr(siteName);
  const AStr folder(siteName.substr(0, slash));
  const AStr fileName(siteName.substr(slash + 1));
  if (mode == 1) return CopyFileToPublicDir(localPath, fileName, folder) ? AStr() : LastFileError;
  // The answer engine already put "cr" before the name of a scrambling login's file, and
  // SendFileToSite puts it before the folder of every scrambled file: once is where the client
  // fetches it (its address, "/cr" and the name the answer gives).
  const bool prefixed = QuestionCompressed == 1 && StrStartsWith(folder, u"cr");
  const int code = SendFileToSite(localPath, fileName, prefixed ? AStr(folder.substr(2)) : folder);
  if (code == 1) {
    // A post held for the relay link knows its file: should the relay never take it, the link
    // forgets the copy.
    if (PhpExchange->DeferredPosts != nullptr && !PhpExchange->DeferredPosts->empty()) {
      PhpExchange->DeferredPosts->back().answerFile = AStr(siteName);
    }
    return AStr();
  }
  if (LastFileError.empty()) return u"Error sending file to site - " + AStr(siteName);
  // A file gone since its page listed it: the reason names it inside its library, and the log,
  // which the post's own line does not reach then, keeps the whole path.
  if (!FileExists(localPath)) LogMessageDetail(u"Error sending file to site - " + AStr(localPath), LastFileError);
  return LastFileError;
}

void TDataBaseServer::TransferAnswerFiles(int mode) {
  TWebContext* context = CurrentWebContext;
  if (context == nullptr) return;
  const ValueList* files = context->AnswerFiles;
  if (files->Count() == 0) return;
  if (SharedFolder.size() <= 3 && PhpExchange->Status != 1) return;

  StringList& deleted = WorkLines.lines;
  deleted.clear();
  for (int64_t i = 0; i < files->Count(); ++i) {
    const AStr& name = files->presentations[static_cast<size_t>(i)];
    const AStr& path = files->values[static_cast<size_t>(i)];
    if (StrStartsWith(name, u"file:")) continue;
    if (path.empty()) {
      deleted.push_back(name);
      continue;
    }
    if (!FileExists(path)) continue;  // gone meanwhile: skipped without a word
    // Recorded as on the site only once its copy went (a post to the relay: once it is held with
    // the question's answer, which the relay link forgets again should the relay never take it).
    SendRecordedAnswerFile(*this, *context, path, name, mode, false);
  }
  if (!deleted.empty()) {
    if (mode == 1) {
      // Files are never deleted from the shared folder.
      for (const AStr& name : deleted) {
        LogMessage(u"not done DelFilesOnPublicDir=" + JoinPath(SharedFolder, name));
      }
    } else {
      PhpExchange->SecondAnswerLines = deleted;
      PhpExchange->AnswerSendData(u"", u"", kDeleteListName, kPostSecondAnswer);
    }
  }
  deleted.clear();
}

void TDataBaseServer::CopyMessagesToLog() {
  const TWebContext* context = CurrentWebContext;
  if (context == nullptr || context->MessagesTable == nullptr) return;
  const ValueTable* messages = context->MessagesTable;
  if (messages->RowCount() == 0) return;
  int64_t previous = PartsToSeconds(LastLogMoment);
  for (int64_t i = 0; i < messages->RowCount(); ++i) {
    const ValueTreeRow* row = (*messages->rows)[static_cast<size_t>(i)];
    const Type64 moment = CellValue(row, names::Moment);
    const int64_t seconds = IsMomentValue(moment) ? MomentSeconds(moment) : previous;
    AStr line = FormatMomentAs(MomentValue(seconds), kFormYMDHMS);
    if (seconds > previous) line += u" (" + DurationPresentation(seconds - previous) + u")";
    line += u" - " + TrimAll(CellText(row, names::Message));
    LogAppendRaw(line);
    previous = seconds;
  }
  LastLogMoment = SecondsToParts(previous);
}

void TDataBaseServer::CopyErrorsToLog() {
  const TWebContext* context = CurrentWebContext;
  if (context == nullptr || context->ErrorsTable == nullptr) return;
  const ValueTable* errors = context->ErrorsTable;
  for (int64_t i = 0; i < errors->RowCount(); ++i) {
    LogMessage(CellText((*errors->rows)[static_cast<size_t>(i)], names::Error));
  }
}

int TDataBaseServer::ClearSessionFiles() {
  StringList files;
  if (!SharedFolder.empty()) ListFolderFilesByExtension(SharedFolder, u".ida", files);
  std::vector<std::pair<AStr, AStr>> sessions;  // (file name, session id)
  int64_t foreign = 0;
  for (const AStr& file : files) {
    const AStr id = file.substr(0, file.size() - 4);
    if (IsSessionIdText(id)) {
      sessions.emplace_back(file, id);
    } else {
      ++foreign;
    }
  }
  LogMessage(u"Clearing sessions in a directory " + SharedFolder + u" - " +
             IntToAStr(static_cast<int64_t>(sessions.size())));
  if (foreign > 0) {
    LogMessage(u"Files left in place, their names are no session ids - " + IntToAStr(foreign));
  }
  std::vector<AStr> ids;
  for (const auto& [file, id] : sessions) {
    RemoveSharedSession(SharedFolder, id);
    ids.push_back(id);
  }
  // A session whose folder is gone has ended: its rows go too, in every login's table (loaded
  // for it when no question has loaded it yet), so that a client drawing one of these ids later
  // opens a session of its own instead of finding what another left.
  if (!ids.empty() && Open == 1 && CurrentWebContext != nullptr) {
    TWebContext& context = *CurrentWebContext;
    for (int64_t i = 0; context.TableLogins != nullptr && i < context.TableLogins->RowCount(); ++i) {
      const AStr login = CellText((*context.TableLogins->rows)[static_cast<size_t>(i)], names::Description);
      if (!login.empty()) GetLoginSessionsTable(context, login);
    }
  }
  EndSessions(ids, u"the shared folder's sessions were cleared");
  return static_cast<int>(sessions.size());
}

void TDataBaseServer::RemoveEndedSharedSessions(const std::vector<AStr>& sessionIds) {
  if (SharedFolder.size() <= 3) return;
  for (const AStr& id : sessionIds) {
    // A session of the shared folder is one whose login the folder holds an answer to; the
    // relay's sessions and the client of this process have none there.
    if (!IsSessionIdText(id) || AnswerFileRoad(id) != 1) continue;
    if (!FileExists(JoinPath(SharedFolder, id + u".ida"))) continue;
    RemoveSharedSession(SharedFolder, id);
  }
}

}  // namespace kovra
