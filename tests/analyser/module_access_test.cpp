// Module access on demand over a copy of the fixture dump: a catalog loaded without its forms is
// read once with them, the reading switches come back as they were (also when the reread
// raises), functions of a common module by dotted path, the object and form lookups, the module
// file path, the "Script" item, parameter texts and dotted paths; and metadata paths.
#include <gtest/gtest.h>
#include <utime.h>

#include <filesystem>
#include <string>
#include <vector>

#include "analyser/dump_loader.h"
#include "analyser/metadata_path.h"
#include "analyser/metadata_test_helpers.h"
#include "analyser/module_access.h"
#include "analyser/module_parser.h"
#include "runtime/exception.h"
#include "runtime/text_helpers.h"
#include "runtime/value_map.h"
#include "support/temp_folder.h"
#include "words/predefined_words.h"

using namespace kovra;
using namespace kovra::testing;

namespace {

// Each test works on its own copy of the dump and its own analyser, because a lookup can read more
// rows into the tree and raise LinesRead; with a shared tree one test's read would hide or spoil
// the next one's.
class ModuleAccess : public ::testing::Test {
 protected:
  void SetUp() override {
    // The copy must be in place before the load below, and it keeps the folder name "dump", which
    // the expected module paths start with.
    std::filesystem::copy(std::string(KOVRA_FIXTURES) + "/dump", dump.Native("dump"),
                          std::filesystem::copy_options::recursive);
    analyser = FreshAnalyser();
    analyser->CatalgModulesConfiguration = dump.Path("dump");
    // The two switches get different values, 0 and 1, so a test that finds the same pair after a
    // call shows that each was put back, not that both ended on one common value. They are set
    // before the load, which leaves the forms out because of the 0.
    analyser->ReadFormModules = 0;
    analyser->ReadTemplates = 1;
    ReadConfigurationDump(*analyser);
  }

  ValueTreeRow* ClassRow(AStrView name) const { return analyser->TableConfiguration->FindRowByS(name, names::Name); }
  // Follows the class row's VT cell to the tree of its objects. Neither the row nor the cell is
  // checked, so the class must be one that the load has brought in.
  ValueTreeRow* Objects(AStrView className) const {
    return static_cast<ValueTreeRow*>(ClassRow(className)->GetVByName(u"VT"));
  }

  // Declared before the analyser and so destroyed after it: members go in reverse order, and the
  // folder outlives the object that reads from it.
  TempFolder dump;
  std::unique_ptr<ClassRMT> analyser;
};

}  // namespace

TEST_F(ModuleAccess, CatalogLoadedWithoutFormsIsReadOnceWithThem) {
  ValueTreeRow* goods = Objects(u"Catalog")->FindRowByS(u"Goods", names::Name);
  ASSERT_NE(goods, nullptr);
  ASSERT_EQ(ChildNamed(goods, u"Forms"), nullptr) << "the load left the forms out";
  const int64_t linesBefore = analyser->LinesRead;
  const AStr countBefore = ClassRow(u"Catalog")->GetSByName(u"LineCount");

  EXPECT_EQ(GetModule(*analyser, u"Catalog", u"Goods"), goods);
  EXPECT_GT(analyser->LinesRead, linesBefore);
  EXPECT_EQ(analyser->ReadFormModules, 0);
  EXPECT_EQ(analyser->ReadTemplates, 1);
  ASSERT_NE(ChildNamed(goods, u"Forms"), nullptr);
  EXPECT_EQ(ChildLines(ChildNamed(goods, u"Forms")), (std::vector<AStr>{u"Form:ItemForm"}));
  EXPECT_NE(ClassRow(u"Catalog")->GetSByName(u"LineCount"), countBefore);

  // Read once: the object now has its module, forms and templates rows.
  const int64_t linesAfter = analyser->LinesRead;
  // The path runs through the group row: Goods, then Forms, then ItemForm. An unchanged LinesRead
  // shows that the answer came from the rows already in the tree.
  EXPECT_EQ(GetModule(*analyser, u"Catalog", u"Goods.Forms.ItemForm"), ChildNamed(ChildNamed(goods, u"Forms"), u"ItemForm"));
  EXPECT_EQ(analyser->LinesRead, linesAfter);

  // The lookups by word ids reach the same rows.
  const int64_t catalog = analyser->GetWordId(u"Catalog");
  const int64_t goodsWord = analyser->GetWordId(u"Goods");
  EXPECT_EQ(FindConfigurationObject(*analyser, catalog, goodsWord), goods);
  EXPECT_EQ(FindConfigurationObject(*analyser, catalog, analyser->GetWordId(u"Nothing")), nullptr);
  EXPECT_EQ(FindObjectForm(*analyser, catalog, goodsWord, u"ItemForm"), ChildNamed(ChildNamed(goods, u"Forms"), u"ItemForm"));
  EXPECT_EQ(FindObjectForm(*analyser, catalog, goodsWord, u"ListForm"), nullptr);
}

