// The list of files a web site publishes for the program to fetch ("files.lst"): UTF-8 lines of
// a moment "yyyy-mm-dd hh:mm:ss", "=" and a file name relative to the list's folder. The list
// comes from outside: its readers never raise, and a name is only accepted when it stays inside
// the local folder it is joined to. Plain functions, so a fuzz target can call them directly.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "runtime/astr.h"
#include "runtime/string_list.h"
#include "runtime/values.h"

namespace kovra {

// One line of the list.
struct RemoteFileEntry {
  Type64 moment = EmptyMoment;  // when the file changed on the site
  AStr name;                    // relative to the list's folder on the site and the local folder
  AStr localPath;               // the local folder joined with the name
};

// The lines of the list's bytes: UTF-8 (a byte order mark skipped; malformed bytes become
// U+FFFD), split at CR LF, lone CR or lone LF.
StringList RemoteFileListLines(std::string_view bytes);

// Reads one line against the local folder: true when the part before the first "=" is a valid
// moment of exactly 19 characters and the part after it a non-empty name that stays inside the
// folder (SafeJoin); the entry is filled then. Otherwise false.
bool ParseRemoteFileLine(AStrView line, AStrView localFolder, RemoteFileEntry& entry);

// Reads the lines in order into entries (emptied first) up to the first bad line, whose index it
// returns; -1 when every line was read.
int64_t ReadRemoteFileList(const StringList& lines, AStrView localFolder, std::vector<RemoteFileEntry>& entries);

}  // namespace kovra
