// The relay link's memory between passes: the budget of lines of a kind that flaps, the own
// pauses and tries of one question, the answers and questions left over time, whose trouble the
// refusals of an answers job are, and an answer given up by its own key and name.
#include <gtest/gtest.h>

#include "datasource/relay_link.h"
#include "support/logged_texts.h"

using namespace kovra;
using kovra::testing::LoggedTexts;

namespace {

TEST(RelayFailuresBudget, AKindThatFlapsWritesAFewLinesAMinuteAndSumsUpTheRest) {
  LogClear();
  RelayFailures kind(u"The list");
  // Twenty changes, one a second: three lines are written, the rest summed up when the minute
  // since the first held back is over.
  for (int i = 0; i < 10; ++i) {
    kind.Failed(u"failed", u"500");
    kind.Elapse(1000);
    kind.Succeeded(u"came again");
    kind.Elapse(1000);
  }
  kind.Failed(u"failed", u"503");
  EXPECT_EQ(LoggedTexts(), (std::vector<std::string>{"failed", "came again after 1 failure", "failed"}));
  kind.Elapse(60000 - 17000 - 1);  // the first line held back came at 3 s
  EXPECT_EQ(LogCount(), 3);
  kind.Elapse(1);
  ASSERT_EQ(LogCount(), 4);
  EXPECT_EQ(LoggedTexts()[3],
            "The list: 18 more lines within a minute not written one by one (9 failed, 9 worked again); failing now - 503");
  // A minute after the lines written, the kind writes again.
  kind.Succeeded(u"came again");
  EXPECT_EQ(LoggedTexts().back(), "came again after 1 failure");
  // The pause doubles to a minute whatever the budget.
  EXPECT_EQ(kind.pauseMs, 0);
  for (int i = 0; i < 8; ++i) {
    kind.Failed(u"failed", u"500");
    kind.Elapse(kind.waitMs);
  }
  EXPECT_EQ(kind.pauseMs, 60000);
  LogClear();
}

TEST(RelayBacklog, AQuestionHasItsTriesAndAnswersAndGivenUpQuestionsAreLetGoInTime) {
  RelayQuestionTries tries;
  std::vector<int64_t> pauses;
  std::vector<bool> givenUp;
  for (int i = 0; i < 4; ++i) {
    givenUp.push_back(tries.Refused(u"HTTP status 413"));
    pauses.push_back(tries.pauseMs);
  }
  EXPECT_EQ(pauses, (std::vector<int64_t>{1000, 2000, 4000, 8000}));
  EXPECT_EQ(givenUp, (std::vector<bool>{false, false, false, true}));

  RelayBacklog backlog;
  backlog.answers.push_back(RelayHeldAnswer{"501#1", u"501", {RelayRequest{}}, {}, 0});
  backlog.answers.push_back(RelayHeldAnswer{"502#2", u"502", {RelayRequest{}}, {}, 0});
  backlog.answers[1].tries.Refused(u"HTTP status 413");
  backlog.LeftFor("503-2", u"503-2").tries.Refused(u"HTTP status 404");
  backlog.LeftFor("504-2", u"504-2");  // refused once, its pause over: fetched again
  backlog.GiveUp("505#5", u"505");
  EXPECT_EQ(backlog.Leave().keys, (std::set<std::string>{"501#1", "502#2", "503-2", "505#5"}));
  EXPECT_TRUE(backlog.AnyDue());

  std::vector<RelayHeldAnswer> expired;
  backlog.Elapse(kRelayAnswerHoldMs - 1, expired);
  EXPECT_TRUE(expired.empty());
  EXPECT_EQ(backlog.Leave().keys, (std::set<std::string>{"501#1", "502#2", "505#5"})) << "own pauses over";
  backlog.Elapse(1, expired);
  ASSERT_EQ(expired.size(), 2u) << "answers not taken in time are given up";
  EXPECT_TRUE(backlog.answers.empty());
  backlog.Elapse(kRelayGivenUpKeepMs - kRelayAnswerHoldMs, expired);
  EXPECT_EQ(backlog.Left("505#5"), nullptr) << "a question given up is let go after a while";
  EXPECT_NE(backlog.Left("503-2"), nullptr);
}

// Whose trouble the refusals of one answers job are: a question's own when the relay took
// another question's answer in the job or since the question was last refused; the relay's when
// several questions met the same refusal and it took none.
TEST(RelayBacklog, TheRefusalsOfAJobAreTheQuestionsOwnOrTheRelaysTrouble) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> refusedBefore;  // held answers refused once: key, reason
    std::vector<std::string> takenBefore;                            // a job before this one took these
    std::vector<std::pair<std::string, std::string>> refused;        // key, reason
    std::vector<std::string> taken;
    std::string pausedFor;
    std::vector<std::string> own;
    std::vector<std::string> unproven;
    bool alike;
  };
  const Case cases[] = {
      {"two alike, nothing taken", {}, {}, {{"A", "413"}, {"B", "413"}}, {}, "", {}, {"A", "B"}, true},
      {"two of different reasons", {}, {}, {{"A", "413"}, {"B", "404"}}, {}, "", {}, {"A", "B"}, false},
      {"another question taken in the job", {}, {}, {{"A", "413"}}, {"B"}, "", {"A"}, {}, false},
      {"only its own file taken", {}, {}, {{"A", "413"}}, {"A"}, "", {}, {"A"}, false},
      {"another question taken since", {}, {"B"}, {{"A", "413"}}, {}, "", {"A"}, {}, false},
      {"one now, another before", {{"B", "413"}}, {}, {{"A", "413"}}, {}, "", {}, {"A"}, true},
      {"one now, itself before", {{"A", "413"}}, {}, {{"A", "413"}}, {}, "", {}, {"A"}, false},
      {"the refusal the answers pause for", {}, {}, {{"A", "413"}}, {}, "413", {}, {"A"}, true},
      {"another than they pause for", {}, {}, {{"A", "404"}}, {}, "413", {}, {"A"}, false},
  };
  const auto keys = [](const std::vector<const RelayAnswerRefusal*>& refusals) {
    std::vector<std::string> out;
    for (const RelayAnswerRefusal* refusal : refusals) out.push_back(refusal->key);
    return out;
  };
  const auto refusalsOf = [](const std::vector<std::pair<std::string, std::string>>& list) {
    std::vector<RelayAnswerRefusal> out;
    for (const auto& [key, why] : list) out.push_back({key, Utf8ToAStr(why), Utf8ToAStr(key + ".txt")});
    return out;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RelayBacklog backlog;
    for (const char* key : {"A", "B", "C"}) {
      RelayHeldAnswer held;
      held.key = key;
      held.posts.emplace_back();
      backlog.answers.push_back(std::move(held));
    }
    for (const auto& [key, why] : c.refusedBefore) backlog.Answer(key)->tries.Refused(Utf8ToAStr(why));
    if (!c.takenBefore.empty()) backlog.SortRefusals({}, c.takenBefore, u"");
    const std::vector<RelayAnswerRefusal> refused = refusalsOf(c.refused);
    const RelayJobRefusals sorted = backlog.SortRefusals(refused, c.taken, Utf8ToAStr(c.pausedFor));
    EXPECT_EQ(keys(sorted.own), c.own);
    EXPECT_EQ(keys(sorted.unproven), c.unproven);
    EXPECT_EQ(sorted.alike, c.alike);
    // A refusal uses up what was taken since: the next refusal alone is proven by nothing.
    const std::vector<RelayAnswerRefusal> again = refusalsOf({c.refused.front()});
    EXPECT_TRUE(backlog.SortRefusals(again, {}, u"").own.empty());
  }
}

