// File system: masks, listings, file tables, file times, single-file operations and the deletion
// of trees, on a temporary tree with nested folders, dot-files, a folder with a dot in its name
// and symbolic links that point out of the tree.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>

#include "runtime/beneath_files.h"
#include "runtime/exception.h"
#include "runtime/file_system.h"
#include "runtime/objects.h"
#include "runtime/table_files.h"
#include "runtime/unique_strings.h"
#include "support/clearing_obstacles.h"
#include "support/temp_folder.h"

using namespace kovra;
using kovra::testing::BusyProgram;
using kovra::testing::OwnerPermissionsOnly;
using kovra::testing::TempFolder;

namespace {

// root/                        outside/
//   .hidden  B.TXT  a.txt        keep.txt
//   noext  lnk.txt -> keep.txt   inner/x.txt
//   link-out -> keep.txt
//   linkdir-out -> outside/
//   sub/c.log  sub/deep/d.txt
//   v1.2/e.TXT
class FileTree : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(root.ok() && outside.ok());
    root.Write("a.txt", "abc");
    root.Write("B.TXT", "12345");
    root.Write(".hidden", "h");
    root.Write("noext", "");
    root.Write("sub/c.log", "c");
    root.Write("sub/deep/d.txt", "dddd");
    root.Write("v1.2/e.TXT", "e");
    outside.Write("keep.txt", "keep");
    outside.Write("inner/x.txt", "x");
    ASSERT_EQ(symlink(outside.Native("keep.txt").c_str(), root.Native("link-out").c_str()), 0);
    ASSERT_EQ(symlink(outside.Native("keep.txt").c_str(), root.Native("lnk.txt").c_str()), 0);
    ASSERT_EQ(symlink(outside.Native().c_str(), root.Native("linkdir-out").c_str()), 0);
  }

  // The outside tree is exactly as laid.
  void ExpectOutsideIntact() const {
    EXPECT_EQ(outside.Read("keep.txt"), "keep");
    EXPECT_EQ(outside.Read("inner/x.txt"), "x");
  }

  static std::string Cwd() {
    char buffer[PATH_MAX];
    return getcwd(buffer, sizeof buffer) != nullptr ? std::string(buffer) : std::string();
  }

  TempFolder root;
  TempFolder outside;
};

StringList Names(std::initializer_list<const char16_t*> names) {
  StringList list;
  for (const char16_t* name : names) list.emplace_back(name);
  return list;
}

// The local moment of a wall-clock time, and the Unix seconds that show it.
int64_t LocalUnixSeconds(int year, int month, int day, int hour, int minute, int second) {
  struct tm local {};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_sec = second;
  local.tm_isdst = -1;
  return static_cast<int64_t>(mktime(&local));
}

