// Shared fixture of the tests of sessions' budgets and ends: the dispatcher's fixture with
// helpers to set a general parameter, to ask as a login in a session's tab 1, to count log
// lines, to restart the store and to hold the budgets' counts against a count made afresh.
#pragma once
#include <set>
#include <string>

#include "runtime/message_log.h"
#include "users/settings_save.h"
#include "web/dispatch_test_support.h"
#include "web/session_bounds.h"
#include "web/session_tab_store.h"

namespace kovra::testing {

class SessionQuestions : public DispatchTest {
 protected:
  void SetUp() override {
    DispatchTest::SetUp();
    // The log lines counted are this test's.
    LogClear();
  }
  void SetGeneral(AStrView property, AStrView value) {
    SetCellText(FindOrAddPropertyRow(context_->TableGeneralParameters, property), names::Value, value);
  }
  // A question of the login (password: its name in lower case, "adm" for Administrator) in the
  // session's tab 1; q "quit" lists the session to delete.
  void AskAs(AStrView login, AStrView session, const Params& posted, AStrView q = u"Catalog.Goods") {
    AStr password = login == u"Administrator" ? AStr(u"adm") : AStr(login);
    for (char16_t& c : password) c = static_cast<char16_t>(c >= u'A' && c <= u'Z' ? c + 32 : c);
    Params params = {{u"idq", AStr(session)}, {u"login", AStr(login)}, {u"pwd", password}, {u"idps", u"1"},
                     {u"q", AStr(q)}};
    if (q == u"quit") params.emplace_back(AStr(session), u"delete");
    params.insert(params.end(), posted.begin(), posted.end());
    Answer(params);
  }
  // The sessions of the login that have rows, without the login-wide "" one.
  std::set<AStr> Sessions(AStrView login) {
    std::set<AStr> sessions;
    for (const ValueTreeRow* row : *GetLoginSessionsTable(context(), login)->rows) {
      if (!CellText(row, names::Session).empty()) sessions.insert(CellText(row, names::Session));
    }
    return sessions;
  }
  // What the budgets count the login to hold.
  int64_t LoginHeld(AStrView login) {
    const auto found = context().LoginHoldings.find(GetLoginSessionsTable(context(), login));
    return found == context().LoginHoldings.end() ? -1 : found->second.bytes;
  }
  // Every count of the budgets equals what the rows of the cached tables hold, counted afresh.
  void ExpectExactCounts(const std::string& where) {
    int64_t server = 0;
    for (const ValueTable* table : CachedLoginTables(context())) {
      std::set<AStr> ids;
      for (const ValueTreeRow* row : *table->rows) ids.insert(CellText(row, names::Session));
      int64_t login = 0;
      const auto holding = context().LoginHoldings.find(table);
      ASSERT_NE(holding, context().LoginHoldings.end()) << where;
      for (const AStr& id : ids) {
        const int64_t held = SessionHeldBytes(context(), table, id);
        login += held;
        const auto session = holding->second.sessions.find(id);
        EXPECT_EQ(session == holding->second.sessions.end() ? 0 : session->second.bytes, held)
            << where << ": session " << AStrToUtf8(id);
      }
      EXPECT_EQ(holding->second.bytes, login) << where;
      server += login;
    }
    EXPECT_EQ(context().ServerHolding.bytes, server) << where;
  }
  // The server stopped and started again on the same settings directory: the store saved and
  // loaded anew (the logins, the general parameters and the sessions with it); the session
  // clock and the rights given to profiles are the test's to set again.
  void Restart() {
    SaveLoginsTable(*context_);
    CloseAndFree(context_);
    context_ = NewLoadedContext();
  }
  static int LogLinesWith(AStrView text) {
    int n = 0;
    for (int64_t i = 0; i < LogCount(); ++i) n += LogLine(i).find(text) != AStr::npos;
    return n;
  }
};

}  // namespace kovra::testing
