// External modules and files: the file lists the settings give, the "ExternalModule" row built
// from packed data processors and C++ sources (with header and classes), the same rows from a
// ".lst" file, rereading on demand only when a file moment changes, the time filter, a refused
// container, and the external files tree with its folder rows, contents and ids.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "analyser/external_modules.h"
#include "analyser/metadata_test_helpers.h"
#include "analyser/module_access.h"
#include "runtime/beneath_files.h"
#include "runtime/date_text.h"
#include "runtime/file_system.h"
#include "runtime/message_log.h"
#include "runtime/text_helpers.h"
#include "runtime/unique_strings.h"
#include "support/container_writer.h"
#include "support/packed_processor.h"
#include "support/program_folder.h"
#include "support/temp_folder.h"

using namespace kovra;
using namespace kovra::testing;

namespace {

// The tests' data processor, packed (the same layout the unpacked-container tests read).
std::string PackedProcessor() { return WriteContainer(PackedProcessorEntries()); }

const char kUnitSource[] =
    "#include \"Unit.h\"\r\n"
    "int TUnit::Run(int x)\r\n"
    "{\r\n"
    "  return x + 1;\r\n"
    "}\r\n"
    "void TUnit::Stop()\r\n"
    "{\r\n"
    "}\r\n";
const char kUnitHeader[] =
    "class TUnit {\r\n"
    "private:\r\n"
    "  int state;\r\n"
    "public:\r\n"
    "  TUnit();\r\n"
    "  int Run(int x);\r\n"
    "  __property int State = {read=state};\r\n"
    "};\r\n"
    "class THelper {\r\n"
    "  void Help();\r\n"
    "};\r\n";

// Sets a file's modification time (whole seconds since 1970).
void SetFileTime(const std::string& path, int64_t unixSeconds) {
  const timeval times[2] = {{static_cast<time_t>(unixSeconds), 0}, {static_cast<time_t>(unixSeconds), 0}};
  ASSERT_EQ(utimes(path.c_str(), times), 0);
}

ValueTreeRow* CollectionRow(const ClassRMT& analyser, AStrView name) {
  return analyser.TableConfiguration->FindRowByS(name, names::Name);
}

ValueTreeRow* CollectionTree(const ClassRMT& analyser, AStrView name) {
  const ValueTreeRow* row = CollectionRow(analyser, name);
  return row == nullptr ? nullptr : static_cast<ValueTreeRow*>(row->GetVByName(u"VT"));
}

std::vector<AStr> Messages(const ClassRMT& analyser) {
  std::vector<AStr> lines;
  for (int64_t i = 0; i < analyser.TableMessages->RowCount(); ++i) {
    lines.push_back(ChildAt(analyser.TableMessages, i)->GetSByName(u"Message"));
  }
  return lines;
}

// The rows below a row, depth first, as "Type:Name" indented by depth, each followed by its
// properties.
void DescribeRows(ClassRMT& analyser, const ValueTreeRow* row, const AStr& indent, std::vector<AStr>& lines) {
  for (int64_t i = 0; i < row->RowCount(); ++i) {
    const ValueTreeRow* child = ChildAt(row, i);
    lines.push_back(indent + child->GetSByName(u"Type") + u":" + child->GetSByName(u"Name"));
    for (const AStr& property : PropertyLines(analyser, child)) lines.push_back(indent + u"  ." + property);
    DescribeRows(analyser, child, indent + u"  ", lines);
  }
}

// The whole "ExternalModule" row: its cells, then its tree.
std::vector<AStr> DescribeModules(ClassRMT& analyser) {
  const ValueTreeRow* row = CollectionRow(analyser, u"ExternalModule");
  if (row == nullptr) return {u"(no row)"};
  std::vector<AStr> lines;
  for (AStrView column : {u"Name", u"NameMetadata", u"Presentation", u"Count", u"LineCount", u"CountFunctions",
                          u"CountModules"}) {
    lines.push_back(AStr(column) + u"=" + row->GetSByName(column));
  }
  DescribeRows(analyser, CollectionTree(analyser, u"ExternalModule"), u"", lines);
  return lines;
}

// The program folder and the unpack work folder moved into a temporary folder for each test.
class ExternalModules : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder.ok());
    analyser = NewAnalyser();
  }
  std::unique_ptr<ClassRMT> NewAnalyser() {
    auto made = FreshAnalyser();
    made->PrepareAnalyserTable(u"TableMessages", true);
    made->PrepareAnalyserTable(u"TableConfiguration", false);
    made->ReadFormModules = 1;
    made->ReadTemplates = 1;
    return made;
  }
  // The modules folder of the end-to-end tests.
  void LayModules() {
    folder.Write("mods/First.epf", PackedProcessor());
    folder.Write("mods/Second.epf", PackedProcessor());
    folder.Write("mods/Old.epf", "not even a container");
    folder.Write("mods/Unit.cpp", kUnitSource);
    folder.Write("mods/Unit.h", kUnitHeader);
    folder.Write("mods/notes.txt", "not a module");
    SetFileTime(folder.Native("mods/Old.epf"), 946684800);       // 2000-01-01
    SetFileTime(folder.Native("mods/First.epf"), 1700000000);    // 2023-11-14
  }
  void ModuleSettings(ClassRMT& target) {
    target.CatalogExternalModules = folder.Path("mods");
    target.FilterByFileName = u"*.epf,*.cpp,!Second.epf";
    target.FilterByTimeChange = FileTimeToMoment(1262304000);  // 2010-01-01
  }

  TempFolder folder;
  ProgramFolderMoved program{folder.Path()};
  std::unique_ptr<ClassRMT> analyser;
};

}  // namespace

