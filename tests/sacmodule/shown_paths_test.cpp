// A read-only web user's pages of a variant over a folder of hostile external modules (one that
// cannot be unpacked, one whose container lacks its parts, odd names, a module in a subfolder, a
// link that leaves the folder, a C++ source with its header), asked the way every transport asks:
// no answer names a path of the server; each file is named by its place inside the folder; the
// log keeps the whole path.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "runtime/paths.h"
#include "runtime/unique_strings.h"
#include "sac_test_support.h"
#include "support/container_writer.h"
#include "support/logged_texts.h"
#include "support/packed_processor.h"

using namespace kovra;
using namespace kovra::testing;

namespace {

class ShownPaths : public SacTest {
 protected:
  void SetUp() override {
    SacTest::SetUp();
    folder_.Write("epfs/a-plain.epf", "not even a container");
    folder_.Write("epfs/Good.epf", WriteContainer(PackedProcessorEntries()));
    std::vector<ContainerEntry> broken = PackedProcessorEntries();
    std::erase_if(broken, [](const ContainerEntry& entry) { return entry.name == "form1" || entry.name == "form1.0"; });
    folder_.Write("epfs/Broken.epf", WriteContainer(broken));
    folder_.Write("epfs/we ird [1] <b>&amp;.epf", "not a container either");
    folder_.Write("epfs/Пример.точка.epf", "\x01\x02");
    folder_.Write("epfs/sub/Deep.epf", "deep, not a container");
    folder_.Write("epfs/Unit.cpp", "#include \"Unit.h\"\r\nint Visible(int x)\r\n{\r\n  return x;\r\n}\r\n");
    folder_.Write("epfs/Unit.h", "class TUnit {\r\n  int HeaderWord();\r\n};\r\n");
    folder_.Write("outside/secret.epf", WriteContainer(PackedProcessorEntries()));
    ASSERT_EQ(symlink("../outside/secret.epf", folder_.Native("epfs/out.epf").c_str()), 0);
    WriteFile(VariantFile("VS3"), "[ParametersCheckingModules]\r\nCatalogExternalModules=" + folder_.Native("epfs") +
                                      "\r\nFilterByFileName=*.epf,*.cpp\r\nCheckExternalModules=\r\n"
                                      "CheckUnusedVariables=\r\nReadFormModules=\r\nReadTemplates=\r\n");
  }

