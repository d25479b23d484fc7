// The opener beneath a root: names through links inside and outside, by the kernel and by the
// walk that stands in where the kernel cannot resolve beneath a root; writes inside the
// resolved folder; the tree walk on folder descriptors.
#include "runtime/beneath_files.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>

#include <filesystem>
#include <string>
#include <vector>

#include "runtime/exception.h"
#include "runtime/file_system.h"
#include "support/temp_folder.h"

using namespace kovra;
using kovra::testing::TempFolder;

namespace {

class Beneath : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    UseBeneathWalkOnly(GetParam());
    folder_.Write("outside/secret.txt", "secret");
    folder_.Write("root/a/file.txt", "inside");
    folder_.Write("root/b/other.txt", "other");
    folder_.Write("root/a\\file.txt", "one name");
    Link("file.txt", "root/a/same.txt");
    Link("../b/other.txt", "root/a/up.txt");
    Link("../../outside/secret.txt", "root/a/out.txt");
    Link("../outside", "root/outdir");
    Link(folder_.Native("root/a/file.txt"), "root/absolute.txt");
    Link("/proc/self/root/etc/hostname", "root/magic.txt");
    Link("missing.txt", "root/dangling.txt");
    Link("loop2", "root/loop1");
    Link("loop1", "root/loop2");
    Link("a", "root/adir");
  }
  void TearDown() override { UseBeneathWalkOnly(false); }
  void Link(const std::string& target, const std::string& name) {
    ASSERT_EQ(symlink(target.c_str(), folder_.Native(name).c_str()), 0);
  }
  // The content read beneath the root, or the error text.
  std::string Read(AStrView name) {
    try {
      return BeneathRoot(folder_.Path("root")).ReadBytes(name);
    } catch (const Exception& error) {
      return "! " + AStrToUtf8(error.Message());
    }
  }
  TempFolder folder_;
};

TEST_P(Beneath, NamesResolveInsideOrAreRefused) {
  const std::string refused = "! The link leaves the served folder - ";
  const struct {
    const char16_t* name;
    std::string expected;
  } cases[] = {
      {u"a/file.txt", "inside"},
      {u"a/same.txt", "inside"},
      {u"a/up.txt", "other"},
      {u"adir/file.txt", "inside"},
      {u"a\\file.txt", "one name"},  // "\\" is a character of the name, not a separator
      {u"a/out.txt", refused + "a/out.txt"},
      {u"outdir/secret.txt", refused + "outdir/secret.txt"},
      {u"absolute.txt", refused + "absolute.txt"},
      {u"magic.txt", refused + "magic.txt"},
      {u"loop1", refused + "loop1"},
      {u"../outside/secret.txt", "! The name is not a path inside the served folder - ../outside/secret.txt"},
      {u"/etc/hostname", "! The name is not a path inside the served folder - /etc/hostname"},
  };
  for (const auto& c : cases) EXPECT_EQ(Read(c.name), c.expected) << AStrToUtf8(c.name);
  EXPECT_EQ(Read(u"dangling.txt").rfind("! Cannot open file", 0), 0u) << Read(u"dangling.txt");

  const BeneathRoot root(folder_.Path("root"));
  EXPECT_TRUE(root.Stat(u"a/same.txt").exists);
  EXPECT_FALSE(root.Stat(u"dangling.txt").exists);
  EXPECT_THROW(root.Stat(u"outdir"), Exception);
}

