// Module list reading, Ed25519 signature checks with OpenSSL, and the atomic replacement of a
// file (temporary file in the same folder, old mode, fsync, rename, folder synced).
#include "server/update_install.h"

#include <fcntl.h>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "analyser/dump_paths.h"
#include "runtime/paths.h"
#include "runtime/resources.h"

namespace kovra {

namespace {

constexpr size_t kEd25519SignatureSize = 64;

// The static is built on the first call, so the embedded resource is looked up when the key is
// first wanted. The returned reference lets SetUpdatePublicKey replace the text in place, and
// later calls of UpdatePublicKey read the new one.
std::string& PublicKeyHolder() {
  static std::string key = std::string(FindEmbeddedResource("update_key.pem"));
  return key;
}

std::function<int(const char*, const char*)>& RenameHook() {
  static std::function<int(const char*, const char*)> hook;
  return hook;
}

// Reads errno, so it belongs directly after the failing call, before another system call can
// overwrite it.
AStr SystemReason(AStrView what) { return AStr(what) + u" - " + Utf8ToAStr(std::strerror(errno)); }

}  // namespace

std::vector<ModuleListEntry> ParseModuleList(std::string_view bytes) {
  std::vector<ModuleListEntry> entries;
  size_t start = 0;
  bool first = true;
  while (start < bytes.size()) {
    size_t end = bytes.find('\n', start);
    // A last line without a line feed still counts: it runs to the end of the bytes, and start
    // then lies past the size, which ends the loop.
    if (end == std::string_view::npos) end = bytes.size();
    std::string_view line = bytes.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // This comes before the test for empty lines, so an empty first line is used up as the ignored
    // one.
    if (first) {
      first = false;
      continue;
    }
    if (line.empty()) continue;
    const AStr text = Utf8ToAStr(std::string(line));
    ModuleListEntry entry;
    // Only the first bar splits: "2024-01-02 03:04:05|a|b" gives that moment and the name "a|b".
    // Names are stored unchecked; IsPlainFileName is a separate call.
    const size_t bar = text.find(u'|');
    if (bar == AStr::npos) {
      entry.name = text;
    } else {
      entry.moment = text.substr(0, bar);
      entry.name = text.substr(bar + 1);
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

bool IsPlainFileName(AStrView name) {
  // Stricter than a plain path element: no ".." anywhere, as an update names only plain files.
  return IsPlainPathElement(name) && name.find(u"..") == AStrView::npos;
}

const std::string& UpdatePublicKey() { return PublicKeyHolder(); }
void SetUpdatePublicKey(std::string pem) { PublicKeyHolder() = std::move(pem); }

bool VerifyUpdateSignature(std::string_view data, std::string_view signature, std::string_view publicKeyPem) {
  if (signature.size() != kEd25519SignatureSize || publicKeyPem.empty()) return false;
  // The memory BIO reads the caller's bytes without copying them, so publicKeyPem has to stay
  // alive until the key is parsed.
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(publicKeyPem.data(), static_cast<int>(publicKeyPem.size())),
                                               &BIO_free);
  if (!bio) return false;
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr),
                                                          &EVP_PKEY_free);
  // PEM can hold keys of other kinds, such as RSA, which would parse as well; only Ed25519 goes
  // on.
  if (!key || EVP_PKEY_id(key.get()) != EVP_PKEY_ED25519) return false;
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  // No digest is named because Ed25519 does its own hashing. It also works in one shot only, which
  // is why the whole data must be in memory.
  if (!context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1) return false;
  // The result can be 0 or negative on failure, so it is compared with 1 and not used as a truth
  // value.
  return EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                          reinterpret_cast<const unsigned char*>(data.data()), data.size()) == 1;
}

void SetReplaceRenameHook(std::function<int(const char*, const char*)> hook) { RenameHook() = std::move(hook); }

AStr ReplaceFileAtomically(AStrView target, std::string_view bytes, unsigned newMode) {
  const std::string path = AStrToUtf8(target);
  const size_t slash = path.rfind('/');
  // "/x/a.bin" gives "/x", "/a.bin" gives "/", and "a.bin" gives ".".
  const std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
  mode_t mode = static_cast<mode_t>(newMode);
  struct stat old {};
  if (stat(path.c_str(), &old) == 0) {
    if (!S_ISREG(old.st_mode)) return u"Not a file - " + AStr(target);
    mode = old.st_mode & 07777;
  }
  // The temporary file shares the target's folder because rename works only within one file
  // system. mkostemp writes the unique name over the X's in this string.
  std::string temporary = path + ".XXXXXX";
  const int fd = mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return SystemReason(u"Can not create a temporary file beside " + AStr(target));
  AStr error;
  size_t written = 0;
  // write may take only part of the bytes, so the loop goes on from where it stopped. An
  // interrupted call is repeated; a result of 0 counts as an error, which keeps the loop from
  // running forever.
  while (error.empty() && written < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) error = SystemReason(u"Can not write a file");
    else written += static_cast<size_t>(n);
  }
  // mkostemp creates the file for its owner only, so the mode is set explicitly; fchmod is not
  // narrowed by the umask.
  if (error.empty() && fchmod(fd, mode) != 0) error = SystemReason(u"Can not set the mode");
  // Synced before the rename: otherwise a crash could leave the target's name on a file whose
  // bytes never reached the disk.
  if (error.empty() && fsync(fd) != 0) error = SystemReason(u"Can not sync a file");
  // The descriptor is closed after a failure too, but an earlier reason is kept over that of
  // close.
  if (close(fd) != 0 && error.empty()) error = SystemReason(u"Can not write a file");
  if (error.empty()) {
    const int renamed = RenameHook() ? RenameHook()(temporary.c_str(), path.c_str())
                                     : std::rename(temporary.c_str(), path.c_str());
    if (renamed != 0) error = SystemReason(u"Can not replace the file " + AStr(target));
  }
  if (!error.empty()) {
    unlink(temporary.c_str());
    return error;
  }
  // The new name itself is made durable by syncing the folder.
  const int folderFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // The target is already replaced here, so a folder that can't be opened or synced does not turn
  // the result into a failure.
  if (folderFd >= 0) {
    fsync(folderFd);
    close(folderFd);
  }
  return {};
}

}  // namespace kovra
