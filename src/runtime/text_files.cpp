// Text files: the line writer, whole-file writes, byte-stream lines, encoded string lists and
// the encoding-detecting reader of text documents.
#include "runtime/text_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/code_pages.h"
#include "runtime/exception.h"
#include "runtime/file_system.h"
#include "runtime/message_log.h"
#include "runtime/objects.h"
#include "runtime/paths.h"

namespace kovra {

namespace {

// Reading and writing text both pass through one pair of functions: DecodeTextBytes turns file
// bytes into text and reports the encoding it settled on, and EncodeTextBytes does the reverse.
// LoadStringsFromFile and DecodeDocumentLines reach the decoder through DecodeLines, which also
// cuts the text into lines. Whole files are built in memory and handed to WriteFileAtomically,
// whereas Utf8TextWriter keeps a locked descriptor from Open to Close and writes line by line.
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LEMark = "\xFF\xFE";
constexpr std::string_view kUtf16BEMark = "\xFE\xFF";
constexpr std::string_view kLineEnd = "\r\n";

// The 866 rule: among the first lines of a text read as code page 1251, this many hits of "®"
// and "©" (code page 866 letters read as 1251) mean the file is really code page 866.
constexpr size_t kMarkLines = 20;
// The count must exceed this value, so 10 hits keep the 1251 reading and 11 switch to 866. The
// highest possible count is 40, two for each of the 20 lines.
constexpr int kCp866Threshold = 10;

// The error number comes in as an argument because a caller may have to close a descriptor first,
// and close can overwrite errno.
[[noreturn]] void ThrowFileError(AStrView what, AStrView path, int error) {
  throw Exception(AStr(what) + u" \"" + AStr(path) + u"\". " + Utf8ToAStr(std::strerror(error)));
}

// Makes the folder of a path; a path without a folder raises "Unable to create directory".
void EnsureFolderOf(AStrView path) {
  const AStr folder = ExtractFolder(path);
  if (!EnsureDirectory(folder)) throw Exception(u"Unable to create directory \"" + folder + u"\"");
}

// Takes the bytes after any mark, two per unit: 10 04 gives U+0410 in little-endian order and
// U+1004 in big-endian order. Surrogate pairs are not checked, their halves are copied as they
// come.
AStr DecodeUtf16(std::string_view bytes, bool bigEndian) {
  AStr text;
  text.reserve(bytes.size() / 2);
  for (size_t k = 0; k + 1 < bytes.size(); k += 2) {
    // Without the unsigned cast a byte of 80 or above could be sign-extended and spoil the other
    // half of the unit.
    const auto first = static_cast<unsigned char>(bytes[k]);
    const auto second = static_cast<unsigned char>(bytes[k + 1]);
    text.push_back(static_cast<char16_t>(bigEndian ? (first << 8) | second : (second << 8) | first));
  }
  return text;
}

// Writes no byte order mark; EncodeTextBytes puts it in front. U+0410 becomes 10 04 in
// little-endian order and 04 10 in big-endian order.
std::string EncodeUtf16(AStrView text, bool bigEndian) {
  std::string bytes;
  bytes.reserve(text.size() * 2);
  for (char16_t unit : text) {
    const char high = static_cast<char>(unit >> 8);
    const char low = static_cast<char>(unit & 0xFF);
    bytes.push_back(bigEndian ? high : low);
    bytes.push_back(bigEndian ? low : high);
  }
  return bytes;
}

// Number of the first lines that hold "®", plus the number that hold "©".
int Cp866Hits(const StringList& lines) {
  int hits = 0;
  for (size_t k = 0; k < lines.size() && k < kMarkLines; ++k) {
    // A line counts once for each sign, however often the sign occurs in it.
    if (lines[k].find(u'\u00AE') != AStr::npos) ++hits;
    if (lines[k].find(u'\u00A9') != AStr::npos) ++hits;
  }
  return hits;
}

// Decodes bytes into lines; false and the message when strict UTF-8 fails.
bool DecodeLines(std::string_view bytes, TextEncoding encoding, StringList& lines, TextEncoding& found, AStr& error) {
  AStr text;
  // Returning before the lines are set leaves the caller's list as it was when decoding fails,
  // though found may already have changed.
  if (!DecodeTextBytes(bytes, encoding, text, found, error)) return false;
  SetStringListText(lines, text);
  return true;
}

}  // namespace

// ---- The line writer ----

void Utf8TextWriter::Open(AStrView path, bool append) {
  // Gives up any file held before. From here until fd_ is set at the end the writer counts as
  // closed, so an exception leaves it closed and WriteLine does nothing.
  Close();
  EnsureFolderOf(path);
  const std::string native = PathToNative(path);
  // O_NONBLOCK: a FIFO without a reader is refused instead of blocking the program's one thread.
  const int fd = open(native.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) ThrowFileError(u"Cannot create file", path, errno);
  // Other writers are refused while this one holds the file; nothing is cut before that is sure.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // A lock held elsewhere is reported as "busy" instead of the "try again" text of EWOULDBLOCK.
    // The number is saved before close can change it.
    const int error = errno == EWOULDBLOCK ? EBUSY : errno;
    close(fd);
    ThrowFileError(u"Cannot open file", path, error);
  }
  struct stat info {};
  // An existing but empty file is not kept even with append set: it takes the other branch and so
  // receives its byte order mark.
  const bool keep = append && fstat(fd, &info) == 0 && info.st_size > 0;
  if (keep) {
    // The file is not opened with O_APPEND, so without this seek the first line would overwrite
    // the start of the kept text.
    lseek(fd, 0, SEEK_END);
  } else if (ftruncate(fd, 0) != 0 || write(fd, kUtf8Mark.data(), kUtf8Mark.size()) != 3) {
    const int error = errno;
    close(fd);
    ThrowFileError(u"Cannot create file", path, error);
  }
  // The descriptor is stored once the lock is held and the file is positioned; every earlier
  // failure has closed it already.
  fd_ = fd;
  terminator_ = kLineEnd;
}

