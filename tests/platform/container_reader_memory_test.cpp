// The container reader's memory: a deflate bomb is refused without its output growing past the
// element cap, and a large element that does inflate is held once, without the file or a copy of
// its compressed bytes beside it. The peak is the process's resident high-water mark, reset just
// before the reading.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "platform/container_reader.h"
#include "support/container_writer.h"
#include "support/peak_memory.h"
#include "support/temp_folder.h"

using namespace kovra;
using kovra::testing::ContainerEntry;
using kovra::testing::TempFolder;

namespace {

constexpr int64_t kMiB = int64_t(1) << 20;

// The growth of the resident high-water mark while the container file is read.
int64_t PeakGrowth(const std::string& path, const ContainerLimits& limits, bool& read, AStr& reason) {
  return kovra::testing::PeakGrowthOf([&] {
    DiscardingSink sink;
    read = ReadContainerFile(Utf8ToAStr(path), limits, sink, reason);
  });
}

std::string WriteFile(const TempFolder& folder, const std::string& name, std::string bytes) {
  folder.Write(name, bytes);
  return folder.Native(name);
}

TEST(ContainerReaderMemory, BombIsRefusedWithoutGrowingPastTheCap) {
  TempFolder folder;
  ContainerLimits limits;
  limits.maxElementBytes = 32 * kMiB;
  const std::string path =
      WriteFile(folder, "bomb.epf", kovra::testing::WriteContainer({ContainerEntry::File("bomb", std::string(80 * kMiB, '\0'))}));
  ASSERT_LT(std::filesystem::file_size(path), uint64_t(kMiB)) << "a bomb is small";
  bool read = true;
  AStr reason;
  const int64_t growth = PeakGrowth(path, limits, read, reason);
  EXPECT_FALSE(read);
  EXPECT_EQ(reason, u"element \"bomb\" inflates to more than the cap of 33554432 bytes");
  EXPECT_LE(growth, limits.maxElementBytes + 32 * kMiB) << growth / kMiB << " MiB";
}

TEST(ContainerReaderMemory, LargeElementIsHeldOnce) {
  TempFolder folder;
  ContainerLimits limits;
  limits.maxElementBytes = 16 * kMiB;
  std::string noise(12 * kMiB, '\0');
  std::mt19937_64 random(5);
  for (size_t at = 0; at + 8 <= noise.size(); at += 8) {
    const uint64_t word = random();
    std::memcpy(noise.data() + at, &word, 8);
  }
  const std::string path = WriteFile(folder, "large.epf",
                                     kovra::testing::WriteContainer({ContainerEntry::File("large", noise)}));
  noise.clear();
  noise.shrink_to_fit();
  ASSERT_GT(std::filesystem::file_size(path), uint64_t(12 * kMiB)) << "random bytes do not deflate";
  bool read = false;
  AStr reason;
  const int64_t growth = PeakGrowth(path, limits, read, reason);
  EXPECT_TRUE(read) << AStrToUtf8(reason);
  // The element itself (12 MiB) and small buffers; neither the 12 MiB file nor a copy beside it.
  EXPECT_LE(growth, 12 * kMiB + 8 * kMiB) << growth / kMiB << " MiB";
}

}  // namespace