TEST_F(ExternalModules, SettingsGiveFileLists) {
  for (const char* name : {"lib/1.epf", "lib/2.epf", "lib/3.erf", "lib/sub/4.epf", "lib/readme.txt", "lib/Readme2.md",
                           "other/6.epf", "list.lst"}) {
    folder.Write(name, "x");
  }
  const std::string lib = folder.Native("lib");
  const std::string other = folder.Native("other");
  // A list file naming two paths with "\" as separator, and a third as written.
  std::string backslashed = folder.Native("lib/2.epf");
  std::replace(backslashed.begin(), backslashed.end(), '/', '\\');
  folder.Write("list.lst", backslashed + "\r\n" + folder.Native("other/6.epf") + "\r\n" + "missing.epf\r\n");

  struct Case {
    std::string catalog, filter;
    std::vector<std::string> files;  // below the temporary folder, "" for a path as written
  };
  const Case cases[] = {
      {lib + "/1.epf", "", {"lib/1.epf"}},
      // Two files are no single file: the list is split as folders, which hold nothing.
      {lib + "/1.epf," + lib + "/2.epf", "", {}},
      {lib, "", {"lib/1.epf", "lib/2.epf", "lib/sub/4.epf", "lib/3.erf"}},
      {lib + "," + other, "*.epf", {"lib/1.epf", "lib/2.epf", "lib/sub/4.epf", "other/6.epf"}},
      {lib, "*.e*f,!1.epf,2.epf", {"lib/3.erf", "lib/sub/4.epf"}},
      // A mask without "*" and without a module extension gets ".*"; empty items are dropped.
      {lib, ",readme,,", {"lib/readme.txt"}},
      {lib, "//*.epf,*.erf", {"lib/3.erf"}},
      {"//" + lib + "," + other, "", {"other/6.epf"}},
      {folder.Native("list.lst"), "*.erf", {"lib/2.epf", "other/6.epf", ""}},
      {folder.Native("absent.lst"), "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.catalog + " | " + c.filter);
    analyser->CatalogExternalModules = Utf8ToAStr(c.catalog);
    analyser->FilterByFileName = Utf8ToAStr(c.filter);
    StringList expected;
    for (const std::string& file : c.files) expected.push_back(file.empty() ? AStr(u"missing.epf") : folder.Path(file));
    EXPECT_EQ(ExternalModuleFileList(*analyser), expected);
  }
}

TEST_F(ExternalModules, ModulesAreListedReadAndReadAgainOnlyWhenChanged) {
  LayModules();
  ModuleSettings(*analyser);
  ListExternalModuleFiles(*analyser);
  EXPECT_EQ(Messages(*analyser), std::vector<AStr>());

  const std::vector<AStr> described = DescribeModules(*analyser);
  const AStr first = folder.Path("mods/First.epf");
  const AStr unit = folder.Path("mods/Unit.cpp");
  const AStr header = folder.Path("mods/Unit.h");
  const AStr firstMoment = FormatYMDHMS2(GetFileMoment(first));
  const AStr unitMoment = FormatYMDHMS2(GetFileMoment(unit));
  // Lines: the processor's 13 (7 + 2 + 4) and the source's 8; functions 4 and 2 (plus the
  // pseudo rows the C++ parser counts as none).
  const std::vector<AStr> expectedHead = {
      u"Name=ExternalModule", u"NameMetadata=ExternalModules", u"Presentation=ExternalModule (2)", u"Count=2",
      u"LineCount=21"};
  ASSERT_GE(described.size(), expectedHead.size());
  EXPECT_EQ(std::vector<AStr>(described.begin(), described.begin() + 5), expectedHead);

  ValueTreeRow* modules = CollectionTree(*analyser, u"ExternalModule");
  ASSERT_EQ(modules->RowCount(), 2);
  const ValueTreeRow* firstRow = ChildAt(modules, 0);
  EXPECT_EQ(firstRow->GetSByName(u"Name"), u"First");
  EXPECT_EQ(firstRow->GetSByName(u"Type"), u"ExternalModule");
  EXPECT_EQ(PropertyText(*analyser, firstRow, u"PathToFile"), first);
  EXPECT_EQ(PropertyText(*analyser, firstRow, u"Extension"), u"epf");
  EXPECT_EQ(PropertyText(*analyser, firstRow, u"Changed"), firstMoment);
  EXPECT_EQ(PropertyText(*analyser, firstRow, u"LineCount"), u"13");
  EXPECT_EQ(PropertyText(*analyser, firstRow, u"CountFunctions"), u"4");
  EXPECT_EQ(PropertyText(*analyser, firstRow, u"CountModules"), u"3");  // two forms and the module
  EXPECT_EQ(PropertyText(*analyser, firstRow, u"CountTemplates"), u"1");

  const ValueTreeRow* unitRow = ChildAt(modules, 1);
  EXPECT_EQ(unitRow->GetSByName(u"Name"), u"Unit");
  EXPECT_EQ(PropertyText(*analyser, unitRow, u"Changed"), unitMoment);
  EXPECT_EQ(PropertyText(*analyser, unitRow, u"LineCount"), u"8");
  EXPECT_EQ(ChildLines(unitRow), (std::vector<AStr>{u"Functions:Functions", u"Files:Files", u"Classes:Classes"}));
  const ValueTreeRow* files = ChildNamed(unitRow, u"Files");
  ASSERT_EQ(files->RowCount(), 1);
  EXPECT_EQ(ChildAt(files, 0)->GetSByName(u"Name"), u"Unit");
  EXPECT_EQ(PropertyText(*analyser, ChildAt(files, 0), u"PathToFile"), header);
  EXPECT_EQ(PropertyText(*analyser, ChildAt(files, 0), u"Extension"), u"h");
  EXPECT_EQ(ChildLines(ChildNamed(unitRow, u"Classes")), (std::vector<AStr>{u"Class:TUnit", u"Class:THelper"}));
  EXPECT_EQ(PropertyLines(*analyser, ChildNamed(ChildNamed(unitRow, u"Classes"), u"TUnit")),
            (std::vector<AStr>{u"VariablesModule=state|", u"VariablesModuleExport=State|",
                               u"ФункцииМодуляЭкспорт=Run|", u"UniqueWords=4"}));

  // The same files named in a list file give the same rows.
  auto listed = NewAnalyser();
  folder.Write("modules.lst", AStrToUtf8(first) + "\r\n" + AStrToUtf8(unit) + "\r\n");
  listed->CatalogExternalModules = folder.Path("modules.lst");
  ListExternalModuleFiles(*listed);
  EXPECT_EQ(DescribeModules(*listed), described);

  // Asking for a routine reads nothing while the file is unchanged.
  const int64_t linesBefore = analyser->LinesRead;
  const ValueTreeRow* run = GetModule(*analyser, u"ExternalModule", u"First.Functions.Run");
  ASSERT_NE(run, nullptr);
  EXPECT_EQ(run->GetSByName(u"Name"), u"Run");
  EXPECT_EQ(GetModule(*analyser, u"ExternalModule", u"First.Functions.Missing"), nullptr);
  EXPECT_EQ(GetModule(*analyser, u"ExternalModule", u"First.Functions.Run")->GetSByName(u"Name"), u"Run");
  EXPECT_EQ(analyser->LinesRead, linesBefore);

  // A new moment (moments step by two seconds): the next request reads the file again.
  const uint64_t generation = ModulesGeneration();
  SetFileTime(folder.Native("mods/First.epf"), 1700000010);
  ASSERT_NE(GetModule(*analyser, u"ExternalModule", u"First.Functions.Total"), nullptr);
  EXPECT_EQ(analyser->LinesRead, linesBefore + 15);  // the module lines and the template's two
  EXPECT_NE(ModulesGeneration(), generation);
  EXPECT_EQ(PropertyText(*analyser, ChildAt(modules, 0), u"Changed"), FormatYMDHMS2(GetFileMoment(first)));
  EXPECT_NE(PropertyText(*analyser, ChildAt(modules, 0), u"Changed"), firstMoment);

  // A full listing reads only what changed since: nothing now.
  const int64_t linesListed = analyser->LinesRead;
  ListExternalModuleFiles(*analyser);
  EXPECT_EQ(analyser->LinesRead, linesListed);
  EXPECT_EQ(DescribeModules(*analyser).size(), described.size());
}

TEST_F(ExternalModules, TimeFilterDropsOlderFilesAndRaisesTheLatestMoment) {
  LayModules();
  ModuleSettings(*analyser);
  analyser->FilterByTimeChange = EmptyMoment;
  analyser->FilterByFileName = u"*.epf,!Second.epf";
  ListExternalModuleFiles(*analyser);
  ValueTreeRow* modules = CollectionTree(*analyser, u"ExternalModule");
  // Without the filter the old file has its row (its container is refused and says so).
  ASSERT_EQ(modules->RowCount(), 2);
  EXPECT_EQ(ChildAt(modules, 1)->GetSByName(u"Name"), u"Old");
  // The message names the module by its place inside its folder; the log keeps the whole path.
  EXPECT_EQ(Messages(*analyser), (std::vector<AStr>{u"The external module could not be unpacked - Old.epf"}));
  EXPECT_EQ(analyser->LastChangedModules, GetFileMoment(folder.Path("mods/First.epf")));

  analyser->FilterByTimeChange = FileTimeToMoment(1262304000);
  SetFileTime(folder.Native("mods/First.epf"), 1700000100);
  ListExternalModuleFiles(*analyser);
  ASSERT_EQ(modules->RowCount(), 1);
  EXPECT_EQ(ChildAt(modules, 0)->GetSByName(u"Name"), u"First");
  EXPECT_EQ(CollectionRow(*analyser, u"ExternalModule")->GetSByName(u"Presentation"), u"ExternalModule (1)");
  EXPECT_EQ(analyser->LastChangedModules, FileTimeToMoment(1700000100));

  // An empty list empties the tree.
  RefreshExternalModulesNode(*analyser, {});
  EXPECT_EQ(modules->RowCount(), 0);
  EXPECT_EQ(CollectionRow(*analyser, u"ExternalModule")->GetSByName(u"Presentation"), u"ExternalModule");
}

TEST_F(ExternalModules, HeaderIsFoundBesideTheSourceOnly) {
  // A folder named "x.cpp" stays as it is when the header path is made.
  folder.Write("in.cpp/Unit.cpp", kUnitSource);
  folder.Write("in.cpp/Unit.h", kUnitHeader);
  folder.Write("in.h/Unit.h", kUnitHeader);
  RefreshExternalModulesNode(*analyser, {folder.Path("in.cpp/Unit.cpp")});
  const ValueTreeRow* unitRow = ChildAt(CollectionTree(*analyser, u"ExternalModule"), 0);
  ASSERT_NE(ChildNamed(unitRow, u"Files"), nullptr);
  EXPECT_EQ(PropertyText(*analyser, ChildAt(ChildNamed(unitRow, u"Files"), 0), u"PathToFile"),
            folder.Path("in.cpp/Unit.h"));

  // A header read as a module of its own looks for no further header.
  auto headerOnly = NewAnalyser();
  RefreshExternalModulesNode(*headerOnly, {folder.Path("in.h/Unit.h")});
  const ValueTreeRow* headerRow = ChildAt(CollectionTree(*headerOnly, u"ExternalModule"), 0);
  EXPECT_EQ(ChildLines(headerRow), (std::vector<AStr>{u"Content:Content"}));
}

namespace {

// The external files tree as "Id IdParent dir Description.Extension Name [children]".
std::vector<AStr> DescribeFiles(ClassRMT& analyser) {
  std::vector<AStr> lines;
  const ValueTreeRow* tree = CollectionTree(analyser, u"ExternalFile");
  for (int64_t i = 0; i < tree->RowCount(); ++i) {
    const ValueTreeRow* row = ChildAt(tree, i);
    AStr line = IntToAStr(row->GetLByName(u"Id")) + u" " + IntToAStr(row->GetLByName(u"IdParent")) + u" " +
                (row->GetLByName(u"IsDirectory") == 1 ? u"dir " : u"") +
                analyser.GetFromPropertyStructureString(row, u"Description");
    const AStr extension = analyser.GetFromPropertyStructureString(row, u"Extension");
    if (!extension.empty()) line += u"." + extension;
    if (!row->GetSByName(u"Name").empty()) line += u" " + row->GetSByName(u"Name");
    if (row->RowCount() > 0) {
      line += u" [";
      for (const AStr& child : ChildLines(row)) line += child + u";";
      line += u"]";
    }
    lines.push_back(line);
  }
  return lines;
}

// Puts the extensions into one of the analyser's extension sets, as the file-library module does.
void FillSet(Array*& set, std::initializer_list<AStrView> extensions) {
  if (set == nullptr) set = NewArray();
  for (AStrView extension : extensions) set->AddS(extension);
}

}  // namespace

TEST_F(ExternalModules, ExternalFilesTreeHasFolderRowsBeforeTheirFiles) {
  folder.Write("files/code.cpp", "int f(int a)\r\n{\r\n  return a;\r\n}\r\n");
  folder.Write("files/conf.ini", "; top\r\n[Main]\r\nkey=1\r\n[Other]\r\nx=2\r\n");
  folder.Write("files/top.bin", std::string("\x01\x02", 2));
  folder.Write("files/A/x.txt", "upper folder\r\n");
  folder.Write("files/a/b/one.txt", "first\r\n");
  folder.Write("files/a/b/two.txt", "second\r\n");
  folder.Write("files/a/data.xml", "<a>\r\n</a>\r\n");
  folder.Write("files/a/skip.txt", "left out\r\n");
  analyser->CatalogExternalFiles = folder.Path("files");
  analyser->FilterByFileName = u"!skip.txt";
  FillSet(analyser->TextFileExtensions, {u"txt", u"ini"});
  FillSet(analyser->XmlFileExtensions, {u"xml"});

  const int64_t logMark = LogCount();
  LoadExternalFiles(*analyser);
  const std::vector<AStr> expected = {
      u"1 0 code.cpp [Functions:Functions;]",
      u"2 0 conf.ini Text [Content:Header;Content:Main;Content:Other;]",
      u"3 0 top.bin",
      u"4 0 dir A",
      u"5 4 x.txt Text [Content:Content;]",
      u"6 0 dir a",
      u"7 6 data.xml XML [Content:Content;]",
      u"8 6 dir b",
      u"9 8 one.txt Text [Content:Content;]",
      u"10 8 two.txt Text [Content:Content;]",
  };
  EXPECT_EQ(DescribeFiles(*analyser), expected);
  const ValueTreeRow* node = CollectionRow(*analyser, u"ExternalFile");
  EXPECT_EQ(node->GetSByName(u"Count"), u"7");
  EXPECT_EQ(node->GetSByName(u"Presentation"), u"ExternalFile (10)");
  EXPECT_EQ(node->GetSByName(u"NameMetadata"), u"ExternalFiles");
  EXPECT_EQ(LogSince(logMark).back(), folder.Path("files") + u" - Defined external files - 10");

  const ValueTreeRow* one = ChildAt(CollectionTree(*analyser, u"ExternalFile"), 8);
  EXPECT_EQ(one->GetLByName(u"Length"), 7);
  EXPECT_EQ(one->GetLByName(u"MomentChange"), GetFileMoment(folder.Path("files/a/b/one.txt")));
  EXPECT_EQ(PropertyText(*analyser, one, u"Length"), u"7");
  EXPECT_EQ(RowWords(*analyser, ChildAt(one, 0)), u"first");

  // A second load gives the same tree with the same ids.
  LoadExternalFiles(*analyser);
  EXPECT_EQ(DescribeFiles(*analyser), expected);
}

TEST_F(ExternalModules, HugeTextFileIsListedOnly) {
  folder.Write("big/huge.txt", "");
  ASSERT_EQ(truncate(folder.Native("big/huge.txt").c_str(), kMaxLoadedFileSize + 1), 0);  // sparse
  folder.Write("big/small.txt", "fine\r\n");
  analyser->CatalogExternalFiles = folder.Path("big");
  FillSet(analyser->TextFileExtensions, {u"txt"});
  const int64_t logMark = LogCount();
  LoadExternalFiles(*analyser);
  EXPECT_EQ(DescribeFiles(*analyser), (std::vector<AStr>{u"1 0 huge.txt", u"2 0 small.txt Text [Content:Content;]"}));
  const std::vector<AStr> log = LogSince(logMark);
  EXPECT_NE(std::find(log.begin(), log.end(), u"File too large to read, listed only - " + folder.Path("big/huge.txt")),
            log.end());
}

namespace {

// The module files a swap puts outside reach: a link out, a link to a huge sparse file, a link
// to a device, a FIFO. The secret word is in every outside file and must never reach the
// analyser's words.
constexpr char16_t kSecretWord[] = u"TopSecretRoutine";

struct SwapKind {
  const char* name;
  bool insideCopy;  // a link to a file inside the folder, which is read
};
constexpr SwapKind kSwapKinds[] = {
    {"link out", false}, {"link to a huge file", false}, {"link to a device", false}, {"FIFO", false},
    {"link inside", true}};

class SwappedModules : public ExternalModules {
 protected:
  void SetUp() override {
    ExternalModules::SetUp();
    folder.Write("outside/secret.cpp", "int TopSecretRoutine(int x)\r\n{\r\n  return x;\r\n}\r\n");
    // The processor with its routines renamed to the secret word.
    std::vector<ContainerEntry> entries = PackedProcessorEntries();
    RenameRoutines(entries);
    folder.Write("outside/secret.epf", WriteContainer(entries));
    const int fd = open(folder.Native("outside/huge").c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, int64_t(3) << 30), 0);  // sparse: no disk used
    close(fd);
  }
  static void RenameRoutines(std::vector<ContainerEntry>& entries) {
    for (ContainerEntry& entry : entries) {
      for (size_t at = entry.bytes.find("Total"); at != std::string::npos; at = entry.bytes.find("Total", at)) {
        entry.bytes.replace(at, 5, "TopSecretRoutine");
      }
      RenameRoutines(entry.children);
    }
  }
  // Puts the kind in the place of the file (a name below the test folder).
  void Swap(const SwapKind& kind, const std::string& name, const std::string& extension) {
    std::filesystem::remove(folder.Native(name));
    const std::string kindName = kind.name;
    int made = 0;
    if (kindName == "link out") made = symlink(folder.Native("outside/secret." + extension).c_str(), folder.Native(name).c_str());
    if (kindName == "link to a huge file") made = symlink(folder.Native("outside/huge").c_str(), folder.Native(name).c_str());
    if (kindName == "link to a device") made = symlink("/dev/zero", folder.Native(name).c_str());
    if (kindName == "FIFO") made = mkfifo(folder.Native(name).c_str(), 0600);
    if (kindName == "link inside") made = symlink(("inside." + extension).c_str(), folder.Native(name).c_str());
    ASSERT_EQ(made, 0) << kindName;
  }
};

}  // namespace

