// The password check, the failed-password log and the refusal of a login's checks after too many
// failures.
#include "users/password_check.h"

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

// The refused logins of a log: the login of every row that was logged when the log already held
// the limit (rows are newest first, so row i was logged as failure number count - i). The
// refusals end an hour after the newest failure (an unreadable newest entry counts as now).
void ReadLocks(TWebContext::PasswordLockState& lock, const ValueTable* log, Type64 moment) {
  lock.logins.clear();
  const int64_t count = log->RowCount();
  for (int64_t i = 0; i < count && count - i > kFailedPasswordLimit; ++i) {
    lock.logins.insert((*log->rows)[static_cast<size_t>(i)]->GetSByName(u"Description"));
  }
  const Type64 newest = NewestFailure(log);
  lock.windowEnd = MomentSeconds(newest != 0 ? newest : moment) + kFailedPasswordWindowSeconds;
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
  if (lock.logins.empty()) return false;
  if (MomentSeconds(moment) > lock.windowEnd) {
    lock.logins.clear();
    return false;
  }
  return lock.logins.count(AStr(login)) != 0;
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
  if (context.FailedPasswordCount > kFailedPasswordLimit) {
    LogMessage(u"Error! max errors pwd - the password of '" + context.CurrrentLogin +
               u"' is not checked for an hour");
  }

  if (SaveTableToFile(log, path) != 1) LogMessage(kCannotWriteMessage + path);
  DeleteObject1C(log);
  return 0;
}

}  // namespace kovra
