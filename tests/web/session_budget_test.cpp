// The budget of a session's posted names and values, answered as the served base hands questions
// over: a question that would pass it is refused whole and changes nothing, the session gets room
// back when its tabs go, and the texts only the dropped rows held are freed by the questions
// themselves.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "runtime/message_log.h"
#include "runtime/passing_strings.h"
#include "runtime/str_to_number.h"
#include "runtime/unique_strings.h"
#include "users/logins_rights.h"
#include "web/session_test_support.h"
#include "web/session_bounds.h"
#include "web/session_tab_store.h"

using namespace kovra;
using kovra::testing::SessionQuestions;
using kovra::testing::Params;

namespace {

class SessionBudget : public SessionQuestions {
 protected:
  // A question of the administrator in session S1; tab empty: the question names no tab.
  void Ask(AStrView tab, const Params& posted, AStrView q = u"Catalog.Goods") {
    Params params = {{u"idq", u"S1"}, {u"login", u"Administrator"}, {u"pwd", u"adm"}};
    if (!tab.empty()) params.emplace_back(u"idps", AStr(tab));
    params.emplace_back(u"q", AStr(q));
    params.insert(params.end(), posted.begin(), posted.end());
    Answer(params);
  }
  // count names new to the process (prefix + number), each with a value.
  static Params Names(const std::u16string& prefix, int count, const std::u16string& value) {
    Params names;
    for (int i = 0; i < count; ++i) names.emplace_back(prefix + IntToAStr(i), value);
    return names;
  }
  // Every row of the login's sessions table with its moment and every property row, as text.
  std::string Dump() {
    std::string out;
    for (const ValueTreeRow* row : *context_->LoginSessionsTable->rows) {
      out += AStrToUtf8(CellText(row, names::Session) + u"/" + CellText(row, names::Tab) + u"@" +
                        CellText(row, names::MomentChange)) + ":";
      const ValueTable* properties = RowPropertiesTable(row);
      for (const ValueTreeRow* p : *properties->rows) {
        for (const char16_t* column : {u"Property", u"Value", u"Type", u"Name", u"UI", u"TypesForChoose"}) {
          out += AStrToUtf8(p->GetSByName(column)) + "|";
        }
        out += ";";
      }
      out += "\n";
    }
    return out + "long texts " + std::to_string(context_->LongTextStore->Count());
  }
  std::string TabValue(AStrView property, AStrView ui = u"") {
    return AStrToUtf8(GetTabProperty(context_->CurrentTabProperties, property, ui));
  }
};

TEST_F(SessionBudget, AQuestionPastTheBudgetIsRefusedAndChangesNothing) {
  SetGeneral(kPostedBytesSetting, u"100000");
  Ask(u"", {{u"p:Note", u"first"}, {u"ch:Goods:a", u"1"}, {u"sort", u"Name"}});
  const AStr tab = context_->CurrentTab;
  Ask(tab, {{u"p:Note", u"second"}});
  ASSERT_EQ(Text(), "BuildListFormPage");
  const std::string before = Dump();

  // 400 new names with long values: far more than the budget.
  const Params big = Names(u"big name ", 400, std::u16string(100, u'v'));
  const struct {
    const char* what;
    AStr tab;
    const char16_t* q;
    Params more;
  } cases[] = {
      {"the same tab", tab, u"Catalog.Goods", {}},
      {"a new tab", u"", u"Catalog.Goods", {}},
      {"the menu's new tab", tab, u"Menu", {}},
      {"a choice page's action", tab, u"Catalog.Goods", {{u"action", u"Select"}}},
      {"a change of a held value too", tab, u"Catalog.Goods", {{u"p:Note", u"third"}, {u"ch:Goods:b", u"1"}}},
  };
  for (const auto& c : cases) {
    Params posted = c.more;
    posted.insert(posted.end(), big.begin(), big.end());
    Ask(c.tab, posted, c.q);
    EXPECT_EQ(Text().rfind("Error! the question is too large: its session would hold more than 100000 bytes", 0), 0u)
        << c.what << ": " << Text();
    EXPECT_EQ(Value("a"), Text()) << c.what;
    EXPECT_EQ(Dump(), before) << c.what;
  }
  EXPECT_EQ(LogLinesWith(u"Error! a question of the session S1 of the login Administrator is refused"), 1)
      << "one line while the session's questions are refused";

  // A question that fits is taken again.
  Ask(tab, {{u"p:Note", u"third"}, {u"ch:Goods:b", u"1"}});
  EXPECT_EQ(Text(), "BuildListFormPage");
  EXPECT_EQ(TabValue(u"Note"), "third");
  EXPECT_EQ(TabValue(u"Goods", u"b"), "1");
  EXPECT_EQ(TabValue(u"sort"), "Name");
  // Refused again within the minute: summed, not written again (see RefusalsLogOneLineAMinute).
  Ask(tab, big);
  EXPECT_EQ(LogLinesWith(u"Error! a question of the session S1 of the login Administrator is refused"), 1);
}

TEST_F(SessionBudget, PostingAgainCostsNothingAndDroppedTabsGiveRoomBack) {
  SetGeneral(kPostedBytesSetting, u"100000");
  SetGeneral(kTabLimitSetting, u"2");
  const Params first = Names(u"first tab's name ", 60, u"a value of the first tab");
  Ask(u"", first);
  const AStr tabA = context_->CurrentTab;
  ASSERT_EQ(TabValue(u"first tab's name 59"), "a value of the first tab");
  // Everything posted again as it is (the client program does so): nothing grows.
  for (int i = 0; i < 3; ++i) {
    Ask(tabA, first);
    EXPECT_EQ(Text(), "BuildListFormPage") << i;
  }
  Ask(u"", Names(u"second tab's name ", 60, u"a value of the second tab"));
  EXPECT_EQ(Text(), "BuildListFormPage");
  const Params third = Names(u"third tab's name ", 60, u"a value of the third tab");
  Ask(u"", third);
  EXPECT_EQ(Text().rfind("Error! the question is too large", 0), 0u);

  // A new tab that posts nothing is opened and the first tab, used longest ago, goes: its room
  // is the third tab's.
  Ask(u"", {});
  const AStr tabC = context_->CurrentTab;
  EXPECT_EQ(SessionTabTable(context_->LoginSessionsTable, u"S1", tabA), nullptr);
  Ask(tabC, third);
  EXPECT_EQ(Text(), "BuildListFormPage");
  EXPECT_EQ(TabValue(u"third tab's name 0"), "a value of the third tab");
  EXPECT_LE(SessionHeldBytes(*context_, context_->LoginSessionsTable, u"S1"), 100000);
}

TEST_F(SessionBudget, TheTextsOfDroppedTabsGoWithTheQuestionThatDropsThem) {
  SetGeneral(kTabLimitSetting, u"2");
  Ask(u"", {});
  SweepPassingStrings();
  const int64_t before = InternedLiveCount();
  Ask(u"", Names(u"a name only this tab holds ", 5000, u"1"));
  ASSERT_EQ(TabValue(u"a name only this tab holds 4999"), "1");
  EXPECT_GE(InternedLiveCount(), before + 5000);
  Ask(u"", {});
  Ask(u"", {});  // the tab of the 5 000 names goes
  EXPECT_EQ(FindInternedNumber(u"a name only this tab holds 0"), 0);
  EXPECT_EQ(FindInternedNumber(u"a name only this tab holds 4999"), 0);
  EXPECT_LE(InternedLiveCount(), before + 100);
}

TEST_F(SessionBudget, TheBudgetsOfALoginAndOfTheServerAndTheIdleTimeAreSettingsWithDefaults) {
  const struct {
    const char16_t* setting;
    int64_t (*read)(const TWebContext&);
    int64_t byDefault;
  } cases[] = {
      {kLoginPostedBytesSetting, MaxPostedBytesPerLogin, 67108864},
      {kServerPostedBytesSetting, MaxPostedBytesOnServer, 268435456},
      {kSessionIdleSetting, SessionIdleSeconds, 24 * 3600},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.read(context()), c.byDefault) << AStrToUtf8(c.setting);
    SetGeneral(c.setting, u" 5 ");
    EXPECT_EQ(c.read(context()), c.setting == AStrView(kSessionIdleSetting) ? 5 * 3600 : 5) << AStrToUtf8(c.setting);
    SetGeneral(c.setting, u"none");
    EXPECT_EQ(c.read(context()), c.byDefault) << AStrToUtf8(c.setting);
  }
}