void Utf8TextWriter::WriteLine(AStrView text) {
  if (fd_ < 0) return;
  const std::string bytes = AStrToUtf8(text) + terminator_;
  std::string_view rest = bytes;
  // write may take just part of the bytes, so the loop continues with the remainder, and a call
  // interrupted by a signal is repeated.
  while (!rest.empty()) {
    const ssize_t written = write(fd_, rest.data(), rest.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    rest.remove_prefix(static_cast<size_t>(written));
  }
}

void Utf8TextWriter::Close() {
  if (fd_ < 0) return;
  close(fd_);  // releases the lock as well
  fd_ = -1;
}

// ---- Whole files and byte streams ----

bool WriteTextFile(AStrView text, AStrView path) {
  EnsureFolderOf(path);
  // The line end is added even when the text already ends with one, which then leaves an empty
  // line at the end of the file.
  WriteFileAtomically(path, std::string(kUtf8Mark) + AStrToUtf8(text) + std::string(kLineEnd));
  return true;
}

std::string DocumentBytes(const StringList& lines) {
  return EncodeTextBytes(StringListText(lines), TextEncoding::Utf8, true);
}

bool TextDocument::Write(AStrView path) const {
  EnsureFolderOf(path);
  WriteFileAtomically(path, DocumentBytes(lines));
  return true;
}

int64_t WriteUtf8Line(std::string& stream, AStrView text) {
  const size_t before = stream.size();
  stream += AStrToUtf8(text);
  stream += kLineEnd;
  // Counts UTF-8 bytes, not characters: the single letter U+0410 gives 2 bytes plus 2 for the line
  // end, so 4.
  return static_cast<int64_t>(stream.size() - before);
}

int64_t WriteUtf8Strings(std::string& stream, const StringList& list) {
  const size_t before = stream.size();
  stream += AStrToUtf8(StringListText(list));
  return static_cast<int64_t>(stream.size() - before);
}

// ---- Encoded string lists ----

std::unique_ptr<EncodedStringList> NewUtf8StringList() {
  auto list = std::make_unique<EncodedStringList>();
  list->defaultEncoding = TextEncoding::Utf8;
  return list;
}

bool LoadStringsFromFile(EncodedStringList& list, AStrView path) {
  std::string bytes;
  AStr error;
  TextEncoding found = list.defaultEncoding;
  // Forgotten before the attempt, so after a failed load a save uses the default encoding and not
  // that of an earlier file.
  list.loadedEncoding.reset();
  // The read comes first and decoding is skipped when it fails. Either failure ends in the same
  // emptied list, and the message in error is dropped.
  if (!ReadFileBytes(path, bytes, error) || !DecodeLines(bytes, list.defaultEncoding, list.lines, found, error)) {
    list.lines.clear();
    return false;
  }
  list.loadedEncoding = found;
  return true;
}

bool SaveStringsToFile(const EncodedStringList& list, AStrView path) {
  try {
    // A list loaded from a marked UTF-16 file is saved as UTF-16 again, whatever its default
    // encoding is.
    const TextEncoding encoding = list.loadedEncoding.value_or(list.defaultEncoding);
    WriteFileAtomically(path, EncodeTextBytes(StringListText(list.lines), encoding, true));
    return true;
  } catch (...) {
    return false;
  }
}

// ---- Reading ----

bool ReadFileBytes(AStrView path, std::string& bytes, AStr& error) {
  bytes.clear();
  // An empty path is never opened and is reported as a file that does not exist. O_NONBLOCK keeps
  // the open from waiting on a FIFO that has no writer.
  const int fd = path.empty() ? -1 : open(PathToNative(path).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error = u"Cannot open file \"" + AStr(path) + u"\". " + Utf8ToAStr(std::strerror(path.empty() ? ENOENT : errno));
    return false;
  }
  char buffer[65536];
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      error = u"Cannot read file \"" + AStr(path) + u"\". " + Utf8ToAStr(std::strerror(errno));
      close(fd);
      // Drops what was read before the error, so a caller never sees part of a file as its
      // content.
      bytes.clear();
      return false;
    }
    bytes.append(buffer, static_cast<size_t>(got));
  }
  close(fd);
  return true;
}

