// The shared pieces of the fuzz targets (see fuzz_support.h).
#include "support/fuzz_support.h"

#include <sanitizer/lsan_interface.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "runtime/message_log.h"
#include "runtime/unique_strings.h"

namespace kovra::fuzz {

void StartRun() {
  static const bool started = [] {
    if (InitGlobalNames() != 1) Fail("InitGlobalNames failed");
    return true;
  }();
  (void)started;
  LogClear();
}

void EndRun() { LogClear(); }

AStr Utf8Text(std::string_view bytes) { return Utf8ToAStr(bytes); }

AStr Utf16Text(std::string_view bytes) {
  AStr text;
  text.reserve(bytes.size() / 2);
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    text.push_back(static_cast<char16_t>(static_cast<uint8_t>(bytes[i]) |
                                         (static_cast<uint8_t>(bytes[i + 1]) << 8)));
  }
  return text;
}

StringList Utf8Lines(std::string_view bytes) {
  StringList lines;
  SetStringListText(lines, Utf8Text(bytes));
  return lines;
}

std::vector<std::pair<AStr, AStr>> NulPairs(std::string_view bytes) {
  std::vector<AStr> fields;
  size_t start = 0;
  for (;;) {
    const size_t end = bytes.find('\0', start);
    fields.push_back(Utf8Text(bytes.substr(start, end == std::string_view::npos ? end : end - start)));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  std::vector<std::pair<AStr, AStr>> pairs;
  for (size_t i = 0; i < fields.size(); i += 2) {
    pairs.emplace_back(fields[i], i + 1 < fields.size() ? fields[i + 1] : AStr());
  }
  return pairs;
}

namespace {
std::string* tempFolder = nullptr;
void RemoveTempFolder() {
  std::error_code error;
  std::filesystem::remove_all(*tempFolder, error);
}
}  // namespace

AStr KeptTempFolder() {
  if (tempFolder == nullptr) {
    const char* base = std::getenv("TMPDIR");
    std::string parent = base != nullptr && *base != '\0' ? base : "/tmp";
    // Files in memory when no folder is asked for: the settings store syncs every table it
    // writes, which on a disk costs more than the rest of a run.
    if ((base == nullptr || *base == '\0') && access("/dev/shm", W_OK | X_OK) == 0) parent = "/dev/shm";
    std::string pattern = parent + "/kovra-fuzz-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) Fail("cannot make a temporary folder");
    tempFolder = new std::string(pattern);
    std::atexit(RemoveTempFolder);
  }
  return Utf8ToAStr(*tempFolder);
}

bool WriteWholeFile(const std::string& nativePath, std::string_view bytes) {
  // A new file each time: cutting an old one to nothing makes some file systems flush it.
  std::remove(nativePath.c_str());
  std::ofstream out(nativePath, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

void Fail(const char* what, AStrView detail) {
  std::fprintf(stderr, "FUZZ CHECK FAILED: %s\n", what);
  if (!detail.empty()) std::fprintf(stderr, "  detail: %s\n", AStrToUtf8(detail).c_str());
  std::abort();
}

void LeakCheckerAway() { __lsan_disable(); }
void LeakCheckerBack() { __lsan_enable(); }

}  // namespace kovra::fuzz
