// The check that keeps the files that unloading and merging write, read and delete inside their
// folders: no entry on the way below the folder may be a symbolic link.
#pragma once
#include "runtime/astr.h"

namespace kovra {

// True when no entry that exists on the way from folder to folder + "/" + relative (each "/"
// element in turn, the last one included) is a symbolic link. Entries that do not exist yet pass:
// they are made as real folders and files. The folder itself is the caller's setting and is not
// looked at.
bool NoLinkBelow(AStrView folder, AStrView relative);

}  // namespace kovra