void SetModificationTime(const std::string& native, int64_t unixSeconds) {
  struct timespec times[2] = {{static_cast<time_t>(unixSeconds), 0}, {static_cast<time_t>(unixSeconds), 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, native.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
}

Type64 Moment(int year, int month, int day, int hour, int minute, int second) {
  return PartsToMoment(DateTimeParts{year, month, day, hour, minute, second, 0});
}

}  // namespace

// ---- Masks ----

TEST(FileMasks, WildcardsIgnoreCase) {
  struct Case {
    const char16_t* name;
    const char16_t* mask;
    bool matches;
  } cases[] = {
      {u"Report.TXT", u"*.txt", true},   {u"report.txt", u"REPORT.*", true}, {u"README", u"*.*", true},
      {u"README", u"readme.*", true},    {u"a.b", u"?.?", true},            {u"ab", u"?", false},
      {u"abc", u"a*c", true},            {u"abc", u"a*d", false},           {u"aXbXc", u"a*b*c", true},
      {u"x.tar.gz", u"*.gz", true},      {u"x.tar.gz", u"*.tar", false},    {u"Файл.txt", u"фАЙЛ.*", true},
      {u".hidden", u"*", true},          {u".hidden", u"*.hidden", true},   {u"abc", u"abc?", false},
      {u"data.sft", u"*.sft", true},     {u"data.sft1", u"*.sft", false},   {u"", u"*", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MatchesFileMask(c.name, c.mask), c.matches) << AStrToUtf8(c.name) << " ~ " << AStrToUtf8(c.mask);
  }
}

// ---- Listings ----

TEST_F(FileTree, ListingsAreSortedAndListDotFilesAndLinksAsFiles) {
  StringList list{u"stale"};
  EXPECT_EQ(ListFolderFiles(root.Path(), list), 7);
  EXPECT_EQ(list, Names({u".hidden", u"B.TXT", u"a.txt", u"link-out", u"linkdir-out", u"lnk.txt", u"noext"}));
  EXPECT_EQ(ListSubfolders(root.Path(), list), 2);
  EXPECT_EQ(list, Names({u"sub", u"v1.2"}));
  EXPECT_EQ(ListFolderFilesByExtension(root.Path(), u".TXT", list), 3);
  EXPECT_EQ(list, Names({u"B.TXT", u"a.txt", u"lnk.txt"}));
  EXPECT_EQ(ListFolderFilesByExtension(root.Path(), u"", list), 7);
  EXPECT_EQ(ListFolderFilesByExtensions(root.Path(), u".log,.hidden,.txt,.TXT", list), 4);
  EXPECT_EQ(list, Names({u".hidden", u"B.TXT", u"a.txt", u"lnk.txt"}));
  EXPECT_EQ(ListFolderFilesByExtensions(root.Path(), u"", list), 7);
}

TEST_F(FileTree, ListingOfMissingFolderOrFileIsEmpty) {
  StringList list{u"stale"};
  EXPECT_EQ(ListFolderFiles(root.Path("missing"), list), 0);
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(ListSubfolders(root.Path("a.txt"), list), 0);
  // The empty folder text is the current folder, read without entering it.
  const std::string before = Cwd();
  StringList here;
  StringList explicitly;
  ListFolderFiles(u"", here);
  ListFolderFiles(Utf8ToAStr(before), explicitly);
  EXPECT_EQ(here, explicitly);
  EXPECT_EQ(Cwd(), before);
}

// ---- File tables ----

TEST_F(FileTree, FlatTableListsOnlyTheRootFiles) {
  TableFiles* table = NewTableFiles(root.Path(), u"", false);
  ASSERT_EQ(table->kind, KindTableFiles);
  ASSERT_EQ(table->RowCount(), 7);
  const ValueTreeRow* hidden = (*table->rows)[0];
  EXPECT_EQ(hidden->kind, KindValueTableFiles);
  EXPECT_EQ(hidden->FileBaseName(), u"");
  EXPECT_EQ(hidden->FileExtension(), u".hidden");
  EXPECT_EQ(hidden->FileName(), u".hidden");
  const ValueTreeRow* big = (*table->rows)[1];
  EXPECT_EQ(big->FileBaseName(), u"B");
  EXPECT_EQ(big->FileExtension(), u".TXT");
  EXPECT_EQ(big->FileSize(), 5);
  EXPECT_EQ(big->FileIsDirectory(), 0);
  EXPECT_EQ(big->IsFile(), 1);
  EXPECT_EQ(big->GetL(names::PathRelative), Undefined);
  EXPECT_EQ(big->FilePath(), root.Path() + u"/");
  EXPECT_EQ(big->FileFullName(), root.Path("B.TXT"));
  EXPECT_EQ(big->FileModificationTime(), GetFileMoment(root.Path("B.TXT")));
  // A link to a file shows the file's size; a link to a folder is a file and is not entered.
  EXPECT_EQ((*table->rows)[3]->FileName(), u"link-out");
  EXPECT_EQ((*table->rows)[3]->FileSize(), 4);
  EXPECT_EQ((*table->rows)[4]->FileName(), u"linkdir-out");
  EXPECT_EQ((*table->rows)[6]->FileBaseName(), u"noext");
  EXPECT_EQ((*table->rows)[6]->FileExtension(), u"");
  DestroyTableFiles(table);
  EXPECT_EQ(table->kind, KindNone);
  delete table;
}

TEST_F(FileTree, RecursiveTableIsDepthFirstAndMaskFiltersFilesOnly) {
  const std::string before = Cwd();
  TableFiles* table = NewTableFiles(root.Path(), u"*.txt", true);
  EXPECT_EQ(Cwd(), before);
  struct Row {
    const char16_t* name;
    const char16_t* relative;
    Type64 directory;
  } expected[] = {
      {u"B.TXT", u"", 0},         {u"a.txt", u"", 0},        {u"lnk.txt", u"", 0},
      {u"sub", u"", 1},           {u"deep", u"sub", 1},      {u"d.txt", u"sub/deep", 0},
      {u"v1.2", u"", 1},          {u"e.TXT", u"v1.2", 0},
  };
  ASSERT_EQ(table->RowCount(), static_cast<int64_t>(std::size(expected)));
  for (size_t k = 0; k < std::size(expected); ++k) {
    const ValueTreeRow* row = (*table->rows)[k];
    SCOPED_TRACE(k);
    EXPECT_EQ(row->FileName(), expected[k].name);
    EXPECT_EQ(row->GetS(names::PathRelative), expected[k].relative);
    EXPECT_EQ(row->FileIsDirectory(), expected[k].directory);
  }
  // A folder row keeps the dots of its name whole and has no other cells.
  const ValueTreeRow* dotted = (*table->rows)[6];
  EXPECT_EQ(dotted->FileBaseName(), u"v1.2");
  EXPECT_EQ(dotted->GetL(names::Extension), Undefined);
  EXPECT_EQ(dotted->GetL(names::Length), Undefined);
  EXPECT_EQ(dotted->GetL(names::MomentChange), Undefined);
  EXPECT_EQ((*table->rows)[5]->FileFullName(), root.Path("sub/deep/d.txt"));
  EXPECT_EQ((*table->rows)[5]->FileSize(), 4);
  DestroyTableFiles(table);
  delete table;
}

TEST_F(FileTree, TableOfMissingRootHasColumnsAndNoRows) {
  TableFiles* table = NewTableFiles(root.Path("missing"), u"", true);
  EXPECT_EQ(table->root, root.Path("missing"));
  ASSERT_EQ(table->ColumnCount(), 6);
  const Type64 columns[] = {names::BaseName, names::Extension, names::Length,
                            names::MomentChange, names::IsDirectory, names::PathRelative};
  for (size_t k = 0; k < 6; ++k) EXPECT_EQ((*table->Cols)[k]->nameKey, columns[k]);
  EXPECT_EQ(table->RowCount(), 0);
  DestroyTableFiles(table);
  delete table;
}

TEST_F(FileTree, NamesShapedLikeValuesStayTexts) {
  // A name that reads as a GUID or a moment must come back exactly, or FileFullName would name
  // another file.
  TempFolder folder;
  folder.Write("0F8FAD5B-D9CB-469F-A165-70867728950E", "g");
  folder.Write("2024-01-02 03:04:05.log", "m");
  TableFiles* table = NewTableFiles(folder.Path(), u"", false);
  ASSERT_EQ(table->RowCount(), 2);
  EXPECT_EQ((*table->rows)[0]->FileFullName(), folder.Path("0F8FAD5B-D9CB-469F-A165-70867728950E"));
  EXPECT_EQ((*table->rows)[1]->FileBaseName(), u"2024-01-02 03:04:05");
  DestroyTableFiles(table);
  delete table;
}

// ---- File times and sizes ----

TEST_F(FileTree, FileTimesAreLocalAndEvenInTheTwoSecondForm) {
  SetModificationTime(root.Native("a.txt"), LocalUnixSeconds(2021, 6, 15, 10, 20, 31));
  EXPECT_EQ(GetFileMoment(root.Path("a.txt")), Moment(2021, 6, 15, 10, 20, 30));
  SetModificationTime(root.Native("B.TXT"), LocalUnixSeconds(2021, 6, 15, 10, 20, 44));
  EXPECT_EQ(GetFileMoment(root.Path("B.TXT")), Moment(2021, 6, 15, 10, 20, 44));
  // Years the two-second form cannot hold give the empty moment.
  SetModificationTime(root.Native("noext"), LocalUnixSeconds(1975, 3, 1, 12, 0, 0));
  EXPECT_EQ(GetFileMoment(root.Path("noext")), EmptyMoment);
  EXPECT_EQ(FileTimeToMoment(LocalUnixSeconds(2108, 1, 1, 12, 0, 0)), EmptyMoment);
  EXPECT_EQ(FileTimeToMoment(LocalUnixSeconds(1980, 1, 1, 0, 0, 1)), Moment(1980, 1, 1, 0, 0, 0));
  // The table takes the same moment.
  TableFiles* table = NewTableFiles(root.Path(), u"a.txt", false);
  ASSERT_EQ(table->RowCount(), 1);
  EXPECT_EQ((*table->rows)[0]->FileModificationTime(), Moment(2021, 6, 15, 10, 20, 30));
  DestroyTableFiles(table);
  delete table;
  // No file, a folder, the empty path: the empty moment; a link reads its target.
  EXPECT_EQ(GetFileMoment(root.Path("missing")), EmptyMoment);
  EXPECT_EQ(GetFileMoment(root.Path("sub")), EmptyMoment);
  EXPECT_EQ(GetFileMoment(u""), EmptyMoment);
  EXPECT_EQ(GetFileMoment(root.Path("link-out")), GetFileMoment(outside.Path("keep.txt")));
}

TEST_F(FileTree, SizesAndExistence) {
  EXPECT_EQ(FileSizeOf(root.Path("B.TXT")), 5);
  EXPECT_EQ(FileSizeOf(root.Path("noext")), 0);
  EXPECT_EQ(FileSizeOf(root.Path("sub")), 0);
  EXPECT_EQ(FileSizeOf(root.Path("missing")), 0);
  EXPECT_EQ(FileSizeOf(root.Path("link-out")), 4);
  EXPECT_TRUE(FileExists(root.Path("a.txt")));
  EXPECT_FALSE(FileExists(root.Path("sub")));
  EXPECT_TRUE(DirectoryExists(root.Path("sub")));
  EXPECT_FALSE(DirectoryExists(root.Path("a.txt")));

  File file;
  InitFileValue(&file, root.Path("B.TXT"));
  EXPECT_EQ(file.Size(), 5);
  EXPECT_EQ(file.ModificationTime(), GetFileMoment(root.Path("B.TXT")));
  EXPECT_EQ(file.IsDirectory(), 0);
  EXPECT_EQ(file.IsFile(), 1);
}

// ---- Folders, copies, renames ----

TEST_F(FileTree, EnsureDirectoryMakesParents) {
  EXPECT_TRUE(EnsureDirectory(root.Path("n1/n2/n3")));
  EXPECT_TRUE(DirectoryExists(root.Path("n1/n2/n3")));
  EXPECT_TRUE(EnsureDirectory(root.Path("n1")));
  EXPECT_FALSE(EnsureDirectory(root.Path("a.txt/below")));  // a file stands in the way
  EXPECT_FALSE(EnsureDirectory(root.Path("a.txt")));
  try {
    EnsureDirectory(u"");
    ADD_FAILURE() << "the empty folder text must raise";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), u"Unable to create directory");
  }
}

