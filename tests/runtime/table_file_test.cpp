// Table text files: the written bytes, round trips (escaped line breaks included), column
// reconciliation, missing, truncated and damaged files, and the template tables.
#include <gtest/gtest.h>

#include "support/test_values.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "runtime/collections.h"
#include "runtime/message_log.h"
#include "runtime/table_file.h"
#include "runtime/unique_strings.h"

using namespace kovra;

namespace {

// Cells are stored by column, so the column is looked up first and the row is an index into its
// values. There is no range check here, so tests assert the row count before they read cells that
// may be missing. The reference is to the stored word itself, not to its text.
Type64& CellOf(ValueTreeRow* table, int64_t row, int64_t column) {
  return (*table->Cols)[static_cast<size_t>(column)]->values.items[row];
}

// Keeps the order of the columns, so comparing the result checks their positions as well as their
// names.
std::vector<AStr> ColumnNames(const ValueTreeRow* table) {
  std::vector<AStr> names;
  for (int64_t d = 0; d < table->ColumnCount(); ++d) names.push_back(Type64ToStr((*table->Cols)[d]->nameKey));
  return names;
}

// Binary mode keeps CR LF and the byte order mark as they are in the file. A file that cannot be
// opened gives an empty string, not an error.
std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The stream is a temporary object that closes at the end of the statement, so the bytes are in
// the file before a test loads it.
void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// The text may stand anywhere in a line, so callers need not know what the log puts around the
// message.
bool LogHas(AStrView text) {
  for (int64_t i = 0; i < LogCount(); ++i) {
    if (LogLine(i).find(text) != AStr::npos) return true;
  }
  return false;
}

// Each test works in a folder of its own.
class TableFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test name and the process id keep tests that run at the same time out of each other's
    // folders. Leftovers under the same name are removed before the folder is made.
    folder_ = ::testing::TempDir() + "table_file_" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" + std::to_string(::getpid());
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    // The log is shared by the whole process. Without this, lines from an earlier test would upset
    // the checks that LogCount is 0.
    LogClear();
  }
  void TearDown() override {
    std::filesystem::remove_all(folder_);
    LogClear();
  }
  // Native gives the path for the standard library and Path gives the same path as an AStr for the
  // runtime functions.
  std::string Native(const std::string& name) const { return folder_ + "/" + name; }
  AStr Path(const std::string& name) const { return Utf8ToAStr(Native(name)); }
  // The order of a directory iterator is unspecified, so compare the result as a count or with a
  // single name, as the tests here do.
  std::vector<std::string> FolderEntries() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder_)) names.push_back(entry.path().filename());
    return names;
  }

  std::string folder_;
};

// ---- Writing ----

TEST_F(TableFileTest, WrittenBytesFollowTheLayout) {
  TableHolder t(NewValueTable(u"Property,Value"));
  for (auto [p, v] : {std::pair{u"a", 1}, std::pair{u"b", 2}}) {
    ValueTreeRow* row = t->AddRow(-1);
    row->SetS(StrToType64(u"Property"), p);
    row->SetL(StrToType64(u"Value"), v);
  }
  ASSERT_EQ(SaveTableToFile(t, Path("t.sft")), 1);
  // The layout is the column count, the row count, the column names and then the cells column by
  // column: a, b, 1, 2 and not a, 1, b, 2. The literal is split after the byte order mark because
  // a digit right behind \xBF would be read as part of the hex escape.
  EXPECT_EQ(ReadBytes(Native("t.sft")), "\xEF\xBB\xBF" "2\r\n2\r\nProperty\r\nValue\r\na\r\nb\r\n1\r\n2\r\n");

  TableHolder empty(NewValueTable(u""));
  ASSERT_EQ(SaveTableToFile(empty, Path("e.sft")), 1);
  EXPECT_EQ(ReadBytes(Native("e.sft")), "\xEF\xBB\xBF" "0\r\n0\r\n");

  TableHolder columnsOnly(NewValueTable(u"A,B"));
  ASSERT_EQ(SaveTableToFile(columnsOnly, Path("c.sft")), 1);
  EXPECT_EQ(ReadBytes(Native("c.sft")), "\xEF\xBB\xBF" "2\r\n0\r\nA\r\nB\r\n");
  // Every write went through a temporary name that is gone now.
  EXPECT_EQ(FolderEntries().size(), 3u);
}