// Two logins posting together up to the server's budget: the question that would pass it is
// refused whole, naming that budget; what the sessions posted before stays; the counts never pass
// the budget and stay exact; a session that ends gives its room back. An administrator is
// answered, and posts past the budget by less than a login's budget. (A login's own budget refuses
// no one: its sessions make room, SessionLifetime.ASharedLoginStaysOpen.)
TEST_F(SessionBudget, TheServerIsRefusedPastItsBudgetAndWhatWasPostedStays) {
  Allow(u"Browse", u"Catalog", u"Goods");
  const struct {
    const char* what;
    const char16_t* setting;
    std::vector<const char16_t*> posters;  // logins posting in turn, each time in a new session
    const char16_t* other;                 // a login that asks and posts while the budget is spent
    const char* reason;
  } cases[] = {
      {"server", kServerPostedBytesSetting, {u"Bob", u"Carol"}, u"Administrator",
       "Error! the question is too large: the server would hold more than 60000 bytes of posted names and values"},
  };
  for (const auto& c : cases) {
    SetGeneral(c.setting, u"60000");
    const std::u16string tag = Utf8ToAStr(c.what);
    // 20 new names a question, about 17 000 bytes counted.
    const auto post = [&](const AStr& session) { return Names(tag + u" " + session + u" name ", 20, std::u16string(50, u'v')); };
    const auto held = [&] {
      int64_t bytes = 0;
      for (const char16_t* login : c.posters) bytes += LoginHeld(login);
      return bytes;
    };
    std::vector<std::pair<AStr, AStr>> taken;  // login, session
    AStr refusedLogin;
    AStr refusedSession;
    for (int i = 0; i < 10 && refusedSession.empty(); ++i) {
      const AStr login = c.posters[static_cast<size_t>(i) % c.posters.size()];
      const AStr session = tag + u"-" + IntToAStr(i);
      AskAs(login, session, post(session));
      if (Text() == "BuildListFormPage") {
        taken.emplace_back(login, session);
      } else {
        refusedLogin = login;
        refusedSession = session;
      }
      EXPECT_LE(held(), 60000) << c.what << " " << i;
      ExpectExactCounts(c.what);
    }
    ASSERT_GE(taken.size(), 2u) << c.what << ": " << Text();
    ASSERT_FALSE(refusedSession.empty()) << c.what;
    EXPECT_EQ(Text(), c.reason) << c.what;
    EXPECT_EQ(Value("a"), Text()) << c.what;
    EXPECT_FALSE(HasSessionRows(GetLoginSessionsTable(context(), refusedLogin), refusedSession)) << c.what;
    for (const auto& [login, session] : taken) {
      for (const auto& [name, value] : post(session)) {
        ASSERT_EQ(context().GetSessionTabProperty(login, session, u"1", name), value) << c.what << " " << AStrToUtf8(name);
      }
    }
    // Asked again, refused again, logged once.
    AskAs(refusedLogin, refusedSession, post(refusedSession));
    EXPECT_EQ(Text(), c.reason) << c.what;
    EXPECT_EQ(LogLinesWith(Utf8ToAStr(c.reason).substr(35)), 1) << c.what;

    // Another login is answered, and its post is taken.
    const AStr otherSession = tag + u"-other";
    AskAs(c.other, otherSession, {});
    EXPECT_EQ(Text(), "BuildListFormPage") << c.what;
    AskAs(c.other, otherSession, post(otherSession));
    EXPECT_EQ(Text(), "BuildListFormPage") << c.what;
    EXPECT_EQ(context().GetSessionTabProperty(c.other, otherSession, u"1", tag + u" " + otherSession + u" name 0"),
              std::u16string(50, u'v')) << c.what;
    ExpectExactCounts(c.what);

    // The other session and the first session quit: their room is given back and the refused
    // post is taken.
    AskAs(c.other, otherSession, {}, u"quit");
    const auto& [firstLogin, firstSession] = taken.front();
    AskAs(firstLogin, firstSession, {}, u"quit");
    EXPECT_EQ(Text(), "quit") << c.what;
    ExpectExactCounts(c.what);
    AskAs(refusedLogin, refusedSession, post(refusedSession));
    EXPECT_EQ(Text(), "BuildListFormPage") << c.what;
    EXPECT_EQ(context().GetSessionTabProperty(refusedLogin, refusedSession, u"1", tag + u" " + refusedSession + u" name 19"),
              std::u16string(50, u'v')) << c.what;
    // The next row starts from no sessions.
    Params cleared = {{refusedSession, u"delete"}};
    for (const auto& [login, session] : taken) cleared.emplace_back(session, u"delete");
    cleared.emplace_back(u"q", u"ClearSessions");
    Answer(cleared, 2);
    ExpectExactCounts(c.what);
    SetGeneral(c.setting, u"");
  }
}

