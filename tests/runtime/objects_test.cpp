// Value objects: kind words written by the constructors, the destructor chosen by kind with its
// log texts, ownership of objects held by rows, DeleteObjects and File.
#include <gtest/gtest.h>

#include "runtime/collections.h"
#include "runtime/message_log.h"
#include "runtime/unique_strings.h"

using namespace kovra;

namespace {

// The log is emptied around each test, so a count of 0 proves that the calls of that test logged
// no error.
class ObjectsTest : public ::testing::Test {
 protected:
  void SetUp() override { LogClear(); }
  void TearDown() override { LogClear(); }
  // The text of the last log line after its time stamp and seconds.
  static AStr LastLogText() {
    // Needs at least one line in the log, as the index would be -1 on an empty one.
    const AStr line = LogLine(LogCount() - 1);
    const size_t at = line.find(u") - ");
    // Skips the four characters of ") - ". The search stops at the first match, which closes the
    // seconds, so the same characters later in the message stay in the result.
    return at == AStr::npos ? line : line.substr(at + 4);
  }
};

}  // namespace

TEST_F(ObjectsTest, ConstructorsWriteTheirKindsAndTypeNames) {
  Array* array = NewArray();
  ArrayStrings* strings = NewArrayStrings();
  ValueTreeRow* table = NewValueTable(u"A");
  ValueTreeRow* tree = NewValueTree(u"A");
  ValueTreeRow* row = table->AddRow();
  Map map;
  InitMap(&map);
  Structure structure;
  InitStructure1(&structure, u"K", 1);
  ValueList list;
  InitValueList(&list);
  ValueListItem* item = list.Add(u"1", u"p");
  File file;
  InitFileValue(&file, u"/a/b.txt");
  TextDocument document;

  // Each entry pairs an object with the kind number and type name expected of it. The numbers are
  // spelled out rather than taken from the constants, so a renumbered constant fails here.
  const struct {
    const void* object;
    int64_t kind;
    const char16_t* name;
  } cases[] = {
      {array, 17, u"Array"},          {&map, 18, u"Map"},
      {&structure, 19, u"Structure"}, {&list, 20, u"ValueList"},
      {tree, 21, u"Вщс"},             {table, 22, u"ValueTable"},
      {row, 23, u"ValueTreeRow"},     {map.cursor, 27, u"KeyAndValue"},
      {item, 28, u"ValueListItem"},   {strings, 31, u"ArrayStrings"},
      {&file, 32, u"File"},           {&document, 33, u"TextDocument"},
      {(*table->Cols)[0], 17, u"Array"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(KindOfObject(c.object), c.kind) << AStrToUtf8(c.name);
    EXPECT_EQ(Type64ToStr(ObjectValueOf(c.object)), c.name);
  }
  // Only the objects made by the New functions for this test are listed. The row goes with its
  // table, and the map, structure, value list, file and document are locals that clean up after
  // themselves.
  ObjectList owned{array, strings, table, tree};
  DeleteObjects(&owned);
}

TEST_F(ObjectsTest, NullDoesNothingAndLogsNothing) {
  DeleteObject1C(nullptr);
  DeleteObjects(nullptr);
  EXPECT_EQ(LogCount(), 0);
}

TEST_F(ObjectsTest, KindsFreedByTheirHoldersAreOnlyLogged) {
  Map map;
  InitMap(&map);
  map.SetS(u"Key", u"kept");
  // The map is a local variable, so freeing it by kind would be an error. The call logs the type
  // name and leaves the contents readable, as the next lines check.
  DeleteObject1C(&map);
  EXPECT_EQ(LastLogText(), u"Error in DeleteObject1C - Map");
  EXPECT_EQ(map.GetS(u"Key"), u"kept");

  ValueTreeRow* table = NewValueTable(u"A");
  // The row belongs to the table, which still counts it afterwards. It is freed once, by the
  // deletion of the table below.
  DeleteObject1C(table->AddRow());
  EXPECT_EQ(LastLogText(), u"Error in DeleteObject1C - ValueTreeRow");
  EXPECT_EQ(table->RowCount(), 1);
  DeleteObject1C(table);
  // The two lines come from the map and the row; deleting the table itself adds none.
  EXPECT_EQ(LogCount(), 2);
}

TEST_F(ObjectsTest, StructureIsFreedButNotTheObjectsItsValuesReferTo) {
  auto* structure = new Structure;
  InitStructure1(structure, u"Items", 0);
  Array* items = NewArray();
  items->AddS(u"x");
  // SetV stores a reference without handing over ownership, unlike SetO on a row. The array
  // therefore outlives the structure and has to be deleted by the test.
  structure->SetV(u"Items", items);
  DeleteObject1C(structure);
  EXPECT_EQ(LogCount(), 0);
  EXPECT_EQ(StrConcatArray(items, u","), u"x");  // still alive
  DeleteObject1C(items);
}

// Every object handed to a row with SetO, at any depth, is freed with the table exactly once;
// the sanitizer build reports a leak or a second free.
TEST_F(ObjectsTest, TableFreesEveryOwnedObjectAtAnyDepth) {
  const Type64 kData = StrToType64(u"Data");
  ValueTreeRow* tree = NewValueTree(u"Name,Data");
  ValueTreeRow* top = tree->AddRow();
  top->SetO(kData, NewArray());
  ValueTreeRow* child = top->AddRow();
  auto* structure = new Structure;
  InitStructure1(structure, u"K", 1);
  child->SetO(kData, structure);
  ValueTreeRow* inner = NewValueTable(u"Data");
  // The innermost level: this object belongs to a row of a table that itself belongs to a row of
  // the tree.
  inner->AddRow()->SetO(kData, NewArrayStrings());
  child->AddRow()->SetOByName(u"Data", inner);
  top->SetO(kData, NewValueTree(u""));  // replaces the cell; both stay owned
  // One call frees the whole chain: the tree, its rows at each level, the objects they own, and
  // the inner table with its own row and strings.
  DeleteObject1C(tree);
  EXPECT_EQ(LogCount(), 0);
}

TEST_F(ObjectsTest, DeleteObjectsFreesAllAndEmptiesTheList) {
  ObjectList list{NewArray(), NewValueTable(u"A,B")};
  DeleteObjects(&list);
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(LogCount(), 0);
}

TEST_F(ObjectsTest, TableDestroyedInHolderMemoryShowsKindZero) {
  // The table lives in a local variable, so it is set up with InitValueTable and torn down with
  // DestroyValueTable, which releases the contents but not the memory of the table itself.
  ValueTreeRow table;
  InitValueTable(&table);
  table.AddColumn(-1, names::Name);
  table.AddRow()->SetO(names::Name, NewArray());
  DestroyValueTable(&table);
  EXPECT_EQ(table.kind, KindNone);
  EXPECT_EQ(table.index, -1);
  EXPECT_EQ(table.rows, nullptr);
  // With the kind at 0 there is no destructor to choose, so the call only logs the number. The
  // object can still be read here because its memory belongs to the test.
  DeleteObject1C(&table);
  EXPECT_EQ(LastLogText(), u"Error in DeleteObject1C, TypeObject1C = 0");
}

// The extension starts at the last dot of the last path element and includes that dot:
// "report.final.txt" gives base "report.final" and ".txt". A dot in a folder name does not count,
// and a path ending in "/" has an empty name, base and extension.
TEST_F(ObjectsTest, FileNamesFromThePath) {
  const struct {
    const char16_t* path;
    const char16_t* name;
    const char16_t* base;
    const char16_t* extension;
  } cases[] = {
      {u"/data/out/report.final.txt", u"report.final.txt", u"report.final", u".txt"},
      {u"/data/README", u"README", u"README", u""},
      {u"notes.md", u"notes.md", u"notes", u".md"},
      {u"/data.dir/file", u"file", u"file", u""},
      {u"/data/", u"", u"", u""},
  };
  for (const auto& c : cases) {
    File file;
    InitFileValue(&file, c.path);
    EXPECT_EQ(file.kind, KindFile);
    EXPECT_EQ(file.FullName, c.path);
    EXPECT_EQ(file.Name, c.name);
    EXPECT_EQ(file.BaseName, c.base);
    EXPECT_EQ(file.Extension, c.extension);
    EXPECT_EQ(file.directory, 0);
  }
}
