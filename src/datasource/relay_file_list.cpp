// Reading the list of files a web site publishes: lines, moments and names kept inside the
// local folder.
#include "datasource/relay_file_list.h"

#include "runtime/exception.h"
#include "runtime/paths.h"

namespace kovra {

StringList RemoteFileListLines(std::string_view bytes) {
  // A byte order mark counts only at the very start, and it must go before the split or it would
  // become part of the first line's moment.
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  StringList lines;
  SetStringListText(lines, Utf8ToAStr(bytes));
  return lines;
}

bool ParseRemoteFileLine(AStrView line, AStrView localFolder, RemoteFileEntry& entry) {
  const size_t equals = line.find(u'=');
  // In "2024-01-02 03:04:05=a=b.txt" the first equals sign is at index 19, so the name is
  // "a=b.txt": later signs belong to it.
  if (equals == AStrView::npos || equals != 19) return false;
  const AStrView name = line.substr(equals + 1);
  if (name.empty()) return false;
  const AStr localPath = SafeJoin(localFolder, name);
  if (localPath.empty()) return false;
  try {
    // The entry is written only after every check that can fail, so a false return leaves it as it
    // was.
    entry.moment = StrToMoment(line.substr(0, equals));
  } catch (const Exception&) {
    return false;
  }
  entry.name = AStr(name);
  entry.localPath = localPath;
  return true;
}

int64_t ReadRemoteFileList(const StringList& lines, AStrView localFolder, std::vector<RemoteFileEntry>& entries) {
  entries.clear();
  for (size_t i = 0; i < lines.size(); ++i) {
    RemoteFileEntry entry;
    // Entries read before the bad line stay: good, bad, good returns 1 with one entry.
    if (!ParseRemoteFileLine(lines[i], localFolder, entry)) return static_cast<int64_t>(i);
    entries.push_back(std::move(entry));
  }
  return -1;
}

}  // namespace kovra