// A budget spent and then given room back takes a post that fits: after a value is replaced by a
// shorter one (in the session, in another session of the login, in a session of another login)
// and after a login holding sessions is removed.
TEST_F(SessionBudget, APostThatFitsIsTakenOnceRoomIsGivenBack) {
  Allow(u"Browse", u"Catalog", u"Goods");
  const struct {
    const char* what;
    const char16_t* setting;
    const char16_t* firstLogin;
    const char16_t* firstSession;
    const char16_t* secondLogin;
    const char16_t* secondSession;
    bool removeFirst;  // room comes back by removing the first login, not by shorter values
    const char* reason;
  } cases[] = {
      {"shorter values in the session", kPostedBytesSetting, u"Bob", u"V1", u"Bob", u"V1", false, "its session"},
      {"shorter values on the server", kServerPostedBytesSetting, u"Bob", u"V4", u"Carol", u"V5", false, "the server"},
      {"a removed login", kServerPostedBytesSetting, u"Bob", u"V6", u"Carol", u"V7", true, "the server"},
  };
  for (const auto& c : cases) {
    SetGeneral(c.setting, u"60000");
    const std::u16string tag = Utf8ToAStr(c.what);
    // 20 names with values of 300 units: about 37 000 bytes counted; with values of one unit
    // about 13 000.
    const Params first = Names(tag + u" first ", 20, std::u16string(300, u'f'));
    const Params shorter = Names(tag + u" first ", 20, u"s");
    const Params second = Names(tag + u" second ", 20, std::u16string(300, u'g'));
    AskAs(c.firstLogin, c.firstSession, first);
    ASSERT_EQ(Text(), "BuildListFormPage") << c.what;
    AskAs(c.secondLogin, c.secondSession, second);
    EXPECT_EQ(Text(), "Error! the question is too large: " + std::string(c.reason) +
                          " would hold more than 60000 bytes of posted names and values")
        << c.what;
    if (c.removeFirst) {
      ASSERT_TRUE(RemoveLogin(context(), c.firstLogin)) << c.what;
    } else {
      AskAs(c.firstLogin, c.firstSession, shorter);
      ASSERT_EQ(Text(), "BuildListFormPage") << c.what;
      EXPECT_EQ(context().GetSessionTabProperty(c.firstLogin, c.firstSession, u"1", tag + u" first 0"), u"s");
    }
    ExpectExactCounts(c.what);
    AskAs(c.secondLogin, c.secondSession, second);
    EXPECT_EQ(Text(), "BuildListFormPage") << c.what;
    EXPECT_EQ(context().GetSessionTabProperty(c.secondLogin, c.secondSession, u"1", tag + u" second 19"),
              std::u16string(300, u'g')) << c.what;
    ExpectExactCounts(c.what);
    Params cleared = {{c.firstSession, u"delete"}, {c.secondSession, u"delete"}, {u"q", u"ClearSessions"}};
    Answer(cleared, 2);
    SetGeneral(c.setting, u"");
  }
}

