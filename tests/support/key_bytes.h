// Key bytes of a fixed xorshift sequence, the same on every run: for tests and fuzz targets that
// need a key file of the least accepted size or more.
#pragma once
#include <cstdint>
#include <string>

namespace kovra::testing {

inline std::string FixedKeyBytes(size_t size) {
  std::string key(size, '\0');
  uint32_t x = 2463534242u;
  for (char& byte : key) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    byte = static_cast<char>(x >> 11);
  }
  return key;
}

}  // namespace kovra::testing
