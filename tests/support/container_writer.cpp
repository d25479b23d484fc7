// The test-side container writer: documents as block chains, the table of contents, element
// headers with UTF-16LE names, raw deflate for the outer elements, folders as nested containers.
#include "support/container_writer.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "runtime/astr.h"

namespace kovra::testing {

namespace {

// Turns a tree of entries into container bytes and reads a disk folder back into such a tree.
// Write builds every element's header and data first, then works out offsets with Span, fills the
// table of contents, and appends the documents in that same order, so Span and AppendDocument must
// agree on each document's size. Folders recurse through Write and become the data of their
// element. kNone ends a block chain and fills the third word of each table entry.
constexpr uint32_t kNone = 0x7FFFFFFF;
// Two bytes of CR LF, three fields of eight hex digits each followed by a space, and CR LF again:
// 2 + 27 + 2 = 31.
constexpr size_t kBlockHeaderSize = 31;

// Low byte first, whatever the byte order of the machine.
void PutWord(std::string& out, uint32_t word) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((word >> (8 * i)) & 0xFF));
}

// The width of 8 is only a minimum, so each value must fit in 32 bits; a longer one would push the
// closing CR LF past the 31 bytes kept.
std::string BlockHeader(uint64_t size, uint64_t capacity, uint64_t next) {
  char text[kBlockHeaderSize + 1];
  snprintf(text, sizeof text, "\r\n%08llx %08llx %08llx \r\n", static_cast<unsigned long long>(size),
           static_cast<unsigned long long>(capacity), static_cast<unsigned long long>(next));
  return std::string(text, kBlockHeaderSize);
}

// Rounds up, with at least one block so that an empty document still has a header to point at:
// with capacity 512, sizes 0 and 512 give 1 and 513 gives 2.
size_t BlockCount(size_t size, uint32_t capacity) { return std::max<size_t>(1, (size + capacity - 1) / capacity); }

// The bytes a document takes in the container.
size_t Span(size_t size, uint32_t blockCapacity, size_t least) {
  if (blockCapacity == 0) return kBlockHeaderSize + std::max(size, least);
  return BlockCount(size, blockCapacity) * (kBlockHeaderSize + blockCapacity);
}

// Offsets of following blocks come from out.size(), so out must hold the container from its first
// byte. The least size counts only in single-block mode.
void AppendDocument(std::string& out, const std::string& document, uint32_t blockCapacity, size_t least) {
  if (blockCapacity == 0) {
    const size_t capacity = std::max(document.size(), least);
    out += BlockHeader(document.size(), capacity, kNone);
    out += document;
    out.append(capacity - document.size(), '\0');
    return;
  }
  const size_t blocks = BlockCount(document.size(), blockCapacity);
  for (size_t b = 0; b < blocks; ++b) {
    const size_t start = out.size();
    const uint64_t next = b + 1 < blocks ? start + kBlockHeaderSize + blockCapacity : kNone;
    // Only the first block carries the whole document's size. 1000 bytes at capacity 512 give
    // headers with sizes 1000 and 0, the second block holding 488 bytes and 24 zeros.
    out += BlockHeader(b == 0 ? document.size() : 0, blockCapacity, next);
    const size_t from = std::min(document.size(), b * blockCapacity);
    const std::string piece = document.substr(from, std::min<size_t>(blockCapacity, document.size() - from));
    out += piece;
    out.append(blockCapacity - piece.size(), '\0');
  }
}

