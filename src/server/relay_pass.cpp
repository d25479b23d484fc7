// The server's side of the relay site. The requests go through the relay worker, off the window
// thread: a tick submits the next job (the check of a relay that is down, after its pause; the
// list of waiting questions; the answers not yet taken; the list of sessions), and the window
// takes the job's result when the worker is done: it opens the sessions of login groups, runs
// every question once and keeps its answer (with the files the question sent) until the relay
// has taken it. A relay that is slow, huge or down delays nothing else: the shared folder and the
// window are served meanwhile. Only a failure of the link itself pauses a kind of request; the
// relay's refusal of one answer or one fetched question is that question's, tried again on its
// own pause and then given up (an answer once the relay takes the answers of others). A relay
// that refuses the answers of several questions alike and takes none is in trouble: the answers
// pause and are kept, the list still comes. The copy of an answer file the relay never took is
// forgotten, so that it is sent again. A relay that shows it is not ready, or that stayed without
// a question for a while, is checked again and given its files again, in case it lost them.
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
#include "web/answer_driver.h"
#include "web/web_context.h"

namespace kovra {

namespace {

// What the window does with the reply of a request (RelayRequest::purpose). The posts of
// AnswerSendData carry their kind (0, 1, 3).
constexpr int kPurposeCrAnswer = 100;  // an answer S-N.a posted to "rb-cr.php"

// The jobs of the relay link (RelayJob::kind).
enum RelayJobKind : int { kJobCheck = 1, kJobPublish, kJobQueries, kJobAnswers, kJobSessions };

// Answers held for the relay (their questions ran, the relay has not taken them) past which no
// new list is asked: the questions wait on the relay meanwhile.
constexpr size_t kHeldAnswersMost = 1000;

AStr NowText() { return FormatMomentAs(CurrentMoment(), kFormYMDHMS); }

int64_t SteadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

AStr MessageOf(const std::exception& error) {
  if (const auto* own = dynamic_cast<const Exception*>(&error)) return own->Message();
  return Utf8ToAStr(error.what());
}

bool Done(const RelayReply& reply) { return reply.made && reply.result.code == kTransportDone; }

// A post's reply carries a status: only its start is read, however long the relay makes it.
void LimitStatusReply(RelayRequest& post) {
  post.maxReply = std::min(post.maxReply, kPostStatusReplyCap);
  post.replyPrefixOnly = true;
}

// Gives back the memory of a reply's bytes.
void Release(std::string& bytes) { std::string().swap(bytes); }

}  // namespace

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
  // The answers not taken go with the link: the relay offers their questions again.
  for (const RelayHeldAnswer& answer : relayLink_.backlog.answers) ForgetUntakenFiles(answer);
  relayLink_.backlog = RelayBacklog();
  // A request in flight is stopped (the library looks at the flag about once a second).
  if (base_ && base_->PhpExchange->HasWorker()) base_->PhpExchange->Worker().Cancel(1800);
}

