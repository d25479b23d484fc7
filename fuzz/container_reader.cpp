// Fuzz target: the bytes of a container file of an external module into the container reader,
// with small caps: ReadContainer telling a recording sink, and UnpackContainerBytes writing into
// a folder of the process's temporary folder that every run empties. Nothing raises.
//
// The two agree: a container is refused by both or by neither, always with a reason. An
// accepted container's folder holds exactly the tree the sink was told (names plain, at most 255
// bytes, each once per folder; bytes within the caps); a refused one leaves the folder empty.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "platform/container_reader.h"
#include "support/fuzz_support.h"

using namespace kovra;

namespace {

namespace fs = std::filesystem;

ContainerLimits SmallLimits() {
  ContainerLimits limits;
  limits.maxInputBytes = int64_t{1} << 20;
  limits.maxElementBytes = int64_t{64} << 10;
  limits.maxTotalBytes = int64_t{256} << 10;
  limits.maxElements = 200;
  limits.maxDepth = 4;
  limits.maxHeaderBytes = 1024;
  return limits;
}

// A tree of names: a file's bytes, or a folder's entries.
struct Entry {
  bool folder = false;
  std::string bytes;
  std::map<std::string, Entry> entries;
  bool operator==(const Entry&) const = default;
};

class RecordingSink : public ContainerSink {
 public:
  Entry root{true, {}, {}};

  bool File(std::string_view name, std::string_view bytes, AStr&) override {
    CheckName(name);
    fuzz::Check(static_cast<int64_t>(bytes.size()) <= SmallLimits().maxElementBytes, "an element stays within the cap");
    total_ += bytes.size();
    fuzz::Check(static_cast<int64_t>(total_) <= SmallLimits().maxTotalBytes,
                "the elements together stay within the caps");
    Current().entries[std::string(name)] = Entry{false, std::string(bytes), {}};
    return true;
  }
  bool BeginFolder(std::string_view name, AStr&) override {
    CheckName(name);
    Entry& folder = Current().entries[std::string(name)];
    folder.folder = true;
    path_.emplace_back(name);
    fuzz::Check(path_.size() <= static_cast<size_t>(SmallLimits().maxDepth), "folders nest within the cap");
    return true;
  }
  void EndFolder() override {
    fuzz::Check(!path_.empty(), "a folder ends after it began");
    path_.pop_back();
  }
  bool Balanced() const { return path_.empty(); }

 private:
  Entry& Current() {
    Entry* entry = &root;
    for (const std::string& name : path_) entry = &entry->entries[name];
    return *entry;
  }
  void CheckName(std::string_view name) {
    fuzz::Check(!name.empty() && name != "." && name != ".." && name.size() <= 255 &&
                    name.find('/') == std::string_view::npos && name.find('\\') == std::string_view::npos &&
                    name.find('\0') == std::string_view::npos,
                "an element name is plain");
    fuzz::Check(Current().entries.count(std::string(name)) == 0, "an element name comes once in its folder");
  }

  std::vector<std::string> path_;
  size_t total_ = 0;
};

// The tree on disk below the folder.
Entry ReadTree(const fs::path& folder) {
  Entry tree{true, {}, {}};
  for (const fs::directory_entry& item : fs::directory_iterator(folder)) {
    const std::string name = item.path().filename().string();
    if (item.is_directory()) {
      tree.entries[name] = ReadTree(item.path());
    } else {
      std::ifstream in(item.path(), std::ios::binary);
      tree.entries[name] = Entry{false, std::string(std::istreambuf_iterator<char>(in), {}), {}};
    }
  }
  return tree;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::StartRun();
  static const std::string folder = AStrToUtf8(fuzz::KeptTempFolder()) + "/unpacked";
  std::error_code error;
  fs::remove_all(folder, error);
  fs::create_directories(folder);
  const std::string_view bytes = fuzz::Bytes(data, size);
  const ContainerLimits limits = SmallLimits();

  RecordingSink sink;
  AStr readReason = u"stale";
  const bool read = ReadContainer(bytes, limits, sink, readReason);
  fuzz::Check(read ? readReason.empty() : !readReason.empty(), "a refusal has a reason and an acceptance none", readReason);
  if (read) fuzz::Check(sink.Balanced(), "every folder the reader began it ended");

  AStr unpackReason;
  const bool unpacked = UnpackContainerBytes(bytes, Utf8ToAStr(folder), limits, unpackReason);
  fuzz::Check(unpacked == read, "reading and unpacking agree", read ? unpackReason : readReason);
  const Entry onDisk = ReadTree(folder);
  if (unpacked) {
    fuzz::Check(onDisk == sink.root, "the folder holds what the reader found");
  } else {
    fuzz::Check(onDisk.entries.empty(), "a refused container leaves the folder empty", unpackReason);
    fuzz::Check(unpackReason == readReason, "both refuse for the same reason", unpackReason);
  }
  fs::remove_all(folder, error);
  fuzz::EndRun();
  return 0;
}
