// The password check of a question's login and the failed-password log: one table file for all
// logins, newest failure first, that starts afresh after an hour without failures.
#pragma once
#include <cstdint>

#include "runtime/astr.h"

namespace kovra {

class TWebContext;

// Seconds of quiet after which the failed-password log starts afresh: a failure more than this
// after the newest logged one empties the log first.
inline constexpr int64_t kFailedPasswordWindowSeconds = 3600;

// 1 when the stored digest equals the digest of the typed password (the log is not touched).
// Otherwise the failure (the store's CurrrentLogin at its QuestionMoment) is put first into
// "TableLoginsErrorPwd.sft", FailedPasswordCount becomes the number of logged failures, and the
// result is 0. A failed write goes to the message log.
int CheckPassword(TWebContext& context, AStrView storedDigest, AStrView typedPassword);

}  // namespace kovra
