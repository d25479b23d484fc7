// The second start with glibc's heap on transparent huge pages, and the environment put back.
#include "runtime/heap_pages.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace kovra {

namespace {

constexpr const char* kTunables = "GLIBC_TUNABLES";
constexpr const char* kHugePages = "glibc.malloc.hugetlb=1";
// Set for the second start: "=" and the first start's GLIBC_TUNABLES, or empty when it had none.
constexpr const char* kStartedWith = "KOVRA_STARTED_WITH_TUNABLES";

bool HugePagesOnRequestOnly() {
  std::ifstream file("/sys/kernel/mm/transparent_hugepage/enabled");
  std::string modes;
  std::getline(file, modes);
  return modes.find("[madvise]") != std::string::npos;
}

// A sanitizer or a memory checker brings its own allocator: the setting would change nothing,
// and a memory checker would lose sight of the program started again.
bool AllocatorReplaced() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  return true;
#else
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
  return true;
#endif
#endif
  const char* preload = std::getenv("LD_PRELOAD");
  return preload != nullptr && std::strstr(preload, "vgpreload") != nullptr;
#endif
}

void PutBack(const char* startedWith) {
  if (startedWith[0] == '=') {
    setenv(kTunables, startedWith + 1, 1);
  } else {
    unsetenv(kTunables);
  }
  unsetenv(kStartedWith);
}

}  // namespace

void StartWithLargeHeapPages(char** argv) {
  if (const char* startedWith = std::getenv(kStartedWith)) {
    PutBack(std::string(startedWith).c_str());
    return;
  }
  const char* tunables = std::getenv(kTunables);
  if (tunables != nullptr && std::strstr(tunables, "glibc.malloc.hugetlb") != nullptr) return;
  if (argv == nullptr || argv[0] == nullptr || AllocatorReplaced() || !HugePagesOnRequestOnly()) return;
  const std::string before = tunables == nullptr ? std::string() : "=" + std::string(tunables);
  const std::string wanted =
      tunables == nullptr || tunables[0] == '\0' ? std::string(kHugePages) : std::string(tunables) + ":" + kHugePages;
  setenv(kStartedWith, before.c_str(), 1);
  setenv(kTunables, wanted.c_str(), 1);
  execv("/proc/self/exe", argv);
  PutBack(before.c_str());  // not started: go on as we are
}

}  // namespace kovra
