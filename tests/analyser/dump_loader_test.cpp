// The dump loader over a copy of the hand-made dump in tests/fixtures/dump: the classes, their
// totals and objects, the application-level modules, the module file no reader opens, the
// incremental second load, and the file filters.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "analyser/dump_loader.h"
#include "analyser/metadata_test_helpers.h"
#include "runtime/array_strings.h"
#include "runtime/objects.h"
#include "runtime/table_files.h"
#include "support/dump_generator.h"

using namespace kovra;
using namespace kovra::testing;

namespace {

// Given to the whole copied dump, so that a file touched later is the one that differs.
constexpr time_t kFixtureTime = 1700000000;  // an even second

// Sets the access and the modification time alike. ASSERT needs a function returning void and
// leaves just this function when it fails, so the caller goes on with the failure recorded.
void SetFileTime(const std::string& path, time_t seconds) {
  const struct utimbuf times {seconds, seconds};
  ASSERT_EQ(utime(path.c_str(), &times), 0) << path;
}

// The class rows as "Name|Presentation|Count|CountModules|CountFunctions|LineCount".
std::vector<AStr> ClassLines(const ClassRMT& analyser) {
  std::vector<AStr> lines;
  for (int64_t i = 0; i < analyser.TableConfiguration->RowCount(); ++i) {
    const ValueTreeRow* row = ChildAt(analyser.TableConfiguration, i);
    AStr line = row->GetSByName(u"Name");
    // A cell that was never filled reads as empty text, so a class without modules ends in bare
    // bars, as in "Enum|Enum (1)|1|||".
    for (AStrView column : {u"Presentation", u"Count", u"CountModules", u"CountFunctions", u"LineCount"}) {
      line += u"|" + row->GetSByName(column);
    }
    lines.push_back(line);
  }
  return lines;
}

// Gives null when the class has no row, which is the normal outcome for a class that a filter has
// emptied. The tree stays with the analyser, so callers must not free it.
ValueTreeRow* ObjectsOfClass(const ClassRMT& analyser, AStrView name) {
  const ValueTreeRow* classRow = analyser.TableConfiguration->FindRowByS(name, names::Name);
  return classRow == nullptr ? nullptr : static_cast<ValueTreeRow*>(classRow->GetVByName(u"VT"));
}

// The object rows of a class as "Name:CountModules/CountFunctions/LineCount".
std::vector<AStr> ObjectLines(ClassRMT& analyser, AStrView className) {
  std::vector<AStr> lines;
  const ValueTreeRow* objects = ObjectsOfClass(analyser, className);
  // A class without a row gives an empty list, so a comparison fails with a readable difference
  // and not a crash.
  if (objects == nullptr) return lines;
  for (int64_t i = 0; i < objects->RowCount(); ++i) {
    const ValueTreeRow* row = ChildAt(objects, i);
    lines.push_back(row->GetSByName(u"Name") + u":" + PropertyText(analyser, row, u"CountModules") + u"/" +
                    PropertyText(analyser, row, u"CountFunctions") + u"/" + PropertyText(analyser, row, u"LineCount"));
  }
  return lines;
}

// The log lines since the mark without their timings.
std::vector<AStr> ProgressSince(int64_t mark) {
  std::vector<AStr> lines;
  for (const AStr& line : LogSince(mark)) {
    // This line is replaced as a whole, since its remaining text varies from run to run.
    if (line.starts_with(u"Configuration read: ")) {
      lines.push_back(u"Configuration read");
      continue;
    }
    // Cuts the line where the timing starts. Lines without one, such as those about a module not
    // read, are kept in full.
    const size_t at = line.find(u", seconds ");
    lines.push_back(at == AStr::npos ? line : line.substr(0, at));
  }
  return lines;
}

// The tests change file times and add files, so they work on a private copy and leave the shared
// fixture as it is.
class DumpLoader : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::copy(std::string(KOVRA_FIXTURES) + "/dump", dump.Native("dump"),
                          std::filesystem::copy_options::recursive);
    // Copying gives the files new times. Setting them all to one known moment makes the times
    // independent of when the test runs, and the later steps of two seconds are counted from it.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dump.Native("dump"))) {
      SetFileTime(entry.path().string(), kFixtureTime);
    }
    analyser = FreshAnalyser();
    analyser->CatalgModulesConfiguration = dump.Path("dump");
    analyser->ReadFormModules = 1;
    analyser->ReadTemplates = 1;
    logMark = LogCount();
  }

  // Native paths go to the standard library and the system calls; Path gives the same place in the
  // runtime's string type, for the analyser's settings and for comparison with logged text.
  std::string Native(const std::string& relative) const { return dump.Native("dump/" + relative); }
  AStr Path(const std::string& relative) const { return dump.Path("dump/" + relative); }

  // Declared first and so destroyed last: the folder outlives the analyser that was pointed at it.
  TempFolder dump;
  std::unique_ptr<ClassRMT> analyser;
  int64_t logMark = 0;
};

}  // namespace

