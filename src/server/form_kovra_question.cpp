// Running a question on the server: the one operation every transport ends in, the in-process
// entry, the error record of a failed question and the stop on a lost 1C link.
#include <exception>

#include "runtime/date_text.h"
#include "runtime/exception.h"
#include "runtime/message_log.h"
#include "runtime/paths.h"
#include "runtime/text_files.h"
#include "server/form_kovra.h"
#include "users/store_names.h"
#include "web/history_bound.h"
#include "web/history_records.h"
#include "web/web_context.h"

namespace kovra {

namespace {

AStr MessageOf(const std::exception& error) {
  if (const auto* own = dynamic_cast<const Exception*>(&error)) return own->Message();
  return Utf8ToAStr(error.what());
}

}  // namespace

int TFormKovra::RunQuestion(AStrView session) {
  TPhpExchange& relay = *base_->PhpExchange;
  relay.AnswerLines.clear();
  relay.ResultText = u" ";
  int result = 3;
  try {
    relay.ResultText = base_->ProcessQuestion(relay.QuestionLines, relay.AnswerLines, session);
  } catch (const std::exception& error) {
    const AStr message = MessageOf(error);
    WriteErrorRecord(message, session);
    // The client is told plainly; the internal text stays with the server (the log and the
    // error record).
    relay.ResultText = AStr(u"error: ") + kQuestionNotAnsweredText;
    LogMessage(u"Error! the question of session " + AStr(session) + u" was not answered - " +
               QuoteOutsideText(message));
    if (message == kLostLink1C) {
      base_->Connect(0);
      Get<CheckBox>(u"CBConnect").SetChecked(false);
      LogMessage(u"Connection with 1C is lost.");
    } else if (base_->BaseKind == 1) {
      // The next question of a 1C base starts with a fresh context and main module. A base of
      // the program's own kinds keeps its context: making one for a 1C main module would lose it.
      base_->ConnectMainModule();
    }
    result = -1;
  }
  if (Get<CheckBox>(u"CBDebugOnSite").Checked()) {
    const AStr& login = Get<Edit>(u"EditLoginDebugOnSite").Text();
    if (login.empty() || login == relay.GetQueryParameter(u"login")) {
      relay.AnswerLines.push_back(u"debug");
      relay.AnswerLines.push_back(u"1");
    }
  }
  return result;
}

AStr TFormKovra::LocalQuery(const StringList& requestLines, StringList& answerLines, AStrView session) {
  TPhpExchange& relay = *base_->PhpExchange;
  relay.QuestionLines = requestLines;
  RunQuestion(session);
  answerLines = relay.AnswerLines;
  return relay.ResultText;
}

// One entry per failed question in "er-" + day + ".ini" of the login's (or the session's) history
// folder: the moment, the question pairs without the password, "-", the error. Texts are written
// as history records write them, so no value can start a line of its own.
void TFormKovra::WriteErrorRecord(AStrView message, AStrView session) {
  const AStr who = CurrentLogin.empty() ? AStr(session) : CurrentLogin;
  if (!IsSafeStoreName(who)) {
    LogMessage(u"The error record is not written: " + UnsafeNameMessage(who));
    return;
  }
  const AStr now = FormatMomentAs(CurrentMoment(), kFormYMDHMS);
  // Appended as a history record is: the file is never read whole, and the login's history
  // stays within its bound.
  const auto write = [&](Utf8TextWriter& writer) {
    writer.WriteLine(u"[" + now + u"]");
    const StringList& question = base_->PhpExchange->QuestionLines;
    for (size_t i = 0; i + 1 < question.size(); i += 2) {
      const AStr& name = question[i];
      if (name.empty() || name == u"pwd") continue;
      writer.WriteLine(EscapeHistoryText(name) + u"=" + EscapeHistoryText(question[i + 1]));
    }
    writer.WriteLine(u"-");
    writer.WriteLine(u"error=" + EscapeHistoryText(message));
  };
  AppendHistoryRecord(JoinPath(base_->SettingsFolder, u"Logins/" + who + u"/History"),
                      u"er-" + now.substr(0, 10) + u".ini", write,
                      CurrentWebContext != nullptr ? MaxHistoryBytesPerLogin(*CurrentWebContext) : kDefaultHistoryBytes);
}

}  // namespace kovra
