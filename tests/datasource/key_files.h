// Key files of the scrambling tests, written once per test program into a temporary folder: the
// test key (16 MiB of a fixed xorshift sequence), its first 8 MiB, its first 8 MiB and one byte,
// and a file one byte short of 8 MiB. A key file is 8 MiB at least, so each file is made once, on
// first use, and shared by every test of the program.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/astr.h"
#include "support/temp_folder.h"

namespace kovra::testing {

class KeyFiles {
 public:
  static constexpr size_t kUnits = 8388608;  // units of key data, 16 MiB

  static const KeyFiles& Get() {
    static const KeyFiles files;
    return files;
  }

  AStr Full() const { return folder_.Path("full.cry"); }  // 16 MiB
  AStr Exact() const { return Made("exact.cry", kUnits); }    // 8 MiB
  AStr Odd() const { return Made("odd.cry", kUnits + 1); }    // 8 MiB + 1 byte
  AStr Short() const { return Made("short.cry", kUnits - 1); }  // 8 MiB - 1 byte
  // The units of the full key file, unit 0 first.
  const std::vector<uint16_t>& Units() const { return units_; }
  // The bytes of the full key file.
  const std::string& Bytes() const { return bytes_; }

 private:
  KeyFiles() {
    units_.resize(kUnits);
    bytes_.resize(2 * kUnits);
    uint32_t x = 2463534242u;
    for (size_t i = 0; i < kUnits; ++i) {
      x ^= x << 13;
      x ^= x >> 17;
      x ^= x << 5;
      const auto unit = static_cast<uint16_t>((x >> 7) & 0xFFFF);
      units_[i] = unit;
      bytes_[2 * i] = static_cast<char>(unit & 0xFF);
      bytes_[2 * i + 1] = static_cast<char>(unit >> 8);
    }
    folder_.Write("full.cry", bytes_);
  }
  // A file of the first `size` bytes of the full key, written on first use.
  AStr Made(const std::string& name, size_t size) const {
    if (!folder_.Exists(name)) folder_.Write(name, bytes_.substr(0, size));
    return folder_.Path(name);
  }

  TempFolder folder_;
  std::vector<uint16_t> units_;
  std::string bytes_;
};

}  // namespace kovra::testing
