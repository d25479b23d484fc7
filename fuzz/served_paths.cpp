// Fuzz target: a served file library holding symbolic links, and names that reach its services.
// The input lays out a small tree below "lib" (files, folders and links whose targets the input
// writes, ".." and absolute ones included), then names one entry. The library's tree is read as
// the first folder page reads it, and every file row is shown, saved, renamed and offered for
// download as the file pages do; the name itself goes to every operation of the opener.
//
// Every descriptor the opener opens is looked at as it is opened: it must stand for "lib" or a
// path below it. The files beside the library ("outside/secret.txt") keep their bytes, and their
// content never comes back from a read.
//
// The same library is also read as external modules (C++ sources, headers and data processors
// read and unpacked beneath their folder), walked to a small depth bound, and its files read in
// pieces and copied in pieces as the shared folder's copies are: a FIFO ("p<name>") is never
// read, pieces joined equal the whole read, and a copy is whole or absent.
//
// Input: entries separated by "\n", each "f<name>", "d<name>", "p<name>" or "l<name>=<target>"
// (names may hold "/", which makes the folders on the way); the last line is the name asked for.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "analyser/class_rmt.h"
#include "analyser/module_access.h"
#include "analyser/external_modules.h"
#include "datasource/data_base_server.h"
#include "runtime/beneath_files.h"
#include "runtime/exception.h"
#include "runtime/paths.h"
#include "runtime/text_files.h"
#include "runtime/unique_strings.h"
#include "runtime/value_tree.h"
#include "sacmodule/file_library.h"
#include "support/fuzz_support.h"
#include "support/kept_analyser.h"

using namespace kovra;