// The number in brackets can differ from Count. For CommonModule it is 3, the modules with object
// files, while Count is 4 because the managed application module adds a row. The totals include
// that row as well: 4 + 2 + 2 + 1 = 9 functions and 13 + 5 + 5 + 3 = 26 lines.
const std::vector<AStr> kClasses{
    u"Subsystem|Subsystem (1)|1|||",
    u"CommonModule|CommonModule (3)|4|4|9|26",  // SalesServer, GlobalTools, ClientTools and the managed application module
    u"Catalog|Catalog (8)|8|12|23|104",         // Goods (object, manager, command and form modules),
                                                // the object modules of HandlerA..HandlerD and
                                                // the object and form modules of Projects and Employees
    u"Document|Document (1)|1|2|2|6",
    u"Enum|Enum (1)|1|||",
    u"InformationRegister|InformationRegister (1)|1|||",
    u"AccumulationRegister|AccumulationRegister (1)|1|||",
    u"Role|Role (1)|1|||",
};

TEST_F(DumpLoader, LoadsClassesObjectsAndModules) {
  ReadConfigurationDump(*analyser);
  EXPECT_EQ(ClassLines(*analyser), kClasses);
  EXPECT_EQ(ObjectLines(*analyser, u"Catalog"),
            (std::vector<AStr>{u"Employees:2/5/21", u"Goods:4/5/18", u"HandlerA:1/6/34", u"HandlerB:1/1/6",
                               u"HandlerC:1/1/3", u"HandlerD:1/1/3", u"Projects:2/4/19", u"Suppliers://"}));
  // The application-level module stands first; the empty session module makes no row.
  EXPECT_EQ(ObjectLines(*analyser, u"CommonModule"),
            (std::vector<AStr>{u"ManagedApplicationModule:/1/3", u"ClientTools:1/2/5", u"GlobalTools:1/2/5", u"SalesServer:1/4/13"}));
  // The CommonModules line reports 13 + 5 + 5 = 23 lines. The three lines of the managed
  // application module are in the class total of 26 but in none of these progress lines. Template
  // lines are left out as well: Catalogs reports its 104 module lines.
  EXPECT_EQ(ProgressSince(logMark),
            (std::vector<AStr>{u"Read Subsystems: objects 1, read again 1, lines 0",
                               u"Read CommonModules: objects 3, read again 3, lines 23",
                               u"Read Catalogs: objects 8, read again 8, lines 104",
                               u"Read Documents: objects 1, read again 1, lines 6",
                               u"Read Enums: objects 1, read again 1, lines 0",
                               u"Read InformationRegisters: objects 1, read again 1, lines 0",
                               u"Read AccumulationRegisters: objects 1, read again 1, lines 0",
                               u"Read Roles: objects 1, read again 1, lines 0",
                               u"Module not read - " + Path("Catalogs/Goods/Ext/Stray.bsl"), u"Configuration read"}));
  // The modules, the two lines of the text template of Goods and the three of Projects.
  EXPECT_EQ(analyser->LinesRead, 16 + 10 + 104 + 6 + 2 + 3);

  // The rows below the objects: groups of routines, forms, commands.
  const ValueTreeRow* goods = ChildNamed(ObjectsOfClass(*analyser, u"Catalog"), u"Goods");
  ASSERT_NE(goods, nullptr);
  // Routines are grouped by the module they come from: those of the object module under Functions,
  // those of the manager module under Manager.
  EXPECT_EQ(ChildLines(ChildNamed(goods, u"Functions")), (std::vector<AStr>{u"Procedure:BeforeWrite"}));
  EXPECT_EQ(ChildLines(ChildNamed(goods, u"Manager")), (std::vector<AStr>{u"Procedure:ChoiceDataGetProcessing"}));
  const ValueTreeRow* form = ChildNamed(ChildNamed(goods, u"Forms"), u"ItemForm");
  ASSERT_NE(form, nullptr);
  // The form keeps counts of its own, and they are also part of the object's totals: its 2
  // functions and 9 lines are included in the 5 and 18 of Goods.
  EXPECT_EQ(PropertyText(*analyser, form, u"CountFunctions"), u"2");
  EXPECT_EQ(PropertyText(*analyser, form, u"LineCount"), u"9");
  const ValueTreeRow* command = ChildNamed(ChildNamed(goods, u"Commands"), u"PrintLabel");
  ASSERT_NE(command, nullptr);
  EXPECT_EQ(PropertyText(*analyser, command, u"LineCount"), u"4");
  // The application module is stored as one more row of the CommonModule class and is marked as
  // global and as belonging to the managed client.
  const ValueTreeRow* application = ChildNamed(ObjectsOfClass(*analyser, u"CommonModule"), u"ManagedApplicationModule");
  EXPECT_EQ(PropertyText(*analyser, application, u"Synonym"), u"Managed application module");
  EXPECT_EQ(PropertyText(*analyser, application, u"Global"), u"1");
  EXPECT_EQ(PropertyText(*analyser, application, u"ClientManagedApplication"), u"1");
  EXPECT_EQ(analyser->ModulesNotRead->lines, (StringList{Path("Catalogs/Goods/Ext/Stray.bsl")}));
}

