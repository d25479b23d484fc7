// The unpack step: the work folder under the program's folder, runs one after another, refused
// containers, and the order in which the work folder must be prepared first.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "analyser/unpack_tool.h"
#include "runtime/message_log.h"
#include "runtime/unique_strings.h"
#include "support/container_writer.h"
#include "support/temp_folder.h"

using namespace kovra;
using kovra::testing::ContainerEntry;
using kovra::testing::TempFolder;

namespace {

// Four entries at the top level, two of them folders, so this set goes over the cap of 3 elements
// used in the refusal test. It also covers an empty file and text beyond ASCII.
const std::vector<ContainerEntry> kFirst{
    ContainerEntry::File("root", "{2,main,}"),
    ContainerEntry::File("main", "{1,{0},\"Первая\"}"),
    ContainerEntry::Folder("main.0", {ContainerEntry::File("text", "Процедура А()\r\nКонецПроцедуры")}),
    ContainerEntry::Folder("form.0", {ContainerEntry::File("form", "{}"), ContainerEntry::File("module", "")}),
};
// Shares only the name "root" with kFirst, so after this set is unpacked, anything left from the
// first shows up as a difference.
const std::vector<ContainerEntry> kSecond{
    ContainerEntry::File("root", "{2,other,}"),
    ContainerEntry::File("other", "{1,{0},\"Вторая\"}"),
};

// Drops everything up to and including the first ") - ", four characters: "x) - y" gives "y". A
// line without that mark is returned whole. The log must hold at least one line, since the index
// is LogCount() - 1.
AStr LastLogText() {
  const AStr line = LogLine(LogCount() - 1);
  const size_t at = line.find(u") - ");
  return at == AStr::npos ? line : line.substr(at + 4);
}

// The program's folder is a fresh temporary one for each test.
class UnpackToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedProgramDir = ProgramDir;
    savedUnpackFolder = UnpackFolder;
    ProgramDir = program.Path() + u"/";
    // An empty UnpackFolder means that no work folder is set, so a path prepared by an earlier
    // test cannot carry over into this one.
    UnpackFolder.clear();
    program.Write("in/first processor.epf", kovra::testing::WriteContainer(kFirst));
    program.Write("in/second.epf", kovra::testing::WriteContainer(kSecond));
    std::string damaged = kovra::testing::WriteContainer(kFirst);
    // One byte short, the container promises more data than it holds, which the reader reports as
    // "runs past the end".
    damaged.resize(damaged.size() - 1);
    program.Write("in/damaged.epf", damaged);
  }
  // ProgramDir and UnpackFolder are globals that outlive the fixture, so both must be put back
  // before the temporary folder they point into goes away.
  void TearDown() override {
    ProgramDir = savedProgramDir;
    UnpackFolder = savedUnpackFolder;
  }

  std::vector<ContainerEntry> WorkFolder() const { return kovra::testing::ReadFolderTree(program.Native("Temp/Epf")); }

  TempFolder program;
  AStr savedProgramDir, savedUnpackFolder;
};

}  // namespace

TEST_F(UnpackToolTest, FirstUseMakesTheWorkFolderAndUnpacks) {
  const AStr folder = PrepareUnpackTool();
  EXPECT_EQ(folder, program.Path() + u"/Temp/Epf");
  // RunUnpackTool gets no target folder as an argument; this global links the two calls.
  EXPECT_EQ(UnpackFolder, folder);
  EXPECT_TRUE(std::filesystem::is_directory(program.Native("Temp/Epf")));

  // A path with blanks is one path.
  ASSERT_TRUE(RunUnpackTool(program.Path("in/first processor.epf")));
  EXPECT_EQ(WorkFolder(), kovra::testing::SortedTree(kFirst));
  // Preparing again keeps what is there.
  EXPECT_EQ(PrepareUnpackTool(), folder);
  EXPECT_EQ(WorkFolder(), kovra::testing::SortedTree(kFirst));
}

