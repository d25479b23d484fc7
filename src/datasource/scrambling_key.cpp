// The served base's key file and its scrambling operations: loading the key data and its
// checksum, choosing and creating the key file, and the text and stream scrambling with the key
// held (the formats are in scrambling.h).
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <climits>
#include <cstring>

#include "datasource/data_base_server.h"
#include "datasource/scrambling.h"
#include "runtime/exception.h"
#include "runtime/file_system.h"
#include "runtime/message_log.h"
#include "runtime/paths.h"

namespace kovra {

namespace {

// Each word of a new key file is drawn from 0 up to but not including 7 x 2^60.
constexpr uint64_t kKeyWordLimit = uint64_t{7} << 60;

// The program's own file (from /proc/self/exe); "" when it cannot be told.
AStr ProgramFilePath() {
  char buffer[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
  if (n <= 0) return AStr();
  return Utf8ToAStr(std::string_view(buffer, static_cast<size_t>(n)));
}

// True when the path names the program's own file, however it is spelled.
bool IsProgramFile(AStrView path) {
  const AStr program = ProgramFilePath();
  if (!program.empty() && program == path) return true;
  struct stat self {};
  struct stat other {};
  return stat("/proc/self/exe", &self) == 0 && stat(PathToNative(path).c_str(), &other) == 0 &&
         self.st_dev == other.st_dev && self.st_ino == other.st_ino;
}

// The key data of a key file: its first 2 x count bytes as `count` little-endian units, those
// beyond the file zero (a half unit at the end keeps its low byte). Others may read and write the
// file meanwhile. 1 read; -3 the file cannot be opened or read; -4 it holds fewer than `least`
// bytes. The units are left empty unless 1 is returned.
int ReadKeyUnits(AStrView path, int64_t least, int64_t count, std::vector<uint16_t>& units) {
  units.clear();
  // Opened without waiting: a pipe named as the key file must not hold the window up.
  const int fd = open(PathToNative(path).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return -3;
  struct stat info {};
  int result = 1;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    result = -3;
  } else if (info.st_size < least) {
    result = -4;
  } else {
    units.resize(static_cast<size_t>(count));
    auto* bytes = reinterpret_cast<char*>(units.data());
    const size_t wanted = static_cast<size_t>(std::min<int64_t>(info.st_size, 2 * count));
    size_t done = 0;
    while (done < wanted) {
      const ssize_t n = read(fd, bytes + done, wanted - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    if (static_cast<int64_t>(done) < least) {
      result = -4;  // cut short while it was read
    } else if constexpr (std::endian::native == std::endian::big) {
      for (size_t i = 0; i < (done + 1) / 2; ++i) {
        units[i] = static_cast<uint16_t>((units[i] >> 8) | (units[i] << 8));
      }
    }
  }
  close(fd);
  if (result != 1) {
    units.clear();
    units.shrink_to_fit();
  }
  return result;
}

// Fills the buffer from the system's cryptographic random source; false when it cannot.
bool FillRandom(void* buffer, size_t size) {
  auto* at = static_cast<unsigned char*>(buffer);
  while (size > 0) {
    const ssize_t n = getrandom(at, size, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    at += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// `count` random words below kKeyWordLimit, each written as 8 little-endian bytes.
bool RandomKeyWords(int64_t count, std::string& bytes) {
  bytes.assign(static_cast<size_t>(count) * 8, '\0');
  auto* out = reinterpret_cast<unsigned char*>(bytes.data());
  uint64_t pool[4096];
  size_t left = 0;
  for (int64_t k = 0; k < count;) {
    if (left == 0) {
      if (!FillRandom(pool, sizeof(pool))) return false;
      left = sizeof(pool) / sizeof(pool[0]);
    }
    // 63 random bits are uniform below 8 x 2^60; the words at or above the limit are drawn again.
    const uint64_t word = pool[--left] >> 1;
    if (word >= kKeyWordLimit) continue;
    for (int b = 0; b < 8; ++b) *out++ = static_cast<unsigned char>((word >> (8 * b)) & 0xFF);
    ++k;
  }
  return true;
}

// The key data held, loaded first when there is none; false when none can be loaded.
bool HaveKeyData(TDataBaseServer& base) {
  if (base.KeyData.empty()) base.DefineDataForCrypt();
  return !base.KeyData.empty();
}

}  // namespace

AStr KeyFileFault(AStrView path, int64_t least) {
  struct stat info {};
  if (stat(PathToNative(path).c_str(), &info) != 0) return kKeyFileNotFound;
  // What the path names instead of a file, so that the user knows what to change.
  if (S_ISDIR(info.st_mode)) return u"is a folder, not a file";
  if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)) return u"is a device, not a file";
  if (S_ISFIFO(info.st_mode)) return u"is a named pipe (FIFO), not a file";
  if (S_ISSOCK(info.st_mode)) return u"is a socket, not a file";
  if (!S_ISREG(info.st_mode)) return u"is not a regular file";
  if (info.st_size < least) {
    return least == kKeyUnitCount ? AStr(kKeyFileShort)
                                  : u"is shorter than " + Utf8ToAStr(std::to_string(least)) + u" bytes";
  }
  const int fd = open(PathToNative(path).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return u"can not be read";
  close(fd);
  return AStr();
}

int TDataBaseServer::DefineDataForCrypt() {
  if (KeyFilePath.empty()) return 0;
  KeyData.clear();
  KeyData.shrink_to_fit();
  if (KeyLength < 2) return -4;
  // A file shorter than 2 x KeyLength bytes leaves the units beyond it zero, on every side alike.
  const int read = ReadKeyUnits(KeyFilePath, KeyLength, KeyLength, KeyData);
  if (read != 1) return read;
  KeyChecksum = KeyChecksumText(KeyData);
  return 1;
}

void TDataBaseServer::SetCompressionFile(AStrView path) {
  AStr resolved = NormalizeSeparators(path);
  if (resolved.empty()) {
    resolved = ProgramFilePath();
  } else if (!IsAbsolutePath(resolved)) {
    resolved = JoinPath(SettingsFolder, resolved);
  }
  if (resolved == KeyFilePath) return;
  KeyFilePath = resolved;
  DefineDataForCrypt();
}

int TDataBaseServer::CreateCompressionFile() {
  if (KeyFilePath.empty() || IsProgramFile(KeyFilePath)) return 0;
  std::string bytes;
  if (!RandomKeyWords(KeyLength / 4, bytes)) {
    LogMessageDetail(u"Error creating the key file " + KeyFilePath,
                     Utf8ToAStr(std::strerror(errno)));
    return 0;
  }
  // A new key file is made readable by its owner only before the key goes in; a file that
  // exists keeps the permissions its owner gave it.
  const std::string native = PathToNative(KeyFilePath);
  const int placeholder = open(native.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (placeholder >= 0) close(placeholder);
  try {
    WriteFileAtomically(KeyFilePath, bytes);
  } catch (const Exception& error) {
    if (placeholder >= 0) unlink(native.c_str());
    LogMessageDetail(u"Error creating the key file " + KeyFilePath, error.Message());
    return 0;
  }
  // The new key is loaded at once, so that its checksum is the one compared from now on.
  DefineDataForCrypt();
  return 1;
}

AStr TDataBaseServer::EncryptStrings(const StringList& source, StringList& destination,
                                     AStrView sessionId) {
  if (!HaveKeyData(*this)) return kNoKeyDataError;
  return ScrambleLines(KeyData, source, destination, sessionId);
}

bool TDataBaseServer::DecryptStrings(const StringList& scrambled, StringList& output,
                                     AStrView sessionId, AStrView checksumLine) {
  if (!HaveKeyData(*this)) {
    output.push_back(kNoKeyDataLine);
    return false;
  }
  return UnscrambleLines(KeyData, scrambled, output, sessionId, checksumLine);
}

uint32_t TDataBaseServer::ScrambleStream(const std::string& source, std::string& destination) {
  if (!HaveKeyData(*this)) return kNoKeyStreamSum;
  return ScrambleBytes(KeyData, source, destination);
}

uint32_t TDataBaseServer::UnscrambleStream(const std::string& source, std::string& destination) {
  if (!HaveKeyData(*this)) return kNoKeyStreamSum;
  return UnscrambleBytes(KeyData, source, destination);
}

}  // namespace kovra