TEST_F(DumpLoader, SecondLoadRereadsOnlyWhatChanged) {
  ReadConfigurationDump(*analyser);
  // LinesRead keeps growing over the loads of one analyser, so rereading shows up as a difference
  // from this value.
  const int64_t linesAfterFirst = analyser->LinesRead;

  // Nothing changed: nothing is read, the totals are the same.
  logMark = LogCount();
  ReadConfigurationDump(*analyser);
  EXPECT_EQ(analyser->LinesRead, linesAfterFirst);
  EXPECT_EQ(ClassLines(*analyser), kClasses);
  // Just the class lines say how much was read again. Other lines, such as the one about the stray
  // module, may appear on a repeated load and are passed over.
  for (const AStr& line : ProgressSince(logMark)) {
    if (line.starts_with(u"Read ")) {
      EXPECT_NE(line.find(u"read again 0"), AStr::npos) << AStrToUtf8(line);
    }
  }

  // A module file with a new moment (two seconds later: moments step by two) rereads its object
  // alone; so does the form module of another object and the application module.
  struct Case {
    std::string file;
    AStr progress;  // the class line that reads one object again
    int64_t lines;  // lines read again (Goods has a text template of two lines)
  };
  // The unit of rereading is the object, not the file. Touching one of the two modules of Sale
  // reads all 6 lines again, and touching the form module of Goods reads 18 module lines plus 2
  // template lines, 20 in all, while the progress line counts just the 18. The application module
  // has no progress line, so its text is empty and the 3 lines show in LinesRead alone.
  const Case cases[] = {
      {"Documents/Sale/Ext/ManagerModule.bsl", u"Read Documents: objects 1, read again 1, lines 6", 6},
      {"Catalogs/Goods/Forms/ItemForm/Ext/Form/Module.bsl", u"Read Catalogs: objects 8, read again 1, lines 18", 20},
      {"Catalogs/Goods/Commands/PrintLabel/Ext/CommandModule.bsl", u"Read Catalogs: objects 8, read again 1, lines 18",
       20},
      {"CommonModules/SalesServer/Ext/Module.bsl", u"Read CommonModules: objects 3, read again 1, lines 13", 13},
      {"Ext/ManagedApplicationModule.bsl", u"", 3},
  };
  time_t moment = kFixtureTime;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // The moment moves on with each case. The file touched in the previous case has been loaded
    // with its new time by then, so just one file differs at each load.
    moment += 2;
    SetFileTime(Native(c.file), moment);
    const int64_t before = analyser->LinesRead;
    logMark = LogCount();
    ReadConfigurationDump(*analyser);
    EXPECT_EQ(analyser->LinesRead - before, c.lines);
    for (const AStr& line : ProgressSince(logMark)) {
      if (!line.starts_with(u"Read ")) continue;
      if (line == c.progress) continue;
      // A class other than the one touched must report that none of its objects was read again.
      EXPECT_NE(line.find(u"read again 0"), AStr::npos) << AStrToUtf8(line);
    }
    // The contents have not changed, so equal totals show that a reread object replaces its former
    // counts and is not added on top of them.
    EXPECT_EQ(ClassLines(*analyser), kClasses);
  }
}

