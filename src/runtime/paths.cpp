// Path helpers shared by every subsystem.
#include "runtime/paths.h"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <vector>

#include "runtime/text_helpers.h"
#include "runtime/unique_strings.h"

namespace kovra {

namespace {

// Cuts, joins and tests path texts by searching for "/" and ".". Most functions take "/" as the
// only separator, so a path that may hold a backslash goes through NormalizeSeparators first; the
// functions for configured, shown and outside paths do that themselves. Only ProgramFolder asks
// the system anything. Failure or refusal is told by a fallback or an empty text, which callers
// must check for.
constexpr size_t npos = AStrView::npos;

}  // namespace

AStr ProgramFolder() {
  char buffer[PATH_MAX];
  // readlink writes no terminator, so the text is built from the returned length.
  ssize_t n = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
  if (n <= 0) return u"./";
  std::string exe(buffer, static_cast<size_t>(n));
  auto slash = exe.rfind('/');
  std::string folder = slash == std::string::npos ? std::string(".") : exe.substr(0, slash);
  return Utf8ToAStr(folder) + u"/";
}

AStr JoinPath(AStrView folder, AStrView name) {
  AStr out(folder);
  size_t start = 0;
  while (start < name.size() && name[start] == u'/') ++start;
  // An empty folder keeps the result relative: "" and "/a" give "a", whereas CombinePath would
  // root it.
  if (out.empty()) return AStr(name.substr(start));
  if (out.back() != u'/') out.push_back(u'/');
  out.append(name.substr(start));
  return out;
}

bool IsAbsolutePath(AStrView path) { return !path.empty() && path[0] == u'/'; }

AStr NormalizeSeparators(AStrView path) {
  AStr out(path);
  for (auto& c : out) {
    if (c == u'\\') c = u'/';
  }
  return out;
}

std::string PathToNative(AStrView path) { return AStrToUtf8(path); }

bool IsFullFilePath(AStrView path) {
  if (!IsAbsolutePath(path)) return false;
  const size_t dot = path.rfind(u'.');
  // The dot must come after the last slash: "/a.b/c" has them at 2 and 4 and fails.
  // "/home/.config" passes here and in IsFolderPath too.
  return dot != npos && dot > path.rfind(u'/');
}

bool IsFolderPath(AStrView path) {
  if (!IsAbsolutePath(path)) return false;
  for (size_t i = path.size(); i-- > 0;) {
    if (path[i] == u'/') return true;
    if (path[i] == u'.' && path[i - 1] != u'/') return false;  // i > 0: path[0] is "/"
  }
  return true;
}

AStr CombinePath(AStrView name, AStrView folder) {
  if (IsFullFilePath(name)) return AStr(name);
  if (folder.ends_with(u'/')) return AStr(folder) + AStr(name);
  return AStr(folder) + u"/" + AStr(name);
}

AStr ExtractFolder(AStrView path) {
  const size_t slash = path.rfind(u'/');
  if (slash == npos) return AStr();
  // Keeps the slash for "/a", giving "/", and for "a//b", giving "a//".
  if (slash == 0 || path[slash - 1] == u'/') return AStr(path.substr(0, slash + 1));
  return AStr(path.substr(0, slash));
}

AStr CutLastPathElement(AStrView path) {
  const size_t slash = path.rfind(u'/');
  if (slash == npos || slash == 0) return AStr();
  return AStr(path.substr(0, slash));
}

AStr FileNameOfPath(AStrView path) {
  const size_t slash = path.rfind(u'/');
  return AStr(slash == npos ? path : path.substr(slash + 1));
}

AStr PathElementFromEnd(AStrView path, int n) {
  if (path.empty()) return AStr();
  if (path.size() <= 3) return AStr(path.substr(0, 1));
  std::vector<AStr> elements;
  SplitToList(path, u"/", elements);
  // The root of an absolute path stands first, where a relative path has its first element.
  if (IsAbsolutePath(path)) elements.insert(elements.begin(), u"/");
  const auto count = static_cast<int64_t>(elements.size());
  // Widened before adding 2, so a huge n cannot overflow. "/a/b/c" counts 4 with its root: n = 2
  // gives "a", n = 3 gives the empty text.
  if (n < 0 || count < static_cast<int64_t>(n) + 2) return AStr();
  return elements[static_cast<size_t>(count - 1 - n)];
}

AStr ExpandProgramPath(AStrView path) {
  AStr result = NormalizeSeparators(path);
  if (result == u".") {
    result = ProgramDir;
  } else if (!result.empty() && !IsAbsolutePath(result)) {
    // Nothing is put between the two, so ProgramDir has to end with "/".
    result = ProgramDir + result;
  }
  if (result.size() > 1 && result.ends_with(u'/')) result.pop_back();  // the root stays "/"
  return result;
}

namespace {

// The path without the "/" that ends it (the root stays "/"), "\\" read as "/".
AStr WithoutFinalSlash(AStrView path) {
  AStr normal = NormalizeSeparators(path);
  while (normal.size() > 1 && normal.back() == u'/') normal.pop_back();
  return normal;
}

}  // namespace

AStr ShownPathBelow(AStrView path, const std::vector<AStr>& folders) {
  const AStr normal = WithoutFinalSlash(path);
  AStr shown;
  size_t longest = 0;
  for (const AStr& item : folders) {
    const AStr folder = WithoutFinalSlash(item);
    // On equal lengths the first folder listed wins. A matching prefix is not enough: "/srv/ab"
    // starts with "/srv/a" but has no "/" after it, so it is passed over below.
    if (folder.size() <= 1 || folder.size() <= longest || !normal.starts_with(folder)) continue;
    if (normal.size() == folder.size()) {
      shown = FileNameOfPath(folder);
    } else if (normal[folder.size()] == u'/') {
      shown = normal.substr(folder.size() + 1);
    } else {
      continue;
    }
    longest = folder.size();
  }
  // Tests longest, not shown, because it alone records that a folder matched.
  return longest > 0 ? shown : FileNameOfPath(normal);
}

AStr ShownPathsInText(AStrView text, const std::vector<AStr>& folders) {
  std::vector<AStr> sorted;
  for (const AStr& folder : folders) {
    AStr normal = WithoutFinalSlash(folder);
    // The root would match at every slash, and an empty folder could hold the search below at one
    // position forever.
    if (normal.size() > 1) sorted.push_back(std::move(normal));
  }
  // The longest first, so that a folder below another is taken before the one above it.
  std::sort(sorted.begin(), sorted.end(), [](const AStr& a, const AStr& b) { return a.size() > b.size(); });
  AStr shown(text);
  for (const AStr& folder : sorted) {
    AStr out;
    size_t from = 0;
    // Text before each match is copied and from moves past the match, so the search always
    // advances. With "/srv/a", "no /srv/a/x" becomes "no x", while "/srv/ab" is copied unchanged
    // and left for a shorter folder such as "/srv".
    for (size_t at = shown.find(folder); at != npos; at = shown.find(folder, from)) {
      const size_t end = at + folder.size();
      out.append(shown, from, at - from);
      if (end < shown.size() && shown[end] == u'/') {
        from = end + 1;  // a path below the folder: its place inside it
        continue;
      }
      // The folder alone ends where the text or a name ends; a longer name is another folder's.
      const bool alone = end == shown.size() || AStrView(u" \"',;)]\r\n\t").find(shown[end]) != npos;
      out += alone ? FileNameOfPath(folder) : folder;
      from = end;
    }
    out.append(shown, from, npos);
    shown = std::move(out);
  }
  return shown;
}

AStr DailyLogFileName(AStrView settingsName, AStrView word, AStrView day) {
  return ReplaceAll(settingsName, u".ini", u"-" + AStr(word) + u"-") + AStr(day) + u".log";
}

bool IsSafeRelativePath(AStrView path) {
  const AStr normal = NormalizeSeparators(path);
  // Separators are normalized first, so a backslash cannot hide a root or a ".." element from
  // these checks.
  if (normal.empty() || IsAbsolutePath(normal) || normal.find(u'\0') != npos) return false;
  std::vector<AStr> elements;
  SplitToList(normal, u"/", elements);
  for (const AStr& element : elements) {
    // Only a whole element counts: "a/../b" is refused, "a..b" is accepted.
    if (element == u"..") return false;
  }
  return true;
}

AStr SafeJoin(AStrView folder, AStrView name) {
  if (!IsSafeRelativePath(name)) return AStr();
  // Normalized again because the check worked on its own copy.
  return JoinPath(folder, NormalizeSeparators(name));
}

}  // namespace kovra
