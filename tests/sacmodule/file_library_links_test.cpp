// The picture kind and outside-site link of a library file, and the previous, next and random
// file of the same extension over a small hand-made tree.
#include <gtest/gtest.h>

#include <vector>

#include "analyser/analyser_test_helpers.h"
#include "analyser/external_modules.h"
#include "runtime/objects.h"
#include "runtime/value_map.h"
#include "sacmodule/file_library.h"
#include "sacmodule/file_library_links.h"

using namespace kovra;
using namespace kovra::testing;

namespace {

// Checks what a library file's page and its folder's table are built from: the kind and outside
// link of a file, the neighbouring file to move to, the path above a row and the rows of a table
// page. FileKind fills the analyser's extension sets and the site addresses, which decide kind and
// link. Neighbours builds a flat tree and replaces the random source with queued numbers, so that
// random steps can be foretold. The path and table tests build small trees of their own, where a
// row's Id is its position plus one and IdParent names the folder holding it.
class FileKind : public ::testing::Test {
 protected:
  void SetUp() override {
    analyser = FreshAnalyser();
    for (AStrView e : {u"txt", u"ini"}) analyser->TextFileExtensions->AddS(e);
    analyser->XmlFileExtensions->AddS(u"xml");
    for (AStrView e : {u"mkv", u"avi"}) analyser->VideoFileExtensions->AddS(e);
    analyser->AudioFileExtensions->AddS(u"mp3");
    analyser->PictureFileExtensions->AddS(u"jpg");
    analyser->ArchiveFileExtensions->AddS(u"zip");
    // Film address and name come first, then search address and name. The markup in "Films <x>"
    // shows that a site name is escaped inside the link.
    sites = {u"https://films.example/index.php", u"Films <x>", u"https://search.example/?text=", u"Search"};
  }
  std::unique_ptr<ClassRMT> analyser;
  OutsideSites sites;
};

}  // namespace

TEST_F(FileKind, KindsByTheFirstSetHoldingTheExtension) {
  struct Case {
    AStr extension;
    AStr kind;
  };
  // Extensions compare exactly, so "TXT" ends as Item although "txt" is Text. "xml" has a set of
  // its own but shares the kind Text. An empty extension found in no set gives Group.
  const std::vector<Case> cases = {
      {u"txt", u"Text"},    {u"xml", u"Text"},  {u"mkv", u"Video"}, {u"mp3", u"Audio"}, {u"jpg", u"Picture"},
      {u"zip", u"Archive"}, {u"bin", u"Item"},  {u"TXT", u"Item"},  {u"", u"Group"},
  };
  for (const Case& c : cases) {
    const FileKindAndLink result = FileKindAndSearchLink(*analyser, sites, u"name", c.extension);
    EXPECT_EQ(result.kind, c.kind) << AStrToUtf8(c.extension);
    // Just the kinds Video and Audio carry an outside link; for the others it must be empty.
    EXPECT_EQ(result.link.empty(), c.kind != u"Video" && c.kind != u"Audio") << AStrToUtf8(c.extension);
  }
  // A set holding the empty extension makes files without one count as that kind.
  analyser->PictureFileExtensions->AddS(u"");
  EXPECT_EQ(FileKindAndSearchLink(*analyser, sites, u"name", u"").kind, u"Picture");
}