TEST_P(Beneath, WritesStayInsideAndLinksAreNeverFollowedOut) {
  const BeneathRoot root(folder_.Path("root"));
  // A replacement through a link inside replaces the file it names; the link stays.
  root.Replace(u"a/up.txt", "new other");
  EXPECT_EQ(folder_.Read("root/b/other.txt"), "new other");
  EXPECT_TRUE(std::filesystem::is_symlink(folder_.Native("root/a/up.txt")));
  EXPECT_THROW(root.Replace(u"a/out.txt", "x"), Exception);
  EXPECT_THROW(root.Replace(u"outdir/secret.txt", "x"), Exception);
  EXPECT_THROW(root.CreateFile(u"outdir/new.txt", "x"), Exception);
  EXPECT_THROW(root.CreateFolder(u"outdir/new"), Exception);
  EXPECT_THROW(root.Rename(u"outdir/secret.txt", u"stolen.txt"), Exception);
  EXPECT_THROW(root.Delete(u"outdir/secret.txt"), Exception);
  EXPECT_FALSE(root.CreateFile(u"dangling.txt", "x"));  // a link of any kind is something there
  EXPECT_TRUE(root.CreateFile(u"a/new.txt", "made"));
  EXPECT_FALSE(root.CreateFile(u"a/new.txt", "again"));
  EXPECT_TRUE(root.Rename(u"a/new.txt", u"b/moved.txt"));
  EXPECT_FALSE(root.Rename(u"b/moved.txt", u"b/other.txt"));
  // A leaving link is deleted as a link.
  EXPECT_TRUE(root.Delete(u"a/out.txt"));
  EXPECT_EQ(folder_.Read("outside/secret.txt"), "secret");
  EXPECT_EQ(folder_.Read("root/b/moved.txt"), "made");
  EXPECT_FALSE(std::filesystem::exists(folder_.Native("outside/new.txt")));
  EXPECT_FALSE(std::filesystem::exists(folder_.Native("root/stolen.txt")));
}

TEST_P(Beneath, AppendingOpensOurOwnFileOrAFileThereNeverALinkOrAFifo) {
  const BeneathRoot root(folder_.Path("root"));
  const auto append = [&root](AStrView name, const std::string& bytes, bool& created) {
    const int fd = root.OpenAppend(name, 0600, created);
    EXPECT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    close(fd);
  };
  const auto mode = [this](const std::string& name) {
    struct stat info {};
    return stat(folder_.Native(name).c_str(), &info) == 0 ? info.st_mode & 07777 : 0u;
  };
  bool created = false;
  append(u"a/log.txt", "one", created);
  EXPECT_TRUE(created);
  EXPECT_EQ(mode("root/a/log.txt"), 0600u);
  append(u"a/log.txt", "two", created);
  EXPECT_FALSE(created);
  EXPECT_EQ(folder_.Read("root/a/log.txt"), "onetwo");
  // A file there that others may read is narrowed to the owner's mode as it is opened.
  ASSERT_EQ(chmod(folder_.Native("root/b/other.txt").c_str(), 0644), 0);
  append(u"b/other.txt", "+", created);
  EXPECT_EQ(folder_.Read("root/b/other.txt"), "other+");
  EXPECT_EQ(mode("root/b/other.txt"), 0600u);
  // A link at the name, inside or out, dangling or not, is never written through; nor a folder
  // on the way out.
  for (const char16_t* name : {u"a/same.txt", u"a/out.txt", u"dangling.txt", u"outdir/secret.txt"}) {
    SCOPED_TRACE(AStrToUtf8(name));
    EXPECT_THROW(root.OpenAppend(name, 0600, created), Exception);
  }
  EXPECT_EQ(folder_.Read("root/a/file.txt"), "inside");
  EXPECT_EQ(folder_.Read("outside/secret.txt"), "secret");
  EXPECT_FALSE(std::filesystem::exists(folder_.Native("root/missing.txt")));
  // A FIFO or a folder at the name is no file to append to, and opening it does not block.
  ASSERT_EQ(mkfifo(folder_.Native("root/fifo").c_str(), 0600), 0);
  EXPECT_THROW(root.OpenAppend(u"fifo", 0600, created), Exception);
  EXPECT_THROW(root.OpenAppend(u"a", 0600, created), Exception);
}

