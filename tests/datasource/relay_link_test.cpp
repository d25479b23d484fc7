// The relay link's memory between passes: the budget of lines of a kind that flaps, the own
// pauses and tries of one question, the answers and questions left over time, and an answer
// given up by its own key and name.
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
