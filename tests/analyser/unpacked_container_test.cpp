// The reader of unpacked external data processors: the text helpers of the brace format, the
// scratch tree a walk builds (nesting, strings, flat lists, damaged files), the root file, and a
// whole processor packed by the test container writer, unpacked in process and read into its
// module row with its module, attributes, template and both kinds of form.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "analyser/metadata_test_helpers.h"
#include "analyser/name_translation.h"
#include "analyser/unpack_tool.h"
#include "analyser/unpacked_container.h"
#include "runtime/paths.h"
#include "runtime/unique_strings.h"
#include "support/container_writer.h"
#include "support/logged_texts.h"
#include "support/packed_processor.h"
#include "support/temp_folder.h"

using namespace kovra;
using namespace kovra::testing;

namespace {

// The rows below the row, depth first, as "Level Order Name", indented by depth.
void TreeLines(const ValueTreeRow* row, const std::string& indent, std::vector<AStr>& lines) {
  for (int64_t i = 0; i < row->RowCount(); ++i) {
    const ValueTreeRow* child = ChildAt(row, i);
    lines.push_back(Utf8ToAStr(indent) + child->GetSByName(u"Level") + u" " + child->GetSByName(u"Order") + u" " +
                    child->GetSByName(u"Name"));
    TreeLines(child, indent + "  ", lines);
  }
}

std::vector<AStr> Messages(const ClassRMT& analyser) {
  std::vector<AStr> lines;
  for (int64_t i = 0; i < analyser.TableMessages->RowCount(); ++i) {
    lines.push_back(ChildAt(analyser.TableMessages, i)->GetSByName(u"Message"));
  }
  return lines;
}

class UnpackedReader : public ::testing::Test {
 protected:
  void SetUp() override {
    analyser = FreshAnalyser();
    analyser->PrepareAnalyserTable(u"TableMessages", true);
    moduleRow = OwnerRow(*analyser, u"Processor");
  }

  // Walks the text as a file of the kind below a fresh start row at Level 0; the tree lines.
  std::vector<AStr> Walk(const std::string& text, int kind = kDescriptor, int64_t* result = nullptr) {
    folder.Write("walked", text);
    analyser->PrepareAnalyserTable(u"UnpackingTree", true);
    ValueTreeRow* start = analyser->UnpackingTree->AddRow(-1);
    start->SetSByName(u"Name", u"walked");
    start->SetLByName(u"Level", 0);
    ValueTreeRow* current = start;
    int64_t functions = 0;
    const int64_t lines = WalkUnpackedFile(*analyser, current, folder.Path(), u"walked", kind, moduleRow, functions, 0);
    if (result != nullptr) *result = lines;
    EXPECT_EQ(current, start) << "the walk ends at its start row";
    std::vector<AStr> tree;
    TreeLines(start, "", tree);
    return tree;
  }

  std::unique_ptr<ClassRMT> analyser;
  ValueTreeRow* moduleRow = nullptr;
  TempFolder folder;
};

}  // namespace

