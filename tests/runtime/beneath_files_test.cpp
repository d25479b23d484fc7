// The opener beneath a root: names through links inside and outside, by the kernel and by the
// walk that stands in where the kernel cannot resolve beneath a root; writes inside the
// resolved folder; the tree walk on folder descriptors.
#include "runtime/beneath_files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "runtime/exception.h"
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
      {u"a\\file.txt", "inside"},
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

TEST_P(Beneath, TheWalkListsLinksWithTheirKindAndNeverEntersThem) {
  std::vector<std::string> seen;
  BeneathRoot(folder_.Path("root")).Walk([&seen](const BeneathEntry& entry) {
    std::string line = AStrToUtf8(entry.folder) + "|" + AStrToUtf8(entry.name);
    if (entry.isDirectory) line += " dir";
    if (entry.leavesRoot) line += " leaves";
    if (entry.linkToFolder) line += " folder-link";
    if (!entry.isDirectory && !entry.leavesRoot) line += " " + std::to_string(entry.size);
    seen.push_back(line);
  });
  const std::vector<std::string> expected = {
      "|absolute.txt leaves", "|adir folder-link 0", "|dangling.txt 0", "|loop1 leaves", "|loop2 leaves",
      "|magic.txt leaves",    "|outdir leaves",      "|a dir",          "a|file.txt 6",  "a|out.txt leaves",
      "a|same.txt 6",         "a|up.txt 5",          "|b dir",          "b|other.txt 5",
  };
  EXPECT_EQ(seen, expected);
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

}  // namespace
