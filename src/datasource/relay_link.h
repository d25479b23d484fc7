// What the server's link to the relay keeps between its passes, all counted on the exchange's
// own clock (the ticks that drive it): for each kind of request, its failures, the pause before
// it is asked again and the budget of its log lines; for each question of the relay that met
// trouble, the answer the relay has not taken yet, a refusal of its own with its own pause, or
// that it was given up. A question's trouble stays that question's: it never pauses a kind; a
// refusal that hits the answers of several questions alike while the relay takes none is the
// relay's, and pauses the answers instead.
#pragma once
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "datasource/relay_replies.h"
#include "datasource/relay_worker.h"
#include "runtime/astr.h"

namespace kovra {

// The first pause of a kind (or of one question) after a failure, and the longest the doubling
// reaches.
inline constexpr int64_t kRelayFirstPauseMs = 1000;
inline constexpr int64_t kRelayLongestPauseMs = 60000;
// Lines one kind writes within a minute; past them, one line at the end of the minute sums up
// what was held back.
inline constexpr int kRelayLinesPerMinute = 3;
inline constexpr int64_t kRelayMinuteMs = 60000;

// One kind of relay request (the readiness check with the relay's files, the list of questions,
// the fetched questions, the answer posts, the list of sessions), or one state of the replies
// worth a line: the failures since the last success, logged when the state changes (the first
// failure, a failure for another reason, the first success after failures) with their number,
// and the pause before the kind is asked again. The pause starts at a second and doubles with
// every failure up to a minute; only a success of the same kind ends it. However a failure
// flaps, the kind writes at most kRelayLinesPerMinute lines in any minute; the lines held back
// are summed up in one line when the minute since the first of them is over.
class RelayFailures {
 public:
  // what: the kind in words, for the line that sums up ("The relay's list of questions").
  explicit RelayFailures(AStr what = AStr()) : what_(std::move(what)) {}

  int count = 0;          // failures since the last success
  int64_t pauseMs = 0;    // the pause the last failure set; 0 while the kind works
  int64_t waitMs = 0;     // left of that pause, counted down by the exchange ticks
  AStr reason;            // the reason of the failure logged last

  // Counts a failure and sets the next pause; the line is logged for the first failure of a run
  // and for one whose reason differs from the reason of the failure before.
  void Failed(AStrView line, AStrView why);
  // Ends a run of failures: the line is logged with their number (in the words given). False
  // when there was none.
  bool Succeeded(AStrView line, AStrView one = u"failure", AStrView many = u"failures");
  // Another line of this kind (a question given up, a detail of a failure), within its budget.
  void Note(AStrView line);
  bool Waiting() const { return waitMs > 0; }
  // The exchange's clock went on: the pause runs down, and a minute of held-back lines ends with
  // the line that sums them up.
  void Elapse(int64_t ms);

 private:
  enum class Line { Failure, Recovery, Other };
  void Log(AStrView line, Line kind);