TEST_P(Beneath, TheWalkListsLinksWithTheirKindAndEntersOnlyFoldersInside) {
  std::vector<std::string> seen;
  BeneathRoot(folder_.Path("root")).Walk([&seen](const BeneathEntry& entry) {
    std::string line = AStrToUtf8(entry.folder) + "|" + AStrToUtf8(entry.name);
    if (entry.isDirectory) line += " dir";
    if (entry.leavesRoot) line += " leaves";
    if (entry.linkToFolder) line += " folder-link";
    if (!entry.isDirectory && !entry.leavesRoot) line += " " + std::to_string(entry.size);
    seen.push_back(line);
  });
  // The link to the folder inside is a folder, walked through the link.
  const std::vector<std::string> expected = {
      "|a\\file.txt 8", "|absolute.txt leaves", "|dangling.txt 0", "|loop1 leaves", "|loop2 leaves",
      "|magic.txt leaves", "|outdir leaves", "|a dir", "a|file.txt 6", "a|out.txt leaves", "a|same.txt 6",
      "a|up.txt 5", "|adir dir folder-link", "adir|file.txt 6", "adir|out.txt leaves", "adir|same.txt 6",
      "adir|up.txt 5", "|b dir", "b|other.txt 5",
  };
  EXPECT_EQ(seen, expected);
}

// Every reader of a name against every kind of file: only a regular file inside the root is
// read, whole or in pieces, and a file above the cap is refused before anything is held.
TEST_P(Beneath, OnlyRegularFilesAreReadAndEachReaderKeepsItsCap) {
  ASSERT_EQ(mkfifo(folder_.Native("root/fifo").c_str(), 0600), 0);
  Link("/dev/zero", "root/zero");
  Link("fifo", "root/fifo-link");
  {
    // Sparse: no disk is used, but its size is far above every cap.
    const int fd = open(folder_.Native("root/huge.bin").c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, int64_t(3) << 30), 0);
    close(fd);
  }
  RegisterServedRoot(folder_.Path("root"));
  const BeneathRoot root(folder_.Path("root"));
  const std::string notFile = "! Not a file - ";
  const std::string tooLarge = "! The file is too large - ";
  const std::string refused = "! The link leaves the served folder - ";
  const struct {
    const char16_t* name;
    std::string expected;
  } cases[] = {
      {u"a/file.txt", "inside"},
      {u"a/same.txt", "inside"},
      {u"a/out.txt", refused + "a/out.txt"},
      {u"zero", refused + "zero"},
      {u"fifo", notFile + "fifo"},
      {u"fifo-link", notFile + "fifo-link"},
      {u"a", notFile + "a"},
      {u"huge.bin", tooLarge + "huge.bin (more than 67108864 bytes)"},
  };
  constexpr int64_t kCap = int64_t(64) << 20;
  for (const auto& c : cases) {
    const std::string name = AStrToUtf8(c.name);
    std::string whole;
    try {
      whole = root.ReadBytes(c.name, kCap);
    } catch (const Exception& error) {
      whole = "! " + AStrToUtf8(error.Message());
    }
    EXPECT_EQ(whole, c.expected) << name;
    std::string pieces;
    try {
      root.ReadPieces(c.name, [&pieces](std::string_view piece) { pieces.append(piece); }, kCap);
    } catch (const Exception& error) {
      pieces = "! " + AStrToUtf8(error.Message());
    }
    EXPECT_EQ(pieces, c.expected) << name;
    std::string offered;
    AStr reason;
    if (!ReadOfferedFileBytes(folder_.Path("root/" + name), offered, reason, kCap)) offered = "! " + AStrToUtf8(reason);
    EXPECT_EQ(offered, c.expected) << name;
  }
  // A file of no served root is read only when it is a regular file.
  std::string bytes;
  AStr reason;
  EXPECT_FALSE(ReadOfferedFileBytes(u"/dev/zero", bytes, reason, kCap));
  EXPECT_EQ(reason, u"Not a file - zero");  // named by its name: the reason may reach a web user

  // The walk tells the kinds apart without reading any of them.
  std::vector<std::string> special;
  root.Walk([&special](const BeneathEntry& entry) {
    if (entry.isSpecial) special.push_back(AStrToUtf8(entry.name));
  });
  EXPECT_EQ(special, (std::vector<std::string>{"fifo", "fifo-link"}));
}