// A renamed login's count moves with its sessions; a login's table renamed over is no longer
// counted for the server.
TEST_F(SessionBudget, ARenamedLoginsCountMovesWithItsSessions) {
  Allow(u"Browse", u"Catalog", u"Goods");
  AskAs(u"Bob", u"B1", Names(u"Bob's name ", 10, std::u16string(100, u'b')));
  AskAs(u"Carol", u"C1", Names(u"Carol's name ", 10, std::u16string(100, u'c')));
  const int64_t bob = LoginHeld(u"Bob");
  const int64_t carol = LoginHeld(u"Carol");
  const int64_t server = context().ServerHolding.bytes;
  ASSERT_GT(bob, 0);
  ASSERT_GT(carol, 0);
  RenameLogin(context(), FindRowByText(context().TableLogins, u"Description", u"Bob"), u"Robert");
  EXPECT_EQ(LoginHeld(u"Robert"), bob);
  EXPECT_EQ(context().ServerHolding.bytes, server);
  ExpectExactCounts("renamed");
  // Carol's row renamed onto the name Robert: Robert's old table goes, and with it its count.
  ValueTreeRow* robert = FindRowByText(context().TableLogins, u"Description", u"Robert");
  context().TableLogins->DeleteRow(robert->index);
  RenameLogin(context(), FindRowByText(context().TableLogins, u"Description", u"Carol"), u"Robert");
  EXPECT_EQ(LoginHeld(u"Robert"), carol);
  EXPECT_EQ(context().ServerHolding.bytes, server - bob);
  ExpectExactCounts("renamed over another");
}