  AStr what_;
  int64_t nowMs_ = 0;            // the exchange's clock as this kind saw it
  std::deque<int64_t> written_;  // when the last lines were written, at most kRelayLinesPerMinute
  int64_t heldSinceMs_ = 0;      // when the first line held back was
  int heldFailures_ = 0;         // lines held back since then, by kind
  int heldRecoveries_ = 0;
  int heldOthers_ = 0;
};

// A question's own failure: tried this many times in all, then given up (an answer only once the
// relay has shown that it takes the answers of other questions).
inline constexpr int kRelayQuestionTries = 4;
// An answer the relay does not take because the link fails is given up after this long; the
// question, if the relay still offers it, is then run again.
inline constexpr int64_t kRelayAnswerHoldMs = 10 * 60000;
// A question given up is left alone this long (then tried again, should the relay still offer
// it); at most this many are remembered, the oldest forgotten first.
inline constexpr int64_t kRelayGivenUpKeepMs = 60 * 60000;
inline constexpr size_t kRelayLeftQuestionsMost = 10000;

// The own pause of one question: a refusal counts and sets it (1 s, doubling); true when the
// question has had its tries.
struct RelayQuestionTries {
  int refusals = 0;
  int64_t pauseMs = 0;
  int64_t waitMs = 0;
  AStr reason;          // why it was refused the last time
  bool Refused(AStrView why);
  bool Waiting() const { return waitMs > 0; }
  // The exchange's clock went on: the pause runs down.
  void Elapse(int64_t ms) { waitMs = waitMs > ms ? waitMs - ms : 0; }
};

// The answer of one question that ran, until the relay has taken all of its posts (the files
// the question sent, then the answer itself). Its question is never run again meanwhile.
struct RelayHeldAnswer {
  std::string key;                  // RelayGroupKey of the question
  AStr name;                        // "S-N" or "S", for the log
  std::vector<RelayRequest> posts;  // not yet taken, in their order
  RelayQuestionTries tries;         // refusals of these posts that were the question's own
  int64_t heldMs = 0;               // since the question ran
  bool posted = false;              // its posts went to the relay at least once
  // The relay took an answer of another question since this one was held or last refused: its
  // next refusal is its own, not the relay's trouble.
  bool othersTaken = false;
};

// The relay's refusal of a post of one question's held answer, in one answers job.
struct RelayAnswerRefusal {
  std::string key;  // RelayGroupKey of the question
  AStr why;         // the reason, for the log and to tell refusals alike
  AStr label;       // the post refused, for the log
};

// The refusals of one answers job, sorted: those that are their questions' own, and those not
// proven to be. The latter are the relay's trouble (alike) when they all share one reason and
// several questions met it while the relay took none.
struct RelayJobRefusals {
  std::vector<const RelayAnswerRefusal*> own;
  std::vector<const RelayAnswerRefusal*> unproven;
  bool alike = false;
};

// A question the link leaves alone for a while: its fetch was refused (and waits its own pause)
// or it was given up.
struct RelayLeftQuestion {
  std::string key;
  AStr name;
  RelayQuestionTries tries;
  bool givenUp = false;
  int64_t leftMs = 0;  // how long it has been given up
};

// The questions of the relay that met trouble.
class RelayBacklog {
 public:
  std::vector<RelayHeldAnswer> answers;  // in the order their questions ran
  std::vector<RelayLeftQuestion> left;

  // The questions the next list leaves out: every answer held, every fetch on its own pause,
  // every question given up.
  RelayGroupsLeft Leave() const;
  // The bytes of the posts held.
  size_t HeldBytes() const;
  // True when a held answer is not on a pause of its own.
  bool AnyDue() const;
  // The held answer or left question of that key; null when none.
  RelayHeldAnswer* Answer(const std::string& key);
  RelayLeftQuestion* Left(const std::string& key);
  RelayLeftQuestion& LeftFor(const std::string& key, AStrView name);
  // Gives the question up: its held answer (if any) is dropped and given back, and the list leaves
  // it alone for kRelayGivenUpKeepMs. Key and name are taken as copies: they may be the held
  // answer's own, which goes here.
  std::optional<RelayHeldAnswer> GiveUp(std::string key, AStr name);
  // Sorts the refusals of an answers job (one a question; takenKeys: the question of every post
  // the relay took in it). A refusal is its question's own when the relay took the answer of
  // another question in the job, or since the question was held or last refused. The others are
  // alike when they share one reason and several questions met it: in this job, or one now and
  // another held answer before, or pausedFor, the refusal the answers already pause for ("" when
  // they do not). Notes for every held answer that the job took another question's answer.
  RelayJobRefusals SortRefusals(const std::vector<RelayAnswerRefusal>& refused,
                                const std::vector<std::string>& takenKeys, AStrView pausedFor);
  // Forgets the trouble of a question whose fetch worked.
  void Forget(const std::string& key);
  // The exchange's clock went on: the own pauses run down; answers held longer than
  // kRelayAnswerHoldMs are moved to expired (to be logged) and their questions forgotten;
  // questions given up longer than kRelayGivenUpKeepMs are forgotten.
  void Elapse(int64_t ms, std::vector<RelayHeldAnswer>& expired);
};

}  // namespace kovra