int TFormKovra::RelayPass() {
  if (!base_ || base_->Open == 0) return 0;
  RelayLink& link = relayLink_;
  // The pauses of the kinds of requests that failed, the budgets of their lines and the pauses of
  // single questions run with the exchange ticks.
  const int64_t tick = Get<Timer>(u"Timer").Interval();
  for (RelayFailures* kind : {&link.connection, &link.queries, &link.fetches, &link.answers, &link.sessions,
                              &link.listShape, &link.passCut, &link.oversized, &link.backlogFull}) {
    kind->Elapse(tick);
  }
  if (link.state == RelayState::Ready) link.idleMs += tick;
  std::vector<RelayHeldAnswer> expired;
  link.backlog.Elapse(tick, expired);
  for (const RelayHeldAnswer& answer : expired) {
    link.answers.Note(u"Error! the answer to " + answer.name + u" is given up: the relay did not take it within " +
                      IntToAStr(kRelayAnswerHoldMs / 60000) + u" minutes - " +
                      (answer.tries.reason.empty() ? link.answers.reason : answer.tries.reason) + RelayHostNote());
    ForgetUntakenFiles(answer);
  }
  RelayWorkDone();
  if (!base_) return 0;
  TPhpExchange& relay = *base_->PhpExchange;
  const int handled = TakeRelayGroupsHandled();
  if (link.state == RelayState::Off || relay.Worker().Busy()) return handled;
  if (link.state == RelayState::Down) {
    if (!link.connection.Waiting()) SubmitRelayCheck();
  } else if (link.state == RelayState::Ready) {
    const int32_t recheckMinutes = std::max(1, relay.Settings.limits.recheckMinutes);
    const bool answersDue = !link.answers.Waiting() && link.backlog.AnyDue();
    if (link.idleMs >= int64_t{recheckMinutes} * 60000) {
      RecheckRelay(u"no question came for " + IntToAStr(recheckMinutes) + u" minutes");
    } else if (answersDue && link.answers.count > 0) {
      // After the pause of the answers, the answers held try the link first: the list's questions
      // would be run for answers the relay does not take.
      SubmitRelayAnswers();
    } else if (!link.queries.Waiting() && (!link.answers.Waiting() || link.answersRefusedAlike)) {
      // The list waits while the answers pause for a failed link (their questions would run for
      // answers the relay does not take), not while the relay refuses them alike: the answers of
      // new questions show when it takes answers again. It also waits while the answers held fill
      // what the link holds.
      const size_t heldBytes = link.backlog.HeldBytes();
      if (link.backlog.answers.size() < kHeldAnswersMost &&
          heldBytes < static_cast<size_t>(std::max(1, relay.Settings.limits.passReplyBytes))) {
        link.backlogFull.Succeeded(u"The answers held for the relay leave room for its questions again",
                                   u"list held back", u"lists held back");
        SubmitRelayQueries();
      } else {
        link.backlogFull.Failed(u"The answers held for the relay fill what the link holds (" +
                                    IntToAStr(static_cast<int64_t>(link.backlog.answers.size())) + u" answers, " +
                                    IntToAStr(static_cast<int64_t>(heldBytes)) +
                                    u" bytes): new questions wait on the relay",
                                u"full");
        if (answersDue) SubmitRelayAnswers();
      }
    } else if (answersDue) {
      SubmitRelayAnswers();
    } else if (link.clearingWanted && !link.sessions.Waiting()) {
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

void TFormKovra::RecheckRelay(AStrView why) {
  RelayLink& link = relayLink_;
  if (why != link.recheckReason) {
    link.connection.Note(u"The relay is checked again and given its files again - " + AStr(why) + RelayHostNote());
    link.recheckReason = AStr(why);
  }
  link.idleMs = 0;
  SubmitRelayCheck();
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
  // While fetches wait for their pause, fetch groups wait on the relay; questions the link holds
  // the answer of, refused on their own or gave up are neither fetched nor counted.
  job.maxFetches = relayLink_.fetches.Waiting() ? 0 : job.maxGroups;
  job.left = relayLink_.backlog.Leave();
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

void TFormKovra::SubmitRelayAnswers() {
  TPhpExchange& relay = *base_->PhpExchange;
  RelayLink& link = relayLink_;
  RelayJob job = NewJob(relay, kJobAnswers);
  job.stopAtLinkFailure = true;
  link.sending.clear();
  // While the answers pause for a refusal alike, the answers never posted try whether the relay
  // takes answers again; the others wait for the pause.
  const bool neverPostedOnly = link.answers.Waiting();
  for (RelayHeldAnswer& answer : link.backlog.answers) {
    if (answer.tries.Waiting() || (neverPostedOnly && answer.posted)) continue;
    answer.posted = true;
    for (size_t i = 0; i < answer.posts.size(); ++i) {
      job.requests.push_back(answer.posts[i]);
      link.sending.emplace_back(answer.key, i);
    }
  }
  if (job.requests.empty()) return;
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
  const RelayVerdict verdict = JudgeRelayReply(reply.result, reply.bytes);
  if (!reply.made || verdict.outcome != RelayOutcome::Taken) {
    RelayDown(relay.ForLog(verdict.reason));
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
    // A refusal of a file, the access key's above all, is the link's: nothing else is asked
    // until the relay takes them.
    const RelayVerdict verdict = JudgeRelayReply(reply.result, reply.bytes);
    if (!reply.made || verdict.outcome != RelayOutcome::Taken) {
      RelayDown(u"the files of the relay were not taken: " + relay.ForLog(verdict.reason));
      return;
    }
    relay.TakeAnswerReply(reply.bytes);
  }
  relayLink_.state = RelayState::Ready;
  relayLink_.idleMs = 0;
  const AStr address = MaskAddressUserInfo(relay.RelayAddress);
  if (!relayLink_.connection.Succeeded(u"Relay connection completed - " + address) && !relayLink_.everReady) {
    LogMessage(u"Relay connection completed - " + address);
  }
  relayLink_.everReady = true;
  FlushMessages(0);
}

namespace {

// A reply of blank lines only is an empty list.
bool BlankLines(const StringList& lines) {
  return std::all_of(lines.begin(), lines.end(), [](const AStr& line) { return TrimAll(line).empty(); });
}

}  // namespace

void TFormKovra::ConsumeRelayQueries(RelayJobResult& result) {
  TPhpExchange& relay = *base_->PhpExchange;
  RelayLink& link = relayLink_;
  RelayReply& reply = result.replies[0];
  const RelayVerdict verdict = JudgeRelayReply(reply.result, reply.bytes);
  if (verdict.outcome != RelayOutcome::Taken) {
    // The link stays: the relay answered ready, only the list fails. It is asked again after its
    // own pause, which nothing but a list that comes ends.
    const AStr why = relay.ForLog(verdict.reason);
    link.queries.Failed(u"Error! the relay's list of questions failed - " + why + RelayHostNote(), why);
    // A refusal (a status from 400 to 499, a refusal text) shows a site no longer ready as it
    // was: it is checked again and given its files again.
    const bool refused = verdict.outcome == RelayOutcome::Refused || !RelayRefusalText(reply.bytes).empty();
    if (refused && !reply.result.cut) RecheckRelay(u"its list of questions was refused - " + why);
    return;
  }
  relay.ResultText.clear();
  relay.IdqList.clear();
  const bool whole = reply.bytes.empty() || ReplyLines(reply.bytes, kRelayReplyMaxLines, RelayQuestionList.lines);
  if (reply.bytes.empty()) RelayQuestionList.lines.clear();
  Release(reply.bytes);

  // The reply is outside input: groups that are not well formed are skipped by the reader, so no
  // group is read past its end. One pass answers a bounded number of groups; the others stay on
  // the relay for the next pass. The questions the link ran already, asks again later or gave up
  // are left out without counting.
  std::vector<RelayGroup> groups;
  AStr skipped;
  RelayGroupsLeft left = link.backlog.Leave();
  ParseRelayGroups(RelayQuestionList.lines, groups,
                   static_cast<size_t>(std::max(1, relay.Settings.limits.questionsPerPass)), false, &skipped, &left);
  if (groups.empty() && left.met == 0 && !skipped.empty() && !BlankLines(RelayQuestionList.lines)) {
    // Not one group: a parking page, an error page sent as a success, garbage. The list failed,
    // and the site is checked again.
    const AStr why = u"the reply is no list of questions";
    link.queries.Failed(u"Error! the relay's list of questions failed - " + why + u" (" + skipped + u")" + RelayHostNote(),
                        why);
    RecheckRelay(u"its list of questions was no list");
    return;
  }
  link.queries.Succeeded(u"The relay's list of questions came again");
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
    link.passCut.Succeeded(u"The questions of the relay fit one pass again", u"pass cut short", u"passes cut short");
  } else {
    link.passCut.Failed(cut, cut);
  }
  // A list holding lines that are no group besides its groups is logged when it begins to, and
  // when the lists read whole again; not at every pass.
  if (skipped.empty()) {
    link.listShape.Succeeded(u"The relay's list of questions reads as a list again");
  } else {
    link.listShape.Failed(skipped, u"not a list");
  }

  const int handled = groups.empty() ? 0 : HandleRelayGroups(RelayQuestionList.lines, groups, result.fetched);
  link.handled += handled;
  if (handled > 1 && base_) {
    link.idleMs = 0;
    base_->IdleTicks = 0;
    LastActivity = CurrentMoment();
    Get<StatusBar>(u"StatusBar").SetPanelText(5, NowText() + u" (Last activity)");
    LeaveStandby();
  }
  // The answers of this pass go at once, with those held whose own pause is over.
  if (!base_ || link.state != RelayState::Ready || (link.answers.Waiting() && !link.answersRefusedAlike)) return;
  SubmitRelayAnswers();
}

void TFormKovra::ConsumeRelayAnswers(const RelayJobResult& result) {
  TPhpExchange& relay = *base_->PhpExchange;
  RelayLink& link = relayLink_;
  const std::vector<std::pair<std::string, size_t>> sending = std::move(link.sending);
  link.sending.clear();
  bool worked = false;
  bool linkFailed = false;
  std::vector<std::pair<std::string, size_t>> taken;
  std::vector<RelayAnswerRefusal> refused;  // one a question
  for (size_t i = 0; i < result.replies.size() && i < sending.size(); ++i) {
    const RelayReply& reply = result.replies[i];
    // Dropped after a failure of the link: held for the next try.
    if (!reply.made) continue;
    const AStr& label = result.labels.size() > i ? result.labels[i] : AStr();
    const int purpose = result.purposes.size() > i ? result.purposes[i] : 0;
    const RelayVerdict verdict = JudgeRelayReply(reply.result, reply.bytes);
    const AStr why = relay.ForLog(verdict.reason);
    switch (verdict.outcome) {
      case RelayOutcome::Taken:
        worked = true;
        if (purpose != kPurposeCrAnswer) relay.TakeAnswerReply(reply.bytes);
        taken.push_back(sending[i]);
        break;
      case RelayOutcome::Refused:
        worked = true;
        if (std::none_of(refused.begin(), refused.end(),
                         [&](const RelayAnswerRefusal& one) { return one.key == sending[i].first; })) {
          refused.push_back({sending[i].first, why, label});
        }
        break;
      case RelayOutcome::LinkFailed:
        linkFailed = true;
        if (link.answers.count == 0 && purpose == kPurposeCrAnswer) {
          link.answers.Note(u"Error! in SendDataToCR = " + label + u", Answer== " + IntToAStr(reply.result.error) +
                            u"\r\nrepeat refresh");
        }
        link.answers.Failed(u"Error! answers are not taken by the relay - " + label + u": " + why + RelayHostNote(), why);
        break;
    }
  }
  // The posts taken leave their answers, from the last so that the places stay right; an answer
  // whose posts are all taken is done.
  for (auto it = taken.rbegin(); it != taken.rend(); ++it) {
    RelayHeldAnswer* answer = link.backlog.Answer(it->first);
    if (answer != nullptr && it->second < answer->posts.size()) answer->posts.erase(answer->posts.begin() + static_cast<std::ptrdiff_t>(it->second));
  }
  // A refusal is its question's own when the relay took the answer of another question in this
  // job, or since this one was held or last refused. When several questions met the same refusal
  // while the relay took none, the relay is in trouble, not each question: the answers pause with
  // their back-off and are kept (within kRelayAnswerHoldMs), their tries untouched.
  std::vector<std::string> takenKeys;
  for (const auto& post : taken) takenKeys.push_back(post.first);
  const AStrView pausedFor =
      link.answersRefusedAlike && link.answers.count > 0 ? AStrView(link.answers.reason) : AStrView();
  const RelayJobRefusals sorted = link.backlog.SortRefusals(refused, takenKeys, pausedFor);
  const bool alike = sorted.alike;
  if (alike && !linkFailed) {
    const RelayAnswerRefusal& first = *sorted.unproven.front();
    link.answers.Failed(
        u"Error! answers are not taken by the relay - " + first.label + u": " + first.why + RelayHostNote(), first.why);
    link.answersRefusedAlike = true;
  } else if (!alike) {
    // One question refused while the relay took nothing else: whose trouble it is shows later.
    // It waits on a pause of its own, and is given up only once the relay takes other answers.
    for (const RelayAnswerRefusal* refusal : sorted.unproven) {
      if (RelayHeldAnswer* answer = link.backlog.Answer(refusal->key)) answer->tries.Refused(refusal->why);
    }
  }
  // An own refusal is tried again on the question's own pause, then given up with one line.
  for (const RelayAnswerRefusal* refusal : sorted.own) {
    RelayHeldAnswer* answer = link.backlog.Answer(refusal->key);
    if (answer == nullptr || !answer->tries.Refused(refusal->why)) continue;
    link.answers.Note(u"Error! the relay refused the answer to " + answer->name + u" " +
                      IntToAStr(answer->tries.refusals) + u" times: it is given up - " + refusal->why +
                      RelayHostNote());
    std::optional<RelayHeldAnswer> dropped = link.backlog.GiveUp(answer->key, answer->name);
    if (dropped) ForgetUntakenFiles(*dropped);
  }
  std::erase_if(link.backlog.answers, [](const RelayHeldAnswer& answer) { return answer.posts.empty(); });
  // The answers work again when the relay took one, or, after a failure of the link, when it
  // answered at all; a refusal of another kind ends no refusal alike.
  if (linkFailed) {
    link.answersRefusedAlike = false;
  } else if (!alike && (!taken.empty() || (worked && !link.answersRefusedAlike))) {
    link.answers.Succeeded(u"Answers are taken by the relay again");
    link.answersRefusedAlike = false;
  }
}

void TFormKovra::ForgetUntakenFiles(const RelayHeldAnswer& answer) {
  if (CurrentWebContext == nullptr) return;
  for (const RelayRequest& post : answer.posts) {
    if (!post.answerFile.empty()) ForgetSentCopy(*CurrentWebContext, post.answerFile);
  }
}

void TFormKovra::ConsumeRelaySessions(const RelayReply& reply) {
  TPhpExchange& relay = *base_->PhpExchange;
  const int report = relayLink_.clearingReport;
  relayLink_.clearingReport = 0;
  TDataBaseServer& base = *base_;
  // A failed fetch leaves the last reply in the result text: only a fresh list is read.
  relay.QuestionLines.clear();
  const RelayVerdict verdict = JudgeRelayReply(reply.result, reply.bytes);
  if (verdict.outcome == RelayOutcome::Taken) {
    relayLink_.sessions.Succeeded(u"The relay's list of sessions came again");
    ReplyLines(reply.bytes, kRelayReplyMaxLines, relay.QuestionLines);
  } else {
    const AStr why = relay.ForLog(verdict.reason);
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

bool TFormKovra::TakeFetchedQuestion(const RelayGroup& group, const std::string& key, RelayReply* question) {
  TPhpExchange& relay = *base_->PhpExchange;
  RelayLink& link = relayLink_;
  // Not fetched (the pass's budget of reply bytes was spent, or an earlier fetch failed for the
  // link): the question waits on the relay for the next pass.
  if (question == nullptr) return false;
  const AStr name = group.idq + u"-" + group.num;
  // One too long is answered "q=empty".
  if (question->result.cut) {
    link.oversized.Failed(u"Error! a question of the relay is longer than " + IntToAStr(relay.Settings.limits.replyBytes) +
                              u" bytes (\"RelayReplyLimit\") and is refused - " + name + RelayHostNote(),
                          u"size");
    return true;
  }
  const RelayVerdict verdict = JudgeRelayReply(question->result, question->bytes);
  const AStr why = relay.ForLog(verdict.reason);
  switch (verdict.outcome) {
    case RelayOutcome::Taken:
      link.fetches.Succeeded(u"Questions of the relay are fetched again");
      link.oversized.Succeeded(u"Questions of the relay are within the reply limit again", u"refusal", u"refusals");
      link.backlog.Forget(key);
      return true;
    case RelayOutcome::LinkFailed:
      link.fetches.Failed(u"Error! a question of the relay could not be fetched - " + name + u": " + why + RelayHostNote(),
                          why);
      return false;
    case RelayOutcome::Refused:
      break;
  }
  // The relay refused this one question: the link works. The question is asked again after a
  // pause of its own, and given up after its tries with one line.
  link.fetches.Succeeded(u"Questions of the relay are fetched again");
  RelayLeftQuestion& left = link.backlog.LeftFor(key, name);
  if (left.tries.Refused(why)) {
    link.fetches.Note(u"Error! the question " + name + u" of the relay is given up: its fetch was refused " +
                      IntToAStr(left.tries.refusals) + u" times - " + why + RelayHostNote());
    link.backlog.GiveUp(key, name);
  }
  return false;
}

int TFormKovra::HandleRelayGroups(const StringList& lines, const std::vector<RelayGroup>& groups,
                                  std::vector<std::pair<std::string, RelayReply>>& fetched) {
  TDataBaseServer& base = *base_;
  TPhpExchange& relay = *base.PhpExchange;
  const AStr answerAddress = relay.ScriptAddress(u"rb-cr.php");
  int result = 1;
  int64_t lastQuestionMs = 0;
  int64_t answerLineCount = 0;
  int64_t answerLength = 0;

  for (const RelayGroup& group : groups) {
    const AStr& idq = group.idq;
    const AStr& num = group.num;
    const std::string key = RelayGroupKey(group);
    RelayReply* question = nullptr;
    if (group.kind == RelayGroupKind::Fetch) {
      const std::string fetchedName = AStrToUtf8(idq + u"-" + num);
      for (auto& [name, reply] : fetched) {
        if (name == fetchedName) question = &reply;
      }
      if (!TakeFetchedQuestion(group, key, question)) continue;
    }
    // The posts of this question: the files it sends to the relay, then its answer. They are
    // kept until the relay has taken them.
    std::vector<RelayRequest> posts;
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
      // A scrambled question the served base refused (its session's login is not known, for one)
      // has no scrambled answer: the client is told why in the clear, as a plain question is.
      const bool refused = scrambled && !loginFailed &&
                           (relay.AnswerLines.empty() || relay.AnswerLines.front() != kScrambledMarker);
      if (!scrambled || refused) InsertAnswerHeader(relay.AnswerLines, relay.ResultText);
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
    RelayHeldAnswer held;
    held.key = key;
    held.name = num.empty() ? idq : idq + u"-" + num;
    held.posts = std::move(posts);
    for (RelayRequest& post : held.posts) LimitStatusReply(post);
    relayLink_.backlog.answers.push_back(std::move(held));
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