TEST_F(ModuleAccess, UnknownNamesReadNothing) {
  // One mark serves the whole test, so the common module lookups further down must add no lines
  // either.
  const int64_t linesBefore = analyser->LinesRead;
  EXPECT_EQ(GetModule(*analyser, u"NoSuchClass", u"Goods"), nullptr);
  EXPECT_EQ(GetModule(*analyser, u"Catalog", u"NoSuchObject"), nullptr);
  EXPECT_EQ(GetModule(*analyser, u"Catalog", u"Goods-never-interned"), nullptr);
  EXPECT_EQ(analyser->LinesRead, linesBefore);

  // A common module is never read again; a missing function gives none though the module exists.
  const ValueTreeRow* price = GetModule(*analyser, u"CommonModule", u"SalesServer.Functions.PriceOf");
  ASSERT_NE(price, nullptr);
  EXPECT_EQ(price->GetSByName(u"Type"), u"Function");
  // Two of the three parts resolve, yet the row reached so far is not given as a partial answer.
  EXPECT_EQ(GetModule(*analyser, u"CommonModule", u"SalesServer.Functions.Missing"), nullptr);
  EXPECT_NE(GetModule(*analyser, u"CommonModule", u"SalesServer"), nullptr);
  EXPECT_EQ(analyser->LinesRead, linesBefore);
}

TEST_F(ModuleAccess, SwitchesComeBackWhenTheRereadRaises) {
  // A class whose object tree cannot hold row properties: reading its object raises.
  ValueTreeRow* broken = analyser->TableConfiguration->AddRow(-1);
  broken->kind = KindValueTableRow;
  broken->SetSByName(u"Name", u"Broken");
  broken->SetSByName(u"Tag", u"Catalog");
  broken->SetSByName(u"ModuleName", u"ObjectModule");
  broken->SetSByName(u"Catalogue", u"Catalogs");
  ValueTreeRow* objects = NewValueTree(u"Type,Name");
  broken->SetOByName(u"VT", objects);
  // The row has to exist: an object name that is not in the tree gives null without a read, and
  // then nothing would raise.
  objects->AddRow(-1)->SetSByName(u"Name", u"Ghost");  // no description file either

  // The exception leaves GetModule halfway through its read, so the switches can only be right
  // afterwards if they are restored on that way out too.
  EXPECT_THROW(GetModule(*analyser, u"Broken", u"Ghost"), Exception);
  EXPECT_EQ(analyser->ReadFormModules, 0);
  EXPECT_EQ(analyser->ReadTemplates, 1);
}

TEST_F(ModuleAccess, ObjectModulePath) {
  EXPECT_EQ(GetObjectModulePath(*analyser, Objects(u"Catalog")->FindRowByS(u"Goods", names::Name)),
            dump.Path("dump/Catalogs/Goods/Ext/ObjectModule.bsl"));
  // An object can have no module path; the answer is then an empty text, which a caller must test
  // before opening a file.
  EXPECT_EQ(GetObjectModulePath(*analyser, Objects(u"Catalog")->FindRowByS(u"Suppliers", names::Name)), u"");
  EXPECT_EQ(GetObjectModulePath(*analyser, Objects(u"CommonModule")->FindRowByS(u"SalesServer", names::Name)),
            dump.Path("dump/CommonModules/SalesServer/Ext/Module.bsl"));
}

