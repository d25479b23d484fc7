// The password digest: SHA-256 of the text's UTF-16LE bytes, cut to 16 bytes, written as a UUID.
#include "runtime/password_digest.h"

#include <openssl/evp.h>

#include <string>

#include "runtime/exception.h"

namespace kovra {

// Splits each code unit into bytes by shift and mask, so equal texts give equal digests whatever
// the machine's byte order.
AStr PasswordDigest(AStrView text) {
  if (text.empty()) return AStr();
  std::string bytes;
  bytes.reserve(text.size() * 2);
  for (char16_t unit : text) {
    bytes.push_back(static_cast<char>(unit & 0xFF));
    bytes.push_back(static_cast<char>(unit >> 8));
  }
  unsigned char hash[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  // SHA-256 yields 32 bytes; the length check guards the loop below, which reads hash[0] to
  // hash[15].
  if (EVP_Digest(bytes.data(), bytes.size(), hash, &length, EVP_sha256(), nullptr) != 1 || length < 16) {
    throw Exception(u"Error in PasswordDigest: SHA-256 is not available");
  }
  static const char kDigits[] = "0123456789abcdef";
  AStr out;
  out.reserve(36);
  for (int i = 0; i < 16; ++i) {
    // Dashes before bytes 4, 6, 8 and 10 make 32 digits plus 4 dashes, the 36 reserved.
    if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back(u'-');
    out.push_back(static_cast<char16_t>(kDigits[hash[i] >> 4]));
    out.push_back(static_cast<char16_t>(kDigits[hash[i] & 0xF]));
  }
  return out;
}

}  // namespace kovra