// What the sessions saved over a restart hold is counted when they are loaded, before the first
// question: the server does not hold more than its budget after one restart or after two.
TEST_F(SessionBudget, SessionsLoadedAtTheStartAreCountedBeforeTheFirstQuestion) {
  Allow(u"Browse", u"Catalog", u"Goods");
  SetGeneral(kServerPostedBytesSetting, u"60000");
  const Params first = Names(u"before the restart ", 20, std::u16string(300, u'f'));
  AskAs(u"Bob", u"R1", first);
  ASSERT_EQ(Text(), "BuildListFormPage");
  const int64_t before = LoginHeld(u"Bob");
  ASSERT_GT(before, 30000);
  for (int restart = 1; restart <= 2; ++restart) {
    Restart();
    Allow(u"Browse", u"Catalog", u"Goods");
    EXPECT_EQ(LoginHeld(u"Bob"), before) << restart;
    ExpectExactCounts("restart " + std::to_string(restart));
    AskAs(u"Bob", u"R" + IntToAStr(restart + 1), Names(u"after restart " + IntToAStr(restart) + u" ", 20,
                                                       std::u16string(300, u'g')));
    EXPECT_EQ(Text(),
              "Error! the question is too large: the server would hold more than 60000 bytes of posted names and "
              "values")
        << restart;
    EXPECT_LE(LoginHeld(u"Bob"), 60000) << restart;
  }
  EXPECT_EQ(context().GetSessionTabProperty(u"Bob", u"R1", u"1", u"before the restart 19"), std::u16string(300, u'f'));
}