bool DecodeTextBytes(std::string_view bytes, TextEncoding encoding, AStr& text, TextEncoding& found, AStr& error) {
  // Marks are tested before the requested encoding is looked at, so a marked file decodes by its
  // mark even when the caller asked for a code page.
  if (bytes.starts_with(kUtf8Mark)) {
    found = TextEncoding::Utf8;
    text = Utf8ToAStr(bytes.substr(kUtf8Mark.size()));
    return true;
  }
  if (bytes.starts_with(kUtf16LEMark) || bytes.starts_with(kUtf16BEMark)) {
    const bool bigEndian = bytes.starts_with(kUtf16BEMark);
    found = bigEndian ? TextEncoding::Utf16BE : TextEncoding::Utf16LE;
    text = DecodeUtf16(bytes.substr(2), bigEndian);
    return true;
  }
  found = encoding;
  switch (encoding) {
    case TextEncoding::Utf8:
      // The check has to come first because Utf8ToAStr replaces malformed sequences instead of
      // failing. DecodeDocumentLines depends on this refusal to move on to the code pages.
      if (!IsValidUtf8(bytes)) {
        error = u"No mapping for the Unicode character exists in the target multi-byte code page";
        return false;
      }
      text = Utf8ToAStr(bytes);
      return true;
    case TextEncoding::Utf16LE:
    case TextEncoding::Utf16BE:
      text = DecodeUtf16(bytes, encoding == TextEncoding::Utf16BE);
      return true;
    case TextEncoding::Cp1251:
      text = DecodeCodePage(bytes, CodePage::Cp1251);
      return true;
    case TextEncoding::Cp866:
      text = DecodeCodePage(bytes, CodePage::Cp866);
      return true;
  }
  return false;
}

// withMark matters for the Unicode encodings alone; the two code pages have no mark and ignore it,
// so SaveStringsToFile can pass true for every list.
std::string EncodeTextBytes(AStrView text, TextEncoding encoding, bool withMark) {
  switch (encoding) {
    case TextEncoding::Utf8:
      return (withMark ? std::string(kUtf8Mark) : std::string()) + AStrToUtf8(text);
    case TextEncoding::Utf16LE:
      return (withMark ? std::string(kUtf16LEMark) : std::string()) + EncodeUtf16(text, false);
    case TextEncoding::Utf16BE:
      return (withMark ? std::string(kUtf16BEMark) : std::string()) + EncodeUtf16(text, true);
    case TextEncoding::Cp1251:
      return EncodeCodePage(text, CodePage::Cp1251);
    case TextEncoding::Cp866:
      return EncodeCodePage(text, CodePage::Cp866);
  }
  return std::string();
}

void DecodeDocumentLines(std::string_view bytes, StringList& lines) {
  AStr error;
  TextEncoding found = TextEncoding::Utf8;
  if (DecodeLines(bytes, TextEncoding::Utf8, lines, found, error)) return;
  // Not UTF-8: code page 1251, or 866 when the 1251 reading shows that code page's marks.
  StringList fallback;
  // The result needs no check: marked bytes have already decoded above, and the code page branch
  // does not report failure.
  DecodeLines(bytes, TextEncoding::Cp1251, fallback, found, error);
  // The 866 reading replaces the 1251 one in the same list. The hits are counted on the 1251
  // lines, so that decoding must come first.
  if (Cp866Hits(fallback) > kCp866Threshold) DecodeLines(bytes, TextEncoding::Cp866, fallback, found, error);
  lines = std::move(fallback);
}

void TextDocument::Read(AStrView path) {
  std::string bytes;
  AStr error;
  if (ReadFileBytes(path, bytes, error)) {
    DecodeDocumentLines(bytes, lines);
    return;
  }
  // A file that cannot be read is logged, not raised, and the document keeps the lines it had
  // before.
  LogMessage(u"Error " + error + u" in SL->LoadFromFile " + AStr(path));
}

}  // namespace kovra