TEST_F(FileTree, CopyAndRename) {
  EXPECT_TRUE(CopyFileTo(root.Path("B.TXT"), root.Path("copy.txt")));
  EXPECT_EQ(root.Read("copy.txt"), "12345");
  EXPECT_TRUE(CopyFileTo(root.Path("a.txt"), root.Path("copy.txt")));  // replaces
  EXPECT_EQ(root.Read("copy.txt"), "abc");
  EXPECT_FALSE(CopyFileTo(root.Path("missing"), root.Path("copy2.txt")));
  EXPECT_FALSE(CopyFileTo(root.Path("a.txt"), root.Path("nofolder/copy.txt")));

  EXPECT_FALSE(RenameFileTo(root.Path("a.txt"), root.Path("B.TXT")));  // the target exists
  EXPECT_EQ(root.Read("a.txt"), "abc");
  EXPECT_EQ(root.Read("B.TXT"), "12345");
  EXPECT_TRUE(RenameFileTo(root.Path("a.txt"), root.Path("sub/moved.txt")));
  EXPECT_FALSE(root.Exists("a.txt"));
  EXPECT_EQ(root.Read("sub/moved.txt"), "abc");
  EXPECT_FALSE(RenameFileTo2(root.Path("a.txt"), root.Path("again.txt")));  // gone now
  EXPECT_TRUE(RenameFileTo2(root.Path("sub/moved.txt"), root.Path("back.txt")));
}

