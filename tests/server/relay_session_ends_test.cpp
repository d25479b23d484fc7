// Sessions the relay lists as deleted end on the server: their rows and texts go, the login their
// login question proved is forgotten, and the server no longer counts them among its known
// sessions; the sessions the relay lists as active keep everything.
#include <gtest/gtest.h>

#include "exchange_fixture.h"
#include "runtime/passing_strings.h"
#include "runtime/string_list.h"
#include "runtime/unique_strings.h"
#include "users/accessible_objects.h"

using namespace kovra;
using namespace kovra::testing;

namespace {

using RelaySessionEnds = ExchangeTest;

TEST_F(RelaySessionEnds, ASessionTheRelayDeletedEndsWithWhatItHeld) {
  TFormKovra& w = StartedOverRelay();
  for (const char16_t* session : {u"7500001", u"7500002"}) {
    const std::string id = AStrToUtf8(session);
    relay_.PutClientQuestion(id, "1", Utf8(LoginLines(u"Carol", u"carol", session)));
    relay_.PutClientQuestion(id, "2", Utf8(Scrambled({u"q", u"Menu", u"findstr", u"searched in " + AStr(session) + u" 2b7e"}, session)));
  }
  Tick();
  const ValueTable* sessions = GetLoginSessionsTable(*CurrentWebContext, u"Carol");
  ASSERT_TRUE(HasSessionRows(sessions, u"7500001"));
  ASSERT_TRUE(HasSessionRows(sessions, u"7500002"));

  relay_.SetSessionState("7500001", "delete");
  relay_.SetSessionState("7500002", "active");
  Clear(1);
  EXPECT_TRUE(LoggedLine("Clearing old connections, deleted== 1, remained== 1"));
  EXPECT_FALSE(HasSessionRows(sessions, u"7500001"));
  EXPECT_FALSE(w.Base()->SessionLogins.contains(u"7500001"));
  EXPECT_EQ(StringListIndexOf(w.KnownSessions.lines, u"7500001"), -1);
  SweepPassingStrings();
  EXPECT_EQ(FindInternedNumber(u"searched in 7500001 2b7e"), 0);
  // The active session keeps everything.
  EXPECT_TRUE(HasSessionRows(sessions, u"7500002"));
  EXPECT_TRUE(w.Base()->SessionLogins.contains(u"7500002"));
  EXPECT_GE(StringListIndexOf(w.KnownSessions.lines, u"7500002"), 0);
  EXPECT_NE(FindInternedNumber(u"searched in 7500002 2b7e"), 0);
}

}  // namespace
