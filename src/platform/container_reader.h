// The reader of the container files of external data processors and reports, in place of the
// separate unpack program: it takes a container apart into a folder, each element a file with
// its bytes, an element that is itself a container a folder. Outside input throughout: every
// offset, size, name and count is checked, and a container that fails a check is refused whole.
//
// The format, as read here. All numbers little-endian; offsets count from the start of the
// container's bytes.
// - Header: four 32-bit words: the first free block (or 0x7FFFFFFF), the default block size,
//   a revision, 0. None of them is needed for reading.
// - A document is a chain of blocks. A block is a 31-byte header "\r\n", 8 hex digits (the
//   document's size, in the first block of the chain), " ", 8 hex digits (the capacity of this
//   block), " ", 8 hex digits (the offset of the next block, 7fffffff at the end), " \r\n",
//   followed by the capacity's bytes, of which the document takes what it still lacks.
// - The document at offset 16 is the table of contents: 12-byte records of three words: the
//   offset of the element's header document, the offset of its data document (0x7FFFFFFF for
//   none), 0x7FFFFFFF.
// - An element header: two 64-bit moments, 4 reserved bytes, then the name in UTF-16LE up to a
//   zero unit (or the end of the header).
// - The data of the outer container's elements is raw deflate (no zlib header). Data that is
//   again a container (a well-formed block header at offset 16) is a nested container; a
//   nested container stores its elements' data as it is.
// A layout with 64-bit offsets (16-digit block headers) is recognised and refused.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/astr.h"

namespace kovra {

// Caps on what one container may make; parameters so that tests can use small ones.
struct ContainerLimits {
  int64_t maxInputBytes = int64_t(512) << 20;    // the container file itself
  int64_t maxElementBytes = int64_t(256) << 20;  // the inflated bytes of one element
  int64_t maxTotalBytes = int64_t(1) << 30;      // the inflated bytes of all elements
  int64_t maxElements = 100000;                  // elements at every level together
  int maxDepth = 8;                              // containers inside containers (at most 64)
  int64_t maxHeaderBytes = 4096;                 // one element header document
};

// What a reading finds, in container order. A method that fails sets the reason and returns
// false, which stops the reading.
class ContainerSink {
 public:
  virtual ~ContainerSink() = default;
  // An element's bytes. The name (UTF-8) is plain: not empty, no "/", "\" or control
  // character, not "." or "..", at most 255 bytes, not seen before at its level.
  virtual bool File(std::string_view name, std::string_view bytes, AStr& reason) = 0;
  // An element that is a container: its elements follow, then EndFolder.
  virtual bool BeginFolder(std::string_view name, AStr& reason) = 0;
  virtual void EndFolder() = 0;
};

// A sink that keeps nothing (for checking a container, and for fuzzing the reader).
class DiscardingSink : public ContainerSink {
 public:
  bool File(std::string_view, std::string_view, AStr&) override { return true; }
  bool BeginFolder(std::string_view, AStr&) override { return true; }
  void EndFolder() override {}
};

// Reads the container's bytes, telling the sink each element. False, with the reason, when the
// container is refused; the sink may then have been told part of it.
bool ReadContainer(std::string_view bytes, const ContainerLimits& limits, ContainerSink& sink, AStr& reason);

// The same for a container file (a regular file of at most maxInputBytes), read piece by piece:
// the reading holds at most the element being inflated (within maxElementBytes) and small
// buffers, never the whole file beside it.
bool ReadContainerFile(AStrView path, const ContainerLimits& limits, ContainerSink& sink, AStr& reason);

// Reads the container and writes its elements into the folder, which must exist. An entry that
// already exists is not replaced (the container is refused). False, with the reason, when the
// container is refused; nothing it wrote stays in the folder.
bool UnpackContainerBytes(std::string_view bytes, AStrView folder, const ContainerLimits& limits, AStr& reason);
// The same for a container file, read as ReadContainerFile reads it.
bool UnpackContainerFile(AStrView path, AStrView folder, const ContainerLimits& limits, AStr& reason);

}  // namespace kovra