// A link planted at the copy's target, naming a file outside or nothing, is replaced by the copy
// and never written through; the copy takes the source's permissions and leaves nothing beside.
TEST_F(FileTree, CopyReplacesALinkAtItsTargetAndNeverWritesThroughIt) {
  ASSERT_EQ(chmod(root.Native("B.TXT").c_str(), 0640), 0);
  const struct {
    const char* link;
    std::string target;
  } cases[] = {{"live", outside.Native("keep.txt")}, {"dangling", outside.Native("made-by-copy.txt")}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.link);
    ASSERT_EQ(symlink(c.target.c_str(), root.Native("planted.txt").c_str()), 0);
    AStr error;
    EXPECT_TRUE(CopyFileTo(root.Path("B.TXT"), root.Path("planted.txt"), error)) << AStrToUtf8(error);
    struct stat info {};
    ASSERT_EQ(lstat(root.Native("planted.txt").c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(root.Read("planted.txt"), "12345");
    EXPECT_FALSE(outside.Exists("made-by-copy.txt"));
    ExpectOutsideIntact();
    ASSERT_EQ(unlink(root.Native("planted.txt").c_str()), 0);
  }
  StringList list;
  EXPECT_EQ(ListFolderFiles(root.Path(), list), 7);  // no temporary file left
}

// A copy into a folder with no space left fails with the file system's reason and leaves the old
// target and no file beside it. The full disk is the writer's own descriptor put onto /dev/full.
TEST_F(FileTree, ACopyIntoAFullFolderSaysWhyAndKeepsTheOldTarget) {
  const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
  if (full < 0) GTEST_SKIP() << "no /dev/full";
  root.Write("copy.txt", "old copy");
  SetBeneathOpenObserver([&](int fd, const AStr& folder, AStrView) {
    if (folder == root.Path()) dup2(full, fd);
  });
  AStr error;
  const bool copied = CopyFileTo(root.Path("B.TXT"), root.Path("copy.txt"), error);
  SetBeneathOpenObserver(nullptr);
  close(full);
  EXPECT_FALSE(copied);
  EXPECT_EQ(AStrToUtf8(error), "Cannot write file \"" + root.Native("copy.txt") + "\". No space left on device");
  EXPECT_EQ(root.Read("copy.txt"), "old copy");
  StringList list;
  EXPECT_EQ(ListFolderFiles(root.Path(), list), 8);
}

// ---- Wiping and deleting ----

TEST_F(FileTree, WipeKeepsLengthAndNeverFollowsLinks) {
  const std::string big(1048576 + 4096, 'z');  // two blocks, the second short
  root.Write("big.bin", big);
  EXPECT_EQ(WipeFileContents(root.Path("big.bin")), static_cast<int64_t>(big.size()));
  EXPECT_EQ(root.Read("big.bin"), std::string(big.size(), '\0'));
  EXPECT_EQ(WipeFileContents(root.Path("noext")), 0);
  EXPECT_EQ(WipeFileContents(root.Path("missing")), 0);
  EXPECT_EQ(WipeFileContents(root.Path("link-out")), 0);
  EXPECT_EQ(WipeFileContents(root.Path("sub")), 0);
  ExpectOutsideIntact();
}

// A file of the cleared folder that has another link outside it (ln, a backup tool that links
// files) is unlinked without wiping: the other name keeps its bytes and its read-only mode. A file
// of one link is still wiped before it goes (seen through a descriptor held open on it).
TEST_F(FileTree, ClearingNeverChangesAFileLinkedFromOutside) {
  const std::string held = "held bytes";
  const struct {
    const char* clearing;
    std::function<int64_t()> clear;
    bool linkGoes;  // the clearing removes the name inside
  } cases[] = {
      {"the folder's files, wiped", [&] { return DeletePath(root.Path("sub"), u"*.*", true); }, true},
      {"the whole folder, wiped", [&] { return DeletePath(root.Path("sub"), u"", true); }, true},
      {"the folder's contents, wiped", [&] { return DeleteFolderContents(root.Path("sub"), u"", true); }, true},
      {"the file, wiped", [&] { return DeletePath(root.Path("sub/deep/hard.txt"), u"", true); }, true},
      {"the file's wipe alone", [&] { return WipeFileContents(root.Path("sub/deep/hard.txt")); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.clearing);
    outside.Write("held.txt", held);
    ASSERT_EQ(chmod(outside.Native("held.txt").c_str(), 0444), 0);
    root.Write("sub/deep/solo.txt", "solo bytes");
    ASSERT_EQ(link(outside.Native("held.txt").c_str(), root.Native("sub/deep/hard.txt").c_str()), 0);
    const int solo = open(root.Native("sub/deep/solo.txt").c_str(), O_RDONLY);
    ASSERT_GE(solo, 0);
    c.clear();
    EXPECT_EQ(outside.Read("held.txt"), held);
    struct stat info {};
    ASSERT_EQ(stat(outside.Native("held.txt").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0444u);
    EXPECT_EQ(root.Exists("sub/deep/hard.txt"), !c.linkGoes);
    if (c.linkGoes && std::string(c.clearing) != "the file, wiped") {
      char bytes[10] = {};
      ASSERT_EQ(pread(solo, bytes, sizeof bytes, 0), 10);
      EXPECT_EQ(std::string(bytes, 10), std::string(10, '\0'));  // wiped, then unlinked
    }
    close(solo);
    std::filesystem::remove_all(root.Native("sub"));
    std::filesystem::remove(outside.Native("held.txt"));
  }
  ExpectOutsideIntact();
}

// A clearing goes past what it cannot clear now and names it, as rows of what a user's folder may
// hold besides plain files. Each row's folder also holds a plain file, which is always wiped and
// removed; nothing outside the folder changes, and nothing raises.
TEST_F(FileTree, AClearingGoesPastWhatItCannotClearAndNamesIt) {
  struct Row {
    const char* what;
    // Lays the row's entries into the folder "c" (beside "c/plain.txt") and may hand back an
    // act to run when the clearing opens an entry (the entry's name).
    std::function<std::function<void(const AStr& name)>()> lay;
    const char* stays;   // the name below "c" that stays ("" none)
    const char* reason;  // the start of its reason
    std::function<void()> check;  // after the clearing
  };
  std::unique_ptr<BusyProgram> busy;
  std::unique_ptr<AtomicFileWriter> writer;
  int held = -1;
  const std::string download(3 * 1048576 + 5, 'd');
  const Row rows[] = {
      {"a program started from it still runs",
       [&] {
         busy = std::make_unique<BusyProgram>(root.Native("c/tool"));
         EXPECT_TRUE(busy->running());
         return std::function<void(const AStr&)>();
       },
       "tool", "Text file busy",
       [&] { EXPECT_EQ(root.Read("c/tool"), TempFolder::ReadNative("/bin/sleep")) << "not wiped either"; }},
      {"another file vanished between the listing and its wipe",
       [&] {
         root.Write("c/b-vanishing.txt", "v");
         return std::function<void(const AStr&)>([&](const AStr& name) {
           if (name == u"a-first.txt") std::filesystem::remove(root.Native("c/b-vanishing.txt"));
         });
       },
       "", "", nullptr},
      {"the file vanished while it was wiped",
       [&] {
         return std::function<void(const AStr&)>([&](const AStr& name) {
           if (name == u"a-first.txt") std::filesystem::remove(root.Native("c/a-first.txt"));
         });
       },
       "", "", nullptr},
      {"a folder it cannot enter",
       [&] {
         root.Write("c/locked/inside.txt", "inside");
         chmod(root.Native("c/locked").c_str(), 0);
         return std::function<void(const AStr&)>();
       },
       "locked", "Permission denied",
       [&] {
         chmod(root.Native("c/locked").c_str(), 0700);
         EXPECT_EQ(root.Read("c/locked/inside.txt"), "inside");
       }},
      {"another writer is writing it",
       [&] {
         writer = std::make_unique<AtomicFileWriter>(root.Path("c/download.bin"));
         writer->Append(download.substr(0, 1048576));
         return std::function<void(const AStr&)>();
       },
       ".download.bin.tmp.", "Another program is writing the file",
       [&] {
         writer->Append(download.substr(1048576));
         writer->Commit();
         writer.reset();
         EXPECT_EQ(root.Read("c/download.bin"), download) << "the file reported written holds its bytes";
       }},
      {"a read-only file",
       [&] {
         root.Write("c/ro.txt", "read-only bytes");
         chmod(root.Native("c/ro.txt").c_str(), 0444);
         held = open(root.Native("c/ro.txt").c_str(), O_RDONLY);
         return std::function<void(const AStr&)>();
       },
       "", "",
       [&] {
         char bytes[15] = {};
         EXPECT_EQ(pread(held, bytes, sizeof bytes, 0), 15);
         EXPECT_EQ(std::string(bytes, 15), std::string(15, '\0')) << "made writable, wiped, then removed";
         close(held);
         EXPECT_FALSE(root.Exists("c/ro.txt"));
       }},
      {"a read-only file swapped for a link to an outside read-only file once opened",
       [&] {
         root.Write("c/ro.txt", "read-only bytes");
         chmod(root.Native("c/ro.txt").c_str(), 0444);
         outside.Write("ro-outside.txt", "outside bytes");
         chmod(outside.Native("ro-outside.txt").c_str(), 0444);
         return std::function<void(const AStr&)>([&](const AStr& name) {
           if (name != u"ro.txt") return;
           std::filesystem::rename(root.Native("c/ro.txt"), root.Native("ro-moved.txt"));
           std::filesystem::create_symlink(outside.Native("ro-outside.txt"), root.Native("c/ro.txt"));
         });
       },
       "", "",
       [&] {
         struct stat info {};
         ASSERT_EQ(stat(outside.Native("ro-outside.txt").c_str(), &info), 0);
         EXPECT_EQ(info.st_mode & 07777, 0444u) << "the outside file's mode stays";
         EXPECT_EQ(outside.Read("ro-outside.txt"), "outside bytes");
         EXPECT_EQ(root.Read("ro-moved.txt"), "read-only bytes") << "moved out of the folder before its wipe";
         std::filesystem::remove(root.Native("ro-moved.txt"));
         std::filesystem::remove(outside.Native("ro-outside.txt"));
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    root.Write("c/a-first.txt", "first");
    root.Write("c/plain.txt", "plain bytes");
    const int plain = open(root.Native("c/plain.txt").c_str(), O_RDONLY);
    ASSERT_GE(plain, 0);
    const std::function<void(const AStr&)> onOpen = row.lay();
    if (onOpen) SetBeneathOpenObserver([&](int, const AStr&, AStrView name) { onOpen(AStr(name)); });
    LeftEntries left;
    {
      const OwnerPermissionsOnly asOwner;
      EXPECT_NO_THROW(DeletePath(root.Path("c"), u"*.*", true, &left));
    }
    SetBeneathOpenObserver(nullptr);
    char bytes[11] = {};
    EXPECT_EQ(pread(plain, bytes, sizeof bytes, 0), 11);
    EXPECT_EQ(std::string(bytes, 11), std::string(11, '\0')) << "the plain file was wiped";
    close(plain);
    EXPECT_FALSE(root.Exists("c/plain.txt"));
    EXPECT_FALSE(root.Exists("c/a-first.txt"));
    if (*row.stays == '\0') {
      EXPECT_TRUE(left.empty()) << AStrToUtf8(left.empty() ? AStr() : left[0].path + u" " + left[0].reason);
    } else {
      ASSERT_EQ(left.size(), 1u);
      EXPECT_EQ(AStrToUtf8(left[0].path).rfind(root.Native("c/") + row.stays, 0), 0u) << AStrToUtf8(left[0].path);
      EXPECT_EQ(AStrToUtf8(left[0].reason).rfind(row.reason, 0), 0u) << AStrToUtf8(left[0].reason);
    }
    if (row.check) row.check();
    busy.reset();
    std::filesystem::remove_all(root.Native("c"));
  }
  ExpectOutsideIntact();
}

TEST_F(FileTree, DeleteFileIfExistsReportsEachOutcome) {
  EXPECT_EQ(DeleteFileIfExists(root.Path("a.txt")), 1);
  EXPECT_FALSE(root.Exists("a.txt"));
  EXPECT_EQ(DeleteFileIfExists(root.Path("a.txt")), 0);
  EXPECT_EQ(DeleteFileIfExists(root.Path("sub")), 0);
  EXPECT_TRUE(root.Exists("sub"));
  EXPECT_EQ(DeleteFileIfExists(root.Path("link-out")), 1);  // the link, not its target
  EXPECT_FALSE(root.Exists("link-out"));
  ExpectOutsideIntact();
  // A file the system refuses to delete (even to its superuser) is a failure, not a success.
  struct stat info {};
  if (lstat("/proc/self/status", &info) == 0 && S_ISREG(info.st_mode)) {
    EXPECT_EQ(DeleteFileIfExists(u"/proc/self/status"), -1);
  }
}

TEST_F(FileTree, DeletePathWithMaskRemovesMatchingFilesOnly) {
  // lnk.txt is a link that matches: it goes, its target stays.
  EXPECT_EQ(DeletePath(root.Path(), u"*.TXT", false), 5);
  for (const char* gone : {"a.txt", "B.TXT", "lnk.txt", "sub/deep/d.txt", "v1.2/e.TXT"}) {
    EXPECT_FALSE(root.Exists(gone)) << gone;
  }
  for (const char* kept : {".hidden", "noext", "link-out", "linkdir-out", "sub/c.log", "sub/deep", "v1.2"}) {
    EXPECT_TRUE(root.Exists(kept)) << kept;
  }
  ExpectOutsideIntact();
}

TEST_F(FileTree, DeletePathWithStarEmptiesTheFolderAndKeepsIt) {
  EXPECT_EQ(DeletePath(root.Path(), u"*", false), 13);  // 10 files and links, 3 folders
  StringList list;
  EXPECT_EQ(ListFolderFiles(root.Path(), list) + ListSubfolders(root.Path(), list), 0);
  EXPECT_TRUE(DirectoryExists(root.Path()));
  ExpectOutsideIntact();
}

TEST_F(FileTree, DeletePathWithEmptyMaskRemovesTheTreeButNothingOutside) {
  EXPECT_EQ(DeletePath(root.Path() + u"/", u"", true), 14);
  EXPECT_FALSE(root.Exists(""));
  ExpectOutsideIntact();  // wiping did not reach through the links either
}

TEST_F(FileTree, DeletePathDecidesFolderOrFileByTheFileSystem) {
  // A folder whose name holds a dot is a folder.
  EXPECT_EQ(DeletePath(root.Path("v1.2"), u"", false), 2);
  EXPECT_FALSE(root.Exists("v1.2"));
  // A link to a folder is removed as a link, with or without a mask.
  EXPECT_EQ(DeletePath(root.Path("linkdir-out"), u"*", false), 1);
  EXPECT_FALSE(root.Exists("linkdir-out"));
  EXPECT_EQ(DeleteFolderContents(root.Path("link-out"), u"", false), 0);
  ExpectOutsideIntact();
  // A file; a missing path; the empty path.
  EXPECT_EQ(DeletePath(root.Path("a.txt"), u"", true), 1);
  EXPECT_FALSE(root.Exists("a.txt"));
  EXPECT_EQ(DeletePath(root.Path("a.txt"), u"", false), 0);
  EXPECT_EQ(DeletePath(u"", u"", false), 0);
  EXPECT_EQ(DeleteFolderContents(root.Path("missing"), u"", false), 0);
}

TEST_F(FileTree, DeletePathQuietly) {
  EXPECT_TRUE(DeletePathQuietly(root.Path("sub")));
  EXPECT_FALSE(root.Exists("sub"));
  EXPECT_TRUE(DeletePathQuietly(root.Path("missing")));
  ExpectOutsideIntact();
}

// ---- Whole-file writes and value files ----

TEST_F(FileTree, AtomicWriteReplacesWholeFileAndLeavesNoTemporary) {
  ASSERT_EQ(chmod(root.Native("a.txt").c_str(), 0640), 0);
  WriteFileAtomically(root.Path("a.txt"), "new content");
  EXPECT_EQ(root.Read("a.txt"), "new content");
  struct stat info {};
  ASSERT_EQ(stat(root.Native("a.txt").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  // A link at the name is replaced by the new file: the file it named stays as it was.
  WriteFileAtomically(root.Path("link-out"), "via link");
  EXPECT_EQ(outside.Read("keep.txt"), "keep");
  EXPECT_EQ(root.Read("link-out"), "via link");
  ASSERT_EQ(lstat(root.Native("link-out").c_str(), &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode));
  StringList list;
  ListFolderFiles(root.Path(), list);
  EXPECT_EQ(list.size(), 7u);
  EXPECT_THROW(WriteFileAtomically(root.Path("nofolder/x.txt"), "x"), Exception);
}

TEST_F(FileTree, ValueFileRecords) {
  EXPECT_FALSE(SaveValueToFile(5, root.Path("state.bin")));
  EXPECT_FALSE(root.Exists("state.bin"));
  EXPECT_EQ(LoadValueFromFile(root.Path("a.txt")), nullptr);

  Array* array = NewArray();
  const Type64 text = StrToType64(u"abc");
  const Type64 uuid = StrToType64(u"0f8fad5b-d9cb-469f-a165-70867728950e");
  ASSERT_TRUE(IsUuidValue(uuid));
  for (Type64 value : {text, Type64(5), text, uuid, Type64(-7)}) array->values.Add(value);
  // Array record 16 + 5*8, one string record 16 + 2*3, one UUID record 32, end record 16, size 8.
  const int64_t expected = 56 + 22 + 32 + 16 + 8;
  EXPECT_EQ(WriteValueFile(array, root.Path("values.bin")), expected);
  const std::string bytes = root.Read("values.bin");
  ASSERT_EQ(static_cast<int64_t>(bytes.size()), expected);
  auto word = [&](size_t at) {
    uint64_t w = 0;
    for (int k = 7; k >= 0; --k) w = (w << 8) | static_cast<unsigned char>(bytes[at + k]);
    return static_cast<int64_t>(w);
  };
  EXPECT_EQ(word(0), 56);
  EXPECT_EQ(word(8), ObjectValueOf(array));
  EXPECT_EQ(word(16), text);
  EXPECT_EQ(word(56), 22);
  EXPECT_EQ(word(64), text);
  EXPECT_EQ(bytes.substr(72, 6), std::string("a\0b\0c\0", 6));
  EXPECT_EQ(word(78), 32);
  EXPECT_EQ(word(86), uuid);
  EXPECT_EQ(word(110), 24);
  EXPECT_EQ(word(118), 0);
  EXPECT_EQ(word(126), expected);
  FreeArray(array);
}