// A question that posts nothing (the menu, a page, a list) is answered whatever the budgets hold,
// in a session held before and in a new one, and carries no count past its budget: at the
// server's, where an administrator also logs in and posts.
TEST_F(SessionBudget, AQuestionThatPostsNothingIsAnsweredWhateverTheBudgetsHold) {
  Allow(u"Browse", u"Catalog", u"Goods");
  const struct {
    const char* what;
    const char16_t* setting;
    std::vector<const char16_t*> posters;
  } cases[] = {
      {"server", kServerPostedBytesSetting, {u"Bob", u"Carol"}},
  };
  for (const auto& c : cases) {
    SetGeneral(c.setting, u"60000");
    const std::u16string tag = Utf8ToAStr(c.what);
    const auto held = [&] {
      int64_t bytes = 0;
      for (const char16_t* login : c.posters) bytes += LoginHeld(login);
      return bytes;
    };
    // Every session posts until the budget refuses.
    std::vector<AStr> posting;
    for (int i = 0; i < 20; ++i) {
      const AStr session = tag + u"-P" + IntToAStr(i);
      AskAs(c.posters[static_cast<size_t>(i) % c.posters.size()], session,
            Names(tag + u" " + session + u" name ", 10, std::u16string(100, u'v')));
      if (Text() != "BuildListFormPage") break;
      posting.push_back(session);
    }
    ASSERT_EQ(Text().rfind("Error! the question is too large", 0), 0u) << c.what;
    const int64_t full = held();
    for (int i = 0; i < 30; ++i) {
      const struct {
        AStr session;
        const char16_t* q;
        bool sendsTab;
      } asks[] = {
          {posting.front(), u"Menu", true},                      // a session held before, in a new tab
          {posting.back(), u"Catalog.Goods", true},              // in its tab
          {tag + u"-N" + IntToAStr(i), u"Menu", false},          // a new visitor
          {tag + u"-L" + IntToAStr(i), u"Catalog.Goods", false}  // a new visitor's list
      };
      for (const auto& ask : asks) {
        Params params = {{u"idq", ask.session}, {u"login", u"Bob"}, {u"pwd", u"bob"}, {u"q", ask.q}};
        if (ask.sendsTab) params.emplace_back(u"idps", u"1");
        Answer(params);
        EXPECT_EQ(Text().find("Error!"), std::string::npos) << c.what << " " << AStrToUtf8(ask.session) << ": " << Text();
        EXPECT_LE(held(), 60000) << c.what << " " << AStrToUtf8(ask.session);
      }
      ExpectExactCounts(c.what);
    }
    EXPECT_LE(held(), std::max<int64_t>(full, 60000)) << c.what;
    // What the posting sessions hold stays.
    for (const AStr& session : posting) {
      const AStr login = c.posters[static_cast<size_t>(&session - posting.data()) % c.posters.size()];
      EXPECT_EQ(context().GetSessionTabProperty(login, session, u"1", tag + u" " + session + u" name 9"),
                std::u16string(100, u'v')) << c.what << " " << AStrToUtf8(session);
    }
    // A post that does not fit is still refused.
    AskAs(u"Bob", tag + u"-N0", Names(tag + u" refused ", 10, std::u16string(100, u'v')));
    EXPECT_EQ(Text().rfind("Error! the question is too large", 0), 0u) << c.what;
    if (c.setting == AStrView(kServerPostedBytesSetting)) {
      // An administrator logs in and posts at the server's budget.
      AskAs(u"Administrator", tag + u"-A", {});
      EXPECT_EQ(Text(), "BuildListFormPage");
      AskAs(u"Administrator", tag + u"-A", {{u"ch:TableLogins:Bob", u"1"}, {u"p:Note", u"set by the administrator"}});
      EXPECT_EQ(Text(), "BuildListFormPage");
      EXPECT_EQ(context().GetSessionTabProperty(u"Administrator", tag + u"-A", u"1", u"Note"), u"set by the administrator");
    }
    ExpectExactCounts(c.what);
    Params cleared;
    for (const char16_t* login : c.posters) {
      for (const AStr& session : Sessions(login)) cleared.emplace_back(session, u"delete");
    }
    cleared.emplace_back(tag + u"-A", u"delete");
    cleared.emplace_back(u"q", u"ClearSessions");
    Answer(cleared, 2);
    SetGeneral(c.setting, u"");
  }
}

