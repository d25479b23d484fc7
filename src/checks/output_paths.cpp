// The check that no entry below an output folder is a symbolic link.
#include "checks/output_paths.h"

#include <sys/stat.h>

#include "runtime/paths.h"
#include "runtime/string_list.h"

namespace kovra {

bool NoLinkBelow(AStrView folder, AStrView relative) {
  AStr path(folder);
  for (const AStr& element : SplitAtChars(relative, u"/", false)) {
    path = JoinPath(path, element);
    struct stat info {};
    if (lstat(PathToNative(path).c_str(), &info) != 0) return true;  // nothing below a missing entry
    if (S_ISLNK(info.st_mode)) return false;
  }
  return true;
}

}  // namespace kovra
