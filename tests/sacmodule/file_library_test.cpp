// The file services of a file-library directory over a small tree read from a temporary folder:
// paths of rows, file texts (pieces, sections, escaping, reloads), saving, renaming a folder,
// making folders and text files, refused names, and the selection of folder-table rows.
#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analyser/analyser_test_helpers.h"
#include "analyser/external_modules.h"
#include "numbered_lines.h"
#include "runtime/builtins_dates.h"
#include "runtime/file_system.h"
#include "runtime/objects.h"
#include "runtime/paths.h"
#include "runtime/value_map.h"
#include "sacmodule/file_library.h"
#include "support/temp_folder.h"

using namespace kovra;
using namespace kovra::testing;

namespace {

// Line ends of a text shown as "|", so that CR LF and LF can be told apart in messages.
AStr Shown(AStr text) {
  // CR LF pairs are replaced first. If the LF pass ran before this one, it would take the LF out
  // of each pair and leave a lone CR. So "a\r\nb\n" becomes "a|b/".
  for (size_t at = text.find(u"\r\n"); at != AStr::npos; at = text.find(u"\r\n", at)) text.replace(at, 2, u"|");
  for (size_t at = text.find(u'\n'); at != AStr::npos; at = text.find(u'\n', at)) text.replace(at, 1, u"/");
  return text;
}

// Sets a file's modification time to the given seconds since 1970.
void SetFileTime(const std::string& native, int64_t seconds) {
  // The first entry is the access time and the second the modification time; both get the same
  // value.
  const timespec times[2] = {{seconds, 0}, {seconds, 0}};
  // A failed ASSERT leaves only this helper, so the calling test would go on with the file's old
  // time.
  ASSERT_EQ(utimensat(AT_FDCWD, native.c_str(), times, 0), 0);
}

// Has lines before any section, a section literally named "Header", and a value with markup
// characters, so one file covers header rebuilding and HTML escaping.
constexpr char kIniText[] = "; before\r\n[Main]\r\nkey=1\r\n[Header]\r\nname=<b>&\r\n";

// A directory laid out in a temporary folder and read as the reader reads a file library:
//   1 top.txt   2 notes.ini   3 dir a   4 a/inner.txt   5 dir a/b   6 a/b/deep.txt   7 long.txt
//   8 <b>&.txt  9 song.mp3
class FileLibrary : public ::testing::Test {
 protected:
  // The files must be on disk before Read(), which builds the tree from them. Tests that change
  // the disk later work against a tree that still shows this state.
  void SetUp() override {
    folder.Write("lib/top.txt", "top line\r\n");
    folder.Write("lib/notes.ini", kIniText);
    folder.Write("lib/a/inner.txt", "inner\r\n");
    folder.Write("lib/a/b/deep.txt", "deep\r\n");
    // One line more than the 300 that a piece holds, so the text splits into 300 lines and 1 line.
    folder.Write("lib/long.txt", NumberedLines(301));
    folder.Write("lib/<b>&.txt", "x < y && z > w\r\n");
    // "mp3" is not among the extensions that Read() registers, so this is the one file here that
    // is not listed as a text file.
    folder.Write("lib/song.mp3", std::string(10, 'x'));
    Read();
  }