// No dump is loaded here, so the table holds just what GetScriptObjectRow adds, and the row count
// of 1 after two calls shows that the second call made no further class row.
TEST(ScriptItem, IsMadeOnceWithItsExecutionRow) {
  auto analyser = FreshAnalyser();
  ValueTreeRow* item = GetScriptObjectRow(*analyser);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(GetScriptObjectRow(*analyser), item);
  EXPECT_EQ(analyser->TableConfiguration->RowCount(), 1);
  const ValueTreeRow* classRow = ChildAt(analyser->TableConfiguration, 0);
  EXPECT_EQ(classRow->GetSByName(u"Name"), u"Script");
  EXPECT_EQ(classRow->GetSByName(u"NameMetadata"), u"Scripts");
  EXPECT_EQ(classRow->GetLByName(u"IdMeta"), analyser->GetWordId(u"Scripts"));
  EXPECT_EQ(GetModule(*analyser, u"Script", u"Script"), item);
  const ValueTreeRow* execution = GetModule(*analyser, u"Script", u"Script.Functions.Execution");
  ASSERT_NE(execution, nullptr);
  EXPECT_EQ(execution->GetSByName(u"Type"), u"Function");
  // The words cell holds an empty array instead of nothing, so its count can be read; the assert
  // keeps the next line from following a null.
  ASSERT_NE(CellArray(execution, u"TextWords"), nullptr);
  EXPECT_EQ(CellArray(execution, u"TextWords")->values.count, 0);
}

namespace {

// The routine rows of a 1C text read below a fresh owner row.
ValueTreeRow* ParsedFunctions(ClassRMT& analyser, const AStr& text) {
  ValueTreeRow* owner = OwnerRow(analyser, u"Module");
  std::vector<AStr> lines;
  SplitToListKeepEmpty(text, u"\n", lines);
  int64_t last = 0;
  ParseModuleText(analyser, owner, lines, 1, last, 0, u"Functions");
  return ChildNamed(owner, u"Functions");
}

}  // namespace

TEST(ParametersText, PlainNamesOrTheRebuiltBracket) {
  auto analyser = FreshAnalyser();
  ValueTreeRow* functions = ParsedFunctions(*analyser,
                                            u"Function Sum(A, B) Export\n  Return A + B;\nEndFunction\n"
                                            u"Function Pad(Text, Size = 10, Fill = \" \")\n  Return Text;\nEndFunction\n"
                                            u"Procedure Nothing()\nEndProcedure\n");
  ValueTreeRow* sum = ChildNamed(functions, u"Sum");
  ValueTreeRow* pad = ChildNamed(functions, u"Pad");
  ValueTreeRow* nothing = ChildNamed(functions, u"Nothing");
  ASSERT_NE(sum, nullptr);
  ASSERT_NE(pad, nullptr);
  ASSERT_NE(nothing, nullptr);

  // With false and no defaults each name is followed by a line feed, so the text ends in one. With
  // true each name has a blank before it and the line feed only stands between two parameters:
  // "A\nB\n" against " A\n B".
  EXPECT_EQ(GetParametersText(*analyser, sum, false), u"A\nB\n");
  EXPECT_EQ(GetParametersText(*analyser, sum, true), u" A\n B");
  // A default value turns the plain list into the rebuilt text.
  // Every word after a blank, a quote without one; no line feed after the last parameter.
  EXPECT_EQ(GetParametersText(*analyser, pad, false), u" Text\n Size = 10\n Fill =\" \"");
  EXPECT_EQ(GetParametersText(*analyser, pad, false), GetParametersText(*analyser, pad, true));
  EXPECT_EQ(GetParametersText(*analyser, nothing, false), u"");
  EXPECT_EQ(GetParametersText(*analyser, nothing, true), u"");
}