TEST(UnpackedText, HelpersStayInsideShortTexts) {
  struct Case {
    AStr text, element, quotes, ends;
  };
  const Case cases[] = {
      {u"", u"", u"", u""},
      {u"\"", u"\"", u"", u""},
      {u"{", u"{", u"", u""},
      {u"\"\"", u"", u"", u""},
      {u"12", u"12", u"", u""},
      {u"<>", u"", u"<", u""},  // two characters: without first and last
      {u"{}", u"", u"", u""},
      {u"{0}", u"", u"0", u"0"},
      {u"{1,\"ru\",\"Report\"}", u"Report", u"1,\"ru\",\"Report\"", u"1,\"ru\",\"Report\""},
      {u"{1,\"ru\"", u"", u"1,\"ru", u"1,\"ru"},  // a cut language list: its third field is missing
      {u"{0,0,\"Name\"}", u"Name", u"0,0,\"Name\"", u"0,0,\"Name\""},
      {u"{0,0,ab}", u"ab", u"0,0,ab", u"0,0,ab"},
      {u"\"a \"\"b\"\"\"", u"a \"\"b\"\"", u"a \"\"b\"\"", u"a \"\"b\"\""},
      {u"plain", u"plain", u"lai", u"lai"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(AStrToUtf8(c.text));
    EXPECT_EQ(ElementText(c.text), c.element);
    EXPECT_EQ(StripEnds(c.text), c.ends);
    if (c.text != u"<>") {
      EXPECT_EQ(StripQuotes(c.text), c.quotes);
    }
  }
  EXPECT_EQ(StripQuotes(u"<>"), u"");
  EXPECT_EQ(StripQuotes(u"ab"), u"");
  EXPECT_EQ(StripQuotes(u"abc"), u"b");
}

TEST(UnpackedText, ListFieldsCountEveryComma) {
  EXPECT_EQ(GetListField(u"{2,id,}", 2), u"id");
  EXPECT_EQ(GetListField(u"{2,id,}", 3), u"");
  EXPECT_EQ(GetListField(u"{2,id,}", 4), u"");
  EXPECT_EQ(GetListField(u"{2}", 2), u"");
  // A comma inside quotes separates too.
  EXPECT_EQ(GetListField(u"{1,\"a,b\",c}", 3), u"b\"");
  EXPECT_EQ(GetListField(u"", 1), u"");
  EXPECT_EQ(GetListField(u"{", 1), u"");
  EXPECT_EQ(GetListField(u"{}", 1), u"");
}

TEST(UnpackedText, FindLineWithCharCarriesTheStringState) {
  const StringList lines{u"{\"a}", u"b\"}", u"c", u"}\""};
  EXPECT_EQ(FindLineWithChar(lines, 1, u'}', 0), 2);  // the "}" of line 1 is inside the string
  EXPECT_EQ(FindLineWithChar(lines, 1, u'}', 1), 1);
  EXPECT_EQ(FindLineWithChar(lines, 3, u'}', 0), 4);
  EXPECT_EQ(FindLineWithChar(lines, 3, u'x', 0), 5);  // none: count + 1
  EXPECT_EQ(FindLineWithChar(lines, 9, u'}', 0), 9);  // beyond the last line

  Array* pairs = NewArray();
  pairs->values.AddValues({5, 7, 7, 5});
  EXPECT_EQ(FindKeyInPairs(pairs, 7), 2);
  EXPECT_EQ(FindKeyInPairs(pairs, 5), 0);
  EXPECT_EQ(FindKeyInPairs(pairs, 9), -1);
  EXPECT_EQ(FindKeyInPairs(nullptr, 5), -1);
  FreeArray(pairs);
}

TEST_F(UnpackedReader, ElementsBecomeRowsByNesting) {
  // The flat list {3,4} is one element, and the element started after it is closed empty.
  EXPECT_EQ(Walk("{1,{2,{3,4}},5}"), (std::vector<AStr>{u"2 1 1", u"2 2 ", u"  3 1 2", u"  3 2 ", u"  3 3 ", u"2 3 5"}));

  struct Case {
    const char* what;
    std::string text;
    std::vector<AStr> tree;
  };
  const Case cases[] = {
      {"braces and commas inside a string are text", "{\n\"a{,}b\",2}", {u"2 1 a{,}b", u"2 2 2"}},
      {"doubled quotes keep the string open", "{\n\"a\"\",\"\"b\",2}", {u"2 1 a\"\",\"\"b", u"2 2 2"}},
      {"a string over lines is one element", "{\n\"a\nb\",2\n}", {u"2 1 ab", u"2 2 2"}},
      {"a flat list over lines keeps its line breaks", "{\n{1,\"ru\",\"one\ntwo\"},\n5}",
       {u"2 1 one<CRLF>two", u"2 2 5"}},
      {"a flat list followed by a comma adds no empty element", "{{0,0,x},y}", {u"2 1 x", u"2 2 y"}},
      {"a nested list opened at the end of a line", "{\n{\n1,2\n},3\n}", {u"2 1 ", u"  3 1 1", u"  3 2 2", u"2 2 3"}},
      {"a \"}\" closing no list is ignored", "{1,\n2}}},3", {u"2 1 1", u"2 2 2"}},
      {"a \",\" outside every list is ignored", ",{1,\n2},", {u"2 1 1", u"2 2 2"}},
      {"a flat list outside every list is ignored", "{1}", {}},
      {"lists left open end with the file", "{1,{2,{3", {u"2 1 1", u"2 2 ", u"  3 1 2", u"  3 2 ", u"    4 1 "}},
      {"a flat list running past the end stops the walk", "{1,{\"open\nstill open", {u"2 1 1", u"2 2 "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Walk(c.text), c.tree);
  }
}

TEST_F(UnpackedReader, DeepNestingEndsTheWalk) {
  const std::string deep(std::string(1000, '{') + "1" + std::string(1000, '}'));
  const std::vector<AStr> tree = Walk(deep);
  // One row per level up to the cap, and nothing below it.
  size_t rows = tree.size();
  EXPECT_EQ(rows, static_cast<size_t>(kMaxUnpackedNesting));
  EXPECT_TRUE(Messages(*analyser).empty());
}

TEST_F(UnpackedReader, ADescriptorNumberPastTheIntegerRangeIsWalkedWithoutOverflow) {
  // Found by fuzzing: the number read at the eighth level was added to, past the integer range.
  const std::string text = "{011{,{,{0,\n{x,\n{0,,{999999999999999999999999999990,{0,0,0,";
  for (int kind = kMainDescription; kind <= kManagedForm; ++kind) {
    SCOPED_TRACE(kind);
    EXPECT_FALSE(Walk(text, kind).empty());  // the walk ends at its start row, with no overflow
  }
}

TEST_F(UnpackedReader, BaseSixtyFourBlocksOfFormsAreSkipped) {
  // In a form description the block and the rest of the line holding its "}" are passed over.
  const std::string text = "{1,{#base64:QUJ{D\nRE,VG},x\n,2}";
  EXPECT_EQ(Walk(text, kOrdinaryForm), (std::vector<AStr>{u"2 1 1", u"2 2 ", u"2 3 2"}));
  // Elsewhere the same text is read as lists.
  EXPECT_NE(Walk(text, kDescriptor), (std::vector<AStr>{u"2 1 1", u"2 2 ", u"2 3 2"}));
}

TEST_F(UnpackedReader, RootFileNamesTheMainDescription) {
  int64_t functions = 0;
  // No root file.
  EXPECT_EQ(ReadUnpackedContainer(*analyser, folder.Path(), moduleRow, functions), 0);
  // A root with a single field walks nothing.
  folder.Write("root", "{2}");
  EXPECT_EQ(ReadUnpackedContainer(*analyser, folder.Path(), moduleRow, functions), 0);
  EXPECT_TRUE(Messages(*analyser).empty());
  // A root naming a missing description: the message, and the tree empty again.
  folder.Write("root", "{2,main,}");
  EXPECT_EQ(ReadUnpackedContainer(*analyser, folder.Path(), moduleRow, functions), 0);
  // The message names the file by its own name (the folder is no folder of the analyser); the log
  // keeps the whole path.
  EXPECT_EQ(Messages(*analyser), (std::vector<AStr>{u"File unpacking (1) Not found - main"}));
  EXPECT_EQ(LoggedTexts().back(), "File unpacking (1) Not found - " + AStrToUtf8(folder.Path()) + "/main");
  EXPECT_EQ(analyser->UnpackingTree->RowCount(), 0);
  // An id that is not a plain name counts as missing: nothing outside the folder is read.
  folder.Write("outside", "{1,{0}}");
  folder.Write("in/root", "{2,../outside,}");
  EXPECT_EQ(ReadUnpackedContainer(*analyser, folder.Path("in"), moduleRow, functions), 0);
  EXPECT_EQ(Messages(*analyser).back(), u"File unpacking (1) Not found - outside");
  EXPECT_EQ(functions, 0);
}

namespace {

// The routine rows of a row's "Functions" group as "Type:Name".
std::vector<AStr> Routines(const ValueTreeRow* row) {
  std::vector<AStr> lines;
  const ValueTreeRow* group = ChildNamed(row, u"Functions");
  if (group == nullptr) return lines;
  for (const AStr& line : ChildLines(group)) {
    if (line.starts_with(u"Procedure:") || line.starts_with(u"Function:")) lines.push_back(line);
  }
  return lines;
}

class UnpackedProcessor : public UnpackedReader {
 protected:
  void SetUp() override {
    UnpackedReader::SetUp();
    savedProgramDir = ProgramDir;
    savedUnpackFolder = UnpackFolder;
    ProgramDir = program.Path() + u"/";
    analyser->ReadTemplates = 1;
    analyser->ReadFormModules = 1;
  }
  void TearDown() override {
    ProgramDir = savedProgramDir;
    UnpackFolder = savedUnpackFolder;
  }
  // Packs the entries, unpacks them through the unpack step and reads the folder.
  int64_t Read(const std::vector<ContainerEntry>& entries, int64_t& functions) {
    program.Write("in/processor.epf", WriteContainer(entries, 64));
    const AStr work = PrepareUnpackTool();
    EXPECT_TRUE(RunUnpackTool(program.Path("in/processor.epf")));
    return ReadUnpackedContainer(*analyser, work, moduleRow, functions);
  }

  TempFolder program;
  AStr savedProgramDir, savedUnpackFolder;
};

}  // namespace

TEST_F(UnpackedProcessor, PackedProcessorIsReadWhole) {
  // The unpacked layout is the packed one.
  int64_t functions = 0;
  const int64_t lines = Read(PackedProcessorEntries(), functions);
  EXPECT_EQ(ReadFolderTree(program.Native("Temp/Epf")), SortedTree(PackedProcessorEntries()));
  EXPECT_EQ(Messages(*analyser), std::vector<AStr>());

  // Lines: the object module 7, the ordinary form's module 2, the managed form's embedded text 4.
  EXPECT_EQ(lines, 13);
  EXPECT_EQ(functions, 4);
  EXPECT_EQ(Routines(moduleRow), (std::vector<AStr>{u"Procedure:Run", u"Function:Total"}));
  // The forms list comes before the module in the description, the templates list after it.
  EXPECT_EQ(ChildLines(moduleRow), (std::vector<AStr>{u"Forms:Forms", u"Functions:Functions", u"Templates:Templates"}));

  EXPECT_EQ(PropertyText(*analyser, moduleRow, u"Templates"), u"Greeting|");
  EXPECT_EQ(PropertyText(*analyser, moduleRow, u"Forms"), u"ItemForm|ListForm|");
  EXPECT_EQ(PropertyText(*analyser, moduleRow, u"Attributes"), u"Name1|Amount|");
  const AStr attribute = TranslateName(*analyser, u"Attribute");
  EXPECT_EQ(TableLines(*analyser, PropertyTable(moduleRow, u"TablePropertiesAttributes")),
            (std::vector<AStr>{u"AttributeType,Name,Type,Synonym,Comment",
                               attribute + u",Name1,String.50,Имя один,Comment one",
                               attribute + u",Amount,Number.15.2,Сумма,"}));
  // A one-word synonym is a word id, a longer one an Array.
  const ValueTreeRow* attributes = PropertyTable(moduleRow, u"TablePropertiesAttributes");
  EXPECT_EQ(CellArray(ChildAt(attributes, 1), u"Synonym"), nullptr);
  EXPECT_NE(CellArray(ChildAt(attributes, 0), u"Synonym"), nullptr);

  // The template: its row, its properties and its text.
  const ValueTreeRow* templates = ChildNamed(moduleRow, u"Templates");
  ASSERT_EQ(ChildLines(templates), (std::vector<AStr>{u"Template:Greeting"}));
  const ValueTreeRow* greeting = ChildAt(templates, 0);
  EXPECT_EQ(PropertyLines(*analyser, greeting),
            (std::vector<AStr>{u"TemplateType=TextDocument", u"Synonym=Приветствие", u"Comment=Text comment"}));
  EXPECT_EQ(RowWords(*analyser, greeting), u"Hello, dear\r\nfriend");

  // The forms: an ordinary one with its module, a managed one with the module inside.
  const ValueTreeRow* forms = ChildNamed(moduleRow, u"Forms");
  ASSERT_EQ(ChildLines(forms), (std::vector<AStr>{u"Form:ItemForm", u"Form:ListForm"}));
  const ValueTreeRow* itemForm = ChildAt(forms, 0);
  EXPECT_EQ(PropertyText(*analyser, itemForm, u"FormType"), u"Moderate");
  EXPECT_EQ(PropertyText(*analyser, itemForm, u"Synonym"), u"Форма элемента");
  EXPECT_EQ(PropertyText(*analyser, itemForm, u"Attributes"), u"Object|Extra|");
  // "Presentation" marks its element but is no event.
  EXPECT_EQ(PropertyText(*analyser, itemForm, u"FormEnents"), u"ButtonClick|OnOpen|");
  EXPECT_EQ(Routines(itemForm), (std::vector<AStr>{u"Procedure:ButtonClick"}));

  const ValueTreeRow* listForm = ChildAt(forms, 1);
  EXPECT_EQ(PropertyText(*analyser, listForm, u"FormType"), u"Managed");
  EXPECT_EQ(PropertyText(*analyser, listForm, u"Synonym"), u"Форма списка");
  // After two flat lists the comma count is 1, so "NotAttribute" is none.
  EXPECT_EQ(PropertyText(*analyser, listForm, u"Attributes"), u"Object|");
  // OnOpen twice is listed once; a handler list gives its handlers.
  EXPECT_EQ(PropertyText(*analyser, listForm, u"FormEnents"), u"OnOpen|BeforeWrite|ExtraHandler|");
  EXPECT_EQ(Routines(listForm), (std::vector<AStr>{u"Procedure:OnOpen"}));

  // The scratch tree is empty again.
  EXPECT_EQ(analyser->UnpackingTree->RowCount(), 0);
}

TEST_F(UnpackedProcessor, SwitchesAndMissingDescriptors) {
  // Without the two switches the template names are kept, and nothing else of templates or forms.
  analyser->ReadTemplates = 0;
  analyser->ReadFormModules = 0;
  int64_t functions = 0;
  EXPECT_EQ(Read(PackedProcessorEntries(), functions), 7);
  EXPECT_EQ(functions, 2);
  EXPECT_EQ(ChildLines(moduleRow), (std::vector<AStr>{u"Functions:Functions"}));
  EXPECT_EQ(PropertyText(*analyser, moduleRow, u"Templates"), u"Greeting|");
  EXPECT_EQ(PropertyText(*analyser, moduleRow, u"Forms"), u"");

  // A missing form descriptor is reported and its form still listed, without a name; the
  // missing ordinary form description and module are reported too.
  analyser->FreeRowWordArrays(moduleRow);
  analyser->ReadFormModules = 1;
  std::vector<ContainerEntry> entries = PackedProcessorEntries();
  std::erase_if(entries, [](const ContainerEntry& entry) { return entry.name == "form1" || entry.name == "form1.0"; });
  functions = 0;
  EXPECT_EQ(Read(entries, functions), 11);
  EXPECT_EQ(ChildLines(ChildNamed(moduleRow, u"Forms")), (std::vector<AStr>{u"Form:", u"Form:ListForm"}));
  // The files are named by their places inside the unpack work folder; the log keeps them whole.
  const std::string work = AStrToUtf8(program.Path("Temp/Epf"));
  EXPECT_EQ(Messages(*analyser),
            (std::vector<AStr>{u"File unpacking (2) Not found - form1", u"File unpacking (3) Not found - form1.0/form",
                               u"Attention!,File with the module was not found - form1.0/module (Possibly Unpack problems)"}));
  const std::vector<std::string> logged = LoggedTexts();
  for (const std::string& line : {"File unpacking (2) Not found - " + work + "/form1",
                                  "File unpacking (3) Not found - " + work + "/form1.0/form",
                                  "Attention!,File with the module was not found - " + work +
                                      "/form1.0/module (Possibly Unpack problems)"}) {
    EXPECT_NE(std::find(logged.begin(), logged.end(), line), logged.end()) << line;
  }
}

TEST_F(UnpackedReader, TextsShapedLikeBrokenIdsAreStoredEmpty) {
  // A 36-character text shaped like an id whose digits are not hexadecimal is no value.
  EXPECT_EQ(Walk("{1,\n0000000W-0000-4000-8000-000000000001,2}"), (std::vector<AStr>{u"2 1 1", u"2 2 ", u"2 3 2"}));
}
