// Path tests and pieces on "/" paths, expansion below the program's folder, and safe joins of
// names from outside input.
#include <gtest/gtest.h>

#include <vector>

#include "runtime/paths.h"
#include "runtime/unique_strings.h"

using namespace kovra;

// Both tests demand a leading "/", so relative and empty paths fail both. A dot in the last
// element makes a file path, while a trailing "/" makes a folder even after "archive.tar". The two
// answers are not opposites: "/home/.config" passes both, so a caller must not derive one from the
// other.
TEST(PathTests, FullFilePathAndFolderPath) {
  struct Case {
    const char16_t* path;
    bool fullFile;
    bool folder;
  } cases[] = {
      {u"/file.txt", true, false},
      {u"/home/user/report.sft", true, false},
      {u"/home/user", false, true},
      {u"/home/user/", false, true},
      {u"/", false, true},
      {u"/home/.config", true, true},  // a dot that begins the last element: a folder
      {u"/home/v1.2/data", false, true},
      {u"/home/archive.tar/", false, true},
      {u"relative/file.txt", false, false},
      {u"file.txt", false, false},
      {u"", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(AStrToUtf8(c.path));
    EXPECT_EQ(IsFullFilePath(c.path), c.fullFile);
    EXPECT_EQ(IsFolderPath(c.path), c.folder);
  }
}

TEST(PathPieces, CombinePath) {
  struct Case {
    const char16_t* name;
    const char16_t* folder;
    const char16_t* expected;
  } cases[] = {
      {u"/etc/a.ini", u"/opt", u"/etc/a.ini"},
      {u"a.ini", u"/opt", u"/opt/a.ini"},
      {u"a.ini", u"/opt/", u"/opt/a.ini"},
      {u"a.ini", u"", u"/a.ini"},
      // An absolute folder path is not a full file path: it goes behind the folder.
      {u"/data/base", u"/opt", u"/opt//data/base"},
  };
  // A name that is already a full file path comes back unchanged and the folder is ignored.
  // Otherwise the two are joined, with a "/" added only when the folder does not end in one; an
  // empty folder thus gives "/a.ini", a path at the root.
  for (const auto& c : cases) EXPECT_EQ(CombinePath(c.name, c.folder), c.expected) << AStrToUtf8(c.name);
}

// The two folder functions differ just below the root. For "/base.sft" ExtractFolder keeps the
// "/", while CutLastPathElement drops the last slash with everything after it and returns an empty
// text. For "//server" they give "//" and "/" in the same way. A path without a slash has no
// folder, and one ending in a slash has no file name.
TEST(PathPieces, FolderFileNameAndLastElement) {
  struct Case {
    const char16_t* path;
    const char16_t* folder;
    const char16_t* cut;
    const char16_t* fileName;
  } cases[] = {
      {u"/opt/kovra/base.sft", u"/opt/kovra", u"/opt/kovra", u"base.sft"},
      {u"/base.sft", u"/", u"", u"base.sft"},
      {u"/opt/kovra/", u"/opt/kovra", u"/opt/kovra", u""},
      {u"//server", u"//", u"/", u"server"},
      {u"dir/file", u"dir", u"dir", u"file"},
      {u"file", u"", u"", u"file"},
      {u"", u"", u"", u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(AStrToUtf8(c.path));
    EXPECT_EQ(ExtractFolder(c.path), c.folder);
    EXPECT_EQ(CutLastPathElement(c.path), c.cut);
    EXPECT_EQ(FileNameOfPath(c.path), c.fileName);
  }
}

// Elements are counted back from 0, the last one, and a trailing slash adds no element. In
// "/one/two/three" number 2 is "one" and number 3 would be the root, so it gives an empty text. In
// the relative "one/two/three" number 2 is the first element, which is likewise refused. A
// negative number gives an empty text too.
TEST(PathPieces, PathElementFromEndNeverGivesTheRootOrFirstElement) {
  struct Case {
    const char16_t* path;
    int n;
    const char16_t* expected;
  } cases[] = {
      {u"/one/two/three", 0, u"three"},
      {u"/one/two/three", 1, u"two"},
      {u"/one/two/three", 2, u"one"},
      {u"/one/two/three", 3, u""},
      {u"/one/two/three/", 0, u"three"},
      {u"one/two/three", 1, u"two"},
      {u"one/two/three", 2, u""},
      {u"/one/two", -1, u""},
      {u"", 0, u""},
      {u"/ab", 0, u"/"},
      {u"x", 5, u"x"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PathElementFromEnd(c.path, c.n), c.expected) << AStrToUtf8(c.path) << " " << c.n;
  }
}

TEST(PathPieces, ExpandProgramPath) {
  // The next line cuts one character and the cases below append names directly, so both rely on
  // this closing slash.
  ASSERT_TRUE(ProgramDir.ends_with(u'/'));
  const AStr base = ProgramDir.substr(0, ProgramDir.size() - 1);
  struct Case {
    const char16_t* path;
    AStr expected;
  } cases[] = {
      {u".", base},
      {u"", u""},
      {u"db", ProgramDir + u"db"},
      {u"Temp/", ProgramDir + u"Temp"},
      {u"Bases\\Main\\", ProgramDir + u"Bases/Main"},
      {u"/srv/bases/", u"/srv/bases"},
      {u"//server/share/", u"//server/share"},
      {u"\\\\server\\share\\", u"//server/share"},
      {u"/", u"/"},
  };
  // Relative paths go below ProgramDir and absolute ones keep their place. Backslashes become "/",
  // and a trailing slash is removed except from "/" itself, which would otherwise turn empty. An
  // empty path stays empty and does not become the program's folder, which is written ".".
  for (const auto& c : cases) EXPECT_EQ(ExpandProgramPath(c.path), c.expected) << AStrToUtf8(c.path);
}

// Names are split at both "/" and "\", and ".." is refused only as a whole element, so "a..b" and
// "..hidden" pass. "sub/.." is refused although it would not leave the folder: the elements are
// judged as written, not resolved.
TEST(SafePaths, RefusesParentElementsAndAbsoluteNames) {
  struct Case {
    // Held as AStr because one name contains a zero character; a plain character pointer would end
    // there and test only "name".
    AStr name;
    bool safe;
  } cases[] = {
      {u"report.txt", true},
      {u"sub/dir/file.txt", true},
      {u"sub\\file.txt", true},
      {u"./file", true},
      {u"a..b", true},
      {u"..hidden", true},
      {u"", false},
      {u"..", false},
      {u"../etc/passwd", false},
      {u"sub/../../x", false},
      {u"sub/..", false},
      {u"..\\..\\x", false},
      {u"/etc/passwd", false},
      {u"\\etc\\passwd", false},
      {AStr(u"name") + u'\0' + u".txt", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(AStrToUtf8(c.name));
    EXPECT_EQ(IsSafeRelativePath(c.name), c.safe);
    // SafeJoin reports a refused name by returning an empty text, so callers have to check for
    // that before using the result as a path.
    EXPECT_EQ(SafeJoin(u"/srv/files", c.name).empty(), !c.safe);
  }
  EXPECT_EQ(SafeJoin(u"/srv/files", u"sub\\a.txt"), u"/srv/files/sub/a.txt");
  EXPECT_EQ(SafeJoin(u"/srv/files/", u"a.txt"), u"/srv/files/a.txt");
}

TEST(ShownPaths, AFileIsNamedByItsPlaceInsideTheFolderThatHoldsItElseByItsOwnName) {
  // The list mixes spellings on purpose: with and without a closing slash, nested folders, the
  // root, an empty text and backslashes. The root and the empty text must match nothing, or they
  // would hold nearly each path.
  const std::vector<AStr> folders{u"/srv/epfs", u"/srv/epfs/sub/", u"/srv/dump", u"/", u"", u"rel\\mods"};
  const struct {
    const char16_t* path;
    const char16_t* shown;
  } cases[] = {
      {u"/srv/epfs/a-plain.epf", u"a-plain.epf"},
      {u"/srv/epfs/sub/deep/x.epf", u"deep/x.epf"},  // the longest folder that holds it
      {u"/srv/epfs/other/x.epf", u"other/x.epf"},
      {u"\\srv\\dump\\Catalogs\\A.xml", u"Catalogs/A.xml"},
      {u"/srv/epfs", u"epfs"},  // a folder itself: its own name
      {u"/srv/epfs/", u"epfs"},
      {u"/srv/epfsmore/x.epf", u"x.epf"},  // no folder of the list: its own name
      {u"/etc/passwd", u"passwd"},          // "/" holds nothing here
      {u"rel/mods/m.epf", u"m.epf"},        // a folder written with "\" is the same folder
      {u"rel\\mods/m.epf", u"m.epf"},
      {u"plain.epf", u"plain.epf"},
      {u"", u""},
  };
  // A folder holds a path only when its name ends at a slash there, so "/srv/epfs" does not hold
  // "/srv/epfsmore/x.epf".
  for (const auto& c : cases) {
    SCOPED_TRACE(AStrToUtf8(c.path));
    EXPECT_EQ(ShownPathBelow(c.path, folders), c.shown);
  }
  EXPECT_EQ(ShownPathBelow(u"/srv/epfs/x.epf", {}), u"x.epf");
}

// Listed folders are cut out wherever they occur in the text, and a folder standing alone keeps
// its last element, as "/srv/set" becomes "set". Unlike ShownPathBelow, a path outside the list
// stays whole instead of shrinking to its file name.
TEST(ShownPaths, PathsInsideAMessageTextAreShownTheSameWay) {
  const std::vector<AStr> folders{u"/srv/epfs", u"/srv/epfs/sub", u"/srv/set/"};
  const struct {
    const char16_t* text;
    const char16_t* shown;
  } cases[] = {
      {u"Cannot open file \"/srv/epfs/a.epf\". No such file", u"Cannot open file \"a.epf\". No such file"},
      {u"/srv/epfs/sub/b.epf and /srv/set/VS1.ini", u"b.epf and VS1.ini"},
      {u"Unable to create directory \"/srv/set\"", u"Unable to create directory \"set\""},
      {u"folder /srv/epfs", u"folder epfs"},
      {u"/srv/epfsmore/x and /srv/setting", u"/srv/epfsmore/x and /srv/setting"},  // other folders stay
      {u"nothing to show", u"nothing to show"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(AStrToUtf8(c.text));
    EXPECT_EQ(ShownPathsInText(c.text, folders), c.shown);
  }
}

// The extension of the settings file is replaced by "-", the log's name, "-", the date and ".log".
// The folder is kept, so the log lies beside its settings file.
TEST(ShownPaths, DailyLogFilesAreNamedAfterTheSettingsFile) {
  EXPECT_EQ(DailyLogFileName(u"Kovra.ini", u"messages", u"2024-05-01"), u"Kovra-messages-2024-05-01.log");
  EXPECT_EQ(DailyLogFileName(u"/srv/shop/Shop.ini", u"idqs", u"2024-12-31"), u"/srv/shop/Shop-idqs-2024-12-31.log");
}