TEST_F(UnpackToolTest, EachRunStartsFromAnEmptyFolder) {
  ASSERT_FALSE(PrepareUnpackTool().empty());
  // A nested folder and a dot file check that emptying goes through all levels and does not pass
  // over hidden names.
  program.Write("Temp/Epf/left over/deep/file", "old");
  program.Write("Temp/Epf/.hidden", "old");
  ASSERT_TRUE(RunUnpackTool(program.Path("in/first processor.epf")));
  EXPECT_EQ(WorkFolder(), kovra::testing::SortedTree(kFirst));
  ASSERT_TRUE(RunUnpackTool(program.Path("in/second.epf")));
  EXPECT_EQ(WorkFolder(), kovra::testing::SortedTree(kSecond));  // "main.0" and "form.0" are gone

  // The work folder deleted meanwhile is made again.
  std::filesystem::remove_all(program.Native("Temp"));
  // Needs no second PrepareUnpackTool call, because UnpackFolder still holds the path.
  ASSERT_TRUE(RunUnpackTool(program.Path("in/first processor.epf")));
  EXPECT_EQ(WorkFolder(), kovra::testing::SortedTree(kFirst));
}

TEST_F(UnpackToolTest, ARefusedContainerLeavesTheFolderEmptyAndSaysWhy) {
  ASSERT_FALSE(PrepareUnpackTool().empty());
  // Fills the folder first, so that finding it empty after the refusal shows the earlier result
  // was removed.
  ASSERT_TRUE(RunUnpackTool(program.Path("in/second.epf")));

  const AStr damaged = program.Path("in/damaged.epf");
  EXPECT_FALSE(RunUnpackTool(damaged));
  EXPECT_TRUE(WorkFolder().empty());
  // rfind with position 0 can match only at the start, so this is a prefix test that leaves the
  // reason to the next check.
  EXPECT_EQ(LastLogText().rfind(u"Error in RunUnpackTool - " + damaged + u" - ", 0), 0u) << AStrToUtf8(LastLogText());
  EXPECT_NE(LastLogText().find(u"runs past the end"), AStr::npos);

  const AStr missing = program.Path("in/missing.epf");
  EXPECT_FALSE(RunUnpackTool(missing));
  EXPECT_EQ(LastLogText().rfind(u"Error in RunUnpackTool - " + missing + u" - the container cannot be read", 0), 0u);

  // The caps reach the reader.
  ContainerLimits limits;
  limits.maxElements = 3;
  EXPECT_FALSE(RunUnpackTool(program.Path("in/first processor.epf"), limits));
  EXPECT_EQ(LastLogText(), u"Error in RunUnpackTool - " + program.Path("in/first processor.epf") +
                               u" - more than 3 elements");
  EXPECT_TRUE(WorkFolder().empty());
}

TEST_F(UnpackToolTest, WithoutAWorkFolderNothingIsDeleted) {
  // Sits exactly where the work folder would be, yet must survive because PrepareUnpackTool was
  // not called.
  program.Write("Temp/Epf/keep", "mine");
  program.Write("keep too", "mine");
  EXPECT_FALSE(RunUnpackTool(program.Path("in/second.epf")));
  EXPECT_EQ(LastLogText(), u"Error in RunUnpackTool - " + program.Path("in/second.epf") + u" - no work folder set");
  EXPECT_EQ(program.Read("Temp/Epf/keep"), "mine");
  EXPECT_EQ(program.Read("keep too"), "mine");
}

TEST_F(UnpackToolTest, AWorkFolderThatCannotBeMade) {
  // A plain file named "Temp" blocks the creation of a folder with that name, so preparing fails.
  program.Write("Temp", "a file where the folder should be");
  EXPECT_EQ(PrepareUnpackTool(), u"");
  EXPECT_EQ(LastLogText(), u"File not found - " + program.Path() + u"/Temp/Epf");
  EXPECT_FALSE(RunUnpackTool(program.Path("in/second.epf")));

  // With no program folder there is no place for a work folder, and UnpackFolder must stay empty.
  ProgramDir.clear();
  UnpackFolder.clear();
  EXPECT_EQ(PrepareUnpackTool(), u"");
  EXPECT_TRUE(UnpackFolder.empty());
}
