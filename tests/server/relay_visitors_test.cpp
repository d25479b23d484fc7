// Fresh web visitors of one login through the relay, many more than the login keeps sessions,
// before and after a restart of the server: every one is answered with the home page, since the
// sessions that hold nothing posted end to make room; the sessions that posted keep what they
// posted, and the login never keeps more sessions than its bound.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "exchange_fixture.h"
#include "users/accessible_objects.h"
#include "users/settings_save.h"
#include "users/settings_store.h"
#include "web/session_bounds.h"

using namespace kovra;
using namespace kovra::testing;

namespace {

class RelayVisitors : public ExchangeTest {
 protected:
  // Visitors first .. first + count - 1 ask the home page as Bob, eight at a time as browsers do;
  // returns how many were answered with it. A visitor whose note is set also posts it.
  int Visit(int first, int count, const std::string& note = "") {
    int answered = 0;
    for (int start = first; start < first + count; start += kAtOnce) {
      const int end = std::min(first + count, start + kAtOnce);
      for (int v = start; v < end; ++v) {
        std::vector<std::string> lines = PlainQuestion("Bob", "bob");
        if (!note.empty()) lines.insert(lines.end(), {"p:Note", note + " " + std::to_string(v)});
        relay_.PutQuestion(Id(v), lines);
      }
      Tick();
      for (int v = start; v < end; ++v) {
        const std::vector<std::string> answer = Answer(Id(v));
        if (!answer.empty() && JoinCrLf(answer).find(HomePage()) != std::string::npos) {
          ++answered;
        } else if (failures_.size() < 5) {
          failures_.push_back(Id(v) + ": " + JoinCrLf(answer).substr(0, 300));
        }
      }
      relay_.ForgetAnswered();
    }
    return answered;
  }
  static std::string Id(int visitor) { return std::to_string(8000000 + visitor); }
  int64_t Sessions() { return SessionCount(GetLoginSessionsTable(*CurrentWebContext, u"Bob")); }
  // What the budgets count Bob's sessions to hold equals what their rows hold, counted afresh.
  void ExpectExactCount(const std::string& where) {
    TWebContext& context = *CurrentWebContext;
    const ValueTable* sessions = GetLoginSessionsTable(context, u"Bob");
    std::set<AStr> ids;
    for (const ValueTreeRow* row : *sessions->rows) ids.insert(CellText(row, names::Session));
    int64_t held = 0;
    for (const AStr& id : ids) held += SessionHeldBytes(context, sessions, id);
    ASSERT_TRUE(context.LoginHoldings.contains(sessions)) << where;
    EXPECT_EQ(context.LoginHoldings.at(sessions).bytes, held) << where;
  }
  std::string Failures() const { return ::testing::PrintToString(failures_); }

  static constexpr int kAtOnce = 8;
  std::vector<std::string> failures_;
};

TEST_F(RelayVisitors, FreshVisitorsPastTheSessionBoundAreAllAnsweredAlsoAfterARestart) {
  StartedOverRelay();
  SaveLoginsTable(*CurrentWebContext);
  // A bound of a tenth of the default keeps the test short; KOVRA_VISITORS_BOUND=1000 runs the
  // shape at the default bound, 3 000 visitors before the restart and 3 000 after it.
  const char* asked = std::getenv("KOVRA_VISITORS_BOUND");
  const int kBound = asked != nullptr && std::atoi(asked) > 0 ? std::atoi(asked) : 100;
  SetGeneralParameter(*CurrentWebContext, kSessionLimitSetting, IntToAStr(kBound), u"Number.6", u"1");
  // Two visitors post, and keep their sessions whatever comes after.
  EXPECT_EQ(Visit(0, 2, "kept"), 2) << Failures();
  EXPECT_EQ(Visit(2, 3 * kBound), 3 * kBound) << Failures();
  EXPECT_EQ(Sessions(), kBound);
  ExpectExactCount("before the restart");

  // The sessions are saved and loaded again: the bound holds for them from the first question.
  CheckOf(u"CBConnect").SetChecked(false);
  Start();
  ASSERT_TRUE(Running());
  EXPECT_EQ(Sessions(), kBound);
  ExpectExactCount("loaded");
  EXPECT_EQ(Visit(100000, 3 * kBound), 3 * kBound) << Failures();
  EXPECT_EQ(Sessions(), kBound);
  ExpectExactCount("after the restart");
  for (int v : {0, 1}) {
    EXPECT_EQ(CurrentWebContext->GetSessionTabProperty(u"Bob", Utf8ToAStr(Id(v)), u"1", u"Note"),
              u"kept " + IntToAStr(v));
  }
  EXPECT_TRUE(LoggedPart("Sessions ended, holding nothing posted, to make room in the login Bob: "));
}

}  // namespace