TEST_F(FileKind, FilmLinksAskForTitleAndYearEncoded) {
  struct Case {
    AStr name;
    AStr query;  // the href after the address, as written in the attribute
  };
  // The year is the text between the brackets, and the title is what stands before them without
  // the space. With no bracket the year parameter is left out, while an unclosed "(1999" keeps the
  // parameter with an empty value. An "&" inside a value becomes %26, whereas the "&" between
  // parameters is written &amp; for the attribute.
  const std::vector<Case> cases = {
      {u"Film (2001)", u"?first=yes&amp;year=2001&amp;kp_query=Film"},
      {u"Film", u"?first=yes&amp;kp_query=Film"},
      {u"(2001)", u"?first=yes&amp;year=2001&amp;kp_query="},
      {u"Some Film (1999", u"?first=yes&amp;year=&amp;kp_query=Some%20Film"},
      {u"A \"q\" & <b> (19&9)", u"?first=yes&amp;year=19%269&amp;kp_query=A%20%22q%22%20%26%20%3Cb%3E"},
      {u"Фильм (2001)", u"?first=yes&amp;year=2001&amp;kp_query=%D0%A4%D0%B8%D0%BB%D1%8C%D0%BC"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FileKindAndSearchLink(*analyser, sites, c.name, u"mkv").link,
              u"<a href=\"https://films.example/index.php" + c.query +
                  u"\" target=\"_blank\" title=\"Film description\">Films &lt;x&gt;</a>")
        << AStrToUtf8(c.name);
  }
}

TEST_F(FileKind, AudioLinksSearchForTheNameAndAnEmptyAddressMakesNoLink) {
  // An audio link searches for the whole name and, unlike the film link, has no title attribute.
  EXPECT_EQ(FileKindAndSearchLink(*analyser, sites, u"Song & \"x\"", u"mp3").link,
            u"<a href=\"https://search.example/?text=Song%20%26%20%22x%22\" target=\"_blank\">Search</a>");
  // Without addresses the links vanish but the kind stays, as the Video check at the end shows.
  sites.webSearchAddress.clear();
  sites.filmDescriptionAddress.clear();
  EXPECT_EQ(FileKindAndSearchLink(*analyser, sites, u"Song", u"mp3").link, u"");
  EXPECT_EQ(FileKindAndSearchLink(*analyser, sites, u"Film (2001)", u"mkv").link, u"");
  EXPECT_EQ(FileKindAndSearchLink(*analyser, sites, u"Film (2001)", u"mkv").kind, u"Video");
}

namespace {

// Ids: 1 folder, 2 mp3 (10 bytes), 3 txt, 4 mp3 (empty), 5 mp3 (exactly the limit), 6 mp3,
// 7 mp3 (a row added after the directory was read, above the count of files read).
class Neighbours : public ::testing::Test {
 protected:
  // A file can be stepped to when its length is above 0 and below this limit. File 5, with exactly
  // 100 bytes, is passed over, and so is the empty file 4.
  static constexpr int64_t kLimit = 100;
  void SetUp() override {
    analyser = FreshAnalyser();
    tree = NewValueTree(kExternalFileColumns);
    struct Source {
      int64_t directory;
      const char16_t* extension;
      int64_t length;
    };
    for (const Source& s : std::vector<Source>{
             {1, u"", 0}, {0, u"mp3", 10}, {0, u"txt", 5}, {0, u"mp3", 0}, {0, u"mp3", kLimit}, {0, u"mp3", 20},
             {0, u"mp3", 30}}) {
      Add(s.directory, s.extension, s.length);
    }
  }
  void TearDown() override {
    analyser->FreeRowWordArrays(tree);
    DeleteObject1C(tree);
  }
  void Add(int64_t directory, AStrView extension, int64_t length) {
    ValueTreeRow* row = tree->AddRow(-1);
    // The row is already counted here, so Ids run from 1 in the order of the Add calls.
    row->SetL(names::Id, tree->RowCount());
    row->SetL(names::IsDirectory, directory);
    analyser->SetPropertyText(row, u"Description", u"f");
    // Empty extensions and zero lengths are not stored, so folders and the empty file lack the
    // property altogether.
    if (!extension.empty()) analyser->SetPropertyText(row, u"Extension", extension);
    if (length != 0) row->SetPropertyNumber(u"Length", length);
  }
  // The Id the link leads to from the file with the Id.
  AStr Next(int64_t from, AStrView action) {
    const StringList q = {u"Dir", u"Lib", IntToAStr(from)};
    // Cuts off "rb-form.php?q=Dir.Lib.", which is 22 characters long, and leaves the Id. The full
    // link is compared separately in the first test.
    return NeighbourFileLink(*analyser, tree, q, u"mp3", action, kLimit, nextRandom, random).substr(22);
  }

