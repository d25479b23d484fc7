// The download of a 3 GiB file of a served library, as the server copies it into the shared
// folder for an answer and as the client copies it from there into its Downloads: plain and
// scrambled; and the in-process client's copy of it into its Temp folder (CopyFileTo). Each run reports its time and the growth of the peak resident set over the run
// (VmHWM, reset before each run), and checks that the file arrived whole and byte-equal.
//
// The library's file is sparse (a few marked places in 3 GiB of zeros), so it costs no disk; the
// copies are real files and are removed after each run.
//
//   download_bench [size in MiB, default 3073]
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "datasource/data_base_server.h"
#include "datasource/scrambling.h"
#include "runtime/beneath_files.h"
#include "runtime/exception.h"
#include "runtime/file_system.h"
#include "runtime/paths.h"
#include "runtime/unique_strings.h"
#include "support/temp_folder.h"

using namespace kovra;

namespace {

// Peak resident set of the process, in KiB.
int64_t PeakKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atoll(line.c_str() + 6);
  }
  return -1;
}

int64_t CurrentKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::atoll(line.c_str() + 6);
  }
  return -1;
}

// Resets the peak to the current resident set.
void ResetPeak() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
}

// The places of the sparse file that hold bytes other than zero.
std::vector<int64_t> MarkedPlaces(int64_t size) { return {0, size / 3 + 7, size / 2 + 1, size - 5}; }

void MakeSparseFile(const std::string& path, int64_t size) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0 || ftruncate(fd, size) != 0) std::exit(1);
  for (const int64_t at : MarkedPlaces(size)) {
    const char mark[] = "MARK";
    if (pwrite(fd, mark, 4, at) != 4) std::exit(1);
  }
  close(fd);
}

// True when two files hold the same bytes, read in pieces.
bool SameBytes(const std::string& a, const std::string& b) {
  const int fa = open(a.c_str(), O_RDONLY);
  const int fb = open(b.c_str(), O_RDONLY);
  bool same = fa >= 0 && fb >= 0;
  std::vector<char> x(1 << 20), y(1 << 20);
  while (same) {
    const ssize_t na = read(fa, x.data(), x.size());
    ssize_t nb = 0;
    while (nb < na) {
      const ssize_t got = read(fb, y.data() + nb, static_cast<size_t>(na - nb));
      if (got <= 0) break;
      nb += got;
    }
    if (na != nb || std::memcmp(x.data(), y.data(), static_cast<size_t>(na)) != 0) same = false;
    if (na <= 0) break;
  }
  char extra;
  if (same && read(fb, &extra, 1) != 0) same = false;
  if (fa >= 0) close(fa);
  if (fb >= 0) close(fb);
  return same;
}

struct Run {
  double seconds = 0;
  int64_t peakGrowthKiB = 0;
  bool ok = false;
};

template <typename Work>
Run Measure(const Work& work) {
  ResetPeak();
  const int64_t before = CurrentKiB();
  const auto start = std::chrono::steady_clock::now();
  Run run;
  run.ok = work();
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.peakGrowthKiB = PeakKiB() - before;
  return run;
}

void Report(const char* what, const Run& run, int64_t size) {
  std::printf("%-44s %s  %7.2f s  %7.0f MiB/s  peak RSS growth %6.1f MiB\n", what, run.ok ? "ok  " : "FAIL",
              run.seconds, static_cast<double>(size) / 1048576.0 / run.seconds,
              static_cast<double>(run.peakGrowthKiB) / 1024.0);
}

}  // namespace

int main(int argc, char** argv) {
  InitGlobalNames();
  const int64_t mib = argc > 1 ? std::atoll(argv[1]) : 3073;
  // An odd size: the scrambled stream's last byte travels as it is.
  const int64_t size = mib * 1048576 + 3;
  testing::TempFolder folder;
  folder.MakeFolder("lib");
  folder.MakeFolder("shared");
  folder.MakeFolder("downloads");
  const std::string source = folder.Native("lib/huge.bin");
  MakeSparseFile(source, size);
  RegisterServedRoot(folder.Path("lib"));

  TDataBaseServer base;
  base.SharedFolder = folder.Path("shared");
  std::vector<uint16_t> key(static_cast<size_t>(kKeyUnitCount));
  uint32_t state = 12345;
  for (uint16_t& unit : key) unit = static_cast<uint16_t>((state = state * 1103515245 + 12345) >> 16);

  bool allOk = true;
  std::printf("file: %lld bytes (sparse), pieces of %zu bytes\n", static_cast<long long>(size), kFilePieceBytes);
  for (const bool scrambled : {false, true}) {
    base.QuestionCompressed = scrambled ? 1 : 0;
    base.KeyData = scrambled ? key : std::vector<uint16_t>();
    const Run toShared = Measure([&] { return base.CopyFileToPublicDir(folder.Path("lib/huge.bin"), u"huge.bin", u"fs"); });
    Report(scrambled ? "library -> shared folder (scrambled)" : "library -> shared folder", toShared, size);
    AStr error;
    const Run toDownloads = Measure([&] {
      return CopySharedFileInPieces(folder.Path("shared"), u"fs/huge.bin", folder.Path("downloads/huge.bin"),
                                    scrambled ? KeyUnits(key) : KeyUnits(), error);
    });
    std::remove(folder.Native("shared/fs/huge.bin").c_str());
    Report(scrambled ? "shared folder -> Downloads (unscrambled)" : "shared folder -> Downloads", toDownloads, size);
    if (!error.empty()) std::printf("  error: %s\n", AStrToUtf8(error).c_str());
    const bool same = SameBytes(source, folder.Native("downloads/huge.bin"));
    std::printf("  arrived whole and byte-equal: %s\n", same ? "yes" : "NO");
    std::remove(folder.Native("downloads/huge.bin").c_str());
    allOk = allOk && toShared.ok && toDownloads.ok && same && toShared.peakGrowthKiB < 65536 &&
            toDownloads.peakGrowthKiB < 65536;
  }
  {
    AStr error;
    const Run inProcess = Measure([&] { return CopyFileTo(folder.Path("lib/huge.bin"), folder.Path("downloads/huge.bin"), error); });
    Report("library -> Temp (in-process copy)", inProcess, size);
    if (!error.empty()) std::printf("  error: %s\n", AStrToUtf8(error).c_str());
    const bool same = SameBytes(source, folder.Native("downloads/huge.bin"));
    std::printf("  arrived whole and byte-equal: %s\n", same ? "yes" : "NO");
    std::remove(folder.Native("downloads/huge.bin").c_str());
    allOk = allOk && inProcess.ok && same && inProcess.peakGrowthKiB < 65536;
  }
  std::printf("%s\n", allOk ? "all downloads whole, peak RSS growth under 64 MiB" : "FAILED");
  return allOk ? 0 : 1;
}
