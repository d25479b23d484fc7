// The server's side of the shared-folder exchange: the pass over one session's folder (the pass
// over the whole folder is the server window's SharedFolderPass).
#pragma once
#include <cstdint>

#include "runtime/astr.h"

namespace kovra {

class TFormKovra;

// Files of clients larger than these are refused by their size, never read: a login question
// (S.idq) and a question (N.qb).
inline constexpr int64_t kSharedLoginLimit = 65536;
inline constexpr int64_t kSharedQuestionLimit = 4194304;
// An answer (N.ab, N.ae) whose question files are gone is removed when older than this.
inline constexpr int64_t kOrphanAnswerSeconds = 600;
// The answer to a file refused by its size.
inline constexpr char16_t kQuestionTooLargeText[] = u"Error! the question is too large";

// One pass over the session's folder of the shared folder: every complete question (N.qe) not
// yet answered is run and answered (N.ab, then N.ae); the answer files of a question whose
// receipt (N.ar) came are deleted. Gives the number of questions answered.
int SessionFolderPass(TFormKovra& window, AStrView session);

// True for a name the pass takes as a shared-folder session id: one to six ASCII digits.
bool IsSharedSessionName(AStrView name);

}  // namespace kovra
