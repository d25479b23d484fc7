// How sessions end, answered as the served base hands questions over with the session clock
// driven by the test: a session with no question for longer than the idle time ends with what it
// held, one used within it stays, and at the count bound of a login a new session ends the
// login's session used longest ago, one holding nothing posted first: a new visitor is never
// refused.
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

// At the count bound: sessions that posted nothing end to make room, used longest ago first,
// also when they were loaded after a restart; when every session holds posted values, a new one
// still opens and the posted session used longest ago ends.
TEST_F(SessionLifetime, AtTheCountBoundASessionHoldingNothingPostedMakesRoom) {
  SetGeneral(kSessionLimitSetting, u"3");
  // S1 posts; S2 and S3 only look (S3 after S2).
  Ask(0, u"Bob", u"S1", u"posted in S1");
  Ask(1, u"Bob", u"S2");
  Ask(2, u"Bob", u"S3");
  ASSERT_EQ(Sessions(u"Bob"), (std::set<AStr>{u"S1", u"S2", u"S3"}));
  base_.SessionLogins = {{u"S2", u"Bob"}, {u"S4", u"Bob"}};

  // S4 takes S2's room, S5 S3's, S6 S4's; S1 keeps what it posted.
  const struct {
    const char16_t* session;
    std::set<AStr> after;
  } opened[] = {
      {u"S4", {u"S1", u"S3", u"S4"}},
      {u"S5", {u"S1", u"S4", u"S5"}},
      {u"S6", {u"S1", u"S5", u"S6"}},
  };
  for (const auto& o : opened) {
    Ask(5, u"Bob", o.session);
    EXPECT_EQ(Text(), "BuildListFormPage") << AStrToUtf8(o.session);
    EXPECT_EQ(Sessions(u"Bob"), o.after) << AStrToUtf8(o.session);
    EXPECT_EQ(Note(u"Bob", u"S1"), u"posted in S1");
    ExpectExactCounts(AStrToUtf8(o.session));
  }
  EXPECT_FALSE(base_.SessionLogins.contains(u"S2")) << "an ended session's login goes with it";
  EXPECT_EQ(LogLinesWith(u"to make room in the login Bob"), 1) << "one line a minute while the login makes room";

  // The same after a restart: the line summing the minute is written at the stop; the loaded
  // sessions are counted and those holding nothing end.
  Restart();
  EXPECT_EQ(LogLinesWith(u"to make room in the login Bob, 0 of them holding posted values: 2 (S3, S4)"), 1);
  Allow(u"Browse", u"Catalog", u"Goods");
  context().SessionClock = [this] { return MomentValue(start_ + minutes_ * 60); };
  Ask(6, u"Bob", u"S7", u"posted in S7");
  EXPECT_EQ(Text(), "BuildListFormPage");
  EXPECT_EQ(Sessions(u"Bob").size(), 3u);
  EXPECT_TRUE(Sessions(u"Bob").contains(u"S1"));
  EXPECT_TRUE(Sessions(u"Bob").contains(u"S7"));
  Ask(7, u"Bob", u"S8", u"posted in S8");
  EXPECT_EQ(Sessions(u"Bob"), (std::set<AStr>{u"S1", u"S7", u"S8"}));
  ExpectExactCounts("after the restart");

  EXPECT_EQ(LogLinesWith(u"to make room in the login Bob, 0 of them holding posted values: 1 (S5)"), 1);

  // Every session holds posted values: a new session still opens, and the posted session used
  // longest ago ends (S1, loaded and not asked since); the line of the minute before comes first.
  base_.SessionLogins[u"S9"] = u"Bob";
  Ask(10, u"Bob", u"S9");
  EXPECT_EQ(Text(), "BuildListFormPage");
  EXPECT_EQ(Sessions(u"Bob"), (std::set<AStr>{u"S7", u"S8", u"S9"}));
  EXPECT_EQ(Note(u"Bob", u"S7"), u"posted in S7");
  EXPECT_EQ(LogLinesWith(u"to make room in the login Bob, 0 of them holding posted values: 1 (S6)"), 1);
  EXPECT_EQ(LogLinesWith(u"to make room in the login Bob, 1 of them holding posted values: 1 (S1)"), 1);
  // S1's user asks again: its question opens a new session as a new visitor's would, and S9,
  // holding nothing posted, makes room for it.
  Ask(11, u"Bob", u"S1", u"posted in S1 again");
  EXPECT_EQ(Text(), "BuildListFormPage");
  EXPECT_EQ(Sessions(u"Bob"), (std::set<AStr>{u"S1", u"S7", u"S8"}));
  EXPECT_EQ(Note(u"Bob", u"S1"), u"posted in S1 again");
  // The bound is the login's: another login opens a session.
  Ask(30, u"Carol", u"C1", u"Carol's note");
  EXPECT_EQ(Note(u"Carol", u"C1"), u"Carol's note");
  EXPECT_EQ(Sessions(u"Bob").size(), 3u);
  ExpectExactCounts("at the end");
}

