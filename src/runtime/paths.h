// The one path module: "/" separator, joins, the program's folder, tests and pieces of path
// texts, and the check that keeps a path built from outside input inside the folder it is
// meant for. The tests and pieces look at the text only; none of them touches the file system.
#pragma once
#include <string>
#include <vector>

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

// True for an absolute path whose last element holds a "." (a file with an extension).
bool IsFullFilePath(AStrView path);
// True for an absolute path whose last element holds no "." other than a leading one
// ("/", "/home/user/", "/home/.config").
bool IsFolderPath(AStrView path);
// name itself when IsFullFilePath(name); otherwise folder + "/" + name, with no second "/" when
// the folder ends with one (an empty folder gives "/" + name).
AStr CombinePath(AStrView name, AStrView folder);
// The path up to its last "/": that "/" is dropped unless it is the first character or follows
// another "/". A path without "/" gives the empty text.
AStr ExtractFolder(AStrView path);
// The part before the last "/"; empty when there is none or it is the first character.
AStr CutLastPathElement(AStrView path);
// The part after the last "/" (the whole path when there is none).
AStr FileNameOfPath(AStrView path);
// Element n counted from the end (0 is the last) of the path's non-empty "/" elements. The first
// element, or the root of an absolute path, is never given: n must be below the number of
// elements less one (the root counting as one). An empty path gives the empty text and a path of
// 1 to 3 characters its first character.
AStr PathElementFromEnd(AStrView path, int n);
// A configured path made absolute: "." is ProgramDir, a relative path is put below ProgramDir,
// an absolute path stays; "\" becomes "/" first and one trailing "/" is removed from the result
// (the root stays "/"). The empty path stays empty.
AStr ExpandProgramPath(AStrView path);

// How a page names a file to a web user: by its place below the longest of the folders that
// holds it (the folders the page is about; "\\" read as "/", a trailing "/" ignored), the
// folder's own name for a folder itself, else by the file's own name. Never a path of the server:
// the log keeps the whole path. A folder of one character ("/") holds nothing here.
AStr ShownPathBelow(AStrView path, const std::vector<AStr>& folders);
// A message text (a reason from the file system, say) with every path it holds below one of the
// folders shown as ShownPathBelow shows it: "folder/" dropped, the folder alone its own name.
AStr ShownPathsInText(AStrView text, const std::vector<AStr>& folders);

// The name of a log file of one day beside a settings file: every ".ini" of the settings name
// replaced by "-" + word + "-", then the day ("yyyy-mm-dd") and ".log" ("Kovra.ini", "idqs" ->
// "Kovra-idqs-2024-05-01.log").
AStr DailyLogFileName(AStrView settingsName, AStrView word, AStrView day);

// True when a path from outside input ("\" taken as "/") stays inside the folder it is joined
// to: not empty, not absolute, no ".." element and no U+0000.
bool IsSafeRelativePath(AStrView path);
// folder joined with name ("\" in name taken as "/") when IsSafeRelativePath(name); otherwise
// the empty text, and the caller refuses the name.
AStr SafeJoin(AStrView folder, AStrView name);

}  // namespace kovra
