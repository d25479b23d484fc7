// The one path module: "/" separator, joins, the program's folder, and the check that keeps a
// path built from outside input inside the folder it is meant for.
#pragma once
#include <string>

#include "runtime/astr.h"

namespace kovra {

// The folder of the running program with a trailing "/" (from /proc/self/exe).
AStr ProgramFolder();
// Joins two path pieces with exactly one "/" between them.
AStr JoinPath(AStrView folder, AStrView name);
// True for a path that starts at the root ("/").
bool IsAbsolutePath(AStrView path);
// A path read from a settings file, a question or an answer: "\" becomes "/".
AStr NormalizeSeparators(AStrView path);
// The path as the file system's bytes.
std::string PathToNative(AStrView path);

}  // namespace kovra
