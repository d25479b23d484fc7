// Protection at rest of secrets in settings files: the user's key file and AES-256-GCM.
#include "platform/protected_text.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <pwd.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace kovra {

namespace {

// Encrypts single settings values with a per-user key and opens them again. ProtectText gives the
// prefix followed by the Base64 of nonce, ciphertext and tag, and UnprotectText takes the same
// layout apart. Both fetch the key through LoadKey on each call that needs it, but only
// ProtectText may create the key file. The context is not stored: it is authenticated with the
// value, so opening needs the same context that was given when protecting.
constexpr size_t kKeySize = 32;
// A value of 10 UTF-8 bytes takes 12 + 10 + 16 = 38 bytes, which Base64 turns into 52 characters,
// plus 5 for the prefix. Changing any of these sizes makes values already stored unreadable.
constexpr size_t kNonceSize = 12;
constexpr size_t kTagSize = 16;

AStr SystemError(const char* what, const std::string& path, int error) {
  return Utf8ToAStr(std::string(what) + " - " + path + " - " + std::strerror(error));
}

bool FillRandom(unsigned char* data, size_t size) {
  while (size > 0) {
    // getrandom may give fewer bytes than asked or be interrupted by a signal, so the loop goes on
    // until the whole buffer is filled.
    const ssize_t n = getrandom(data, size, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Makes the folder (owner only) and its missing parents.
bool MakeFolders(const std::string& folder) {
  // The search starts at 1 to skip the root slash. "/a/b/c" makes "/a", "/a/b" and then, when no
  // slash is left, the whole path. Folders that exist keep their mode, and on failure errno is
  // left for the caller's message.
  for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
    const std::string part = folder.substr(0, slash);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) return true;
  }
}

bool ReadKey(const std::string& path, std::string& key, AStr& error) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) {
    error = SystemError("The protection key cannot be read", path, errno);
    return false;
  }
  // One byte more than a key is asked for, so a file that is too long shows up as 33 bytes read
  // and is refused just like one that is too short.
  key.assign(kKeySize + 1, '\0');
  size_t got = 0;
  while (got < key.size()) {
    const ssize_t n = read(fd, key.data() + got, key.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  close(fd);
  if (got != kKeySize) {
    error = Utf8ToAStr("The protection key is damaged - " + path);
    return false;
  }
  key.resize(kKeySize);
  return true;
}

// The user's key: read from its file, or, with make, made there when the file does not exist yet.
bool LoadKey(std::string& key, AStr& error, bool make) {
  const std::string path = ProtectionKeyPath();
  if (path.empty()) {
    error = u"The protection key has no place: no home folder is known";
    return false;
  }
  // Without `make` a missing file is an error: a fresh key could not open a value that was
  // protected with the lost one.
  if (!make || access(path.c_str(), F_OK) == 0) return ReadKey(path, key, error);
  const std::string folder = path.substr(0, path.rfind('/'));
  if (!MakeFolders(folder)) {
    error = SystemError("The folder of the protection key cannot be made", folder, errno);
    return false;
  }
  unsigned char fresh[kKeySize];
  if (!FillRandom(fresh, sizeof fresh)) {
    error = u"No random bytes for the protection key";
    return false;
  }
  // Made exclusively: when another program made it first, that one is read.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    if (errno == EEXIST) return ReadKey(path, key, error);
    error = SystemError("The protection key cannot be made", path, errno);
    return false;
  }
  const bool written = write(fd, fresh, sizeof fresh) == static_cast<ssize_t>(sizeof fresh) && fsync(fd) == 0;
  // Kept before close and unlink, which may both change errno.
  const int writeError = errno;
  close(fd);
  if (!written) {
    // A partly written file would be refused as damaged by each later ReadKey; with it gone, the
    // next call can make a new key.
    unlink(path.c_str());
    error = SystemError("The protection key cannot be written", path, writeError);
    return false;
  }
  key.assign(reinterpret_cast<const char*>(fresh), sizeof fresh);
  std::memset(fresh, 0, sizeof fresh);
  return true;
}

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

std::string Base64(const std::string& bytes) {
  // The extra byte is for the NUL that EVP_EncodeBlock writes after the text. 38 bytes need 4 * 13
  // + 1 = 53, and the resize below brings that to 52.
  std::string text(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()),
                                reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  text.resize(static_cast<size_t>(n));
  return text;
}

bool FromBase64(const std::string& text, std::string& bytes) {
  if (text.empty() || text.size() % 4 != 0) return false;
  for (const char c : text) {
    // EVP_DecodeBlock trims white space at the ends by itself. Refusing such characters here keeps
    // its output at 3 bytes for each 4 characters, which the padding sum below relies on.
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '/' && c != '=') return false;
  }
  bytes.assign(3 * text.size() / 4, '\0');
  const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(bytes.data()),
                                reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
  if (n < 0) return false;
  size_t padding = 0;
  if (text.back() == '=') ++padding;
  if (text.size() > 1 && text[text.size() - 2] == '=') ++padding;
  // EVP_DecodeBlock counts padding as zero bytes: 52 characters ending in one "=" give 39, and
  // taking off 1 restores the 38 that were encoded.
  bytes.resize(static_cast<size_t>(n) - padding);
  return true;
}

}  // namespace

