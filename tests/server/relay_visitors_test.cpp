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
  // returns how many were answered with it. A visitor whose note is set also posts it. With pages
  // set, visitor v asks pages[v % size] and is answered when the answer holds its text.
  struct Asked {
    std::string q;
    std::string answer;  // a text the answer holds
  };
  int Visit(int first, int count, const std::string& note = "", const std::vector<Asked>& pages = {}) {
    int answered = 0;
    for (int start = first; start < first + count; start += kAtOnce) {
      const int end = std::min(first + count, start + kAtOnce);
      for (int v = start; v < end; ++v) {
        std::vector<std::string> lines = PlainQuestion("Bob", "bob");
        if (!pages.empty()) lines.back() = pages[static_cast<size_t>(v) % pages.size()].q;
        if (!note.empty()) lines.insert(lines.end(), {"p:Note", note + " " + std::to_string(v)});
        relay_.PutQuestion(Id(v), lines);
      }
      Tick();
      for (int v = start; v < end; ++v) {
        const std::vector<std::string> answer = Answer(Id(v));
        const std::string wanted = pages.empty() ? HomePage() : pages[static_cast<size_t>(v) % pages.size()].answer;
        if (!answer.empty() && JoinCrLf(answer).find(wanted) != std::string::npos &&
            JoinCrLf(answer).find("Error!") == std::string::npos) {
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
  EXPECT_TRUE(LoggedPart("Sessions ended, to make room in the login Bob, 0 of them holding posted values: "));
}

// Fresh visitors of one login at a bound of 50 sessions, cycling the home page, the top of a
// file-library directory and one of its folders, whose page writes its own field (the folder's
// name): every one is answered, none of their sessions holds posted values. Then one visitor
// posts in 50 sessions: a new visitor and an earlier one are still answered.
TEST_F(RelayVisitors, VisitorsOpeningFolderPagesAreAllAnsweredAndPostsMakeNoLockout) {
  for (const char* sub : {"alpha", "beta"}) folder_.Write(std::string("library/") + sub + "/a.txt", "a");
  ServerWindowOptions options;
  options.firstRunDirectories = {folder_.Path("library")};
  StartedOverRelay(options);
  SetGeneralParameter(*CurrentWebContext, kSessionLimitSetting, u"50", u"Number.6", u"1");
  const std::vector<Asked> pages = {{"Menu", HomePage()}, {"Dir.library", "Directory - library"},
                                    {"Dir.library.1", "DescriptionFolder"}};
  EXPECT_EQ(Visit(0, 600, "", pages), 600) << Failures();
  EXPECT_EQ(Sessions(), 50);
  const ValueTable* sessions = GetLoginSessionsTable(*CurrentWebContext, u"Bob");
  int64_t posting = 0;
  for (const auto& [id, held] : CurrentWebContext->LoginHoldings.at(sessions).sessions) posting += held.posted > 0;
  EXPECT_EQ(posting, 0) << "a folder page's own field is no post";
  ExpectExactCount("after the folder pages");

  // One visitor posts in 50 sessions; a new visitor and one of them are answered.
  EXPECT_EQ(Visit(1000, 50, "posted"), 50) << Failures();
  EXPECT_EQ(Visit(2000, 1, "", pages), 1) << Failures();
  EXPECT_EQ(Visit(1000, 1), 1) << Failures();
  EXPECT_EQ(Sessions(), 50);
  ExpectExactCount("after the posts");
}

}  // namespace