TEST_F(TableFileTest, OnlyCellsThatNeedItAreEscaped) {
  TableHolder t(NewValueTable(u"V"));
  const AStr texts[] = {u"two\r\nlines", u"\x1B" u"starts with the marker", u"C:\\new\\table", u"grouped",
                        u"Item-01-01 aa:bb:cc"};
  // InternString and StringValue store each text as a string value just as it is, so the
  // moment-shaped one is not parsed on its way into the table.
  for (const AStr& text : texts) t->AddRow(-1)->SetL(StrToType64(u"V"), StringValue(InternString(text)));
  t->AddRow(-1)->SetL(StrToType64(u"V"), 1234567);
  ASSERT_EQ(SaveTableToFile(t, Path("t.sft")), 1);
  // The character 1B at the start of a cell marks it as escaped. A cell that begins with this
  // character itself gets a second one, or loading would take it for the mark. The path with
  // backslashes has no mark, so its \n stays two characters. The integer 1234567 is written with
  // no-break spaces, which are the bytes C2 A0 in UTF-8.
  EXPECT_EQ(ReadBytes(Native("t.sft")),
            "\xEF\xBB\xBF" "1\r\n6\r\nV\r\n"
            "\x1B" "two\\r\\nlines\r\n"
            "\x1B" "\x1B" "starts with the marker\r\n"
            "C:\\new\\table\r\n"  // plain: no line break in it
            "grouped\r\n"
            "\x1B" "Item-01-01 aa:bb:cc\r\n"  // moment-shaped but no moment
            "1\xC2\xA0" "234\xC2\xA0" "567\r\n");
}

TEST_F(TableFileTest, FailedWritesReturnMinusOneAndKeepTheOldFile) {
  TableHolder t(NewValueTable(u"A"));
  EXPECT_EQ(SaveTableToFile(t, Path("no_such_folder/t.sft")), -1);
  // A folder standing at the path cannot be replaced; no temporary file is left behind.
  std::filesystem::create_directories(Native("taken/inner"));
  EXPECT_EQ(SaveTableToFile(t, Path("taken")), -1);
  // The exact list shows both that the folder is still there and that the failed write left no
  // temporary file next to it.
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{"taken"});

  // A successful write replaces the old content as a whole, so nothing of these three bytes
  // remains.
  WriteBytes(Native("old.sft"), "old");
  ASSERT_EQ(SaveTableToFile(t, Path("old.sft")), 1);
  EXPECT_EQ(ReadBytes(Native("old.sft")), "\xEF\xBB\xBF" "1\r\n0\r\nA\r\n");
}

// ---- Round trips ----

