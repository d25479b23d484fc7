// The password check of a question's login and the failed-password log: one table file for all
// logins, newest failure first, that starts afresh after an hour without failures.
//
// Failures slow a login down instead of locking it: after kFreeFailures failures of a login in a
// row, its next check is taken only after a pause that doubles with every further failure, up to
// kLongestPasswordPause seconds. A check asked for during the pause is refused without comparing
// or counting anything ("try again in N s"); the right password at its turn logs in and ends the
// run. Guessing stays at about one try a minute per login, and the owner gets in within a minute
// of the guessing stopping. Every other login is checked as if nothing had happened.
#pragma once
#include <cstdint>

#include "runtime/astr.h"

namespace kovra {

class TWebContext;

// Seconds of quiet after which the failed-password log starts afresh: a failure more than this
// after the newest logged one empties the log first.
inline constexpr int64_t kFailedPasswordWindowSeconds = 3600;
// Failures of a login in a row before its checks pause.
inline constexpr int64_t kFreeFailures = 3;
// The longest pause between two checks of a login, in seconds.
inline constexpr int64_t kLongestPasswordPause = 60;
// CheckPassword's answer for a login whose pause has not ended.
inline constexpr int kPasswordCheckRefused = -1;

// 1 when the stored digest equals the digest of the typed password (the log is not touched, the
// login's run of failures ends). kPasswordCheckRefused, without comparing or logging anything,
// while the login's pause lasts. Otherwise the failure (the store's CurrrentLogin at its
// QuestionMoment) is put first into "TableLoginsErrorPwd.sft", FailedPasswordCount becomes the
// number of logged failures, the login's pause begins when its run is long enough, and the
// result is 0. A failed write goes to the message log.
int CheckPassword(TWebContext& context, AStrView storedDigest, AStrView typedPassword);

// Seconds until the login's next check is taken (at least 1 while it pauses); 0 when it is taken
// now. Counted from the context's question moment.
int64_t PasswordPauseLeft(TWebContext& context, AStrView login);

// The answer text of a check refused during the pause.
AStr PasswordChecksRefusedText(AStrView login, int64_t seconds);

}  // namespace kovra