  // Reads the directory afresh.
  void Read() {
    analyser = FreshAnalyser();
    analyser->CatalogExternalFiles = folder.Path("lib");
    // The folder and the text extensions are set before loading because loading already cuts the
    // texts into pieces: "long" has its two child rows before any test asks for its text.
    for (AStrView extension : {u"txt", u"ini"}) analyser->TextFileExtensions->AddS(extension);
    LoadExternalFiles(*analyser);
    node = analyser->TableConfiguration->FindRowByS(u"ExternalFile", names::Name);
    // Returns from Read() only. As Read() is the last step of SetUp(), GoogleTest then skips the
    // test body, so no test runs with a null node or tree.
    ASSERT_NE(node, nullptr);
    tree = FileTreeOf(node);
    ASSERT_NE(tree, nullptr);
  }
  // The row whose Description is the name.
  ValueTreeRow* Row(AStrView description) const {
    // Files and folders of every depth lie side by side in this one list; nesting is expressed by
    // Id and IdParent. The child rows of a file row are the pieces of its text. The first match
    // wins, so descriptions in the test tree must be unique.
    for (ValueTreeRow* row : *tree->rows) {
      if (analyser->GetFromPropertyStructureString(row, u"Description") == description) return row;
    }
    // A non-fatal failure: the test carries on with the null row, which the path functions take as
    // the directory itself.
    ADD_FAILURE() << "no row " << AStrToUtf8(description);
    return nullptr;
  }
  AStr Extension(const ValueTreeRow* row) const { return analyser->GetFromPropertyStructureString(row, u"Extension"); }
  // The extension is handed over separately because the path function does not look it up in the
  // row. For a folder it is empty and nothing is appended.
  AStr PathOf(AStrView description) {
    ValueTreeRow* row = Row(description);
    return GetExternalFilePath(*analyser, node, row, u"", Extension(row));
  }
  // Part 0 asks for the whole text, 1 and up for a single piece. The path is computed anew on each
  // call, so it follows renamed folders.
  AStr Text(AStrView description, bool html = false, int64_t part = 0) {
    ValueTreeRow* row = Row(description);
    return GetFileText(*analyser, row, PathOf(description), html, part);
  }
  // Each row as "Id IdParent Description[.Extension][/]" (a folder ends with "/").
  std::vector<AStr> Rows() const {
    std::vector<AStr> lines;
    for (const ValueTreeRow* row : *tree->rows) {
      // For example "1 0 top.txt" for a file in the root, and "5 3 b/" for folder b, whose parent
      // a has Id 3.
      AStr line = IntToAStr(row->GetL(names::Id)) + u" " + IntToAStr(row->GetL(names::IdParent)) + u" " +
                  analyser->GetFromPropertyStructureString(row, u"Description");
      if (!Extension(row).empty()) line += u"." + Extension(row);
      if (row->GetL(names::IsDirectory) == 1) line += u"/";
      lines.push_back(line);
    }
    return lines;
  }
  // The names below a folder of the temporary folder, as the file system lists them.
  std::vector<AStr> DiskNames(const std::string& relative) const {
    // Lists one level only. Tests compare a listing taken before an operation with one taken after
    // it, which reveals stray, lost or renamed entries.
    std::vector<FolderEntry> entries;
    ReadFolderEntries(folder.Path(relative), entries);
    std::vector<AStr> names;
    for (const FolderEntry& entry : entries) names.push_back(entry.name + (entry.isDirectory ? u"/" : u""));
    return names;
  }

  // Declared first and so destroyed last: the analyser is gone before the folder it read from is
  // removed.
  TempFolder folder;
  std::unique_ptr<ClassRMT> analyser;
  // Borrowed pointers into the analyser's configuration, set by Read() and not freed by the
  // fixture.
  ValueTreeRow* node = nullptr;
  ValueTreeRow* tree = nullptr;
};

}  // namespace

// ---- Paths ----

TEST_F(FileLibrary, PathsOfRowsJoinTheFolderChainWithSlashes) {
  // The expected path is the root, then the Descriptions of the parents from the outside in, then
  // the name. For "deep" the walk goes from IdParent 5 (b) to 3 (a) to 0, the root, which gives
  // a/b.
  const AStr root = folder.Path("lib");
  const ValueTreeRow* deep = Row(u"deep");
  const ValueTreeRow* b = Row(u"b");
  struct Case {
    const ValueTreeRow* row;
    AStr name;
    AStr extension;
    AStr path;
  };
  const std::vector<Case> cases = {
      {nullptr, u"", u"", root},
      {Row(u"top"), u"", u"txt", root + u"/top.txt"},
      {deep, u"", u"txt", root + u"/a/b/deep.txt"},
      {deep, u"", u"", root + u"/a/b/deep"},             // the extension is never taken from the row
      {deep, u"other", u"md", root + u"/a/b/other.md"},  // a given name replaces the Description
      {b, u"", u"", root + u"/a/b"},
      {Row(u"a"), u"renamed", u"", root + u"/renamed"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GetExternalFilePath(*analyser, node, c.row, c.name, c.extension), c.path) << AStrToUtf8(c.path);
  }
  // The function takes an Id, not a row, and the result includes the folder with that Id, relative
  // to the root. Both 0, the root, and an Id that no row has give the empty text.
  EXPECT_EQ(GetParentFolderPath(*analyser, tree, deep->GetL(names::IdParent)), u"a/b");
  EXPECT_EQ(GetParentFolderPath(*analyser, tree, Row(u"a")->GetL(names::Id)), u"a");
  EXPECT_EQ(GetParentFolderPath(*analyser, tree, 0), u"");
  EXPECT_EQ(GetParentFolderPath(*analyser, tree, 999), u"");
}