TEST_F(TableFileTest, RoundTripKeepsEveryKindOfCell) {
  const Type64 moment = StrToType64(u"2024-02-29 23:59:58");
  const Type64 uuid = StrToType64(u"0123abcd-4567-89ef-0123-456789abcdef");
  const AStr awkward[] = {u"a\nb",          u"a\rb",          u"a\r\nb",        u"\n",
                          u"\r\n\r\n",      u"end\n",         u"back\\slash\n", u"\\n literal",
                          u"\x1B",          u"\x1B\\n",       u"[section]",     u"Привет, мир",
                          u"zzzz-zz-zz zz:zz:zz", u"zzzzzzzz-zzzz-zzzz-zzzz-zzzzzzzzzzzz",
                          // Read as a moment or UUID, these would come back as other texts.
                          u"2024-03-01 00:00:+0", u"2024-03-01 +0:00:00", u"0123ABCD-4567-89ef-0123-456789abcdef"};
  TableHolder t(NewValueTable(u"Kind,Value"));
  auto add = [&](Type64 kind, Type64 value) {
    ValueTreeRow* row = t->AddRow(-1);
    row->kind = KindValueTableRow;
    row->SetL(StrToType64(u"Kind"), kind);
    row->SetL(StrToType64(u"Value"), value);
  };
  // The order of the rows matters. Values that must come back unchanged go first, and the three
  // that change go last, because the checks below count from the end.
  add(StrToType64(u"moment"), moment);
  add(StrToType64(u"uuid"), uuid);
  add(StrToType64(u"empty"), EmptyString);
  // Stored as plain strings without parsing, so a text that only looks like a moment or a UUID has
  // to survive as that text.
  for (const AStr& text : awkward) add(StrToType64(u"text"), StringValue(InternString(text)));
  // Values that read back changed, as the layout defines: numbers as their texts, 0 as "".
  add(StrToType64(u"grouped"), 1234);
  add(StrToType64(u"negative"), -1234);
  add(StrToType64(u"zero"), 0);
  // A column name with a line break survives as well.
  t->AddColumn(-1, StringValue(InternString(u"Odd\nName")));

  ASSERT_EQ(SaveTableToFile(t, Path("t.sft")), 1);
  TableHolder back(NewValueTable(u""));
  ASSERT_EQ(LoadTableFromFile(back, Path("t.sft"), u"Kind,Value,Odd\nName"), 1);
  EXPECT_EQ(ColumnNames(back), (std::vector<AStr>{u"Kind", u"Value", u"Odd\nName"}));
  ASSERT_EQ(back->RowCount(), t->RowCount());
  const int64_t rows = t->RowCount();
  // Leaves out the last three rows. With 3 rows at the start, 17 awkward texts and 3 changing
  // values there are 23 rows, and the loop covers rows 0 to 19.
  for (int64_t r = 0; r < rows - 3; ++r) {
    SCOPED_TRACE(AStrToUtf8(Type64ToStr(CellOf(t, r, 1))));
    EXPECT_EQ(CellOf(back, r, 0), CellOf(t, r, 0));
    // Compares the stored words and not their texts, so a moment must come back as a moment and a
    // string as a string, even where both would print alike.
    EXPECT_EQ(CellOf(back, r, 1), CellOf(t, r, 1));
    EXPECT_EQ((*back->rows)[r]->kind, KindValueTableRow);
  }
  EXPECT_EQ(CellOf(back, rows - 3, 1), StrToType64(u"1\u00A0234"));
  EXPECT_EQ(CellOf(back, rows - 2, 1), StrToType64(u"-1234"));
  EXPECT_EQ(CellOf(back, rows - 1, 1), EmptyString);
  // The added column was not filled. Its cells are written as empty lines, and an empty line reads
  // back as EmptyString.
  EXPECT_EQ(CellOf(back, 0, 2), EmptyString);
  EXPECT_EQ(LogCount(), 0);

  // Written again, the loaded table gives the same bytes.
  ASSERT_EQ(SaveTableToFile(back, Path("again.sft")), 1);
  TableHolder third(NewValueTable(u""));
  ASSERT_EQ(LoadTableFromFile(third, Path("again.sft"), u"Kind,Value,Odd\nName"), 1);
  ASSERT_EQ(SaveTableToFile(third, Path("third.sft")), 1);
  // The loaded table already holds its numbers as texts, so another load and save has nothing left
  // to change and must give the same bytes.
  EXPECT_EQ(ReadBytes(Native("again.sft")), ReadBytes(Native("third.sft")));
}

// ---- Loading against the expected columns ----