  // The server's paths an answer must not hold: the temporary folder of the test (the modules,
  // the settings) and the program's folder (the unpack work folder).
  std::vector<std::string> ServerPaths() const {
    std::vector<std::string> paths{folder_.Native()};
    if (ProgramDir.size() > 1) paths.push_back(AStrToUtf8(ExpandProgramPath(ProgramDir)));
    return paths;
  }
  // The answer lines and result text that hold a server path.
  std::string Leaks() const {
    std::string leaks;
    for (const std::string& path : ServerPaths()) {
      if (Text().find(path) != std::string::npos) leaks += "text: " + Text() + "\n";
      for (const auto& [name, value] : Pairs()) {
        if (value.find(path) != std::string::npos) leaks += name + "=" + value + "\n";
      }
    }
    return leaks;
  }
};

TEST_F(ShownPaths, AReadOnlyLoginsPagesNameNoServerPath) {
  const struct {
    const char* name;
    Params question;
  } pages[] = {
      {"structure, modules", {{u"q", u"SAC.VS3"}}},
      {"structure, metadata", {{u"q", u"SAC.VS3"}, {u"page", u"Metadata"}}},
      {"structure, properties", {{u"q", u"SAC.VS3"}, {u"page", u"PropertiesConfiguration"}}},
      {"checks", {{u"q", u"SAC.VS3"}, {u"view", u"CheckModules"}}},
      {"checks grouped", {{u"q", u"SAC.VS3"}, {u"view", u"CheckModulesGroup"}}},
      {"kind, modules", {{u"q", u"SAC.VS3.ExternalModule"}}},
      {"kind, metadata", {{u"q", u"SAC.VS3.ExternalModule"}, {u"page", u"Metadata"}}},
      {"kind, validation", {{u"q", u"SAC.VS3.ExternalModule"}, {u"page", u"Validation"}}},
      {"module, properties", {{u"q", u"SAC.VS3.ExternalModule.Unit"}, {u"page", u"Properties"}}},
      {"module, files", {{u"q", u"SAC.VS3.ExternalModule.Unit"}, {u"page", u"Files"}}},
      {"refused module", {{u"q", u"SAC.VS3.ExternalModule.a-plain"}, {u"page", u"Properties"}}},
      {"search in the header", {{u"q", u"SAC.VS3"}, {u"findstr", u"HeaderWord"}}},
      {"missing variant", {{u"q", u"SAC.VS9"}}},
  };
  for (const auto& page : pages) {
    SCOPED_TRACE(page.name);
    Answer(As(u"Rita", page.question));
    EXPECT_EQ(Leaks(), "") << Dump();
  }

  // The messages of the structure page name each refused module by its place in the folder.
  Answer(As(u"Rita", {{u"q", u"SAC.VS3"}}));
  const std::string messages = Lines("m:");
  for (const char* shown : {"The external module could not be unpacked - a-plain.epf",
                            "The external module could not be unpacked - sub/Deep.epf",
                            "The external module could not be unpacked - we ird [1] <b>&amp;.epf",
                            "The external module could not be unpacked - Пример.точка.epf",
                            "File unpacking (2) Not found - form1"}) {
    EXPECT_NE(messages.find(shown), std::string::npos) << shown << "\n" << messages;
  }
  // The module's own page shows its file by its place in the folder.
  Answer(As(u"Rita", {{u"q", u"SAC.VS3.ExternalModule"}}));
  EXPECT_TRUE(AnswerMentions("sub/Deep.epf")) << Dump();
  // The missing variant is named by its place in the settings folder.
  Answer(As(u"Rita", {{u"q", u"SAC.VS9"}}));
  EXPECT_NE(Errors().find("File not found - SearchAndCheck/VS9.ini"), std::string::npos) << Dump();

  // The operator's log keeps the whole paths.
  const std::vector<std::string> logged = LoggedTexts();
  const auto loggedPart = [&logged](const std::string& part) {
    return std::any_of(logged.begin(), logged.end(),
                       [&part](const std::string& line) { return line.find(part) != std::string::npos; });
  };
  EXPECT_TRUE(loggedPart(folder_.Native("epfs/a-plain.epf")));
  EXPECT_TRUE(loggedPart(folder_.Native("settings/SearchAndCheck/VS9.ini")));
}

// Every page a read-only login that may open every function (the no-password "Analyst" of a new
// settings store) reaches, over a served dump, a variant of external modules and a file library:
// no answer names a path of the server; the folders are named by their own names, the settings
// texts by their place in the settings folder. The administrator's parameter editor and About
// page keep the whole paths, which the administrator edits and the log names.
class ReadOnlySweep : public ShownPaths {
 protected:
  void SetUp() override {
    ShownPaths::SetUp();
    std::filesystem::copy(std::string(KOVRA_FIXTURES) + "/dump", folder_.Native("dump"),
                          std::filesystem::copy_options::recursive);
    WriteFile(VariantFile("VS1"), "[ParametersCheckingModules]\r\nCatalgModulesConfiguration=" + folder_.Native("dump") +
                                      "\r\nCheckConfigurationModules=\r\nCheckUnusedVariables=\r\n"
                                      "CatalogForUploadingPartConfiguration=" + folder_.Native("unload") + "," +
                                      folder_.Native("unload2") + "\r\n");
    folder_.Write("lib/a/inner.txt", "inner\r\n");
    folder_.Write("lib/notes.txt", "notes\r\n");
    base_.Directories->DeleteAllRows();
    ValueTreeRow* directory = AppendTableRow(base_.Directories);
    SetCellByName(directory, u"Name", u"Lib");
    SetCellByName(directory, u"Path", folder_.Path("lib"));
    SetCellByName(directory, u"FilterByExtentions", u"*.txt");
    base_.FillDirectories();
    context().CatalogExternalModules = folder_.Path("epfs");
    AddLogin(u"Analyst", u"", u"1", u"Readers", u"AllFunctions=1");
  }
};

TEST_F(ReadOnlySweep, NoPageNamesAServerPath) {
  const Params pages[] = {
      {{u"q", u"About"}},
      {{u"q", u"Menu"}},
      {{u"q", u"AllFunctions"}},
      {{u"q", u"History"}},
      {{u"q", u"Favorites"}},
      {{u"q", u"Type"}},
      {{u"q", u"Date"}},
      {{u"q", u"Period"}},
      {{u"q", u"Subsystem"}},
      {{u"q", u"Constant"}},
      {{u"q", u"infobase.ini"}},
      {{u"q", u"RereadAllAgain"}},
      {{u"q", u"TestAllLinks"}},
      {{u"q", u"Module.FullTextSearch"}},
      {{u"q", u"Module.Users"}},
      {{u"q", u"Module.Script"}},
      {{u"q", u"Module.ConsoleRequest"}},
      {{u"q", u"Module.CodeConversion"}},
      {{u"q", u"Module.SAC"}},
      {{u"q", u"Module.SearchByFilesConfigurations"}, {u"view", u"ExampleSettingsFile"}},
      {{u"q", u"SAC.VS1"}},
      {{u"q", u"SAC.VS1"}, {u"page", u"PropertiesConfiguration"}},
      {{u"q", u"SAC.VS1"}, {u"view", u"ParametersSetting"}},
      {{u"q", u"SAC.VS1"}, {u"view", u"ShowParameters"}},
      {{u"q", u"SAC.VS1"}, {u"action", u"ChangeParameters"}},
      {{u"q", u"SAC.VS1"}, {u"action", u"SaveParameterAndClose"}, {u"view", u"ParametersSetting"}},
      {{u"q", u"SAC.VS1"}, {u"view", u"CheckModules"}},
      {{u"q", u"SAC.VS1"}, {u"view", u"ShowSimilarWords"}},
      {{u"q", u"SAC.VS1"}, {u"view", u"HistorySearchs"}},
      {{u"q", u"SAC.VS1"}, {u"action", u"Reference"}},
      {{u"q", u"SAC.VS1"}, {u"findstr", u"Goods"}},
      {{u"q", u"SAC.VS1.Catalog"}},
      {{u"q", u"SAC.VS1.Catalog.Goods"}},
      {{u"q", u"SAC.VS1.CommonModule.SalesServer"}},
      {{u"q", u"SAC.VS3"}, {u"view", u"ParametersSetting"}},
      {{u"q", u"SAC.VS3"}, {u"view", u"ShowParameters"}},
      {{u"q", u"SAC.VS9"}, {u"view", u"ParametersSetting"}},
      {{u"q", u"Cf"}, {u"view", u"ParametersSetting"}},
      {{u"q", u"Dir.Lib"}},
      {{u"q", u"Dir.Lib"}, {u"findstr", u"notes"}},
      {{u"q", u"Dir.Lib"}, {u"view", u"ShowParameters"}},
      {{u"q", u"Catalog.Goods"}},
      {{u"q", u"Report.Sales"}},
  };
  for (const Params& page : pages) {
    std::string name;
    for (const auto& [key, value] : page) name += AStrToUtf8(key) + "=" + AStrToUtf8(value) + "&";
    SCOPED_TRACE(name);
    Answer(As(u"Analyst", page));
    EXPECT_EQ(Leaks(), "") << Dump();
  }

  // The parameters of the served dump name its folders by their own names, the settings text by
  // its place in the settings folder.
  Answer(As(u"Analyst", {{u"q", u"SAC.VS1"}, {u"view", u"ParametersSetting"}}));
  EXPECT_EQ(Value("a"), "Search by files configurations - SearchAndCheck/VS1.ini") << Dump();
  EXPECT_TRUE(AnswerMentions("unload,unload2")) << Dump();
  // About names the served folders by their own names.
  Answer(As(u"Analyst", {{u"q", u"About"}}));
  EXPECT_TRUE(AnswerMentions("lib (*.txt)")) << Dump();
  EXPECT_TRUE(AnswerMentions("epfs")) << Dump();

  // The administrator, who edits them, sees them whole.
  Answer(As(u"Administrator", {{u"q", u"SAC.VS1"}, {u"view", u"ParametersSetting"}}));
  EXPECT_EQ(Value("a"), "Search by files configurations - " + VariantFile("VS1")) << Dump();
  EXPECT_TRUE(AnswerMentions(folder_.Native("unload") + "," + folder_.Native("unload2"))) << Dump();
  Answer(As(u"Administrator", {{u"q", u"About"}}));
  EXPECT_TRUE(AnswerMentions(folder_.Native("lib") + " (*.txt)")) << Dump();
}

}  // namespace