TEST_F(FileLibrary, PathToFileOverridesTheComputedPathAndARelativeCatalogueIsExpanded) {
  ValueTreeRow* top = Row(u"top");
  // The property replaces root, folder chain and extension together: the "txt" passed below is not
  // appended a second time.
  analyser->SetPropertyText(top, u"PathToFile", u"/elsewhere/file.txt");
  EXPECT_EQ(GetExternalFilePath(*analyser, node, top, u"", u"txt"), u"/elsewhere/file.txt");

  // The node's own Catalogue decides the root here. Its backslash becomes a slash, and the program
  // folder is put in front because the path is relative.
  node->SetSByName(u"Catalogue", u"library\\books");
  EXPECT_EQ(GetExternalFilePath(*analyser, node, nullptr, u"", u""), ProgramFolder() + u"library/books");
  EXPECT_EQ(GetExternalFilePath(*analyser, node, Row(u"inner"), u"", u"txt"),
            ProgramFolder() + u"library/books/a/inner.txt");
  // The root is the folder the reader lists: items put aside with "//" are not it.
  node->SetSByName(u"Catalogue", u"//old/place,/srv/lib,/srv/other");
  // The list is separated by commas. The first item not put aside is /srv/lib, so /srv/other has
  // no effect.
  EXPECT_EQ(GetExternalFilePath(*analyser, node, Row(u"inner"), u"", u"txt"), u"/srv/lib/a/inner.txt");
}

TEST_F(FileLibrary, ABrokenParentChainEndsTheWalk) {
  ValueTreeRow* a = Row(u"a");
  // Following IdParent would now go round between a and b for good, so the walk has to stop by
  // itself. The checks ask only that it returns, with the file name at the end and a folder path
  // that is not empty; how much of the loop appears in the path is left open.
  a->SetL(names::IdParent, Row(u"b")->GetL(names::Id));  // a <-> b loop
  const AStr path = GetExternalFilePath(*analyser, node, Row(u"deep"), u"", u"txt");
  EXPECT_TRUE(path.ends_with(u"/deep.txt"));
  EXPECT_FALSE(GetParentFolderPath(*analyser, tree, a->GetL(names::Id)).empty());
}

// ---- Texts ----

TEST_F(FileLibrary, A301LineTextIsGivenWholeOrByPieces) {
  EXPECT_EQ(Row(u"long")->RowCount(), 2);
  const AStr all = Text(u"long");
  EXPECT_EQ(AStrToUtf8(all), NumberedLines(301));
  // The first piece is exactly the first 300 lines and the second holds the one left over. A
  // number past the last piece gives an empty text, not an error.
  EXPECT_EQ(AStrToUtf8(Text(u"long", false, 1)), NumberedLines(300));
  EXPECT_EQ(Text(u"long", false, 2), u"line 301\r\n");
  EXPECT_EQ(Text(u"long", false, 3), u"");
}

TEST_F(FileLibrary, SectionsGetTheirHeaderLinesBackAndTheLinesBeforeTheFirstHeaderDoNot) {
  // A section literally named "Header" keeps its header line; the lines before the first header
  // (also named "Header") get none.
  EXPECT_EQ(Shown(Text(u"notes")), u"; before|[Main]/key=1|[Header]/name=<b>&|");
  // Only the file's own characters are escaped. The bold tags around a section name are added as
  // markup and must come through unescaped.
  EXPECT_EQ(Shown(Text(u"notes", true)), u"; before|[<b>Main</b>]/key=1|[<b>Header</b>]/name=&lt;b&gt;&amp;|");
  // The lines before [Main] are piece 1, so [Main] is piece 2. A piece asked for alone comes
  // without its header line; that is put back only when the whole text is joined.
  EXPECT_EQ(Shown(Text(u"notes", false, 2)), u"key=1|");
}

TEST_F(FileLibrary, HtmlEscapesTheFilesOwnText) {
  EXPECT_EQ(Text(u"<b>&", true), u"x &lt; y &amp;&amp; z &gt; w\r\n");
  EXPECT_EQ(Text(u"<b>&", false), u"x < y && z > w\r\n");
  // Escaping applies to a single piece just as it does to the whole text.
  EXPECT_EQ(Text(u"<b>&", true, 1), u"x &lt; y &amp;&amp; z &gt; w\r\n");
}

