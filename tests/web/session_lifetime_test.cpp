// How sessions end, answered as the served base hands questions over with the session clock
// driven by the test: a session with no question for longer than the idle time ends with what it
// held, one used within it stays, and past the count bound of a login a new session is refused
// while every session it holds keeps what it posted.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "runtime/message_log.h"
#include "runtime/passing_strings.h"
#include "runtime/unique_strings.h"
#include "web/session_test_support.h"
#include "web/session_bounds.h"
#include "web/session_tab_store.h"

using namespace kovra;
using kovra::testing::SessionQuestions;
using kovra::testing::Params;

namespace {

class SessionLifetime : public SessionQuestions {
 protected:
  void SetUp() override {
    SessionQuestions::SetUp();
    Allow(u"Browse", u"Catalog", u"Goods");
    start_ = MomentSeconds(CurrentMoment());
    context().SessionClock = [this] { return MomentValue(start_ + minutes_ * 60); };
    SetGeneral(kSessionIdleSetting, u"1");
  }
  // A question of the login in the session at the minute of the session clock, posting a note.
  void Ask(int minute, AStrView login, AStrView session, AStrView note = u"") {
    minutes_ = minute;
    Params posted;
    if (!note.empty()) posted.emplace_back(u"p:Note", AStr(note));
    AskAs(login, session, posted);
  }
  std::set<AStr> Sessions(AStrView login) {
    std::set<AStr> sessions;
    for (const ValueTreeRow* row : *GetLoginSessionsTable(context(), login)->rows) {
      if (!CellText(row, names::Session).empty()) sessions.insert(CellText(row, names::Session));
    }
    return sessions;
  }
  AStr Note(AStrView login, AStrView session) {
    return context().GetSessionTabProperty(login, session, u"1", u"Note");
  }

  int64_t start_ = 0;
  int64_t minutes_ = 0;
};

TEST_F(SessionLifetime, ASessionIdlePastTheTimeEndsWithWhatItHeldAndOneUsedWithinItStays) {
  base_.SessionLogins = {{u"S1", u"Bob"}, {u"S2", u"Bob"}, {u"S3", u"Bob"}};
  Ask(0, u"Bob", u"S1", u"only S1 holds this 61c2");
  Ask(0, u"Bob", u"S2", u"S2's note 61c2");
  Ask(0, u"Bob", u"S3", u"S3's note 61c2");
  Ask(30, u"Bob", u"S2");
  ASSERT_EQ(Note(u"Bob", u"S1"), u"only S1 holds this 61c2");
  // Past the hour of S1's and S3's last question: the next question ends the idle sessions, but
  // never its own session, which it is using.
  Ask(61, u"Bob", u"S3");
  EXPECT_EQ(Text(), "BuildListFormPage");
  EXPECT_EQ(Sessions(u"Bob"), (std::set<AStr>{u"S2", u"S3"}));
  EXPECT_EQ(Note(u"Bob", u"S2"), u"S2's note 61c2");
  EXPECT_EQ(Note(u"Bob", u"S3"), u"S3's note 61c2");
  EXPECT_FALSE(base_.SessionLogins.contains(u"S1")) << "the ended session's login goes with it";
  EXPECT_TRUE(base_.SessionLogins.contains(u"S2"));
  SweepPassingStrings();
  EXPECT_EQ(FindInternedNumber(u"only S1 holds this 61c2"), 0);
  EXPECT_EQ(LogLinesWith(u"Sessions ended, no question for more than 1 hours: 1 (S1)"), 1);

  // S2, asked at minute 30, ends once an hour has passed, whoever asks next.
  Ask(89, u"Carol", u"C1");
  EXPECT_EQ(Sessions(u"Bob"), (std::set<AStr>{u"S2", u"S3"}));
  Ask(91, u"Carol", u"C1");
  EXPECT_EQ(Sessions(u"Bob"), std::set<AStr>{u"S3"});
  EXPECT_EQ(Sessions(u"Carol"), std::set<AStr>{u"C1"});
}

TEST_F(SessionLifetime, PastTheCountBoundANewSessionIsRefusedAndNoSessionEnds) {
  SetGeneral(kSessionLimitSetting, u"3");
  for (const char16_t* session : {u"S1", u"S2", u"S3"}) Ask(0, u"Bob", session, u"posted in " + AStr(session));
  base_.SessionLogins[u"S4"] = u"Bob";

  for (int minute : {10, 20}) {
    Ask(minute, u"Bob", u"S4", u"posted in S4");
    EXPECT_EQ(Text(),
              "Error! too many sessions: the login Bob keeps 3 sessions, the most it may keep; a new session is "
              "opened once one of them ends")
        << minute;
    EXPECT_EQ(Value("a"), Text());
    EXPECT_EQ(Sessions(u"Bob"), (std::set<AStr>{u"S1", u"S2", u"S3"})) << minute;
    for (const char16_t* session : {u"S1", u"S2", u"S3"}) {
      EXPECT_EQ(Note(u"Bob", session), u"posted in " + AStr(session)) << minute;
    }
  }
  EXPECT_EQ(LogLinesWith(u"Error! a new session S4 of the login Bob is refused"), 1) << "once while refused";
  EXPECT_FALSE(base_.SessionLogins.contains(u"S4")) << "a refused session keeps no login";
  // The bound is the login's: another login opens a session.
  Ask(30, u"Carol", u"C1", u"Carol's note");
  EXPECT_EQ(Note(u"Carol", u"C1"), u"Carol's note");

  // S1 is used again; once S2 and S3 are idle past the hour, S4 takes the room they leave.
  Ask(50, u"Bob", u"S1");
  Ask(61, u"Bob", u"S4", u"posted in S4");
  EXPECT_EQ(Text(), "BuildListFormPage");
  EXPECT_EQ(Sessions(u"Bob"), (std::set<AStr>{u"S1", u"S4"}));
  EXPECT_EQ(Note(u"Bob", u"S1"), u"posted in S1");
  EXPECT_EQ(Note(u"Bob", u"S4"), u"posted in S4");
}

}  // namespace