TEST_F(TableFileTest, ColumnsAreReconciledWithTheExpectedList) {
  WriteBytes(Native("ab.sft"), "\xEF\xBB\xBF" "2\r\n2\r\nA\r\nB\r\na1\r\na2\r\nb1\r\nb2\r\n");
  TableHolder t(NewValueTable(u""));
  // The file has A and B while B and C are expected, so A is dropped and C is added.
  EXPECT_EQ(LoadTableFromFile(t, Path("ab.sft"), u"B,C"), 1);
  EXPECT_EQ(ColumnNames(t), (std::vector<AStr>{u"B", u"C"}));
  ASSERT_EQ(t->RowCount(), 2);
  // B moves from index 1 to index 0 when A is dropped, and its cells must move with it.
  EXPECT_EQ((*t->rows)[1]->GetSByName(u"B"), u"b2");
  // Cells of an added column are 0. That differs from an empty line in the file, which reads as
  // EmptyString.
  EXPECT_EQ(CellOf(t, 0, 1), 0);
  EXPECT_EQ(CellOf(t, 1, 1), 0);

  // The file's own columns come first, in its order, then the added ones in list order.
  TableHolder order(NewValueTable(u""));
  EXPECT_EQ(LoadTableFromFile(order, Path("ab.sft"), u"Z,B,A,Y"), 1);
  EXPECT_EQ(ColumnNames(order), (std::vector<AStr>{u"A", u"B", u"Z", u"Y"}));
  EXPECT_EQ(LogCount(), 0);
}

TEST_F(TableFileTest, MissingFileGivesTheExpectedColumns) {
  TableHolder t(NewValueTable(u""));
  // The result 0 means that there was no file to read. A damaged file still gives 1 and is
  // reported in the log instead.
  EXPECT_EQ(LoadTableFromFile(t, Path("none.sft"), u"B,C"), 0);
  EXPECT_EQ(ColumnNames(t), (std::vector<AStr>{u"B", u"C"}));
  EXPECT_EQ(t->RowCount(), 0);

  // The table is not cleared: its rows and columns stay, missing columns are added.
  TableHolder kept(NewValueTable(u"A,B"));
  kept->AddRow(-1);
  EXPECT_EQ(LoadTableFromFile(kept, Path("none.sft"), u"B,C"), 0);
  EXPECT_EQ(ColumnNames(kept), (std::vector<AStr>{u"A", u"B", u"C"}));
  // The row added before the call is still there. A load that finds a file behaves differently,
  // since its content replaces the old rows and columns.
  EXPECT_EQ(kept->RowCount(), 1);

  // A folder is no table file.
  std::filesystem::create_directories(Native("folder.sft"));
  TableHolder folder(NewValueTable(u""));
  EXPECT_EQ(LoadTableFromFile(folder, Path("folder.sft"), u"X"), 0);
  EXPECT_EQ(ColumnNames(folder), (std::vector<AStr>{u"X"}));
  EXPECT_EQ(LogCount(), 0);
}

// ---- Truncated and damaged files ----

