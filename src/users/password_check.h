// The password check of a question's login and the failed-password log: one table file for all
// logins, newest failure first, that starts afresh after an hour without failures.
//
// Failures are counted per login: a login with more than kFailedPasswordLimit failures within an
// hour has its password checks refused until an hour after its newest failure; every other login
// is checked and answered as if nothing had happened.
#pragma once
#include <cstdint>

#include "runtime/astr.h"

namespace kovra {

class TWebContext;

// Seconds of quiet after which the failed-password log starts afresh: a failure more than this
// after the newest logged one empties the log first.
inline constexpr int64_t kFailedPasswordWindowSeconds = 3600;
// Logged failures beyond which the login of a further failure has its checks refused.
inline constexpr int64_t kFailedPasswordLimit = 50;
// CheckPassword's answer for a login whose password checks are refused.
inline constexpr int kPasswordCheckRefused = -1;

// 1 when the stored digest equals the digest of the typed password (the log is not touched).
// kPasswordCheckRefused, without comparing or logging anything, while the login's checks are
// refused. Otherwise the failure (the store's CurrrentLogin at its QuestionMoment) is put first
// into "TableLoginsErrorPwd.sft", FailedPasswordCount becomes the number of logged failures, and
// the result is 0; when the login's own failures within the hour pass the limit, its checks are
// refused from now on and the message log says so. A failed write goes to the message log.
int CheckPassword(TWebContext& context, AStrView storedDigest, AStrView typedPassword);

// The answer text of a refused check.
AStr PasswordChecksRefusedText(AStrView login);

}  // namespace kovra