TEST_F(FileLibrary, AChangedFileIsReadAgainAndAnEmptiedOneShowsNoOldText) {
  ValueTreeRow* top = Row(u"top");
  folder.Write("lib/top.txt", "new first\r\nnew second\r\n");
  // The time is set by hand so that it surely differs from the one stored at loading; two quick
  // writes could otherwise fall within one tick of the file system's clock.
  SetFileTime(folder.Native("lib/top.txt"), 1700000000);
  EXPECT_EQ(Text(u"top"), u"new first\r\nnew second\r\n");
  // 9 + 2 bytes for the first line and 10 + 2 for the second. Reading the text also brings the
  // row's stored size and moment up to date.
  EXPECT_EQ(top->GetL(names::Length), 23);
  EXPECT_EQ(top->GetL(names::MomentChange), GetFileMoment(folder.Path("lib/top.txt")));

  folder.Write("lib/top.txt", "");
  SetFileTime(folder.Native("lib/top.txt"), 1700000100);
  // An empty file has no pieces at all, so the old child rows must be removed even though no new
  // ones replace them.
  EXPECT_EQ(Text(u"top"), u"");
  EXPECT_EQ(top->RowCount(), 0);
  EXPECT_EQ(top->GetL(names::Length), 0);
}

TEST_F(FileLibrary, AMissingFileKeepsTheTextLastRead) {
  std::remove(folder.Native("lib/top.txt").c_str());
  // With nothing on disk to reload from, the answer comes from the pieces still held by the row.
  EXPECT_EQ(Text(u"top"), u"top line\r\n");
}

// ---- Saving ----

TEST_F(FileLibrary, SavingWritesUtf8WithCrLfAndReloads) {
  ValueTreeRow* top = Row(u"top");
  const AStr path = PathOf(u"top");
  const std::vector<AStr> before = DiskNames("lib");
  // The input mixes LF, CR and CR LF on purpose: each counts as one line end and is written as CR
  // LF, so CR LF must not turn into two.
  EXPECT_EQ(SaveFileText(*analyser, top, path, u"one\ntwo\rthree\r\nчетыре\n"), u"");
  EXPECT_EQ(folder.Read("lib/top.txt"), "\xEF\xBB\xBFone\r\ntwo\r\nthree\r\n\xD1\x87\xD0\xB5\xD1\x82\xD1\x8B\xD1\x80\xD0\xB5\r\n");
  EXPECT_EQ(GetFileText(*analyser, top, path, false, 0), u"one\r\ntwo\r\nthree\r\nчетыре\r\n");
  // Length counts the bytes on disk, including the three-byte mark at the start: 34 here, though
  // the text read back has fewer characters and no mark.
  EXPECT_EQ(top->GetL(names::Length), FileSizeOf(path));
  EXPECT_EQ(top->GetL(names::MomentChange), GetFileMoment(path));
  // No temporary file is left beside it.
  EXPECT_EQ(DiskNames("lib"), before);
}

TEST_F(FileLibrary, SavingTheEmptyTextLeavesNoOldPieces) {
  ValueTreeRow* top = Row(u"top");
  EXPECT_EQ(SaveFileText(*analyser, top, PathOf(u"top"), u""), u"");
  // The file is not left with zero bytes: the UTF-8 mark is still written, while the row ends up
  // with no pieces.
  EXPECT_EQ(folder.Read("lib/top.txt"), "\xEF\xBB\xBF");
  EXPECT_EQ(top->RowCount(), 0);
  EXPECT_EQ(GetFileText(*analyser, top, PathOf(u"top"), false, 0), u"");
}

TEST_F(FileLibrary, AnIniTextReadForTheEditorAndSavedKeepsItsHeaders) {
  ValueTreeRow* notes = Row(u"notes");
  const AStr path = PathOf(u"notes");
  AStr text = GetFileText(*analyser, notes, path, false, 0);
  // The editor saves back the whole text it was given. The header lines therefore have to be in
  // that text, and the lines before [Main] must not gain one, or each save would alter the file's
  // structure.
  text.replace(text.find(u"key=1"), 5, u"key=2");
  EXPECT_EQ(SaveFileText(*analyser, notes, path, text), u"");
  EXPECT_EQ(folder.Read("lib/notes.ini"), "\xEF\xBB\xBF; before\r\n[Main]\r\nkey=2\r\n[Header]\r\nname=<b>&\r\n");
  EXPECT_EQ(Shown(GetFileText(*analyser, notes, path, false, 0)), u"; before|[Main]/key=2|[Header]/name=<b>&|");
}

