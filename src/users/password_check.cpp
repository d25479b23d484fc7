// The password check, the failed-password log and the pauses of a login's checks after failures
// in a row.
#include "users/password_check.h"

#include <algorithm>
#include <map>
#include <vector>

#include "runtime/builtins_dates.h"
#include "runtime/date_text.h"
#include "runtime/exception.h"
#include "runtime/message_log.h"
#include "runtime/password_digest.h"
#include "runtime/table_file.h"
#include "users/settings_store.h"
#include "web/web_context.h"

namespace kovra {

namespace {

// The moment of the newest logged failure; 0 when the log is empty or its TimeEntry reads as no
// moment.
Type64 NewestFailure(const ValueTable* log) {
  if (log->RowCount() == 0) return 0;
  try {
    const Type64 newest = TextToMoment((*log->rows)[0]->GetSByName(u"TimeEntry"));
    return IsMomentValue(newest) ? newest : 0;
  } catch (const Exception&) {
    return 0;
  }
}

// True when the newest logged failure is more than the window older than the question. A
// TimeEntry that reads as no moment keeps the log (the failures go on counting).
bool IsLogStale(const ValueTable* log, Type64 questionMoment) {
  const Type64 newest = NewestFailure(log);
  if (newest == 0) return false;
  // Whole seconds in 64 bits: an entry decades old still counts as old.
  return MomentSeconds(questionMoment) - MomentSeconds(newest) > kFailedPasswordWindowSeconds;
}

// The moment of a row's TimeEntry in seconds; 0 when it reads as no moment.
int64_t EntrySeconds(const ValueTreeRow* row) {
  try {
    const Type64 moment = TextToMoment(row->GetSByName(u"TimeEntry"));
    return IsMomentValue(moment) ? MomentSeconds(moment) : 0;
  } catch (const Exception&) {
    return 0;
  }
}

// The pause after a run of that many failures: none below kFreeFailures, then 1 s doubling to
// kLongestPasswordPause.
int64_t PauseAfter(int64_t failures) {
  if (failures < kFreeFailures) return 0;
  const int64_t doublings = failures - kFreeFailures;
  return doublings >= 6 ? kLongestPasswordPause : std::min<int64_t>(int64_t{1} << doublings, kLongestPasswordPause);
}

// Counts one more failure of the login at that second and sets its pause.
void CountFailure(TWebContext::PasswordLockState& lock, AStrView login, int64_t at) {
  TWebContext::PasswordLockState::Run& run = lock.logins[AStr(login)];
  ++run.failures;
  const int64_t pause = PauseAfter(run.failures);
  run.nextSeconds = pause > 0 ? at + pause : 0;
}

// The runs of a log read at the first check of a context, so that a reopened base does not
// forget them: a login's failures of the hour up to the question count as its run (the log keeps
// no successes), its pause counted from its newest failure.
void ReadRuns(TWebContext::PasswordLockState& lock, const ValueTable* log, Type64 moment) {
  lock.logins.clear();
  const int64_t now = MomentSeconds(moment);
  std::map<AStr, std::vector<int64_t>> failures;  // login -> moments of its failures
  for (const ValueTreeRow* row : *log->rows) {
    const int64_t at = EntrySeconds(row);
    if (at != 0 && now - at > kFailedPasswordWindowSeconds) continue;
    failures[row->GetSByName(u"Description")].push_back(at != 0 ? at : now);
  }
  for (const auto& [login, moments] : failures) {
    TWebContext::PasswordLockState::Run& run = lock.logins[login];
    run.failures = static_cast<int64_t>(moments.size());
    const int64_t pause = PauseAfter(run.failures);
    run.nextSeconds = pause > 0 ? *std::max_element(moments.begin(), moments.end()) + pause : 0;
  }
}

ValueTable* LoadFailureLog(const TWebContext& context, AStr& path) {
  path = StoreFilePath(context, kFailedPasswordsFile);
  ValueTable* log = NewValueTable(kFailedPasswordsColumns);
  if (!path.empty()) LoadTableFromFile(log, path, kFailedPasswordsColumns);
  return log;
}

// The question's moment; a check outside a question (no question moment yet) counts as now.
Type64 CheckMoment(const TWebContext& context) {
  return context.QuestionMoment != 0 ? context.QuestionMoment : CurrentMoment();
}

void EnsureRunsRead(TWebContext& context, Type64 moment) {
  TWebContext::PasswordLockState& lock = context.PasswordLock;
  if (lock.read) return;
  AStr path;
  ValueTable* log = LoadFailureLog(context, path);
  ReadRuns(lock, log, moment);
  DeleteObject1C(log);
  lock.read = true;
}

}  // namespace

AStr PasswordChecksRefusedText(AStrView login, int64_t seconds) {
  return u"Too many failed passwords for '" + AStr(login) + u"': try again in " + IntToAStr(std::max<int64_t>(seconds, 1)) +
         u" s";
}

int64_t PasswordPauseLeft(TWebContext& context, AStrView login) {
  const Type64 moment = CheckMoment(context);
  EnsureRunsRead(context, moment);
  const auto found = context.PasswordLock.logins.find(AStr(login));
  if (found == context.PasswordLock.logins.end()) return 0;
  return std::max<int64_t>(found->second.nextSeconds - MomentSeconds(moment), 0);
}

int CheckPassword(TWebContext& context, AStrView storedDigest, AStrView typedPassword) {
  const Type64 moment = CheckMoment(context);
  if (PasswordPauseLeft(context, context.CurrrentLogin) > 0) return kPasswordCheckRefused;
  if (storedDigest == PasswordDigest(typedPassword)) {
    context.PasswordLock.logins.erase(context.CurrrentLogin);
    return 1;
  }

  AStr path;
  ValueTable* log = LoadFailureLog(context, path);
  if (IsLogStale(log, moment)) log->DeleteAllRows();

  ValueTreeRow* entry = log->AddRow(0);
  entry->kind = KindValueTableRow;
  SetCellByName(entry, u"Description", context.CurrrentLogin);
  SetCellByName(entry, u"TimeEntry", FormatMomentAs(moment, kFormYMDHMS));
  context.FailedPasswordCount = log->RowCount();

  CountFailure(context.PasswordLock, context.CurrrentLogin, MomentSeconds(moment));
  // The operator hears of a run once, when its pauses begin.
  if (context.PasswordLock.logins[context.CurrrentLogin].failures == kFreeFailures) {
    LogMessage(u"Error! max errors pwd - the checks of '" + context.CurrrentLogin +
               u"' pause after every further failure, up to " + IntToAStr(kLongestPasswordPause) + u" s");
  }

  if (SaveTableToFile(log, path) != 1) LogMessage(kCannotWriteMessage + path);
  DeleteObject1C(log);
  return 0;
}

}  // namespace kovra
