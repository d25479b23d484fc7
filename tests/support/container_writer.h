// The inverse of the container reader, for tests: a tree of files and folders becomes container
// bytes (the outer elements' data deflated, a folder a nested container whose elements are
// stored as they are), and a folder on disk becomes such a tree again for comparisons.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace kovra::testing {

struct ContainerEntry {
  std::string name;                      // UTF-8; written as given, plain or not
  std::string bytes;                     // a file's bytes
  std::vector<ContainerEntry> children;  // a folder's entries
  bool folder = false;

  static ContainerEntry File(std::string name, std::string bytes) { return {std::move(name), std::move(bytes), {}, false}; }
  static ContainerEntry Folder(std::string name, std::vector<ContainerEntry> children) {
    return {std::move(name), "", std::move(children), true};
  }
  bool operator==(const ContainerEntry&) const = default;
};

// blockCapacity 0 puts each document in one block (the table of contents in at least 512
// bytes, as the usual writer does); any other value cuts documents into chains of blocks of
// that capacity.
std::string WriteContainer(const std::vector<ContainerEntry>& entries, uint32_t blockCapacity = 0);

// The entries of a folder, sorted by name, folders read recursively.
std::vector<ContainerEntry> ReadFolderTree(const std::string& folder);
// The same tree sorted by name at every level (the order a folder gives back).
std::vector<ContainerEntry> SortedTree(std::vector<ContainerEntry> entries);

// Where the writer put things, for tests that damage a container on purpose: the offset of the
// first block of the table of contents and of each element's header and data documents.
struct ContainerMap {
  uint32_t contents = 16;
  std::vector<uint32_t> headers;
  std::vector<uint32_t> data;
};
std::string WriteContainer(const std::vector<ContainerEntry>& entries, uint32_t blockCapacity, ContainerMap& map);

}  // namespace kovra::testing
