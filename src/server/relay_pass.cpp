// The server's side of the relay site. The requests go through the relay worker, off the window
// thread: a tick submits the next job (the check of a relay that is down, after its pause; the
// list of waiting questions; the list of sessions), and the window takes the job's result when
// the worker is done: it opens the sessions of login groups, runs every question and hands the
// answers (with the files the questions sent) to the worker as the next job. A relay that is
// slow, huge or down delays nothing else: the shared folder and the window are served meanwhile.
// The clearing of old connections lets the web answer engine forget the sessions the relay
// dropped; the check of the relay address guards the operator's button.
#include <algorithm>
#include <chrono>
#include <exception>
#include <unordered_set>

#include "datasource/question_lines.h"
#include "datasource/relay_replies.h"
#include "runtime/builtins_strings.h"
#include "runtime/date_text.h"
#include "runtime/exception.h"
#include "runtime/message_log.h"
#include "runtime/text_helpers.h"
#include "server/form_kovra.h"
#include "server/shared_folder_pass.h"

namespace kovra {

namespace {

// What the window does with the reply of a request (RelayRequest::purpose). The posts of
// AnswerSendData carry their kind (0, 1, 3).
constexpr int kPurposeCrAnswer = 100;  // an answer S-N.a posted to "rb-cr.php"

// The jobs of the relay link (RelayJob::kind).
enum RelayJobKind : int { kJobCheck = 1, kJobPublish, kJobQueries, kJobAnswers, kJobSessions };

// The pauses before a kind of request that failed is made again: the first, and the longest the
// doubling reaches.
constexpr int64_t kFirstPauseMs = 1000;
constexpr int64_t kLongestPauseMs = 60000;

AStr NowText() { return FormatMomentAs(CurrentMoment(), kFormYMDHMS); }

int64_t SteadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

AStr MessageOf(const std::exception& error) {
  if (const auto* own = dynamic_cast<const Exception*>(&error)) return own->Message();
  return Utf8ToAStr(error.what());
}

AStr FailureOf(const RelayReply& reply) { return Utf8ToAStr(HttpFailureText(reply.result)); }

bool Done(const RelayReply& reply) { return reply.made && reply.result.code == kTransportDone; }

// A post's reply carries a status: only its start is read, however long the relay makes it.
void LimitStatusReply(RelayRequest& post) {
  post.maxReply = std::min(post.maxReply, kPostStatusReplyCap);
  post.replyPrefixOnly = true;
}

// Gives back the memory of a reply's bytes.
void Release(std::string& bytes) { std::string().swap(bytes); }

}  // namespace

void TFormKovra::RelayFailures::Failed(AStrView line, AStrView why) {
  if (count++ == 0 || why != reason) LogMessage(AStr(line));
  reason = AStr(why);
  // Requests of a kind are made only when its pause is over: failures that come while it runs
  // belong to the same attempt (the posts of one pass) and lengthen it once.
  if (waitMs > 0) return;
  pauseMs = pauseMs == 0 ? kFirstPauseMs : std::min(pauseMs * 2, kLongestPauseMs);
  waitMs = pauseMs;
}

bool TFormKovra::RelayFailures::Succeeded(AStrView line, AStrView one, AStrView many) {
  pauseMs = 0;
  waitMs = 0;
  if (count == 0) return false;
  LogMessage(AStr(line) + u" after " + IntToAStr(count) + u" " + AStr(count == 1 ? one : many));
  count = 0;
  reason.clear();
  return true;
}

// ---- The link: start, stop, the tick ----

void TFormKovra::StartRelayLink() {
  TPhpExchange& relay = *base_->PhpExchange;
  relayLink_ = RelayLink();
  relay.Status = kTransportNotReady;  // not 0: the exchange ticks keep the link going
  relayLink_.state = RelayState::Checking;
  const HttpUrlParts parts = ParseHttpUrl(AStrToUtf8(relay.RelayAddress));
  relayLink_.host = Utf8ToAStr(parts.host) + u":" + IntToAStr(parts.portNumber);
  RelayWorker& worker = relay.Worker();
  if (worker.NotifyDescriptor() >= 0) {
    relayLink_.watchedFd = worker.NotifyDescriptor();
    loop_.WatchDescriptor(relayLink_.watchedFd, [this] { RelayWorkDone(); });
  }
  SubmitRelayCheck();
}

void TFormKovra::StopRelayLink() {
  if (relayLink_.watchedFd >= 0) loop_.UnwatchDescriptor(relayLink_.watchedFd);
  relayLink_.watchedFd = -1;
  relayLink_.state = RelayState::Off;
  // A request in flight is stopped (the library looks at the flag about once a second).
  if (base_ && base_->PhpExchange->HasWorker()) base_->PhpExchange->Worker().Cancel(1800);
}

int TFormKovra::RelayPass() {
  if (!base_ || base_->Open == 0) return 0;
  // The pauses of the kinds of requests that failed run with the exchange ticks.
  const int64_t tick = Get<Timer>(u"Timer").Interval();
  for (RelayFailures* kind :
       {&relayLink_.connection, &relayLink_.queries, &relayLink_.fetches, &relayLink_.answers, &relayLink_.sessions}) {
    kind->Elapse(tick);
  }
  RelayWorkDone();
  if (!base_) return 0;
  TPhpExchange& relay = *base_->PhpExchange;
  const int handled = TakeRelayGroupsHandled();
  if (relayLink_.state == RelayState::Off || relay.Worker().Busy()) return handled;
  if (relayLink_.state == RelayState::Down) {
    if (!relayLink_.connection.Waiting()) SubmitRelayCheck();
  } else if (relayLink_.state == RelayState::Ready) {
    // The list waits for its own pause, and for the pause of the answers: the questions it
    // brings would be run for answers the relay does not take. The clearing otherwise waits for
    // the end of the pass (RelayWorkDone asks for it then).
    if (!relayLink_.queries.Waiting() && !relayLink_.answers.Waiting()) {
      SubmitRelayQueries();
    } else if (relayLink_.clearingWanted && !relayLink_.sessions.Waiting()) {
      SubmitRelaySessions();
    }
  }
  return handled;
}

int TFormKovra::TakeRelayGroupsHandled() {
  const int handled = relayLink_.handled;
  relayLink_.handled = 0;
  return handled;
}

void TFormKovra::RelayWorkDone() {
  if (!base_ || !base_->PhpExchange->HasWorker()) return;
  RelayWorker& worker = base_->PhpExchange->Worker();
  std::optional<RelayJobResult> result = worker.TakeResult();
  if (!result || relayLink_.state == RelayState::Off) return;
  ConsumeRelayResult(*result);
  if (base_ && relayLink_.state == RelayState::Ready && relayLink_.clearingWanted && !worker.Busy() &&
      !relayLink_.sessions.Waiting()) {
    SubmitRelaySessions();
  }
}

bool TFormKovra::SettleRelay(int64_t timeoutMs) {
  const int64_t until = SteadyMs() + timeoutMs;
  while (base_ && base_->PhpExchange->HasWorker() && base_->PhpExchange->Worker().Busy()) {
    const int64_t left = until - SteadyMs();
    if (left <= 0 || !base_->PhpExchange->Worker().WaitFinished(left)) return false;
    RelayWorkDone();
  }
  return true;
}

void TFormKovra::RelayDown(AStrView why) {
  TPhpExchange& relay = *base_->PhpExchange;
  relay.Status = kTransportNotReady;
  relayLink_.state = RelayState::Down;
  relayLink_.connection.Failed(u"Site connection failed (" + MaskAddressUserInfo(relay.RelayAddress) + u") - " +
                                   AStr(why) + u"; it is tried again while the exchange runs",
                               why);
}

AStr TFormKovra::RelayHostNote() const { return u" (" + relayLink_.host + u")"; }

// ---- Jobs ----

namespace {

RelayJob NewJob(const TPhpExchange& relay, int kind) {
  RelayJob job;
  job.kind = kind;
  job.timeouts = relay.Settings.limits.Timeouts(relay.Timeouts.connectMs);
  return job;
}

}  // namespace

void TFormKovra::SubmitRelayCheck() {
  TPhpExchange& relay = *base_->PhpExchange;
  RelayJob job = NewJob(relay, kJobCheck);
  job.requests.push_back(relay.PrepareGet(relay.ScriptAddress(u"rb-qa.php?action=check"), u"check"));
  relayLink_.state = RelayState::Checking;
  // A worker still letting go of a stopped request takes no job yet: the check comes again.
  if (!relay.Worker().Submit(std::move(job))) RelayDown(u"the relay worker is busy");
}

void TFormKovra::SubmitRelayQueries() {
  TPhpExchange& relay = *base_->PhpExchange;
  RelayJob job = NewJob(relay, kJobQueries);
  job.requests.push_back(relay.PrepareGet(relay.ScriptAddress(u"rb-qa.php") + u"?action=queries", u"queries"));
  job.fetchQueryBase = AStrToUtf8(relay.ScriptAddress(u"rb-qa.php") + u"?action=query&idq=");
  job.maxGroups = static_cast<size_t>(std::max(1, relay.Settings.limits.questionsPerPass));
  // While fetches wait for their pause, fetch groups wait on the relay.
  job.maxFetches = relayLink_.fetches.Waiting() ? 0 : job.maxGroups;
  job.passBytes = static_cast<size_t>(std::max(1, relay.Settings.limits.passReplyBytes));
  relay.Worker().Submit(std::move(job));
}

void TFormKovra::SubmitRelaySessions() {
  TPhpExchange& relay = *base_->PhpExchange;
  RelayJob job = NewJob(relay, kJobSessions);
  job.requests.push_back(relay.PrepareGet(relay.ScriptAddress(u"rb-cc.php"), u"sessions"));
  relayLink_.clearingWanted = false;
  relay.Worker().Submit(std::move(job));
}

void TFormKovra::ConsumeRelayResult(RelayJobResult& result) {
  if (result.replies.empty()) return;
  switch (result.kind) {
    case kJobCheck: ConsumeRelayCheck(result.replies[0]); break;
    case kJobPublish: ConsumeRelayPublish(result); break;
    case kJobQueries: ConsumeRelayQueries(result); break;
    case kJobAnswers: ConsumeRelayAnswers(result); break;
    case kJobSessions: ConsumeRelaySessions(result.replies[0]); break;
    default: break;
  }
}

void TFormKovra::ConsumeRelayCheck(const RelayReply& reply) {
  TPhpExchange& relay = *base_->PhpExchange;
  if (!Done(reply)) {
    RelayDown(FailureOf(reply));
    return;
  }
  if (!TextContains(Utf8ToAStr(reply.bytes), relay.Settings.readinessText)) {
    RelayDown(u"the relay did not answer ready");
    return;
  }
  // The relay learns what is served and who may log in before any question comes: the two files
  // are made here and posted by the worker.
  relay.Status = 1;
  const AStr baseType = Get<ComboBox>(u"CBTypeBase").Text();
  std::vector<RelayRequest> posts;
  relay.DeferredPosts = &posts;
  const bool made = base_->UpdateIniFileOnSite(u"infobase.ini", baseType) == 1 &&
                    base_->UpdateIniFileOnSite(u"logins.ini", baseType) == 1;
  relay.DeferredPosts = nullptr;
  if (!made) {
    RelayDown(u"the files of the relay could not be made");
    return;
  }
  RelayJob job = NewJob(relay, kJobPublish);
  for (RelayRequest& post : posts) {
    post.stopOnFailure = true;
    LimitStatusReply(post);
    job.requests.push_back(std::move(post));
  }
  relayLink_.state = RelayState::Publishing;
  if (!relay.Worker().Submit(std::move(job))) RelayDown(u"the relay worker is busy");
}

void TFormKovra::ConsumeRelayPublish(const RelayJobResult& result) {
  TPhpExchange& relay = *base_->PhpExchange;
  for (const RelayReply& reply : result.replies) {
    if (!Done(reply)) {
      RelayDown(u"the files of the relay were not taken: " + FailureOf(reply));
      return;
    }
    relay.TakeAnswerReply(reply.bytes);
    if (StrStartsWith(relay.PostReplyText, u"error key access")) {
      RelayDown(u"the relay refused the access key");
      return;
    }
  }
  relayLink_.state = RelayState::Ready;
  const AStr address = MaskAddressUserInfo(relay.RelayAddress);
  if (!relayLink_.connection.Succeeded(u"Relay connection completed - " + address) && !relayLink_.everReady) {
    LogMessage(u"Relay connection completed - " + address);
  }
  relayLink_.everReady = true;
  FlushMessages(0);
}

void TFormKovra::ConsumeRelayQueries(RelayJobResult& result) {
  TPhpExchange& relay = *base_->PhpExchange;
  RelayReply& reply = result.replies[0];
  if (!Done(reply)) {
    // The link stays: the relay answers ready, only the list fails. It is asked again after its
    // own pause, which nothing but a list that comes ends.
    const AStr why = FailureOf(reply);
    relayLink_.queries.Failed(u"Error! the relay's list of questions failed - " + why + RelayHostNote(), why);
    return;
  }
  relayLink_.queries.Succeeded(u"The relay's list of questions came again");
  relay.ResultText.clear();
  relay.IdqList.clear();
  const bool whole = reply.bytes.empty() || ReplyLines(reply.bytes, kRelayReplyMaxLines, RelayQuestionList.lines);
  // A pass cut short (by the budget of reply bytes or by the line limit) is logged when passes
  // begin to be cut and when one is whole again; the questions left wait for the next pass.
  AStr cut;
  if (result.budgetReached) {
    cut = u"The questions of the relay passed the reply bytes one pass holds (" +
          IntToAStr(relay.Settings.limits.passReplyBytes) + u", \"RelayPassReplyBytes\"): the rest wait for the next pass";
  } else if (!whole) {
    cut = u"The relay's list of questions is longer than " + IntToAStr(static_cast<int64_t>(kRelayReplyMaxLines)) +
          u" lines: the rest waits for the next pass";
  }
  if (cut.empty()) {
    relayLink_.passCut.Succeeded(u"The questions of the relay fit one pass again", u"pass cut short",
                                 u"passes cut short");
  } else {
    relayLink_.passCut.Failed(cut, cut);
  }
  if (reply.bytes.empty()) {
    relayLink_.listShape.Succeeded(u"The relay's list of questions reads as a list again");
    return;
  }
  Release(reply.bytes);
  std::vector<RelayRequest> posts;
  const int handled = HandleRelayGroups(RelayQuestionList.lines, result.fetched, posts);
  relayLink_.handled += handled;
  if (handled > 1 && base_) {
    base_->IdleTicks = 0;
    LastActivity = CurrentMoment();
    Get<StatusBar>(u"StatusBar").SetPanelText(5, NowText() + u" (Last activity)");
    LeaveStandby();
  }
  if (!base_ || relayLink_.state == RelayState::Off || posts.empty()) return;
  RelayJob job = NewJob(relay, kJobAnswers);
  for (RelayRequest& post : posts) LimitStatusReply(post);
  job.requests = std::move(posts);
  relay.Worker().Submit(std::move(job));
}

void TFormKovra::ConsumeRelayAnswers(const RelayJobResult& result) {
  TPhpExchange& relay = *base_->PhpExchange;
  int failed = 0;
  for (size_t i = 0; i < result.replies.size(); ++i) {
    const RelayReply& reply = result.replies[i];
    const AStr& label = result.labels.size() > i ? result.labels[i] : AStr();
    const int purpose = result.purposes.size() > i ? result.purposes[i] : 0;
    if (!Done(reply)) {
      ++failed;
      if (relayLink_.answers.count == 0 && purpose == kPurposeCrAnswer) {
        LogMessage(u"Error! in SendDataToCR = " + label + u", Answer== " + IntToAStr(reply.result.error) +
                   u"\r\nrepeat refresh");
      }
      const AStr why = FailureOf(reply);
      relayLink_.answers.Failed(u"Error! answers are not taken by the relay - " + label + u": " + why + RelayHostNote(),
                                why);
      continue;
    }
    if (purpose != kPurposeCrAnswer) relay.TakeAnswerReply(reply.bytes);
  }
  if (failed == 0) relayLink_.answers.Succeeded(u"Answers are taken by the relay again");
}

void TFormKovra::ConsumeRelaySessions(const RelayReply& reply) {
  TPhpExchange& relay = *base_->PhpExchange;
  const int report = relayLink_.clearingReport;
  relayLink_.clearingReport = 0;
  TDataBaseServer& base = *base_;
  // A failed fetch leaves the last reply in the result text: only a fresh list is read.
  relay.QuestionLines.clear();
  if (Done(reply)) {
    relayLink_.sessions.Succeeded(u"The relay's list of sessions came again");
    ReplyLines(reply.bytes, kRelayReplyMaxLines, relay.QuestionLines);
  } else {
    const AStr why = FailureOf(reply);
    relayLink_.sessions.Failed(u"Error! the relay's list of sessions failed - " + why + RelayHostNote(), why);
  }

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
    std::unordered_set<AStr> ended;
    for (const RelaySessionState& pair : pairs) {
      if (!IsSessionIdText(pair.idq)) continue;
      relay.QuestionLines.push_back(pair.idq);
      relay.QuestionLines.push_back(pair.state);
      if (StrStartsWith(pair.state, u"delete")) ended.insert(pair.idq);
    }
    // The sessions the relay deleted have ended: this server no longer knows them.
    if (!ended.empty()) {
      std::erase_if(KnownSessions.lines, [&](const AStr& session) { return ended.contains(session); });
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
  if (report == 1) FlushMessages(1);
}

void TFormKovra::ClearOldConnections(int report) {
  if (!base_) return;
  TPhpExchange& relay = *base_->PhpExchange;
  if (relay.Status == 0 || relayLink_.state == RelayState::Off) {
    if (report != 0) LogMessage(u"Start the exchange first...");
    return;
  }
  // The list is asked for by the worker as soon as it is free, the relay is ready and the list's
  // pause after a failure is over.
  relayLink_.clearingWanted = true;
  relayLink_.clearingReport = std::max(relayLink_.clearingReport, report);
  if (relayLink_.state == RelayState::Ready && !relay.Worker().Busy() && !relayLink_.sessions.Waiting()) {
    SubmitRelaySessions();
  }
}

// ---- The groups of one list ----

namespace {

// The bytes a question's lines take as the relay sends them: UTF-8, each line with its end.
int64_t QuestionBytes(const StringList& lines) {
  int64_t bytes = 0;
  for (const AStr& line : lines) {
    bytes += 2;
    for (const char16_t unit : line) bytes += unit < 0x80 ? 1 : (unit < 0x800 || (unit >= 0xD800 && unit < 0xE000)) ? 2 : 3;
  }
  return bytes;
}

}  // namespace

int TFormKovra::HandleRelayGroups(const StringList& lines, std::vector<std::pair<std::string, RelayReply>>& fetched,
                                  std::vector<RelayRequest>& posts) {
  TDataBaseServer& base = *base_;
  TPhpExchange& relay = *base.PhpExchange;
  const AStr answerAddress = relay.ScriptAddress(u"rb-cr.php");
  int result = 1;
  int64_t lastQuestionMs = 0;
  int64_t answerLineCount = 0;
  int64_t answerLength = 0;

  // The reply is outside input: groups that are not well formed are skipped (and logged) by the
  // reader, so no group is read past its end. One pass answers a bounded number of groups; the
  // others stay on the relay for the next pass.
  // A reply that is not a list of questions (or holds lines that are none) is logged when it
  // begins to, and when the lists read whole again; not at every pass.
  std::vector<RelayGroup> groups;
  AStr skipped;
  ParseRelayGroups(lines, groups, static_cast<size_t>(std::max(1, relay.Settings.limits.questionsPerPass)), false,
                   &skipped);
  if (skipped.empty()) {
    relayLink_.listShape.Succeeded(u"The relay's list of questions reads as a list again");
  } else {
    relayLink_.listShape.Failed(skipped, u"not a list");
  }

  for (const RelayGroup& group : groups) {
    const AStr& idq = group.idq;
    const AStr& num = group.num;
    // A fetch group whose question did not come (the pass's budget of reply bytes was spent, or
    // the fetch failed) waits on the relay for the next pass; one whose question was too long is
    // answered "q=empty".
    RelayReply* question = nullptr;
    if (group.kind == RelayGroupKind::Fetch) {
      const std::string key = AStrToUtf8(idq + u"-" + num);
      for (auto& [name, reply] : fetched) {
        if (name == key) question = &reply;
      }
      if (question == nullptr) continue;
      if (question->result.cut) {
        relayLink_.oversized.Failed(u"Error! a question of the relay is longer than " +
                                        IntToAStr(relay.Settings.limits.replyBytes) +
                                        u" bytes (\"RelayReplyLimit\") and is refused - " + idq + u"-" + num +
                                        RelayHostNote(),
                                    u"size");
      } else if (!Done(*question)) {
        const AStr why = FailureOf(*question);
        relayLink_.fetches.Failed(u"Error! a question of the relay could not be fetched - " + idq + u"-" + num + u": " +
                                      why + RelayHostNote(),
                                  why);
        continue;
      } else {
        relayLink_.fetches.Succeeded(u"Questions of the relay are fetched again");
        relayLink_.oversized.Succeeded(u"Questions of the relay are within the reply limit again", u"refusal",
                                       u"refusals");
      }
    }
    AStr q;
    CurrentLogin = u"0";
    if (Get<CheckBox>(u"CBDebug2").Checked()) {
      relay.PrevQuestionLines = relay.QuestionLines;
      relay.PrevAnswerLines = relay.AnswerLines;
    }
    relay.QuestionLines.clear();
    bool scrambled = false;
    bool loginFailed = false;
    bool tooLarge = false;
    // Files the question sends to the relay go with its answer, in the same job.
    relay.DeferredPosts = &posts;

    try {
      switch (group.kind) {
        case RelayGroupKind::Login:
          if (base.CheckFirstSessionQuery(lines, group.firstLine + 2, idq)) {
            if (StringListIndexOf(KnownSessions.lines, idq) < 0) KnownSessions.lines.push_back(idq);
            q = u"q=Menu";
            // The session's first answer is its main menu, asked as a scrambled question of
            // the login.
            AnswerLines.lines = {u"login", group.lines[0], u"idq", idq, u"q", u"Menu"};
            relay.QuestionLines = {u"cryptcrc", AStr()};
            relay.QuestionLines[1] = base.EncryptStrings(AnswerLines.lines, relay.QuestionLines, idq);
            AnswerLines.lines.clear();
          } else {
            LogMessage(QuoteOutsideText(base.LogErrorText));
            FlushMessages(1);
            loginFailed = true;
          }
          scrambled = true;
          break;
        case RelayGroupKind::Fetch:
          // Fetched lines are kept for the debug page but not scanned: the group is answered
          // "q=empty". They are made only while that page is on, and the reply is let go at once.
          if (Done(*question) && Get<CheckBox>(u"CBDebug2").Checked()) {
            ReplyLines(question->bytes, kRelayReplyMaxLines, relay.QuestionLines);
          }
          Release(question->bytes);
          break;
        case RelayGroupKind::Lines:
          // A question larger than the shared folder reads is refused whole, as it is there.
          if (QuestionBytes(group.lines) > kSharedQuestionLimit) {
            tooLarge = true;
            LogMessage(u"Error! the question of the relay is larger than " + IntToAStr(kSharedQuestionLimit) +
                       u" bytes and is not run - " + idq + (num.empty() ? AStr() : u"-" + num));
            break;
          }
          relay.QuestionLines = group.lines;
          scrambled = group.scrambled;
          q = group.q;
          CurrentLogin = group.login;
          break;
      }

      if (loginFailed) {
        relay.AnswerLines = {base.AnswerErrorText};
        relay.ResultText = base.AnswerErrorText;
      } else if (tooLarge) {
        relay.AnswerLines = {u"a", kQuestionTooLargeText};
        relay.ResultText = kQuestionTooLargeText;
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
      relay.AnswerLines = {u"answer", kUnreadableQuestionText};
      relay.ResultText = relay.AnswerLines[1];
    }
    relay.DeferredPosts = nullptr;

    if (Get<CheckBox>(u"CBDebug").Checked()) {
      answerLineCount = static_cast<int64_t>(relay.AnswerLines.size());
      answerLength = static_cast<int64_t>(StringListText(relay.AnswerLines).size());
      LogMessage(u"Question== " + q + u", Answer== " + relay.ResultText + u", Lines in the response== " +
                 IntToAStr(answerLineCount));
    }
    if (Get<CheckBox>(u"CBDebug2").Checked()) CBDebug2Click();

    if (!num.empty()) {
      const AStr name = idq + u"-" + num;
      posts.push_back(relay.PrepareCrPost(name, u".a", answerAddress, relay.AnswerLines));
      posts.back().purpose = kPurposeCrAnswer;
      posts.back().label = name;
    } else {
      relay.ResultText.clear();
      posts.push_back(relay.PrepareAnswerPost(idq, u"", idq + u".txt", kPostAnswerLines));
      posts.back().purpose = kPostAnswerLines;
    }
    if (Get<CheckBox>(u"CBDebug").Checked()) FlushMessages(0);
    ++result;
    // A question that lost the base (a lost 1C link stops the exchange) ends the pass: the
    // questions after it stay on the relay for the next start.
    if (base.Open == 0) break;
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

void TFormKovra::ButtonClearOldConnnectClick() {
  if (!base_) return;
  if (CheckConnectionAddress(base_->PhpExchange->RelayAddress) == 0) return;
  ClearOldConnections(1);
  FlushMessages(1);
}

int TFormKovra::CheckConnectionAddress(AStrView written) {
  Label& error = Get<Label>(u"LabelPhpError");
  // Blanks around the address are no part of it, as when the exchange starts.
  const AStr address = TrimAll(written);
  if (address.find(u"/rdbs") != AStr::npos && address.substr(0, 4) == u"http" && address.find(u"-XXX-") == AStr::npos) {
    error.SetCaption(u"");
    return 1;
  }
  error.SetCaption(u"Connection address is not set correctly!");
  return 0;
}

}  // namespace kovra