TEST_F(FileLibrary, SavingAMissingFileIsRefused) {
  ValueTreeRow* top = Row(u"top");
  const AStr path = PathOf(u"top");
  std::remove(folder.Native("lib/top.txt").c_str());
  // The web user is told the name below the directory; the log keeps the full path.
  EXPECT_EQ(SaveFileText(*analyser, top, path, u"text"), u"File not found - top.txt");
  EXPECT_FALSE(folder.Exists("lib/top.txt"));
  // A refused save touches neither side: the file is not created again and the row keeps its old
  // piece.
  EXPECT_EQ(top->RowCount(), 1);
}

// ---- Renaming a folder ----

TEST_F(FileLibrary, RenamingAFolderMovesItOnDiskAndInTheTree) {
  ValueTreeRow* a = Row(u"a");
  EXPECT_EQ(RenameFilesFolder(*analyser, node, a, u"a", u"Renamed"), u"");
  EXPECT_TRUE(folder.Exists("lib/Renamed/b/deep.txt"));
  EXPECT_FALSE(folder.Exists("lib/a"));
  EXPECT_EQ(analyser->GetFromPropertyStructureString(a, u"Description"), u"Renamed");
  // Only the row of the renamed folder changes. Paths of rows below it follow, because they are
  // built from the Descriptions of their parents on each call.
  EXPECT_EQ(PathOf(u"deep"), folder.Path("lib/Renamed/b/deep.txt"));
  EXPECT_EQ(Text(u"deep"), u"deep\r\n");
}

TEST_F(FileLibrary, RenamingOntoAnythingThatExistsChangesNothing) {
  // Made after the tree was read, so no row stands for it: the refusal has to come from looking at
  // the disk, not at the tree.
  folder.MakeFolder("lib/taken");
  ValueTreeRow* a = Row(u"a");
  EXPECT_EQ(RenameFilesFolder(*analyser, node, a, u"a", u"taken"),
            u"Such a folder already exists - taken");
  // A file of that name is not replaced either.
  EXPECT_EQ(RenameFilesFolder(*analyser, node, a, u"a", u"top.txt"),
            u"Such a folder already exists - top.txt");
  EXPECT_EQ(folder.Read("lib/top.txt"), "top line\r\n");
  // A nested folder cannot be renamed onto its sibling file.
  EXPECT_NE(RenameFilesFolder(*analyser, node, Row(u"b"), u"b", u"inner.txt"), u"");
  EXPECT_TRUE(folder.Exists("lib/a/b/deep.txt"));
  EXPECT_EQ(analyser->GetFromPropertyStructureString(a, u"Description"), u"a");
}

TEST_F(FileLibrary, RefusedNamesLeaveTreeAndDiskUnchanged) {
  // Covers the dot names, separators, a colon, a NUL, the empty name and one made of control
  // characters. The length is given for the NUL case because the literal would otherwise end at
  // "x".
  const std::vector<AStr> refused = {u"..", u".", u"a/b", u"a\\b", u"x:y", AStr(u"x\0y", 3), u"", u"../outside",
                                     u"\n\x13"};
  ValueTreeRow* b = Row(u"b");
  const std::vector<AStr> rowsBefore = Rows();
  const std::vector<AStr> diskBefore = DiskNames("lib");
  const std::vector<AStr> innerBefore = DiskNames("lib/a");
  for (const AStr& name : refused) {
    SCOPED_TRACE(AStrToUtf8(name));
    EXPECT_NE(RenameFilesFolder(*analyser, node, b, u"b", name), u"");
    // Here the refused text is passed as the extension of a new file. It becomes part of the file
    // name, so it has to meet the same demands; an empty extension is refused for a file too.
    EXPECT_NE(CreateNewFolderOrFile(*analyser, node, b, name, false), u"");
  }
  EXPECT_EQ(Rows(), rowsBefore);
  EXPECT_EQ(DiskNames("lib"), diskBefore);
  EXPECT_EQ(DiskNames("lib/a"), innerBefore);
  EXPECT_TRUE(folder.Exists("lib/a/b/deep.txt"));
  // Three dots are an ordinary name; only "." and ".." have a special meaning in a path.
  for (AStrView good : {u"b c", u"name.with.dots", u"...", u"новая"}) EXPECT_EQ(CheckSinglePathElement(good), u"");
  // Names the tree keeps as written are taken.
  for (AStrView good : {u"b c", u"name.with.dots", u"новая", u"x(1) & 'y'"}) {
    // The old name is passed empty and the rename still works. Each round starts from the name the
    // previous one left, so the four renames succeed in a row.
    EXPECT_EQ(RenameFilesFolder(*analyser, node, b, u"", good), u"") << AStrToUtf8(good);
    EXPECT_EQ(PathOf(u"deep"), folder.Path("lib/a/" + AStrToUtf8(good) + "/deep.txt"));
  }
}