// A read in pieces hands every byte on once, in order, in pieces of the bounded buffer.
TEST_P(Beneath, PiecesAreBoundedAndWholeFilesArriveByteEqual) {
  std::string content;
  for (int64_t i = 0; content.size() < 3 * kFilePieceBytes + 17; ++i) content += std::to_string(i * 7919) + ",";
  folder_.Write("root/big.txt", content);
  std::string joined;
  size_t largest = 0;
  const int64_t read = BeneathRoot(folder_.Path("root")).ReadPieces(
      u"big.txt",
      [&](std::string_view piece) {
        largest = std::max(largest, piece.size());
        joined.append(piece);
      },
      int64_t(content.size()));
  EXPECT_EQ(read, int64_t(content.size()));
  EXPECT_EQ(joined, content);
  EXPECT_LE(largest, kFilePieceBytes);
  EXPECT_THROW(BeneathRoot(folder_.Path("root")).ReadPieces(u"big.txt", [](std::string_view) {}, 100), Exception);
}

// A file changed by another writer while it is read in pieces fails the read, whatever the change:
// the reader counts the bytes it really reads, not the size it saw when it opened the file.
TEST_P(Beneath, AFileChangedWhileReadFailsTheRead) {
  const std::string content(3 * kFilePieceBytes, 'c');
  const std::string path = folder_.Native("root/changing.bin");
  const struct {
    const char* change;
    std::function<void()> act;  // done by the sink at the first piece
    int64_t limit;
    std::string expected;
  } cases[] = {
      {"appended", [&] {
         const int fd = open(path.c_str(), O_WRONLY | O_APPEND);
         ASSERT_EQ(write(fd, "more", 4), 4);
         close(fd);
       },
       int64_t(1) << 40, "The file changed while it was read - changing.bin"},
      {"appended past the limit", [&] {
         const int fd = open(path.c_str(), O_WRONLY | O_APPEND);
         const std::string more(2 * kFilePieceBytes, 'm');
         ASSERT_EQ(write(fd, more.data(), more.size()), static_cast<ssize_t>(more.size()));
         close(fd);
       },
       int64_t(content.size()) + 1, "The file is too large - changing.bin (more than 3145729 bytes)"},
      {"written over in place", [&] {
         usleep(20000);  // a later time than the file was opened with
         const int fd = open(path.c_str(), O_WRONLY);
         ASSERT_EQ(pwrite(fd, "xx", 2, int64_t(content.size()) - 2), 2);
         close(fd);
       },
       int64_t(1) << 40, "The file changed while it was read - changing.bin"},
      {"cut short", [&] { ASSERT_EQ(truncate(path.c_str(), kFilePieceBytes + 10), 0); }, int64_t(1) << 40,
       "The file changed while it was read - changing.bin"},
      // Size and last-write time as they were: only the change time tells.
      {"written over in place, its times put back", [&] {
         struct stat before {};
         ASSERT_EQ(stat(path.c_str(), &before), 0);
         const int fd = open(path.c_str(), O_WRONLY);
         ASSERT_EQ(pwrite(fd, "new", 3, int64_t(content.size()) - 3), 3);
         const timespec times[2] = {before.st_atim, before.st_mtim};
         ASSERT_EQ(futimens(fd, times), 0);
         close(fd);
       },
       int64_t(1) << 40, "The file changed while it was read - changing.bin"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.change);
    folder_.Write("root/changing.bin", content);
    {
      // Past the tick of the file's making, as a copy offered to a user waits: a write in that
      // same tick would leave the change time as it is.
      const int fd = open(path.c_str(), O_RDONLY);
      WaitPastChangeTime(fd);
      close(fd);
    }
    int pieces = 0;
    std::string failure;
    try {
      BeneathRoot(folder_.Path("root"))
          .ReadPieces(u"changing.bin", [&](std::string_view) { if (pieces++ == 0) c.act(); }, c.limit);
    } catch (const Exception& error) {
      failure = AStrToUtf8(error.Message());
    }
    EXPECT_EQ(failure, c.expected);
  }
}