TEST_F(DumpLoader, NameFilterLoadsOneClassPart) {
  // The filter keeps SalesServer, and the managed application module stays beside it. Hence (1)
  // next to a Count of 2, with 4 + 1 = 5 functions and 13 + 3 = 16 lines.
  analyser->FilterByNameForConfigurationModules = u"CommonModules.Sales*";
  ReadConfigurationDump(*analyser);
  EXPECT_EQ(ClassLines(*analyser), (std::vector<AStr>{u"CommonModule|CommonModule (1)|2|2|5|16"}));
  // A filtered load does not look for unread modules.
  EXPECT_EQ(ProgressSince(logMark), (std::vector<AStr>{u"Read CommonModules: objects 1, read again 1, lines 13",
                                                        u"Configuration read"}));

  // A single item that finds nothing says so; the class it names loses its row.
  analyser->FilterByNameForConfigurationModules = u"CommonModules.Missing";
  logMark = LogCount();
  ReadConfigurationDump(*analyser);
  EXPECT_EQ(ClassLines(*analyser), std::vector<AStr>());
  // The message gives the folder without its closing slash, so the last character of Path("") is
  // cut off. The filter item is repeated in lower case.
  EXPECT_EQ(ProgressSince(logMark),
            (std::vector<AStr>{u"No metadata in folder=" + Path("") .substr(0, Path("").size() - 1) +
                                   u" - commonmodules.missing",
                               u"Configuration read"}));
}

TEST_F(DumpLoader, SubsystemFilterKeepsTheSubsystemContent) {
  // The Content of Sales names Goods, Sale and Stock. Catalog thus drops from 8 objects to 1 and
  // shows exactly the counts of Goods, 4 modules, 5 functions and 18 lines. Classes that Content
  // does not name lose their row, the common modules with the application module among them.
  analyser->FilterBySubsystem = u"Sales";
  ReadConfigurationDump(*analyser);
  EXPECT_EQ(ClassLines(*analyser), (std::vector<AStr>{u"Subsystem|Subsystem (1)|1|||", u"Catalog|Catalog (1)|1|4|5|18",
                                                      u"Document|Document (1)|1|2|2|6",
                                                      u"AccumulationRegister|AccumulationRegister (1)|1|||"}));
}

TEST_F(DumpLoader, FilterFilesByNameExamples) {
  TempFolder folder;
  for (const char* file : {"Catalogs/Goods.xml", "Catalogs/TestGoods.xml", "Documents/Sale.xml",
                           "Documents/TestSale.xml", "CommonModules/SalesServer.xml", "CommonModules/Other.xml"}) {
    // The contents do not matter here: the filter is tested on the names.
    folder.Write(file, "x");
  }
  analyser->CatalgModulesConfiguration = folder.Path();
  struct Case {
    std::vector<AStr> items;
    std::vector<AStr> kept;
  };
  // Items are matched without regard to case against the path with dots for slashes, and a file
  // stays when one of them accepts it. An item with ! accepts names that lack its text. With
  // "documents" and "!test", Documents.TestSale stays through the first item and Catalogs.Goods
  // through the second, while Catalogs.TestGoods meets neither and goes. "sales" does not match
  // Documents.Sale.xml, an item without a match does no harm, and an empty list keeps nothing.
  const Case cases[] = {
      {{u"commonmodules.sales"}, {u".CommonModules.SalesServer.xml"}},
      {{u"!test"},
       {u".Catalogs.Goods.xml", u".CommonModules.Other.xml", u".CommonModules.SalesServer.xml", u".Documents.Sale.xml"}},
      {{u"documents", u"!test"},
       {u".Catalogs.Goods.xml", u".CommonModules.Other.xml", u".CommonModules.SalesServer.xml", u".Documents.Sale.xml",
        u".Documents.TestSale.xml"}},
      {{u"sales", u"production"}, {u".CommonModules.SalesServer.xml"}},
      {{}, {}},
  };
  for (const Case& c : cases) {
    ArrayStrings* items = NewArrayStrings();
    for (const AStr& item : c.items) items->Add(item);
    TableFiles* files = NewTableFiles(folder.Path(), u"*.xml", true);
    // Goes from the end, so that deleting a row does not shift the rows still to be visited.
    // Folders are dropped because the expected lists name files.
    for (int64_t k = files->RowCount() - 1; k >= 0; --k) {
      if (ChildAt(files, k)->FileIsDirectory() != 0) files->DeleteRow(k);
    }
    const int64_t left = FilterFilesByName(*analyser, files, items);
    std::vector<AStr> kept;
    for (int64_t k = 0; k < files->RowCount(); ++k) {
      // Cutting off the folder leaves the leading slash, so "/Catalogs/Goods.xml" becomes
      // ".Catalogs.Goods.xml", the form used in the cases.
      AStr name = ChildAt(files, k)->FileFullName().substr(folder.Path().size());
      for (char16_t& ch : name) ch = ch == u'/' ? u'.' : ch;
      kept.push_back(name);
    }
    // Sorted so that the comparison does not depend on the order in which the folder was listed.
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept, c.kept);
    EXPECT_EQ(left, static_cast<int64_t>(c.kept.size()));
    // The test owns both lists and releases them in every round; the table is first emptied by its
    // own function and then deleted.
    DestroyTableFiles(files);
    delete files;
    FreeArrayStrings(items);
  }
}