TEST_F(FileLibrary, OnlyFolderRowsAreRenamed) {
  // A null row stands for the directory itself, which cannot be renamed.
  EXPECT_NE(RenameFilesFolder(*analyser, node, nullptr, u"", u"x"), u"");
  EXPECT_NE(RenameFilesFolder(*analyser, node, Row(u"top"), u"top", u"x"), u"");
  EXPECT_TRUE(folder.Exists("lib/top.txt"));
  EXPECT_TRUE(folder.Exists("lib"));
}

TEST(FileLibraryRename, RenameWithoutReplacingReportsAMissingSource) {
  TempFolder folder;
  const AStr error = RenameWithoutReplacing(folder.Path(), u"none", u"other", u"exists - ");
  // Only the beginning is compared; the wording after the colon is left open.
  EXPECT_TRUE(error.starts_with(u"Not renamed - none: ")) << AStrToUtf8(error);
  folder.Write("x", "1");
  EXPECT_EQ(RenameWithoutReplacing(folder.Path(), u"x", u"y", u"exists - "), u"");
  EXPECT_EQ(folder.Read("y"), "1");
}

// ---- Making folders and files ----

TEST_F(FileLibrary, NewFoldersAndFilesTakeTheShortestFreeNameOfTheMoment) {
  // A fixed moment makes the generated names predictable.
  const Type64 moment = DateYMDHMS(2026, 5, 4, 13, 7, 55);
  const int64_t rows = tree->RowCount();
  ValueTreeRow* a = Row(u"a");
  struct Case {
    ValueTreeRow* folder;
    bool isFolder;
    const char* made;
  };
  // The order matters, as each case leaves its result on disk for the next. A name starts as the
  // date and grows by hour, minute and second while it is taken, then by "-02". The count starts
  // over for 2026-05-04.txt, since the extension makes it a different name, and inside folder a.
  const std::vector<Case> cases = {
      {nullptr, true, "lib/2026-05-04"},         {nullptr, true, "lib/2026-05-04-13"},
      {nullptr, true, "lib/2026-05-04-13-07"},   {nullptr, true, "lib/2026-05-04-13-07-55"},
      {nullptr, true, "lib/2026-05-04-13-07-55-02"},
      {nullptr, false, "lib/2026-05-04.txt"},    {nullptr, false, "lib/2026-05-04-13.txt"},
      {a, false, "lib/a/2026-05-04.txt"},        {a, true, "lib/a/2026-05-04"},
  };
  int64_t added = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.made);
    EXPECT_EQ(CreateNewFolderOrFile(*analyser, node, c.folder, c.isFolder ? u"" : u"txt", c.isFolder, moment), u"");
    EXPECT_TRUE(folder.Exists(c.made));
    ++added;
    ValueTreeRow* row = ChildAt(tree, tree->RowCount() - 1);
    // The tree starts with 9 rows, so the first new row gets Id 10.
    EXPECT_EQ(row->GetL(names::Id), rows + added);
    EXPECT_EQ(row->GetL(names::IsDirectory), c.isFolder ? 1 : 0);
    EXPECT_EQ(row->GetL(names::IdParent), c.folder == nullptr ? 0 : c.folder->GetL(names::Id));
    EXPECT_EQ(GetExternalFilePath(*analyser, node, row, u"", Extension(row)), folder.Path(c.made));
    // A new file has no pieces yet either; they appear when its text is first read.
    EXPECT_EQ(row->RowCount(), 0);
  }
  // A new text file is the UTF-8 mark and one empty line, 5 bytes in all.
  EXPECT_EQ(folder.Read("lib/2026-05-04.txt"), "\xEF\xBB\xBF\r\n");
}

