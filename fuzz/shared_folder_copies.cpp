// Fuzz target: the names that reach the shared folder of the exchange from outside, through its
// copies and its clearing. A folder and
// a file name from an answer go to CopyFileToPublicDir, a file name to CopyFileFromPublicDir,
// and names of files that clients left in the shared folder to ClearSessionFiles, over the
// served base of served_base.h with its shared folder moved into a sandbox for the run.
//
// SafeJoin accepts exactly what IsSafeRelativePath accepts, and what it gives lies below the
// folder (no ".." element). A copy into the shared folder writes nothing beside it (the sandbox
// holds the shared folder three levels down, so any ".." would land in it), and a copy that
// succeeds lands where SafeJoin says with the local file's bytes (scrambled when the question
// travels scrambled). A copy out of the shared folder never takes the file that lies beside
// it. Clearing the sessions deletes every "<digits>.ida" file, keeps every file whose name could
// belong to no session, and touches nothing outside the shared folder.
//
// Links planted in advance at the copy's target (into the shared folder) and at the fetched
// file's name (out of it), both naming the file beside the shared folder, neither redirect a
// write nor stop it: that file keeps its bytes, and a copy made is a regular file of our own.
//
// The reason of a copy that fails names the file by its own name and the target by its name in
// the shared folder, never by a path of the server: no reason holds the sandbox's path (unless
// the input's names hold it). A local file gone before the copy fails it and leaves no copy.
//
// Input, fields cut at NUL bytes: the first byte of field 1 chooses scrambled copies (bit 0), a
// link planted at the target of the copy into the shared folder (bit 1), one at the fetched
// file's name (bit 2) and a local file gone before the copy (bit 3); field 2 the folder, field 3
// the file name, the rest names of files in the shared folder.
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "datasource/data_base_server.h"
#include "datasource/question_lines.h"
#include "runtime/file_system.h"
#include "runtime/paths.h"
#include "runtime/case_mapping.h"
#include "runtime/text_helpers.h"
#include "support/fuzz_support.h"
#include "support/served_base.h"

using namespace kovra;

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kLocalBytes = "answer file\r\n\x01\xFF";
constexpr std::string_view kBesideBytes = "the file beside the shared folder";

std::vector<std::string> NulFields(std::string_view bytes) {
  std::vector<std::string> fields;
  size_t start = 0;
  while (true) {
    const size_t end = bytes.find('\0', start);
    fields.emplace_back(bytes.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) return fields;
    start = end + 1;
  }
}

std::string ReadAll(const fs::path& path) {
  std::string bytes;
  AStr error;
  if (!ReadFileBytes(Utf8ToAStr(path.string()), bytes, error)) return "<unreadable>";
  return bytes;
}

// What SafeJoin gives for the name below the folder, checked element by element.
void CheckJoin(const AStr& folder, const AStr& name) {
  const AStr joined = SafeJoin(folder, name);
  fuzz::Check(joined.empty() != IsSafeRelativePath(name), "SafeJoin accepts exactly the safe names", name);
  if (joined.empty()) return;
  fuzz::Check(joined.starts_with(folder + u"/") && joined.size() > folder.size() + 1,
              "a joined name lies below its folder", joined);
  std::vector<AStr> elements;
  SplitToList(AStrView(joined).substr(folder.size() + 1), u"/", elements);
  for (const AStr& element : elements) {
    fuzz::Check(element != u"..", "a joined name climbs no folder", joined);
  }
  fuzz::Check(joined.find(u'\0') == AStr::npos, "a joined name holds no NUL", joined);
}

// Every entry below the sandbox, the shared folder's own left out.
std::vector<std::string> EntriesBeside(const fs::path& sandbox, const fs::path& shared) {
  std::vector<std::string> entries;
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(sandbox, error); !error && it != fs::recursive_directory_iterator();
       it.increment(error)) {
    const fs::path& path = it->path();
    if (path == shared) {
      it.disable_recursion_pending();
      continue;
    }
    entries.push_back(path.lexically_relative(sandbox).string());
  }
  std::sort(entries.begin(), entries.end());
  return entries;
}