  std::unique_ptr<ClassRMT> analyser;
  ValueTreeRow* tree = nullptr;
  // The play mode, carried from one call to the next: "1" after a random step, "0" after a step to
  // the next file, empty after a step back.
  AStr nextRandom;
  std::vector<int64_t> draws;  // the numbers the random source gives, in turn
  std::vector<std::pair<int64_t, int64_t>> asked;
  // Takes the front of the queue without testing for an empty one, so a test must queue a number
  // for each draw it causes. The bounds asked for are kept for checking.
  RandomSource random = [this](int64_t from, int64_t to) {
    asked.emplace_back(from, to);
    const int64_t value = draws.front();
    draws.erase(draws.begin());
    return value;
  };
};

}  // namespace

TEST_F(Neighbours, StepsSkipFoldersOtherExtensionsAndSizesOutsideTheLimitAndWrap) {
  EXPECT_EQ(NeighbourFileLink(*analyser, tree, {u"Dir", u"Lib", u"2"}, u"mp3", u"ShowNextFile", kLimit, nextRandom,
                              random),
            u"rb-form.php?q=Dir.Lib.6");
  struct Case {
    int64_t from;
    AStr action;
    AStr to;
    AStr nextRandom;
  };
  const std::vector<Case> cases = {
      {2, u"ShowNextFile", u"6", u"0"},  // 3 text, 4 empty, 5 at the limit
      {6, u"ShowNextFile", u"7", u"0"},  // a row above the count of files read is reached
      {7, u"ShowNextFile", u"2", u"0"},  // wraps to 1, a folder, then 2
      {2, u"ShowPrevFile", u"7", u""},   // 1 is a folder, wraps to the highest Id
      {6, u"ShowPrevFile", u"2", u""},
      {2, u"", u"6", u""},  // the player's next file in order
  };
  for (const Case& c : cases) {
    // Starting from "1" shows that both named actions overwrite the mode. The player's case starts
    // from an empty mode, because "1" would make it draw a random number.
    nextRandom = u"1";
    if (c.action.empty()) nextRandom = u"";
    EXPECT_EQ(Next(c.from, c.action), c.to) << c.from << " " << AStrToUtf8(c.action);
    EXPECT_EQ(nextRandom, c.nextRandom) << c.from << " " << AStrToUtf8(c.action);
  }
}

TEST_F(Neighbours, RandomFilesAreDrawnFromEveryIdAndThePlayerFollowsTheMode) {
  // File 3 is a text and file 5 is at the limit, so both draws are rejected and the third, 7, is
  // taken. That makes three requests with the same bounds.
  draws = {3, 5, 7};
  EXPECT_EQ(Next(2, u"ShowNextRandom"), u"7");
  EXPECT_EQ(nextRandom, u"1");
  // The upper bound is excluded by the draw, so the highest Id is within reach.
  EXPECT_EQ(asked, (std::vector<std::pair<int64_t, int64_t>>{{1, 8}, {1, 8}, {1, 8}}));

  draws = {6};
  EXPECT_EQ(Next(2, u""), u"6");  // random play goes on
  // The step goes in order from 2 to 6 and switches the mode to "0". The player's next step from 6
  // then reaches 7 without a draw, while the queue is already empty.
  EXPECT_EQ(Next(2, u"ShowNextFile"), u"6");
  EXPECT_EQ(nextRandom, u"0");
  EXPECT_EQ(Next(6, u""), u"7");  // in order again
  EXPECT_TRUE(draws.empty());
}

