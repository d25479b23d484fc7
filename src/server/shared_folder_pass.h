// The server's side of the shared-folder exchange: the pass over one session's folder (the pass
// over the whole folder is the server window's SharedFolderPass).
#pragma once
#include "runtime/astr.h"

namespace kovra {

class TFormKovra;

// One pass over the session's folder of the shared folder: every complete question (N.qe) not
// yet answered is run and answered (N.ab, then N.ae); the answer files of a question whose
// receipt (N.ar) came are deleted. Gives the number of questions answered.
int SessionFolderPass(TFormKovra& window, AStrView session);

// True for a name the pass takes as a shared-folder session id: one to six ASCII digits.
bool IsSharedSessionName(AStrView name);

}  // namespace kovra