// One web user fills its login's budget, each post making room by ending the posting session
// used longest ago, and then opens sessions that only look, far past the count bound: every one is
// answered, the sessions still held keep what they posted, an earlier session of the login and a
// new visitor are answered, and the counts stay within the budget.
TEST_F(SessionLifetime, EmptySessionsAtAFullLoginShutNoOneOut) {
  SetGeneral(kSessionLimitSetting, u"10");
  SetGeneral(kLoginPostedBytesSetting, u"60000");
  std::vector<AStr> posting;
  for (int i = 0; i < 10; ++i) {
    const AStr session = u"P" + IntToAStr(i);
    minutes_ = i;
    Params names;
    for (int n = 0; n < 10; ++n) names.emplace_back(session + u" name " + IntToAStr(n), std::u16string(200, u'v'));
    AskAs(u"Bob", session, names);
    ASSERT_EQ(Text(), "BuildListFormPage") << i;
    EXPECT_LE(LoginHeld(u"Bob"), 60000) << i;
    posting.push_back(session);
  }
  const std::set<AStr> kept = Sessions(u"Bob");
  ASSERT_GE(kept.size(), 2u);
  ASSERT_LT(kept.size(), 10u);
  EXPECT_TRUE(kept.contains(posting.back()));
  EXPECT_FALSE(kept.contains(posting.front()));
  for (int i = 0; i < 60; ++i) {
    minutes_ = 20 + i / 10;
    Answer({{u"idq", u"E" + IntToAStr(i)}, {u"login", u"Bob"}, {u"pwd", u"bob"}, {u"q", u"Menu"}});
    ASSERT_EQ(Text().find("Error!"), std::string::npos) << i << ": " << Text();
    EXPECT_LE(LoginHeld(u"Bob"), 60000) << i;
    EXPECT_LE(static_cast<int64_t>(Sessions(u"Bob").size()), 10) << i;
  }
  ExpectExactCounts("after the empty sessions");
  Answer({{u"idq", *kept.begin()}, {u"login", u"Bob"}, {u"pwd", u"bob"}, {u"idps", u"1"}, {u"q", u"Menu"}});
  EXPECT_EQ(Text().find("Error!"), std::string::npos) << Text();
  AskAs(u"Bob", posting.back(), {});
  EXPECT_EQ(Text(), "BuildListFormPage");
  AskAs(u"Bob", u"a new visitor", {});
  EXPECT_EQ(Text(), "BuildListFormPage");
  for (const AStr& session : kept) {
    EXPECT_EQ(context().GetSessionTabProperty(u"Bob", session, u"1", session + u" name 9"), std::u16string(200, u'v'))
        << AStrToUtf8(session);
  }
  EXPECT_LE(LoginHeld(u"Bob"), 60000);
  ExpectExactCounts("at the end");
}