// The give-up is handed the held answer's own key and name, as the link hands them: they stay
// whole while that answer goes, wherever it stood among the others (names longer than a short
// string, so that they live apart from the answer).
TEST(RelayBacklog, AnAnswerGivenUpByItsOwnKeyAndNameIsRememberedByThem) {
  const std::vector<AStr> names = {u"7700000001-12", u"7700000002-12", u"7700000003-12"};
  for (size_t place = 0; place < names.size(); ++place) {
    SCOPED_TRACE(place);
    RelayBacklog backlog;
    for (const AStr& name : names) {
      RelayHeldAnswer held;
      held.key = AStrToUtf8(name) + "#key-of-a-long-question";
      held.name = name;
      held.posts.emplace_back();
      held.posts.back().answerFile = u"fs/" + name + u".png";
      backlog.answers.push_back(std::move(held));
    }
    const RelayHeldAnswer& given = backlog.answers[place];
    const std::optional<RelayHeldAnswer> dropped = backlog.GiveUp(given.key, given.name);
    const std::string key = AStrToUtf8(names[place]) + "#key-of-a-long-question";
    ASSERT_TRUE(dropped.has_value());
    EXPECT_EQ(dropped->name, names[place]);
    ASSERT_EQ(dropped->posts.size(), 1u) << "the posts the relay did not take go with it";
    EXPECT_EQ(dropped->posts[0].answerFile, u"fs/" + names[place] + u".png");
    EXPECT_EQ(backlog.answers.size(), 2u);
    EXPECT_EQ(backlog.Answer(key), nullptr);
    const RelayLeftQuestion* left = backlog.Left(key);
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(left->name, names[place]);
    EXPECT_TRUE(left->givenUp);
    EXPECT_TRUE(backlog.Leave().keys.contains(key));
  }
  // A question without a held answer (its fetch was refused) is given up all the same.
  RelayBacklog backlog;
  EXPECT_FALSE(backlog.GiveUp("503-2", u"503-2").has_value());
  EXPECT_TRUE(backlog.Left("503-2")->givenUp);
}

}  // namespace