bool CouldBelongToSession(const std::string& name) {
  const AStr text = Utf8ToAStr(name);
  if (IsSessionIdText(text)) return true;
  if (text.size() <= 4) return false;
  const AStr stem = text.substr(0, text.size() - 4);
  AStr tail = text.substr(text.size() - 4);
  for (char16_t& c : tail) c = LowerUnit(c);
  return (tail == u".ida" || tail == u".idq") && IsSessionIdText(stem);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::StartRun();
  fuzz::ServedBaseState& state = fuzz::KeptServedBase();
  TDataBaseServer& base = state.base;
  static const fs::path sandbox = fs::path(AStrToUtf8(fuzz::KeptTempFolder())) / "sandbox";
  static const fs::path shared = sandbox / "a" / "b" / "c" / "shared";
  static const fs::path local = sandbox / "local.txt";
  static const fs::path beside = sandbox / "a" / "b" / "c" / "beside.txt";
  static const fs::path fetched = sandbox / "fetched.txt";

  std::error_code error;
  fs::remove_all(sandbox, error);
  fs::create_directories(shared, error);
  if (!fuzz::WriteWholeFile(local.string(), kLocalBytes) || !fuzz::WriteWholeFile(beside.string(), kBesideBytes) ||
      !fuzz::WriteWholeFile((sandbox / "a" / "123.ida").string(), "outside") ||
      !fuzz::WriteWholeFile((sandbox / "a" / "b" / "c" / "123.ida").string(), "outside")) {
    fuzz::Fail("cannot make the sandbox");
  }
  const std::vector<std::string> fields = NulFields(fuzz::Bytes(data, size));
  const bool scrambled = !fields[0].empty() && (fields[0][0] & 1) != 0;
  const bool linkAtTarget = !fields[0].empty() && (fields[0][0] & 2) != 0;
  const bool linkAtFetched = !fields[0].empty() && (fields[0][0] & 4) != 0;
  const bool localGone = !fields[0].empty() && (fields[0][0] & 8) != 0;
  const AStr folder = fields.size() > 1 ? Utf8ToAStr(fields[1]) : AStr();
  const AStr fileName = fields.size() > 2 ? Utf8ToAStr(fields[2]) : AStr();
  const AStr sharedText = Utf8ToAStr(shared.string());
  CheckJoin(sharedText, folder);
  CheckJoin(sharedText, fileName);
  if (linkAtFetched) symlink(beside.c_str(), fetched.c_str());
  if (localGone) fs::remove(local, error);
  const std::vector<std::string> besideBefore = EntriesBeside(sandbox, shared);

  const AStr keptShared = base.SharedFolder;
  base.SharedFolder = sharedText;
  base.QuestionCompressed = scrambled ? 1 : 0;

  // Into the shared folder.
  const AStr sandboxText = Utf8ToAStr(sandbox.string());
  const bool namesHoldSandbox = folder.find(sandboxText) != AStr::npos || fileName.find(sandboxText) != AStr::npos;
  const auto checkReason = [&](bool done) {
    if (done || namesHoldSandbox) return;
    fuzz::Check(base.LastFileError.find(sandboxText) == AStr::npos, "a failed copy's reason names no path of the server",
                base.LastFileError);
  };
  bool copied = base.CopyFileToPublicDir(Utf8ToAStr(local.string()), fileName, folder);
  checkReason(copied);
  // Empty when either name is refused: a refused folder must not leave the file name relative.
  const AStr targetFolder = SafeJoin(sharedText, folder);
  const AStr target = targetFolder.empty() ? AStr() : SafeJoin(targetFolder, fileName);
  fuzz::Check(!(localGone && copied), "a local file gone before the copy is not copied", fileName);
  if (linkAtTarget && !target.empty()) {
    // Again, with a link planted at the target in its folder: the outcome is the same.
    const fs::path at(AStrToUtf8(target));
    fs::remove(at, error);
    if (fs::is_directory(fs::symlink_status(at.parent_path(), error)) && symlink(beside.c_str(), at.c_str()) == 0) {
      const bool unplanted = copied;
      copied = base.CopyFileToPublicDir(Utf8ToAStr(local.string()), fileName, folder);
      checkReason(copied);
      fuzz::Check(copied == unplanted, "a link planted at the target neither stops a copy nor lets one through",
                  target);
    }
  }
  if (copied) {
    fuzz::Check(!target.empty(), "only safe names are copied", target);
    std::string written = ReadAll(AStrToUtf8(target));
    if (scrambled) {
      std::string plain;
      base.UnscrambleStream(written, plain);
      written = plain;
    }
    fuzz::Check(written == kLocalBytes, "a copy lands where its names say, with the file's bytes", target);
    fuzz::Check(fs::is_regular_file(fs::symlink_status(AStrToUtf8(target), error)),
                "a copy is a file of its own, not a planted link", target);
  }
  fuzz::Check(ReadAll(beside) == kBesideBytes, "a planted link does not redirect the copy", target);
  fuzz::Check(EntriesBeside(sandbox, shared) == besideBefore, "a copy writes nothing beside the shared folder",
              folder + u" | " + fileName);

  // Out of the shared folder.
  base.QuestionCompressed = 0;
  if (!linkAtFetched) fs::remove(fetched, error);
  const bool fetchedOne = base.CopyFileFromPublicDir(Utf8ToAStr(fetched.string()), fileName);
  if (fetchedOne) {
    fuzz::Check(!SafeJoin(sharedText, fileName).empty(), "only a safe name is fetched", fileName);
    fuzz::Check(fs::is_regular_file(fs::symlink_status(fetched, error)), "a fetched file is a file of its own",
                fileName);
    fuzz::Check(ReadAll(fetched) != kBesideBytes, "the file beside the shared folder is never fetched", fileName);
  }
  fuzz::Check(ReadAll(beside) == kBesideBytes, "a link planted at the fetched name does not redirect the copy",
              fileName);
  fs::remove(fetched, error);

  // Files clients left in the shared folder, then the sessions cleared.
  fs::remove_all(shared, error);
  fs::create_directories(shared, error);
  std::vector<std::string> made;
  for (size_t i = 3; i < fields.size() && i < 40; ++i) {
    const std::string& name = fields[i];
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) continue;
    if (AStrToUtf8(Utf8ToAStr(name)) != name) continue;  // a name the paths of texts cannot give
    if (std::find(made.begin(), made.end(), name) != made.end()) continue;
    if (fuzz::WriteWholeFile((shared / name).string(), "left by a client")) made.push_back(name);
  }
  const std::vector<std::string> besideCleared = EntriesBeside(sandbox, shared);
  base.SessionLogins.clear();
  const int cleared = base.ClearSessionFiles();
  int sessions = 0;
  for (const std::string& name : made) {
    const bool exists = fs::exists(fs::symlink_status(shared / name, error));
    const AStr text = Utf8ToAStr(name);
    if (text.ends_with(u".ida") && IsSessionIdText(text.substr(0, text.size() - 4))) {
      ++sessions;
      fuzz::Check(!exists, "every session's .ida file is deleted", text);
    } else if (!CouldBelongToSession(name)) {
      fuzz::Check(exists, "a file that belongs to no session stays", text);
    }
  }
  fuzz::Check(cleared >= sessions, "every session is counted");
  fuzz::Check(EntriesBeside(sandbox, shared) == besideCleared, "clearing touches nothing beside the shared folder");

  base.SharedFolder = keptShared;
  base.QuestionCompressed = 0;
  base.SessionLogins.clear();
  base.PhpExchange->DownloadStream.clear();
  base.PhpExchange->DownloadStream.shrink_to_fit();
  fuzz::EndRun();
  return 0;
}
