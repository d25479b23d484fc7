// The relay link's memory between passes: failures, pauses and line budgets of the kinds of
// requests, and the questions that met trouble of their own.
#include "datasource/relay_link.h"

#include <algorithm>

#include "runtime/message_log.h"
#include "runtime/text_helpers.h"

namespace kovra {

namespace {

// Zero means no failure yet. The pauses run 1000, 2000, 4000 and so on to 32000 ms; the next
// doubling, 64000, is cut to 60000 and stays there.
int64_t NextPause(int64_t pauseMs) {
  return pauseMs == 0 ? kRelayFirstPauseMs : std::min(pauseMs * 2, kRelayLongestPauseMs);
}

}  // namespace

void RelayFailures::Failed(AStrView line, AStrView why) {
  // The count is tested before it is raised, so the first failure of a run is logged whatever its
  // reason. A reason that alternates is logged on each change, which is what the line budget in
  // Log limits.
  if (count++ == 0 || why != reason) Log(line, Line::Failure);
  reason = AStr(why);
  // Requests of a kind are made only when its pause is over: failures that come while it runs
  // belong to the same attempt (the posts of one pass) and lengthen it once.
  if (waitMs > 0) return;
  pauseMs = NextPause(pauseMs);
  waitMs = pauseMs;
}

bool RelayFailures::Succeeded(AStrView line, AStrView one, AStrView many) {
  pauseMs = 0;
  waitMs = 0;
  // The pause is cleared even without a failure to report, but the line is written only when a run
  // of failures ends.
  if (count == 0) return false;
  Log(AStr(line) + u" after " + IntToAStr(count) + u" " + AStr(count == 1 ? one : many), Line::Recovery);
  count = 0;
  reason.clear();
  return true;
}

void RelayFailures::Note(AStrView line) { Log(line, Line::Other); }

// The budget is a sliding window of write times. With lines written at 0, 10000 and 20000 ms, one
// at 59999 is only counted; at 60000 the oldest time drops out and a line is written again.
void RelayFailures::Log(AStrView line, Line kind) {
  while (!written_.empty() && nowMs_ - written_.front() >= kRelayMinuteMs) written_.pop_front();
  if (written_.size() < static_cast<size_t>(kRelayLinesPerMinute)) {
    LogMessage(AStr(line));
    written_.push_back(nowMs_);
    return;
  }
  // This must come before the counters rise: only the first held line starts the minute that
  // Elapse measures, and later ones do not extend it.
  if (heldFailures_ + heldRecoveries_ + heldOthers_ == 0) heldSinceMs_ = nowMs_;
  switch (kind) {
    case Line::Failure: ++heldFailures_; break;
    case Line::Recovery: ++heldRecoveries_; break;
    case Line::Other: ++heldOthers_; break;
  }
}

void RelayFailures::Elapse(int64_t ms) {
  waitMs = waitMs > ms ? waitMs - ms : 0;
  nowMs_ += ms;
  const int held = heldFailures_ + heldRecoveries_ + heldOthers_;
  // The summary goes straight to LogMessage and leaves written_ alone, so it uses none of the
  // budget. Clearing the counters below lets the next held line start a new minute.
  if (held == 0 || nowMs_ - heldSinceMs_ < kRelayMinuteMs) return;
  AStr line = what_ + u": " + IntToAStr(held) + u" more line" + (held == 1 ? u"" : u"s") +
              u" within a minute not written one by one (" + IntToAStr(heldFailures_) + u" failed, " +
              IntToAStr(heldRecoveries_) + u" worked again";
  if (heldOthers_ > 0) line += u", " + IntToAStr(heldOthers_) + u" other";
  // Both endings close the bracket opened above, and count tells the state now, not the state when
  // the lines were held.
  line += count > 0 ? u"); failing now - " + reason : AStr(u"); working now");
  LogMessage(line);
  heldFailures_ = heldRecoveries_ = heldOthers_ = 0;
}

// Unlike RelayFailures::Failed, each call lengthens the pause, even while one runs. Refusals set
// 1000, 2000 and 4000 ms and return false; the fourth sets 8000 and returns true.
bool RelayQuestionTries::Refused(AStrView why) {
  reason = AStr(why);
  pauseMs = NextPause(pauseMs);
  waitMs = pauseMs;
  return ++refusals >= kRelayQuestionTries;
}

RelayGroupsLeft RelayBacklog::Leave() const {
  RelayGroupsLeft leave;
  for (const RelayHeldAnswer& answer : answers) leave.keys.insert(answer.key);
  for (const RelayLeftQuestion& question : left) {
    // A question whose own pause is over is no longer left out, yet its entry stays, so another
    // refusal goes on from the count it had.
    if (question.givenUp || question.tries.Waiting()) leave.keys.insert(question.key);
  }
  return leave;
}

size_t RelayBacklog::HeldBytes() const {
  size_t bytes = 0;
  for (const RelayHeldAnswer& answer : answers) {
    for (const RelayRequest& post : answer.posts) bytes += post.body.size();
  }
  return bytes;
}

bool RelayBacklog::AnyDue() const {
  return std::any_of(answers.begin(), answers.end(),
                     [](const RelayHeldAnswer& answer) { return !answer.tries.Waiting() && !answer.posts.empty(); });
}

// The pointer goes into the vector: adding or erasing answers can make it invalid. The same holds
// for Left and LeftFor with the vector left.
RelayHeldAnswer* RelayBacklog::Answer(const std::string& key) {
  for (RelayHeldAnswer& answer : answers) {
    if (answer.key == key) return &answer;
  }
  return nullptr;
}

RelayLeftQuestion* RelayBacklog::Left(const std::string& key) {
  for (RelayLeftQuestion& question : left) {
    if (question.key == key) return &question;
  }
  return nullptr;
}

RelayLeftQuestion& RelayBacklog::LeftFor(const std::string& key, AStrView name) {
  if (RelayLeftQuestion* found = Left(key)) return *found;
  // New entries go to the end, so the front one was added first.
  if (left.size() >= kRelayLeftQuestionsMost) left.erase(left.begin());
  left.push_back(RelayLeftQuestion{key, AStr(name), {}, false, 0});
  return left.back();
}

std::optional<RelayHeldAnswer> RelayBacklog::GiveUp(std::string key, AStr name) {
  std::optional<RelayHeldAnswer> dropped;
  const auto held = std::find_if(answers.begin(), answers.end(),
                                 [&key](const RelayHeldAnswer& answer) { return answer.key == key; });
  if (held != answers.end()) {
    // The answer is moved out before the erase, which would otherwise destroy it.
    dropped = std::move(*held);
    answers.erase(held);
  }
  RelayLeftQuestion& question = LeftFor(key, name);
  question.givenUp = true;
  // Giving up a question that was already given up starts its time again from zero.
  question.leftMs = 0;
  return dropped;
}

RelayJobRefusals RelayBacklog::SortRefusals(const std::vector<RelayAnswerRefusal>& refused,
                                            const std::vector<std::string>& takenKeys, AStrView pausedFor) {
  const auto tookOther = [&takenKeys](const std::string& key) {
    return std::any_of(takenKeys.begin(), takenKeys.end(), [&key](const std::string& taken) { return taken != key; });
  };
  RelayJobRefusals sorted;
  for (const RelayAnswerRefusal& refusal : refused) {
    RelayHeldAnswer* answer = Answer(refusal.key);
    // A refusal whose answer is no longer held is dropped and appears in neither list. The lists
    // hold pointers into refused, so the caller must keep that vector unchanged while it uses the
    // result.
    if (answer == nullptr) continue;
    (answer->othersTaken || tookOther(refusal.key) ? sorted.own : sorted.unproven).push_back(&refusal);
    // The mark is used up by this refusal: the next one needs new proof that the relay takes other
    // answers. The loop below sets marks only after all refusals are sorted, so it cannot
    // influence them.
    answer->othersTaken = false;
  }
  for (RelayHeldAnswer& answer : answers) {
    const bool refusedNow = std::any_of(refused.begin(), refused.end(),
                                        [&answer](const RelayAnswerRefusal& one) { return one.key == answer.key; });
    if (!refusedNow && tookOther(answer.key)) answer.othersTaken = true;
  }
  if (sorted.unproven.empty()) return sorted;
  const RelayAnswerRefusal& first = *sorted.unproven.front();
  const bool sameWhy = std::all_of(sorted.unproven.begin(), sorted.unproven.end(),
                                   [&first](const RelayAnswerRefusal* one) { return one->why == first.why; });
  const bool metBefore =
      (!pausedFor.empty() && pausedFor == first.why) ||
      std::any_of(answers.begin(), answers.end(), [&first](const RelayHeldAnswer& answer) {
        return answer.key != first.key && answer.tries.refusals > 0 && answer.tries.reason == first.why;
      });
  // Two unproven refusals for the same reason are alike. A single one needs the same reason met
  // before, by another held answer or by the running pause; two with different reasons are never
  // alike.
  sorted.alike = sameWhy && (sorted.unproven.size() >= 2 || metBefore);
  return sorted;
}

void RelayBacklog::Forget(const std::string& key) {
  std::erase_if(left, [&key](const RelayLeftQuestion& question) { return question.key == key; });
}

void RelayBacklog::Elapse(int64_t ms, std::vector<RelayHeldAnswer>& expired) {
  for (auto it = answers.begin(); it != answers.end();) {
    it->tries.Elapse(ms);
    it->heldMs += ms;
    // An answer held for exactly 600000 ms expires. It is moved to expired before the erase, which
    // returns the next position, so no answer is passed over.
    if (it->heldMs < kRelayAnswerHoldMs) {
      ++it;
      continue;
    }
    expired.push_back(std::move(*it));
    it = answers.erase(it);
  }
  for (RelayLeftQuestion& question : left) {
    question.tries.Elapse(ms);
    if (question.givenUp) question.leftMs += ms;
  }
  // Entries not given up do not age here; they stay until Forget removes them or LeftFor needs the
  // room.
  std::erase_if(left, [](const RelayLeftQuestion& question) {
    return question.givenUp && question.leftMs >= kRelayGivenUpKeepMs;
  });
}

}  // namespace kovra
