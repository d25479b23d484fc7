// The password check, the failed-password log and the refusal of a login's checks after too many
// failures.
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

// The refused logins of a log: a login whose failures in the hour up to its own newest failure
// are more than the limit (an unreadable TimeEntry counts as the moment). Its refusal ends an
// hour after that newest failure; every other login is checked as usual.
void ReadLocks(TWebContext::PasswordLockState& lock, const ValueTable* log, Type64 moment) {
  lock.logins.clear();
  const int64_t now = MomentSeconds(moment);
  std::map<AStr, std::vector<int64_t>> failures;  // login -> moments of its failures
  for (const ValueTreeRow* row : *log->rows) {
    const int64_t at = EntrySeconds(row);
    failures[row->GetSByName(u"Description")].push_back(at != 0 ? at : now);
  }
  for (const auto& [login, moments] : failures) {
    const int64_t newest = *std::max_element(moments.begin(), moments.end());
    const auto recent = std::count_if(moments.begin(), moments.end(),
                                      [newest](int64_t at) { return newest - at <= kFailedPasswordWindowSeconds; });
    if (recent > kFailedPasswordLimit && now <= newest + kFailedPasswordWindowSeconds) {
      lock.logins[login] = newest + kFailedPasswordWindowSeconds;
    }
  }
}

ValueTable* LoadFailureLog(const TWebContext& context, AStr& path) {
  path = StoreFilePath(context, kFailedPasswordsFile);
  ValueTable* log = NewValueTable(kFailedPasswordsColumns);
  if (!path.empty()) LoadTableFromFile(log, path, kFailedPasswordsColumns);
  return log;
}

// True while the login's checks are refused. The log is read at the first check of a context, so
// refusals outlive a reopening of the base.
bool IsRefused(TWebContext& context, AStrView login, Type64 moment) {
  TWebContext::PasswordLockState& lock = context.PasswordLock;
  if (!lock.read) {
    AStr path;
    ValueTable* log = LoadFailureLog(context, path);
    ReadLocks(lock, log, moment);
    DeleteObject1C(log);
    lock.read = true;
  }
  const auto found = lock.logins.find(AStr(login));
  if (found == lock.logins.end()) return false;
  if (MomentSeconds(moment) > found->second) {
    lock.logins.erase(found);
    return false;
  }
  return true;
}

}  // namespace

AStr PasswordChecksRefusedText(AStrView login) {
  return u"Too many failed passwords: the password of '" + AStr(login) +
         u"' is not checked until one hour after the last failed password";
}

int CheckPassword(TWebContext& context, AStrView storedDigest, AStrView typedPassword) {
  // A check outside a question (no question moment yet) counts as now.
  const Type64 moment = context.QuestionMoment != 0 ? context.QuestionMoment : CurrentMoment();
  if (IsRefused(context, context.CurrrentLogin, moment)) return kPasswordCheckRefused;
  if (storedDigest == PasswordDigest(typedPassword)) return 1;

  AStr path;
  ValueTable* log = LoadFailureLog(context, path);
  if (IsLogStale(log, moment)) log->DeleteAllRows();

  ValueTreeRow* entry = log->AddRow(0);
  entry->kind = KindValueTableRow;
  SetCellByName(entry, u"Description", context.CurrrentLogin);
  SetCellByName(entry, u"TimeEntry", FormatMomentAs(moment, kFormYMDHMS));
  context.FailedPasswordCount = log->RowCount();

  ReadLocks(context.PasswordLock, log, moment);
  context.PasswordLock.read = true;
  // Each login counts its own failures: one login's guesses never refuse another login.
  if (context.PasswordLock.logins.count(context.CurrrentLogin) != 0) {
    LogMessage(u"Error! max errors pwd - the password of '" + context.CurrrentLogin +
               u"' is not checked for an hour");
  }

  if (SaveTableToFile(log, path) != 1) LogMessage(kCannotWriteMessage + path);
  DeleteObject1C(log);
  return 0;
}

}  // namespace kovra
