// The container reader: block chains, the table of contents, element headers and names, raw
// deflate with caps, nested containers, and the writer of the elements into a folder.
#include "platform/container_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "runtime/file_system.h"
#include "runtime/paths.h"

namespace kovra {

namespace {

constexpr uint32_t kNone = 0x7FFFFFFF;        // "no block", "no document"
constexpr size_t kFileHeaderSize = 16;        // four 32-bit words
constexpr size_t kBlockHeaderSize = 31;       // "\r\n" 8 " " 8 " " 8 " \r\n"
constexpr size_t kRecordSize = 12;            // one entry of the table of contents
constexpr size_t kElementHeaderFixed = 20;    // two moments and 4 reserved bytes
constexpr int kDepthCeiling = 64;             // nesting, whatever the limits say
constexpr size_t kMaxNameBytes = 255;

AStr Number(uint64_t n) { return IntToAStr(static_cast<int64_t>(n)); }

uint32_t Word32(std::string_view bytes, size_t at) {
  return static_cast<uint32_t>(static_cast<unsigned char>(bytes[at])) |
         static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8 |
         static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 16 |
         static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 3])) << 24;
}

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// n hex digits at the position, or false when any of them is not one.
bool ReadHex(std::string_view bytes, size_t at, size_t digits, uint64_t& value) {
  value = 0;
  for (size_t i = 0; i < digits; ++i) {
    const char c = bytes[at + i];
    if (!IsHexDigit(c)) return false;
    value = value * 16 + static_cast<uint64_t>(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
  }
  return true;
}

// A block header of three numbers of the given width at the position: "\r\n" n " " n " " n " \r\n".
struct BlockHeader {
  uint64_t documentSize = 0;
  uint64_t capacity = 0;
  uint64_t next = 0;
};
bool ParseBlockHeader(std::string_view bytes, size_t at, size_t digits, BlockHeader& header) {
  const size_t size = 2 + 3 * (digits + 1) + 2;
  if (at > bytes.size() || bytes.size() - at < size) return false;
  const std::string_view h = bytes.substr(at, size);
  const size_t second = 2 + digits + 1, third = second + digits + 1;
  return h[0] == '\r' && h[1] == '\n' && ReadHex(h, 2, digits, header.documentSize) && h[2 + digits] == ' ' &&
         ReadHex(h, second, digits, header.capacity) && h[second + digits] == ' ' &&
         ReadHex(h, third, digits, header.next) && h[third + digits] == ' ' && h[size - 2] == '\r' &&
         h[size - 1] == '\n';
}

enum class Layout { kContainer, kWideOffsets, kNone };

// What the bytes are: a container of this format, one of the layout with 64-bit offsets, or
// neither.
Layout LayoutOf(std::string_view bytes) {
  BlockHeader header;
  if (ParseBlockHeader(bytes, kFileHeaderSize, 8, header)) return Layout::kContainer;
  // The wide layout starts with a 64-bit "no free block" and has 16-digit block headers; its
  // file header may be 16 or 20 bytes long.
  if (bytes.size() >= 8 && bytes.substr(0, 8) == std::string_view("\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 8)) {
    return Layout::kWideOffsets;
  }
  if (ParseBlockHeader(bytes, kFileHeaderSize, 16, header) || ParseBlockHeader(bytes, 20, 16, header)) {
    return Layout::kWideOffsets;
  }
  return Layout::kNone;
}

// A name as it may appear in a reason: at most 64 characters, control characters as "?".
AStr Shown(std::string_view name) {
  AStr text = Utf8ToAStr(name.substr(0, 256));
  if (text.size() > 64) text = text.substr(0, 64) + u"...";
  for (char16_t& c : text) {
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) c = u'?';
  }
  return u"\"" + text + u"\"";
}

// Why a name may not become a file name; "" when it is plain.
AStr NameFault(std::u16string_view name, const std::string& utf8) {
  if (name.empty()) return u"an element has an empty name";
  if (name == u"." || name == u"..") return u"element name " + Shown(utf8) + u" is not a plain name";
  for (char16_t c : name) {
    if (c == u'/' || c == u'\\' || c < 0x20 || (c >= 0x7F && c <= 0x9F)) {
      return u"element name " + Shown(utf8) + u" is not a plain name";
    }
  }
  if (utf8.size() > kMaxNameBytes) return u"element name " + Shown(utf8) + u" is longer than 255 bytes";
  return AStr();
}

// Random access to the bytes of one container: the file itself for the outer container (read
// piece by piece, never whole), memory for a nested one.
class Source {
 public:
  virtual ~Source() = default;
  virtual uint64_t Size() const = 0;
  // Copies n bytes at the offset (inside Size) into out; false when they cannot be read.
  virtual bool Read(uint64_t at, size_t n, char* out) const = 0;
  // The bytes in place when the source lies in memory; null for a file.
  virtual const char* Memory() const { return nullptr; }
};

class MemorySource : public Source {
 public:
  explicit MemorySource(std::string_view bytes) : bytes_(bytes) {}
  uint64_t Size() const override { return bytes_.size(); }
  bool Read(uint64_t at, size_t n, char* out) const override {
    std::memcpy(out, bytes_.data() + at, n);
    return true;
  }
  const char* Memory() const override { return bytes_.data(); }

 private:
  std::string_view bytes_;
};

class FileSource : public Source {
 public:
  FileSource(int fd, uint64_t size) : fd_(fd), size_(size) {}
  uint64_t Size() const override { return size_; }
  bool Read(uint64_t at, size_t n, char* out) const override {
    for (size_t done = 0; done < n;) {
      const ssize_t got = pread(fd_, out + done, n - done, static_cast<off_t>(at + done));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return false;
      done += static_cast<size_t>(got);
    }
    return true;
  }

 private:
  int fd_;
  uint64_t size_;
};

// Where a document's bytes lie in its container: the used part of each block of its chain.
struct Piece {
  uint64_t at = 0;
  uint64_t size = 0;
};

// The bytes of the pieces read in turn, a bounded chunk at a time (without a copy for a source
// in memory).
class PieceReader {
 public:
  PieceReader(const Source& source, const std::vector<Piece>& pieces) : source_(source), pieces_(pieces) {}
  // The next chunk; empty at the end. failed tells a read that went wrong.
  std::string_view Next() {
    constexpr uint64_t kChunk = uint64_t(1) << 20;
    while (index_ < pieces_.size() && offset_ == pieces_[index_].size) {
      ++index_;
      offset_ = 0;
    }
    if (index_ == pieces_.size()) return {};
    const Piece& piece = pieces_[index_];
    const size_t n = static_cast<size_t>(std::min(piece.size - offset_, kChunk));
    const uint64_t at = piece.at + offset_;
    offset_ += n;
    if (const char* memory = source_.Memory()) return {memory + at, n};
    chunk_.resize(n);
    if (!source_.Read(at, n, chunk_.data())) {
      failed = true;
      return {};
    }
    return {chunk_.data(), n};
  }
  bool failed = false;

 private:
  const Source& source_;
  const std::vector<Piece>& pieces_;
  size_t index_ = 0;
  uint64_t offset_ = 0;
  std::string chunk_;
};

enum class Inflated { kWhole, kPastCap, kDamaged };

// Raw deflate of the pieces: with out null only the size is found (the output goes to a small
// scratch buffer and stops one byte past the cap); with out, the bytes are written into it, which
// holds exactly the size found before.
Inflated InflatePieces(const Source& source, const std::vector<Piece>& pieces, int64_t cap, uint64_t& size,
                       std::string* out) {
  z_stream z{};
  if (inflateInit2(&z, -15) != Z_OK) return Inflated::kDamaged;
  PieceReader reader(source, pieces);
  const uint64_t limit = static_cast<uint64_t>(cap) + 1;  // one byte past the cap tells it is passed
  char scratch[1 << 16];
  uint64_t used = 0;
  int rc = Z_OK;
  bool any = false;
  // The input may end while the inflater still holds output of it (a long run is a few bytes of
  // input): then it is drained, and only a call that can make no progress ends the stream short.
  bool inputEnded = false;
  while (rc == Z_OK) {
    if (z.avail_in == 0 && !inputEnded) {
      const std::string_view in = reader.Next();
      if (in.empty()) {
        inputEnded = true;
        if (!any) break;  // no data at all
      } else {
        any = true;
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
        z.avail_in = static_cast<uInt>(in.size());
      }
    }
    size_t room = 0;
    if (out == nullptr) {
      if (used >= limit) break;
      room = static_cast<size_t>(std::min<uint64_t>(sizeof scratch, limit - used));
      z.next_out = reinterpret_cast<Bytef*>(scratch);
    } else {
      room = static_cast<size_t>(std::min<uint64_t>(out->size() - used, UINT_MAX));
      if (room == 0) {
        // The stream must end here, as it did when its size was found; a byte more is a fault.
        z.next_out = reinterpret_cast<Bytef*>(scratch);
        z.avail_out = 1;
        rc = inflate(&z, Z_NO_FLUSH);
        if (z.avail_out == 0) rc = Z_DATA_ERROR;
        break;
      }
      z.next_out = reinterpret_cast<Bytef*>(out->data() + used);
    }
    z.avail_out = static_cast<uInt>(room);
    rc = inflate(&z, Z_NO_FLUSH);
    used += room - z.avail_out;
    // No progress without input: more is wanted, or, once the input has ended, the stream ends
    // before its end mark.
    if (rc == Z_BUF_ERROR && z.avail_in == 0 && !inputEnded) rc = Z_OK;
  }
  inflateEnd(&z);
  size = used;
  if (!any) return Inflated::kWhole;  // no data: an empty element
  if (reader.failed) return Inflated::kDamaged;
  if (used > static_cast<uint64_t>(cap)) return Inflated::kPastCap;
  return rc == Z_STREAM_END ? Inflated::kWhole : Inflated::kDamaged;
}

// The inflated bytes of an element into out: its size is found first without keeping the bytes,
// so the buffer is made once at its size and never grows past the cap.
Inflated Inflate(const Source& source, const std::vector<Piece>& pieces, int64_t cap, std::string& out) {
  out.clear();
  uint64_t size = 0;
  const Inflated found = InflatePieces(source, pieces, cap, size, nullptr);
  if (found != Inflated::kWhole || size == 0) return found;
  out.resize(static_cast<size_t>(size));
  uint64_t again = 0;
  const Inflated read = InflatePieces(source, pieces, cap, again, &out);
  return read == Inflated::kWhole && again == size ? Inflated::kWhole : Inflated::kDamaged;
}

// One reading of a container and the containers inside it.
class Reader {
 public:
  Reader(const ContainerLimits& limits, ContainerSink& sink, AStr& reason)
      : limits_(limits), sink_(sink), reason_(reason) {}

  // The container's bytes at the nesting depth (0 for the outer one).
  bool ReadLevel(const Source& source, int depth) {
    Level level{source, {}, 0};
    std::vector<Piece> pieces;
    uint64_t size = 0;
    if (!ChainOf(level, kFileHeaderSize, source.Size(), u"table of contents", pieces, size)) return false;
    if (size % kRecordSize != 0) {
      return Refuse(u"table of contents of " + Number(size) + u" bytes is not a whole number of records");
    }
    if (static_cast<int64_t>(size / kRecordSize) > limits_.maxElements - elements_) {
      return Refuse(u"more than " + Number(static_cast<uint64_t>(limits_.maxElements)) + u" elements");
    }
    std::string contents;
    if (!ReadPieces(source, pieces, size, u"table of contents", contents)) return false;
    elements_ += static_cast<int64_t>(contents.size() / kRecordSize);  // counted before any is read
    std::unordered_set<std::string> names;
    std::string header, data, inflated;
    for (size_t at = 0; at < contents.size(); at += kRecordSize) {
      const uint32_t headerAt = Word32(contents, at);
      const uint32_t dataAt = Word32(contents, at + 4);
      if (headerAt == kNone) return Refuse(u"an element has no header");
      const uint64_t headerCap = static_cast<uint64_t>(std::max<int64_t>(limits_.maxHeaderBytes, 0));
      if (!ReadDocument(level, headerAt, headerCap, u"element header", header)) return false;
      std::string name;
      if (!ReadName(header, headerAt, name)) return false;
      if (!names.insert(name).second) return Refuse(u"element name " + Shown(name) + u" appears twice");

      pieces.clear();
      size = 0;
      if (dataAt != kNone && !ChainOf(level, dataAt, source.Size(), u"element data", pieces, size)) return false;
      std::string_view content;
      if (depth == 0) {
        const int64_t room = std::max<int64_t>(std::min(limits_.maxElementBytes, limits_.maxTotalBytes - inflated_), 0);
        switch (Inflate(source, pieces, room, inflated)) {
          case Inflated::kWhole:
            break;
          case Inflated::kPastCap:
            if (room < limits_.maxElementBytes) {
              return Refuse(u"the elements inflate to more than the cap of " +
                            Number(static_cast<uint64_t>(limits_.maxTotalBytes)) + u" bytes in all");
            }
            return Refuse(u"element " + Shown(name) + u" inflates to more than the cap of " +
                          Number(static_cast<uint64_t>(limits_.maxElementBytes)) + u" bytes");
          case Inflated::kDamaged:
            return Refuse(u"element " + Shown(name) + u" holds damaged deflate data");
        }
        inflated_ += static_cast<int64_t>(inflated.size());
        content = inflated;
      } else if (pieces.size() == 1) {
        // A nested container lies in memory, within the caps: its element's one block is read in place.
        content = std::string_view(source.Memory() + pieces[0].at, static_cast<size_t>(pieces[0].size));
      } else {
        if (!ReadPieces(source, pieces, size, u"element data", data)) return false;
        content = data;
      }

      switch (LayoutOf(content)) {
        case Layout::kContainer: {
          if (depth + 1 > std::min(limits_.maxDepth, kDepthCeiling)) {
            return Refuse(u"containers nested deeper than " +
                          Number(static_cast<uint64_t>(std::min(limits_.maxDepth, kDepthCeiling))) + u" levels");
          }
          // content lies in this call's own buffers or its container's memory, which the nested
          // reading leaves alone.
          if (!sink_.BeginFolder(name, reason_)) return false;
          if (!ReadLevel(MemorySource(content), depth + 1)) return false;
          sink_.EndFolder();
          break;
        }
        case Layout::kWideOffsets:
          return Refuse(u"element " + Shown(name) + u" is a container with 64-bit offsets, which is not supported");
        case Layout::kNone:
          if (!sink_.File(name, content, reason_)) return false;
          break;
      }
    }
    return true;
  }

  bool Refuse(AStr reason) {
    reason_ = std::move(reason);
    return false;
  }

 private:
  // One container's bytes and what its reading has used of them.
  struct Level {
    const Source& source;
    std::unordered_set<uint64_t> visited;  // offsets of the blocks read
    uint64_t documentBytes = 0;            // sizes of the documents read, together
  };

  // The block header at the offset, read from the source.
  static bool ReadBlockHeader(const Source& source, uint64_t at, BlockHeader& header) {
    char bytes[kBlockHeaderSize];
    if (at > source.Size() || source.Size() - at < kBlockHeaderSize) return false;
    if (!source.Read(at, kBlockHeaderSize, bytes)) return false;
    return ParseBlockHeader(std::string_view(bytes, kBlockHeaderSize), 0, 8, header);
  }

  // The chain of the document that starts at the offset, of at most cap bytes: where its bytes
  // lie, and its size. Only the block headers are read.
  bool ChainOf(Level& level, uint64_t offset, uint64_t cap, AStrView what, std::vector<Piece>& pieces, uint64_t& size) {
    pieces.clear();
    size = 0;
    const uint64_t total = level.source.Size();
    uint64_t have = 0;
    for (uint64_t at = offset, block = 0;; ++block) {
      if (at > total || total - at < kBlockHeaderSize) {
        return Refuse(AStr(what) + u": block header at offset " + Number(at) + u" lies past the end");
      }
      if (!level.visited.insert(at).second) {
        return Refuse(AStr(what) + u": block at offset " + Number(at) + u" is visited twice");
      }
      BlockHeader header;
      if (!ReadBlockHeader(level.source, at, header)) {
        return Refuse(AStr(what) + u": malformed block header at offset " + Number(at));
      }
      if (block == 0) {
        size = header.documentSize;
        if (size > cap) {
          return Refuse(AStr(what) + u" at offset " + Number(offset) + u" has " + Number(size) +
                        u" bytes, more than the cap of " + Number(cap));
        }
        level.documentBytes += size;
        if (level.documentBytes > total) {
          return Refuse(u"the documents add up to more than the container's " + Number(total) + u" bytes");
        }
      }
      const uint64_t start = at + kBlockHeaderSize;
      if (header.capacity > total - start) {
        return Refuse(AStr(what) + u": block at offset " + Number(at) + u" runs past the end");
      }
      const uint64_t take = std::min<uint64_t>(header.capacity, size - have);
      if (take > 0) pieces.push_back(Piece{start, take});
      have += take;
      if (header.next != kNone && (header.next > total || total - header.next < kBlockHeaderSize)) {
        return Refuse(AStr(what) + u": the block after offset " + Number(at) + u" lies past the end");
      }
      if (have == size) return true;
      if (header.next == kNone) {
        return Refuse(AStr(what) + u" at offset " + Number(offset) + u" ends before its " + Number(size) + u" bytes");
      }
      at = header.next;
    }
  }

  // The bytes of the pieces, together size bytes, into out.
  bool ReadPieces(const Source& source, const std::vector<Piece>& pieces, uint64_t size, AStrView what, std::string& out) {
    out.resize(static_cast<size_t>(size));
    size_t done = 0;
    for (const Piece& piece : pieces) {
      if (!source.Read(piece.at, static_cast<size_t>(piece.size), out.data() + done)) {
        return Refuse(AStr(what) + u": the bytes at offset " + Number(piece.at) + u" cannot be read");
      }
      done += static_cast<size_t>(piece.size);
    }
    return true;
  }

  // The document whose chain starts at the offset, of at most cap bytes.
  bool ReadDocument(Level& level, uint64_t offset, uint64_t cap, AStrView what, std::string& out) {
    std::vector<Piece> pieces;
    uint64_t size = 0;
    return ChainOf(level, offset, cap, what, pieces, size) && ReadPieces(level.source, pieces, size, what, out);
  }

  // The name of an element header: UTF-16LE after the fixed part, to a zero unit.
  bool ReadName(std::string_view header, uint64_t offset, std::string& name) {
    if (header.size() < kElementHeaderFixed) {
      return Refuse(u"element header at offset " + Number(offset) + u" is shorter than 20 bytes");
    }
    std::u16string wide;
    for (size_t at = kElementHeaderFixed; at + 1 < header.size(); at += 2) {
      const auto unit = static_cast<char16_t>(static_cast<unsigned char>(header[at]) |
                                              static_cast<unsigned char>(header[at + 1]) << 8);
      if (unit == 0) break;
      wide.push_back(unit);
    }
    name = AStrToUtf8(wide);
    const AStr fault = NameFault(wide, name);
    return fault.empty() || Refuse(fault);
  }

  const ContainerLimits& limits_;
  ContainerSink& sink_;
  AStr& reason_;
  int64_t elements_ = 0;  // at every level
  int64_t inflated_ = 0;  // bytes inflated, at every level
};

// Writes the elements into a folder: files with O_EXCL and no link followed, folders made
// new. Remembers what it made directly in the folder so that a refusal can take it away.
class FolderWriter : public ContainerSink {
 public:
  explicit FolderWriter(AStrView folder) : root_(folder) {}
  ~FolderWriter() override { CloseAll(); }

  bool Open(AStr& reason) {
    const int fd = open(PathToNative(root_).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return Fail(u"the folder " + root_ + u" cannot be opened", errno, reason);
    folders_.push_back(fd);
    return true;
  }

  bool File(std::string_view name, std::string_view bytes, AStr& reason) override {
    if (!Plain(name, reason)) return false;
    const std::string entry(name);
    const int fd = openat(folders_.back(), entry.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return Fail(u"cannot make " + Shown(name), errno, reason);
    Made(entry);
    bool ok = true;
    for (size_t done = 0; ok && done < bytes.size();) {
      const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      ok = n > 0;
      if (ok) done += static_cast<size_t>(n);
    }
    const int error = errno;
    if (close(fd) != 0 && ok) return Fail(u"cannot write " + Shown(name), errno, reason);
    return ok || Fail(u"cannot write " + Shown(name), error, reason);
  }

  bool BeginFolder(std::string_view name, AStr& reason) override {
    if (!Plain(name, reason)) return false;
    const std::string entry(name);
    if (mkdirat(folders_.back(), entry.c_str(), 0755) != 0) return Fail(u"cannot make the folder " + Shown(name), errno, reason);
    Made(entry);
    const int fd = openat(folders_.back(), entry.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return Fail(u"cannot open the folder " + Shown(name), errno, reason);
    folders_.push_back(fd);
    return true;
  }

  void EndFolder() override {
    if (folders_.size() > 1) {
      close(folders_.back());
      folders_.pop_back();
    }
  }

  // Deletes everything this writer made (links never followed).
  void RemoveMade() {
    CloseAll();
    for (const std::string& entry : made_) DeletePath(JoinPath(root_, Utf8ToAStr(entry)), u"", false);
    made_.clear();
  }

 private:
  // The reader passes plain names only; a second look costs nothing where a path is made.
  static bool Plain(std::string_view name, AStr& reason) {
    if (!name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
        name.find('\0') == std::string_view::npos) {
      return true;
    }
    reason = u"element name " + Shown(name) + u" is not a plain name";
    return false;
  }
  void Made(const std::string& entry) {
    if (folders_.size() == 1) made_.push_back(entry);
  }
  static bool Fail(AStr what, int error, AStr& reason) {
    reason = std::move(what) + u": " + Utf8ToAStr(std::strerror(error));
    return false;
  }
  void CloseAll() {
    for (int fd : folders_) close(fd);
    folders_.clear();
  }

  AStr root_;
  std::vector<int> folders_;       // open folders, the root first
  std::vector<std::string> made_;  // entries made directly in the root
};

}  // namespace

namespace {

// Reads the container in the source, telling the sink each element.
bool ReadSource(const Source& source, const ContainerLimits& limits, ContainerSink& sink, AStr& reason) {
  reason.clear();
  Reader reader(limits, sink, reason);
  const uint64_t size = source.Size();
  if (size > static_cast<uint64_t>(std::max<int64_t>(limits.maxInputBytes, 0))) {
    return reader.Refuse(u"the container's " + Number(size) + u" bytes are more than the cap of " +
                         Number(static_cast<uint64_t>(std::max<int64_t>(limits.maxInputBytes, 0))));
  }
  // The layout is told by the first block header, within the first 128 bytes.
  std::string head(static_cast<size_t>(std::min<uint64_t>(size, 128)), '\0');
  if (!source.Read(0, head.size(), head.data())) return reader.Refuse(u"the container cannot be read whole");
  if (size < kFileHeaderSize + kBlockHeaderSize) {
    if (LayoutOf(head) == Layout::kWideOffsets) {
      return reader.Refuse(u"a container with 64-bit offsets is not supported");
    }
    return reader.Refuse(u"too short for a container (" + Number(size) + u" bytes)");
  }
  switch (LayoutOf(head)) {
    case Layout::kContainer:
      return reader.ReadLevel(source, 0);
    case Layout::kWideOffsets:
      return reader.Refuse(u"a container with 64-bit offsets is not supported");
    case Layout::kNone:
      break;
  }
  return reader.Refuse(u"not a container: no block header at offset 16");
}

}  // namespace

bool ReadContainer(std::string_view bytes, const ContainerLimits& limits, ContainerSink& sink, AStr& reason) {
  return ReadSource(MemorySource(bytes), limits, sink, reason);
}

bool ReadContainerFile(AStrView path, const ContainerLimits& limits, ContainerSink& sink, AStr& reason) {
  const std::string native = PathToNative(path);
  const int fd = native.find('\0') == std::string::npos ? open(native.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
  if (fd < 0) {
    reason = u"the container cannot be read: " + Utf8ToAStr(std::strerror(errno == 0 ? ENOENT : errno));
    return false;
  }
  struct stat info {};
  bool ok = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  if (!ok) {
    reason = u"the container is not a regular file";
  } else {
    // Read piece by piece: the file is never held whole beside the element inflated from it.
    ok = ReadSource(FileSource(fd, static_cast<uint64_t>(info.st_size)), limits, sink, reason);
  }
  close(fd);
  return ok;
}

bool UnpackContainerBytes(std::string_view bytes, AStrView folder, const ContainerLimits& limits, AStr& reason) {
  FolderWriter writer(folder);
  if (!writer.Open(reason)) return false;
  if (ReadContainer(bytes, limits, writer, reason)) return true;
  writer.RemoveMade();
  return false;
}

bool UnpackContainerFile(AStrView path, AStrView folder, const ContainerLimits& limits, AStr& reason) {
  FolderWriter writer(folder);
  if (!writer.Open(reason)) return false;
  if (ReadContainerFile(path, limits, writer, reason)) return true;
  writer.RemoveMade();
  return false;
}

}  // namespace kovra