TEST_F(TableFileTest, TruncatedFilesLoadWhatIsThereAndLog) {
  TableHolder t(NewValueTable(u"A,B"));
  for (int r = 0; r < 3; ++r) {
    ValueTreeRow* row = t->AddRow(-1);
    row->SetS(StrToType64(u"A"), u"a" + IntToAStr(r));
    row->SetS(StrToType64(u"B"), u"bbbbbb" + IntToAStr(r));
  }
  ASSERT_EQ(SaveTableToFile(t, Path("whole.sft")), 1);
  const std::string whole = ReadBytes(Native("whole.sft"));

  struct Case {
    size_t cut;               // bytes kept
    int64_t rows;             // rows of the loaded table
    std::vector<AStr> b;      // texts of column B
  };
  // Column B is written last, so its third cell is the last line of the file, and this is the
  // offset where that line starts.
  const size_t lastLine = whole.rfind("bbbbbb2");
  const Case cases[] = {
      {whole.size() - 2, 3, {u"bbbbbb0", u"bbbbbb1", u"bbbbbb2"}},  // the final CR LF lost
      {lastLine + 3, 3, {u"bbbbbb0", u"bbbbbb1", u"bbb"}},          // cut inside the last cell
      {lastLine, 3, {u"bbbbbb0", u"bbbbbb1", u""}},                 // the last cell missing
      {whole.find("a0"), 3, {}},                                     // no cell at all
      {5, 0, {}},                                                    // the row count cut off
      {0, 0, {}},                                                    // an empty file
  };
  // Each cut is made from the same whole file. The log is cleared every time, so that a message
  // from the case before cannot satisfy the check at the end.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cut);
    LogClear();
    WriteBytes(Native("cut.sft"), whole.substr(0, c.cut));
    TableHolder back(NewValueTable(u""));
    EXPECT_EQ(LoadTableFromFile(back, Path("cut.sft"), u"A,B"), 1);
    // Both columns are there even when the file breaks off before their names, because missing
    // ones are added from the expected list.
    EXPECT_EQ(ColumnNames(back), (std::vector<AStr>{u"A", u"B"}));
    // Has to stop the test on failure, since the loop below reads cells by row without a range
    // check.
    ASSERT_EQ(back->RowCount(), c.rows);
    for (size_t r = 0; r < c.b.size(); ++r) {
      const Type64 cell = CellOf(back, static_cast<int64_t>(r), 1);
      EXPECT_EQ(Type64ToStr(cell), c.b[r]);
    }
    // Picks the case where the last cell is missing. The text check cannot tell the two states
    // apart, since 0 and EmptyString both print as an empty text, so the word itself is compared.
    if (c.b.size() == 3 && c.b[2].empty()) {
      EXPECT_EQ(CellOf(back, 2, 1), 0);  // missing, not read
    }
    EXPECT_TRUE(LogHas(u"Error in LoadTableFromFile, damaged table file - " + Path("cut.sft")));
  }
}

TEST_F(TableFileTest, DamagedCountsAndBytes) {
  // A row count far beyond the lines is not believed.
  WriteBytes(Native("huge.sft"), "1\r\n2000000000\r\nA\r\nx\r\n");
  TableHolder huge(NewValueTable(u""));
  EXPECT_EQ(LoadTableFromFile(huge, Path("huge.sft"), u"A"), 1);
  // The file has four lines in all, so a believable row count cannot be higher. The check leaves
  // the exact number open.
  EXPECT_LE(huge->RowCount(), 4);
  EXPECT_EQ(Type64ToStr(CellOf(huge, 0, 0)), u"x");
  EXPECT_TRUE(LogHas(u"damaged table file - " + Path("huge.sft")));

  // Without columns no cell confirms the count: twelve bytes do not make a million rows.
  LogClear();
  WriteBytes(Native("empty.sft"), "0\r\n77777774");
  TableHolder empty(NewValueTable(u""));
  EXPECT_EQ(LoadTableFromFile(empty, Path("empty.sft"), u""), 1);
  // With no columns there are no cells to compare the count with, so it is cut to 10000 rows.
  EXPECT_EQ(empty->RowCount(), 10000);
  EXPECT_TRUE(LogHas(u"damaged table file - " + Path("empty.sft")));

  // Bytes that are no UTF-8 read as U+FFFD; the rest of the table is intact.
  LogClear();
  WriteBytes(Native("bad.sft"), "1\r\n2\r\nA\r\nx\xFFy\r\nz\r\n");
  TableHolder bad(NewValueTable(u""));
  EXPECT_EQ(LoadTableFromFile(bad, Path("bad.sft"), u"A"), 1);
  EXPECT_EQ(Type64ToStr(CellOf(bad, 0, 0)), u"x\uFFFDy");
  // The wrong byte spoils one character of its own cell; the line after it is read as usual.
  EXPECT_EQ(Type64ToStr(CellOf(bad, 1, 0)), u"z");
  EXPECT_TRUE(LogHas(u"damaged table file - " + Path("bad.sft")));

  // No byte order mark and LF line ends read as well, without a complaint.
  LogClear();
  WriteBytes(Native("lf.sft"), "1\n1\nA\nq\n");
  TableHolder lf(NewValueTable(u""));
  EXPECT_EQ(LoadTableFromFile(lf, Path("lf.sft"), u"A"), 1);
  EXPECT_EQ(Type64ToStr(CellOf(lf, 0, 0)), u"q");
  EXPECT_EQ(LogCount(), 0);
}