TEST_F(Neighbours, WithoutAnotherFileTheLinkStaysOnTheFile) {
  // Runs from the end so that deleting a row does not shift the indexes still to be visited. Index
  // 1 is the file with Id 2, which keeps that Id as the single row left.
  for (int64_t i = tree->RowCount() - 1; i >= 0; --i) {
    if (i != 1) {
      analyser->FreeRowWordArrays(ChildAt(tree, i));
      tree->DeleteRow(i);
    }
  }
  ASSERT_EQ(tree->RowCount(), 1);
  // Each queued number names file 2, so a random step cannot lead to another file.
  draws = std::vector<int64_t>(55, 2);
  for (AStrView action : {u"ShowNextFile", u"ShowPrevFile", u"ShowNextRandom", u""}) {
    EXPECT_EQ(Next(2, action), u"2") << AStrToUtf8(action);
  }
  // No file of the extension at all: 55 tries, then the same file.
  EXPECT_EQ(NeighbourFileLink(*analyser, tree, {u"Dir", u"Lib", u"9"}, u"ogg", u"ShowNextFile", kLimit, nextRandom,
                              random),
            u"rb-form.php?q=Dir.Lib.9");
}

TEST(PathDecoration, LinksEveryFolderAboveTheRowAndShowsNamesAsWritten) {
  std::unique_ptr<ClassRMT> analyser = FreshAnalyser();
  ValueTreeRow* tree = NewValueTree(kExternalFileColumns);
  struct Source {
    int64_t directory, parent;
    const char16_t* description;
    const char16_t* extension;
  };
  // The file f[1] lies in b, which lies in a; noext lies at the top.
  for (const Source& s : std::vector<Source>{
           {1, 0, u"a", u""}, {1, 1, u"b&<c>", u""}, {0, 2, u"f[1]", u"txt"}, {0, 0, u"noext", u""}}) {
    ValueTreeRow* row = tree->AddRow(-1);
    row->SetL(names::Id, tree->RowCount());
    row->SetL(names::IsDirectory, s.directory);
    row->SetL(names::IdParent, s.parent);
    analyser->SetPropertyText(row, u"Description", s.description);
    if (*s.extension != 0) analyser->SetPropertyText(row, u"Extension", s.extension);
  }
  const AStr top = u"<a[Dir.Lib]>Lib</a>";
  // The path is built by following IdParent upwards. Folders above the row become links, and the
  // row itself is plain text with its extension. Square brackets in a name are written as &#91;
  // and &#93;, unlike those of the <a[...]> link form.
  EXPECT_EQ(PathDecorationTitle(*analyser, tree, ChildAt(tree, 2), u"Lib"),
            top + u" \\ <a[Dir.Lib.1]>a</a> \\ <a[Dir.Lib.2]>b&amp;&lt;c&gt;</a> \\ f&#91;1&#93;.txt");
  EXPECT_EQ(PathDecorationTitle(*analyser, tree, ChildAt(tree, 1), u"Lib"), top + u" \\ <a[Dir.Lib.1]>a</a> \\ b&amp;&lt;c&gt;");
  // A file without an extension shows its own name, with no final dot.
  EXPECT_EQ(PathDecorationTitle(*analyser, tree, ChildAt(tree, 3), u"Lib"), top + u" \\ noext");
  EXPECT_EQ(PathDecorationTitle(*analyser, tree, nullptr, u"Lib"), top);
  // A parent that names no row ends the path.
  ChildAt(tree, 0)->SetL(names::IdParent, 99);
  // Folder b now points at Id 77, which no row has. The file's path therefore shows b directly
  // after the library link, and a is no longer on the way.
  ChildAt(tree, 1)->SetL(names::IdParent, 77);
  EXPECT_EQ(PathDecorationTitle(*analyser, tree, ChildAt(tree, 2), u"Lib"),
            top + u" \\ <a[Dir.Lib.2]>b&amp;&lt;c&gt;</a> \\ f&#91;1&#93;.txt");
  analyser->FreeRowWordArrays(tree);
  DeleteObject1C(tree);
}

