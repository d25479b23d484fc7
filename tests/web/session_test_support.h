// Shared fixture of the tests of sessions' budgets and ends: the dispatcher's fixture with
// helpers to set a general parameter, to ask as a login in a session's tab 1 and to count log
// lines.
#pragma once
#include "runtime/message_log.h"
#include "web/dispatch_test_support.h"
#include "web/session_tab_store.h"

namespace kovra::testing {

class SessionQuestions : public DispatchTest {
 protected:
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
  static int LogLinesWith(AStrView text) {
    int n = 0;
    for (int64_t i = 0; i < LogCount(); ++i) n += LogLine(i).find(text) != AStr::npos;
    return n;
  }
};

}  // namespace kovra::testing