TEST(DottedPath, FindsRowsLevelByLevel) {
  auto analyser = FreshAnalyser();
  ValueTreeRow* object = OwnerRow(*analyser, u"Object");
  ValueTreeRow* functions = object->AddRow(-1);
  functions->SetS(names::Name, u"Functions");
  ValueTreeRow* run = functions->AddRow(-1);
  run->SetS(names::Name, u"Run");
  // A child with an empty name beside Functions; without it the path ".Run" would find nothing, as
  // the last check shows.
  ValueTreeRow* unnamed = object->AddRow(-1);
  unnamed->SetS(names::Name, u"");

  // The expected rows are compared by address. In "Functions.Run." nothing follows the last dot,
  // so the walk stays on run; "Functions.Run.Deeper" asks for a child that run lacks and gives
  // null, not run.
  const struct {
    const char16_t* path;
    ValueTreeRow* row;
  } cases[] = {
      {u"Functions", functions},
      {u"Functions.Run", run},
      {u"Functions.Run.", run},
      {u"Functions.", functions},
      {u"Functions.Missing", nullptr},
      {u"Missing.Run", nullptr},
      {u".Run", unnamed},  // a leading "." names the child with the empty name
      {u"Functions.Run.Deeper", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(AStrToUtf8(c.path));
    EXPECT_EQ(FindRowByDottedPath(*analyser, object, c.path), c.row);
  }
  object->DeleteRow(unnamed->index);
  EXPECT_EQ(FindRowByDottedPath(*analyser, object, u".Run"), nullptr);
}

namespace {

// A new empty Structure, freed by DeleteObject1C.
Structure* NewStructure() {
  auto* structure = new Structure;
  InitMap(structure);
  structure->kind = KindStructure;
  return structure;
}

// One path and its expected outcome: either an error text with nothing set, or an empty error with
// Value and IdType.
struct MetadataCase {
  std::vector<const char16_t*> words;
  AStr error;
  AStr value;       // the text of Value ("" when not checked by text)
  int64_t typeWord; // 0 when nothing must be set
};

}  // namespace

TEST_F(ModuleAccess, MetadataPaths) {
  ValueTreeRow* goods = Objects(u"Catalog")->FindRowByS(u"Goods", names::Name);
  const int64_t stringWord = analyser->GetWordId(u"String");
  const int64_t numberWord = analyser->GetWordId(u"Number");
  // A property that is not there gives an empty String value and no error, but an unknown object
  // or collection gives an error that repeats the words of the path with blanks between them.
  // Words after a property are passed over, so Synonym gives the same text with Ignored behind it.
  const MetadataCase cases[] = {
      {{u"Metadata", u"Catalogs", u"Count"}, u"", u"8", numberWord},
      {{u"Metadata", u"Name"}, u"", u"Shop", stringWord},
      {{u"Metadata", u"NoSuchProperty"}, u"", u"", stringWord},
      {{u"Metadata", u"Catalogs", u"Goods", u"Synonym"}, u"", u"Товары", stringWord},
      {{u"Metadata", u"Catalogs", u"Goods", u"Synonym", u"Ignored"}, u"", u"Товары", stringWord},
      {{u"Metadata", u"Catalogs", u"Goods", u"Content"}, u"", u"", stringWord},
      {{u"Metadata", u"Catalogs", u"Goods", u"Presentation"}, u"", goods->GetSByName(u"Presentation"), stringWord},
      {{u"Metadata", u"Catalogs", u"Unknown"}, u"Not in metadata Metadata Catalogs Unknown", u"", 0},
      {{u"Metadata", u"Nowhere", u"Count"}, u"Not in metadata Metadata Nowhere Count", u"", 0},
  };
  for (const MetadataCase& c : cases) {
    Array* path = NewArray();
    AStr trace;
    for (const char16_t* word : c.words) {
      path->values.Add(analyser->GetWordId(word));
      trace += AStr(word) + u" ";
    }
    SCOPED_TRACE(AStrToUtf8(trace));
    Structure* result = NewStructure();
    // A non-null start value, never followed: only a call that itself writes null can pass the
    // check on handed.
    Array* handed = reinterpret_cast<Array*>(1);
    EXPECT_EQ(ResolveMetadataPath(*analyser, path, result, &handed), c.error);
    EXPECT_EQ(handed, nullptr);
    // After an error the structure must be untouched, which is why each round starts with a new
    // one.
    if (c.typeWord == 0) {
      EXPECT_EQ(result->Count(), 0);
    } else {
      EXPECT_EQ(result->GetS(u"Value"), c.value);
      Type64 type = 0;
      EXPECT_TRUE(result->GetL(u"IdType", type));
      EXPECT_EQ(type, c.typeWord);
    }
    DeleteObject1C(result);
    FreeArray(path);
  }
}

TEST_F(ModuleAccess, MetadataPathsToObjects) {
  // The path array is freed before the error text is returned, so result and handed must not
  // depend on it.
  auto resolve = [&](std::initializer_list<const char16_t*> words, Structure* result, Array** handed) {
    Array* path = NewArray();
    for (const char16_t* word : words) path->values.Add(analyser->GetWordId(word));
    const AStr error = ResolveMetadataPath(*analyser, path, result, handed);
    FreeArray(path);
    return error;
  };
  Structure* result = NewStructure();
  Array* handed = nullptr;
  Type64 type = 0;

  EXPECT_EQ(resolve({}, result, &handed), u"");
  EXPECT_EQ(result->Count(), 0);

  EXPECT_EQ(resolve({u"Metadata"}, result, &handed), u"");
  EXPECT_EQ(result->GetV(u"Value"), analyser->TableConfiguration);
  ASSERT_TRUE(result->GetL(u"IdType", type));
  EXPECT_EQ(type, wid::Metadata);

  EXPECT_EQ(resolve({u"Metadata", u"Catalogs"}, result, &handed), u"");
  EXPECT_EQ(result->GetV(u"Value"), Objects(u"Catalog"));
  ASSERT_TRUE(result->GetL(u"IdType", type));
  EXPECT_EQ(type, wid::ValueTreeTypeName);
  EXPECT_EQ(result->Count(), 2) << "entries are replaced, not added";

  ValueTreeRow* goods = Objects(u"Catalog")->FindRowByS(u"Goods", names::Name);
  EXPECT_EQ(resolve({u"Metadata", u"Catalogs", u"Goods"}, result, &handed), u"");
  EXPECT_EQ(result->GetV(u"Value"), goods);
  // The row belongs to the analyser's tree, so there is nothing for the caller to free.
  EXPECT_EQ(handed, nullptr);

  // Only the Arrays made for the answer are handed over.
  EXPECT_EQ(resolve({u"Metadata", u"Catalogs", u"Goods", u"Attributes"}, result, &handed), u"");
  ASSERT_NE(handed, nullptr);
  // The same array is reachable through Value and through handed; the caller frees it once,
  // through handed.
  EXPECT_EQ(result->GetV(u"Value"), handed);
  ASSERT_TRUE(result->GetL(u"IdType", type));
  EXPECT_EQ(type, wid::Array);
  std::vector<AStr> names;
  for (int64_t i = 0; i < handed->values.count; ++i) {
    const auto* row = static_cast<ValueTreeRow*>(Type64ToObject(handed->values.items[i]));
    // In these rows Name holds a word id and must be turned into text, unlike the Content row
    // below, whose Name is read as text directly.
    names.push_back(analyser->GetWordText(row->GetLByName(u"Name")));
  }
  EXPECT_EQ(names, (std::vector<AStr>{u"Article", u"Price", u"Unit", u"Weighed"}));
  FreeArray(handed);

  EXPECT_EQ(resolve({u"Metadata", u"Subsystems", u"Sales", u"Content"}, result, &handed), u"");
  ASSERT_NE(handed, nullptr);
  ASSERT_EQ(handed->values.count, 1);
  EXPECT_EQ(static_cast<ValueTreeRow*>(Type64ToObject(handed->values.items[0]))->GetSByName(u"Name"), u"Retail");
  FreeArray(handed);
  DeleteObject1C(result);
}
