// Fuzz target: the list of files a web site publishes ("files.lst") into its readers
// (RemoteFileListLines, ReadRemoteFileList, ParseRemoteFileLine). Nothing raises; the list is
// read up to its first bad line, whose index is given, and every entry read is the line it came
// from: a moment of 19 characters before the first "=" that reads back as itself, and a name
// whose local path stays inside the local folder (no ".." element, no absolute path, no NUL).
#include "datasource/relay_file_list.h"
#include "runtime/paths.h"
#include "support/fuzz_support.h"

using namespace kovra;

namespace {

constexpr char16_t kLocalFolder[] = u"/srv/kovra/files";

// True when the path is the folder, "/" and a relative path without an element "..".
bool InsideFolder(const AStr& path) {
  const AStr prefix = AStr(kLocalFolder) + u"/";
  if (!path.starts_with(prefix) || path.size() == prefix.size()) return false;
  if (path.find(u'\0') != AStr::npos) return false;
  const AStrView rest = AStrView(path).substr(prefix.size());
  if (rest.starts_with(u"/")) return false;
  size_t start = 0;
  for (;;) {
    const size_t end = rest.find(u'/', start);
    if (rest.substr(start, end == AStrView::npos ? AStrView::npos : end - start) == u"..") return false;
    if (end == AStrView::npos) return true;
    start = end + 1;
  }
}

void CheckEntry(const AStr& line, const RemoteFileEntry& entry) {
  fuzz::Check(line.size() >= 21 && line.find(u'=') == 19, "an entry's line has its \"=\" after 19 characters", line);
  fuzz::Check(IsMomentValue(entry.moment) && StrToMoment(MomentToStr(entry.moment)) == entry.moment,
              "an entry's moment reads back as itself", line);
  fuzz::Check(entry.name == AStrView(line).substr(20), "an entry's name is the rest of its line", line);
  fuzz::Check(InsideFolder(entry.localPath), "an entry's local path stays inside the local folder", entry.localPath);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::StartRun();
  const StringList lines = RemoteFileListLines(fuzz::Bytes(data, size));
  std::vector<RemoteFileEntry> entries{RemoteFileEntry{}};
  const int64_t bad = ReadRemoteFileList(lines, kLocalFolder, entries);
  const auto count = static_cast<int64_t>(lines.size());
  fuzz::Check(bad == -1 || (bad >= 0 && bad < count), "the bad line is a line of the list or none");
  fuzz::Check(static_cast<int64_t>(entries.size()) == (bad == -1 ? count : bad), "the lines before the bad one are read");
  for (size_t i = 0; i < entries.size(); ++i) CheckEntry(lines[i], entries[i]);
  if (bad >= 0) {
    RemoteFileEntry entry;
    fuzz::Check(!ParseRemoteFileLine(lines[static_cast<size_t>(bad)], kLocalFolder, entry), "the bad line is refused");
  }
  fuzz::EndRun();
  return 0;
}