// Module files listed, then swapped: neither the listing read, the reread of a page's request
// nor the unpack step takes anything from outside, a device, a FIFO or a huge file; each refusal
// is logged with its reason, and a link inside is read.
TEST_F(SwappedModules, NothingOutsideReachesTheModuleTree) {
  for (const SwapKind& kind : kSwapKinds) {
    for (const std::string extension : {"cpp", "epf"}) {
      SCOPED_TRACE(std::string(kind.name) + " ." + extension);
      std::filesystem::remove_all(folder.Native("mods"));
      const std::string body = extension == "cpp" ? std::string(kUnitSource) : PackedProcessor();
      folder.Write("mods/x." + extension, body);
      folder.Write("mods/inside." + extension, body);
      analyser = NewAnalyser();
      analyser->CatalogExternalModules = folder.Path("mods");
      analyser->FilterByFileName = u"x.*";
      ListExternalModuleFiles(*analyser);
      ASSERT_EQ(CollectionTree(*analyser, u"ExternalModule")->RowCount(), 1);

      // The reread on demand, after the swap (a new moment makes the request read again).
      LogClear();
      Swap(kind, "mods/x." + extension, extension);
      SetFileTime(folder.Native("outside/secret." + extension), 1600000000);
      SetFileTime(folder.Native("outside/huge"), 1600000000);
      if (std::string(kind.name) == "FIFO") SetFileTime(folder.Native("mods/x." + extension), 1600000000);
      GetModule(*analyser, u"ExternalModule", u"x.Functions.TopSecretRoutine");
      // A fresh listing of the swapped folder.
      auto fresh = NewAnalyser();
      fresh->CatalogExternalModules = folder.Path("mods");
      fresh->FilterByFileName = u"x.*";
      ListExternalModuleFiles(*fresh);
      for (ClassRMT* reader : {analyser.get(), fresh.get()}) {
        EXPECT_EQ(reader->FindWordId(kSecretWord), 0);
        EXPECT_EQ(GetModule(*reader, u"ExternalModule", u"x.Functions.TopSecretRoutine"), nullptr);
        // Both the source and the processor have a routine "Run".
        const bool read = GetModule(*reader, u"ExternalModule", u"x.Functions.Run") != nullptr;
        EXPECT_EQ(read, kind.insideCopy);
      }
      if (!kind.insideCopy) {
        bool logged = false;
        for (int64_t i = 0; i < LogCount(); ++i) {
          const std::string line = AStrToUtf8(LogLine(i));
          logged = logged || line.find("x." + extension) != std::string::npos;
        }
        EXPECT_TRUE(logged);
      }
    }
  }
}