std::string Deflate(const std::string& bytes) {
  z_stream z{};
  // Negative window bits ask zlib for a raw stream without its header and checksum.
  if (deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) throw std::runtime_error("deflateInit2");
  // Room for the worst case lets a single deflate call with Z_FINISH complete.
  std::string out(deflateBound(&z, bytes.size()), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  z.avail_in = static_cast<uInt>(bytes.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  if (deflate(&z, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("deflate");
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// Two moments, 4 reserved bytes, the name in UTF-16LE and a zero unit (and two more zero bytes).
std::string ElementHeader(const std::string& name) {
  std::string out;
  for (int i = 0; i < 2; ++i) {
    PutWord(out, 0x9A3C4E00);
    PutWord(out, 0x00024A1B);
  }
  PutWord(out, 0);
  for (char16_t unit : Utf8ToAStr(name)) {
    out.push_back(static_cast<char>(unit & 0xFF));
    out.push_back(static_cast<char>(unit >> 8));
  }
  out.append(4, '\0');
  return out;
}

std::string Write(const std::vector<ContainerEntry>& entries, uint32_t blockCapacity, bool deflate, ContainerMap* map) {
  std::vector<std::string> headers, data;
  for (const ContainerEntry& entry : entries) {
    headers.push_back(ElementHeader(entry.name));
    // Nested elements stay stored; the nested container is compressed as a whole below when this
    // level deflates. Its offsets count from its own start.
    std::string bytes = entry.folder ? Write(entry.children, blockCapacity, false, nullptr) : entry.bytes;
    data.push_back(deflate ? Deflate(bytes) : bytes);
  }
  // Offsets first: the table of contents comes before the documents it points at.
  std::string contents;
  // The 16 bytes are the four leading words, and each entry takes 12. Two entries in single-block
  // mode put the first header at 16 + 31 + 512 = 559.
  size_t offset = 16 + Span(entries.size() * 12, blockCapacity, 512);
  ContainerMap local;
  for (size_t i = 0; i < entries.size(); ++i) {
    local.headers.push_back(static_cast<uint32_t>(offset));
    offset += Span(headers[i].size(), blockCapacity, 0);
    local.data.push_back(static_cast<uint32_t>(offset));
    offset += Span(data[i].size(), blockCapacity, 0);
    PutWord(contents, local.headers.back());
    PutWord(contents, local.data.back());
    PutWord(contents, kNone);
  }
  std::string out;
  PutWord(out, kNone);
  PutWord(out, 512);
  PutWord(out, 0);
  PutWord(out, 0);
  AppendDocument(out, contents, blockCapacity, 512);
  for (size_t i = 0; i < entries.size(); ++i) {
    AppendDocument(out, headers[i], blockCapacity, 0);
    AppendDocument(out, data[i], blockCapacity, 0);
  }
  // Catches Span and AppendDocument drifting apart, which would leave the table pointing at wrong
  // places.
  if (out.size() != offset) throw std::logic_error("container layout");
  if (map != nullptr) *map = local;
  return out;
}

}  // namespace

std::string WriteContainer(const std::vector<ContainerEntry>& entries, uint32_t blockCapacity) {
  return Write(entries, blockCapacity, true, nullptr);
}

// The map covers the outer elements only; offsets inside nested folders are not reported.
std::string WriteContainer(const std::vector<ContainerEntry>& entries, uint32_t blockCapacity, ContainerMap& map) {
  return Write(entries, blockCapacity, true, &map);
}

std::vector<ContainerEntry> ReadFolderTree(const std::string& folder) {
  std::vector<ContainerEntry> entries;
  for (const auto& item : std::filesystem::directory_iterator(folder)) {
    const std::string name = item.path().filename().string();
    if (item.is_directory()) {
      entries.push_back(ContainerEntry::Folder(name, ReadFolderTree(item.path().string())));
    } else {
      std::ifstream in(item.path(), std::ios::binary);
      entries.push_back(ContainerEntry::File(name, std::string(std::istreambuf_iterator<char>(in), {})));
    }
  }
  // Directory iteration has no set order, so sorting makes trees comparable with ==.
  std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  return entries;
}

// Works on its own copy, leaving the caller's tree in its order.
std::vector<ContainerEntry> SortedTree(std::vector<ContainerEntry> entries) {
  for (ContainerEntry& entry : entries) entry.children = SortedTree(std::move(entry.children));
  std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  return entries;
}

}  // namespace kovra::testing