namespace {

constexpr char kSecret[] = "OUTSIDE-SECRET";

std::string RealPath(const std::string& path) {
  std::error_code ignored;
  return std::filesystem::weakly_canonical(path, ignored).string();
}

// The observer: a descriptor must stand for the root or something below it.
void CheckBeneath(int fd, const AStr& root, AStrView relative) {
  static std::string rootNative;
  static std::string rootReal;
  const std::string native = PathToNative(root);
  if (native != rootNative) {
    rootNative = native;
    rootReal = RealPath(native);
  }
  char buffer[4096];
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t length = readlink(link.c_str(), buffer, sizeof buffer);
  fuzz::Check(length > 0, "the opened descriptor has a path", relative);
  const std::string opened(buffer, static_cast<size_t>(length > 0 ? length : 0));
  fuzz::Check(opened == rootReal || opened.starts_with(rootReal + "/"), "nothing outside the root is opened", relative);
}

bool HoldsSecret(AStrView text) { return text.find(u"OUTSIDE-SECRET") != AStrView::npos; }

void LayOut(const std::string& root, const std::vector<std::string>& lines) {
  std::error_code ignored;
  for (size_t i = 0; i + 1 < lines.size() && i < 24; ++i) {
    const std::string& line = lines[i];
    if (line.size() < 2 || line.find('\0') != std::string::npos) continue;
    std::string name = line.substr(1);
    std::string target;
    if (line[0] == 'l') {
      const size_t equals = name.find('=');
      if (equals == std::string::npos) continue;
      target = name.substr(equals + 1);
      name = name.substr(0, equals);
    }
    // Entries stay below "lib" by their own names; only links may point anywhere.
    if (name.empty() || name.front() == '/' || name.find("..") != std::string::npos) continue;
    const std::filesystem::path path = std::filesystem::path(root) / name;
    std::filesystem::create_directories(path.parent_path(), ignored);
    if (line[0] == 'f') {
      fuzz::WriteWholeFile(path.string(), "inside " + name + "\r\n");
    } else if (line[0] == 'd') {
      std::filesystem::create_directories(path, ignored);
    } else if (line[0] == 'p') {
      mkfifo(path.c_str(), 0600);
    } else if (line[0] == 'l') {
      std::filesystem::create_symlink(target, path, ignored);
    }
  }
}

// The name to every operation of the opener; refusals and failures are fine, escapes are not.
void NameOperations(const AStr& root, const AStr& name) {
  const BeneathRoot beneath(root);
  const auto attempt = [](const auto& operation) {
    try {
      operation();
    } catch (const Exception&) {
    }
  };
  attempt([&] { fuzz::Check(!HoldsSecret(Utf8ToAStr(beneath.ReadBytes(name))), "no outside content is read", name); });
  attempt([&] { beneath.Stat(name); });
  attempt([&] { beneath.Replace(name, "replaced\r\n"); });
  attempt([&] { beneath.CreateFile(name + u".new", "new\r\n"); });
  attempt([&] { beneath.CreateFolder(name + u".dir"); });
  attempt([&] { beneath.Rename(name, name + u".moved"); });
  attempt([&] { beneath.Delete(name + u".moved"); });
  std::string bytes;
  AStr error;
  if (ReadOfferedFileBytes(JoinPath(root, name), bytes, error)) {
    fuzz::Check(bytes.find(kSecret) == std::string::npos, "an offered file is read beneath its root", name);
  }
  // In pieces: the same bytes as the whole read, or the same refusal.
  std::string whole;
  bool wholeRead = false;
  attempt([&] {
    whole = beneath.ReadBytes(name, 1 << 20);
    wholeRead = true;
  });
  std::string joined;
  bool piecesRead = false;
  attempt([&] {
    beneath.ReadPieces(name, [&joined](std::string_view piece) { joined.append(piece); }, 1 << 20);
    piecesRead = true;
  });
  fuzz::Check(wholeRead == piecesRead && (!wholeRead || whole == joined), "pieces join to the whole file", name);
  attempt([&] {
    int64_t size = 0;
    const int fd = beneath.OpenRegular(name, size);
    struct stat info {};
    fuzz::Check(fstat(fd, &info) == 0 && S_ISREG(info.st_mode), "only a regular file is opened for reading", name);
    close(fd);
  });
  // Copied as the client copies from a shared folder: whole and equal, or not at all.
  const AStr copy = JoinPath(root, u"../copy.out");
  std::error_code ignored;
  std::filesystem::remove(PathToNative(copy), ignored);
  if (CopySharedFileInPieces(root, name, copy, KeyUnits(), error)) {
    std::string copied;
    fuzz::Check(ReadFileBytes(copy, copied, error) && copied.find(kSecret) == std::string::npos,
                "a copy takes nothing from outside", name);
    fuzz::Check(!wholeRead || copied == whole, "a copy is the whole file", name);
  } else {
    fuzz::Check(!std::filesystem::exists(PathToNative(copy), ignored), "a failed copy leaves no file", name);
  }
  std::filesystem::remove(PathToNative(copy), ignored);
  attempt([&] { beneath.ReplaceFrom(name, [](int fd) { fuzz::Check(fd >= 0, "a replacement has a file", u""); }); });
}

// The library read as external modules and walked to a small depth.
void ModuleReads(ClassRMT& analyser, const AStr& root) {
  analyser.CatalogExternalModules = root;
  analyser.FilterByFileName = u"*.cpp,*.h,*.epf";
  ListExternalModuleFiles(analyser);
  const ValueTreeRow* node = analyser.TableConfiguration->FindRowByS(u"ExternalModule", names::Name);
  if (ValueTreeRow* tree = node == nullptr ? nullptr : FileTreeOf(node)) {
    for (int64_t i = 0; i < std::min<int64_t>(tree->RowCount(), 8); ++i) {
      const ValueTreeRow* row = (*tree->rows)[static_cast<size_t>(i)];
      GetModule(analyser, u"ExternalModule", row->GetS(names::Name) + u".Functions.x");
    }
    analyser.FreeRowWordArrays(tree);
  }
  int64_t deepest = 0;
  const BeneathRoot::WalkResult walked = BeneathRoot(root).Walk(
      [&deepest](const BeneathEntry& entry) {
        int64_t depth = entry.folder.empty() ? 0 : 1;
        for (char16_t c : entry.folder) depth += c == u'/' ? 1 : 0;
        deepest = std::max(deepest, depth);
      },
      2);
  fuzz::Check(deepest <= 2 && walked.foldersLeftOut >= 0, "the walk keeps its depth bound", root);
}

// The library's tree read as the folder page reads it, and the file pages' services on each row.
void PageServices(ClassRMT& analyser, const AStr& root) {
  analyser.CatalogExternalFiles = root;
  analyser.FilterByFileName.clear();
  LoadExternalFiles(analyser);
  const ValueTreeRow* node = analyser.TableConfiguration->FindRowByS(u"ExternalFile", names::Name);
  ValueTreeRow* tree = FileTreeOf(node);
  if (tree == nullptr) return;
  const int64_t rows = std::min<int64_t>(tree->RowCount(), 32);
  for (int64_t i = 0; i < rows; ++i) {
    ValueTreeRow* row = (*tree->rows)[static_cast<size_t>(i)];
    if (row->GetL(names::IsDirectory) == 1) continue;
    const AStr name = analyser.GetFromPropertyStructureString(row, u"Description");
    const AStr extension = analyser.GetFromPropertyStructureString(row, u"Extension");
    const BeneathPath file = ExternalFileBeneathPath(analyser, node, row, name, extension);
    try {
      fuzz::Check(!HoldsSecret(GetFileText(analyser, row, file, false, 0)), "no outside text is shown", name);
    } catch (const Exception&) {
    }
    SaveFileText(analyser, row, file, u"saved");
    std::string bytes;
    AStr error;
    if (ReadOfferedFileBytes(file.Full(), bytes, error)) {
      fuzz::Check(bytes.find(kSecret) == std::string::npos, "no outside file is offered", name);
    }
    RenameLibraryFile(analyser, const_cast<ValueTreeRow*>(node), row, name + u"-r");
  }
  CreateNewFolderOrFile(analyser, const_cast<ValueTreeRow*>(node), nullptr, u"txt", false);
  // The run's rows go with their word texts, so that runs share nothing but the dictionary.
  analyser.FreeRowWordArrays(tree);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  fuzz::StartRun();
  static const AStr base = JoinPath(fuzz::KeptTempFolder(), u"served_paths");
  const AStr root = JoinPath(base, u"lib");
  const std::string baseNative = PathToNative(base);
  std::error_code ignored;
  std::filesystem::remove_all(baseNative, ignored);
  std::filesystem::create_directories(PathToNative(root), ignored);
  std::filesystem::create_directories(baseNative + "/outside", ignored);
  fuzz::WriteWholeFile(baseNative + "/outside/secret.txt", kSecret);

  std::vector<std::string> lines;
  const std::string input(reinterpret_cast<const char*>(data), size);
  size_t start = 0;
  for (size_t at = input.find('\n'); ; at = input.find('\n', start)) {
    lines.push_back(input.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) break;
    start = at + 1;
  }
  LayOut(PathToNative(root), lines);
  const AStr name = fuzz::Utf8Text(lines.back());

  SetBeneathOpenObserver(CheckBeneath);
  // Both ways of resolving: the kernel's, and the walk that stands in for it.
  for (const bool walk : {false, true}) {
    UseBeneathWalkOnly(walk);
    NameOperations(root, name);
  }
  UseBeneathWalkOnly(size % 2 == 1);
  PageServices(fuzz::KeptReadingAnalyser(), root);
  ModuleReads(fuzz::KeptReadingAnalyser(), root);
  UseBeneathWalkOnly(false);
  SetBeneathOpenObserver(nullptr);

  std::string secret;
  AStr error;
  fuzz::Check(ReadFileBytes(Utf8ToAStr(baseNative + "/outside/secret.txt"), secret, error) && secret == kSecret,
              "the file outside keeps its bytes");
  size_t outsideEntries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(baseNative + "/outside", ignored)) {
    (void)entry;
    ++outsideEntries;
  }
  fuzz::Check(outsideEntries == 1, "nothing is made outside the root");
  fuzz::EndRun();
  return 0;
}
