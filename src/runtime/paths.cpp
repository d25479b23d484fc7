// Path helpers shared by every subsystem.
#include "runtime/paths.h"

#include <unistd.h>

#include <climits>
#include <vector>

#include "runtime/text_helpers.h"
#include "runtime/unique_strings.h"

namespace kovra {

namespace {

constexpr size_t npos = AStrView::npos;

}  // namespace

AStr ProgramFolder() {
  char buffer[PATH_MAX];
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
  if (n < 0 || count < static_cast<int64_t>(n) + 2) return AStr();
  return elements[static_cast<size_t>(count - 1 - n)];
}

AStr ExpandProgramPath(AStrView path) {
  AStr result = NormalizeSeparators(path);
  if (result == u".") {
    result = ProgramDir;
  } else if (!result.empty() && !IsAbsolutePath(result)) {
    result = ProgramDir + result;
  }
  if (result.size() > 1 && result.ends_with(u'/')) result.pop_back();  // the root stays "/"
  return result;
}

bool IsSafeRelativePath(AStrView path) {
  const AStr normal = NormalizeSeparators(path);
  if (normal.empty() || IsAbsolutePath(normal) || normal.find(u'\0') != npos) return false;
  std::vector<AStr> elements;
  SplitToList(normal, u"/", elements);
  for (const AStr& element : elements) {
    if (element == u"..") return false;
  }
  return true;
}

AStr SafeJoin(AStrView folder, AStrView name) {
  if (!IsSafeRelativePath(name)) return AStr();
  return JoinPath(folder, NormalizeSeparators(name));
}

}  // namespace kovra
