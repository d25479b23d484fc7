// The server's side of the relay site: one pass fetches the waiting questions, opens the
// sessions of login groups, runs every question and posts its answer back; the clearing of old
// connections lets the web answer engine forget the sessions the relay dropped; the check of the
// relay address guards the operator's button.
#include <chrono>
#include <exception>

#include "datasource/question_lines.h"
#include "datasource/relay_replies.h"
#include "runtime/date_text.h"
#include "runtime/exception.h"
#include "runtime/message_log.h"
#include "runtime/text_helpers.h"
#include "server/form_kovra.h"

namespace kovra {

namespace {

AStr NowText() { return FormatMomentAs(CurrentMoment(), kFormYMDHMS); }

int64_t SteadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

AStr MessageOf(const std::exception& error) {
  if (const auto* own = dynamic_cast<const Exception*>(&error)) return own->Message();
  return Utf8ToAStr(error.what());
}

// The lines of a reply text.
StringList LinesOf(AStrView text) {
  StringList lines;
  SetStringListText(lines, text);
  return lines;
}

}  // namespace

int TFormKovra::RelayPass() {
  if (!base_ || base_->Open == 0) return 0;
  TDataBaseServer& base = *base_;
  TPhpExchange& relay = *base.PhpExchange;

  relay.GetQueries();
  if (relay.ResultText.empty()) return 0;
  RelayQuestionList.lines = LinesOf(relay.ResultText);
  const AStr answerAddress = relay.ScriptAddress(u"rb-cr.php");
  int result = 1;
  int64_t lastQuestionMs = 0;
  int64_t answerLineCount = 0;
  int64_t answerLength = 0;

  // The reply is outside input: groups that are not well formed are skipped (and logged) by the
  // reader, so no group is read past its end.
  std::vector<RelayGroup> groups;
  ParseRelayGroups(RelayQuestionList.lines, groups);

  for (const RelayGroup& group : groups) {
    const AStr& idq = group.idq;
    const AStr& num = group.num;
    AStr q;
    CurrentLogin = u"0";
    if (Get<CheckBox>(u"CBDebug2").Checked()) {
      relay.PrevQuestionLines = relay.QuestionLines;
      relay.PrevAnswerLines = relay.AnswerLines;
    }
    relay.QuestionLines.clear();
    bool scrambled = false;
    bool loginFailed = false;

    try {
      switch (group.kind) {
        case RelayGroupKind::Login:
          if (base.CheckFirstSessionQuery(RelayQuestionList.lines, group.firstLine + 2, idq)) {
            if (StringListIndexOf(KnownSessions.lines, idq) < 0) KnownSessions.lines.push_back(idq);
            q = u"q=Menu";
            // The session's first answer is its main menu, asked as a scrambled question of
            // the login.
            AnswerLines.lines = {u"login", group.lines[0], u"idq", idq, u"q", u"Menu"};
            relay.QuestionLines = {u"cryptcrc", AStr()};
            relay.QuestionLines[1] = base.EncryptStrings(AnswerLines.lines, relay.QuestionLines, idq);
            AnswerLines.lines.clear();
          } else {
            LogMessage(base.LogErrorText);
            FlushMessages(1);
            loginFailed = true;
          }
          scrambled = true;
          break;
        case RelayGroupKind::Fetch:
          // Fetched lines are kept for the debug page but not scanned: the group is answered
          // "q=empty".
          if (relay.GetQuery(idq, num) == 1) relay.QuestionLines = LinesOf(relay.ResultText);
          break;
        case RelayGroupKind::Lines:
          relay.QuestionLines = group.lines;
          scrambled = group.scrambled;
          q = group.q;
          CurrentLogin = group.login;
          break;
      }

      if (loginFailed) {
        relay.AnswerLines = {base.AnswerErrorText};
        relay.ResultText = base.AnswerErrorText;
      } else if (!scrambled && q.empty()) {
        // Nothing to run: the answer holds only its header, never the lines of the question
        // answered before.
        relay.AnswerLines.clear();
        relay.ResultText = u"q=empty";
      } else {
        QuestionStart = CurrentMoment();
        const int64_t started = SteadyMs();
        ++QuestionsAnswered;
        base.OwnQuestionMark = 0;
        RunQuestion(idq);
        if (!base_) return result;
        if (scrambled) q = base.LastQuestionKind;
        lastQuestionMs = SteadyMs() - started;
        if (lastQuestionMs > LongestQuestion) LongestQuestion = static_cast<int32_t>(lastQuestionMs);
        if (relay.StatisticsFlag != 0) {
          relay.AddIdqStatistics(idq, relay.GetQueryParameter(u"login"), 0, static_cast<int>(lastQuestionMs));
        }
      }
      if (!scrambled) InsertAnswerHeader(relay.AnswerLines, relay.ResultText);
    } catch (const std::exception& error) {
      // Whatever one group raises, the others are still answered.
      LogMessageDetail(u"Error! relay question " + idq + (num.empty() ? AStr() : u"-" + num), MessageOf(error));
      relay.AnswerLines = {u"answer", u"Error! the question could not be read"};
      relay.ResultText = relay.AnswerLines[1];
    }

    if (Get<CheckBox>(u"CBDebug").Checked()) {
      answerLineCount = static_cast<int64_t>(relay.AnswerLines.size());
      answerLength = static_cast<int64_t>(StringListText(relay.AnswerLines).size());
      LogMessage(u"Question== " + q + u", Answer== " + relay.ResultText + u", Lines in the response== " +
                 IntToAStr(answerLineCount));
    }
    if (Get<CheckBox>(u"CBDebug2").Checked()) CBDebug2Click();

    if (!num.empty()) {
      const AStr name = idq + u"-" + num;
      if (relay.SendDataToCR(name, u".a", answerAddress, relay.AnswerLines, AnswerLines.lines) < 0) {
        LogMessage(u"Error! in SendDataToCR = " + name + u", Answer== " + StringListText(AnswerLines.lines));
      }
    } else {
      relay.AnswerSendData(idq, u"", idq + u".txt", kPostAnswerLines);
    }
    if (Get<CheckBox>(u"CBDebug").Checked()) FlushMessages(0);
    ++result;
  }

  StatusBar& status = Get<StatusBar>(u"StatusBar");
  status.SetPanelText(0, IntToAStr(result) + u" connections");
  status.SetPanelText(1, IntToAStr(QuestionsAnswered) + u" requests");
  status.SetPanelText(2, IntToAStr(LongestQuestion) + u" ms (max)");
  if (lastQuestionMs != 0) status.SetPanelText(3, IntToAStr(lastQuestionMs) + u" ms (latter)");
  if (answerLineCount != 0) {
    status.SetPanelText(4, IntToAStr(answerLineCount) + u" lines (" + IntToAStr(answerLength) + u" byte) in response");
  }
  return result;
}

void TFormKovra::ClearOldConnections(int report) {
  if (!base_) return;
  TDataBaseServer& base = *base_;
  TPhpExchange& relay = *base.PhpExchange;
  if (relay.Status == 0) {
    if (report != 0) LogMessage(u"Start the exchange first...");
    return;
  }
  // A failed fetch leaves the last reply in the result text: only a fresh list is read.
  relay.QuestionLines.clear();
  if (relay.GetTextFromUrl(relay.ScriptAddress(u"rb-cc.php")) == 1) relay.QuestionLines = LinesOf(relay.ResultText);

  int remained = 0;
  int deleted = 0;
  if (!relay.QuestionLines.empty()) {
    std::vector<RelaySessionState> pairs;
    ParseSessionStates(relay.QuestionLines, pairs, remained, deleted);
    if (relay.StatisticsFlag != 0) {
      for (const RelaySessionState& pair : pairs) {
        if (pair.state == u"delete") relay.AddIdqStatistics(pair.idq, u"", 1, 0);
      }
    }
    // The pairs (session id, state) are the question's parameters; the engine deletes the data
    // of the sessions marked "delete". It answers this question only for the program itself, so
    // only pairs naming a session id go in: the list cannot add parameters of its own.
    relay.QuestionLines.clear();
    for (const RelaySessionState& pair : pairs) {
      if (!IsSessionIdText(pair.idq)) continue;
      relay.QuestionLines.push_back(pair.idq);
      relay.QuestionLines.push_back(pair.state);
    }
    relay.QuestionLines.push_back(u"q");
    relay.QuestionLines.push_back(u"ClearSessions");
    const int savedMark = base.OwnQuestionMark;
    base.OwnQuestionMark = 2;
    RunQuestion(u"0");
    if (!base_) return;
    base.OwnQuestionMark = savedMark;
    if (remained != 0) {
      LastActivity = CurrentMoment();
      Get<StatusBar>(u"StatusBar").SetPanelText(5, NowText() + u" (Last activity)");
    }
  }
  if (report == 1 || Get<CheckBox>(u"CBDebug2").Checked()) {
    LogMessage(u"Clearing old connections, deleted== " + IntToAStr(deleted) + u", remained== " + IntToAStr(remained));
  }
  if (relay.StatisticsFlag != 0) relay.SaveIdqStatistics(SettingsPath);
}

void TFormKovra::ButtonClearOldConnnectClick() {
  if (!base_) return;
  if (CheckConnectionAddress(base_->PhpExchange->RelayAddress) == 0) return;
  ClearOldConnections(1);
  FlushMessages(1);
}

int TFormKovra::CheckConnectionAddress(AStrView address) {
  Label& error = Get<Label>(u"LabelPhpError");
  if (address.find(u"/rdbs") != AStrView::npos && address.substr(0, 4) == u"http" &&
      address.find(u"-XXX-") == AStrView::npos) {
    error.SetCaption(u"");
    return 1;
  }
  error.SetCaption(u"Connection address is not set correctly!");
  return 0;
}

}  // namespace kovra