TEST_F(FileLibrary, ANewFileHasItsSizeAndMomentAsPropertiesAndItsTextOnFirstRead) {
  const Type64 moment = DateYMDHMS(2026, 5, 4, 13, 7, 55);
  ASSERT_EQ(CreateNewFolderOrFile(*analyser, node, nullptr, u"txt", false, moment), u"");
  ValueTreeRow* row = ChildAt(tree, tree->RowCount() - 1);
  EXPECT_EQ(analyser->GetFromPropertyStructureString(row, u"Extension"), u"txt");
  EXPECT_EQ(analyser->GetFromPropertyStructureString(row, u"Length"), u"5");
  EXPECT_EQ(analyser->GetFromPropertyStructureString(row, u"Changed"),
            FormatYMDHMS(GetFileMoment(folder.Path("lib/2026-05-04.txt"))));
  // The moment of the file is shown in the property "Changed", while this column stays 0 until the
  // text has been read. No real file moment equals it, so the first GetFileText loads the file.
  EXPECT_EQ(row->GetL(names::MomentChange), 0);
  EXPECT_EQ(GetFileText(*analyser, row, folder.Path("lib/2026-05-04.txt"), false, 0), u"\r\n");
  EXPECT_EQ(row->RowCount(), 1);
  EXPECT_EQ(row->GetL(names::Length), 5);
}

TEST_F(FileLibrary, AFileInTheWayBlocksAFolderNameAndEightTakenNamesAddNoRow) {
  const Type64 moment = DateYMDHMS(2026, 5, 4, 13, 7, 55);
  // It has no row in the tree, so the name is found taken by looking at the disk. A file blocks a
  // folder's name just as a folder would, and the next longer name is used.
  folder.Write("lib/2026-05-04", "a file, not a folder");
  ASSERT_EQ(CreateNewFolderOrFile(*analyser, node, nullptr, u"", true, moment), u"");
  EXPECT_TRUE(DirectoryExists(folder.Path("lib/2026-05-04-13")));
  EXPECT_EQ(folder.Read("lib/2026-05-04"), "a file, not a folder");

  const AStr stamp = u"2026-05-04-13-07-55-02-02-02-02-02";
  // These are the eight names tried in turn: date, hour, minute, second, then one to four times
  // "-02". The ninth, of 34 characters, is free but is not tried, so the call gives up.
  for (size_t length : {10, 13, 16, 19, 22, 25, 28, 31}) {
    folder.Write("lib/a/" + AStrToUtf8(stamp.substr(0, length)) + ".txt", "taken");
  }
  const std::vector<AStr> before = Rows();
  const AStr error = CreateNewFolderOrFile(*analyser, node, Row(u"a"), u"txt", false, moment);
  EXPECT_EQ(error, u"No free name for a new file in a");
  EXPECT_EQ(Rows(), before);
}

TEST_F(FileLibrary, CreationInAMissingFolderIsRefused) {
  ValueTreeRow* b = Row(u"b");
  // The row of b stays in the tree. Creation must check the disk and must not bring the lost
  // folder back.
  std::filesystem::remove_all(folder.Native("lib/a/b"));
  EXPECT_EQ(CreateNewFolderOrFile(*analyser, node, b, u"", true, DateYMD(2026, 1, 2)),
            u"Folder does not exist - a/b");
  EXPECT_FALSE(folder.Exists("lib/a/b"));
}

TEST_F(FileLibrary, NewRowsKeepIdsUniqueWhenTheRowCountIsTaken) {
  // With 9 rows the next Id would be 10, and that is now given to an existing row.
  Row(u"top")->SetL(names::Id, tree->RowCount() + 1);
  ASSERT_EQ(CreateNewFolderOrFile(*analyser, node, nullptr, u"", true, DateYMD(2026, 1, 2)), u"");
  // The tree has 10 rows by now, so the expected Id is 11, the next one after the taken 10.
  EXPECT_EQ(ChildAt(tree, tree->RowCount() - 1)->GetL(names::Id), tree->RowCount() + 1);
}

// ---- Selecting rows ----

namespace {

// Works on a small table built in memory, with no files or folders behind it.
class SelectRows : public ::testing::Test {
 protected:
  void SetUp() override {
    analyser = FreshAnalyser();
    tree = NewValueTree(kExternalFileColumns);
    // Id, IsDirectory, Length, Description
    struct Source {
      int64_t id, directory, length;
      const char16_t* description;
    };
    for (const Source& s : std::vector<Source>{{1, 1, 0, u"b"}, {2, 0, 10, u"a"}, {3, 0, 5, u"B"},
                                                {4, 0, 10, u"c"}, {5, 0, 5, u"A"}}) {
      ValueTreeRow* row = tree->AddRow(-1);
      row->SetL(names::Id, s.id);
      row->SetL(names::IsDirectory, s.directory);
      // The folder's Length cell is left unset. It sorts below every number, which puts the folder
      // first in ascending order.
      if (s.length != 0) row->SetL(names::Length, s.length);
      analyser->SetPropertyText(row, u"Description", s.description);
      // Every source row gets a child, so that Ids() can prove that the copies come without
      // children.
      row->AddRow(-1)->SetS(names::Type, u"Content");
    }
  }
  void TearDown() override {
    // Needs the rows, so it has to run before the tree is deleted, and the analyser must still be
    // alive.
    analyser->FreeRowWordArrays(tree);
    DeleteObject1C(tree);
  }
  std::vector<int64_t> Ids(const Map* filter, AStrView sortText) {
    // The result belongs to the caller, who deletes it. It is a flat table with the columns of the
    // tree, not another tree.
    ValueTreeRow* result = SelectSortedRows(*analyser, tree, filter, sortText);
    std::vector<int64_t> ids;
    EXPECT_EQ(result->kind, KindValueTable);
    EXPECT_EQ(result->ColumnCount(), tree->ColumnCount());
    for (const ValueTreeRow* row : *result->rows) {
      ids.push_back(row->GetL(names::Id));
      EXPECT_EQ(row->RowCount(), 0);
      EXPECT_EQ(row->kind, KindValueTableRow);
    }
    DeleteObject1C(result);
    return ids;
  }

