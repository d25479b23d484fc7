// Paths of the per-login and per-profile files of the settings store. Login and profile names
// become parts of file paths, so a name that could lead out of its folder is refused here: every
// path helper gives the empty text for it and its callers then read or write nothing.
#pragma once

#include "runtime/astr.h"

namespace kovra {

class TWebContext;

// True for a name that can stand as one element of a path: not empty, not "." or "..", and
// without "/", "\" or U+0000.
bool IsSafeStoreName(AStrView name);
// The message of a refused name: "The name can not be used in a file path - " + name.
AStr UnsafeNameMessage(AStrView name);

// settings directory + "Logins/" + login (no "/" at the end); "" for an unsafe login.
AStr LoginFolderPath(const TWebContext& context, AStrView login);
// The login folder + "/" + name + ".sft"; "" for an unsafe login or a name that is not a safe
// relative path.
AStr LoginTablePath(const TWebContext& context, AStrView login, AStrView name);
// settings directory + "Rights/" + profile + "-Accessible.sft"; "" for an unsafe profile.
AStr AccessibleObjectsPath(const TWebContext& context, AStrView profile);

}  // namespace kovra
