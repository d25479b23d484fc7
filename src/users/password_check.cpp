// The password check and the failed-password log.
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

// True when the newest logged failure is more than the window older than the question. A
// TimeEntry that reads as no moment keeps the log (the failures go on counting).
bool IsLogStale(const ValueTable* log, Type64 questionMoment) {
  if (log->RowCount() == 0) return false;
  Type64 newest = 0;
  try {
    newest = TextToMoment((*log->rows)[0]->GetSByName(u"TimeEntry"));
  } catch (const Exception&) {
    return false;
  }
  // Whole seconds in 64 bits: an entry decades old still counts as old.
  return MomentSeconds(questionMoment) - MomentSeconds(newest) > kFailedPasswordWindowSeconds;
}

}  // namespace

int CheckPassword(TWebContext& context, AStrView storedDigest, AStrView typedPassword) {
  if (storedDigest == PasswordDigest(typedPassword)) return 1;

  const AStr path = StoreFilePath(context, kFailedPasswordsFile);
  ValueTable* log = NewValueTable(kFailedPasswordsColumns);
  if (!path.empty()) LoadTableFromFile(log, path, kFailedPasswordsColumns);
  // A check outside a question (no question moment yet) counts as now.
  const Type64 moment = context.QuestionMoment != 0 ? context.QuestionMoment : CurrentMoment();
  if (IsLogStale(log, moment)) log->DeleteAllRows();

  ValueTreeRow* entry = log->AddRow(0);
  entry->kind = KindValueTableRow;
  SetCellByName(entry, u"Description", context.CurrrentLogin);
  SetCellByName(entry, u"TimeEntry", FormatMomentAs(moment, kFormYMDHMS));
  context.FailedPasswordCount = log->RowCount();

  if (SaveTableToFile(log, path) != 1) LogMessage(kCannotWriteMessage + path);
  DeleteObject1C(log);
  return 0;
}

}  // namespace kovra