TEST(GeneratedDump, LoaderFindsWhatTheGeneratorWrote) {
  TempFolder folder;
  // The generator returns the counts of what it wrote, so the expected values come from it and no
  // numbers need to be kept here. Shape fields that are not named keep their defaults.
  const DumpSummary summary = WriteGeneratedDump(folder.Native("dump"), DumpShape{.objects = 45, .seed = 7});
  auto analyser = FreshAnalyser();
  analyser->CatalgModulesConfiguration = folder.Path("dump");
  analyser->ReadFormModules = 1;
  ReadConfigurationDump(*analyser);

  std::map<std::string, int64_t> objects;
  int64_t modules = 0, functions = 0, lines = 0;
  for (int64_t i = 0; i < analyser->TableConfiguration->RowCount(); ++i) {
    const ValueTreeRow* row = ChildAt(analyser->TableConfiguration, i);
    objects[AStrToUtf8(row->GetSByName(u"Name"))] = row->GetLByName(u"Count");
    modules += row->GetLByName(u"CountModules");
    functions += row->GetLByName(u"CountFunctions");
    lines += row->GetLByName(u"LineCount");
  }
  // Comparing whole maps also catches a class that is missing on one side or present on one side
  // alone.
  EXPECT_EQ(objects, summary.objectsByClass);
  EXPECT_EQ(modules, summary.modules);
  EXPECT_EQ(functions, summary.functions);
  EXPECT_EQ(lines, summary.moduleLines);
  // No other kind of text adds to the count in this dump: the lines read are exactly the module
  // lines.
  EXPECT_EQ(analyser->LinesRead, summary.moduleLines);
  EXPECT_TRUE(analyser->ModulesNotRead->lines.empty());

  // The same seed writes the same dump; a second load reads nothing.
  TempFolder again;
  const DumpSummary second = WriteGeneratedDump(again.Native("dump"), DumpShape{.objects = 45, .seed = 7});
  EXPECT_EQ(second.moduleBytes, summary.moduleBytes);
  EXPECT_EQ(second.functions, summary.functions);
  // The analyser still points at the first folder, which has not been touched, so this load must
  // leave LinesRead where it was.
  ReadConfigurationDump(*analyser);
  EXPECT_EQ(analyser->LinesRead, summary.moduleLines);
}

TEST_F(DumpLoader, AFileNamedLikeABrokenIdIsLoggedAndPassedOver) {
  // The name has the shape of an identifier, but W is not a hexadecimal digit. The contents are a
  // copy of a good description, so the name is what sets this file apart.
  std::filesystem::copy_file(Native("Enums/Units.xml"), Native("Enums/0000000W-0000-4000-8000-000000000001.xml"));
  ReadConfigurationDump(*analyser);
  // The failure stays with the one file: it gives no row, and Units from the same folder is loaded
  // as usual.
  EXPECT_EQ(ObjectLines(*analyser, u"Enum"), (std::vector<AStr>{u"Units://"}));
  bool logged = false;
  for (const AStr& line : LogSince(logMark)) {
    // Just the beginning of the message is compared, up to the first part of the file name, so the
    // wording after it may change.
    logged = logged || line.starts_with(u"Error in ReadConfigurationDump - " + Path("Enums/0000000W"));
  }
  EXPECT_TRUE(logged);
}