INSTANTIATE_TEST_SUITE_P(KernelAndWalk, Beneath, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Walk" : "Kernel"; });

TEST(ServedRoots, OfferedFilesAreReadBeneathTheirRoot) {
  TempFolder folder;
  folder.Write("outside.txt", "secret");
  folder.Write("lib/plain.txt", "plain");
  ASSERT_EQ(symlink("../outside.txt", folder.Native("lib/link.txt").c_str()), 0);
  RegisterServedRoot(folder.Path("lib"));
  EXPECT_EQ(ServedRootOf(folder.Path("lib/x/y.txt")), folder.Path("lib"));
  EXPECT_EQ(ServedRootOf(folder.Path("library.txt")), u"");
  std::string bytes;
  AStr error;
  EXPECT_TRUE(ReadOfferedFileBytes(folder.Path("lib/plain.txt"), bytes, error));
  EXPECT_EQ(bytes, "plain");
  EXPECT_FALSE(ReadOfferedFileBytes(folder.Path("lib/link.txt"), bytes, error));
  EXPECT_EQ(bytes, "");
  EXPECT_EQ(error, u"The link leaves the served folder - link.txt");
}

// A tree deeper than the bound is walked to the bound, and the folders left out are counted; a
// link to a folder above it is listed but not walked again; names that are no text are marked.
TEST(BeneathWalk, DepthIsBoundedLoopsEndAndOddNamesAreMarked) {
  TempFolder folder;
  std::string deep = "root";
  for (int level = 1; level <= 12; ++level) {
    deep += "/d" + std::to_string(level);
    folder.Write(deep + "/f.txt", "x");
  }
  ASSERT_EQ(symlink("..", folder.Native("root/d1/up").c_str()), 0);
  folder.Write("root/bad\xff.txt", "x");
  folder.Write("root/line\nfeed/in.txt", "x");
  std::vector<std::string> files;
  std::vector<std::string> notCarried;
  const BeneathRoot::WalkResult result = BeneathRoot(folder.Path("root")).Walk(
      [&](const BeneathEntry& entry) {
        if (!entry.isDirectory) files.push_back(AStrToUtf8(entry.folder) + "/" + AStrToUtf8(entry.name));
        if (!entry.nameCarried) notCarried.push_back(AStrToUtf8(entry.folder) + "/" + AStrToUtf8(entry.name));
      },
      5);
  EXPECT_EQ(result.foldersLeftOut, 1);
  // Levels 1 to 5 are read; the "up" link names the root, above it, and is not walked.
  const std::vector<std::string> expected = {"/bad\xef\xbf\xbd.txt", "d1/d2/d3/d4/d5/f.txt"};
  EXPECT_EQ(files.size(), 7u);
  EXPECT_EQ(files.front(), expected[0]);
  EXPECT_NE(std::find(files.begin(), files.end(), expected[1]), files.end());
  EXPECT_EQ(std::find(files.begin(), files.end(), "d1/d2/d3/d4/d5/d6/f.txt"), files.end());
  EXPECT_EQ(notCarried, (std::vector<std::string>{"/bad\xef\xbf\xbd.txt", "/line\nfeed", "line\nfeed/in.txt"}));
}

// A writer dropped before its commit leaves neither a partial file nor a temporary one.
TEST(AtomicWrites, AnUncommittedWriterLeavesTheOldFile) {
  TempFolder folder;
  folder.Write("kept.txt", "old");
  {
    AtomicFileWriter writer(folder.Path("kept.txt"));
    writer.Append("part of the new");
  }
  EXPECT_EQ(folder.Read("kept.txt"), "old");
  {
    AtomicFileWriter writer(folder.Path("kept.txt"));
    writer.Append("new ");
    writer.Append("content");
    writer.Commit();
  }
  EXPECT_EQ(folder.Read("kept.txt"), "new content");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Native()), std::filesystem::directory_iterator()), 1);
}

}  // namespace