// A post is refused only when what it brings does not fit: the rows a page writes are counted as
// it writes them, with no fixed allowance on every post. Questions of one tab post one short new
// name each, or one piece-state name of a table the page does not have (posted like any other
// name): they are taken until the next would carry the session past its budget, and the session
// is never counted past it.
TEST_F(SessionBudget, APostIsRefusedOnlyWhenWhatItBringsDoesNotFit) {
  const struct {
    const char* what;
    const char16_t* prefix;
  } cases[] = {{"short names", u"n"}, {"piece-state names of tables the page has not", u"pds:T"}};
  for (const auto& c : cases) {
    SetGeneral(kPostedBytesSetting, u"6000");
    const AStr session = Utf8ToAStr(c.what);
    AskAs(u"Administrator", session, {});
    ASSERT_EQ(Text(), "BuildListFormPage") << c.what;
    int taken = 0;
    for (int i = 0; i < 20; ++i) {
      const auto& held = context().LoginHoldings.at(context_->LoginSessionsTable).sessions.at(session);
      const int64_t before = held.bytes - held.shown;
      const AStr name = c.prefix + IntToAStr(i);
      AskAs(u"Administrator", session, {{name, u"x"}});
      if (Text() == "BuildListFormPage") {
        ++taken;
        continue;
      }
      EXPECT_EQ(Text().rfind("Error! the question is too large: its session", 0), 0u) << c.what << ": " << Text();
      // What the post brings: its row, its name and its value.
      EXPECT_GT(before + kPropertyRowBytes + CountedTextBytes(name) + CountedTextBytes(u"x"), 6000) << c.what << " " << i;
    }
    EXPECT_GE(taken, 5) << c.what;
    EXPECT_LT(taken, 20) << c.what;
    EXPECT_LE(SessionHeldBytes(*context_, context_->LoginSessionsTable, session), 6000) << c.what;
    ExpectExactCounts(c.what);
    SetGeneral(kPostedBytesSetting, u"");
  }
}

// Refusals log at most one line a minute for a login and a budget, whatever the order of refused
// and accepted questions; the questions refused within the minute are summed in one line written
// when the minute ends (at the next question, or at the next look for idle sessions) or at a stop.
TEST_F(SessionBudget, RefusalsLogOneLineAMinuteWhateverTheOrder) {
  int64_t seconds = MomentSeconds(CurrentMoment());
  context().SessionClock = [&seconds] { return MomentValue(seconds); };
  SetGeneral(kPostedBytesSetting, u"20000");
  Ask(u"", {{u"p:Note", u"first"}});
  const AStr tab = context_->CurrentTab;
  const Params big = Names(u"too big ", 100, std::u16string(100, u'v'));
  const AStr first = u"Error! a question of the session S1 of the login Administrator is refused";
  const AStr summed = u"more questions of the login Administrator were refused within a minute: its session";
  // Refused and accepted questions taking turns, four seconds apart, for two minutes.
  for (int i = 0; i < 30; ++i) {
    seconds += 4;
    Ask(tab, big);
    ASSERT_EQ(Text().rfind("Error! the question is too large", 0), 0u) << i;
    seconds += 4;
    Ask(tab, {{u"p:Note", u"accepted " + IntToAStr(i)}});
    ASSERT_EQ(Text(), "BuildListFormPage") << i;
  }
  EXPECT_EQ(LogLinesWith(first), 1);
  EXPECT_EQ(LogLinesWith(summed), 3) << "one line a minute after the first";
  // The last minute's refusals are written at the stop: every refusal is logged, summed.
  Restart();
  EXPECT_EQ(LogLinesWith(summed), 4);
  int64_t refused = LogLinesWith(first);
  for (int64_t i = 0; i < LogCount(); ++i) {
    const AStr line = LogLine(i);
    const size_t at = line.find(u"Error! ");
    if (line.find(summed) == AStr::npos || at == AStr::npos) continue;
    refused += StrToNumber(line.substr(at + 7, line.find(u' ', at + 7) - at - 7));
  }
  EXPECT_EQ(refused, 30);
}

