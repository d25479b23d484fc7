// The files of a folder and their checksum, for tests and fuzz targets that must leave a folder
// byte for byte as it was: FNV-1a over the relative path and the bytes of every regular file
// below it, taken in path order.
#pragma once
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace kovra::testing {

// Every regular file below the root with its bytes, by path relative to the root.
inline std::map<std::string, std::string> FolderFiles(const std::filesystem::path& root) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    files[std::filesystem::relative(entry.path(), root).string()] =
        std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return files;
}

inline uint64_t FolderChecksum(const std::filesystem::path& root) {
  const std::map<std::string, std::string> files = FolderFiles(root);
  uint64_t hash = 1469598103934665603ull;
  auto mix = [&hash](const std::string& text) {
    for (const unsigned char byte : text) hash = (hash ^ byte) * 1099511628211ull;
    hash = (hash ^ 0xFF) * 1099511628211ull;
  };
  for (const auto& [path, content] : files) {
    mix(path);
    mix(content);
  }
  return hash;
}

}  // namespace kovra::testing