  std::unique_ptr<ClassRMT> analyser;
  ValueTreeRow* tree = nullptr;
};

}  // namespace

TEST_F(SelectRows, SortOrders) {
  struct Case {
    AStr sort;
    std::vector<int64_t> ids;
  };
  // A trailing "-" turns the whole ascending result round, ties included: 1, 3, 5, 2, 4 becomes 4,
  // 2, 5, 3, 1. A name that is not known gives all rows equal keys, which leaves the source order,
  // or its exact reverse with "-".
  const std::vector<Case> cases = {
      {u"", {1, 2, 3, 4, 5}},
      {u"Length", {1, 3, 5, 2, 4}},  // equal keys keep the source order
      {u"Length+", {1, 3, 5, 2, 4}},
      {u"Length-", {4, 2, 5, 3, 1}},       // largest first, equal keys reversed, folders last
      {u"Description", {5, 3, 2, 1, 4}},   // ordinal: capitals before small letters
      {u"Description-", {4, 1, 2, 3, 5}},
      {u"Nothing", {1, 2, 3, 4, 5}},  // neither column nor property
      {u"Nothing-", {5, 4, 3, 2, 1}},
      {u"-", {5, 4, 3, 2, 1}},
  };
  for (const Case& c : cases) EXPECT_EQ(Ids(nullptr, c.sort), c.ids) << AStrToUtf8(c.sort);
}

TEST_F(SelectRows, FilterSelectsByRawCellValues) {
  Map files;
  InitStructure1(&files, u"IsDirectory", 0);
  EXPECT_EQ(Ids(&files, u"Length-"), (std::vector<int64_t>{4, 2, 5, 3}));
  EXPECT_EQ(Ids(&files, u""), (std::vector<int64_t>{2, 3, 4, 5}));

  Map two;
  // The names are separated by commas and all of them must match. Rows 3 and 5 are files of length
  // 5; sorted by Description, "A" (5) comes before "B" (3).
  InitStructure2(&two, u"IsDirectory,Length", 0, 5);
  EXPECT_EQ(Ids(&two, u"Description"), (std::vector<int64_t>{5, 3}));

  Map unknown;
  InitStructure1(&unknown, u"NoSuchColumn", 0);
  // An unknown column in the filter matches no row, whereas an unknown sort name is harmless.
  EXPECT_EQ(Ids(&unknown, u""), (std::vector<int64_t>{}));

  Map empty;
  InitMap(&empty);
  // An empty filter selects everything, just as a null one does.
  EXPECT_EQ(Ids(&empty, u"Length"), (std::vector<int64_t>{1, 3, 5, 2, 4}));
}

TEST_F(SelectRows, CopiesShareTheSourcesObjects) {
  ValueTreeRow* result = SelectSortedRows(*analyser, tree, nullptr, u"");
  const ValueTreeRow* first = ChildAt(result, 0);
  // Compares the object itself, not its content: a copied row refers to the same property
  // structure as its source, so a change made through one is seen through the other.
  EXPECT_EQ(first->GetLByName(u"StructureProperties"), ChildAt(tree, 0)->GetLByName(u"StructureProperties"));
  EXPECT_EQ(analyser->GetFromPropertyStructureString(first, u"Description"), u"b");
  DeleteObject1C(result);
  // The source still holds its properties after the copy is freed.
  EXPECT_EQ(analyser->GetFromPropertyStructureString(ChildAt(tree, 0), u"Description"), u"b");
}