std::string ProtectionKeyPath() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  std::string folder;
  // A relative or empty value is passed over. XDG_CONFIG_HOME "/cfg" gives
  // "/cfg/kovra/protection.key"; otherwise the folder is .config under HOME, or under the home
  // folder in the user database when HOME is not absolute.
  if (config != nullptr && config[0] == '/') {
    folder = config;
  } else {
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/') {
      const passwd* user = getpwuid(geteuid());
      home = user != nullptr ? user->pw_dir : nullptr;
    }
    if (home == nullptr || home[0] != '/') return std::string();
    folder = std::string(home) + "/.config";
  }
  return folder + "/kovra/protection.key";
}

bool IsProtectedText(AStrView stored) { return stored.substr(0, 5) == kProtectedPrefix; }

bool ProtectText(AStrView plain, AStrView context, AStr& stored, AStr& error) {
  stored.clear();
  // An empty value stays empty and needs no key; UnprotectText gives it back as it is, since it
  // has no prefix.
  if (plain.empty()) return true;
  std::string key;
  if (!LoadKey(key, error, true)) return false;
  const std::string data = AStrToUtf8(plain);
  const std::string aad = AStrToUtf8(context);
  std::string out(kNonceSize + data.size() + kTagSize, '\0');
  auto* bytes = reinterpret_cast<unsigned char*>(out.data());
  // The nonce goes straight to the front of the output and is used from there. It must be new for
  // each value, because GCM loses its protection when a nonce repeats under one key.
  if (!FillRandom(bytes, kNonceSize)) {
    error = u"No random bytes for the protection";
    return false;
  }
  CipherContext cipher(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  int n = 0;
  // The order matters: the nonce length is set before the key and nonce, the context goes in with
  // no output buffer so it is authenticated but not encrypted, and the tag can be read only after
  // the final step. The first failing call ends the chain.
  const bool done =
      cipher && EVP_EncryptInit_ex(cipher.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
      EVP_CIPHER_CTX_ctrl(cipher.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) == 1 &&
      EVP_EncryptInit_ex(cipher.get(), nullptr, nullptr, reinterpret_cast<const unsigned char*>(key.data()), bytes) == 1 &&
      EVP_EncryptUpdate(cipher.get(), nullptr, &n, reinterpret_cast<const unsigned char*>(aad.data()),
                        static_cast<int>(aad.size())) == 1 &&
      EVP_EncryptUpdate(cipher.get(), bytes + kNonceSize, &n, reinterpret_cast<const unsigned char*>(data.data()),
                        static_cast<int>(data.size())) == 1 &&
      EVP_EncryptFinal_ex(cipher.get(), bytes + kNonceSize + n, &n) == 1 &&
      EVP_CIPHER_CTX_ctrl(cipher.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, bytes + kNonceSize + data.size()) == 1;
  // Overwritten before the result is looked at, so this copy of the key is wiped on success and on
  // failure.
  std::fill(key.begin(), key.end(), '\0');
  if (!done) {
    error = u"The value cannot be protected";
    return false;
  }
  stored = kProtectedPrefix + Utf8ToAStr(Base64(out));
  return true;
}

bool UnprotectText(AStrView stored, AStrView context, AStr& plain, AStr& error) {
  // Text without the prefix passes through unchanged, so a settings file may hold plain values
  // beside protected ones.
  if (!IsProtectedText(stored)) {
    plain = AStr(stored);
    return true;
  }
  plain.clear();
  std::string bytes;
  // Nonce and tag alone take 28 bytes; anything shorter would make the size subtraction below wrap
  // around.
  if (!FromBase64(AStrToUtf8(stored.substr(5)), bytes) || bytes.size() < kNonceSize + kTagSize) {
    error = u"The protected value is damaged";
    return false;
  }
  std::string key;
  if (!LoadKey(key, error, false)) return false;
  const std::string aad = AStrToUtf8(context);
  const size_t size = bytes.size() - kNonceSize - kTagSize;
  std::string data(size, '\0');
  auto* in = reinterpret_cast<unsigned char*>(bytes.data());
  CipherContext cipher(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  int n = 0;
  // Mirrors the chain in ProtectText, with the tag handed over before the final step, which
  // compares it. That step fails when the key, context, nonce, ciphertext or tag differs from what
  // was used to protect.
  const bool opened =
      cipher && EVP_DecryptInit_ex(cipher.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
      EVP_CIPHER_CTX_ctrl(cipher.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) == 1 &&
      EVP_DecryptInit_ex(cipher.get(), nullptr, nullptr, reinterpret_cast<const unsigned char*>(key.data()), in) == 1 &&
      EVP_DecryptUpdate(cipher.get(), nullptr, &n, reinterpret_cast<const unsigned char*>(aad.data()),
                        static_cast<int>(aad.size())) == 1 &&
      EVP_DecryptUpdate(cipher.get(), reinterpret_cast<unsigned char*>(data.data()), &n, in + kNonceSize,
                        static_cast<int>(size)) == 1 &&
      EVP_CIPHER_CTX_ctrl(cipher.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, in + kNonceSize + size) == 1 &&
      EVP_DecryptFinal_ex(cipher.get(), reinterpret_cast<unsigned char*>(data.data()) + n, &n) == 1;
  std::fill(key.begin(), key.end(), '\0');
  if (!opened) {
    error = u"The protected value does not open with this user's key";
    return false;
  }
  // The decrypted bytes leave `data` only once the tag has matched; on failure `plain` stays
  // empty.
  plain = Utf8ToAStr(data);
  std::fill(data.begin(), data.end(), '\0');
  return true;
}

}  // namespace kovra