// A login shared by many visitors stays open. Three sessions of Bob each ask a folder-like page
// that writes its own field (the folder's name), a text it shows and the piece state of its long
// table, then ask again as the case says; the login keeps three sessions. Only what a user brought
// makes a session hold posted values: the page's own rows, a field posted back as the page wrote
// it and the state names the page has do not; a renamed folder, a piece-state name of a table the
// page does not have and a note do, also over a restart. A new visitor is then answered, ending
// the session used longest ago among those holding nothing posted, or among all when each holds
// posts; so is the visitor whose session ended. At the login's byte budget a post makes room the
// same way.
TEST_F(SessionLifetime, ASharedLoginStaysOpen) {
  SetGeneral(kSessionLimitSetting, u"3");
  Page("BuildListFormPage", "Catalog", [](TWebContext& c) {
    c.DefineTabProperty(u"DescriptionFolder", u"String", u"Folder of " + c.CurrentSession, false, false);
    c.SetTabPropertyValue(u"FileContents", u"HTML", std::u16string(500, u'm'));
    int64_t first = 0;
    c.DefineDataTablePiece(u"TableFiles", 250, first);
    return AStr(u"BuildListFormPage");
  });
  const Params note = {{u"p:Note", u"a note"}};
  const struct {
    const char* what;
    std::vector<Params> asked;  // what A1, A2 and A3 post in their second question
    bool restart;
    bool fullLogin;  // the login's byte budget set to what the sessions hold before the new visitor
    Params newVisitor;            // what the new visitor posts
    std::set<AStr> posting;       // the sessions holding posted values before the new visitor
    const char16_t* ended;        // the session that makes room for the new visitor
  } cases[] = {
      {"the page's own rows", {{}, {}, {}}, false, false, {}, {}, u"A1"},
      {"a field posted back as the page wrote it", {{{u"p:DescriptionFolder", u"Folder of A1"}}, {}, {}}, false, false,
       {}, {}, u"A1"},
      {"state names the page has",
       {{{u"pdn:TableFiles", u"2"}, {u"pds:TableFiles", u"50"}, {u"sort", u"Name"}, {u"view", u"ShowAllFiles"}}, {}, {}},
       false, false, {}, {}, u"A1"},
      {"a renamed folder", {{{u"p:DescriptionFolder", u"Renamed"}}, {}, {}}, false, false, {}, {u"A1"}, u"A2"},
      {"a state name the page has not", {{{u"pds:NoSuchTable", u"5"}}, {}, {}}, false, false, {}, {u"A1"}, u"A2"},
      {"every session holding posts", {note, note, note}, false, false, {}, {u"A1", u"A2", u"A3"}, u"A1"},
      {"posted rows over a restart", {note, {}, {}}, true, false, {}, {u"A1"}, u"A2"},
      {"page rows over a restart", {{}, {}, {}}, true, false, {}, {}, u"A1"},
      {"the login's byte budget", {note, note, note}, false, true, note, {u"A1", u"A2", u"A3"}, u"A1"},
  };
  for (const auto& c : cases) {
    const std::vector<AStr> ids = {u"A1", u"A2", u"A3"};
    for (size_t i = 0; i < ids.size(); ++i) {
      Ask(static_cast<int>(i), u"Bob", ids[i]);
      ASSERT_EQ(Text(), "BuildListFormPage") << c.what;
      AskAs(u"Bob", ids[i], c.asked[i]);
      ASSERT_EQ(Text(), "BuildListFormPage") << c.what << " " << AStrToUtf8(ids[i]);
    }
    EXPECT_EQ(context().GetSessionTabProperty(u"Bob", u"A2", u"1", u"DescriptionFolder"), u"Folder of A2") << c.what;
    if (c.restart) {
      Restart();
      Allow(u"Browse", u"Catalog", u"Goods");
      context().SessionClock = [this] { return MomentValue(start_ + minutes_ * 60); };
    }
    std::set<AStr> posting;
    for (const auto& [id, held] : context().LoginHoldings.at(GetLoginSessionsTable(context(), u"Bob")).sessions) {
      if (held.posted > 0) posting.insert(id);
    }
    EXPECT_EQ(posting, c.posting) << c.what;
    ExpectExactCounts(c.what);

    if (c.fullLogin) {
      // One session (of about 3 000 bytes) more than the new visitor needs; the count bound would
      // keep all three.
      const auto& login = context().LoginHoldings.at(GetLoginSessionsTable(context(), u"Bob"));
      SetGeneral(kLoginPostedBytesSetting, IntToAStr(login.bytes - login.shown + 100));
      SetGeneral(kSessionLimitSetting, u"4");
    }
    minutes_ = 5;
    AskAs(u"Bob", u"N1", c.newVisitor);
    EXPECT_EQ(Text(), "BuildListFormPage") << c.what;
    std::set<AStr> expected = {u"A1", u"A2", u"A3", u"N1"};
    expected.erase(c.ended);
    EXPECT_EQ(Sessions(u"Bob"), expected) << c.what;
    // The sessions still held keep what they posted.
    for (size_t i = 0; i < ids.size(); ++i) {
      if (expected.contains(ids[i]) && c.asked[i] == note) {
        EXPECT_EQ(Note(u"Bob", ids[i]), u"a note") << c.what;
      }
    }
    // The visitor whose session ended asks again, and is answered in a new session.
    SetGeneral(kLoginPostedBytesSetting, u"");
    SetGeneral(kSessionLimitSetting, u"3");
    minutes_ = 6;
    AskAs(u"Bob", c.ended, {});
    EXPECT_EQ(Text(), "BuildListFormPage") << c.what;
    EXPECT_TRUE(Sessions(u"Bob").contains(c.ended)) << c.what;
    EXPECT_EQ(Sessions(u"Bob").size(), 3u) << c.what;
    ExpectExactCounts(c.what);

    Params cleared = {{u"q", u"ClearSessions"}};
    for (const AStr& id : Sessions(u"Bob")) cleared.emplace_back(id, u"delete");
    Answer(cleared, 2);
    ASSERT_TRUE(Sessions(u"Bob").empty()) << c.what;
  }
}

}  // namespace
