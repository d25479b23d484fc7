// Path helpers shared by every subsystem.
#include "runtime/paths.h"

#include <unistd.h>

#include <climits>

namespace kovra {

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

}  // namespace kovra
