// A fresh folder under the system's temporary folder for one test, removed with everything in it
// (links removed as links) when the test ends, and small helpers to lay files into it.
#pragma once
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "runtime/astr.h"

namespace kovra::testing {

class TempFolder {
 public:
  TempFolder() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/kovra-test-XXXXXX";
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  ~TempFolder() {
    std::error_code error;
    if (!path_.empty()) std::filesystem::remove_all(path_, error);
  }

  bool ok() const { return !path_.empty(); }
  // The native path of a name below the folder ("" for the folder itself).
  std::string Native(const std::string& relative = "") const {
    return relative.empty() ? path_ : path_ + "/" + relative;
  }
  // The same as text.
  AStr Path(const std::string& relative = "") const { return Utf8ToAStr(Native(relative)); }

  // Writes a file with the bytes, making its folders first.
  void Write(const std::string& relative, const std::string& bytes) const {
    const std::filesystem::path file(Native(relative));
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
  }
  void MakeFolder(const std::string& relative) const { std::filesystem::create_directories(Native(relative)); }
  // The whole content of a file; "" when it cannot be read.
  std::string Read(const std::string& relative) const { return ReadNative(Native(relative)); }
  static std::string ReadNative(const std::string& native) {
    std::ifstream in(native, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  bool Exists(const std::string& relative) const {
    struct stat info {};
    return lstat(Native(relative).c_str(), &info) == 0;
  }

 private:
  std::string path_;
};

}  // namespace kovra::testing