TEST_F(FileKind, FolderTableRowsShowAPieceOfTheSelectionWithLinksAndPaths) {
  ValueTreeRow* tree = NewValueTree(kExternalFileColumns);
  struct Source {
    int64_t directory, parent, length;
    const char16_t* description;
    const char16_t* extension;
  };
  for (const Source& s : std::vector<Source>{{1, 0, 0, u"a", u""},
                                             {1, 1, 0, u"b", u""},
                                             {0, 2, 50, u"Film (2001)", u"mkv"},
                                             {0, 0, 7, u"x<y", u"txt"},
                                             {0, 1, 9, u"song", u"mp3"}}) {
    ValueTreeRow* row = tree->AddRow(-1);
    row->SetL(names::Id, tree->RowCount());
    row->SetL(names::IsDirectory, s.directory);
    row->SetL(names::IdParent, s.parent);
    if (s.length != 0) row->SetL(names::Length, s.length);
    analyser->SetPropertyText(row, u"Description", s.description);
    if (*s.extension != 0) analyser->SetPropertyText(row, u"Extension", s.extension);
  }
  // Each page row as its cells joined with "|"; the outside link as "link" when there is one.
  const auto rows = [](const ValueTreeRow* table) {
    std::vector<AStr> lines;
    for (const ValueTreeRow* row : *table->rows) {
      AStr line;
      for (const ValueTableColumn* column : *table->Cols) {
        AStr cell = row->GetS(column->nameKey);
        if (Type64ToStr(column->nameKey) == u"SearchInInternet" && !cell.empty()) cell = u"link";
        // The separator depends on the line so far being non-empty, which holds from the second
        // cell on because the first cell is the Id.
        line += (line.empty() ? u"" : u"|") + cell;
      }
      lines.push_back(line);
    }
    return lines;
  };

  Map files;
  InitStructure1(&files, u"IsDirectory", 0);
  // Selects the files and leaves out the folders. With an empty sort text they come in Id order:
  // 3, 4, 5.
  ValueTreeRow* all = SelectSortedRows(*analyser, tree, &files, u"");
  // The bounds are zero-based positions in the selection, both included, and an end past the last
  // row is cut. Positions 1 to 5 of three files give the second and third, numbered 2 and 3 in the
  // second cell. The flag true adds a last column linking the file's folder, which stays empty for
  // the top-level file 4.
  ValueTreeRow* page = FolderTableRows(*analyser, tree, all, 1, 5, u"Dir.Lib.", true, sites);
  EXPECT_EQ(rows(page), (std::vector<AStr>{u"4|2|Text|<a[Dir.Lib.4]>x&lt;y</a>|txt||7||",
                                            u"5|3|Audio|<a[Dir.Lib.5]>song</a>|mp3||9|link|<a[Dir.Lib.1]>a</a>"}));
  DeleteObject1C(page);
  // Equal bounds give one row. The selection is used a second time here, so it must outlive the
  // deleted page.
  page = FolderTableRows(*analyser, tree, all, 0, 0, u"Dir.Lib.", true, sites);
  EXPECT_EQ(rows(page),
            (std::vector<AStr>{u"3|1|Video|<a[Dir.Lib.3]>Film (2001)</a>|mkv||50|link|<a[Dir.Lib.2]>a/b</a>"}));
  DeleteObject1C(page);
  // Deleting the selection leaves the tree's own rows in place, and the next selection is made
  // from the same tree.
  DeleteObject1C(all);

  Map top;
  // Parent 0 means the top level, so folder a and file 4 are selected. Their second cells are 1
  // and 2, the position in the selection and not the Id.
  InitStructure1(&top, u"IdParent", 0);
  all = SelectSortedRows(*analyser, tree, &top, u"");
  page = FolderTableRows(*analyser, tree, all, 0, 9, u"Dir.Lib.", false, sites);
  // Without the folder-path column eight columns remain.
  EXPECT_EQ(page->ColumnCount(), 8);
  EXPECT_EQ(rows(page), (std::vector<AStr>{u"1|1|Group|<a[Dir.Lib.1]>a</a>||||", u"4|2|Text|<a[Dir.Lib.4]>x&lt;y</a>|txt||7|"}));
  DeleteObject1C(page);
  // A piece past the end has no rows.
  page = FolderTableRows(*analyser, tree, all, 5, 9, u"Dir.Lib.", false, sites);
  EXPECT_EQ(page->RowCount(), 0);
  DeleteObject1C(page);
  DeleteObject1C(all);
  analyser->FreeRowWordArrays(tree);
  DeleteObject1C(tree);
}
