// The text of a file-library file below its tree row: pieces of 300 lines, sections of an ".ini"
// file (the lines before the first header, adjacent headers, a header on the last line, an
// indented header that splits nothing), and files that leave the rows as they were.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analyser/analyser_test_helpers.h"
#include "analyser/external_modules.h"
#include "numbered_lines.h"
#include "runtime/objects.h"
#include "sacmodule/file_content.h"
#include "support/temp_folder.h"

using namespace kovra;
using namespace kovra::testing;

namespace {

// Writes short texts into a temporary folder, loads them into one tree row with LoadFileContent
// and checks the child rows this makes. Load does the writing and loading, while Rows and
// PieceLines read the children back as text and as line counts. The row and the scratch document
// are shared by the loads of a test, and a load that yields lines replaces the children of the one
// before, so an expectation describes the last such load.
class FileContent : public ::testing::Test {
 protected:
  void SetUp() override {
    analyser = FreshAnalyser();
    tree = NewValueTree(kExternalFileColumns);
    row = tree->AddRow(-1);
  }
  void TearDown() override {
    // Has to come before the delete, because the word arrays are reached through the rows of the
    // tree.
    analyser->FreeRowWordArrays(tree);
    DeleteObject1C(tree);
  }
  // Returns what LoadFileContent returns, the number of lines read. The extension is passed apart
  // from the name, so a file named ".ini" can be loaded as "txt".
  int64_t Load(const std::string& name, const std::string& text, AStrView extension, int mode = 0) {
    folder.Write(name, text);
    return LoadFileContent(*analyser, document, row, folder.Path(name), extension, mode);
  }
  // Each Content row as "Name: text" (line breaks shown as "|", no TextWords as "(none)"), a row
  // standing for a section marked with "§".
  std::vector<AStr> Rows() const {
    std::vector<AStr> lines;
    for (int64_t i = 0; i < row->RowCount(); ++i) {
      const ValueTreeRow* content = ChildAt(row, i);
      AStr line = content->GetSByName(u"Type") + u"/" + content->GetSByName(u"Name");
      if (analyser->GetFromPropertyStructureString(content, u"Section") == u"1") line += u"§";
      const Array* words = CellArray(content, u"TextWords");
      // A missing array and an empty one differ: "[B]" followed by another header gives "", a
      // header on the last line gives "(none)".
      AStr text = words == nullptr ? AStr(u"(none)") : WordsText(*analyser, words);
      for (size_t at = text.find(u"\r\n"); at != AStr::npos; at = text.find(u"\r\n", at)) text.replace(at, 2, u"|");
      lines.push_back(line + u": " + text);
    }
    return lines;
  }
  // The number of lines each Content row holds.
  std::vector<int64_t> PieceLines() const {
    std::vector<int64_t> counts;
    for (int64_t i = 0; i < row->RowCount(); ++i) {
      const Array* words = CellArray(ChildAt(row, i), u"TextWords");
      // A value of 1 in the array counts as a line break. Breaks stand between lines, so a full
      // piece has 299 of them and the count starts at 1.
      int64_t count = 1;
      for (int64_t k = 0; k < words->values.count; ++k) count += words->values.items[k] == 1 ? 1 : 0;
      counts.push_back(count);
    }
    return counts;
  }

  std::unique_ptr<ClassRMT> analyser;
  ValueTreeRow* tree = nullptr;
  ValueTreeRow* row = nullptr;
  TextDocument document;
  TempFolder folder;
};

}  // namespace

TEST_F(FileContent, PlainTextIsCutIntoPiecesOf300Lines) {
  EXPECT_EQ(Load("a.txt", NumberedLines(300), u"txt"), 300);
  EXPECT_EQ(PieceLines(), (std::vector<int64_t>{300}));
  EXPECT_EQ(Load("b.txt", NumberedLines(301), u"txt"), 301);
  EXPECT_EQ(PieceLines(), (std::vector<int64_t>{300, 1}));
  EXPECT_EQ(Rows().back(), u"Content/Content: line 301");
  EXPECT_EQ(Load("c.xml", NumberedLines(601), u"xml", 2), 601);
  EXPECT_EQ(PieceLines(), (std::vector<int64_t>{300, 300, 1}));
  EXPECT_TRUE(document.lines.empty()) << "the scratch document is left empty";
}

TEST_F(FileContent, IniFileGetsOneRowPerSection) {
  struct Case {
    const char* what;
    std::string text;
    AStr extension;
    std::vector<AStr> rows;
  };
  // The indented "[A]" of the second case does open a section, in a text that also has headers at
  // the start of a line. The fourth case has no such header and stays one Content row.
  const Case cases[] = {
      {"one section", "[Main]\r\nkey=1\r\n", u"ini", {u"Content/Main§: key=1"}},
      {"lines before the first header, adjacent headers, a header on the last line",
       "; top\r\n  [A]  \r\na=1\r\nb=2\r\n[B]\r\n[]\r\nc=3\r\n[Last]\r\n", u"ini",
       {u"Content/Header: ; top", u"Content/A§: a=1|b=2", u"Content/B§: ", u"Content/§: c=3", u"Content/Last§: (none)"}},
      {"a section literally named Header is told from the lines before the first header",
       "x\r\n[Header]\r\ny\r\n", u"ini", {u"Content/Header: x", u"Content/Header§: y"}},
      {"an indented header alone splits nothing", "  [Main]\r\nkey=1\r\n", u"ini",
       {u"Content/Content:   [Main]|key=1"}},
      {"another extension is never split", "[Main]\r\nkey=1\r\n", u"txt", {u"Content/Content: [Main]|key=1"}},
      {"the extension compares exactly", "[Main]\r\nkey=1\r\n", u"INI", {u"Content/Content: [Main]|key=1"}},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The name ends in ".ini" in each case, so the extension argument alone decides whether the
    // text is split.
    const std::string name = "f" + std::to_string(++n) + ".ini";
    Load(name, c.text, c.extension);
    EXPECT_EQ(Rows(), c.rows);
  }
}

TEST_F(FileContent, EmptyOrMissingFileLeavesTheRows) {
  // Gives the row a known child, which the three loads below, each returning 0, must leave in
  // place.
  ASSERT_EQ(Load("kept.txt", "kept\r\n", u"txt"), 1);
  EXPECT_EQ(Load("empty.txt", "", u"txt"), 0);
  EXPECT_EQ(Load("bom.txt", "\xEF\xBB\xBF", u"txt"), 0);
  // Calls the function directly, since Load would first create the file.
  EXPECT_EQ(LoadFileContent(*analyser, document, row, folder.Path("missing.txt"), u"txt", 0), 0);
  EXPECT_EQ(Rows(), (std::vector<AStr>{u"Content/Content: kept"}));
}