// A byte order mark of UTF-16 decides the encoding of a table file, in either byte order.
TEST_F(TableFileTest, Utf16MarkedFilesRead) {
  const AStr text = u"2\r\n1\r\nName\r\nCity\r\nИван\r\nМосква\r\n";
  struct Case {
    const char* name;
    bool bigEndian;
  } cases[] = {{"le.sft", false}, {"be.sft", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bytes = c.bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    // Splits each unit into two bytes by hand, so the file does not depend on the byte order of
    // the machine. The letter И is 0418: the little-endian file gets 18 04 and the big-endian one
    // 04 18.
    for (char16_t unit : text) {
      const char high = static_cast<char>(unit >> 8);
      const char low = static_cast<char>(unit & 0xFF);
      bytes.push_back(c.bigEndian ? high : low);
      bytes.push_back(c.bigEndian ? low : high);
    }
    WriteBytes(Native(c.name), bytes);
    LogClear();
    TableHolder t(NewValueTable(u""));
    EXPECT_EQ(LoadTableFromFile(t, Path(c.name), u"Name,City"), 1);
    EXPECT_EQ(ColumnNames(t), (std::vector<AStr>{u"Name", u"City"}));
    ASSERT_EQ(t->RowCount(), 1);
    EXPECT_EQ(Type64ToStr(CellOf(t, 0, 0)), u"Иван");
    EXPECT_EQ(Type64ToStr(CellOf(t, 0, 1)), u"Москва");
    EXPECT_EQ(LogCount(), 0);
  }
}

TEST(TableLines, MalformedLinesGivePartialTables) {
  struct Case {
    std::vector<AStr> lines;
    int64_t columns;
    int64_t rows;
    // The expected return value: false means that the table was filled only in part or its row
    // count was cut.
    bool whole;
  };
  // Negative counts are taken as 0 and still make a whole table, and lines after the last cell are
  // ignored. Without columns 10000 rows are accepted, while 10001 are cut to 10000 and reported as
  // not whole. A moment-shaped cell with month 13 also gives false, but its row is kept.
  const Case cases[] = {
      {{}, 0, 0, false},
      {{u"1"}, 0, 0, false},
      {{u"x", u"1", u"A", u"v"}, 0, 0, false},
      {{u"1", u"1.5", u"A", u"v"}, 0, 0, false},
      {{u"0", u"0"}, 0, 0, true},
      {{u"0", u"3"}, 0, 3, true},
      {{u"0", u"10000"}, 0, 10000, true},
      {{u"0", u"10001"}, 0, 10000, false},
      {{u"0", u"2147483647"}, 0, 10000, false},
      {{u"-1", u"-4"}, 0, 0, true},
      {{u"2", u"2", u"A", u"B", u"a1", u"a2", u"b1"}, 2, 2, false},
      {{u"2", u"1", u"A"}, 1, 1, false},
      {{u"1", u"1", u"A", u"v", u"extra", u"lines"}, 1, 1, true},
      {{u"1", u"1", u"A", u"2024-13-45 00:00:00"}, 1, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines.size());
    // Starts with a column and a row of its own, so the expected counts also show that loading
    // removes the old content, even when there are no lines at all.
    TableHolder t(NewValueTable(u"Old"));
    t->AddRow(-1);
    EXPECT_EQ(LoadTableFromLines(t, c.lines), c.whole);
    EXPECT_EQ(t->ColumnCount(), c.columns);
    EXPECT_EQ(t->RowCount(), c.rows);
  }
  TableHolder t(NewValueTable(u""));
  LoadTableFromLines(t, {u"2", u"2", u"A", u"B", u"a1", u"a2", u"b1"});
  // Cells fill column by column, so A takes a1 and a2, and b1 goes to the first row of B. The
  // second row of B gets no line and stays 0.
  EXPECT_EQ(Type64ToStr(CellOf(t, 0, 1)), u"b1");
  EXPECT_EQ(CellOf(t, 1, 1), 0);
  EXPECT_EQ(CellOf(t, 1, 0), StrToType64(u"a2"));
}

// ---- Template tables ----

TEST(TemplateTables, SectionFoundIgnoringCase) {
  TableHolder t(TableFromTemplate(GetTemplate(u"classrmt.tableeventsmodule")));
  EXPECT_EQ(ColumnNames(t), (std::vector<AStr>{u"Field1", u"Field2", u"Field3"}));
  // Stops the test on a wrong count, because the checks below go straight to rows 0 and 73.
  ASSERT_EQ(t->RowCount(), 74);
  EXPECT_EQ((*t->rows)[0]->GetSByName(u"Field1"), u"OrdinaryApplicationModule");
  // The last row shows that the section ends where it should and takes in no lines of the next
  // one.
  EXPECT_EQ((*t->rows)[73]->GetSByName(u"Field3"), u"Module");
  EXPECT_EQ((*t->rows)[0]->kind, KindValueTableRow);
  EXPECT_EQ(CellOf(t, 0, 2), EmptyString);  // an empty line is the empty string value
}

TEST(TemplateTables, LastSectionRunsToTheEnd) {
  const StringList lines = GetTemplate(u"ClassSearchCfFiles.Help");
  // Two lines for the counts, one for the column name and 14 for the cells, which makes 17.
  EXPECT_EQ(lines.size(), 2u + 1u + 14u);
  TableHolder t(TableFromTemplate(lines));
  ASSERT_EQ(t->ColumnCount(), 1);
  ASSERT_EQ(t->RowCount(), 14);
  EXPECT_EQ((*t->rows)[0]->GetSByName(u"Field1"), u"1. Looking for phrases, not strings");
  EXPECT_EQ((*t->rows)[13]->GetSByName(u"Field1"), u"Filling(*,*,*)");

  // Every section reads as a whole table of its own.
  for (const char16_t* name : {u"ClassRMT.TableForTranslationXML", u"ClassRMT.TableForTranslationNames",
                               u"ClassRMT.TableNamesForTranslationValues", u"ClassRMT.TableParametersByDefault",
                               u"ClassRMT.TableModulesConfiguration"}) {
    SCOPED_TRACE(AStrToUtf8(name));
    TableHolder section(NewValueTable(u""));
    // Loaded from the lines directly, because this call returns whether the table is whole. A
    // section cut short or with a wrong count would give false.
    EXPECT_TRUE(LoadTableFromLines(section, GetTemplate(name)));
    EXPECT_GT(section->RowCount(), 0);
  }
}

TEST(TemplateTables, UnknownSectionLogsAndGivesNoLines) {
  // This test has no fixture to clear the log, so it does so itself, here for its exact count and
  // at the end for the tests that follow.
  LogClear();
  const StringList lines = GetTemplate(u"No.Such.Section");
  EXPECT_TRUE(lines.empty());
  ASSERT_EQ(LogCount(), 1);
  EXPECT_NE(LogLine(0).find(u"Error in GetTemplate, not found template  - No.Such.Section"), AStr::npos);
  TableHolder t(TableFromTemplate(lines));
  // Even without lines the result is a real table with no columns and no rows, so callers need no
  // check for null.
  EXPECT_EQ(t->kind, KindValueTable);
  EXPECT_EQ(t->ColumnCount(), 0);
  EXPECT_EQ(t->RowCount(), 0);
  LogClear();
}

}  // namespace