// C++ sources and headers of a file library swapped while the directory is walked: the swapped
// name is refused when it is read, and nothing of its target reaches the tree.
TEST_F(SwappedModules, SwapsDuringTheWalkReadNothingFromOutside) {
  for (const SwapKind& kind : kSwapKinds) {
    for (const std::string extension : {"cpp", "h"}) {
      SCOPED_TRACE(std::string(kind.name) + " ." + extension);
      std::filesystem::remove_all(folder.Native("lib"));
      folder.Write("lib/code." + extension, kUnitSource);
      folder.Write("lib/inside." + extension, kUnitSource);
      folder.Write("lib/sub/other.txt", "other\r\n");
      folder.Write("outside/secret.h", "int TopSecretRoutine(int x);\r\n");
      analyser = NewAnalyser();
      analyser->CatalogExternalFiles = folder.Path("lib");
      analyser->FilterByFileName = u"code.*,other.*";
      bool swapped = false;
      // The walk opens the sub-folder after it listed the files above it: the swap comes then.
      SetBeneathOpenObserver([&](int, const AStr&, AStrView relative) {
        if (!swapped && relative == u"sub") {
          swapped = true;
          Swap(kind, "lib/code." + extension, extension == "h" && std::string(kind.name) == "link out" ? "h" : extension);
        }
      });
      LoadExternalFiles(*analyser);
      SetBeneathOpenObserver(nullptr);
      EXPECT_TRUE(swapped);
      EXPECT_EQ(analyser->FindWordId(kSecretWord), 0);
      if (kind.insideCopy) {
        EXPECT_NE(analyser->FindWordId(u"TUnit"), 0);
      }
    }
  }
}