// Three administrators at the server's budget: each logs in and posts, and together they carry the
// server past its budget by less than one login's budget; a login that is no administrator is
// refused, and the counts stay exact.
TEST_F(SessionBudget, AdministratorsTogetherPassTheServersBudgetByOneLoginsBudgetAtMost) {
  AddLogin(u"Administrator2", u"adm2", u"1", u"Administrator", u"");
  AddLogin(u"Administrator3", u"adm3", u"1", u"Administrator", u"");
  Allow(u"Browse", u"Catalog", u"Goods");
  SetGeneral(kServerPostedBytesSetting, u"50000");
  SetGeneral(kLoginPostedBytesSetting, u"40000");
  SetGeneral(kPostedBytesSetting, u"20000");
  // Bob and Carol fill the server to its budget.
  for (int i = 0; i < 20 && Text().rfind("Error!", 0) != 0; ++i) {
    AskAs(i % 2 == 0 ? u"Bob" : u"Carol", u"B" + IntToAStr(i),
          Names(u"B" + IntToAStr(i) + u" name ", 10, std::u16string(200, u'b')));
  }
  ASSERT_EQ(Text(), "Error! the question is too large: the server would hold more than 50000 bytes of posted names "
                    "and values");
  int answered = 0;
  for (const char16_t* admin : {u"Administrator", u"Administrator2", u"Administrator3"}) {
    const AStr password = admin == AStrView(u"Administrator") ? AStr(u"adm") : u"adm" + AStr(AStrView(admin).substr(13));
    for (int i = 0; i < 6; ++i) {
      const AStr session = AStr(admin) + u"-" + IntToAStr(i);
      Answer({{u"idq", session}, {u"login", admin}, {u"pwd", password}, {u"idps", u"1"}, {u"q", u"Catalog.Goods"},
              {u"p:Note", AStr(admin) + u" " + session + std::u16string(300, u'a')}});
      answered += Text() == "BuildListFormPage";
      EXPECT_LE(context().ServerHolding.bytes - context().ServerHolding.shown, 50000 + 40000) << AStrToUtf8(session);
    }
    ExpectExactCounts(AStrToUtf8(admin));
  }
  EXPECT_GE(answered, 3) << "every administrator logs in and posts";
  EXPECT_LT(answered, 18) << "not past one login's budget in all";
  AskAs(u"Carol", u"C1", Names(u"Carol's name ", 2, u"c"));
  EXPECT_EQ(Text().rfind("Error! the question is too large: the server", 0), 0u);
}

// The texts pages write to show count towards what a session holds but refuse no one: a session
// whose tabs showed more than its budget gives up those of the tabs used longest ago, goes on
// posting within its budget, and a tab whose text was given up shows it again when asked.
TEST_F(SessionBudget, ShownTextsAreGivenUpToMakeRoomAndShownAgain) {
  SetGeneral(kPostedBytesSetting, u"60000");
  Page("BuildListFormPage", "Catalog", [](TWebContext& c) {
    // A module text of 5 000 units: about 20 000 bytes.
    c.SetTabPropertyValue(u"TextFunction", u"HTML", u"text of " + c.CurrentTab + std::u16string(5000, u't'));
    return AStr(u"BuildListFormPage");
  });
  std::vector<AStr> tabs;
  for (int i = 0; i < 12; ++i) {
    Ask(u"", {});
    ASSERT_EQ(Text(), "BuildListFormPage") << i;
    tabs.push_back(context_->CurrentTab);
    EXPECT_LE(SessionHeldBytes(*context_, context_->LoginSessionsTable, u"S1"), 60000) << i;
    ExpectExactCounts("tab " + std::to_string(i));
    // A post that fits is taken however many texts were shown.
    Ask(tabs.back(), {{u"p:Note", u"note " + IntToAStr(i)}});
    ASSERT_EQ(Text(), "BuildListFormPage") << i;
  }
  // The first tab's text was given up, its note stays; asked again, the page shows the text.
  const ValueTable* firstTab = SessionTabTable(context_->LoginSessionsTable, u"S1", tabs.front());
  ASSERT_NE(firstTab, nullptr);
  EXPECT_EQ(FindPropertyRow(firstTab, u"TextFunction"), nullptr);
  EXPECT_EQ(GetTabProperty(firstTab, u"Note", u""), u"note 0");
  Ask(tabs.front(), {});
  EXPECT_EQ(Text(), "BuildListFormPage");
  const ValueTreeRow* text = FindPropertyRow(context_->CurrentTabProperties, u"TextFunction");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(context_->LongTextStore->values[static_cast<size_t>(StrToNumber(CellText(text, names::Value)))],
            u"text of " + tabs.front() + std::u16string(5000, u't'));
  ExpectExactCounts("at the end");
}

}  // namespace
